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
    if (in == nullptr || pitch == nullptr || resonance == nullptr || out->getChannels() != C ||
        in->getChannels() != C)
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
            float const* x = in->data() + size_t(first + i) * inStride;
            float* y = dst + size_t(first + i) * C;
            for (unsigned c = 0; c < C; ++c) {
                s1[c] = ladderShape(s1[c] + g * (comp * x[c] - k * (y1[c] + y2[c]) - s1[c]));
                s2[c] += g * (s1[c] - s2[c]);
                s3[c] += g * (s2[c] - s3[c]);
                float v = y1[c] + g * (s3[c] - y1[c]);
                y[c] = v;
                y2[c] = y1[c];
                y1[c] = v;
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

} // namespace engine
