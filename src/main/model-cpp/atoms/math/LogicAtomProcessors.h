// The processors of the logic atoms and of two small converters. Boolean signals are float buffers whose
// lanes are all ones (true) or all zeros (false); the bitwise processors work on the raw 32-bit patterns,
// so they act on any float data. Made on the object-manager thread, run on the audio thread; only the
// integer-to-boolean processor keeps state between chunks.
#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/model-cpp/atoms/math/ArithmeticAtomProcessors.h"

namespace engine {
class DiscreteParameterOutport;
class EventInport;
} // namespace engine

namespace mvr::common_atoms {

using AndOperation = BufferOperations<&engine::AudioBuffer::ANDTo<1, 1>, &engine::AudioBuffer::ANDTo<2, 2>,
                                      &engine::AudioBuffer::ANDTo<2, 1>, &engine::AudioBuffer::ANDTo>;
using OrOperation = BufferOperations<&engine::AudioBuffer::ORTo<1, 1>, &engine::AudioBuffer::ORTo<2, 2>,
                                     &engine::AudioBuffer::ORTo<2, 1>, &engine::AudioBuffer::ORTo>;
using XorOperation = BufferOperations<&engine::AudioBuffer::XORTo<1, 1>, &engine::AudioBuffer::XORTo<2, 2>,
                                      &engine::AudioBuffer::XORTo<2, 1>, &engine::AudioBuffer::XORTo>;

class AndAtomProcessor final : public TwoOpAtomProcessor<AndOperation> {
public:
    using TwoOpAtomProcessor::TwoOpAtomProcessor;
};

class OrAtomProcessor final : public TwoOpAtomProcessor<OrOperation> {
public:
    using TwoOpAtomProcessor::TwoOpAtomProcessor;
};

class XorAtomProcessor final : public TwoOpAtomProcessor<XorOperation> {
public:
    using TwoOpAtomProcessor::TwoOpAtomProcessor;
};

// True and false swap: every bit of every lane complemented.
struct NotFunction {
    static void apply(engine::AudioBuffer& out, engine::AudioBuffer const& in, uint32_t frames);
};

class NotAtomProcessor final : public OneInputAtomProcessor<NotFunction> {
public:
    using OneInputAtomProcessor::OneInputAtomProcessor;
};

// Per lane (in2 AND in1) OR (in0 AND NOT in2): the second input where the third is true, else the first.
struct SelectOperation {
    static void apply(engine::AudioBuffer& out, engine::AudioBuffer const& in0, engine::AudioBuffer const& in1,
                      engine::AudioBuffer const& in2, uint32_t frames);
};

class SelectAtomProcessor final : public ThreeInputAtomProcessor<SelectOperation> {
public:
    using ThreeInputAtomProcessor::ThreeInputAtomProcessor;
};

// Integer value events as boolean value events (non-zero is true). A value that stands before the chunk (a
// negative time) is passed on only until the first record has been written: the start state once, after
// that only the changes.
class IntToBoolAtomProcessor final : public engine::DynamicPortsProcessor {
public:
    IntToBoolAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &IntToBoolAtomProcessor::processf);
    }
    void processf(engine::Context const* context);

    bool isFirstWrite() const { return mFirstWrite; }

private:
    engine::EventInport* mInput = nullptr;
    engine::DiscreteParameterOutport* mOutput = nullptr;
    bool mFirstWrite = true;
};

// out = 1 + 20 log10(clamp(x, g, 1)) / R with g = 10^(-R / 20), R = "range_in_decibels": 0 at -R dB and below,
// 1 at amplitude 1 and above. Port pair i maps input i to output i.
class LinearToRangedLogAtomProcessor final : public engine::DynamicPortsProcessor {
public:
    LinearToRangedLogAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &LinearToRangedLogAtomProcessor::processf);
    }
    void processf(engine::Context const* context);

    float getRange() const { return mRange; }

private:
    float mRange;
};

// A length in beats as seconds at the tempo of the chunk's first sample.
class BeattimeToTimeAtomProcessor final : public engine::DynamicPortsProcessor {
public:
    BeattimeToTimeAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &BeattimeToTimeAtomProcessor::processf);
    }
    void processf(engine::Context const* context);
};

} // namespace mvr::common_atoms
