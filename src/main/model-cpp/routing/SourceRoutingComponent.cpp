/*
 * Passes the has-source flag on to the node and fetches the selector's node for components that
 * build their own node around it.
 */
#include "src/main/model-cpp/routing/SourceRoutingComponent.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/routing/PartNodes.h"
#include "src/main/model-cpp/routing/RoutingComponentNodes.h"
#include "src/main/model-cpp/routing/SelectorNodes.h"
#include "src/main/model-cpp/routing/SourceSelector.h"

namespace mvr::core {

void SourceRoutingComponent::doSetHasSource(bool hasSource) {
    SourceRoutingComponentBase::doSetHasSource(hasSource);
    sendMessage(SourceRoutingComponentNode::SET_HAS_SOURCE, engine::Arguments::createWithBool(hasSource));
}

SourceSelectorNode* SourceRoutingComponent::createSelectorNode(bool& owned) const {
    // The cast also gives null for a node of another type, which callers then treat like a missing
    // selector.
    return dynamic_cast<SourceSelectorNode*>(buildPartNode(getSource(), owned));
}

} // namespace mvr::core
