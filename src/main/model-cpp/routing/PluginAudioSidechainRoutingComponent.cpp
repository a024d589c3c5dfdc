#include "src/main/model-cpp/routing/PluginAudioSidechainRoutingComponent.h"

namespace mvr::core {

void PluginAudioSidechainRoutingComponent::doSetHasSource(bool hasSource) {
    PluginAudioSidechainRoutingComponentBase::doSetHasSource(hasSource);
}

} // namespace mvr::core
