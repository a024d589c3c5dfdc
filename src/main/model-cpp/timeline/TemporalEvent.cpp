#include "src/main/model-cpp/timeline/TemporalEvent.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/timeline/EventNode.h"

namespace mvr::core {

// The stored value travels (a NaN is never stored), also when nothing changed.
void TemporalEvent::doSetTime(double time) {
    TemporalEventBase::doSetTime(time);
    sendMessage(EventNode::SET_TIME, engine::Arguments::createWithDouble(getTime()));
}

} // namespace mvr::core
