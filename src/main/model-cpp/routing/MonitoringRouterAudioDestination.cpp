/*
 * Builds the router's summing node with the model's channel count, its initial sources added
 * before it is returned.
 */
#include "src/main/model-cpp/routing/MonitoringRouterAudioDestination.h"

#include "src/main/model-cpp/routing/IoBusNodes.h"

namespace mvr::core {

EngineObjectNode* MonitoringRouterAudioDestination::doCreateNode() {
    auto* node = new MonitoringRouterAudioDestinationNode(this, getChannelCount());
    addInitialSourcesTo(node);
    return node;
}

} // namespace mvr::core
