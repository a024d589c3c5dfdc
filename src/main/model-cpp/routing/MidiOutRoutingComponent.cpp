#include "src/main/model-cpp/routing/MidiOutRoutingComponent.h"

#include "model-gen/mavro_core/SourceIoBusBase.h"
#include "src/main/model-cpp/routing/PartNodes.h"
#include "src/main/model-cpp/routing/RoutingComponentNodes.h"

namespace mvr::core {

// Built around the node of the pulled source, made now when it has none.
EngineObjectNode* MidiOutRoutingComponent::doCreateNode() {
    bool owned = false;
    auto* node = new NoteOutDestinationRoutingComponentNode(this, buildPartNode(getSourceToPull(), owned));
    node->setOwnsPulledNode(owned);
    return node;
}

} // namespace mvr::core
