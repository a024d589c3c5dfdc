#include "src/main/cpp/processor/MultimodeFilterProcessor.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"

#include <algorithm>

namespace engine {

MultimodeFilterProcessor::MultimodeFilterProcessor(ProcessorSpecification const& spec,
                                                   ProcessorEnvironment const& env)
    : LadderFilterProcessor(spec, env) {}

ProcessableAndProcessFunc MultimodeFilterProcessor::chooseProcessFunc(ProcessableOptions*) {
    AudioBuffer const* out = outputBuffer();
    unsigned channels = out ? out->getChannels() : 0;
    if (channels == 2)
        return ProcessableAndProcessFunc::of(this, &MultimodeFilterProcessor::processf<2>);
    if (channels == 1)
        return ProcessableAndProcessFunc::of(this, &MultimodeFilterProcessor::processf<1>);
    return ProcessableAndProcessFunc::of(this, &MultimodeFilterProcessor::processSilence);
}

void MultimodeFilterProcessor::processSilence(Context const*) {
    writeSilence();
}

template <unsigned C>
void MultimodeFilterProcessor::processf(Context const* context) {
    AudioBuffer const* in = mInports[0].getBuffer();
    AudioBuffer const* pitch = mInports[1].getBuffer();
    AudioBuffer const* resonance = mInports[2].getBuffer();
    AudioBuffer const* weights[5];
    for (unsigned w = 0; w < 5; ++w)
        weights[w] = mInports[3 + w].getBuffer();
    AudioBuffer* out = outputBuffer();
    bool ready = in != nullptr && pitch != nullptr && resonance != nullptr && in->getChannels() == C;
    for (AudioBuffer const* w : weights)
        ready = ready && w != nullptr;
    if (!ready)
        return writeSilence();
    unsigned frames = std::min(context->getLen(), out->getFrames());
    unsigned inStride = unsigned(in->state);
    float s1[C], s2[C], s3[C], y1[C], y2[C];
    for (unsigned c = 0; c < C; ++c) {
        s1[c] = mState.s1[c];
        s2[c] = mState.s2[c];
        s3[c] = mState.s3[c];
        y1[c] = mState.y1[c];
        y2[c] = mState.y2[c];
    }
    Coefficients coefficients;
    float* dst = out->data();
    for (unsigned first = 0; first < frames; first += SLICE) {
        unsigned count = std::min(SLICE, frames - first);
        calcCoefficients(context, coefficients, *pitch, *resonance, first, count);
        for (unsigned i = 0; i < count; ++i) {
            unsigned ci = coefficients.isConstant ? 0 : i;
            float g = coefficients.g[ci], k = coefficients.k[ci], comp = coefficients.comp[ci];
            size_t frame = first + i;
            float w[5];
            for (unsigned j = 0; j < 5; ++j)
                w[j] = weights[j]->data()[frame * unsigned(weights[j]->state)];
            float const* x = in->data() + frame * inStride;
            float* y = dst + frame * C;
            for (unsigned c = 0; c < C; ++c) {
                float u = ladderShape(comp * x[c] - k * (y1[c] + y2[c]));
                s1[c] += g * (u - s1[c]);
                s2[c] += g * (s1[c] - s2[c]);
                s3[c] += g * (s2[c] - s3[c]);
                float v = y1[c] + g * (s3[c] - y1[c]);
                y2[c] = y1[c];
                y1[c] = v;
                y[c] = w[0] * u + w[1] * s1[c] + w[2] * s2[c] + w[3] * s3[c] + w[4] * v;
            }
        }
    }
    for (unsigned c = 0; c < C; ++c) {
        mState.s1[c] = s1[c];
        mState.s2[c] = s2[c];
        mState.s3[c] = s3[c];
        mState.y1[c] = y1[c];
        mState.y2[c] = y2[c];
    }
    out->afterWrite(false);
}

template void MultimodeFilterProcessor::processf<1>(Context const*);
template void MultimodeFilterProcessor::processf<2>(Context const*);

} // namespace engine
