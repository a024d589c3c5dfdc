#include "src/main/cpp/port/EventInport.h"

namespace engine {

int DiscreteParameterInport::getEventIdxAt(time_fx1616 t) const {
    EventBufferBase const* buffer = getEventBuffer();
    if (buffer == nullptr || buffer->getCount() == 0)
        return -1;
    int index = 0;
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

int32_t DiscreteParameterInport::getLastIntEvent() const {
    EventBufferBase const* buffer = getEventBuffer();
    if (buffer == nullptr || buffer->getCount() == 0)
        return 0;
    return static_cast<IntEvent const*>(buffer->getRecord(buffer->getCount() - 1u))->value;
}

} // namespace engine
