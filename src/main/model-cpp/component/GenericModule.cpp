#include "src/main/model-cpp/component/GenericModule.h"

#include "model-gen/mavro_core/ProxyInPortComponentBase.h"
#include "model-gen/mavro_core/RootGenericModuleBase.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"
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

void GenericModule::doAddChildComponent(Component* childComponent, uint64_t index) {
    GenericModuleBase::doAddChildComponent(childComponent, index);
    queueAdd(CHILD_COMPONENTS, childComponent, [this](uint64_t i) { return getChildComponentAt(i); },
             getChildComponentIndex(childComponent));
}

void GenericModule::doRemoveChildComponent(Component* childComponent, uint64_t index, bool deleted) {
    queueRemove(CHILD_COMPONENTS, childComponent, [this](uint64_t i) { return getChildComponentAt(i); }, index);
    GenericModuleBase::doRemoveChildComponent(childComponent, index, deleted);
}

void GenericModule::doClearChildComponents() {
    queueClear(CHILD_COMPONENTS);
    GenericModuleBase::doClearChildComponents();
}

void GenericModule::doAddProxyInPort(ProxyInPortComponentBase* proxyInPort, uint64_t index) {
    GenericModuleBase::doAddProxyInPort(proxyInPort, index);
    queueAdd(PROXY_IN_PORTS, proxyInPort, [this](uint64_t i) { return getProxyInPortAt(i); },
             getProxyInPortIndex(proxyInPort));
}

void GenericModule::doRemoveProxyInPort(ProxyInPortComponentBase* proxyInPort, uint64_t index, bool deleted) {
    queueRemove(PROXY_IN_PORTS, proxyInPort, [this](uint64_t i) { return getProxyInPortAt(i); }, index);
    GenericModuleBase::doRemoveProxyInPort(proxyInPort, index, deleted);
}

void GenericModule::doClearProxyInPorts() {
    queueClear(PROXY_IN_PORTS);
    GenericModuleBase::doClearProxyInPorts();
}

void GenericModule::doAddProxyOutPort(ProxyOutPortComponent* proxyOutPort, uint64_t index) {
    GenericModuleBase::doAddProxyOutPort(proxyOutPort, index);
    queueAdd(PROXY_OUT_PORTS, proxyOutPort, [this](uint64_t i) { return getProxyOutPortAt(i); },
             getProxyOutPortIndex(proxyOutPort));
}

void GenericModule::doRemoveProxyOutPort(ProxyOutPortComponent* proxyOutPort, uint64_t index, bool deleted) {
    queueRemove(PROXY_OUT_PORTS, proxyOutPort, [this](uint64_t i) { return getProxyOutPortAt(i); }, index);
    GenericModuleBase::doRemoveProxyOutPort(proxyOutPort, index, deleted);
}

void GenericModule::doClearProxyOutPorts() {
    queueClear(PROXY_OUT_PORTS);
    GenericModuleBase::doClearProxyOutPorts();
}

void GenericModule::doWakeUp() {
    for (pindra::core::ModelObject* object = this; object != nullptr; object = object->getParent()) {
        if (auto* root = dynamic_cast<RootGenericModuleBase*>(object)) {
            root->sendMessage(ROOT_WAKE_UP_MESSAGE, nullptr);
            return;
        }
    }
}

int GenericModule::getEffectiveFFTOrder() const {
    for (auto const* module = this; module != nullptr; module = dynamic_cast<GenericModule const*>(module->getParent())) {
        FftOrder const* order = module->getFftOrder();
        if (order != nullptr && order->get() != 0)
            return order->get();
    }
    return DEFAULT_FFT_ORDER;
}

} // namespace mvr::core
