/*
 * Answers by scanning the column afresh on each call: a clip is turned into its slot index, the
 * index is moved over filled or empty slots, and the slot reached is turned back into a clip. No
 * position is kept between calls, so an index holds only until the slots change. Without a column
 * the slot count is 0 and the searches find nothing. Random choices advance the one shared
 * generator, which is why those methods are not const.
 */
#include "src/main/model-cpp/matrix/LauncherSlotQueries.h"

#include "src/main/model-cpp/matrix/MatrixSlotNode.h"
#include "src/main/model-cpp/matrix/MatrixTrackSlotsNode.h"

namespace mvr::core {

LauncherSlotQueries::LauncherSlotQueries() : mGenerator(std::random_device{}()) {}

// Splits the 32-bit range into n + 1 buckets of equal size and returns the bucket a draw falls in.
// For n = 2 a bucket holds 1431655765 draws, and only the draw 4294967295 is left over.
uint32_t LauncherSlotQueries::uniform(uint32_t n) {
    uint64_t const range = uint64_t(n) + 1;
    uint64_t const scale = uint64_t(0xFFFFFFFFu) / range;
    uint64_t value = 0;
    // A draw beyond the last whole bucket is repeated; dividing it would give n + 1, which is out
    // of range.
    do {
        value = uint32_t(mGenerator());
    } while (value >= range * scale);
    return uint32_t(value / scale);
}

int LauncherSlotQueries::numSlots() const {
    return mSlots ? int(mSlots->getSlots().getChildCount()) : 0;
}

// An index outside the column gives null rather than an error, so callers may probe i - 1 and i +
// 1 unchecked.
MatrixSlotNode* LauncherSlotQueries::slotAt(int i) const {
    return i >= 0 && i < numSlots() ? mSlots->getSlots().getTypedChildAt(size_t(i)) : nullptr;
}

int LauncherSlotQueries::findSlotIndex(MatrixSlotNode const* slot) const {
    for (int i = 0, n = numSlots(); i < n; ++i)
        if (slotAt(i) == slot)
            return i;
    return -1;
}

// Since a null c matches an empty slot, getNextClip(nullptr) searches on from the first gap.
int LauncherSlotQueries::findClipIndex(NoteClipEventNode const* c) const {
    for (int i = 0, n = numSlots(); i < n; ++i)
        if (getClipAt(i) == c)
            return i;
    return -1;
}

NoteClipEventNode* LauncherSlotQueries::getClipAt(int i) const {
    MatrixSlotNode* slot = slotAt(i);
    return slot ? slot->getClip() : nullptr;
}

NoteClipEventNode* LauncherSlotQueries::getClipFromSlot(MatrixSlotNode const* slot) const {
    return slot ? slot->getClip() : nullptr;
}

// Looks only at the slot directly below the given one in column order: a filled neighbour, the
// last slot or an unknown slot gives null, even if a later slot is free.
MatrixSlotNode* LauncherSlotQueries::getNextFreeSlot(MatrixSlotNode const* slot) const {
    int i = findSlotIndex(slot);
    if (i < 0 || i + 1 >= numSlots() || holdsClip(i + 1))
        return nullptr;
    return slotAt(i + 1);
}

// With no slots the index asked for is -1, and with no clips the answer is -1, so both give a
// count of 0.
int LauncherSlotQueries::calculateClipBlockCount() const {
    return calculateClipBlockIndex(numSlots() - 1) + 1;
}

// Counts the blocks that start at or before slot i. An empty slot therefore gets the index of the
// block before it, or -1 if there is none: clip, clip, empty, clip gives 0, 0, 0, 1.
int LauncherSlotQueries::calculateClipBlockIndex(int i) const {
    if (i < 0)
        return -1;
    int block = -1;
    // Starts true so that a clip in slot 0 opens block 0 without a gap before it.
    bool afterGap = true;
    for (int s = 0, n = numSlots(); s < n && s <= i; ++s) {
        if (!holdsClip(s)) {
            afterGap = true;
        } else if (afterGap) {
            ++block;
            afterGap = false;
        }
    }
    return block;
}

int LauncherSlotQueries::calculateClipBlockIndex(NoteClipEventNode const* c) const {
    int i = findClipIndex(c);
    return i < 0 ? -1 : calculateClipBlockIndex(i);
}

NoteClipEventNode* LauncherSlotQueries::getFirstClip() const {
    for (int i = 0, n = numSlots(); i < n; ++i)
        if (holdsClip(i))
            return getClipAt(i);
    return nullptr;
}

NoteClipEventNode* LauncherSlotQueries::getLastClip() const {
    for (int i = numSlots() - 1; i >= 0; --i)
        if (holdsClip(i))
            return getClipAt(i);
    return nullptr;
}

NoteClipEventNode* LauncherSlotQueries::getNextClip(NoteClipEventNode const* c) const {
    int i = findClipIndex(c);
    if (i < 0)
        return nullptr;
    for (int s = i + 1, n = numSlots(); s < n; ++s)
        if (holdsClip(s))
            return getClipAt(s);
    return nullptr;
}

NoteClipEventNode* LauncherSlotQueries::getPreviousClip(NoteClipEventNode const* c) const {
    int i = findClipIndex(c);
    for (int s = i - 1; i > 0 && s >= 0; --s)
        if (holdsClip(s))
            return getClipAt(s);
    return nullptr;
}

// getNextClip gives null for the last clip and for an unknown one alike, so both lead to the first
// clip. A lone clip follows itself.
NoteClipEventNode* LauncherSlotQueries::getRoundRobinClip(NoteClipEventNode const* c) const {
    NoteClipEventNode* next = getNextClip(c);
    return next ? next : getFirstClip();
}

// Empty slots are no candidates: a choice among clips never lands on none.
NoteClipEventNode* LauncherSlotQueries::getOtherClip(NoteClipEventNode const* c) {
    int count = 0;
    for (int i = 0, n = numSlots(); i < n; ++i)
        if (holdsClip(i) && getClipAt(i) != c)
            ++count;
    if (count == 0)
        return nullptr;
    // uniform includes its upper bound, hence count - 1: three candidates need 0..2. The return on
    // 0 above keeps the subtraction from wrapping.
    int pick = int(uniform(uint32_t(count - 1)));
    // The pick is counted down only on candidates, because the tests before it stop the evaluation
    // at other slots.
    for (int i = 0, n = numSlots(); i < n; ++i)
        if (holdsClip(i) && getClipAt(i) != c && pick-- == 0)
            return getClipAt(i);
    return nullptr;
}

NoteClipEventNode* LauncherSlotQueries::getRandomClip() {
    int count = 0;
    for (int i = 0, n = numSlots(); i < n; ++i)
        count += holdsClip(i) ? 1 : 0;
    if (count == 0)
        return nullptr;
    int pick = int(uniform(uint32_t(count - 1)));
    for (int i = 0, n = numSlots(); i < n; ++i)
        if (holdsClip(i) && pick-- == 0)
            return getClipAt(i);
    return nullptr;
}

// Slot i itself is not tested; only its neighbours are. Called with an empty slot right after a
// block, it would walk into that block.
int LauncherSlotQueries::blockStartOf(int i) const {
    while (i > 0 && holdsClip(i - 1))
        --i;
    return i;
}

int LauncherSlotQueries::blockEndOf(int i) const {
    while (i + 1 < numSlots() && holdsClip(i + 1))
        ++i;
    return i;
}

NoteClipEventNode* LauncherSlotQueries::getFirstClipInBlock(NoteClipEventNode const* c) const {
    int i = findClipIndex(c);
    return i < 0 ? nullptr : getClipAt(blockStartOf(i));
}

NoteClipEventNode* LauncherSlotQueries::getLastClipInBlock(NoteClipEventNode const* c) const {
    int i = findClipIndex(c);
    return i < 0 ? nullptr : getClipAt(blockEndOf(i));
}

// An empty or absent neighbour already reads as null, so the end of the block needs no test of its
// own.
NoteClipEventNode* LauncherSlotQueries::getNextClipInBlock(NoteClipEventNode const* c) const {
    int i = findClipIndex(c);
    return i < 0 ? nullptr : getClipAt(i + 1);
}

NoteClipEventNode* LauncherSlotQueries::getPreviousClipInBlock(NoteClipEventNode const* c) const {
    int i = findClipIndex(c);
    return i <= 0 ? nullptr : getClipAt(i - 1);
}

// The last clip of the block wraps to the block's first; a clip alone in its block gives itself.
NoteClipEventNode* LauncherSlotQueries::getRoundRobinClipInBlock(NoteClipEventNode const* c) const {
    int i = findClipIndex(c);
    if (i < 0)
        return nullptr;
    if (holdsClip(i + 1))
        return getClipAt(i + 1);
    return getClipAt(blockStartOf(i));
}

// With pick -1 the comparison never holds, which lets the counting pass hand in a null chosen. For
// clips in slots 2 to 4 and i = 3 included, the order is 3, 2, 4, so pick 1 chooses slot 2.
int LauncherSlotQueries::blockCandidates(int i, bool includeSelf, int pick, int* chosen) const {
    int count = 0;
    auto visit = [&](int index) {
        if (count == pick)
            *chosen = index;
        ++count;
    };
    if (includeSelf)
        visit(i);
    for (int s = i - 1; s >= 0 && holdsClip(s); --s)
        visit(s);
    for (int s = i + 1, n = numSlots(); s < n && holdsClip(s); ++s)
        visit(s);
    return count;
}

NoteClipEventNode* LauncherSlotQueries::getOtherClipInBlock(NoteClipEventNode const* c) {
    int i = findClipIndex(c);
    if (i < 0)
        return nullptr;
    int count = blockCandidates(i, false, -1, nullptr);
    if (count == 0)
        return nullptr;
    int chosen = -1;
    blockCandidates(i, false, int(uniform(uint32_t(count - 1))), &chosen);
    return getClipAt(chosen);
}

NoteClipEventNode* LauncherSlotQueries::getRandomClipInBlock(NoteClipEventNode const* c) {
    int i = findClipIndex(c);
    if (i < 0)
        return nullptr;
    // Never 0, since slot i counts itself, so count - 1 below cannot wrap.
    int count = blockCandidates(i, true, -1, nullptr);
    int chosen = -1;
    blockCandidates(i, true, int(uniform(uint32_t(count - 1))), &chosen);
    return getClipAt(chosen);
}

// Numbers blocks from 0 just as calculateClipBlockIndex does; the two must stay in step, as
// callers pass its results in here. A k past the last block gives null.
NoteClipEventNode* LauncherSlotQueries::getFirstClipInBlock(int k) const {
    if (k < 0)
        return nullptr;
    int block = -1;
    bool afterGap = true;
    for (int s = 0, n = numSlots(); s < n; ++s) {
        if (!holdsClip(s)) {
            afterGap = true;
        } else if (afterGap) {
            afterGap = false;
            if (++block == k)
                return getClipAt(s);
        }
    }
    return nullptr;
}

// There is no wrap: from the last block the index asked for does not exist, and the answer is
// null.
NoteClipEventNode* LauncherSlotQueries::getFirstClipInNextBlock(NoteClipEventNode const* c) const {
    int i = findClipIndex(c);
    return i < 0 ? nullptr : getFirstClipInBlock(calculateClipBlockIndex(i) + 1);
}

NoteClipEventNode* LauncherSlotQueries::getFirstClipInPreviousBlock(NoteClipEventNode const* c) const {
    int i = findClipIndex(c);
    bool gapPassed = false;
    for (int s = i - 1; i > 0 && s >= 0; --s) {
        if (!holdsClip(s))
            gapPassed = true;
        else if (gapPassed)
            return getClipAt(blockStartOf(s));
    }
    // Within the first block (or not found): the first block answers when it starts at slot 0.
    int firstEmpty = findClipIndex(nullptr);
    // Covers a column without an empty slot (-1) and one whose slot 0 is empty. Otherwise the slot
    // before firstEmpty ends the run that began at slot 0.
    if (firstEmpty <= 0)
        return nullptr;
    return getClipAt(blockStartOf(firstEmpty - 1));
}

// Walking backwards, the first clip met after a gap is the last of its block. From the first block
// the answer is null.
NoteClipEventNode* LauncherSlotQueries::getLastClipInPreviousBlock(NoteClipEventNode const* c) const {
    int i = findClipIndex(c);
    bool gapPassed = false;
    for (int s = i - 1; i > 0 && s >= 0; --s) {
        if (!holdsClip(s))
            gapPassed = true;
        else if (gapPassed)
            return getClipAt(s);
    }
    return nullptr;
}

NoteClipEventNode* LauncherSlotQueries::getFirstClipInOtherBlock(NoteClipEventNode const* c) {
    int i = findClipIndex(c);
    int blocks = calculateClipBlockCount();
    if (i < 0 || blocks <= 1)
        return nullptr;
    int b = calculateClipBlockIndex(i);
    // Draws among the blocks other than b, then steps over b: with 4 blocks and b = 1, r of 0, 1,
    // 2 becomes block 0, 2, 3.
    int r = int(uniform(uint32_t(blocks - 2)));
    return getFirstClipInBlock(r < b ? r : r + 1);
}

NoteClipEventNode* LauncherSlotQueries::getRandomClipInNextBlock(NoteClipEventNode const* c) {
    NoteClipEventNode* first = getFirstClipInNextBlock(c);
    return first ? getRandomClipInBlock(first) : nullptr;
}

// From within the first block the choice may fall in that same block, as
// getFirstClipInPreviousBlock can answer with it.
NoteClipEventNode* LauncherSlotQueries::getRandomClipInPreviousBlock(NoteClipEventNode const* c) {
    NoteClipEventNode* first = getFirstClipInPreviousBlock(c);
    return first ? getRandomClipInBlock(first) : nullptr;
}

// The block is drawn first and the clip second, so a clip in a short block is likelier than one in
// a long block.
NoteClipEventNode* LauncherSlotQueries::getRandomClipInOtherBlock(NoteClipEventNode const* c) {
    NoteClipEventNode* first = getFirstClipInOtherBlock(c);
    return first ? getRandomClipInBlock(first) : nullptr;
}

} // namespace mvr::core
