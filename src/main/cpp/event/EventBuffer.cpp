/*
 * Stores fixed-size event records back to back in one untyped block, so copying and time
 * conversion work on raw bytes whatever the event type. Appending grows the block on demand up to
 * a ceiling, while reserve() makes room beforehand so that later appends need not. The time
 * rescaling relies on each record beginning with its time. createEventBuffer() picks the record
 * layout from a port type code.
 */
#include "src/main/include/engine/event/EventBuffer.h"

#include "base/core/Assert.h"

#include <algorithm>

namespace engine {

EventBufferBase::EventBufferBase(uint16_t recordSize, int capacity)
    : mStorage(size_t(capacity < 0 ? 0 : capacity) * recordSize, true), mCapacity(uint16_t(capacity)),
      mRecordSize(recordSize) {
    QUENDA_ASSERT(capacity >= 0 && uint32_t(capacity) <= MAX_CAPACITY, "event buffer capacity out of range");
}

// Computes in 32 bits, because doubling a 16-bit capacity such as 40000 would not fit before the
// clamp. False means the ceiling was already reached.
bool EventBufferBase::grow() {
    if (mCapacity >= MAX_CAPACITY)
        return false;
    // Doubling 0 stays 0, so an empty buffer starts with room of its own.
    uint32_t capacity =
        mCapacity == 0 ? FIRST_GROWTH_CAPACITY : std::min<uint32_t>(uint32_t(mCapacity) * 2, MAX_CAPACITY);
    mStorage.resize(size_t(capacity) * mRecordSize);
    mCapacity = uint16_t(capacity);
    return true;
}

// Never shrinks, and a request above MAX_CAPACITY is quietly cut to it.
void EventBufferBase::reserve(uint32_t capacity) {
    capacity = std::min<uint32_t>(capacity, MAX_CAPACITY);
    if (capacity <= mCapacity)
        return;
    mStorage.resize(size_t(capacity) * mRecordSize);
    mCapacity = uint16_t(capacity);
}

// Returns a byte offset, not an index: with 16-byte records the fourth lands at 48. Unlike a
// pointer, an offset keeps its meaning if a later append moves the storage.
int32_t EventBufferBase::appendRecord(void const* record) {
    if (mCount >= mCapacity && !grow())
        return REFUSED;
    int32_t offset = int32_t(mCount) * mRecordSize;
    std::memcpy(static_cast<unsigned char*>(mStorage.ptr()) + offset, record, mRecordSize);
    ++mCount;
    return offset;
}

void EventBufferBase::copyEvents(EventBufferBase const* other) {
    QUENDA_ASSERT(other->mRecordSize == mRecordSize, "copyEvents between buffers of different record sizes");
    // Grown only when the records do not fit: an equal count fits, and re-growing to the same size every
    // chunk would reallocate on the audio thread.
    if (other->mCount > mCapacity) {
        // Takes the source's capacity rather than its count, so later copies from that source fit
        // until it grows itself.
        mStorage.resize(size_t(other->mCapacity) * mRecordSize);
        mCapacity = other->mCapacity;
    }
    if (other->mCount > 0)
        std::memcpy(mStorage.ptr(), other->mStorage.ptr(), size_t(other->mCount) * mRecordSize);
    mCount = other->mCount;
}

void EventBufferBase::resampleEventTimes(int shift) {
    unsigned char* records = static_cast<unsigned char*>(mStorage.ptr());
    for (unsigned i = 0; i < mCount; ++i) {
        unsigned char* record = records + size_t(i) * mRecordSize;
        time_fx1616 time;
        std::memcpy(&time, record, sizeof time);
        // The two extreme values act as markers, not times, and must survive unscaled.
        if (time == INT32_MIN || time == INT32_MAX)
            continue;
        // A shift of 1 turns 100 into 200, and -1 turns it into 50. The unsigned cast keeps
        // shifting a negative time left well defined.
        time = shift >= 0 ? time_fx1616(uint32_t(time) << shift) : time_fx1616(time >> -shift);
        std::memcpy(record, &time, sizeof time);
    }
}

EventBufferBase* createEventBuffer(PortType type, int capacity) {
    if (type & 0x8000u) {
        // The low 15 bits give the payload size; 4 bytes are added for the leading time, then the
        // sum is rounded up to a multiple of 8. For 0x800A that is 10 + 4 = 14, giving 16.
        uint32_t recordSize = ((type & 0x7FFFu) + 4 + 7) & ~7u;
        return new EventBufferBase(uint16_t(recordSize), capacity);
    }
    switch (type) {
    case 8:
        return new EventBuffer<Event>(capacity);
    case 9:
        return new EventBuffer<FloatEvent>(capacity);
    case 10:
        return new EventBuffer<ArrayEvent<float, 2>>(capacity);
    case 11:
        return new EventBuffer<MidiEvent>(capacity);
    case 12:
        return new EventBuffer<NoteEvent>(capacity);
    case 13:
        return new EventBuffer<IntEvent>(capacity);
    case 14:
        return new EventBuffer<NoteTriggerEvent>(capacity);
    case 15:
        return new EventBuffer<ArrayEvent<double, 2>>(capacity);
    case 16:
        return new EventBuffer<ArrayEvent<double, 5>>(capacity);
    case 17:
        return new EventBuffer<InterpolatedAutomationEvent<float>>(capacity);
    case 18:
        return new EventBuffer<AutomationEvent<int>>(capacity);
    case 19:
        return new EventBuffer<AutomationEvent<bool>>(capacity);
    case 20:
        return new EventBuffer<AutomationEvent<TimeSignature>>(capacity);
    case 21:
    case 22:
        return new EventBuffer<ClipEvent>(capacity);
    case 23:
        return new EventBuffer<SequencerNoteEvent>(capacity);
    case 24:
        return new EventBuffer<IntEvent>(capacity);
    case 25:
        return new EventBuffer<BoolEvent>(capacity);
    case 26:
        return new EventBuffer<BiquadEvent>(capacity);
    case 27:
        return new EventBuffer<PointerEvent<void>>(capacity);
    case 28:
        return new EventBuffer<TimeSignatureEvent>(capacity);
    default:
        // An unknown type yields null, so callers must check before use.
        return nullptr;
    }
}

} // namespace engine
