#pragma once

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"

#include <algorithm>
#include <cstdint>

namespace engine {

// The shared part of the 4-pole transistor-ladder filters: the coefficients of a chunk computed from a
// pitch (key number, 69 = 440 Hz) and a resonance signal, and the per-channel ladder state (stage states
// s1, s2, s3 and the last two outputs y1, y2), which carries over from chunk to chunk. Audio thread only
// once built; nothing here allocates.
class LadderFilterProcessor : public Processor {
public:
    // The most frames one coefficient pass covers; a longer chunk is computed in slices of this size.
    static constexpr unsigned SLICE = 256;
    static constexpr unsigned MAX_CHANNELS = 8;

    // One-pole coefficient g, feedback k and input gain comp per frame; a constant (compressed) pitch and
    // resonance give one value, held in element 0.
    struct Coefficients {
        alignas(32) float g[SLICE];
        alignas(32) float k[SLICE];
        alignas(32) float comp[SLICE];
        bool isConstant = true;
    };

    LadderFilterProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env);

    Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    unsigned int numOutports() const override { return 1; }

    // Fills coefficients for frames [first, first + count) of the chunk.
    static void calcCoefficients(Context const* context, Coefficients& out, AudioBuffer const& pitch,
                                 AudioBuffer const& resonance, unsigned first, unsigned count);

    struct State {
        float s1[MAX_CHANNELS] = {};
        float s2[MAX_CHANNELS] = {};
        float s3[MAX_CHANNELS] = {};
        float y1[MAX_CHANNELS] = {};
        float y2[MAX_CHANNELS] = {};
    };
    State const& getState() const { return mState; }
    unsigned getChannels() const { return mChannels; }

protected:
    // The ladder state of C channels as the kernels keep it for a chunk.
    template <unsigned C>
    struct Lanes {
        float s1[C], s2[C], s3[C], y1[C], y2[C];
    };

    // Runs kernel(lanes, frame, g, k, comp, x, y) for every frame of the chunk, x and y pointing at the frame's C
    // input and output samples, with the ladder state loaded before and stored after; the output is then
    // full.
    template <unsigned C, typename Kernel>
    void runFrames(Context const* context, AudioBuffer const& in, AudioBuffer const& pitch,
                   AudioBuffer const& resonance, AudioBuffer& out, Kernel&& kernel);

    AudioBuffer* outputBuffer() const { return mOutport.getBuffer(); }
    // An input that cannot be filtered: the outport becomes compressed silence.
    void writeSilence();

    AudioOutport mOutport;
    State mState;
    uint32_t mChannels;
};

template <unsigned C, typename Kernel>
void LadderFilterProcessor::runFrames(Context const* context, AudioBuffer const& in, AudioBuffer const& pitch,
                                      AudioBuffer const& resonance, AudioBuffer& out, Kernel&& kernel) {
    Lanes<C> lanes;
    std::copy(mState.s1, mState.s1 + C, lanes.s1);
    std::copy(mState.s2, mState.s2 + C, lanes.s2);
    std::copy(mState.s3, mState.s3 + C, lanes.s3);
    std::copy(mState.y1, mState.y1 + C, lanes.y1);
    std::copy(mState.y2, mState.y2 + C, lanes.y2);
    unsigned frames = std::min(context->getLen(), out.getFrames());
    unsigned inStride = unsigned(in.state);
    Coefficients coefficients;
    for (unsigned first = 0; first < frames; first += SLICE) {
        unsigned count = std::min(SLICE, frames - first);
        calcCoefficients(context, coefficients, pitch, resonance, first, count);
        for (unsigned i = 0; i < count; ++i) {
            unsigned ci = coefficients.isConstant ? 0 : i;
            size_t frame = first + i;
            kernel(lanes, frame, coefficients.g[ci], coefficients.k[ci], coefficients.comp[ci],
                   in.data() + frame * inStride, out.data() + frame * C);
        }
    }
    std::copy(lanes.s1, lanes.s1 + C, mState.s1);
    std::copy(lanes.s2, lanes.s2 + C, mState.s2);
    std::copy(lanes.s3, lanes.s3 + C, mState.s3);
    std::copy(lanes.y1, lanes.y1 + C, mState.y1);
    std::copy(lanes.y2, lanes.y2 + C, mState.y2);
    out.afterWrite(false);
}

// The tanh-free ladder shaping: held at +-12, then x - x^3 / 3456.
inline float ladderShape(float x) {
    x = x < -12.0f ? -12.0f : (x > 12.0f ? 12.0f : x);
    return x - x * x * x * 0.00028935185f;
}

} // namespace engine
