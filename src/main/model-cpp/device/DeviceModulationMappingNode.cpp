#include "src/main/model-cpp/device/DeviceModulationMappingNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/model-cpp/device/DeviceModulationMapping.h"

namespace mvr::core {

DeviceModulationMappingNode::DeviceModulationMappingNode(DeviceModulationMapping const* mapping)
    : EngineObjectNode(mapping), mAmount(mapping->getAmount()), mRelativeDelay(mapping->getRelativeDelay()),
      mPolyphonic(mapping->getIsPolyphonic()) {}

engine::AudioBuffer const* DeviceModulationMappingNode::getSourceBuffer() const {
    engine::Processable* source = getParentProcessable();
    auto const* out = source != nullptr ? dynamic_cast<engine::AudioOutport const*>(source->getOutport(0)) : nullptr;
    return out != nullptr ? out->getBuffer() : nullptr;
}

void DeviceModulationMappingNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    switch (message) {
    case DeviceModulationMapping::SET_AMOUNT_MESSAGE:
        mAmount = arguments->getDouble(0);
        return;
    case DeviceModulationMapping::SET_RELATIVE_DELAY_MESSAGE:
        mRelativeDelay = arguments->getInt(0);
        return;
    case DeviceModulationMapping::SET_IS_POLYPHONIC_MESSAGE:
        mPolyphonic = arguments->getBool(0);
        return;
    default:
        EngineObjectNode::onMessage(message, arguments);
    }
}

} // namespace mvr::core
