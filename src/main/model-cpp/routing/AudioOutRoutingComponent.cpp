#include "src/main/model-cpp/routing/AudioOutRoutingComponent.h"

#include "model-gen/mavro_core/SourceIoBusBase.h"
#include "src/main/model-cpp/routing/PartNodes.h"
#include "src/main/model-cpp/routing/RoutingComponentNodes.h"

namespace mvr::core {

// Built around the node of the pulled source, made now when it has none.
EngineObjectNode* AudioOutRoutingComponent::doCreateNode() {
    bool owned = false;
    auto* node = new AudioOutDestinationRoutingComponentNode(this, buildPartNode(getSourceToPull(), owned));
    node->setOwnsPulledNode(owned);
    return node;
}

} // namespace mvr::core
