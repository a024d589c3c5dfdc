/*
 * Makes the container's engine node, a ParallelNestedDeviceChainContainerNode bound to this
 * object, which runs and sums the chains.
 */
#include "src/main/model-cpp/device/ParallelNestedDeviceChainContainer.h"

#include "src/main/model-cpp/device/ParallelNestedDeviceChainContainerNode.h"

namespace mvr::core {

EngineObjectNode* ParallelNestedDeviceChainContainer::doCreateNode() {
    return new ParallelNestedDeviceChainContainerNode(this);
}

} // namespace mvr::core
