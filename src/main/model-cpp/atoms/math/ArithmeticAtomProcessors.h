// The processors of the arithmetic, comparison and function atoms, and the two-operand frame that the
// bitwise logic atoms share. Each is made on the object-manager thread from the atom as it is then (its
// flags are taken there; a change of them replaces the processors) and runs on the audio thread, one
// chunk at a time, without state between chunks. Every path keeps a constant network compressed: when all
// inputs are compressed, the output is one 32-byte pattern.
#pragma once

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"

#include <cstdint>

namespace mvr::common_atoms {

// The input's buffer as a layout of `channels` reads it, or silence of `channels` when the inport is not
// connected. A full buffer of fewer channels (a one-channel second input on a compare atom of two, for
// instance) would be read past its end, so it counts as silence too; a compressed one repeats its pattern.
// Audio thread.
engine::AudioBuffer const& inputOrSilence(engine::Processor& processor, unsigned int index, unsigned int channels);

// f over the lanes of `in` into `out` (which may be `in`): the pattern of a compressed input, else every lane
// of the chunk, never fewer than the 8 slots of a pattern; out then takes in's form. Audio thread.
void applyToLanes(void (*f)(float const*, float*, int), engine::AudioBuffer& out, engine::AudioBuffer const& in,
                  uint32_t frames);

// Inputs a and b, one output, and "second_input_is_scalar" as the atom had it when the processor was made.
class ScalarCapableTwoOpAtomProcessor : public engine::FixedPortsProcessor<ScalarCapableTwoOpAtomProcessor> {
public:
    ScalarCapableTwoOpAtomProcessor(engine::ProcessorSpecification const& spec,
                                    engine::ProcessorEnvironment const& env);

    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    engine::Inport* getInport(unsigned int index) override { return index < 2 ? &mInports[index] : nullptr; }
    unsigned int numInports() const override { return 2; }
    unsigned int numOutports() const override { return 1; }

    bool isSecondInputScalar() const { return mSecondInputIsScalar != 0; }

protected:
    engine::AudioBuffer& output() const { return *mOutport.getBuffer(); }

    engine::AudioInport mInports[2];
    engine::AudioOutport mOutport;
    uint8_t mSecondInputIsScalar;
};

// One operation in the layouts the two-operand atoms choose from. Op gives `mono` (<1, 1>), `stereo`
// (<2, 2>), `scalar` (two channels by one) and `any` (the output's channel count, every lane of it), each
// as (out, a, b, frames).
template <typename Op>
class TwoOpAtomProcessor : public ScalarCapableTwoOpAtomProcessor {
public:
    using ScalarCapableTwoOpAtomProcessor::ScalarCapableTwoOpAtomProcessor;

    // Two output channels: the scalar path when the flag is set, else the stereo one; any other count the
    // mono path.
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        if (output().getChannels() == 2)
            return engine::ProcessableAndProcessFunc::of(
                this, isSecondInputScalar() ? &TwoOpAtomProcessor::processScalar : &TwoOpAtomProcessor::processStereo);
        return engine::ProcessableAndProcessFunc::of(this, &TwoOpAtomProcessor::processMono);
    }

    // One channel; a four- or eight-channel output takes the same path over all of its lanes, so that none
    // is left stale.
    void processMono(engine::Context const* context);
    void processStereo(engine::Context const* context);
    // Stereo a with a one-channel b applied to both channels.
    void processScalar(engine::Context const* context);
};

template <typename Op>
void TwoOpAtomProcessor<Op>::processMono(engine::Context const* context) {
    engine::AudioBuffer& out = output();
    unsigned int const channels = out.getChannels();
    if (channels == 0)
        return;
    engine::AudioBuffer const& a = inputOrSilence(*this, 0, channels);
    engine::AudioBuffer const& b = inputOrSilence(*this, 1, channels);
    if (channels == 1)
        Op::mono(out, a, b, context->getLen());
    else
        Op::any(out, a, b, context->getLen());
}

template <typename Op>
void TwoOpAtomProcessor<Op>::processStereo(engine::Context const* context) {
    Op::stereo(output(), inputOrSilence(*this, 0, 2), inputOrSilence(*this, 1, 2), context->getLen());
}

template <typename Op>
void TwoOpAtomProcessor<Op>::processScalar(engine::Context const* context) {
    Op::scalar(output(), inputOrSilence(*this, 0, 2), inputOrSilence(*this, 1, 1), context->getLen());
}

// The engine buffer operations of one two-operand atom in its four layouts.
using BufferOperation = void (engine::AudioBuffer::*)(engine::AudioBuffer const&, engine::AudioBuffer const&, uint32_t);

template <BufferOperation Mono, BufferOperation Stereo, BufferOperation Scalar, BufferOperation Any>
struct BufferOperations {
    static void mono(engine::AudioBuffer& out, engine::AudioBuffer const& a, engine::AudioBuffer const& b, uint32_t n) {
        (out.*Mono)(a, b, n);
    }
    static void stereo(engine::AudioBuffer& out, engine::AudioBuffer const& a, engine::AudioBuffer const& b,
                       uint32_t n) {
        (out.*Stereo)(a, b, n);
    }
    static void scalar(engine::AudioBuffer& out, engine::AudioBuffer const& a, engine::AudioBuffer const& b,
                       uint32_t n) {
        (out.*Scalar)(a, b, n);
    }
    static void any(engine::AudioBuffer& out, engine::AudioBuffer const& a, engine::AudioBuffer const& b, uint32_t n) {
        (out.*Any)(a, b, n);
    }
};

using AddOperation = BufferOperations<&engine::AudioBuffer::addTo<1, 1>, &engine::AudioBuffer::addTo<2, 2>,
                                      &engine::AudioBuffer::addTo<2, 1>, &engine::AudioBuffer::addTo>;
using SubtractOperation = BufferOperations<&engine::AudioBuffer::subTo<1, 1>, &engine::AudioBuffer::subTo<2, 2>,
                                           &engine::AudioBuffer::subTo<2, 1>, &engine::AudioBuffer::subTo>;
using MultiplyOperation = BufferOperations<&engine::AudioBuffer::mulTo<1, 1>, &engine::AudioBuffer::mulTo<2, 2>,
                                           &engine::AudioBuffer::mulTo<2, 1>, &engine::AudioBuffer::mulTo>;
using MinOperation = BufferOperations<&engine::AudioBuffer::minTo<1, 1>, &engine::AudioBuffer::minTo<2, 2>,
                                      &engine::AudioBuffer::minTo<2, 1>, &engine::AudioBuffer::minTo>;
using MaxOperation = BufferOperations<&engine::AudioBuffer::maxTo<1, 1>, &engine::AudioBuffer::maxTo<2, 2>,
                                      &engine::AudioBuffer::maxTo<2, 1>, &engine::AudioBuffer::maxTo>;

// a times the reciprocal estimate of b: no division anywhere, so 1 / 0 is +inf and 0 / 0 NaN (but a
// compressed zero dividend gives compressed zero, as the buffer multiplication treats one). The estimate
// lands in the output (compressed exactly when b is), which a then multiplies in place; with a one-channel
// b the estimate needs a buffer of its own, on the stack.
struct DivideOperation {
    static void mono(engine::AudioBuffer& out, engine::AudioBuffer const& a, engine::AudioBuffer const& b, uint32_t n) {
        any(out, a, b, n);
    }
    static void stereo(engine::AudioBuffer& out, engine::AudioBuffer const& a, engine::AudioBuffer const& b,
                       uint32_t n) {
        any(out, a, b, n);
    }
    static void scalar(engine::AudioBuffer& out, engine::AudioBuffer const& a, engine::AudioBuffer const& b,
                       uint32_t n);
    static void any(engine::AudioBuffer& out, engine::AudioBuffer const& a, engine::AudioBuffer const& b, uint32_t n);
};

class AddProcessor final : public TwoOpAtomProcessor<AddOperation> {
public:
    using TwoOpAtomProcessor::TwoOpAtomProcessor;
};

class SubtractProcessor final : public TwoOpAtomProcessor<SubtractOperation> {
public:
    using TwoOpAtomProcessor::TwoOpAtomProcessor;
};

class MultiplyProcessor final : public TwoOpAtomProcessor<MultiplyOperation> {
public:
    using TwoOpAtomProcessor::TwoOpAtomProcessor;
};

class DivideAtomProcessor final : public TwoOpAtomProcessor<DivideOperation> {
public:
    using TwoOpAtomProcessor::TwoOpAtomProcessor;
};

class MinProcessor final : public TwoOpAtomProcessor<MinOperation> {
public:
    using TwoOpAtomProcessor::TwoOpAtomProcessor;
};

class MaxProcessor final : public TwoOpAtomProcessor<MaxOperation> {
public:
    using TwoOpAtomProcessor::TwoOpAtomProcessor;
};

// a REL b as a lane mask (all bits set where the relation holds), both inputs in the output's layout: the
// inherited "second_input_is_scalar" plays no part here.
class CompareProcessor final : public engine::FixedPortsProcessor<CompareProcessor> {
public:
    // Message 0: the comparison's id (int32).
    static constexpr unsigned int MESSAGE_SET_COMPARISON = 0;

    CompareProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    engine::Inport* getInport(unsigned int index) override { return index < 2 ? &mInports[index] : nullptr; }
    unsigned int numInports() const override { return 2; }
    unsigned int numOutports() const override { return 1; }
    void onMessage(unsigned int id, engine::Arguments const* arguments) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &CompareProcessor::processf);
    }

    int32_t getComparison() const { return mComparison; }
    void processf(engine::Context const* context);

private:
    engine::AudioInport mInports[2];
    engine::AudioOutport mOutport;
    int32_t mComparison;
};

// One input, one output of the same layout; the function is F::apply(out, in, frames).
template <typename F>
class OneInputAtomProcessor : public engine::FixedPortsProcessor<OneInputAtomProcessor<F>> {
public:
    OneInputAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env)
        : engine::FixedPortsProcessor<OneInputAtomProcessor<F>>(spec),
          mOutport(spec.actualBufferSize(env), spec.outPorts().numChannels(0)) {}

    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    engine::Inport* getInport(unsigned int index) override { return index == 0 ? &mInport : nullptr; }
    unsigned int numInports() const override { return 1; }
    unsigned int numOutports() const override { return 1; }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &OneInputAtomProcessor::processf);
    }

    void processf(engine::Context const* context);

private:
    engine::AudioInport mInport;
    engine::AudioOutport mOutport;
};

template <typename F>
void OneInputAtomProcessor<F>::processf(engine::Context const* context) {
    engine::AudioBuffer& out = *mOutport.getBuffer();
    if (out.getChannels() == 0)
        return;
    F::apply(out, inputOrSilence(*this, 0, out.getChannels()), context->getLen());
}

// The sign bit cleared: -0 gives +0, NaN stays NaN.
struct AbsFunction {
    static void apply(engine::AudioBuffer& out, engine::AudioBuffer const& in, uint32_t frames);
};
struct ReciprocalFunction {
    static void apply(engine::AudioBuffer& out, engine::AudioBuffer const& in, uint32_t frames);
};
// The 21-bit transcendental functions over at least 8 values, so that a compressed pattern is computed
// whole; arguments outside a function's domain give its special values.
struct ExponentialFunction {
    static void apply(engine::AudioBuffer& out, engine::AudioBuffer const& in, uint32_t frames);
};
struct LogarithmFunction {
    static void apply(engine::AudioBuffer& out, engine::AudioBuffer const& in, uint32_t frames);
};
struct SineFunction {
    static void apply(engine::AudioBuffer& out, engine::AudioBuffer const& in, uint32_t frames);
};
struct TanhFunction {
    static void apply(engine::AudioBuffer& out, engine::AudioBuffer const& in, uint32_t frames);
};

class AbsProcessor final : public OneInputAtomProcessor<AbsFunction> {
public:
    using OneInputAtomProcessor::OneInputAtomProcessor;
};

class ReciprocalProcessor final : public OneInputAtomProcessor<ReciprocalFunction> {
public:
    using OneInputAtomProcessor::OneInputAtomProcessor;
};

class ExponentialProcessor final : public OneInputAtomProcessor<ExponentialFunction> {
public:
    using OneInputAtomProcessor::OneInputAtomProcessor;
};

class LogarithmProcessor final : public OneInputAtomProcessor<LogarithmFunction> {
public:
    using OneInputAtomProcessor::OneInputAtomProcessor;
};

class SineProcessor final : public OneInputAtomProcessor<SineFunction> {
public:
    using OneInputAtomProcessor::OneInputAtomProcessor;
};

class TanhProcessor final : public OneInputAtomProcessor<TanhFunction> {
public:
    using OneInputAtomProcessor::OneInputAtomProcessor;
};

// Three inputs, one output of the same layout; the operation is F::apply(out, in0, in1, in2, frames).
template <typename F>
class ThreeInputAtomProcessor : public engine::FixedPortsProcessor<ThreeInputAtomProcessor<F>> {
public:
    ThreeInputAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env)
        : engine::FixedPortsProcessor<ThreeInputAtomProcessor<F>>(spec),
          mOutport(spec.actualBufferSize(env), spec.outPorts().numChannels(0)) {}

    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    engine::Inport* getInport(unsigned int index) override { return index < 3 ? &mInports[index] : nullptr; }
    unsigned int numInports() const override { return 3; }
    unsigned int numOutports() const override { return 1; }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &ThreeInputAtomProcessor::processf);
    }

    void processf(engine::Context const* context) {
        engine::AudioBuffer& out = *mOutport.getBuffer();
        unsigned int const channels = out.getChannels();
        if (channels == 0)
            return;
        F::apply(out, inputOrSilence(*this, 0, channels), inputOrSilence(*this, 1, channels),
                 inputOrSilence(*this, 2, channels), context->getLen());
    }

private:
    engine::AudioInport mInports[3];
    engine::AudioOutport mOutport;
};

// min(max(value, lower), upper): crossed bounds give the upper one.
struct LimitRangeOperation {
    static void apply(engine::AudioBuffer& out, engine::AudioBuffer const& value, engine::AudioBuffer const& lower,
                      engine::AudioBuffer const& upper, uint32_t frames);
};

class LimitRangeProcessor final : public ThreeInputAtomProcessor<LimitRangeOperation> {
public:
    using ThreeInputAtomProcessor::ThreeInputAtomProcessor;
};

// in0 + in1 x in2 + in3 x in4 + ...: the ports are those it is made with (1 + 2 x "multiplier_pairs"
// inputs); an even number of inputs leaves the last one without effect.
class MultiplyAddProcessor final : public engine::DynamicPortsProcessor {
public:
    MultiplyAddProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &MultiplyAddProcessor::processf);
    }
    void processf(engine::Context const* context);
};

} // namespace mvr::common_atoms
