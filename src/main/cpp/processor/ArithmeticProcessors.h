/*
 * Declares processors whose operation is a template argument, plus one for multiply-add, and gives
 * each combination in use a named subclass. A processor owns its ports and hands them out by
 * index; chooseProcessFunc binds processf, which then reads the inport buffers and fills the
 * outport buffer once per call. The templates' processf bodies live in the source file with
 * explicit instantiations, so a new combination needs a line there as well as a class here.
 */
#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"

namespace engine {

// The arithmetic and function processors: one operation or elementary function per sample of audio-rate
// signals, keeping the compressed (constant) form wherever all operands are compressed. The suffix of a
// two-operand member names the channel counts of inport 0 and inport 1 (21: stereo by mono). No member
// keeps state between blocks or handles messages. processf runs on the audio thread.

enum class AudioOperation { Add, Subtract, Multiply, Min, Max };

// C and D are the channel counts of inport 0 and inport 1; they choose the kernel when the
// template is compiled.
template <AudioOperation Op, unsigned C, unsigned D>
class AudioOperationProcessor : public FixedPortsProcessor<AudioOperationProcessor<Op, C, D>> {
public:
    // The output's channel count comes from the specification and has to agree with C, because
    // processf picks its kernel by C and D without looking at the buffer.
    AudioOperationProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env)
        : FixedPortsProcessor<AudioOperationProcessor<Op, C, D>>(spec),
          mOutport(spec.actualBufferSize(env), spec.outPorts().numChannels(0)) {}

    // Points at a member, so the result is valid only as long as the processor lives; an index
    // past the last port gives null.
    Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    ProcessableAndProcessFunc chooseProcessFunc(ProcessableOptions*) override {
        // processf is not virtual: a subclass that defined its own would not be called unless it
        // overrode chooseProcessFunc as well.
        return ProcessableAndProcessFunc::of(this, &AudioOperationProcessor::processf);
    }
    Inport* getInport(unsigned int index) override { return index < 2 ? &mInports[index] : nullptr; }
    // Has to match the bound in getInport, or a caller counting ports would meet null or miss one.
    unsigned int numInports() const override { return 2; }
    unsigned int numOutports() const override { return 1; }

    void processf(Context const* context);

private:
    // Index 0 is the left operand, which matters for Subtract.
    AudioInport mInports[2];
    AudioOutport mOutport;
};

// x0 * x1 + x2.
class MultiplyAddProcessor : public FixedPortsProcessor<MultiplyAddProcessor> {
public:
    // Not a template: maddTo gets only the three buffers and the frame count, so no channel counts
    // are fixed at compile time.
    MultiplyAddProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env);

    Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    ProcessableAndProcessFunc chooseProcessFunc(ProcessableOptions*) override {
        return ProcessableAndProcessFunc::of(this, &MultiplyAddProcessor::processf);
    }
    Inport* getInport(unsigned int index) override { return index < 3 ? &mInports[index] : nullptr; }
    unsigned int numInports() const override { return 3; }
    unsigned int numOutports() const override { return 1; }

    void processf(Context const* context);

private:
    AudioInport mInports[3];
    AudioOutport mOutport;
};

// The powers take a separate path in processf. Another value added here needs a branch in
// runFunction, or it would be computed as a logarithm, and an instantiation in the source file.
enum class AudioFunction { Pow2, Pow3, Pow4, Sin, Cos, Tan, ArcTan, Sinh, Cosh, Tanh, Exp, Log };

// Needs no channel counts as arguments, because every value is treated alike whatever its channel:
// apart from the powers, processf runs over 64 stereo frames as 128 values in a row.
template <AudioFunction F>
class AudioFunctionProcessor : public FixedPortsProcessor<AudioFunctionProcessor<F>> {
public:
    AudioFunctionProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env)
        : FixedPortsProcessor<AudioFunctionProcessor<F>>(spec),
          mOutport(spec.actualBufferSize(env), spec.outPorts().numChannels(0)) {}

    Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    ProcessableAndProcessFunc chooseProcessFunc(ProcessableOptions*) override {
        return ProcessableAndProcessFunc::of(this, &AudioFunctionProcessor::processf);
    }
    Inport* getInport(unsigned int index) override { return index == 0 ? &mInport : nullptr; }
    unsigned int numInports() const override { return 1; }
    unsigned int numOutports() const override { return 1; }

    void processf(Context const* context);

private:
    AudioInport mInport;
    AudioOutport mOutport;
};

// This and the classes below add nothing but the inherited constructor; being final, they leave
// all behaviour to the templates.
class AdditionProcessor11 final : public AudioOperationProcessor<AudioOperation::Add, 1, 1> {
public:
    using AudioOperationProcessor::AudioOperationProcessor;
};

class AdditionProcessor22 final : public AudioOperationProcessor<AudioOperation::Add, 2, 2> {
public:
    using AudioOperationProcessor::AudioOperationProcessor;
};

// Inport 1 is added to both sides: (0.5, 0.25) and 0.25 give (0.75, 0.5).
class AdditionProcessor21 final : public AudioOperationProcessor<AudioOperation::Add, 2, 1> {
public:
    using AudioOperationProcessor::AudioOperationProcessor;
};

class SubtractionProcessor11 final : public AudioOperationProcessor<AudioOperation::Subtract, 1, 1> {
public:
    using AudioOperationProcessor::AudioOperationProcessor;
};

class SubtractionProcessor22 final : public AudioOperationProcessor<AudioOperation::Subtract, 2, 2> {
public:
    using AudioOperationProcessor::AudioOperationProcessor;
};

// The mono signal is what gets subtracted. Swapping the inports is no substitute for mono minus
// stereo, which has no class here.
class SubtractionProcessor21 final : public AudioOperationProcessor<AudioOperation::Subtract, 2, 1> {
public:
    using AudioOperationProcessor::AudioOperationProcessor;
};

class MultiplicationProcessor11 final : public AudioOperationProcessor<AudioOperation::Multiply, 1, 1> {
public:
    using AudioOperationProcessor::AudioOperationProcessor;
};

class MultiplicationProcessor22 final : public AudioOperationProcessor<AudioOperation::Multiply, 2, 2> {
public:
    using AudioOperationProcessor::AudioOperationProcessor;
};

// The one stereo by mono class that uses a member of AudioBuffer, mulTo<2, 1>, instead of the loop
// in the source file.
class MultiplicationProcessor21 final : public AudioOperationProcessor<AudioOperation::Multiply, 2, 1> {
public:
    using AudioOperationProcessor::AudioOperationProcessor;
};

class MinProcessor11 final : public AudioOperationProcessor<AudioOperation::Min, 1, 1> {
public:
    using AudioOperationProcessor::AudioOperationProcessor;
};

class MinProcessor22 final : public AudioOperationProcessor<AudioOperation::Min, 2, 2> {
public:
    using AudioOperationProcessor::AudioOperationProcessor;
};

// The mono signal acts as a common upper limit: (0.8, 0.3) with 0.5 gives (0.5, 0.3).
class MinProcessor21 final : public AudioOperationProcessor<AudioOperation::Min, 2, 1> {
public:
    using AudioOperationProcessor::AudioOperationProcessor;
};

class MaxProcessor11 final : public AudioOperationProcessor<AudioOperation::Max, 1, 1> {
public:
    using AudioOperationProcessor::AudioOperationProcessor;
};

class MaxProcessor22 final : public AudioOperationProcessor<AudioOperation::Max, 2, 2> {
public:
    using AudioOperationProcessor::AudioOperationProcessor;
};

// Here the mono signal is a common lower limit: (0.8, 0.3) with 0.5 gives (0.8, 0.5).
class MaxProcessor21 final : public AudioOperationProcessor<AudioOperation::Max, 2, 1> {
public:
    using AudioOperationProcessor::AudioOperationProcessor;
};

// The three power classes differ only in the exponent handed to powerOfTo, here 2.
class Pow2Processor final : public AudioFunctionProcessor<AudioFunction::Pow2> {
public:
    using AudioFunctionProcessor::AudioFunctionProcessor;
};

class Pow3Processor final : public AudioFunctionProcessor<AudioFunction::Pow3> {
public:
    using AudioFunctionProcessor::AudioFunctionProcessor;
};

class Pow4Processor final : public AudioFunctionProcessor<AudioFunction::Pow4> {
public:
    using AudioFunctionProcessor::AudioFunctionProcessor;
};

// From here on the classes go through runFunction, which handles at least 8 values per call.
class SinProcessor final : public AudioFunctionProcessor<AudioFunction::Sin> {
public:
    using AudioFunctionProcessor::AudioFunctionProcessor;
};

class CosProcessor final : public AudioFunctionProcessor<AudioFunction::Cos> {
public:
    using AudioFunctionProcessor::AudioFunctionProcessor;
};

class TanProcessor final : public AudioFunctionProcessor<AudioFunction::Tan> {
public:
    using AudioFunctionProcessor::AudioFunctionProcessor;
};

class ArcTanProcessor final : public AudioFunctionProcessor<AudioFunction::ArcTan> {
public:
    using AudioFunctionProcessor::AudioFunctionProcessor;
};

class SinhProcessor final : public AudioFunctionProcessor<AudioFunction::Sinh> {
public:
    using AudioFunctionProcessor::AudioFunctionProcessor;
};

class CoshProcessor final : public AudioFunctionProcessor<AudioFunction::Cosh> {
public:
    using AudioFunctionProcessor::AudioFunctionProcessor;
};

class TanhProcessor final : public AudioFunctionProcessor<AudioFunction::Tanh> {
public:
    using AudioFunctionProcessor::AudioFunctionProcessor;
};

class ExpProcessor final : public AudioFunctionProcessor<AudioFunction::Exp> {
public:
    using AudioFunctionProcessor::AudioFunctionProcessor;
};

class LogProcessor final : public AudioFunctionProcessor<AudioFunction::Log> {
public:
    using AudioFunctionProcessor::AudioFunctionProcessor;
};

} // namespace engine
