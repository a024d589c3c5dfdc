/*
 * Keeps the touch flag and runs the subclass hooks around it, whether the touch comes from a
 * direct call or from a message.
 */
#include "src/main/model-cpp/hardware/HardwareControlNode.h"

namespace mvr::core {

// Audio thread.
void HardwareControlNode::beginTouch(bool report) {
    // A repeated begin runs no hook and sends no second report.
    if (mTouched)
        return;
    // Set before the hook, so that isTouched() is already true inside onBeginTouch.
    mTouched = true;
    onBeginTouch();
    if (report)
        sendMessage(BEGAN_TOUCH, nullptr);
}

// Audio thread.
void HardwareControlNode::endTouch(bool report) {
    mTouched = false;
    onEndTouch();
    if (report)
        sendMessage(ENDED_TOUCH, nullptr);
}

void HardwareControlNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    switch (message) {
    case BEGIN_TOUCH_FROM_APPLICATION:
        // No report: the application began this touch itself and must not get it back as one from
        // the engine.
        beginTouch(false);
        break;
    case END_TOUCH_FROM_APPLICATION:
        endTouch(false);
        break;
    default:
        EngineObjectNode::onMessage(message, arguments);
        break;
    }
}

} // namespace mvr::core
