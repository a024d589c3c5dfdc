// The sidechain input of a plug-in device. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/PluginAudioSidechainRoutingComponentBase.h"

namespace mvr::core {

class PluginAudioSidechainRoutingComponent : public PluginAudioSidechainRoutingComponentBase {
public:
    PluginAudioSidechainRoutingComponent() = default;
    ~PluginAudioSidechainRoutingComponent() override = default;

    // The plug-in's sidechain input: audio input bus 1 of its instance.
    static constexpr int32_t SIDECHAIN_BUS = 1;

    // As every source component; then, while the plug-in device contents that hold this component have a
    // live instance, that instance's sidechain bus is switched on or off through their host proxy.
    void doSetHasSource(bool hasSource) override;
};

} // namespace mvr::core
