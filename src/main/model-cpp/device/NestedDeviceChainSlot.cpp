#include "src/main/model-cpp/device/NestedDeviceChainSlot.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/device/NestedDeviceChain.h"
#include "src/main/model-cpp/device/NestedDeviceChainSlotNode.h"

namespace mvr::core {

EngineObjectNode* NestedDeviceChainSlot::doCreateNode() {
    return new NestedDeviceChainSlotNode(this);
}

void NestedDeviceChainSlot::doSetNestedDeviceChain(NestedDeviceChain* nestedDeviceChain) {
    NestedDeviceChainSlotBase::doSetNestedDeviceChain(nestedDeviceChain);
    EngineObjectNode* chainNode = nullptr;
    if (hasNode() && getNestedDeviceChain() != nullptr)
        chainNode = getNestedDeviceChain()->createEngineObjectNode();
    sendMessage(SET_NESTED_DEVICE_CHAIN, engine::Arguments::createWithNodePointer(chainNode));
}

} // namespace mvr::core
