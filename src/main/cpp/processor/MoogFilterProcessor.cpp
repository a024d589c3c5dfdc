/*
 * Runs a four-stage low-pass ladder on each channel. processf picks the channel count anew for
 * every chunk, and run checks the buffers before it hands runFrames a per-frame kernel. A width or
 * buffer it cannot use gives silence and leaves the ladder state as it was.
 */
#include "src/main/cpp/processor/MoogFilterProcessor.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"

#include <algorithm>

namespace engine {

MoogFilterProcessor::MoogFilterProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env)
    : LadderFilterProcessor(spec, env) {}

ProcessableAndProcessFunc MoogFilterProcessor::chooseProcessFunc(ProcessableOptions*) {
    return ProcessableAndProcessFunc::of(this, &MoogFilterProcessor::processf);
}

void MoogFilterProcessor::processf(Context const* context) {
    AudioBuffer* out = outputBuffer();
    if (out == nullptr)
        return;
    switch (mChannels) {
    case 1:
        return run<1>(context);
    case 2:
        return run<2>(context);
    case 4:
        return run<4>(context);
    case 8:
        return run<8>(context);
    default:
        writeSilence();
    }
}

template <unsigned C>
void MoogFilterProcessor::run(Context const* context) {
    AudioBuffer const* in = mInports[0].getBuffer();
    AudioBuffer const* pitch = mInports[1].getBuffer();
    AudioBuffer const* resonance = mInports[2].getBuffer();
    AudioBuffer* out = outputBuffer();
    if (in == nullptr || pitch == nullptr || resonance == nullptr || out->getChannels() != C || in->getChannels() != C)
        return writeSilence();
    runFrames<C>(context, *in, *pitch, *resonance, *out,
                 [](Lanes<C>& l, size_t, float g, float k, float comp, float const* x, float* y) {
                     for (unsigned c = 0; c < C; ++c) {
                         // Shaping the stored state holds s1 within +-11.5 (12 - 1728 / 3456), and
                         // the later stages, which move by a fraction g towards it, stay in that
                         // range. From rest with x = 1, g = 0.5, k = 0 and comp = 1, the four
                         // stages reach about 0.5, 0.25, 0.125 and 0.0625.
                         l.s1[c] = ladderShape(l.s1[c] + g * (comp * x[c] - k * (l.y1[c] + l.y2[c]) - l.s1[c]));
                         l.s2[c] += g * (l.s1[c] - l.s2[c]);
                         l.s3[c] += g * (l.s2[c] - l.s3[c]);
                         float v = l.y1[c] + g * (l.s3[c] - l.y1[c]);
                         y[c] = v;
                         // y2 must take y1 before it is replaced, since the feedback sums the last
                         // two outputs.
                         l.y2[c] = l.y1[c];
                         l.y1[c] = v;
                     }
                 });
}

} // namespace engine
