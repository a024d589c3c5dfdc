/*
 * Tells the chain's node which plug-in outputs to carry: the node reads the indices itself when it
 * is built, and later changes reach it by message.
 */
#include "src/main/model-cpp/device/PluginOutputNestedDeviceChain.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/device/PluginOutputNestedDeviceChainNode.h"

namespace mvr::core {

EngineObjectNode* PluginOutputNestedDeviceChain::doCreateNode() {
    return new PluginOutputNestedDeviceChainNode(this);
}

void PluginOutputNestedDeviceChain::doSetOutputIndices(std::vector<int32_t> const& indices) {
    PluginOutputNestedDeviceChainBase::doSetOutputIndices(indices);
    int32_t left = -1;
    int32_t right = -1;
    if (indices.size() == 1) {
        // Indices {4} send (4, 4) and {2, 3, 7} send (2, 3).
        left = right = indices[0];
    } else if (indices.size() >= 2) {
        left = indices[0];
        right = indices[1];
    }
    sendMessage(SET_OUTPUT_CHANNELS, engine::Arguments::createWithInt(left, right));
}

} // namespace mvr::core
