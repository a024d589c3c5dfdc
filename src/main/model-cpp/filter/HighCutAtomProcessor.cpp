/*
 * Filters each channel with a one-pole low-pass. Once per block processf derives the coefficient
 * from the cutoff, then picks the onePole instance for the channel count; mState carries the last
 * outputs into the next block.
 */
#include "src/main/model-cpp/filter/HighCutAtomProcessor.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"

#include <algorithm>
#include <cmath>

namespace mvr::common_atoms {

namespace {

constexpr double TWO_PI = 6.283185307179586;

// Output frames are C floats apart and input frames stride floats apart, so a stride of 0 reads
// the same frame throughout. The weights b and a add up to 1, so a constant input settles at its
// own value: with a = 0.268, a step from 0 to 1 gives 0.732, then 0.928.
template <unsigned C>
void onePole(float const* x, uint32_t stride, float* y, uint32_t frames, float a, float* state) {
    float const b = 1.0f - a;
    float s[C];
    for (unsigned c = 0; c < C; ++c)
        s[c] = state[c];
    for (uint32_t i = 0; i < frames; ++i, x += stride, y += C)
        for (unsigned c = 0; c < C; ++c)
            y[c] = s[c] = b * x[c] + a * s[c];
    for (unsigned c = 0; c < C; ++c)
        state[c] = s[c];
}

} // namespace

HighCutAtomProcessor::HighCutAtomProcessor(engine::ProcessorSpecification const& spec,
                                           engine::ProcessorEnvironment const& env)
    : LowOrHighCutAtomProcessor(spec, env) {}

void HighCutAtomProcessor::processf(engine::Context const* context) {
    auto* outport = dynamic_cast<engine::AudioOutport*>(getOutport(0));
    engine::AudioBuffer* out = outport ? outport->getBuffer() : nullptr;
    if (out == nullptr)
        return;
    engine::AudioBuffer const* cutoff = getInputAudioBuffer(1);
    float const f = cutoff != nullptr ? cutoff->data()[0] : 0.0f;
    float const omega = float(1.0 / context->getSampleRate() * TWO_PI * double(f));
    // NaN differs from everything, itself included, so without the second test it would be stored
    // and push the coefficient to 1.
    if (omega != mOmega && !std::isnan(omega)) {
        mOmega = omega;
        if (omega >= 0.0f) {
            // Beyond a full turn the cosine would repeat and an infinite omega would give NaN; the
            // clamp makes c = 1 and so a = 1. For example, 12000 Hz at 48000 Hz gives c = 0 and a
            // = 2 - sqrt(3), about 0.268.
            double const c = std::cos(std::min(double(omega), TWO_PI));
            mCoefficient = float(2.0 - c - std::sqrt((2.0 - c) * (2.0 - c) - 1.0));
        } else {
            mCoefficient = 1.0f;
        }
    }
    engine::AudioBuffer const* in = getInputAudioBuffer(0);
    if (in == nullptr)
        in = engine::AudioOutport::getNullPort(int(out->channels))->getBuffer();
    uint32_t const frames = std::min(context->getLen(), out->frames);
    // A wider input is filtered on its first channels, while an input narrower than the output
    // matches no case below and the output is cleared.
    uint32_t const channels = std::min(in->channels, out->channels);
    uint32_t const stride = uint32_t(in->state);
    out->state = int32_t(out->channels);
    float const* x = in->data();
    float* y = out->data();
    // Mono and stereo as the atom always did; 4 and 8 channels with the same recursion, so that no
    // output is left unwritten.
    if (channels == 1 && out->channels == 1)
        onePole<1>(x, stride, y, frames, mCoefficient, mState);
    else if (channels == 2 && out->channels == 2)
        onePole<2>(x, stride, y, frames, mCoefficient, mState);
    else if (channels == 4 && out->channels == 4)
        onePole<4>(x, stride, y, frames, mCoefficient, mState);
    else if (channels == 8 && out->channels == 8)
        onePole<8>(x, stride, y, frames, mCoefficient, mState);
    else
        out->clear();
}

} // namespace mvr::common_atoms
