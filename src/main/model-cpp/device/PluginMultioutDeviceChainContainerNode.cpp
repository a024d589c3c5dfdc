/*
 * Mixes a plug-in's extra output pairs into the device's output in two passes over the chains: the
 * first fills their input buffers, the second runs them and adds up what they produce.
 * setPluginOutputs has to come before processf in each block, because it keeps bare pointers and
 * copies no audio.
 */
#include "src/main/model-cpp/device/PluginMultioutDeviceChainContainerNode.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/model-cpp/device/NestedChainRouting.h"
#include "src/main/model-cpp/device/PluginOutputNestedDeviceChainNode.h"

namespace mvr::core {

void PluginMultioutDeviceChainContainerNode::setPluginOutputs(float const* const* channels, int32_t channelCount,
                                                              engine::AudioBuffer* output) {
    mChannels = channels;
    mChannelCount = channelCount;
    mOutput = output;
}

engine::ProcessableAndProcessFunc
PluginMultioutDeviceChainContainerNode::chooseProcessFunc(engine::ProcessableOptions*) {
    if (!hasChains()) {
        setPreventsSleeping(false);
        return {};
    }
    return engine::ProcessableAndProcessFunc::of(this, &PluginMultioutDeviceChainContainerNode::processf);
}

// Audio thread.
void PluginMultioutDeviceChainContainerNode::processf(engine::Context const* context) {
    if (mOutput == nullptr)
        return;
    // Cleared before the next early return, so a block without chains or channels leaves silence
    // instead of old audio, and the sums below start from zero.
    mOutput->clear();
    if (!hasChains() || mChannels == nullptr) {
        mWereSilent = true;
        return;
    }
    unsigned const frames = context->getLen();
    bool anyOutput = false;
    for (EngineObjectNode* child : mChains.getChildren()) {
        auto* chain = dynamic_cast<PluginOutputNestedDeviceChainNode*>(child);
        engine::AudioOutport* input = chain ? chain->getAudioBufferPortForContainer() : nullptr;
        if (input == nullptr)
            continue;
        auto const [left, right] = chain->getChannels();
        if (!nestedchains::feedOutputPair(mChannels, mChannelCount, left, right, frames, *input->getBuffer()))
            continue;
        chain->setDeviceInputHasRelevantData(!input->getBuffer()->isSilent(), false);
        chain->connectInport(0, input);
    }
    for (EngineObjectNode* child : mChains.getChildren()) {
        auto* chain = dynamic_cast<PluginOutputNestedDeviceChainNode*>(child);
        if (chain == nullptr || !chain->getProcessFunc().hasFunction())
            continue;
        auto const [left, right] = chain->getChannels();
        // The range is checked again because the first pass leaves no mark on chains it skipped:
        // with 4 channels the pair (2, 3) runs and (4, 5) does not.
        if (left < 0 || right < 0 || left >= mChannelCount || right >= mChannelCount)
            continue;
        chain->process(context);
        engine::AudioBuffer const* out = static_cast<engine::AudioOutport*>(chain->getOutport(0))->getBuffer();
        // A silent chain is not added and does not count as output, so the container reports
        // silence when every chain that ran was silent.
        if (out == nullptr || out->isSilent())
            continue;
        mOutput->add(*out, frames);
        anyOutput = true;
    }
    mWereSilent = !anyOutput;
}

} // namespace mvr::core
