#include "src/main/model-cpp/routing/MonitoringRouter.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/routing/IoBusNodes.h"
#include "src/main/model-cpp/routing/MonitoringRouterAudioDestination.h"
#include "src/main/model-cpp/routing/MonitoringRouterNode.h"
#include "src/main/model-cpp/routing/SendAudioSource.h"

namespace mvr::core {

EngineObjectNode* MonitoringRouter::doCreateNode() {
    SendAudioSource* source = getSourceToPull();
    MonitoringRouterAudioDestination* destination = getDestination();
    auto* sourceNode = source != nullptr ? dynamic_cast<SendAudioSourceNode*>(source->createEngineObjectNode()) : nullptr;
    auto* destinationNode =
            destination != nullptr ? dynamic_cast<AudioDestinationNode*>(destination->createEngineObjectNode()) : nullptr;
    return new MonitoringRouterNode(this, getMonoPreview(), getSoloAsCue(), sourceNode, destinationNode);
}

void MonitoringRouter::doSetMonoPreview(bool monoPreview) {
    MonitoringRouterBase::doSetMonoPreview(monoPreview);
    sendMessage(MonitoringRouterNode::SET_MONO_PREVIEW, engine::Arguments::createWithBool(monoPreview));
}

void MonitoringRouter::doSetSoloAsCue(bool soloAsCue) {
    MonitoringRouterBase::doSetSoloAsCue(soloAsCue);
    sendMessage(MonitoringRouterNode::SET_SOLO_AS_CUE, engine::Arguments::createWithBool(soloAsCue));
}

} // namespace mvr::core
