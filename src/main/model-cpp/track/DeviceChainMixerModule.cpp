#include "src/main/model-cpp/track/DeviceChainMixerModule.h"

#include "src/main/model-cpp/track/MixerModuleNode.h"

namespace mvr::core {

EngineObjectNode* DeviceChainMixerModule::doCreateNode() {
    return new MixerModuleNode(this);
}

} // namespace mvr::core
