#include "src/main/cpp/processor/MixerModuleProcessor.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"

#include <algorithm>
#include <cstddef>

namespace engine {

namespace {

// The pan law: d = 1 -+ p per side, factor d * (1.1805121 - 0.180356 * d); 1.0001561 per side at the
// centre, 0 and 1.6396 at the ends.
inline float panFactor(float d) {
    return d * (1.1805121f - 0.180356f * d);
}

// A compressed buffer repeats its first frame (step 0); a full one steps by its channel count.
inline unsigned stepOf(AudioBuffer const* buffer) {
    return buffer->isCompressed() ? 0u : buffer->getChannels();
}

// The crossfade attenuation of side s (-1 "crossfade_a", +1 "crossfade_b") at crossfader position w.
inline float crossfadeGain(float s, float w) {
    float const t = s * w + 1.0f;
    return std::min(1.5f * t * t, 1.0f);
}

} // namespace

MixerModuleProcessor::MixerModuleProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env)
    : Processor(spec), mOutport(spec.actualBufferSize(env), spec.outPorts().numChannels(0)),
      mStereoSignal(spec.inPorts().numChannels(0) == 2) {}

Inport* MixerModuleProcessor::getInport(unsigned int index) {
    switch (index) {
    case 0:
        return &mSignal;
    case 1:
        return &mGain;
    case 2:
        return &mPan;
    case 3:
        return &mCrossfadeMode;
    default:
        return nullptr;
    }
}

ProcessableAndProcessFunc MixerModuleProcessor::chooseProcessFunc(ProcessableOptions*) {
    // Without its signal, gain and pan the kernel has nothing to read.
    if (!mSignal.isConnected() || !mGain.isConnected() || !mPan.isConnected())
        return {};
    if (mCrossfadeMode.isConnected())
        return mStereoSignal ? ProcessableAndProcessFunc::of(this, &MixerModuleProcessor::processf<true, true>)
                             : ProcessableAndProcessFunc::of(this, &MixerModuleProcessor::processf<false, true>);
    return mStereoSignal ? ProcessableAndProcessFunc::of(this, &MixerModuleProcessor::processf<true, false>)
                         : ProcessableAndProcessFunc::of(this, &MixerModuleProcessor::processf<false, false>);
}

void MixerModuleProcessor::inportWasConnected(unsigned int) {
    reconfigureAndNotifyParent();
}

// Audio thread.
template <bool StereoSignal, bool Crossfade>
void MixerModuleProcessor::processf(Context const* context) {
    AudioBuffer const* signal = mSignal.getBuffer();
    AudioBuffer const* gain = mGain.getBuffer();
    AudioBuffer const* pan = mPan.getBuffer();
    AudioBuffer* out = mOutport.getBuffer();
    unsigned const n = context->getLen();
    if (signal->isSilent()) {
        out->clear();
        return;
    }

    // s = 0 runs without the crossfader.
    float side = 0.0f;
    AudioBuffer const* crossfader = nullptr;
    if constexpr (Crossfade) {
        int32_t const mode = mCrossfadeMode.getLastIntEvent();
        if (mode != 1) {
            side = mode == 2 ? 1.0f : -1.0f;
            crossfader = context->getCrossfaderOutput();
        }
    }

    if constexpr (StereoSignal) {
        if (side == 0.0f && pan->isSilent()) {
            out->mulTo<2, 1>(*signal, *gain, n);
            return;
        }
    }

    float const* x = signal->data();
    float const* g = gain->data();
    float const* p = pan->data();
    unsigned const xStep = stepOf(signal);
    unsigned const gStep = stepOf(gain);
    unsigned const pStep = stepOf(pan);
    // Without a crossfader buffer the position is the centre, where the attenuation is held at 1.
    float const* w = crossfader ? crossfader->data() : nullptr;
    unsigned const wStep = crossfader ? stepOf(crossfader) : 0;
    float* o = out->data();
    if (gStep == 0 && pStep == 0 && side == 0.0f) {
        // Gain and pan held for the whole block and no crossfader: the factors are taken once, and the
        // products keep the order of the general loop below (c is 1 there), so the samples are the same.
        float const v = *g;
        float const left = panFactor(1.0f - *p);
        float const right = panFactor(1.0f + *p);
        constexpr unsigned channels = StereoSignal ? 2u : 1u;
        constexpr unsigned second = StereoSignal ? 1u : 0u;
        if (xStep == channels) {
            // A full signal: a fixed stride the compiler can vectorise (the output is a buffer of its own).
            float* __restrict to = o;
            float const* __restrict from = x;
            for (size_t i = 0; i < n; ++i) {
                to[2 * i] = from[channels * i] * v * left;
                to[2 * i + 1] = from[channels * i + second] * v * right;
            }
        } else {
            // Held (step 0) or wider than its channels.
            for (unsigned i = 0; i < n; ++i) {
                o[2 * i] = x[0] * v * left;
                o[2 * i + 1] = x[second] * v * right;
                x += xStep;
            }
        }
        out->afterFullWrite<2>();
        return;
    }
    for (unsigned i = 0; i < n; ++i) {
        float const v = *g;
        float const left = panFactor(1.0f - *p);
        float const right = panFactor(1.0f + *p);
        float c = 1.0f;
        if (side != 0.0f)
            c = crossfadeGain(side, w ? *w : 0.0f);
        if constexpr (StereoSignal) {
            o[0] = c * x[0] * v * left;
            o[1] = c * x[1] * v * right;
        } else {
            o[0] = c * x[0] * v * left;
            o[1] = c * x[0] * v * right;
        }
        o += 2;
        x += xStep;
        g += gStep;
        p += pStep;
        if (w)
            w += wStep;
    }
    out->afterFullWrite<2>();
}

template void MixerModuleProcessor::processf<false, false>(Context const*);
template void MixerModuleProcessor::processf<false, true>(Context const*);
template void MixerModuleProcessor::processf<true, false>(Context const*);
template void MixerModuleProcessor::processf<true, true>(Context const*);

} // namespace engine
