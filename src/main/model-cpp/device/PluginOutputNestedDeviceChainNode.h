// The node of a nested chain fed by a plug-in output pair: a nested chain node that also knows the left and
// right plug-in output channel it carries (-1: none). Message 7 (left, right) changes them; a chain left
// without channels clears its buffers. Built on the object-manager thread; messages on the audio thread.
#pragma once

#include "src/main/model-cpp/device/NestedDeviceChainNode.h"

#include <cstdint>
#include <utility>

namespace mvr::core {

class PluginOutputNestedDeviceChain;

class alignas(64) PluginOutputNestedDeviceChainNode : public NestedDeviceChainNode {
public:
    // Takes the channels from "output_indices": one index for both sides, two for left and right, none -1.
    explicit PluginOutputNestedDeviceChainNode(PluginOutputNestedDeviceChain const* chain);

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    std::pair<int32_t, int32_t> getChannels() const { return {mLeft, mRight}; }

private:
    int32_t mLeft = -1;
    int32_t mRight = -1;
};

} // namespace mvr::core
