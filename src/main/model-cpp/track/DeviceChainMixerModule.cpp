/*
 * Gives the nested chain's mixer model its engine node, a new one per call.
 */
#include "src/main/model-cpp/track/DeviceChainMixerModule.h"

#include "src/main/model-cpp/track/DeviceChainMixerModuleNode.h"

namespace mvr::core {

EngineObjectNode* DeviceChainMixerModule::doCreateNode() {
    return new DeviceChainMixerModuleNode(this);
}

} // namespace mvr::core
