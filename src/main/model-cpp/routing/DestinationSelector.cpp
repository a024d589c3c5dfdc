/*
 * Creates a new selector node for this object, with no further setup.
 */
#include "src/main/model-cpp/routing/DestinationSelector.h"

#include "src/main/model-cpp/routing/SelectorNodes.h"

namespace mvr::core {

EngineObjectNode* DestinationSelector::doCreateNode() {
    return new DestinationSelectorNode(this);
}

} // namespace mvr::core
