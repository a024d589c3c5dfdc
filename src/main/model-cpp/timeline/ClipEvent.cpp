/*
 * Carries a clip's launch settings from the model to the clip's node. Every setter here lets the
 * base class store the value first, then reads it back through the getter and sends that, so the
 * node gets what the model holds and not the raw argument. The message numbers belong to
 * ClipEventNode, whose onMessage reads the single argument back with the same type.
 */
#include "src/main/model-cpp/timeline/ClipEvent.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/timeline/ClipEventNode.h"

namespace mvr::core {

// Each sends the stored setting, also when nothing changed; enumeration values travel as their ids.

void ClipEvent::doSetFollowAction(FollowAction* followAction) {
    ClipEventBase::doSetFollowAction(followAction);
    // If the stored action is null, idOf makes it 0, so clearing the setting reaches the node like
    // any other change.
    sendMessage(ClipEventNode::SET_FOLLOW_ACTION,
                engine::Arguments::createWithInt(ClipEventNode::idOf(getFollowAction())));
}

void ClipEvent::doSetFollowActionDelay(double followActionDelay) {
    ClipEventBase::doSetFollowActionDelay(followActionDelay);
    sendMessage(ClipEventNode::SET_FOLLOW_ACTION_DELAY, engine::Arguments::createWithDouble(getFollowActionDelay()));
}

void ClipEvent::doSetLaunchQuantization(LaunchQuantization* launchQuantization) {
    ClipEventBase::doSetLaunchQuantization(launchQuantization);
    sendMessage(ClipEventNode::SET_LAUNCH_QUANTIZATION,
                engine::Arguments::createWithInt(ClipEventNode::idOf(getLaunchQuantization())));
}

void ClipEvent::doSetUseLoopStartAsQuantizationReference(bool useLoopStartAsQuantizationReference) {
    ClipEventBase::doSetUseLoopStartAsQuantizationReference(useLoopStartAsQuantizationReference);
    sendMessage(ClipEventNode::SET_LOOP_START_REFERENCE,
                engine::Arguments::createWithBool(getUseLoopStartAsQuantizationReference()));
}

void ClipEvent::doSetLaunchMode(LaunchMode* launchMode) {
    ClipEventBase::doSetLaunchMode(launchMode);
    sendMessage(ClipEventNode::SET_LAUNCH_MODE, engine::Arguments::createWithInt(ClipEventNode::idOf(getLaunchMode())));
}

} // namespace mvr::core
