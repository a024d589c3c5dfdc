// Event buffers: growable arrays of fixed-size records, one per event outport, refilled every chunk.
//
// One writer per buffer (the processor that owns the outport) appends in time order; readers follow in the
// same chunk through the outport. Growth doubles the capacity and happens on the appending thread (the
// audio thread), so a buffer reallocates only a few times in its life and keeps its largest capacity;
// writers clear it by setting the count to 0. The capacity is a 16-bit field: at MAX_CAPACITY records
// an append is refused instead of wrapping.
#pragma once

#include "base/core/OutputStream.h"
#include "src/main/cpp/core/AlignedClass.h"
#include "src/main/include/engine/event/Events.h"

#include <cstdint>
#include <cstring>

namespace engine {

using PortType = uint32_t;

class EventBufferBase : public AlignedClass<64> {
public:
    static constexpr uint32_t MAX_CAPACITY = 32768;
    // Room given to a buffer created empty when its first record arrives.
    static constexpr uint32_t FIRST_GROWTH_CAPACITY = 64;
    static constexpr int32_t REFUSED = -1;

    EventBufferBase(uint16_t recordSize, int capacity);
    virtual ~EventBufferBase() = default;
    EventBufferBase(EventBufferBase const&) = delete;
    EventBufferBase& operator=(EventBufferBase const&) = delete;

    uint16_t getCount() const { return mCount; }
    uint16_t getCapacity() const { return mCapacity; }
    uint16_t getRecordSize() const { return mRecordSize; }
    void setCount(uint16_t count) { mCount = count; }
    void clear() { mCount = 0; }

    void* getRecord(unsigned i) { return static_cast<unsigned char*>(mStorage.ptr()) + size_t(i) * mRecordSize; }
    void const* getRecord(unsigned i) const {
        return static_cast<unsigned char const*>(mStorage.ptr()) + size_t(i) * mRecordSize;
    }
    time_fx1616 getTimeAt(unsigned i) const {
        time_fx1616 time;
        std::memcpy(&time, getRecord(i), sizeof time);
        return time;
    }

    // Replaces the records by a copy of other's (same record size), growing to other's capacity when they
    // do not fit.
    void copyEvents(EventBufferBase const* other);
    // Multiplies every record time by 2^shift (a negative shift divides, rounding down); the markers
    // INT_MIN and INT_MAX stay.
    void resampleEventTimes(int shift);

    // Appends recordSize bytes (the untyped form of addEvent) and returns their offset, or REFUSED when the
    // buffer is at MAX_CAPACITY.
    int32_t appendRecord(void const* record);
    // Room for at least capacity records (at most MAX_CAPACITY), made now so that a writer on the audio
    // thread does not grow the buffer; keeps the records. Not on the audio thread.
    void reserve(uint32_t capacity);

private:
    bool grow();

    VoidBuffer mStorage;
    uint16_t mCount = 0;
    uint16_t mCapacity;
    uint16_t mRecordSize;
};

template <typename T>
class EventBuffer : public EventBufferBase {
public:
    explicit EventBuffer(int capacity) : EventBufferBase(uint16_t(sizeof(T)), capacity) {}

    // The byte offset of the new record, or REFUSED (the record is dropped) at MAX_CAPACITY.
    int32_t addEvent(T const& record) { return appendRecord(&record); }

    T* getEvent(unsigned i) { return static_cast<T*>(getRecord(i)); }
    T const* getEvent(unsigned i) const { return static_cast<T const*>(getRecord(i)); }
};

// A new empty buffer of the record type of the port type: the typed buffer for 8-28, an untyped one for a
// compiled-DSP event port (bit 15; record = payload + 4 rounded up to 8), null for any other code.
EventBufferBase* createEventBuffer(PortType type, int capacity);

} // namespace engine
