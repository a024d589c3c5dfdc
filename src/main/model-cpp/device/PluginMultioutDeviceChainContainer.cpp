/*
 * Each call builds a new node from this container and keeps no pointer to it here.
 */
#include "src/main/model-cpp/device/PluginMultioutDeviceChainContainer.h"

#include "src/main/model-cpp/device/PluginMultioutDeviceChainContainerNode.h"

namespace mvr::core {

EngineObjectNode* PluginMultioutDeviceChainContainer::doCreateNode() {
    return new PluginMultioutDeviceChainContainerNode(this);
}

} // namespace mvr::core
