/*
 * Holds the pair of plug-in outputs for a nested chain, read from the chain at construction and
 * replaced by message afterwards.
 */
#include "src/main/model-cpp/device/PluginOutputNestedDeviceChainNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/device/PluginOutputNestedDeviceChain.h"

namespace mvr::core {

PluginOutputNestedDeviceChainNode::PluginOutputNestedDeviceChainNode(PluginOutputNestedDeviceChain const* chain)
    : NestedDeviceChainNode(chain) {
    // Follows the same rule as doSetOutputIndices, so both ways give the same pair.
    std::vector<int32_t> const& indices = chain->getOutputIndices();
    if (indices.size() == 1) {
        mLeft = mRight = indices[0];
    } else if (indices.size() >= 2) {
        mLeft = indices[0];
        mRight = indices[1];
    }
}

void PluginOutputNestedDeviceChainNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message != PluginOutputNestedDeviceChain::SET_OUTPUT_CHANNELS) {
        NestedDeviceChainNode::onMessage(message, arguments);
        return;
    }
    // An incomplete message leaves the old pair in place.
    if (arguments == nullptr || arguments->getCount() < 2)
        return;
    mLeft = arguments->getInt(0);
    mRight = arguments->getInt(1);
    // An empty index list sends -1 for both sides, so testing the left is enough.
    if (mLeft == -1)
        clearBuffers();
}

} // namespace mvr::core
