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

} // namespace engine
