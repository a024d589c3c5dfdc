// The chains fed by a plug-in's extra output pairs. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/PluginMultioutDeviceChainContainerBase.h"

namespace mvr::core {

class PluginMultioutDeviceChainContainer : public PluginMultioutDeviceChainContainerBase {
public:
    // A multi-output container node.
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
