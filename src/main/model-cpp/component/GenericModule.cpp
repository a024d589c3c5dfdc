#include "src/main/model-cpp/component/GenericModule.h"

#include "base/core/OutputStream.h"
#include "base/core/StandardStreams.h"
#include "model-gen/mavro_core/GenericModuleClass.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"
#include "src/main/model-cpp/component/ProxyInPortComponent.h"
#include "src/main/model-cpp/component/ProxyOutPortComponent.h"

namespace mvr::core {

void noteListChangeWithoutNode() {
    base::core::getError()->writeLine(
        "A module's list changed while the module or the listed component had no node: only the list changed");
}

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

bool GenericModule::canQueueChildChanges() const {
    if (nodeManager() == nullptr)
        return false; // outside a change (a module being built): nothing to mirror yet
    if (hasNode())
        return true;
    noteListChangeWithoutNode();
    return false;
}

void GenericModule::queueAdd(unsigned int childType, EngineObject* item, ItemAt const& itemAt, uint64_t index) {
    if (item == nullptr || !canQueueChildChanges())
        return;
    // An item moved here from elsewhere keeps its node; a new one gets its whole subtree now.
    EngineObjectNode* node = item->createEngineObjectNodeHierarchy();
    if (node != nullptr) {
        nodeManager()->queueAddChildNode(getNode(), childType, node, nodeIndexOf(itemAt, index));
        // The module's node holds it from now on: should that node go first, the item forgets it.
        holdNodeInParent(node);
    }
}

GenericModule::PendingRemoval GenericModule::planRemove(EngineObject* item, ItemAt const& itemAt, uint64_t index) {
    if (item == nullptr || !item->hasNode() || !canQueueChildChanges())
        return {};
    // A removal whose index does not hold the item takes the item out where it is.
    uint64_t position = index;
    if (itemAt(index) != item) {
        for (position = 0; itemAt(position) != nullptr && itemAt(position) != item; ++position) {
        }
        if (itemAt(position) == nullptr)
            return {};
    }
    return {item->getNode(), nodeIndexOf(itemAt, position), item};
}

void GenericModule::queueRemove(unsigned int childType, PendingRemoval const& removal) {
    if (removal.node != nullptr) {
        nodeManager()->queueRemoveChildNode(getNode(), childType, removal.node, removal.nodeIndex);
        // Out of the list the node is its item's again, retired with it.
        if (removal.item != nullptr)
            releaseNodeFromParent(removal.item);
    }
}

void GenericModule::queueClear(unsigned int childType, ItemAt const& itemAt, uint64_t count) {
    if (!canQueueChildChanges())
        return;
    nodeManager()->queueClearChildNodes(getNode(), childType);
    for (uint64_t i = 0; i < count; ++i)
        releaseNodeFromParent(itemAt(i));
}

void GenericModule::doAddChildComponent(Component* item, uint64_t index) {
    GenericModuleBase::doAddChildComponent(item, index);
    // The item's position is looked up only for a node: building a large module without one stays linear.
    if (hasNode())
        queueAdd(
            CHILD_COMPONENTS, item, [this](uint64_t i) { return getChildComponentAt(i); },
            getChildComponentIndex(item));
    else
        queueAdd(CHILD_COMPONENTS, item, nullptr, index);
}

// A child component's removal reaches the node before the model lets go of the component.
void GenericModule::doRemoveChildComponent(Component* item, uint64_t index, bool deleted) {
    queueRemove(CHILD_COMPONENTS, planRemove(
                                      item, [this](uint64_t i) { return getChildComponentAt(i); }, index));
    GenericModuleBase::doRemoveChildComponent(item, index, deleted);
}

void GenericModule::doClearChildComponents() {
    queueClear(
        CHILD_COMPONENTS, [this](uint64_t i) { return getChildComponentAt(i); }, getChildComponentCount());
    GenericModuleBase::doClearChildComponents();
}

// The add, remove and clear hooks of a proxy-port list: the model changes before a removal is queued.
// The proxy is held through the call, so that its node's deletion (when the list held the last
// reference) is queued after the removal.
#define GENERIC_MODULE_PROXY_HOOKS(Item, Items, Type, ChildType)                                                       \
    void GenericModule::doAdd##Item(Type* item, uint64_t index) {                                                      \
        GenericModuleBase::doAdd##Item(item, index);                                                                   \
        if (hasNode())                                                                                                 \
            queueAdd(                                                                                                  \
                ChildType, item, [this](uint64_t i) { return get##Item##At(i); }, get##Item##Index(item));             \
        else                                                                                                           \
            queueAdd(ChildType, item, nullptr, index);                                                                 \
    }                                                                                                                  \
    void GenericModule::doRemove##Item(Type* item, uint64_t index, bool deleted) {                                     \
        base::core::SmartPtr<Type> const keep(item);                                                                   \
        PendingRemoval const removal = planRemove(                                                                     \
            item, [this](uint64_t i) { return get##Item##At(i); }, index);                                             \
        GenericModuleBase::doRemove##Item(item, index, deleted);                                                       \
        queueRemove(ChildType, removal);                                                                               \
    }                                                                                                                  \
    void GenericModule::doClear##Items() {                                                                             \
        queueClear(                                                                                                    \
            ChildType, [this](uint64_t i) { return get##Item##At(i); }, get##Item##Count());                           \
        GenericModuleBase::doClear##Items();                                                                           \
    }

GENERIC_MODULE_PROXY_HOOKS(ProxyInPort, ProxyInPorts, ProxyInPortComponent, PROXY_IN_PORTS)
GENERIC_MODULE_PROXY_HOOKS(ProxyOutPort, ProxyOutPorts, ProxyOutPortComponent, PROXY_OUT_PORTS)

#undef GENERIC_MODULE_PROXY_HOOKS

void GenericModule::doWakeUp() {
    // Passed up through the enclosing generic modules; the root among them sends the node message.
    auto* enclosing = dynamic_cast<GenericModule*>(getAncestorOfType(GenericModuleClass::getInstance()));
    if (enclosing != nullptr)
        enclosing->doWakeUp();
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
