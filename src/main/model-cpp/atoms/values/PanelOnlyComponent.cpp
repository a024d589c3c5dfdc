/*
 * Makes the node with the inport count read at that moment; a later change of the count does not
 * reach it.
 */
#include "src/main/model-cpp/atoms/values/PanelOnlyComponent.h"

#include "src/main/model-cpp/atoms/values/PanelOnlyComponentDummyNode.h"

namespace mvr::common_atoms {

PanelOnlyComponent::~PanelOnlyComponent() = default;

mvr::core::EngineObjectNode* PanelOnlyComponent::doCreateNode() {
    return new PanelOnlyComponentDummyNode(this, unsigned(getInPortCount()));
}

} // namespace mvr::common_atoms
