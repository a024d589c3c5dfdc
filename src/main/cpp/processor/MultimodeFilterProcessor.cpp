/*
 * Mixes five taps of a ladder, the shaped input and its four stages, by weights that may change
 * from frame to frame. The kernel is chosen from the output buffer's channel count, which is why
 * processf compares only the input with C. One missing input or weight buffer silences the whole
 * chunk. Otherwise runFrames supplies the coefficients and the state, and the kernel reads the
 * weights itself.
 */
#include "src/main/cpp/processor/MultimodeFilterProcessor.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"

#include <algorithm>

namespace engine {

MultimodeFilterProcessor::MultimodeFilterProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env)
    : LadderFilterProcessor(spec, env) {}

ProcessableAndProcessFunc MultimodeFilterProcessor::chooseProcessFunc(ProcessableOptions*) {
    AudioBuffer const* out = outputBuffer();
    // A missing output buffer counts as 0 channels and so leads to processSilence.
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
    runFrames<C>(context, *in, *pitch, *resonance, *out,
                 [&weights](Lanes<C>& l, size_t frame, float g, float k, float comp, float const* x, float* y) {
                     float w[5];
                     // frame counts from the start of the chunk, not of the coefficient slice, so
                     // it indexes the weights directly; a compressed weight has stride 0 and
                     // repeats its first value.
                     for (unsigned j = 0; j < 5; ++j)
                         w[j] = weights[j]->data()[frame * unsigned(weights[j]->state)];
                     for (unsigned c = 0; c < C; ++c) {
                         float u = ladderShape(comp * x[c] - k * (l.y1[c] + l.y2[c]));
                         l.s1[c] += g * (u - l.s1[c]);
                         l.s2[c] += g * (l.s1[c] - l.s2[c]);
                         l.s3[c] += g * (l.s2[c] - l.s3[c]);
                         float v = l.y1[c] + g * (l.s3[c] - l.y1[c]);
                         l.y2[c] = l.y1[c];
                         l.y1[c] = v;
                         // Once a steady input has settled, all five taps equal u, so weights (1,
                         // -4, 6, -4, 1) sum to 0 and remove it, which makes a high-pass.
                         y[c] = w[0] * u + w[1] * l.s1[c] + w[2] * l.s2[c] + w[3] * l.s3[c] + w[4] * v;
                     }
                 });
}

template void MultimodeFilterProcessor::processf<1>(Context const*);
template void MultimodeFilterProcessor::processf<2>(Context const*);

} // namespace engine
