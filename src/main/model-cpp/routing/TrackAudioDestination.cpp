/*
 * Builds the summing bus node with its channel count and the sources present at that moment.
 */
#include "src/main/model-cpp/routing/TrackAudioDestination.h"

#include "src/main/model-cpp/routing/IoBusNodes.h"

namespace mvr::core {

EngineObjectNode* TrackAudioDestination::doCreateNode() {
    auto* node = new TrackAudioDestinationNode(this, getChannelCount());
    addInitialSourcesTo(node);
    return node;
}

} // namespace mvr::core
