// The processors of the frequency shifter, stereo width, noise, interleave, deinterleave, multiplexer
// and velocity amp multiplier atoms. Made on the object-manager thread (where the noise seed is drawn and
// the shifter's filters allocated); processing runs on the audio thread with its temporaries on the stack,
// allocates nothing and handles no messages. Compressed inputs keep outputs compressed where the
// operation allows.
#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/dsp/HalfrateStereo.h"
#include "src/main/cpp/dsp/QuadratureOscillator.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"

#include <alloca.h>
#include <cstdint>
#include <cstdlib>

// A one-use audio buffer of `frames` x `channels` on the caller's stack (32-byte aligned); audio thread.
#define QUENDA_STACK_AUDIO_BUFFER(name, frames, channels)                                                              \
    engine::AudioBuffer* name = engine::AudioBuffer::createOnStack(                                                    \
        (frames), (channels),                                                                                          \
        reinterpret_cast<void*>(                                                                                       \
            (reinterpret_cast<uintptr_t>(alloca(engine::AudioBuffer::getRequiredTotalSize((frames), (channels)) +      \
                                                engine::AudioBuffer::MIN_BLOCK_SIZE + 31)) +                           \
             31) &                                                                                                     \
            ~uintptr_t(31)))

namespace mvr::common_atoms {

// Inport 0 the signal, 1 the shift in Hz (first frame; one per channel in stereo); a single-sideband shift
// by the Weaver method: the signal times carrier A at pi/2 - min(w, 0), both products low-passed at a
// quarter of the rate, times carrier B at pi/2 + max(w, 0), summed.
class FrequencyShifterAtomProcessor final : public engine::DynamicPortsProcessor {
public:
    FrequencyShifterAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override;
    template <bool STEREO>
    void processf(engine::Context const* context);

    engine::QuadratureOscillator const& carrierA() const { return mCarrierA; }
    engine::QuadratureOscillator const& carrierB() const { return mCarrierB; }

private:
    engine::QuadratureOscillator mCarrierA;
    engine::QuadratureOscillator mCarrierB;
    engine::HalfrateStereo mInPhaseFilter;
    engine::HalfrateStereo mQuadratureFilter;
};

// Inport 0 the stereo signal, 1 the width (0 mono, 1 as it is, 2 twice the side signal).
class StereoWidthAtomProcessor final : public engine::FixedPortsProcessor<StereoWidthAtomProcessor> {
public:
    StereoWidthAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::Inport* getInport(unsigned int index) override;
    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    unsigned int numInports() const override { return 2; }
    unsigned int numOutports() const override { return 1; }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &StereoWidthAtomProcessor::processf);
    }
    void processf(engine::Context const* context);

private:
    engine::AudioInport mSignal;
    engine::AudioInport mWidth;
    engine::AudioOutport mOutport;
};

// Uniform noise in [-1, 1], from a seed of its own drawn from rand() when it is made.
class NoiseProcessor final : public engine::FixedPortsProcessor<NoiseProcessor> {
public:
    NoiseProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::Inport* getInport(unsigned int) override { return nullptr; }
    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    unsigned int numInports() const override { return 0; }
    unsigned int numOutports() const override { return 1; }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &NoiseProcessor::processf);
    }
    void processf(engine::Context const* context);

    uint32_t getSeed() const { return mSeed; }

private:
    engine::AudioOutport mOutport;
    uint32_t mSeed;
};

// C one-channel inputs into one C-channel output: channel k is input k.
class InterleaveProcessor final : public engine::DynamicPortsProcessor {
public:
    InterleaveProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &InterleaveProcessor::processf);
    }
    void processf(engine::Context const* context);
};

// One C-channel input into C one-channel outputs: output k is channel k.
class DeinterleaveProcessor final : public engine::DynamicPortsProcessor {
public:
    DeinterleaveProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &DeinterleaveProcessor::processf);
    }
    void processf(engine::Context const* context);
};

// Input 0: the integer selector; inputs 1 ... N: audio; one output. Selector k passes input k + 1, sample
// accurately when the selector changes inside the chunk; a selector outside 0 ... N - 1 or an input with
// nothing connected gives silence.
class MultiplexerAtomProcessor final : public engine::DynamicPortsProcessor {
public:
    MultiplexerAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &MultiplexerAtomProcessor::processf);
    }
    void processf(engine::Context const* context);
};

// Inport 0 the signal, 1 the velocity (0 ... 1), 2 the range in dB: the signal times
// 10^((velocity - 1) x range / 20).
class VelocityAmpMultiplierAtomProcessor final
    : public engine::FixedPortsProcessor<VelocityAmpMultiplierAtomProcessor> {
public:
    VelocityAmpMultiplierAtomProcessor(engine::ProcessorSpecification const& spec,
                                       engine::ProcessorEnvironment const& env);

    engine::Inport* getInport(unsigned int index) override;
    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    unsigned int numInports() const override { return 3; }
    unsigned int numOutports() const override { return 1; }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &VelocityAmpMultiplierAtomProcessor::processf);
    }
    void processf(engine::Context const* context);

private:
    engine::AudioInport mSignal;
    engine::AudioInport mVelocity;
    engine::AudioInport mRange;
    engine::AudioOutport mOutport;
};

} // namespace mvr::common_atoms
