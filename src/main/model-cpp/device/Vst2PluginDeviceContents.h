// The contents of a VST 2 plug-in device. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/Vst2PluginDeviceContentsBase.h"

namespace mvr::core {

class Vst2PluginDeviceContents : public Vst2PluginDeviceContentsBase {
public:
    Vst2PluginDeviceContents() = default;
    ~Vst2PluginDeviceContents() override;

    PluginApiType getPluginApiType() const override { return PluginApiType::Vst2; }
    base::core::String getDeviceIdAsString() const override;
};

} // namespace mvr::core
