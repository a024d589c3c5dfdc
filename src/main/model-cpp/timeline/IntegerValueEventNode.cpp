/*
 * Keeps an integer point's value for the audio thread: copied from the event at construction, then
 * replaced by messages.
 */
#include "src/main/model-cpp/timeline/IntegerValueEventNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/timeline/IntegerValueEvent.h"

namespace mvr::core {

IntegerValueEventNode::IntegerValueEventNode(IntegerValueEvent const* event) : EventNode(event) {
    // Without an event the value stays 0.
    if (event != nullptr)
        mValue = event->getValue();
}

// Audio thread.
void IntegerValueEventNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message == SET_VALUE && arguments != nullptr && arguments->getCount() >= 1) {
        mValue = arguments->getInt(0);
        notifyParentTimeline(true);
    }
    // SET_VALUE also continues to the base class.
    EventNode::onMessage(message, arguments);
}

} // namespace mvr::core
