// The processors of the audio delay, bend curve, slew rate, envelope follower, mix and pan atoms. Made on
// the object-manager thread, where the delay ring and the per-channel states are allocated (32-byte
// aligned); processing runs on the audio thread frame by frame, allocates nothing and locks nothing.
// Control inputs (times, amounts) are audio signals of which the first channel of each frame is read.
// The delay, bend curve, slew rate and follower work on 1, 2, 4 or 8 channels (those of their first port
// type); with any other count they write compressed silence.
#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/include/engine/vector/AlignedArrays.h"
#include "src/main/model-cpp/component/AtomProcessor.h"

#include <cstdint>

namespace mvr::common_atoms {

// Inport 0 the signal, 1 the delay time (s), 2 the mix (0 dry ... 1 wet), 3 the feedback. A ring of
// interleaved frames holds three times "max_delay_time" (read when the processor is made); the delayed
// signal is read through the 16-tap windowed sinc at a fraction of 1/1024 sample. The whole delay is at
// least 16 frames and at most what the ring holds: shorter delays keep their fraction, longer ones (and
// negative ones, at 16 frames) are clamped, never wrapped.
class AudioDelayProcessor final : public mvr::core::DynamicPortsAtomProcessor {
public:
    static constexpr unsigned MIN_WHOLE_DELAY = 16;
    static constexpr unsigned MARGIN = 32;

    AudioDelayProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    // The ring's length in floats for a rate (already shifted by the oversampling), channel count and
    // maximum delay time: the smallest power of two that holds n = frames of three times the maximum x
    // channels + 32 floats, and at least the 16 frames of the shortest delay.
    static uint32_t ringLength(int32_t rate, unsigned channels, double maxDelayTime);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &AudioDelayProcessor::processf);
    }
    void stopProcessing() override;
    void processf(engine::Context const* context);

    uint32_t getRingLength() const { return mLength; }
    uint32_t getMaxWholeDelay() const { return mMaxWholeDelay; }
    unsigned getChannels() const { return mChannels; }
    float const* ring() const { return mRing.data; }
    uint32_t getWritePosition() const { return mWrite; }

private:
    engine::float_array mRing; // mLength floats, then 4 that repeat the first 4
    uint32_t mLength = 1;
    uint32_t mWrite = 0;
    uint32_t mMaxWholeDelay = MIN_WHOLE_DELAY;
    unsigned mChannels = 0;
};

// Inport 0 the signal (0 ... 1), 1 the amount: y = u (m - h u), u = x (m - h x), m = h + 1. 0 and 1 stay.
class BendCurveAtomProcessor final : public engine::DynamicPortsProcessor {
public:
    BendCurveAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &BendCurveAtomProcessor::processf);
    }
    void processf(engine::Context const* context);

private:
    unsigned mChannels;
};

// Inport 0 the signal, 1 the rate in units per second. The first chunk after making or a stop starts at
// the signal's first frame.
class SlewRateProcessor final : public engine::DynamicPortsProcessor {
public:
    SlewRateProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &SlewRateProcessor::processf);
    }
    void stopProcessing() override;
    void processf(engine::Context const* context);

private:
    engine::float_array mState; // one per channel, rounded up to 4
    unsigned mChannels;
    bool mReset = true;
};

// Inport 0 the signal, 1 the attack time (s), 2 the release time (s): the square root of the signal's
// power smoothed with e^(-1 / (T x rate)), the attack coefficient while the power rises.
class EnvelopeFollowerProcessor final : public engine::DynamicPortsProcessor {
public:
    EnvelopeFollowerProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &EnvelopeFollowerProcessor::processf);
    }
    void processf(engine::Context const* context);

private:
    engine::float_array mPower; // one per channel, rounded up to 4
    unsigned mChannels;
    float mRate;
};

// Inports 0 and 1 the signals A and B, 2 the amount (0 A ... 1 B). Outport 0 is a proxy: silence when both
// inputs are silent, A's or B's own outport at an amount of 0 or 1, else the processor's own mix. Message
// 0 (an int32, the id of "mix_mode") switches between equal gain and equal power.
class MixAtomProcessor final : public engine::Processor {
public:
    static constexpr unsigned int MESSAGE_SET_MIX_MODE = 0;

    MixAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::Inport* getInport(unsigned int index) override;
    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mProxy : nullptr; }
    unsigned int numInports() const override { return 3; }
    unsigned int numOutports() const override { return 1; }
    void onMessage(unsigned int id, engine::Arguments const* arguments) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override;
    template <bool EQUAL_POWER, unsigned C>
    void processf(engine::Context const* context);

    bool isEqualPower() const { return mEqualPower; }
    // What the proxy outport forwards to this chunk.
    engine::Outport const* getProxyTarget() const { return mProxy.getNext(); }
    engine::AudioOutport const* getOwnOutport() const { return &mOwn; }

private:
    engine::AudioInport mA;
    engine::AudioInport mB;
    engine::AudioInport mAmount;
    engine::ProxyAudioOutport mProxy;
    engine::AudioOutport mOwn;
    unsigned mChannels;
    bool mEqualPower = false;
};

// Inport 0 the mono signal, 1 the pan (-1 left ... +1 right); two output channels with the gain
// c (1.1805121 - 0.180356 c) of c = 1 -+ pan: 1.0001561 at the centre, 1.6396 at the near side.
class PanAtomProcessor final : public engine::DynamicPortsProcessor {
public:
    PanAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &PanAtomProcessor::processf);
    }
    void processf(engine::Context const* context);
};

} // namespace mvr::common_atoms
