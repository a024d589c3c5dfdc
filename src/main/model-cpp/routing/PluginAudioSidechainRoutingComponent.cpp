/*
 * Passes a change of the has-source flag on to the plug-in host, so that the sidechain bus of a
 * live instance follows it.
 */
#include "src/main/model-cpp/routing/PluginAudioSidechainRoutingComponent.h"

#include "src/main/model-cpp/device/PluginDeviceContents.h"
#include "src/main/model-cpp/device/PluginHostProxy.h"

namespace mvr::core {

void PluginAudioSidechainRoutingComponent::doSetHasSource(bool hasSource) {
    PluginAudioSidechainRoutingComponentBase::doSetHasSource(hasSource);
    auto* contents = dynamic_cast<PluginDeviceContents*>(getParent());
    if (contents == nullptr || contents->getInstanceId() == -1 || contents->getHostProxy() == nullptr)
        return;
    // The flag is read back after the base setter has run instead of reusing the argument.
    contents->getHostProxy()->setAudioInputActiveState(contents->getInstanceId(), SIDECHAIN_BUS, getHasSource());
}

} // namespace mvr::core
