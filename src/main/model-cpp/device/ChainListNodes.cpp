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
    if (EngineObjectNode* node = item->createEngineObjectNodeHierarchy())
        manager->queueAddChildNode(owner->getNode(), childType, node, index);
}

void queueRemove(EngineObject* owner, unsigned int childType, EngineObject* item, uint64_t index, uint64_t count) {
    NodeManager* manager = managerOf(owner);
    if (manager != nullptr && item != nullptr && index < count && item->hasNode())
        manager->queueRemoveChildNode(owner->getNode(), childType, item->getNode(), index);
}

void queueClear(EngineObject* owner, unsigned int childType) {
    if (NodeManager* manager = managerOf(owner))
        manager->queueClearChildNodes(owner->getNode(), childType);
}

} // namespace mvr::core::chainlist
