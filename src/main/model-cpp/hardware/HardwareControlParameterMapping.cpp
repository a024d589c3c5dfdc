/*
 * Keeps the model's range and the node's copy of it in step, and finds the parameter node that a
 * mapping node is built on.
 */
#include "src/main/model-cpp/hardware/HardwareControlParameterMapping.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/values/ValueAtom.h"
#include "src/main/model-cpp/hardware/HardwareControlParameterMappingNode.h"

namespace mvr::core {

HardwareControlParameterMapping::~HardwareControlParameterMapping() = default;

void HardwareControlParameterMapping::doSetMinNormalizedValue(double value) {
    // The base takes the value first, then the node gets the same value as a message, since the
    // audio thread reads only its own copy.
    HardwareControlParameterMappingBase::doSetMinNormalizedValue(value);
    sendMessage(HardwareControlParameterMappingNode::SET_MIN_NORMALIZED_VALUE,
                engine::Arguments::createWithDouble(value));
}

void HardwareControlParameterMapping::doSetMaxNormalizedValue(double value) {
    HardwareControlParameterMappingBase::doSetMaxNormalizedValue(value);
    sendMessage(HardwareControlParameterMappingNode::SET_MAX_NORMALIZED_VALUE,
                engine::Arguments::createWithDouble(value));
}

HardwareControlledParameter* HardwareControlParameterMapping::getControlledParameterNode() {
    ValueAtom* parameter = getParameter();
    // The cast gives null when the parameter's node does not implement
    // HardwareControlledParameter; the mapping node accepts that null and then moves nothing.
    return parameter != nullptr ? dynamic_cast<HardwareControlledParameter*>(parameter->createEngineObjectNode())
                                : nullptr;
}

} // namespace mvr::core
