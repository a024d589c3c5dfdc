/*
 * Holds one reference to the parameter's link for the life of the mapping node, takes range
 * changes by message and passes the control's touch on to the parameter.
 */
#include "src/main/model-cpp/hardware/HardwareControlParameterMappingNode.h"

#include "src/main/cpp/core/Arguments.h"

namespace mvr::core {

HardwareControlParameterMappingNode::~HardwareControlParameterMappingNode() {
    // Gives back the reference taken in the constructor. The last holder deletes the link; a null
    // link is accepted.
    HardwareControlledParameter::releaseLink(mLink);
}

void HardwareControlParameterMappingNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // A range message without a value leaves the range as it is and falls through to the base.
    bool const hasValue = arguments != nullptr && arguments->getCount() >= 1;
    if (message == SET_MIN_NORMALIZED_VALUE && hasValue)
        mMin = arguments->getDouble(0);
    else if (message == SET_MAX_NORMALIZED_VALUE && hasValue)
        mMax = arguments->getDouble(0);
    else
        EngineObjectNode::onMessage(message, arguments);
}

void HardwareControlParameterMappingNode::parameterTouchBegins(HardwareControlNode* control) {
    // Looked up at each call, never kept: the link may have been emptied since the last touch.
    if (HardwareControlledParameter* parameter = getParameter())
        parameter->beginTouchByController(control);
}

void HardwareControlParameterMappingNode::parameterTouchEnds(HardwareControlNode* control) {
    if (HardwareControlledParameter* parameter = getParameter())
        parameter->endTouchByController(control);
}

} // namespace mvr::core
