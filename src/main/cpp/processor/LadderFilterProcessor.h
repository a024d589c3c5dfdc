#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"

#include <cstdint>

namespace engine {

class AudioBuffer;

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
    AudioBuffer* outputBuffer() const { return mOutport.getBuffer(); }
    // An input that cannot be filtered: the outport becomes compressed silence.
    void writeSilence();

    AudioOutport mOutport;
    State mState;
    uint32_t mChannels;
};

// The tanh-free ladder shaping: held at +-12, then x - x^3 / 3456.
inline float ladderShape(float x) {
    x = x < -12.0f ? -12.0f : (x > 12.0f ? 12.0f : x);
    return x - x * x * x * 0.00028935185f;
}

} // namespace engine
