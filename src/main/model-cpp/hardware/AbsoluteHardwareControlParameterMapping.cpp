/*
 * Carries the mapping's settings to the engine when the node is built and brings the caught state
 * back by message.
 */
#include "src/main/model-cpp/hardware/AbsoluteHardwareControlParameterMapping.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/hardware/AbsoluteHardwareControlParameterMappingNode.h"

namespace mvr::core {

AbsoluteHardwareControlParameterMapping::~AbsoluteHardwareControlParameterMapping() = default;

EngineObjectNode* AbsoluteHardwareControlParameterMapping::doCreateNode() {
    // The parameter's node and the range limits are handed over here, so the node can scale a
    // movement without reading the model.
    return new AbsoluteHardwareControlParameterMappingNode(this, getControlledParameterNode(), getMinNormalizedValue(),
                                                           getMaxNormalizedValue());
}

void AbsoluteHardwareControlParameterMapping::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // A report without its flag is passed to the base class like an unknown message.
    if (message == AbsoluteHardwareControlParameterMappingNode::CAUGHT_CHANGED && arguments != nullptr &&
        arguments->getCount() >= 1)
        setHasBeenCaught(arguments->getBool(0));
    else
        AbsoluteHardwareControlParameterMappingBase::onMessage(message, arguments);
}

} // namespace mvr::core
