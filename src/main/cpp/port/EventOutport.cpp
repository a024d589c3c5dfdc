#include "src/main/cpp/port/EventOutport.h"

#include "base/core/ProcessStart.h"

#include <cstring>

namespace engine {

EventOutport::EventOutport(PortType type, unsigned int capacity) {
    mBuffer = createEventBuffer(type, int(capacity));
}

EventOutport::~EventOutport() {
    delete static_cast<EventBufferBase*>(mBuffer);
}

EventOutport* EventOutport::getDummyOutport() {
    static EventOutport dummy(12, 0);
    return &dummy;
}

namespace {

// The shared empty outport that nothing writes, made at its start-up step so that no audio-thread
// caller builds it.
struct DummyOutportAtStart {
    DummyOutportAtStart() { EventOutport::getDummyOutport(); }
};
DummyOutportAtStart const dummyOutportAtStart QUENDA_AT_PROCESS_START(17);

} // namespace

void DiscreteParameterOutport::clear() {
    auto* buffer = static_cast<EventBufferBase*>(mBuffer);
    if (buffer == nullptr || buffer->getCount() == 0)
        return;
    uint16_t count = buffer->getCount();
    // Already cleared (one record, marked as before the block): nothing to write.
    if (count == 1 && buffer->getTimeAt(0) == INT32_MIN)
        return;
    if (count >= 2) {
        std::memcpy(buffer->getRecord(0), buffer->getRecord(count - 1u), buffer->getRecordSize());
        buffer->setCount(1);
    }
    time_fx1616 before = INT32_MIN;
    std::memcpy(buffer->getRecord(0), &before, sizeof before);
}

bool DiscreteParameterOutport::hasEventsInThisBlock() const {
    auto const* buffer = static_cast<EventBufferBase const*>(getEffectiveBuffer());
    if (buffer == nullptr || buffer->getCount() == 0)
        return false;
    if (buffer->getCount() >= 2)
        return true;
    return buffer->getTimeAt(0) != INT32_MIN;
}

} // namespace engine
