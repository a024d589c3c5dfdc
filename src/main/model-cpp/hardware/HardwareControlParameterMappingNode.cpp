#include "src/main/model-cpp/hardware/HardwareControlParameterMappingNode.h"

#include "src/main/cpp/core/Arguments.h"

namespace mvr::core {

void HardwareControlParameterMappingNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    bool const hasValue = arguments != nullptr && arguments->getCount() >= 1;
    if (message == SET_MIN_NORMALIZED_VALUE && hasValue)
        mMin = arguments->getDouble(0);
    else if (message == SET_MAX_NORMALIZED_VALUE && hasValue)
        mMax = arguments->getDouble(0);
    else
        EngineObjectNode::onMessage(message, arguments);
}

void HardwareControlParameterMappingNode::parameterTouchBegins() {
    if (EngineObjectNode* node = mParameter != nullptr ? mParameter->getControlledNode() : nullptr)
        node->sendMessage(TOUCH_BEGINS, nullptr);
}

void HardwareControlParameterMappingNode::parameterTouchEnds() {
    if (EngineObjectNode* node = mParameter != nullptr ? mParameter->getControlledNode() : nullptr)
        node->sendMessage(TOUCH_ENDS, nullptr);
}

} // namespace mvr::core
