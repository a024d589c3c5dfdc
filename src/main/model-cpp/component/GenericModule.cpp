#include "src/main/model-cpp/component/GenericModule.h"

#include "model-gen/mavro_core/RootGenericModuleBase.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"
#include "src/main/model-cpp/component/ProxyInPortComponent.h"
#include "src/main/model-cpp/component/ProxyOutPortComponent.h"

namespace mvr::core {

namespace {

// Message 1 to a root generic module's node: leave the sleep state.
constexpr unsigned int ROOT_WAKE_UP_MESSAGE = 1;

} // namespace

GenericModule::~GenericModule() = default;

uint64_t GenericModule::nodeIndexOf(ItemAt const& itemAt, uint64_t index) {
    uint64_t nodeIndex = 0;
    for (uint64_t i = 0; i < index; ++i) {
        EngineObject* item = itemAt(i);
        if (item != nullptr && item->hasNode())
            ++nodeIndex;
    }
    return nodeIndex;
}

void GenericModule::queueAdd(unsigned int childType, EngineObject* item, ItemAt const& itemAt, uint64_t index) {
    NodeManager* manager = hasNode() ? nodeManager() : nullptr;
    if (manager == nullptr || item == nullptr)
        return;
    // An item moved here from elsewhere keeps its node; a new one gets its whole subtree now.
    EngineObjectNode* node = item->createEngineObjectNodeHierarchy();
    if (node != nullptr)
        manager->queueAddChildNode(getNode(), childType, node, nodeIndexOf(itemAt, index));
}

void GenericModule::queueRemove(unsigned int childType, EngineObject* item, ItemAt const& itemAt, uint64_t index) {
    NodeManager* manager = hasNode() ? nodeManager() : nullptr;
    if (manager == nullptr || item == nullptr || !item->hasNode())
        return;
    // A removal whose index does not hold the item takes the item out where it is.
    uint64_t position = index;
    if (itemAt(index) != item) {
        for (position = 0; itemAt(position) != nullptr && itemAt(position) != item; ++position) {
        }
    }
    manager->queueRemoveChildNode(getNode(), childType, item->getNode(), nodeIndexOf(itemAt, position));
}

void GenericModule::queueClear(unsigned int childType) {
    if (NodeManager* manager = hasNode() ? nodeManager() : nullptr)
        manager->queueClearChildNodes(getNode(), childType);
}

// The add, remove and clear hooks of one list, mirrored into one child type of the node.
#define GENERIC_MODULE_LIST_HOOKS(Item, Items, Type, ChildType)                                                        \
    void GenericModule::doAdd##Item(Type* item, uint64_t index) {                                                      \
        GenericModuleBase::doAdd##Item(item, index);                                                                   \
        /* The item's position is looked up only for a node: building a large module without one stays linear. */      \
        if (hasNode())                                                                                                 \
            queueAdd(                                                                                                  \
                ChildType, item, [this](uint64_t i) { return get##Item##At(i); }, get##Item##Index(item));             \
    }                                                                                                                  \
    void GenericModule::doRemove##Item(Type* item, uint64_t index, bool deleted) {                                     \
        queueRemove(                                                                                                   \
            ChildType, item, [this](uint64_t i) { return get##Item##At(i); }, index);                                  \
        GenericModuleBase::doRemove##Item(item, index, deleted);                                                       \
    }                                                                                                                  \
    void GenericModule::doClear##Items() {                                                                             \
        queueClear(ChildType);                                                                                         \
        GenericModuleBase::doClear##Items();                                                                           \
    }

GENERIC_MODULE_LIST_HOOKS(ChildComponent, ChildComponents, Component, CHILD_COMPONENTS)
GENERIC_MODULE_LIST_HOOKS(ProxyInPort, ProxyInPorts, ProxyInPortComponent, PROXY_IN_PORTS)
GENERIC_MODULE_LIST_HOOKS(ProxyOutPort, ProxyOutPorts, ProxyOutPortComponent, PROXY_OUT_PORTS)

#undef GENERIC_MODULE_LIST_HOOKS

void GenericModule::doWakeUp() {
    for (pindra::core::ModelObject* object = this; object != nullptr; object = object->getParent()) {
        if (auto* root = dynamic_cast<RootGenericModuleBase*>(object)) {
            root->sendMessage(ROOT_WAKE_UP_MESSAGE, nullptr);
            return;
        }
    }
}

int GenericModule::getEffectiveFFTOrder() const {
    for (auto const* module = this; module != nullptr;
         module = dynamic_cast<GenericModule const*>(module->getParent())) {
        FftOrder const* order = module->getFftOrder();
        if (order != nullptr && order->get() != 0)
            return order->get();
    }
    return DEFAULT_FFT_ORDER;
}

int GenericModule::getEnclosingFFTOrder(pindra::core::ModelObject const* object) {
    for (pindra::core::ModelObject const* parent = object ? object->getParent() : nullptr; parent != nullptr;
         parent = parent->getParent())
        if (auto const* module = dynamic_cast<GenericModule const*>(parent))
            return module->getEffectiveFFTOrder();
    return DEFAULT_FFT_ORDER;
}

} // namespace mvr::core
