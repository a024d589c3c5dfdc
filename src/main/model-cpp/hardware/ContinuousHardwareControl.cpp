/*
 * Mirrors the control's list of mappings as children of its engine node. Changes to the node are
 * queued through the node manager, and without a node only the model's list changes. The order
 * against the base class matters: an addition is queued after the base call, removals before it,
 * so that the index is looked up while the mapping is in the list.
 */
#include "src/main/model-cpp/hardware/ContinuousHardwareControl.h"

#include "src/main/cpp/NodeManager.h"
#include "src/main/model-cpp/hardware/ContinuousHardwareControlNode.h"
#include "src/main/model-cpp/hardware/HardwareControlParameterMapping.h"

namespace mvr::core {

ContinuousHardwareControl::~ContinuousHardwareControl() = default;

void ContinuousHardwareControl::doAddParameterMapping(HardwareControlParameterMapping* mapping, uint64_t index) {
    ContinuousHardwareControlBase::doAddParameterMapping(mapping, index);
    NodeManager* manager = hasNode() ? nodeManager() : nullptr;
    if (manager == nullptr || mapping == nullptr)
        return;
    // The mapping gets its own node first, and nothing is queued if that yields none. The index is
    // looked up again rather than taken from the parameter, so the child lands where the mapping
    // now stands in the list.
    if (EngineObjectNode* node = mapping->createEngineObjectNodeHierarchy())
        manager->queueAddChildNode(getNode(), ContinuousHardwareControlNode::MAPPINGS, node,
                                   getParameterMappingIndex(mapping));
}

void ContinuousHardwareControl::doRemoveParameterMapping(HardwareControlParameterMapping* mapping, uint64_t index,
                                                         bool deleted) {
    NodeManager* manager = hasNode() ? nodeManager() : nullptr;
    uint64_t const at = getParameterMappingIndex(mapping);
    // The bound check covers a mapping that is not in the list, and one without a node has no
    // child to take out.
    if (manager != nullptr && at < getParameterMappingCount() && mapping->hasNode())
        manager->queueRemoveChildNode(getNode(), ContinuousHardwareControlNode::MAPPINGS, mapping->getNode(), at);
    ContinuousHardwareControlBase::doRemoveParameterMapping(mapping, index, deleted);
}

void ContinuousHardwareControl::doClearParameterMappings() {
    // Each mapping node leaves the control's node (last first, so the indices hold) before it is retired.
    if (NodeManager* manager = hasNode() ? nodeManager() : nullptr) {
        // The test reads i before the decrement, so the unsigned index cannot wrap: three mappings
        // give 2, 1, 0, and an empty list gives no pass.
        for (uint64_t i = getParameterMappingCount(); i-- > 0;) {
            HardwareControlParameterMapping* mapping = getParameterMappingAt(i);
            if (mapping != nullptr && mapping->hasNode())
                manager->queueRemoveChildNode(getNode(), ContinuousHardwareControlNode::MAPPINGS, mapping->getNode(),
                                              i);
        }
    }
    // Comes last, because the loop above still reads the mappings and their nodes from the list.
    ContinuousHardwareControlBase::doClearParameterMappings();
}

} // namespace mvr::core
