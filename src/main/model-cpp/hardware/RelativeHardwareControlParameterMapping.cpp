/*
 * Builds the mapping's node from the current range and sensitivity and sends later sensitivity
 * changes to it.
 */
#include "src/main/model-cpp/hardware/RelativeHardwareControlParameterMapping.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/hardware/RelativeHardwareControlParameterMappingNode.h"

namespace mvr::core {

RelativeHardwareControlParameterMapping::~RelativeHardwareControlParameterMapping() = default;

EngineObjectNode* RelativeHardwareControlParameterMapping::doCreateNode() {
    // Asking for the parameter's node may create it. The result may be null, and such a mapping
    // node ignores every movement.
    return new RelativeHardwareControlParameterMappingNode(this, getControlledParameterNode(), getMinNormalizedValue(),
                                                           getMaxNormalizedValue(), getSensitivity());
}

void RelativeHardwareControlParameterMapping::doSetSensitivity(double sensitivity) {
    // The base stores the value first, so that getSensitivity() gives the new one to a node
    // created afterwards.
    RelativeHardwareControlParameterMappingBase::doSetSensitivity(sensitivity);
    sendMessage(RelativeHardwareControlParameterMappingNode::SET_SENSITIVITY,
                engine::Arguments::createWithDouble(sensitivity));
}

} // namespace mvr::core
