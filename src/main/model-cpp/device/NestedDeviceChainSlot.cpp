#include "src/main/model-cpp/device/NestedDeviceChainSlot.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/device/NestedDeviceChain.h"
#include "src/main/model-cpp/device/NestedDeviceChainSlotNode.h"

namespace mvr::core {

EngineObjectNode* NestedDeviceChainSlot::doCreateNode() {
    return new NestedDeviceChainSlotNode(this);
}

void NestedDeviceChainSlot::doSetNestedDeviceChain(NestedDeviceChain* nestedDeviceChain) {
    // The slot's node lets go of the previous chain's node with the message below: that chain owns it
    // again (before it may go with the change of the relationship) and retires it in this change.
    NestedDeviceChain* const previous = getNestedDeviceChain();
    if (hasNode() && previous != nullptr && previous != nestedDeviceChain)
        releaseNodeFromParent(previous);
    NestedDeviceChainSlotBase::doSetNestedDeviceChain(nestedDeviceChain);
    EngineObjectNode* chainNode = nullptr;
    if (hasNode() && getNestedDeviceChain() != nullptr) {
        chainNode = getNestedDeviceChain()->createEngineObjectNode();
        holdNodeInParent(chainNode);
    }
    sendMessage(SET_NESTED_DEVICE_CHAIN, engine::Arguments::createWithNodePointer(chainNode));
}

} // namespace mvr::core
