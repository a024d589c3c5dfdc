/*
 * Keeps the audio-side copy of a switch point's value, taken from the model at construction and
 * replaced by message 4 afterwards.
 */
#include "src/main/model-cpp/timeline/BoolValueEventNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/timeline/BoolValueEvent.h"

namespace mvr::core {

// With no event the value stays false, the member's default.
BoolValueEventNode::BoolValueEventNode(BoolValueEvent const* event) : EventNode(event) {
    if (event != nullptr)
        mValue = event->getValue();
}

// Audio thread.
void BoolValueEventNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message == SET_VALUE && arguments != nullptr && arguments->getCount() >= 1) {
        // Stored before the parent is notified, so that a parent reading getValue() in response
        // sees the new value.
        mValue = arguments->getBool(0);
        notifyParentTimeline(true);
    }
    EventNode::onMessage(message, arguments);
}

} // namespace mvr::core
