#include "src/main/model-cpp/device/DeviceModulationMapping.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/device/DeviceModulationMappingNode.h"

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
    sendMessage(SET_RELATIVE_DELAY_MESSAGE, engine::Arguments::createWithInt(relativeDelay));
}

} // namespace mvr::core
