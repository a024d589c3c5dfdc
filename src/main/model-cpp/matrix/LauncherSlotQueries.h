// The questions the clip launcher asks about a track's slots: clips by slot, free slots, blocks (runs of
// slots that hold clips, separated by empty slots) and the next, previous, other or random clip, also
// within or across blocks. The track node holds one over its column node and answers the launcher
// through it. A clip is found at the first slot that holds it; none is found at the first empty slot.
//
// Audio thread, except construction and seeding. Random choices walk the candidates in their fixed order
// twice (count, then pick) instead of building index lists, so nothing is allocated.
#pragma once

#include <cstdint>
#include <random>

namespace mvr::core {

class MatrixSlotNode;
class MatrixTrackSlotsNode;
class NoteClipEventNode;

class LauncherSlotQueries {
public:
    // Seeded from the system's random device.
    LauncherSlotQueries();
    // A fixed seed, for reproducible choices.
    explicit LauncherSlotQueries(uint32_t seed) : mGenerator(seed) {}

    void setSlots(MatrixTrackSlotsNode const* slots) { mSlots = slots; }
    void seed(uint32_t value) { mGenerator.seed(value); }

    int numSlots() const;
    int findSlotIndex(MatrixSlotNode const* slot) const;
    int findClipIndex(NoteClipEventNode const* c) const;
    NoteClipEventNode* getClipAt(int i) const;
    NoteClipEventNode* getClipFromSlot(MatrixSlotNode const* slot) const;
    MatrixSlotNode* getNextFreeSlot(MatrixSlotNode const* slot) const;
    int calculateClipBlockCount() const;
    int calculateClipBlockIndex(int i) const;
    int calculateClipBlockIndex(NoteClipEventNode const* c) const;

    NoteClipEventNode* getFirstClip() const;
    NoteClipEventNode* getLastClip() const;
    NoteClipEventNode* getNextClip(NoteClipEventNode const* c) const;
    NoteClipEventNode* getPreviousClip(NoteClipEventNode const* c) const;
    NoteClipEventNode* getRoundRobinClip(NoteClipEventNode const* c) const;
    NoteClipEventNode* getOtherClip(NoteClipEventNode const* c);
    NoteClipEventNode* getRandomClip();

    NoteClipEventNode* getFirstClipInBlock(NoteClipEventNode const* c) const;
    NoteClipEventNode* getLastClipInBlock(NoteClipEventNode const* c) const;
    NoteClipEventNode* getNextClipInBlock(NoteClipEventNode const* c) const;
    NoteClipEventNode* getPreviousClipInBlock(NoteClipEventNode const* c) const;
    NoteClipEventNode* getRoundRobinClipInBlock(NoteClipEventNode const* c) const;
    NoteClipEventNode* getOtherClipInBlock(NoteClipEventNode const* c);
    NoteClipEventNode* getRandomClipInBlock(NoteClipEventNode const* c);

    NoteClipEventNode* getFirstClipInBlock(int k) const;
    NoteClipEventNode* getFirstClipInNextBlock(NoteClipEventNode const* c) const;
    NoteClipEventNode* getFirstClipInPreviousBlock(NoteClipEventNode const* c) const;
    NoteClipEventNode* getLastClipInPreviousBlock(NoteClipEventNode const* c) const;
    NoteClipEventNode* getFirstClipInOtherBlock(NoteClipEventNode const* c);
    NoteClipEventNode* getRandomClipInNextBlock(NoteClipEventNode const* c);
    NoteClipEventNode* getRandomClipInPreviousBlock(NoteClipEventNode const* c);
    NoteClipEventNode* getRandomClipInOtherBlock(NoteClipEventNode const* c);

    // A uniform integer in 0..n by rejection over 32-bit draws.
    uint32_t uniform(uint32_t n);

private:
    MatrixSlotNode* slotAt(int i) const;
    bool holdsClip(int i) const { return getClipAt(i) != nullptr; }
    int blockStartOf(int i) const;
    int blockEndOf(int i) const;
    // The candidates of the random choice within the block of slot i: i itself (when included), then
    // backwards while slots hold clips, then forwards. Returns the count; with pick >= 0 the pick-th
    // candidate's index goes to *chosen.
    int blockCandidates(int i, bool includeSelf, int pick, int* chosen) const;

    MatrixTrackSlotsNode const* mSlots = nullptr;
    std::mt19937 mGenerator;
};

} // namespace mvr::core
