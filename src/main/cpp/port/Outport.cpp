/*
 * Follows chains of targets; getEffectiveOutport stops only at an outport without a target, so a
 * chain must not form a loop.
 */
#include "src/main/cpp/port/Outport.h"

#include "src/main/include/engine/event/EventBuffer.h"

namespace engine {

bool Outport::resolvesToBuffer() const {
    Outport const* port = this;
    while (port != nullptr && port->mBuffer == nullptr)
        port = port->mNext;
    return port != nullptr && port->mNext == nullptr;
}

Outport const* Outport::getEffectiveOutport() const {
    Outport const* port = this;
    while (port->mNext != nullptr)
        port = port->mNext;
    return port;
}

uint16_t Outport::getNumEvents() const {
    auto const* buffer = static_cast<EventBufferBase const*>(getEffectiveBuffer());
    return buffer ? buffer->getCount() : 0;
}

// Asked with a prospective target as start, it tells whether pointing this outport there would
// close a loop.
bool Outport::isPartOfProxyConnectionChain(Outport const* start) const {
    for (Outport const* port = start; port != nullptr; port = port->mNext) {
        if (port == this)
            return true;
    }
    return false;
}

} // namespace engine
