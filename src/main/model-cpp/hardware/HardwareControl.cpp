/*
 * Carries touches both ways between the application and the control's node: calls from the
 * application become messages without arguments, and the node's messages become engine touch
 * calls.
 */
#include "src/main/model-cpp/hardware/HardwareControl.h"

#include "src/main/model-cpp/hardware/HardwareControlNode.h"

namespace mvr::core {

void HardwareControl::beginTouchFromApplication() {
    sendMessage(HardwareControlNode::BEGIN_TOUCH_FROM_APPLICATION, nullptr);
}

void HardwareControl::endTouchFromApplication() {
    sendMessage(HardwareControlNode::END_TOUCH_FROM_APPLICATION, nullptr);
}

void HardwareControl::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // Only the two touch reports are handled here; other numbers must reach the base.
    if (message == HardwareControlNode::BEGAN_TOUCH)
        beginTouchFromEngine();
    else if (message == HardwareControlNode::ENDED_TOUCH)
        endTouchFromEngine();
    else
        HardwareControlBase::onMessage(message, arguments);
}

} // namespace mvr::core
