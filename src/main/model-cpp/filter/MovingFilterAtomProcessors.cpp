/*
 * Slides a window over channel 0 of an audio signal and puts out its mean or its maximum for each
 * frame. Both processors fix the window length at construction and carry the window from chunk to
 * chunk. processf works out one mono result, straight into a one-channel output or else into a
 * stack buffer that spreadMono copies to the channels. A missing input is read as one zero with
 * stride 0, so the window goes on moving over silence.
 */
#include "src/main/model-cpp/filter/MovingFilterAtomProcessors.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/model-cpp/filter/MonoSignals.h"
#include "src/main/model-cpp/filter/MovingAverageFilterAtom.h"
#include "src/main/model-cpp/filter/MovingMaximumFilterAtom.h"

#include <algorithm>

namespace mvr::common_atoms {

namespace {

// The window in samples at the processor's rate; at least 1 (an object not yet read holds 0).
template <typename A>
int32_t windowLength(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env) {
    auto const* atom = dynamic_cast<A const*>(spec.getComponent());
    // A component that is not an A gives 32 samples; at ratio 2 that becomes a window of 64.
    int32_t const length = atom ? atom->getLengthInSamplesAt44khz() : 32;
    return std::max(length, 1) * spec.getSampleRateTo44Ratio(env);
}

uint32_t powerOfTwoAtLeast(uint32_t n) {
    // 48 gives 64, and 64 stays 64; a power of two lets the ring wrap with a mask.
    uint32_t length = 1;
    while (length < n)
        length <<= 1;
    return length;
}

// The output buffer, or null when there is nothing to write into.
engine::AudioBuffer* outputOf(engine::AudioOutport& outport) {
    engine::AudioBuffer* out = outport.getBuffer();
    return out != nullptr && out->getChannels() > 0 ? out : nullptr;
}

} // namespace

// --- moving average ---

MovingAverageFilterAtomProcessor::MovingAverageFilterAtomProcessor(engine::ProcessorSpecification const& spec,
                                                                   engine::ProcessorEnvironment const& env)
    : FixedPortsProcessor(spec), mOutport(spec.actualBufferSize(env), spec.outPorts().numChannels(0)),
      mLength(windowLength<MovingAverageFilterAtom>(spec, env)), mWindow(unsigned(mLength), 1),
      mScale(1.0f / float(mLength)) {
    mWindow.setDelayTime(unsigned(mLength));
}

void MovingAverageFilterAtomProcessor::startProcessing() {
    FixedPortsProcessor::startProcessing();
    mFirstChunk = true;
    mResum = 0;
    mResumCount = 0;
}

void MovingAverageFilterAtomProcessor::processf(engine::Context const* context) {
    engine::AudioBuffer* out = outputOf(mOutport);
    if (out == nullptr)
        return;
    uint32_t const frames = context->getLen();
    engine::AudioBuffer const* in = mInport.getBuffer();
    uint32_t const stride = in ? uint32_t(in->state) : 0;
    float const silence = 0;
    float const* x = in ? in->data() : &silence;
    engine::AudioBuffer* mono = out->getChannels() == 1 ? out : QUENDA_MONO_STACK_BUFFER(frames);
    float* y = mono->data();
    // An empty chunk has no x[0], so the flag stays set until a frame arrives. Window and sum are
    // filled together, since each later step subtracts what leaves the window.
    if (mFirstChunk && frames > 0) {
        mWindow.pushRepeated(x[0], unsigned(mLength));
        mSum = float(mLength) * x[0];
        mFirstChunk = false;
    }
    for (uint32_t i = 0; i < frames; ++i) {
        float const v = x[size_t(i) * stride];
        float const leaving = mWindow.pushAndRead(v);
        // With n = 4, a window of ones and v = 5, the sum goes from 4 to 8 and the output is 2.
        mSum = mSum + v - leaving;
        y[i] = mSum * mScale;
        mResum += v;
        // After n additions from zero, mResum covers exactly the samples now in the window, so it
        // can replace mSum without a jump beyond rounding.
        if (++mResumCount == mLength) {
            mSum = mResum;
            mResum = 0;
            mResumCount = 0;
        }
    }
    if (mono == out)
        out->afterWrite(false);
    else
        spreadMono(*mono, *out, frames);
}

// --- moving maximum ---

MovingMaximumFilterAtomProcessor::MovingMaximumFilterAtomProcessor(engine::ProcessorSpecification const& spec,
                                                                   engine::ProcessorEnvironment const& env)
    : FixedPortsProcessor(spec), mOutport(spec.actualBufferSize(env), spec.outPorts().numChannels(0)),
      mLength(windowLength<MovingMaximumFilterAtom>(spec, env)), mRingLength(powerOfTwoAtLeast(uint32_t(mLength))),
      mRing(mRingLength) {
    mRing.zero();
}

void MovingMaximumFilterAtomProcessor::processf(engine::Context const* context) {
    engine::AudioBuffer* out = outputOf(mOutport);
    if (out == nullptr)
        return;
    uint32_t const frames = context->getLen();
    engine::AudioBuffer const* in = mInport.getBuffer();
    uint32_t const stride = in ? uint32_t(in->state) : 0;
    float const silence = 0;
    float const* x = in ? in->data() : &silence;
    engine::AudioBuffer* mono = out->getChannels() == 1 ? out : QUENDA_MONO_STACK_BUFFER(frames);
    float* y = mono->data();
    float* ring = mRing.data;
    uint32_t const mask = mRingLength - 1;
    uint32_t const n = uint32_t(mLength);
    for (uint32_t i = 0; i < frames; ++i) {
        uint32_t const w = mWrite;
        ring[w] = x[size_t(i) * stride];
        // Between rescans the maximum can only grow, and it must not outlive its samples. With n =
        // 32 a rescan covers ages 0 to 23; seven samples later the oldest of them has age 30,
        // still inside the window.
        if ((w & 7) != 0) {
            mMaximum = std::max(mMaximum, ring[w]);
        } else {
            // At a block start: rescan all but the eight oldest positions, which are read every sample.
            mMaximum = ring[w];
            for (uint32_t back = 1; back + 8 < n; ++back)
                mMaximum = std::max(mMaximum, ring[(w - back) & mask]);
        }
        float result = mMaximum;
        // These are ages n - 1 down to n - 8, the part a rescan leaves out. Unsigned wrap and the
        // mask keep the index valid: w = 3, n = 32, j = 1 in a ring of 32 reads slot 4.
        for (uint32_t j = 1; j <= 8; ++j)
            result = std::max(result, ring[(w - n + j) & mask]);
        y[i] = result;
        mWrite = (w + 1) & mask;
    }
    if (mono == out)
        out->afterWrite(false);
    else
        spreadMono(*mono, *out, frames);
}

} // namespace mvr::common_atoms
