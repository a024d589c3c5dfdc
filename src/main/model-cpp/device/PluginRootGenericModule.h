// The root module inside a plug-in device: its node never sleeps on its output level. Object-manager
// thread only.
#pragma once

#include "model-gen/mavro_core/PluginRootGenericModuleBase.h"

namespace mvr::core {

class PluginRootGenericModule : public PluginRootGenericModuleBase {
public:
    PluginRootGenericModule() = default;
    ~PluginRootGenericModule() override;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
