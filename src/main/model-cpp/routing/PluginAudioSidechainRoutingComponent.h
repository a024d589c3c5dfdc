// The sidechain input of a plug-in device. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/PluginAudioSidechainRoutingComponentBase.h"

namespace mvr::core {

class PluginAudioSidechainRoutingComponent : public PluginAudioSidechainRoutingComponentBase {
public:
    PluginAudioSidechainRoutingComponent() = default;
    ~PluginAudioSidechainRoutingComponent() override = default;

    // As every source component; the plug-in's sidechain bus is switched by the plug-in device's host
    // proxy, which this tree does not offer yet.
    void doSetHasSource(bool hasSource) override;
};

} // namespace mvr::core
