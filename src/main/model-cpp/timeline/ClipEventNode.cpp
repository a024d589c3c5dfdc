/*
 * Holds the playback-side copy of a clip's launch settings and its link to the node of the clip's
 * content. The constructor copies the settings straight from the model; later changes arrive one
 * at a time through onMessage. A flag beside the content pointer records whether this node has to
 * delete it.
 */
#include "src/main/model-cpp/timeline/ClipEventNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/timeline/ClipContentTimelineNode.h"
#include "src/main/model-cpp/timeline/ClipEvent.h"
#include "src/main/model-cpp/timeline/Timeline.h"

namespace mvr::core {

// The cast selects the EventNode constructor that reads the duration as well as the time.
ClipEventNode::ClipEventNode(ClipEvent const* clip) : EventNode(static_cast<EnduringEvent const*>(clip)) {
    if (clip == nullptr)
        return;
    if (Timeline* content = clip->getContentTimeline()) {
        mContentTimeline = dynamic_cast<ClipContentTimelineNode*>(content->createEngineObjectNodeHierarchy());
        // Ownership is claimed only when the cast gave a node, so the flag is never set beside a
        // null pointer.
        mOwnsContentTimeline = mContentTimeline != nullptr;
    }
    mFollowAction = idOf(clip->getFollowAction());
    mFollowActionDelay = clip->getFollowActionDelay();
    mLaunchQuantization = idOf(clip->getLaunchQuantization());
    mUseLoopStartAsQuantizationReference = clip->getUseLoopStartAsQuantizationReference();
    mLaunchMode = idOf(clip->getLaunchMode());
}

ClipEventNode::~ClipEventNode() {
    if (mOwnsContentTimeline)
        delete mContentTimeline;
}

void ClipEventNode::setClipContentTimeline(ClipContentTimelineNode* content) {
    // Without this check, setting the owned node again would delete it and then keep the dangling
    // pointer.
    if (content == mContentTimeline)
        return;
    if (mOwnsContentTimeline)
        delete mContentTimeline;
    mContentTimeline = content;
    mOwnsContentTimeline = false;
}

int32_t ClipEventNode::idOf(pindra::core::EnumValue const* value) {
    return value != nullptr ? value->getId() : 0;
}

// Audio thread.
void ClipEventNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (arguments != nullptr && arguments->getCount() >= 1) {
        switch (message) {
        case SET_FOLLOW_ACTION:
            mFollowAction = arguments->getInt(0);
            return;
        case SET_FOLLOW_ACTION_DELAY:
            mFollowActionDelay = arguments->getDouble(0);
            return;
        case SET_LAUNCH_QUANTIZATION:
            mLaunchQuantization = arguments->getInt(0);
            return;
        case SET_LOOP_START_REFERENCE:
            mUseLoopStartAsQuantizationReference = arguments->getBool(0);
            return;
        case SET_LAUNCH_MODE:
            mLaunchMode = arguments->getInt(0);
            return;
        default:
            break;
        }
    }
    // Time and duration (messages 0 and 1) are handled there. A message without arguments also
    // gets this far, and EventNode ignores it.
    EventNode::onMessage(message, arguments);
}

} // namespace mvr::core
