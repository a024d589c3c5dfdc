/*
 * Relays presses and releases between the application and the button's node, with separate message
 * ids for each direction so that the two cannot be confused.
 */
#include "src/main/model-cpp/hardware/ButtonHardwareControl.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/hardware/ButtonHardwareControlNode.h"

namespace mvr::core {

namespace {
// Model to node; the node has nothing to do with them.
constexpr unsigned int PRESSED_FROM_APPLICATION = 6;
constexpr unsigned int RELEASED_FROM_APPLICATION = 7;
} // namespace

// Sent without arguments, unlike the node's own reports, which carry a value.
void ButtonHardwareControl::pressedFromApplication() {
    sendMessage(PRESSED_FROM_APPLICATION, nullptr);
}

void ButtonHardwareControl::releasedFromApplication() {
    sendMessage(RELEASED_FROM_APPLICATION, nullptr);
}

EngineObjectNode* ButtonHardwareControl::doCreateNode() {
    return new ButtonHardwareControlNode(this);
}

void ButtonHardwareControl::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // Checked once for both reports, because getDouble(0) needs an argument; a press or release
    // without a value falls through to the base class.
    bool const hasValue = arguments != nullptr && arguments->getCount() >= 1;
    if (message == ButtonHardwareControlNode::PRESSED && hasValue)
        pressedFromEngine(arguments->getDouble(0));
    else if (message == ButtonHardwareControlNode::RELEASED && hasValue)
        releasedFromEngine(arguments->getDouble(0));
    else
        ButtonHardwareControlBase::onMessage(message, arguments);
}

} // namespace mvr::core
