#include "src/main/model-cpp/device/DeviceModulationMapping.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/device/DeviceModulationMappingNode.h"

#include <memory>

namespace mvr::core {

DeviceModulationMapping::~DeviceModulationMapping() = default;

EngineObjectNode* DeviceModulationMapping::doCreateNode() {
    return new DeviceModulationMappingNode(this);
}

void DeviceModulationMapping::doSetAmount(double amount) {
    DeviceModulationMappingBase::doSetAmount(amount);
    sendMessage(SET_AMOUNT_MESSAGE, engine::Arguments::createWithDouble(amount));
}

void DeviceModulationMapping::doSetIsPolyphonic(bool isPolyphonic) {
    DeviceModulationMappingBase::doSetIsPolyphonic(isPolyphonic);
    sendMessage(SET_IS_POLYPHONIC_MESSAGE, engine::Arguments::createWithBool(isPolyphonic));
}

void DeviceModulationMapping::doSetRelativeDelay(int32_t relativeDelay) {
    DeviceModulationMappingBase::doSetRelativeDelay(relativeDelay);
    // A positive delay's processor is made here, on the object-manager thread, and carried with the message.
    engine::Arguments* arguments = engine::Arguments::createWithInt(relativeDelay);
    if (hasNode())
        if (ModulationDelayBlock* block = ModulationDelayBlock::forDelay(relativeDelay))
            arguments->addOwnedPointer(block);
    sendMessage(SET_RELATIVE_DELAY_MESSAGE, arguments);
}

} // namespace mvr::core
