/*
 * Mirrors each change of the slot list to the column's node by queueing it with the node manager.
 * Without a node or manager only the model changes.
 */
#include "src/main/model-cpp/matrix/MatrixTrackSlots.h"

#include "src/main/cpp/NodeManager.h"
#include "src/main/model-cpp/matrix/MatrixSlot.h"
#include "src/main/model-cpp/matrix/MatrixTrackSlotsNode.h"

namespace mvr::core {

void MatrixTrackSlots::doAddSlot(MatrixSlot* slot, uint64_t index) {
    MatrixTrackSlotsBase::doAddSlot(slot, index);
    NodeManager* manager = hasNode() ? nodeManager() : nullptr;
    if (manager == nullptr || slot == nullptr)
        return;
    if (EngineObjectNode* node = slot->createEngineObjectNodeHierarchy())
        manager->queueAddChildNode(getNode(), MatrixTrackSlotsNode::SLOTS, node, index);
}

void MatrixTrackSlots::doRemoveSlot(MatrixSlot* slot, uint64_t index, bool deleted) {
    // The index is a hint: if it does not name this slot, the slot is looked up, so that model and
    // node remove at the same place.
    if (index >= getSlotCount() || getSlotAt(index) != slot)
        index = getSlotIndex(slot);
    if (index >= getSlotCount())
        return;
    // Queued first, while the slot is still in the column and its node can be asked for; with
    // deleted set, the slot may not outlast the base call.
    NodeManager* manager = hasNode() ? nodeManager() : nullptr;
    if (manager != nullptr && slot != nullptr && slot->hasNode())
        manager->queueRemoveChildNode(getNode(), MatrixTrackSlotsNode::SLOTS, slot->getNode(), index);
    MatrixTrackSlotsBase::doRemoveSlot(slot, index, deleted);
}

// The slot nodes must not outlive their slots in the column: their clear is queued before the list empties.
void MatrixTrackSlots::doClearSlots() {
    if (getSlotCount() == 0)
        return;
    if (NodeManager* manager = hasNode() ? nodeManager() : nullptr)
        manager->queueClearChildNodes(getNode(), MatrixTrackSlotsNode::SLOTS);
    MatrixTrackSlotsBase::doClearSlots();
}

EngineObjectNode* MatrixTrackSlots::doCreateNode() {
    return new MatrixTrackSlotsNode(this);
}

} // namespace mvr::core
