/*
 * Stores the inport count that bounds the node's port type query; an index at or beyond it has no
 * type.
 */
#include "src/main/model-cpp/atoms/values/PanelOnlyComponentDummyNode.h"

namespace mvr::common_atoms {

PanelOnlyComponentDummyNode::PanelOnlyComponentDummyNode(mvr::core::EngineObject const* component, unsigned int inports)
    : ComponentNode(component), mInports(inports) {}

} // namespace mvr::common_atoms
