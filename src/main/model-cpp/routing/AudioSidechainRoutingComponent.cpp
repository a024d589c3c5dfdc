/*
 * Creates the sidechain's engine node through the same kind of selector helper, with its own node
 * class.
 */
#include "src/main/model-cpp/routing/AudioSidechainRoutingComponent.h"

#include "src/main/model-cpp/routing/RoutingComponentNodes.h"

namespace mvr::core {

EngineObjectNode* AudioSidechainRoutingComponent::doCreateNode() {
    return createNodeWithSelector<SidechainAudioSourceRoutingComponentNode>();
}

} // namespace mvr::core
