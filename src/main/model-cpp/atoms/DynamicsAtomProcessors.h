// The processors of the dynamics atoms (gain detector, gain computers, limiter, feedback compressor and
// the transfer function), as far as their ports go: each is made per voice from its atom's processor
// specification. The transfer function and the plain gain computer run a function that does nothing; the
// gate gain computer chooses none, so the engine does not run it; the gain detector, the dynamics gain
// computer, the limiter and the feedback compressor do not compute their signals yet and choose no
// function either. Made on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"

namespace mvr::common_atoms {

// The ports its specification lists, in order; no process function.
class DynamicsPortsProcessor : public engine::DynamicPortsProcessor {
public:
    DynamicsPortsProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override { return {}; }
};

class GainDetectorAtomProcessor final : public DynamicsPortsProcessor {
public:
    using DynamicsPortsProcessor::DynamicsPortsProcessor;
};

class LimiterGainComputerAtomProcessor final : public DynamicsPortsProcessor {
public:
    using DynamicsPortsProcessor::DynamicsPortsProcessor;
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

// Keeps its parent, the atom's node, through which it reaches the node's analysis helper.
class DynamicsGainComputerAtomProcessor final : public DynamicsPortsProcessor {
public:
    using DynamicsPortsProcessor::DynamicsPortsProcessor;

    void setParentProcessable(engine::Processable* parent) override;
    engine::Processable* getParentNode() const { return mParentNode; }

private:
    engine::Processable* mParentNode = nullptr;
};

// Seven audio inputs (signal, threshold, amount, two unused, attack, release) and two audio outputs (the
// signal, the gain), each output with the channel count of its type in the specification.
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
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override { return {}; }

private:
    engine::AudioInport mInputs[INPUTS];
    engine::AudioOutport mOutputs[OUTPUTS];
};

} // namespace mvr::common_atoms
