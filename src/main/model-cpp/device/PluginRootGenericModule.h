// The root module inside a plug-in device: its node never sleeps on its output level and records the
// device type of the plug-in device contents that owns the module. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/PluginRootGenericModuleBase.h"

#include <cstdint>

namespace mvr::core {

class PluginRootGenericModule : public PluginRootGenericModuleBase {
public:
    PluginRootGenericModule() = default;
    ~PluginRootGenericModule() override;

    EngineObjectNode* doCreateNode() override;
    // The "device_type" id of the owning plug-in device contents; 0 ("audio_to_audio") without one.
    int32_t getDeviceType() const;
};

} // namespace mvr::core
