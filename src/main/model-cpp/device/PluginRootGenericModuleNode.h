// The node of a plug-in device's root module: a root module node without auto-sleep that carries the
// device type. Built on the object-manager thread, then audio thread only.
#pragma once

#include "src/main/model-cpp/component/RootGenericModuleNode.h"

#include <cstdint>

namespace mvr::core {

class PluginRootGenericModuleNode final : public RootGenericModuleNode {
public:
    using RootGenericModuleNode::RootGenericModuleNode;

    bool shouldAutoSleepBasedOnThreshold() override { return false; }
    int32_t getDeviceType() const { return mDeviceType; }
    void setDeviceType(int32_t type) { mDeviceType = type; }

private:
    int32_t mDeviceType = 0;
};

} // namespace mvr::core
