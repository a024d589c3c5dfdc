#include "src/main/model-cpp/routing/AudioOutRoutingComponent.h"

#include "model-gen/mavro_core/SourceIoBusBase.h"
#include "src/main/model-cpp/routing/RoutingComponentNodes.h"

namespace mvr::core {

// Built around the node of the pulled source, made now when it has none.
EngineObjectNode* AudioOutRoutingComponent::doCreateNode() {
    SourceIoBusBase* pulled = getSourceToPull();
    return new AudioOutDestinationRoutingComponentNode(this, pulled != nullptr ? pulled->createEngineObjectNodeHierarchy() : nullptr);
}

} // namespace mvr::core
