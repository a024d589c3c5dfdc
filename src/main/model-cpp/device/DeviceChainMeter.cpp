/*
 * Creates the meter's engine node, which reads its atoms from this object.
 */
#include "src/main/model-cpp/device/DeviceChainMeter.h"

#include "src/main/model-cpp/device/DeviceChainMeterNode.h"

namespace mvr::core {

EngineObjectNode* DeviceChainMeter::doCreateNode() {
    return new DeviceChainMeterNode(this);
}

} // namespace mvr::core
