/*
 * Stores an event's duration through the base class, then sends the stored length in beats; the
 * node converts it.
 */
#include "src/main/model-cpp/timeline/EnduringEvent.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/timeline/EventNode.h"

namespace mvr::core {

void EnduringEvent::doSetDuration(double duration) {
    EnduringEventBase::doSetDuration(duration);
    sendMessage(EventNode::SET_DURATION, engine::Arguments::createWithDouble(getDuration()));
}

} // namespace mvr::core
