// Every plug-in device (VST 2 and VST 3) gets its node here: a PluginDeviceNode made from the device's
// outputs as they are when the node is made. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/PluginDeviceBase.h"

namespace mvr::core {

class PluginDevice : public PluginDeviceBase {
public:
    PluginDevice() = default;
    ~PluginDevice() override;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
