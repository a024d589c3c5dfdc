/*
 * Filters audio block by block through a single second-order section per channel.
 * chooseProcessFunc fixes the kernel by the input's channel count; processf then takes the block's
 * events first and either copies the input or runs the recurrence frame by frame. Coefficients,
 * targets, increments and remaining ramp length are members, so a ramp may span several blocks.
 * Between calls, a ramp count of 0 means that the coefficients equal the targets and the
 * increments are zero; readEvents, processf and instantizeAtTarget keep that rule together.
 */
#include "src/main/cpp/processor/IIRProcessor.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"

#include <algorithm>

namespace engine {

IIRProcessor::IIRProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env)
    : Processor(spec), mOutport(spec.actualBufferSize(env), spec.outPorts().numChannels(0)),
      mChannels(spec.inPorts().numChannels(0)) {}

Inport* IIRProcessor::getInport(unsigned int index) {
    switch (index) {
    case 0:
        return &mAudioInport;
    case 1:
        return &mCoefficientInport;
    case 2:
        return &mEnableInport;
    default:
        return nullptr;
    }
}

ProcessableAndProcessFunc IIRProcessor::chooseProcessFunc(ProcessableOptions*) {
    if (mChannels == 2)
        return ProcessableAndProcessFunc::of(this, &IIRProcessor::processf<2>);
    if (mChannels == 1)
        return ProcessableAndProcessFunc::of(this, &IIRProcessor::processf<1>);
    return ProcessableAndProcessFunc::of(this, &IIRProcessor::processSilence);
}

void IIRProcessor::instantize() {
    if (mRampCount <= 0)
        return;
    instantizeAtTarget();
}

void IIRProcessor::instantizeAtTarget() {
    for (int j = 0; j < 5; ++j) {
        mCoefficients[j] = mTargets[j];
        mIncrements[j] = 0;
    }
    mRampCount = 0;
}

void IIRProcessor::processSilence(Context const*) {
    if (AudioBuffer* out = mOutport.getBuffer())
        out->clear();
}

void IIRProcessor::readEvents() {
    if (mEnableInport.isConnected() && mEnableInport.hasEventsInThisBlock())
        mEnabled = mEnableInport.getLastBoolEvent(mEnabled);
    if (!mCoefficientInport.hasEventsInThisBlock())
        return;
    EventBufferBase const* buffer = mCoefficientInport.getEventBuffer();
    // A record of another size is not a BiquadEvent, so the cast below would misread it; a running
    // ramp then goes on untouched.
    if (buffer->getRecordSize() != sizeof(BiquadEvent))
        return;
    // Just the last event of the block counts, and its ramp starts at the block's first frame;
    // earlier events are dropped.
    auto const* event = static_cast<BiquadEvent const*>(buffer->getRecord(buffer->getCount() - 1u));
    double const* target = event->coefficients;
    mRampCount = event->producerValue;
    std::copy(target, target + 5, mTargets);
    if (mRampCount < 1) {
        mRampCount = 0;
        for (int j = 0; j < 5; ++j) {
            mCoefficients[j] = target[j];
            mIncrements[j] = 0;
        }
    } else {
        // The ramp starts from wherever the coefficients stand, even inside an earlier ramp: b0
        // going from 0.5 to 1 over 4 frames steps by 0.125 and yields 0.625, 0.75, 0.875 and 1.
        for (int j = 0; j < 5; ++j)
            mIncrements[j] = (target[j] - mCoefficients[j]) / double(mRampCount);
    }
    mBypass = target[0] == 0 && target[1] == 0 && target[2] == 1 && target[3] == 0 && target[4] == 0;
}

template <unsigned C>
void IIRProcessor::processf(Context const* context) {
    AudioBuffer const* in = mAudioInport.getBuffer();
    AudioBuffer* out = mOutport.getBuffer();
    if (out == nullptr)
        return;
    // The loop below handles exactly C samples per frame, so a buffer of another width must not
    // reach it.
    if (in == nullptr || in->getChannels() != C || out->getChannels() != C)
        return out->clear();
    readEvents();
    unsigned frames = std::min(context->getLen(), out->getFrames());
    // mBypass describes the target, not the current coefficients, so a ramp towards the identity
    // is still filtered until it lands.
    if (!mEnabled || (mBypass && mRampCount == 0)) {
        out->copyTo(*in, frames);
        // A ramp that runs out while the filter is not computing still moves the coefficients, so that
        // the filter resumes at the coefficients it would have reached.
        int32_t passed = std::min(mRampCount, int32_t(frames));
        // With 100 ramp frames left and a block of 64, this adds 64 increments and leaves 36 for
        // the next block.
        for (int j = 0; j < 5 && passed > 0; ++j)
            mCoefficients[j] += double(passed) * mIncrements[j];
        mRampCount -= passed;
        if (passed > 0 && mRampCount == 0)
            instantizeAtTarget();
        return;
    }
    double a1 = mCoefficients[0], a2 = mCoefficients[1], b0 = mCoefficients[2], b1 = mCoefficients[3],
           b2 = mCoefficients[4];
    double s1[C], s2[C];
    for (unsigned c = 0; c < C; ++c) {
        s1[c] = mS1[c];
        s2[c] = mS2[c];
    }
    unsigned stride = unsigned(in->state);
    float const* src = in->data();
    float* dst = out->data();
    for (unsigned i = 0; i < frames; ++i) {
        if (mRampCount > 0) {
            // Counting down before use gives the first frame its first step and puts the last one
            // on the stored target, free of the rounding error of the summed steps.
            if (--mRampCount == 0) {
                a1 = mTargets[0];
                a2 = mTargets[1];
                b0 = mTargets[2];
                b1 = mTargets[3];
                b2 = mTargets[4];
            } else {
                a1 += mIncrements[0];
                a2 += mIncrements[1];
                b0 += mIncrements[2];
                b1 += mIncrements[3];
                b2 += mIncrements[4];
            }
        }
        float const* x = src + size_t(i) * stride;
        for (unsigned c = 0; c < C; ++c) {
            double v = double(x[c]);
            double y = b0 * v + s1[c];
            // This reads the old s2, so it must come before s2 is overwritten.
            s1[c] = b1 * v - a1 * y + s2[c];
            s2[c] = b2 * v - a2 * y;
            dst[size_t(i) * C + c] = float(y);
        }
    }
    if (mRampCount == 0)
        std::fill(mIncrements, mIncrements + 5, 0.0);
    mCoefficients[0] = a1;
    mCoefficients[1] = a2;
    mCoefficients[2] = b0;
    mCoefficients[3] = b1;
    mCoefficients[4] = b2;
    for (unsigned c = 0; c < C; ++c) {
        mS1[c] = s1[c];
        mS2[c] = s2[c];
    }
    out->afterWrite(false);
}

template void IIRProcessor::processf<1>(Context const*);
template void IIRProcessor::processf<2>(Context const*);

} // namespace engine
