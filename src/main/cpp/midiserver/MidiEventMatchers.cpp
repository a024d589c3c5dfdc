/*
 * Keeps a port's expressions in linked segments and evaluates messages against them by index. Each
 * lookup is checked against a size read with acquire, so an entry stored before the matching
 * release is visible, and only then walks the segments. Expressions are counted references, while
 * the direct inputs are bare pointers into the same set, so a copy has to carry both lists.
 */
#include "src/main/cpp/midiserver/MidiEventMatchers.h"

namespace MidiSystem {

MidiEventMatchers::GrowOnlyList::~GrowOnlyList() {
    // The first segment is a member, so only the linked ones are deleted.
    Segment* segment = mFirst.next;
    while (segment) {
        Segment* next = segment->next;
        delete segment;
        segment = next;
    }
}

void MidiEventMatchers::GrowOnlyList::append(MidiEventExpression const* entry) {
    int32_t index = mSize.load(std::memory_order_relaxed);
    // Index 32 links the second segment; index 0 needs none, as mFirst already exists.
    if (index > 0 && index % SEGMENT_SIZE == 0) {
        // Linked before the count grows, so a reader never follows a missing link.
        mLast->next = new Segment();
        mLast = mLast->next;
    }
    mLast->entries[index % SEGMENT_SIZE] = entry;
    mSize.store(index + 1, std::memory_order_release);
}

MidiEventExpression const* MidiEventMatchers::GrowOnlyList::get(int32_t index) const {
    Segment const* segment = &mFirst;
    // Index 70 skips two segments (70 / 32) and reads slot 6.
    for (int32_t skip = index / SEGMENT_SIZE; skip > 0; --skip)
        segment = segment->next;
    return segment->entries[index % SEGMENT_SIZE];
}

MidiEventMatchers::~MidiEventMatchers() {
    for (int32_t i = 0, count = mExpressions.size(); i < count; ++i)
        mExpressions.get(i)->decrementRefCount();
}

void MidiEventMatchers::addEventExpression(MidiEventExpressionRef const& expression) {
    // A null expression takes no index.
    if (!expression)
        return;
    expression->incrementRefCount();
    mExpressions.append(expression.get());
}

bool MidiEventMatchers::addDirectInput(int32_t index) {
    if (index < 0 || index >= mExpressions.size())
        return false;
    // Adding the same index twice gives it two positions among the direct inputs.
    mDirectInputs.append(mExpressions.get(index));
    return true;
}

base::core::SmartPtr<MidiEventMatchers> MidiEventMatchers::copy() const {
    base::core::SmartPtr<MidiEventMatchers> copied(new MidiEventMatchers());
    for (int32_t i = 0, count = mExpressions.size(); i < count; ++i) {
        mExpressions.get(i)->incrementRefCount();
        copied->mExpressions.append(mExpressions.get(i));
    }
    for (int32_t i = 0, count = mDirectInputs.size(); i < count; ++i)
        copied->mDirectInputs.append(mDirectInputs.get(i));
    return copied;
}

bool MidiEventMatchers::isDirectInputEvent(engine::MidiEvent const& event) const {
    // The count is read once, so an expression appended during the loop counts from the next call.
    for (int32_t i = 0, count = mDirectInputs.size(); i < count; ++i)
        if (mDirectInputs.get(i)->evaluate(event) != 0)
            return true;
    return false;
}

bool MidiEventMatchers::isDirectInputEvent(int32_t index, engine::MidiEvent const& event) const {
    if (index < 0 || index >= mDirectInputs.size())
        return false;
    return mDirectInputs.get(index)->evaluate(event) != 0;
}

int32_t MidiEventMatchers::evaluate(int32_t index, engine::MidiEvent const& event) const {
    if (index < 0 || index >= mExpressions.size())
        return 0;
    return mExpressions.get(index)->evaluate(event);
}

} // namespace MidiSystem
