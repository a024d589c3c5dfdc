/*
 * Keeps the container's node in step with its list of chains by queueing a matching change for
 * each change of the list. An addition changes the list first and then queues; a removal or a
 * clear queues first, while the list still holds the chains concerned.
 */
#include "src/main/model-cpp/device/MultiNestedDeviceChainContainer.h"

#include "src/main/model-cpp/device/ChainListNodes.h"
#include "src/main/model-cpp/device/NestedDeviceChain.h"

namespace mvr::core {

void MultiNestedDeviceChainContainer::doAddNestedDeviceChain(NestedDeviceChain* chain, uint64_t index) {
    MultiNestedDeviceChainContainerBase::doAddNestedDeviceChain(chain, index);
    chainlist::queueAdd(this, CHAINS_CHILD_TYPE, chain, index);
}

void MultiNestedDeviceChainContainer::doRemoveNestedDeviceChain(NestedDeviceChain* chain, uint64_t index,
                                                                bool deleted) {
    // Both the count and the index describe the list before the removal: taking the second of
    // three chains queues index 1 with count 3.
    uint64_t const count = getNestedDeviceChainCount();
    uint64_t const at = chainlist::removalIndex<MultiNestedDeviceChainContainerBase, NestedDeviceChain>(
        this, chain, index, count, &MultiNestedDeviceChainContainerBase::getNestedDeviceChainAt,
        &MultiNestedDeviceChainContainerBase::getNestedDeviceChainIndex);
    chainlist::queueRemove(this, CHAINS_CHILD_TYPE, chain, at, count);
    MultiNestedDeviceChainContainerBase::doRemoveNestedDeviceChain(chain, index, deleted);
}

void MultiNestedDeviceChainContainer::doClearNestedDeviceChains() {
    // The chains are read from the list through these accessors, so the base class may empty it
    // only afterwards.
    chainlist::queueClear<MultiNestedDeviceChainContainerBase, NestedDeviceChain>(
        this, CHAINS_CHILD_TYPE, getNestedDeviceChainCount(),
        &MultiNestedDeviceChainContainerBase::getNestedDeviceChainAt);
    MultiNestedDeviceChainContainerBase::doClearNestedDeviceChains();
}

} // namespace mvr::core
