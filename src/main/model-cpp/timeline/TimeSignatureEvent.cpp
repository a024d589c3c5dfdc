/*
 * Stores edits of a time-signature change and passes them on to its node. Each setter calls the
 * base class first and then sends what the getter returns, so the node receives the stored value,
 * not the raw argument. The argument type of each message must match what
 * TimeSignatureEventNode::onMessage reads for it.
 */
#include "src/main/model-cpp/timeline/TimeSignatureEvent.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/timeline/TimeSignatureEventNode.h"

namespace mvr::core {

void TimeSignatureEvent::doSetTime(double time) {
    TimeSignatureEventBase::doSetTime(time);
    // The node keeps its start as a beat time beside the event's own time, so without this second
    // message getStartTime would stay at the old position.
    sendMessage(TimeSignatureEventNode::SET_START_TIME,
                engine::Arguments::createWithBeatTime(EventNode::beatsToBeatTime(getTime())));
}

void TimeSignatureEvent::doSetValue(int32_t value) {
    TimeSignatureEventBase::doSetValue(value);
    sendMessage(TimeSignatureEventNode::SET_VALUE, engine::Arguments::createWithInt(getValue()));
}

void TimeSignatureEvent::doSetMeasure(int32_t measure) {
    TimeSignatureEventBase::doSetMeasure(measure);
    sendMessage(TimeSignatureEventNode::SET_START_MEASURE, engine::Arguments::createWithInt(getMeasure()));
}

void TimeSignatureEvent::doSetTicks(int32_t ticks) {
    TimeSignatureEventBase::doSetTicks(ticks);
    sendMessage(TimeSignatureEventNode::SET_START_TICKS, engine::Arguments::createWithInt(getTicks()));
}

EngineObjectNode* TimeSignatureEvent::doCreateNode() {
    return new TimeSignatureEventNode(this);
}

} // namespace mvr::core
