// The contents of a VST 3 plug-in device. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/Vst3PluginDeviceContentsBase.h"

namespace mvr::core {

class Vst3PluginDeviceContents : public Vst3PluginDeviceContentsBase {
public:
    Vst3PluginDeviceContents() = default;
    ~Vst3PluginDeviceContents() override;

    PluginApiType getPluginApiType() const override { return PluginApiType::Vst3; }
    base::core::String getDeviceIdAsString() const override;
};

} // namespace mvr::core
