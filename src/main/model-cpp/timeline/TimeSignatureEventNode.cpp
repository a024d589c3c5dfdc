/*
 * Holds the engine-side copy of a time-signature change. The constructor takes the first values
 * from the model; afterwards messages 4 to 7 each replace one field and notify the parent
 * timeline. Other messages go on to EventNode.
 */
#include "src/main/model-cpp/timeline/TimeSignatureEventNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/timeline/TimeSignatureEvent.h"

namespace mvr::core {

TimeSignatureEventNode::TimeSignatureEventNode(TimeSignatureEvent const* event) : EventNode(event) {
    // Comes from the EventNode base, which is constructed first; with a null event the other three
    // fields keep their zero defaults.
    mStartTime = getTime();
    if (event != nullptr) {
        mValue = event->getValue();
        mStartMeasure = event->getMeasure();
        mStartTicks = event->getTicks();
    }
}

// Audio thread.
void TimeSignatureEventNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // Keeps the reads of argument 0 in range: a message 4 to 7 that carries no argument changes no
    // field here.
    if (arguments != nullptr && arguments->getCount() >= 1) {
        switch (message) {
        case SET_VALUE:
            mValue = arguments->getInt(0);
            notifyParentTimeline(true);
            return;
        case SET_START_TIME:
            mStartTime = arguments->getBeatTime(0);
            notifyParentTimeline(true);
            return;
        case SET_START_MEASURE:
            mStartMeasure = arguments->getInt(0);
            notifyParentTimeline(true);
            return;
        case SET_START_TICKS:
            mStartTicks = arguments->getInt(0);
            notifyParentTimeline(true);
            return;
        default:
            break;
        }
    }
    EventNode::onMessage(message, arguments);
}

} // namespace mvr::core
