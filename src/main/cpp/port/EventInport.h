#pragma once

#include "src/main/cpp/port/Inport.h"
#include "src/main/cpp/port/Outport.h"
#include "src/main/include/engine/event/EventBuffer.h"

#include <climits>

namespace engine {

class EventInport : public Inport {
public:
    bool supportsDefaultValue() const override { return false; }

    // The buffer readers use: the cached one, else the connected outport's effective buffer.
    EventBufferBase const* getEventBuffer() const { return static_cast<EventBufferBase const*>(getReadBuffer()); }
    // Record i of explicitBuffer when given, else of the connected outport's effective buffer.
    template <typename T = Event>
    T const* getEventAt(unsigned i, EventBufferBase const* explicitBuffer = nullptr) const;
};

class DiscreteParameterInport : public EventInport {
public:
    bool supportsDefaultValue() const override { return true; }
    // The index of the last record whose time is <= t (record 0 always applies); -1 with no record.
    int getEventIdxAt(time_fx1616 t) const;
    // True when the chunk holds a change: more than one record, or a first record that is not the value
    // carried over from the chunk before (time INT_MIN).
    bool hasEventsInThisBlock() const;
    // The value of the last record of the chunk; fallback when there is none.
    int32_t getLastIntEvent(int32_t fallback = 0) const;
    // The time of record index (INT_MIN for the carried value); INT_MAX past the last record.
    time_fx1616 getEventTime(int index) const;
    bool getLastBoolEvent(bool fallback = false) const;
};

// Walks the records of a connected inport.
template <typename T>
class EventIterator {
public:
    explicit EventIterator(EventInport const* inport, int index = 0) : mInport(inport), mIndex(index) {}

    bool isAtEnd() const {
        if (!mInport->isConnected())
            return true;
        EventBufferBase const* buffer = mInport->getEventBuffer();
        return buffer == nullptr || mIndex >= int(buffer->getCount());
    }
    // INT_MAX past the end, INT_MIN before the start.
    time_fx1616 getTime() const {
        if (mIndex < 0)
            return INT_MIN;
        EventBufferBase const* buffer = mInport->isConnected() ? mInport->getEventBuffer() : nullptr;
        if (buffer == nullptr || mIndex >= int(buffer->getCount()))
            return INT_MAX;
        return buffer->getTimeAt(unsigned(mIndex));
    }
    T const* get() const { return mInport->template getEventAt<T>(unsigned(mIndex)); }
    void next() { ++mIndex; }
    int getIndex() const { return mIndex; }

private:
    EventInport const* mInport;
    int mIndex;
};

template <typename T>
T const* EventInport::getEventAt(unsigned i, EventBufferBase const* explicitBuffer) const {
    EventBufferBase const* buffer = explicitBuffer;
    if (buffer == nullptr) {
        Outport const* connected = getConnected();
        buffer = connected ? static_cast<EventBufferBase const*>(connected->getEffectiveBuffer()) : nullptr;
    }
    return buffer ? static_cast<T const*>(buffer->getRecord(i)) : nullptr;
}

} // namespace engine
