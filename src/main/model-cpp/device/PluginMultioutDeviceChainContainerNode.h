// The node of a plug-in's multi-output container: each chain is fed the plug-in output pair it carries
// (peaks above 4 limited, near-silence made silent) through its container buffer, runs, and is added into
// the plug-in device's output buffer. A chain whose channels lie outside the plug-in's outputs is neither
// fed nor run. The plug-in device's contents node hands over its outputs (the plug-in's output channels as
// channel arrays, and the device's output buffer) before each block. Audio thread once built.
#pragma once

#include "src/main/model-cpp/device/MultiNestedDeviceChainContainerNode.h"

#include <cstdint>

namespace engine {
class AudioBuffer;
}

namespace mvr::core {

class alignas(64) PluginMultioutDeviceChainContainerNode : public MultiNestedDeviceChainContainerNode {
public:
    using MultiNestedDeviceChainContainerNode::MultiNestedDeviceChainContainerNode;

    // channels: channelCount arrays of the block's frames; output: the device's stereo output buffer.
    void setPluginOutputs(float const* const* channels, int32_t channelCount, engine::AudioBuffer* output);
    bool hasChains() const { return getChainCount() > 0; }
    bool outputsWereSilent() const { return mWereSilent; }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;

    // Audio thread.
    void processf(engine::Context const* context);

private:
    float const* const* mChannels = nullptr;
    int32_t mChannelCount = 0;
    engine::AudioBuffer* mOutput = nullptr;
    bool mWereSilent = true;
};

} // namespace mvr::core
