// A container of components inside a modular device (the device's root module, group modules, the
// contents of modules and modulators). It mirrors its three lists ("child_components", "proxy_in_ports",
// "proxy_out_ports") into child types 0, 1 and 2 of its node, in the order of Part-wide mirroring: an
// insertion stores first, builds the item's node with its subtree and then queues the add; removal and
// clearing queue first and change the list afterwards. Items without a node (a proxy whose port kind has
// none) are left out of the node's lists, so the node's indices count only items with nodes.
// Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/GenericModuleBase.h"

#include <functional>

namespace mvr::core {

class GenericModule : public GenericModuleBase {
public:
    static constexpr unsigned int CHILD_COMPONENTS = 0;
    static constexpr unsigned int PROXY_IN_PORTS = 1;
    static constexpr unsigned int PROXY_OUT_PORTS = 2;
    // The FFT order of a module chain that names none.
    static constexpr int DEFAULT_FFT_ORDER = 10;

    GenericModule() = default;
    ~GenericModule() override;

    void doAddChildComponent(Component* childComponent, uint64_t index) override;
    void doRemoveChildComponent(Component* childComponent, uint64_t index, bool deleted) override;
    void doClearChildComponents() override;
    void doAddProxyInPort(ProxyInPortComponent* proxyInPort, uint64_t index) override;
    void doRemoveProxyInPort(ProxyInPortComponent* proxyInPort, uint64_t index, bool deleted) override;
    void doClearProxyInPorts() override;
    void doAddProxyOutPort(ProxyOutPortComponent* proxyOutPort, uint64_t index) override;
    void doRemoveProxyOutPort(ProxyOutPortComponent* proxyOutPort, uint64_t index, bool deleted) override;
    void doClearProxyOutPorts() override;

    // "do_wake_up": passed to the nearest enclosing generic module; nothing without one. The root
    // generic module that ends the climb sends its node message 1.
    void doWakeUp() override;
    // The first "fft_order" other than "parent" from this module up through enclosing modules; 10 when
    // the chain names none.
    int getEffectiveFFTOrder() const;
    // The effective order of the nearest generic module enclosing `object` (its parents upwards); 10
    // without one. What a component whose own order is "parent" computes with.
    static int getEnclosingFFTOrder(pindra::core::ModelObject const* object);

private:
    using ItemAt = std::function<EngineObject*(uint64_t)>;
    // A removal worked out while the list still holds the item: the item's node, the node's index and
    // the item, which owns its node again once the removal is queued.
    struct PendingRemoval {
        EngineObjectNode* node = nullptr;
        uint64_t nodeIndex = 0;
        EngineObject* item = nullptr;
    };
    // The node's index of the list item at index: the items before it that have nodes.
    static uint64_t nodeIndexOf(ItemAt const& itemAt, uint64_t index);
    // Inside a change and with a node; a change inside one without a node is reported.
    bool canQueueChildChanges() const;
    void queueAdd(unsigned int childType, EngineObject* item, ItemAt const& itemAt, uint64_t index);
    PendingRemoval planRemove(EngineObject* item, ItemAt const& itemAt, uint64_t index);
    void queueRemove(unsigned int childType, PendingRemoval const& removal);
    // The list's `count` items own their nodes again.
    void queueClear(unsigned int childType, ItemAt const& itemAt, uint64_t count);
};

// Writes that a list changed while a node it needs was missing: an early or malformed request, whose
// list change stands; a node built later takes its children from the lists.
void noteListChangeWithoutNode();

} // namespace mvr::core
