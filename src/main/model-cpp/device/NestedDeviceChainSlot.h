// A container that holds a single nested chain (a device's one inner chain). Setting the chain makes its
// node here and hands it to the slot's node. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/NestedDeviceChainSlotBase.h"

namespace mvr::core {

class NestedDeviceChainSlot : public NestedDeviceChainSlotBase {
public:
    // Model to node: the chain's node pointer (none when the chain is null).
    static constexpr unsigned int SET_NESTED_DEVICE_CHAIN = 0;

    // A nested device chain slot node.
    EngineObjectNode* doCreateNode() override;
    // Stores the chain; when the slot has a node, the chain's node is made and sent with message 0.
    void doSetNestedDeviceChain(NestedDeviceChain* nestedDeviceChain) override;
};

} // namespace mvr::core
