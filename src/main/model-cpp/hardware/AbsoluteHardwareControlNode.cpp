/*
 * Fans a control's new value out to its parameter mappings, whether it arrives as a message from
 * the model or through a direct call.
 */
#include "src/main/model-cpp/hardware/AbsoluteHardwareControlNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/hardware/AbsoluteHardwareControlParameterMappingNode.h"

namespace mvr::core {

// Audio thread.
void AbsoluteHardwareControlNode::setValue(double value, bool report) {
    if (value == mValue)
        return;
    mValue = value;
    for (size_t i = 0; i < getMappingCount(); ++i) {
        // A child that is not an absolute mapping fails the cast and is skipped.
        if (auto* mapping = dynamic_cast<AbsoluteHardwareControlParameterMappingNode*>(getMappingAt(i)))
            mapping->hardwareControlMovedTo(this, mTakeOverImmediately, value);
    }
    if (report)
        sendMessage(SET_VALUE, engine::Arguments::createWithDouble(value));
}

void AbsoluteHardwareControlNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // The model sent this value, so it is not reported back, which would only echo it.
    if (message == SET_VALUE && arguments != nullptr && arguments->getCount() >= 1)
        setValue(arguments->getDouble(0), false);
    else
        ContinuousHardwareControlNode::onMessage(message, arguments);
}

} // namespace mvr::core
