/*
 * Shared mixing steps for processors that reduce voices to one output. A chunk runs beginMix, then
 * addToMix for each contributing voice, then endMix. The voices add up as interleaved floats in
 * mMix, and mWritten records whether there has been a contribution yet.
 */
#include "src/main/model-cpp/atoms/voice/AudioVoiceMixProcessor.h"

#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/model-cpp/component/AbstractAtomNode.h"
#include "src/main/model-cpp/component/GenericModuleNodeVoiceMask.h"

#include <algorithm>

namespace mvr::common_atoms {

namespace {

// An environment that states no voices still gets one.
unsigned voicesOf(engine::ProcessorEnvironment const& env) {
    return env.getFirst() == 0 ? 1u : env.getFirst();
}

} // namespace

AudioVoiceMixProcessor::AudioVoiceMixProcessor(engine::ProcessorSpecification const& spec,
                                               engine::ProcessorEnvironment const& env)
    : PolyphonicReducerProcessor(spec, env, voicesOf(env)) {
    unsigned int const frames = spec.actualBufferSize(env);
    // Mixed in float: an output of another type gets no process function.
    if (numOutports() > 0 && spec.outPorts()[0] < 4) {
        if (auto* out = dynamic_cast<engine::AudioOutport*>(getOutport(0)); out && out->getBuffer())
            mChannels = out->getBuffer()->getChannels();
    }
    // Room for the widest input too (8 channels) and the rounding of expandTo.
    size_t const samples = size_t(frames) * 8 + engine::AudioBuffer::PATTERN_SLOTS;
    mMix.assign(samples, 0.0f);
    mInput.assign(samples, 0.0f);
    mEnvelope.assign(size_t(frames) + engine::AudioBuffer::PATTERN_SLOTS, 0.0f);
}

engine::ProcessableAndProcessFunc AudioVoiceMixProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    if (mChannels == 0)
        return {};
    return engine::ProcessableAndProcessFunc::of(this, &AudioVoiceMixProcessor::processf);
}

mvr::core::GenericModuleNodeVoiceMask* AudioVoiceMixProcessor::voiceMask() const {
    return mNode ? mNode->getVoiceMask() : nullptr;
}

mvr::core::SleepState AudioVoiceMixProcessor::voiceState(int voice) const {
    mvr::core::GenericModuleNodeVoiceMask* mask = voiceMask();
    // Without a mask every voice counts as awake; with one, a voice outside its range counts as
    // sleeping and is skipped.
    if (mask == nullptr)
        return mvr::core::SleepState::Awake;
    if (voice < 0 || voice >= mask->getNumVoices())
        return mvr::core::SleepState::Sleeping;
    return mask->getSleepState(voice);
}

engine::AudioBuffer const* AudioVoiceMixProcessor::voiceInput(unsigned int port, unsigned int voice) {
    auto* inport = dynamic_cast<engine::AudioInport*>(getVoiceInport(port, voice));
    return inport && inport->isConnected() ? inport->getBuffer() : nullptr;
}

engine::AudioBuffer* AudioVoiceMixProcessor::output() {
    return static_cast<engine::AudioOutport*>(getOutport(0))->getBuffer();
}

void AudioVoiceMixProcessor::beginMix(unsigned int frames) {
    // The envelope's size less the slots is the frame count given at construction, so a longer
    // chunk is cut to what the buffers hold.
    mFrames = std::min<unsigned int>(frames, unsigned(mEnvelope.size()) - engine::AudioBuffer::PATTERN_SLOTS);
    mWritten = false;
}

void AudioVoiceMixProcessor::addToMix(engine::AudioBuffer const& input, float const* envelope) {
    unsigned int const in = std::clamp(input.getChannels(), 1u, 8u);
    unsigned int const out = mChannels;
    input.expandTo(mInput.data(), mFrames * in);
    float* mix = mMix.data();
    // Cleared by the first contribution, as mMix still holds the previous chunk.
    if (!mWritten)
        std::fill(mix, mix + size_t(mFrames) * out, 0.0f);
    // A one-channel input goes to every output channel; otherwise channel by channel.
    for (unsigned int k = 0; k < mFrames; ++k) {
        float const gain = envelope ? envelope[k] : 1.0f;
        for (unsigned int c = 0; c < out; ++c) {
            unsigned int const source = in == 1 ? 0 : c;
            // Channels are not folded together: a stereo input into a mono output gives only its
            // first channel, and into four channels it leaves the last two without a contribution.
            if (source < in)
                mix[size_t(k) * out + c] += gain * mInput[size_t(k) * in + source];
        }
    }
    mWritten = true;
}

void AudioVoiceMixProcessor::endMix() {
    engine::AudioBuffer* out = output();
    // With no contribution mMix is stale, so the output is cleared instead of being filled from
    // it.
    if (!mWritten) {
        out->clear();
        return;
    }
    out->importFromFloatPtr(mMix.data(), mFrames * mChannels);
}

} // namespace mvr::common_atoms
