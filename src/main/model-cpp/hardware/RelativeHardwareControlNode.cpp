/*
 * Scales each movement once by the control's sensitivity and hands the result to the relative
 * mappings, which apply their own sensitivity on top. Direct calls and application messages share
 * this path and differ only in the report.
 */
#include "src/main/model-cpp/hardware/RelativeHardwareControlNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/hardware/RelativeHardwareControlParameterMappingNode.h"

namespace mvr::core {

// Audio thread.
void RelativeHardwareControlNode::adjustValue(double amount, bool report) {
    // A zero movement ends here: no mapping is called and no report is sent.
    if (amount == 0.0)
        return;
    // Scaled before the loop, so mappings and report see the same amount: 0.5 at sensitivity 2
    // gives 1.0 to both.
    amount *= mSensitivity;
    // The list is declared for every kind of mapping; another kind in it (kept by the model) moves nothing.
    for (size_t i = 0; i < getMappingCount(); ++i) {
        if (RelativeHardwareControlParameterMappingNode* mapping = getMappingAt(i)->asRelativeMapping())
            mapping->hardwareControlAdjusted(this, amount, mStepSize);
    }
    if (report)
        sendMessage(ADJUSTED, engine::Arguments::createWithDouble(amount));
}

void RelativeHardwareControlNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // A known message without a value is swallowed by its case and changes nothing; it does not go
    // to the base.
    bool const hasValue = arguments != nullptr && arguments->getCount() >= 1;
    switch (message) {
    case SET_SENSITIVITY:
        if (hasValue)
            mSensitivity = arguments->getDouble(0);
        break;
    case SET_STEP_SIZE:
        if (hasValue)
            mStepSize = arguments->getDouble(0);
        break;
    case ADJUST_FROM_APPLICATION:
        // Applied without a report, or the application would receive its own movement back as one
        // made by the engine.
        if (hasValue)
            adjustValue(arguments->getDouble(0), false);
        break;
    default:
        ContinuousHardwareControlNode::onMessage(message, arguments);
        break;
    }
}

} // namespace mvr::core
