/*
 * Turns pitch and resonance signals into per-frame ladder coefficients, and clears the output for
 * the derived filters. calcCoefficients works in three passes: pitch to cut-off in Hz, cut-off to
 * a one-pole decay, decay to g, k and comp. Key 69 at 48 kHz becomes 440, then exp(-0.0576) =
 * 0.944, then g = 0.056.
 */
#include "src/main/cpp/processor/LadderFilterProcessor.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/vecmath/Transcendental.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float LN2_OVER_12 = 0.057762265f;
constexpr float MAX_PITCH_TERM = 9.241962f; // key 160
constexpr float LN_KEY0_HZ = 2.1011784f;    // ln 8.1757989
constexpr float MIN_OMEGA = -1.1749557f;    // cut-off at most 0.187 of the sample rate
constexpr float MAX_FEEDBACK = 2.15f;

} // namespace

LadderFilterProcessor::LadderFilterProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env)
    : Processor(spec), mOutport(spec.actualBufferSize(env), spec.outPorts().numChannels(0)),
      mChannels(spec.inPorts().numChannels(0)) {}

void LadderFilterProcessor::writeSilence() {
    if (AudioBuffer* out = outputBuffer())
        out->clear();
}

void LadderFilterProcessor::calcCoefficients(Context const* context, Coefficients& out, AudioBuffer const& pitch,
                                             AudioBuffer const& resonance, unsigned first, unsigned count) {
    // If just one signal is compressed, its stride of 0 repeats its value against the other's
    // frames.
    out.isConstant = pitch.isCompressed() && resonance.isCompressed();
    unsigned n = out.isConstant ? 1 : std::min(count, SLICE);
    unsigned pitchStride = unsigned(pitch.state), resonanceStride = unsigned(resonance.state);
    float const* p = pitch.data() + size_t(first) * pitchStride;
    float const* r = resonance.data() + size_t(first) * resonanceStride;
    // The exponentials always run over whole vectors of 8.
    unsigned vectorCount = (n + 7u) & ~7u;
    for (unsigned i = 0; i < vectorCount; ++i) {
        // Lanes past n get 0 instead of a read beyond the input; 250 frames pad to 256, which
        // still fits SLICE.
        float v = i < n ? p[size_t(i) * pitchStride] * LN2_OVER_12 : 0.0f;
        out.g[i] = std::min(v, MAX_PITCH_TERM) + LN_KEY0_HZ;
    }
    vecmath::exp(out.g, out.g, int(vectorCount), vecmath::Accuracy::Bits11);
    float x = float(-2.0 * M_PI * context->getInvSampleRate());
    for (unsigned i = 0; i < vectorCount; ++i) {
        float g = out.g[i];
        if (x != 1.0f)
            g *= x;
        out.g[i] = std::clamp(g, MIN_OMEGA, 0.0f);
    }
    vecmath::exp(out.g, out.g, int(vectorCount), vecmath::Accuracy::Bits11);
    for (unsigned i = 0; i < n; ++i) {
        float g = 1.0f - out.g[i];
        out.g[i] = g;
        float g2 = g * g;
        // At the highest g, about 0.691, this is about 2.19, just above MAX_FEEDBACK; at g = 0 it
        // is infinite and leaves k alone.
        float limit = 0.5f / (g2 * g2);
        float k = std::clamp(r[size_t(i) * resonanceStride] * MAX_FEEDBACK, 0.0f, MAX_FEEDBACK);
        k = std::min(k, limit);
        out.k[i] = k;
        // k is at most 2.15, so the divisor cannot reach 0; the gain runs from 1 to about 3.53.
        out.comp[i] = 3.0f / (3.0f - k);
    }
}

} // namespace engine
