/*
 * Computes blocks of arithmetic between audio signals and of elementary functions on one signal.
 * Template arguments pick the kernel at compile time: the operations go to members of the output
 * AudioBuffer, except that stereo with mono has its own loop here for all but multiplication, and
 * the functions other than powers call vector routines. A compressed buffer stands for a constant
 * signal by a short pattern, so code here that writes samples itself must finish with afterWrite
 * or afterFullWrite to record which form the output has.
 */
#include "src/main/cpp/processor/ArithmeticProcessors.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/include/engine/vector/VectorMath.h"

#include <algorithm>

namespace engine {

namespace {

// The last branch takes whatever is not tested above, so a new operation needs its own branch or
// it becomes a maximum. If either value is NaN, std::min and std::max return a.
template <AudioOperation Op>
inline float apply(float a, float b) {
    if constexpr (Op == AudioOperation::Add)
        return a + b;
    else if constexpr (Op == AudioOperation::Subtract)
        return a - b;
    else if constexpr (Op == AudioOperation::Multiply)
        return a * b;
    else if constexpr (Op == AudioOperation::Min)
        return std::min(a, b);
    else
        return std::max(a, b);
}

// (L op b, R op b) per frame; two compressed inputs give a compressed output.
template <AudioOperation Op>
void stereoByMono(AudioBuffer& out, AudioBuffer const& x0, AudioBuffer const& x1, unsigned n) {
    float const* a = x0.data();
    float const* b = x1.data();
    float* o = out.data();
    // With both inputs constant, one frame decides the block and its pair is repeated over the
    // whole pattern: (0.5, 0.25) minus 0.25 fills the slots with 0.25, 0, 0.25, 0 and so on.
    if (x0.isCompressed() && x1.isCompressed()) {
        float const left = apply<Op>(a[0], b[0]);
        float const right = apply<Op>(a[1], b[0]);
        for (unsigned i = 0; i < AudioBuffer::PATTERN_SLOTS; i += 2) {
            o[i] = left;
            o[i + 1] = right;
        }
        out.afterWrite(true);
        return;
    }
    // A step of 0 keeps rereading the first frame of a constant, so one compressed and one full
    // input can share the loop below.
    unsigned const aStep = x0.isCompressed() ? 0 : 2;
    unsigned const bStep = x1.isCompressed() ? 0 : 1;
    for (unsigned i = 0; i < n; ++i) {
        o[2 * i] = apply<Op>(a[0], b[0]);
        o[2 * i + 1] = apply<Op>(a[1], b[0]);
        a += aStep;
        b += bStep;
    }
    out.afterFullWrite<2>();
}

// count is in single values, not frames. Log has no test of its own: it is the branch that a
// function without one falls to.
template <AudioFunction F>
void runFunction(float const* in, float* out, int count) {
    if constexpr (F == AudioFunction::Sin)
        sinA21(in, out, count);
    else if constexpr (F == AudioFunction::Cos)
        cosA21(in, out, count);
    else if constexpr (F == AudioFunction::Tan)
        tanA21(in, out, count);
    else if constexpr (F == AudioFunction::ArcTan)
        atanA21(in, out, count);
    else if constexpr (F == AudioFunction::Sinh)
        sinhA21(in, out, count);
    else if constexpr (F == AudioFunction::Cosh)
        coshA21(in, out, count);
    else if constexpr (F == AudioFunction::Tanh)
        tanhA21(in, out, count);
    else if constexpr (F == AudioFunction::Exp)
        expA21(in, out, count);
    else
        lnA21(in, out, count);
}

} // namespace

// Audio thread.
template <AudioOperation Op, unsigned C, unsigned D>
void AudioOperationProcessor<Op, C, D>::processf(Context const* context) {
    AudioBuffer const& x0 = *mInports[0].getBuffer();
    AudioBuffer const& x1 = *mInports[1].getBuffer();
    AudioBuffer& out = *mOutport.getBuffer();
    unsigned const n = context->getLen();
    // Has to be tested first: the branches below look at the operation alone and would take the
    // stereo by mono case too.
    if constexpr (C == 2 && D == 1 && Op != AudioOperation::Multiply) {
        stereoByMono<Op>(out, x0, x1, n);
    } else if constexpr (Op == AudioOperation::Add) {
        out.addTo<C, D>(x0, x1, n);
    } else if constexpr (Op == AudioOperation::Subtract) {
        out.subTo<C, D>(x0, x1, n);
    } else if constexpr (Op == AudioOperation::Multiply) {
        out.mulTo<C, D>(x0, x1, n);
    } else if constexpr (Op == AudioOperation::Min) {
        out.minTo<C, D>(x0, x1, n);
    } else {
        out.maxTo<C, D>(x0, x1, n);
    }
}

// The output's size and channel count come from the specification, not from the inputs.
MultiplyAddProcessor::MultiplyAddProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env)
    : FixedPortsProcessor(spec), mOutport(spec.actualBufferSize(env), spec.outPorts().numChannels(0)) {}

// Audio thread.
void MultiplyAddProcessor::processf(Context const* context) {
    mOutport.getBuffer()->maddTo(*mInports[0].getBuffer(), *mInports[1].getBuffer(), *mInports[2].getBuffer(),
                                 context->getLen());
}

// Audio thread.
template <AudioFunction F>
void AudioFunctionProcessor<F>::processf(Context const* context) {
    AudioBuffer const& in = *mInport.getBuffer();
    AudioBuffer& out = *mOutport.getBuffer();
    unsigned const n = context->getLen();
    // Powers are left wholly to powerOfTo, which is given frames; the other branch counts values
    // across all channels.
    if constexpr (F == AudioFunction::Pow2 || F == AudioFunction::Pow3 || F == AudioFunction::Pow4) {
        int const exponent = F == AudioFunction::Pow2 ? 2 : F == AudioFunction::Pow3 ? 3 : 4;
        out.powerOfTo(in, exponent, n);
    } else {
        // A function of a constant is a constant, so the output takes over the form of the input.
        bool const compressed = in.isCompressed();
        // Whole vectors: at least the 8 values of a pattern.
        int const count = std::max(int(compressed ? in.getChannels() : in.getChannels() * n), 8);
        // A compressed mono input and a block of 3 mono frames both give a count of 8, while 64
        // full stereo frames give 128. Both buffers therefore need room for 8 values even when the
        // block is shorter.
        runFunction<F>(in.data(), out.data(), count);
        out.afterWrite(compressed);
    }
}

// The body of processf is visible in this file only, so each combination that a class in the
// header derives from must be instantiated here; a new one without its line fails to link.
template class AudioOperationProcessor<AudioOperation::Add, 1, 1>;
template class AudioOperationProcessor<AudioOperation::Add, 2, 2>;
template class AudioOperationProcessor<AudioOperation::Add, 2, 1>;
template class AudioOperationProcessor<AudioOperation::Subtract, 1, 1>;
template class AudioOperationProcessor<AudioOperation::Subtract, 2, 2>;
template class AudioOperationProcessor<AudioOperation::Subtract, 2, 1>;
template class AudioOperationProcessor<AudioOperation::Multiply, 1, 1>;
template class AudioOperationProcessor<AudioOperation::Multiply, 2, 2>;
template class AudioOperationProcessor<AudioOperation::Multiply, 2, 1>;
template class AudioOperationProcessor<AudioOperation::Min, 1, 1>;
template class AudioOperationProcessor<AudioOperation::Min, 2, 2>;
template class AudioOperationProcessor<AudioOperation::Min, 2, 1>;
template class AudioOperationProcessor<AudioOperation::Max, 1, 1>;
template class AudioOperationProcessor<AudioOperation::Max, 2, 2>;
template class AudioOperationProcessor<AudioOperation::Max, 2, 1>;
template class AudioFunctionProcessor<AudioFunction::Pow2>;
template class AudioFunctionProcessor<AudioFunction::Pow3>;
template class AudioFunctionProcessor<AudioFunction::Pow4>;
// From here on each line selects one of the nine vector routines in runFunction; the three powers
// above never reach it.
template class AudioFunctionProcessor<AudioFunction::Sin>;
template class AudioFunctionProcessor<AudioFunction::Cos>;
template class AudioFunctionProcessor<AudioFunction::Tan>;
template class AudioFunctionProcessor<AudioFunction::ArcTan>;
template class AudioFunctionProcessor<AudioFunction::Sinh>;
template class AudioFunctionProcessor<AudioFunction::Cosh>;
template class AudioFunctionProcessor<AudioFunction::Tanh>;
template class AudioFunctionProcessor<AudioFunction::Exp>;
template class AudioFunctionProcessor<AudioFunction::Log>;

} // namespace engine
