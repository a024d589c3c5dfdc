/*
 * Keeps the child list and the children's parent pointers in step: a slot node learns its parent
 * once it is in the list and forgets it before it leaves. LauncherSlotQueries reads the list
 * through getSlots.
 */
#include "src/main/model-cpp/matrix/MatrixTrackSlotsNode.h"

#include "src/main/model-cpp/matrix/MatrixSlotNode.h"
#include "src/main/model-cpp/matrix/MatrixTrackSlots.h"

namespace mvr::core {

MatrixTrackSlotsNode::MatrixTrackSlotsNode(MatrixTrackSlots const* slots) : EngineObjectNode(slots) {}

MatrixTrackSlotsNode::~MatrixTrackSlotsNode() = default;

// Object-manager thread, while the node is built.
void MatrixTrackSlotsNode::init() {
    auto const* column = static_cast<MatrixTrackSlots const*>(getModelObject());
    if (column != nullptr)
        initChildType(SLOTS, column->getSlotsRelationship());
}

// Audio thread (or the object-manager thread while the node is built).
void MatrixTrackSlotsNode::addChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    if (childType != SLOTS)
        unknownChildType();
    if (child == nullptr)
        return;
    mSlots.addChild(child, index);
    child->afterAddedToParent(this);
}

void MatrixTrackSlotsNode::removeChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    if (childType != SLOTS)
        unknownChildType();
    // The index is where the search starts; the child count as result means the child is not here,
    // and nothing changes.
    index = mSlots.findChild(child, index);
    if (index == mSlots.getChildCount())
        return;
    child->beforeRemovedFromParent(this);
    mSlots.removeChild(index);
}

void MatrixTrackSlotsNode::clearChildNodes(unsigned int childType) {
    if (childType != SLOTS)
        unknownChildType();
    // Each child must drop its parent before the list is emptied, or getTrack on it would still go
    // through this column.
    for (EngineObjectNode* child : mSlots.getChildren())
        child->beforeRemovedFromParent(this);
    mSlots.clearChildren();
}

// Hands out a changeable container from a const method, which is why mSlots is mutable.
NodeChildContainerBase* MatrixTrackSlotsNode::getChildContainerForChanges(unsigned int childType) const {
    return childType == SLOTS ? &mSlots : nullptr;
}

} // namespace mvr::core
