// The processors of the dynamics atoms (gain detector, gain computers, limiter, feedback compressor and
// the transfer function): each is made per voice from its atom's processor specification. A patch builds a
// compressor from a detector (signal to level in dB), a gain computer (level to gain) and a multiplier
// elsewhere. The transfer function and the plain gain computer run a function that does nothing; the
// gate gain computer chooses none, so the engine does not run it. Every input may be per sample or
// constant for the chunk. Times of 0 or below, and targets without a value (0 / 0), count as an
// immediate response and a gain of 1, so that no coefficient above 1 and no NaN reach the audio.
// Made on the object-manager thread; audio thread afterwards, with no allocation.
#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"

namespace mvr::core {
class EngineSharedMemoryHelperNode;
} // namespace mvr::core

namespace mvr::common_atoms {

// The ports it is made with, in order; no process function.
class DynamicsPortsProcessor : public engine::DynamicPortsProcessor {
public:
    DynamicsPortsProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override { return {}; }
};

// Inputs: 0 signal (mono or two channels), 1 attack and 2 release time in seconds, 3 the detection mode
// ("dynamics_domain": 1 mean square, else peak). Output 0: the envelope's level in dB (of the root mean
// square in mean-square mode).
class GainDetectorAtomProcessor final : public DynamicsPortsProcessor {
public:
    using DynamicsPortsProcessor::DynamicsPortsProcessor;

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &GainDetectorAtomProcessor::processf);
    }
    void processf(engine::Context const* context);
    void stopProcessing() override;
    float getEnvelope() const { return mEnvelope; }

private:
    float mEnvelope = 0;
};

// Inputs: 0 level, 1 threshold (both linear), 2 release time in seconds (first sample). Output 0: the gain,
// which falls at once to the target and recovers with the release.
class LimiterGainComputerAtomProcessor final : public DynamicsPortsProcessor {
public:
    using DynamicsPortsProcessor::DynamicsPortsProcessor;

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &LimiterGainComputerAtomProcessor::processf);
    }
    void processf(engine::Context const* context);

private:
    float mGain = 1.0f;
};

// The atom exists for its node and the node's analysis helper: its function does nothing.
class TransferFunctionAtomProcessor : public DynamicsPortsProcessor {
public:
    using DynamicsPortsProcessor::DynamicsPortsProcessor;

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &TransferFunctionAtomProcessor::processf);
    }
    void processf(engine::Context const*) {}
};

class GainComputerAtomProcessor final : public TransferFunctionAtomProcessor {
public:
    using TransferFunctionAtomProcessor::TransferFunctionAtomProcessor;
};

// Ports but no function: the engine never runs it.
class GateGainComputerAtomProcessor final : public DynamicsPortsProcessor {
public:
    using DynamicsPortsProcessor::DynamicsPortsProcessor;
};

// Inputs (dB and dB slopes): 0 level x, 1 lower threshold, 2 lower slope, 3 lower knee half-width, 4 upper
// threshold, 5 upper slope, 6 upper knee half-width. Output 0: the linear gain of the soft-knee curve.
// While the application watches the parent node's analysis helper, the range of input 0 goes into the
// helper's shared memory (two floats, minimum first) at every analysis update.
class DynamicsGainComputerAtomProcessor final : public DynamicsPortsProcessor {
public:
    static constexpr float NO_MINIMUM = 1000000.0f;
    static constexpr float NO_MAXIMUM = -1000000.0f;

    using DynamicsPortsProcessor::DynamicsPortsProcessor;

    void setParentProcessable(engine::Processable* parent) override;
    engine::Processable* getParentNode() const { return mParentNode; }
    // The helper whose shared memory shows the level; setParentProcessable takes the parent node's.
    void setAnalysisHelperNode(mvr::core::EngineSharedMemoryHelperNode* helper) { mHelper = helper; }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &DynamicsGainComputerAtomProcessor::processf);
    }
    void processf(engine::Context const* context);
    void stopProcessing() override;

    // The gain in dB of the curve at level x (the knee formulas, in single precision).
    static float gainDb(float x, float lowerThreshold, float lowerSlope, float lowerKnee, float upperThreshold,
                        float upperSlope, float upperKnee);

private:
    engine::Processable* mParentNode = nullptr;
    mvr::core::EngineSharedMemoryHelperNode* mHelper = nullptr;
    float mObservedMinimum = NO_MINIMUM;
    float mObservedMaximum = NO_MAXIMUM;
};

// Seven audio inputs (signal, threshold (linear), amount, two unused, attack and release time in seconds,
// first sample) and two audio outputs (the signal times the squared gain, the gain), each output with the
// channel count of its type in the port list it is made with. The gain follows the level after itself, towards
// amount x threshold / level + (1 - amount).
class FeedbackCompressorAtomProcessor final : public engine::FixedPortsProcessor<FeedbackCompressorAtomProcessor> {
public:
    static constexpr unsigned INPUTS = 7;
    static constexpr unsigned OUTPUTS = 2;

    FeedbackCompressorAtomProcessor(engine::ProcessorSpecification const& spec,
                                    engine::ProcessorEnvironment const& env);

    engine::Inport* getInport(unsigned int index) override { return index < INPUTS ? &mInputs[index] : nullptr; }
    engine::Outport* getOutport(unsigned int index) override { return index < OUTPUTS ? &mOutputs[index] : nullptr; }
    unsigned int numInports() const override { return INPUTS; }
    unsigned int numOutports() const override { return OUTPUTS; }
    // Mono when output 0 has one channel, else stereo.
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override;
    void processMono(engine::Context const* context);
    void processStereo(engine::Context const* context);

private:
    template <unsigned CHANNELS>
    void process(engine::Context const* context);

    float mGain = 1.0f;
    engine::AudioInport mInputs[INPUTS];
    engine::AudioOutport mOutputs[OUTPUTS];
};

} // namespace mvr::common_atoms
