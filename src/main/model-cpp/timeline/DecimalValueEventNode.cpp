/*
 * Keeps an automation point's value and curvature for playback and reports each change to the
 * timeline that holds the point.
 */
#include "src/main/model-cpp/timeline/DecimalValueEventNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/timeline/DecimalValueEvent.h"

namespace mvr::core {

DecimalValueEventNode::DecimalValueEventNode(DecimalValueEvent const* event) : EventNode(event) {
    if (event != nullptr) {
        mValue = event->getValue();
        mCurvature = event->getCurvature();
    }
}

// Audio thread.
void DecimalValueEventNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (arguments != nullptr && arguments->getCount() >= 1) {
        if (message == SET_VALUE) {
            mValue = arguments->getDouble(0);
            // Sent after the field is set, so sequencers read the new value. True stands for a
            // value or curvature change; EventNode passes false for time and duration.
            notifyParentTimeline(true);
        } else if (message == SET_CURVATURE) {
            mCurvature = arguments->getDouble(0);
            notifyParentTimeline(true);
        }
    }
    EventNode::onMessage(message, arguments);
}

} // namespace mvr::core
