/*
 * Keeps an item's position for the audio thread: read from the model at construction, then
 * replaced by messages.
 */
#include "src/main/model-cpp/timeline/IndexedValueEventNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/timeline/IndexedValueEvent.h"

namespace mvr::core {

IndexedValueEventNode::IndexedValueEventNode(IndexedValueEvent const* event) : EventNode(event) {
    if (event != nullptr)
        mIndex = event->getIndexForId(event->getValue());
}

// Audio thread.
void IndexedValueEventNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message == SET_INDEX && arguments != nullptr && arguments->getCount() >= 1) {
        mIndex = arguments->getInt(0);
        notifyParentTimeline(true);
    }
    // SET_INDEX goes on to the base class too, after the new position is stored and the parent
    // timeline notified.
    EventNode::onMessage(message, arguments);
}

} // namespace mvr::core
