/*
 * Answers questions about the parameter changes of one chunk from the records behind the inport.
 * Each method fetches the buffer anew through getEventBuffer, and a missing or empty buffer gives
 * a neutral answer: -1, false, INT32_MAX or the caller's fallback.
 */
#include "src/main/cpp/port/EventInport.h"

namespace engine {

int DiscreteParameterInport::getEventIdxAt(time_fx1616 t) const {
    EventBufferBase const* buffer = getEventBuffer();
    if (buffer == nullptr || buffer->getCount() == 0)
        return -1;
    int index = 0;
    // Stops at the first later record, so times must ascend: with INT32_MIN, 100, 200 and t = 150
    // the result is 1.
    for (unsigned i = 1; i < buffer->getCount() && buffer->getTimeAt(i) <= t; ++i)
        index = int(i);
    return index;
}

bool DiscreteParameterInport::hasEventsInThisBlock() const {
    EventBufferBase const* buffer = getEventBuffer();
    if (buffer == nullptr || buffer->getCount() == 0)
        return false;
    return buffer->getCount() >= 2 || buffer->getTimeAt(0) != INT32_MIN;
}

time_fx1616 DiscreteParameterInport::getEventTime(int index) const {
    EventBufferBase const* buffer = getEventBuffer();
    if (buffer == nullptr || index < 0 || unsigned(index) >= buffer->getCount())
        return INT32_MAX;
    return buffer->getTimeAt(unsigned(index));
}

int32_t DiscreteParameterInport::getLastIntEvent(int32_t fallback) const {
    EventBufferBase const* buffer = getEventBuffer();
    // Records too small to hold an IntEvent also give the fallback, since the cast below would
    // read past them.
    if (buffer == nullptr || buffer->getCount() == 0 || buffer->getRecordSize() < sizeof(IntEvent))
        return fallback;
    return static_cast<IntEvent const*>(buffer->getRecord(buffer->getCount() - 1u))->value;
}

bool DiscreteParameterInport::getLastBoolEvent(bool fallback) const {
    EventBufferBase const* buffer = getEventBuffer();
    if (buffer == nullptr || buffer->getCount() == 0 || buffer->getRecordSize() < sizeof(BoolEvent))
        return fallback;
    return static_cast<BoolEvent const*>(buffer->getRecord(buffer->getCount() - 1u))->value;
}

} // namespace engine
