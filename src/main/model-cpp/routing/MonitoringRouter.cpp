#include "src/main/model-cpp/routing/MonitoringRouter.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/routing/IoBusNodes.h"
#include "src/main/model-cpp/routing/MonitoringRouterAudioDestination.h"
#include "src/main/model-cpp/routing/MonitoringRouterNode.h"
#include "src/main/model-cpp/routing/SendAudioSource.h"

namespace mvr::core {

namespace {

// The part's node: made here as a part of the router's node when the part has none (it then goes with
// the router's node, and the part never retires it on its own), else the one it has, which stays its own.
template <typename Node>
Node* partNode(EngineObject* part, bool& owned) {
    return dynamic_cast<Node*>(EngineObject::partNodeFor(part, owned));
}

} // namespace

EngineObjectNode* MonitoringRouter::doCreateNode() {
    bool ownsSource = false;
    bool ownsDestination = false;
    auto* source = partNode<SendAudioSourceNode>(getSourceToPull(), ownsSource);
    auto* destination = partNode<AudioDestinationNode>(getDestination(), ownsDestination);
    auto* node = new MonitoringRouterNode(this, getMonoPreview(), getSoloAsCue(), source, destination);
    node->setOwnership(ownsSource, ownsDestination);
    return node;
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
