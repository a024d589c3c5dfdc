#pragma once

#include "src/main/include/engine/event/EventBuffer.h"
#include "src/main/cpp/port/Outport.h"
#include "src/main/cpp/port/PortType.h"

namespace engine {

// Owns an event buffer of the record type of its port type.
class EventOutport : public Outport {
public:
    EventOutport(PortType type, unsigned int capacity);
    ~EventOutport() override;

    virtual bool isDiscrete() const { return false; }
    // The effective buffer.
    EventBufferBase* getEventBuffer() const { return static_cast<EventBufferBase*>(getEffectiveBuffer()); }
    // Record i of the effective buffer.
    template <typename T = Event>
    T const* getEventAt(unsigned i) const {
        return static_cast<T const*>(getEventBuffer()->getRecord(i));
    }

    // One process-wide outport of note events with a buffer of capacity 0: it carries no events and is
    // never written to.
    static EventOutport* getDummyOutport();

protected:
    EventOutport() = default;
};

// Record 0 is the value in force at the start of the chunk, marked by the time INT_MIN; records 1 ... are
// the changes inside the chunk.
class DiscreteParameterOutport : public EventOutport {
public:
    DiscreteParameterOutport(PortType type, unsigned int capacity) : EventOutport(type, capacity) {}

    bool isDiscrete() const override { return true; }
    // End of chunk: only the last value stays, as record 0 at time INT_MIN.
    void clear();
    bool hasEventsInThisBlock() const;
};

class ProxyEventOutport : public EventOutport {
public:
    ProxyEventOutport() = default;
    explicit ProxyEventOutport(EventOutport const* target) { mNext = target; }
    void setTarget(EventOutport const* target) { mNext = target; }
};

} // namespace engine
