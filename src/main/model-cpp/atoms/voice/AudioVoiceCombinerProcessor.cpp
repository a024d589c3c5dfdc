/*
 * Mixes the awake voices and ends those that were released or whose gate closed. For each chunk
 * processf opens the mix, adds each voice either at full level or through fadeVoice, and closes
 * the mix. A fade can span many chunks: its level is kept per voice in mFadeGains and its position
 * as a stamp in the module's voice mask.
 */
#include "src/main/model-cpp/atoms/voice/AudioVoiceCombinerProcessor.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/EventInport.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/atoms/voice/AudioVoiceCombinerAtom.h"
#include "src/main/model-cpp/component/AbstractAtomNode.h"
#include "src/main/model-cpp/component/GenericModuleNodeVoiceMask.h"
#include "src/main/model-cpp/component/RootGenericModuleNode.h"

#include <algorithm>

namespace mvr::common_atoms {

using mvr::core::SleepState;

AudioVoiceCombinerProcessor::AudioVoiceCombinerProcessor(engine::ProcessorSpecification const& spec,
                                                         engine::ProcessorEnvironment const& env)
    : AudioVoiceMixProcessor(spec, env), mFadeGains(numVoices(), 1.0f) {
    // Starting values come from the atom; later changes arrive through onMessage.
    if (auto const* atom = dynamic_cast<AudioVoiceCombinerAtom const*>(spec.getComponent())) {
        mGateIsAudio = atom->getGateIsAudio();
        mFadeOutTime = atom->getFadeOutTime();
    }
    if (spec.numInPorts() >= 2)
        mGatePortType = spec.inPorts()[1];
    mGateSamples.assign(size_t(spec.actualBufferSize(env)) * 8 + engine::AudioBuffer::PATTERN_SLOTS, 0.0f);
}

void AudioVoiceCombinerProcessor::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (arguments == nullptr || arguments->getCount() < 1)
        return;
    if (message == AudioVoiceCombinerAtom::SET_FADE_OUT_TIME)
        mFadeOutTime = arguments->getInt(0);
    else if (message == AudioVoiceCombinerAtom::SET_GATE_IS_AUDIO)
        mGateIsAudio = arguments->getBool(0);
}

bool AudioVoiceCombinerProcessor::isTrueMono() const {
    mvr::core::AbstractAtomNode* node = getNode();
    auto const* root = node ? dynamic_cast<mvr::core::RootGenericModuleNode const*>(node->getParent()) : nullptr;
    // Without a node, or under a parent that is not a root module, the answer is true, and
    // processf then ignores the gates.
    return root == nullptr || root->isTrueMono();
}

// Without a gate port a voice never ends this way, but a gate port that is unconnected or has no
// events counts as closed.
bool AudioVoiceCombinerProcessor::hasGateEnded(unsigned int voice, unsigned int frames) {
    if (numInports() < 2)
        return false;
    engine::Inport* gate = getVoiceInport(1, voice);
    if (auto* audio = dynamic_cast<engine::AudioInport*>(gate)) {
        engine::AudioBuffer const* buffer = audio->isConnected() ? audio->getBuffer() : nullptr;
        if (buffer == nullptr)
            return true;
        if (mGateIsAudio)
            return buffer->isQuiet(frames);
        // Read as a value: the level of the chunk's last frame.
        float* samples = mGateSamples.data();
        buffer->expandTo(samples, frames * buffer->getChannels());
        // Only the first channel counts: with 64 frames of 2 channels this reads sample 126.
        return frames == 0 || samples[size_t(frames - 1) * buffer->getChannels()] == 0.0f;
    }
    auto* events = dynamic_cast<engine::EventInport*>(gate);
    engine::EventBufferBase const* buffer = events && events->isConnected() ? events->getEventBuffer() : nullptr;
    if (buffer == nullptr || buffer->getCount() == 0)
        return true;
    // The current value is the last record's.
    void const* record = buffer->getRecord(buffer->getCount() - 1u);
    // The port type tells which event struct the record is. An unlisted type leaves the voice
    // running.
    switch (mGatePortType) {
    case 25:
    case 19:
        return !static_cast<engine::BoolEvent const*>(record)->value;
    case 13:
    case 24:
        return static_cast<engine::IntEvent const*>(record)->value == 0;
    case 9:
        return static_cast<engine::FloatEvent const*>(record)->value == 0.0f;
    default:
        return false;
    }
}

void AudioVoiceCombinerProcessor::fadeVoice(unsigned int voice, engine::AudioBuffer const* input, unsigned int frames,
                                            double sampleRate) {
    int const milliseconds = std::clamp<int32_t>(mFadeOutTime, MIN_FADE_OUT_MS, MAX_FADE_OUT_MS);
    // Gain change per frame, below zero: 10 ms at 48000 Hz gives -1/480.
    float const step = float(-1.0 / (double(milliseconds) * 0.001 * sampleRate));
    mvr::core::GenericModuleNodeVoiceMask* mask = voiceMask();
    int32_t const stamp = mask ? mask->getStamp(int(voice)) : 0;
    float& gain = mFadeGains[voice];
    // A stamp of zero or less puts the release that many frames ahead. With -100 and a step of
    // -1/480 the gain starts near 1.21, and the clamp below holds the envelope at 1 until frame
    // 96, ENVELOPE_LEAD frames before the release.
    if (stamp <= 0)
        gain = 1.0f - float(-stamp) * step;
    float const g = gain;
    float* env = envelope();
    for (unsigned int k = 0; k < frames; ++k)
        env[k] = std::clamp(g + float(int(k) + ENVELOPE_LEAD) * step, 0.0f, 1.0f);
    // A voice without input still moves its fade on, so that it falls asleep too.
    if (input != nullptr)
        addToMix(*input, env);
    gain = g + float(frames) * step;
    if (mask == nullptr)
        return;
    // Counts towards and past the release: -100 becomes -36 after 64 frames. Once it is positive,
    // the gain continues from the stored value.
    mask->setStamp(int(voice), stamp + int32_t(frames));
    if (gain <= 0.0f) {
        mask->setSleepState(int(voice), SleepState::Sleeping);
        // Back to zero, so that the voice's next fade starts from full gain.
        mask->setStamp(int(voice), 0);
    }
}

void AudioVoiceCombinerProcessor::processf(engine::Context const* context) {
    unsigned int const frames = context->getLen();
    bool const trueMono = isTrueMono();
    beginMix(frames);
    for (unsigned int v = 0; v < numVoices(); ++v) {
        SleepState const state = voiceState(int(v));
        if (state == SleepState::Sleeping)
            continue;
        engine::AudioBuffer const* input = voiceInput(0, v);
        bool const released = state == SleepState::Releasing;
        // A released voice fades in a true-mono module too; only the gate is ignored there.
        if (trueMono && !released) {
            if (input != nullptr)
                addToMix(*input, nullptr);
            continue;
        }
        if (!released && !hasGateEnded(v, frames)) {
            // If the gate reopens during a fade, the stamp may still be positive and would not
            // restart the gain, so it is restored here.
            mFadeGains[v] = 1.0f;
            if (input != nullptr)
                addToMix(*input, nullptr);
            continue;
        }
        fadeVoice(v, input, frames, context->getSampleRate());
    }
    endMix();
}

} // namespace mvr::common_atoms
