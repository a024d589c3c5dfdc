// A stereo polyphase IIR half-band filter with same-rate, decimate-by-2 and interpolate-by-2
// processing (the frequency shifter's). H(z) = (A(z^2) + z^-1 B(z^2)) / 2 with the coefficient sets of
// HalfbandCoefficients.h; both channels and both branches run as one four-lane vector per section,
// lanes (left A, left B, right A, right B).
//
// Frames are interleaved stereo floats; every count is the number of frames at the higher rate, a
// multiple of 4 and at most maxFrames. Allocates its work buffer at construction only; one thread.
#pragma once

#include <cstdint>

namespace engine {

class AudioBuffer;

class HalfrateStereo {
public:
    // Throws std::bad_alloc.
    HalfrateStereo(unsigned order, bool steep, unsigned maxFrames);
    ~HalfrateStereo();
    HalfrateStereo(HalfrateStereo const&) = delete;
    HalfrateStereo& operator=(HalfrateStereo const&) = delete;

    void loadCoefficients();
    // Section i gets the lanes (a[i], b[i], a[i], b[i]).
    void setCoefficients(float const* a, float const* b);
    void reset();

    // Same rate, in place.
    void processBlock(float* frames, unsigned count);
    // count input frames to count / 2 output frames.
    void processBlockD2(float const* in, float* out, unsigned count);
    // count / 2 input frames to count output frames.
    void processBlockU2(float const* in, float* out, unsigned count);

    // On buffers: a compressed input passes unchanged and the filter state does not advance.
    void process(AudioBuffer& buffer, unsigned count);
    void processD2(AudioBuffer const& in, AudioBuffer& out, unsigned count);
    void processU2(AudioBuffer const& in, AudioBuffer& out, unsigned count);

private:
    struct alignas(16) Lanes {
        float v[4];
    };
    struct SectionState {
        Lanes x1, x2, y1, y2; // the last two inputs and outputs
    };

    // Runs the sections over mWork[0..count) in place.
    void runSections(unsigned count);

    Lanes mCoefficients[6] = {};
    SectionState mState[6] = {};
    Lanes mPreviousB = {}; // branch-B outputs of the previous frame
    uint32_t mOrder;
    bool mSteep;
    Lanes* mWork = nullptr;
    uint32_t mMaxFrames;
};

} // namespace engine
