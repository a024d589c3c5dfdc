/*
 * Creates the component's node as a NoteSourceRoutingComponentNode through createNodeWithSelector
 * and keeps no state here.
 */
#include "src/main/model-cpp/routing/NoteSidechainRoutingComponent.h"

#include "src/main/model-cpp/routing/RoutingComponentNodes.h"

namespace mvr::core {

EngineObjectNode* NoteSidechainRoutingComponent::doCreateNode() {
    return createNodeWithSelector<NoteSourceRoutingComponentNode>();
}

} // namespace mvr::core
