// A container with a list of nested device chains (layers, selectors, multi-output plug-ins, drum pads).
// The container's node keeps the chains' nodes as child type 0, in list order. Object-manager thread.
#pragma once

#include "model-gen/mavro_core/MultiNestedDeviceChainContainerBase.h"

namespace mvr::core {

class MultiNestedDeviceChainContainer : public MultiNestedDeviceChainContainerBase {
public:
    static constexpr unsigned int CHAINS_CHILD_TYPE = 0;

    // The chain's node is built when it has none, then its addition queued at the same index.
    void doAddNestedDeviceChain(NestedDeviceChain* chain, uint64_t index) override;
    // The removal is queued at the index the list really holds the chain at, before the list changes.
    void doRemoveNestedDeviceChain(NestedDeviceChain* chain, uint64_t index, bool deleted) override;
    // Queues the clear of child type 0 also for an empty list.
    void doClearNestedDeviceChains() override;
};

} // namespace mvr::core
