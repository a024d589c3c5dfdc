/*
 * Builds the node with the model's channel count and adds the initial sources before handing it
 * out.
 */
#include "src/main/model-cpp/routing/MonitoringAudioDestination.h"

#include "src/main/model-cpp/routing/IoBusNodes.h"

namespace mvr::core {

EngineObjectNode* MonitoringAudioDestination::doCreateNode() {
    auto* node = new MonitoringAudioDestinationNode(this, getChannelCount());
    addInitialSourcesTo(node);
    return node;
}

} // namespace mvr::core
