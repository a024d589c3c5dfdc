/*
 * Queues list changes of an owner as changes to its node's children. Each queueing call first
 * needs the owner's node manager; without one nothing is queued and no ownership moves. Adding
 * hands the item's node to the owner's list, and removing hands it back.
 */
#include "src/main/model-cpp/device/ChainListNodes.h"

#include "src/main/cpp/NodeManager.h"
#include "src/main/model-cpp/component/EngineObject.h"

namespace mvr::core::chainlist {

namespace {

NodeManager* managerOf(EngineObject* owner) {
    return owner->hasNode() ? owner->nodeManager() : nullptr;
}

} // namespace

void queueAdd(EngineObject* owner, unsigned int childType, EngineObject* item, uint64_t index) {
    NodeManager* manager = managerOf(owner);
    if (manager == nullptr || item == nullptr)
        return;
    if (EngineObjectNode* node = item->createEngineObjectNodeHierarchy()) {
        manager->queueAddChildNode(owner->getNode(), childType, node, index);
        EngineObject::holdNodeInParent(node);
    }
}

// No node is made just to be taken out, so the item must have one. In a list of 3, an absent item
// comes with index 3 and fails index < count.
void queueRemove(EngineObject* owner, unsigned int childType, EngineObject* item, uint64_t index, uint64_t count) {
    NodeManager* manager = managerOf(owner);
    if (manager != nullptr && item != nullptr && index < count && item->hasNode()) {
        manager->queueRemoveChildNode(owner->getNode(), childType, item->getNode(), index);
        EngineObject::releaseNodeFromParent(item);
    }
}

// Does not touch the items' nodes itself: the template overload lets go of them one by one, and
// only when this returned true.
bool queueClear(EngineObject* owner, unsigned int childType) {
    NodeManager* manager = managerOf(owner);
    if (manager == nullptr)
        return false;
    manager->queueClearChildNodes(owner->getNode(), childType);
    return true;
}

void holdItemNodes(std::vector<EngineObjectNode*> const& nodes) {
    for (EngineObjectNode* node : nodes)
        EngineObject::holdNodeInParent(node);
}

void letGoOfItem(EngineObject* item) {
    if (item != nullptr && item->hasNode())
        EngineObject::releaseNodeFromParent(item);
}

} // namespace mvr::core::chainlist
