// The grain voices' rendering: twelve routines (read kind x band count x channel count) instantiated from
// one frame loop, chosen once per range.
#include "src/main/cpp/dsp/SharedConstants.h"
#include "src/main/cpp/processor/HalfratePolyphaseBaseProcessor.h"
#include "stretch/DREVANO.h"

#include <algorithm>
#include <cstring>

namespace mvr::core {

namespace {

// processVoice multiplies these values by 4 to number its routines, so their order and the order
// of its switch must change together.
enum Read { DIRECT = 0, INTERPOLATED = 1, ANTI_ALIASED = 2 };

constexpr int64_t ONE = int64_t(1) << 32;
// Wraps a frame index into a ring, which holds only while RING_FRAMES is a power of two.
constexpr int64_t MASK = SubbandTimeStretchReader::RING_FRAMES - 1;

// The 16 frames i - 7 ... i + 8 of a ring, frames before 0 as zeros; added to taps with Accumulate.
template <bool Accumulate>
void gatherTaps(float const* ring, int64_t i, float* taps) {
    for (int k = 0; k < 16; ++k) {
        int64_t const f = i - 7 + k;
        // The sign is tested before masking: a negative index masked would land on a valid slot
        // holding some later frame.
        float const v = f < 0 ? 0.0f : ring[f & MASK];
        if constexpr (Accumulate)
            taps[k] += v;
        else
            taps[k] = v;
    }
}

// The rings one routine reads: per channel the full band, or the four bands.
template <int Bands, int Channels>
struct Rings {
    float const* ring[Channels][Bands];
    int64_t offset[Bands];
};

// One channel's value at the 32.32 position, over the rings of that channel, each at its band offset.
template <int Read, int Bands, int Channels>
float sampleAt(Rings<Bands, Channels> const& rings, int c, int64_t position) {
    // The shift rounds down, also below zero: position -0.5 gives frame -1 and a fraction of one
    // half, so the low 32 bits are a forward fraction on both sides of 0.
    int64_t const i = position >> 32;
    if constexpr (Read == DIRECT) {
        float sum = 0.0f;
        for (int b = 0; b < Bands; ++b) {
            int64_t const f = i + rings.offset[b];
            sum += f < 0 ? 0.0f : rings.ring[c][b][f & MASK];
        }
        return sum;
    } else {
        alignas(16) float taps[16];
        gatherTaps<false>(rings.ring[c][0], i + rings.offset[0], taps);
        // Interpolation is linear, so the bands' taps are summed first and one sinc lookup serves
        // them all.
        for (int b = 1; b < Bands; ++b)
            gatherTaps<true>(rings.ring[c][b], i + rings.offset[b], taps);
        return engine::shared_constants::sinc_table_default.lookup(uint32_t(uint64_t(position)), taps, 0);
    }
}

} // namespace

DREVANO::voice::voice() {
    filter.initCoefficients(3, false);
}

// A grain's life is counted in framesRemaining: above 0 it fades in and then holds, from 0 down to
// -fadeLength it fades out. Position, count and fade index are kept in the voice, so a grain can
// span several calls and stop in the middle of a fade.
template <int Read, int Bands, int Channels>
void DREVANO::voice::render(TimeStretchReader& source, DREVANO& stretcher, float* left, float* right,
                            unsigned frameCount, bool add) {
    int32_t const c = stretcher.fadeLength;
    float const* const fade = stretcher.mFadeTable;
    int32_t n = framesRemaining;
    int32_t h = fadePosition;
    // The body left plus the fade-out bounds the work: with n = 100, c = 256 and frameCount = 512,
    // 356 frames are rendered and the last 156 are cleared unless adding.
    int64_t const frames = std::clamp<int64_t>(int64_t(n) + c, 0, frameCount);

    SubbandTimeStretchReader& buffer = stretcher.reader;
    Rings<Bands, Channels> rings;
    for (int ch = 0; ch < Channels; ++ch)
        for (int b = 0; b < Bands; ++b)
            rings.ring[ch][b] = Bands == 1 ? buffer.channel(ch) : buffer.bandRing(ch, b);
    // The band reading furthest ahead decides how far the rings must be filled.
    int64_t maxOffset = bandOffsets[0];
    for (int b = 0; b < Bands; ++b) {
        rings.offset[b] = bandOffsets[b];
        maxOffset = std::max(maxOffset, rings.offset[b]);
    }
    // How far past the integer read position a frame's read reaches.
    int64_t const reach = Read == DIRECT ? 0 : 8;
    int64_t const halfStep = step >> 1;

    for (int64_t k = 0; k < frames; ++k) {
        // Lowered before use, so a full fade-out runs from index c - 1 to 0 in exactly c frames. A
        // grain whose fade-in was cut short starts lower and stays at 0.
        if (n < 1)
            h = std::max(h - 1, 0);
        int64_t const ip = readPosition >> 32;
        int32_t g = h;
        // Near fadeOutLimit the gain is capped by the source frames left: limit 1000, c = 256 and
        // ip = 900 give index 100 at most. h itself is untouched, so both fades can overlap and
        // the lower one wins.
        if (ip + c >= fadeOutLimit)
            g = int32_t(std::min<int64_t>(h, std::max<int64_t>(fadeOutLimit - ip, 0)));
        float const gain = g < c ? fade[g] : 1.0f;
        if (h < c && n > 0)
            ++h;

        // The furthest source frame this output frame touches. At position 100.75 with step 1.5
        // the second sub-sample lies at 101.5, so its last tap is 109 before the band offset.
        int64_t last = ((Read == ANTI_ALIASED ? readPosition + halfStep : readPosition) >> 32) + reach + maxOffset;
        bool held = true;
        // A range wholly before frame 0 reads as zeros and needs no fetch. After a failed
        // full-band read the frame is silent, but the position, the fade and the count still
        // advance, which keeps the grain on time.
        if constexpr (Bands == 1)
            held = last < 0 || stretcher.ensureFullBand(source, last);
        else
            stretcher.ensureBands(source, last);

        float l = 0.0f, r = 0.0f;
        if constexpr (Read == ANTI_ALIASED) {
            float first[2] = {0.0f, 0.0f}, second[2] = {0.0f, 0.0f};
            // When nothing is held, zeros still run through the filter, so its state keeps step
            // with the output.
            if (held) {
                for (int ch = 0; ch < Channels; ++ch) {
                    first[ch] = sampleAt<INTERPOLATED>(rings, ch, readPosition);
                    second[ch] = sampleAt<INTERPOLATED>(rings, ch, readPosition + halfStep);
                }
            }
            if constexpr (Channels == 1) {
                first[1] = first[0];
                second[1] = second[0];
            }
            // One decimating step: branch A takes this frame's first sub-samples, branch B the second
            // sub-samples kept from the previous frame.
            float* kept = filter.previousInput;
            // Lanes 0 and 1 are branch A left and right, 2 and 3 branch B. The kept samples must
            // be copied here before the next two lines overwrite them.
            float v[4] = {first[0], first[1], kept[0], kept[1]};
            kept[0] = second[0];
            kept[1] = second[1];
            engine::runPolyphaseSections(filter, v);
            l = 0.5f * (v[0] + v[2]);
            r = Channels == 2 ? 0.5f * (v[1] + v[3]) : l;
        } else if (held) {
            l = sampleAt<Read>(rings, 0, readPosition);
            r = Channels == 2 ? sampleAt<Read>(rings, 1, readPosition) : l;
        }
        if (add) {
            left[k] += l * gain;
            right[k] += r * gain;
        } else {
            left[k] = l * gain;
            right[k] = r * gain;
        }
        readPosition += step;
        --n;
    }
    if (!add && frames < int64_t(frameCount)) {
        std::memset(left + frames, 0, size_t(int64_t(frameCount) - frames) * sizeof(float));
        std::memset(right + frames, 0, size_t(int64_t(frameCount) - frames) * sizeof(float));
    }
    framesRemaining = n;
    fadePosition = h;
    // The voice is released only once the fade-out has been rendered too, not when the body ends.
    if (n <= -c)
        active = false;
}

// Stretch tasks.
void DREVANO::voice::processVoice(TimeStretchReader& source, DREVANO* stretcher, float* left, float* right,
                                  unsigned frameCount, bool, bool add) {
    // An inaudible grain only counts down: it reads no source, leaves its position alone and ends
    // at 0, having no fade-out to play.
    if (!audible) {
        framesRemaining -= int32_t(frameCount);
        if (!add) {
            std::memset(left, 0, frameCount * sizeof(float));
            std::memset(right, 0, frameCount * sizeof(float));
        }
        if (framesRemaining <= 0)
            active = false;
        return;
    }
    // Anti-aliasing takes precedence over the step. The direct read ignores the fraction of the
    // position, so at a step of exactly one frame a grain is read from whole frames.
    int const read = antiAliasing ? ANTI_ALIASED : step == ONE ? DIRECT : INTERPOLATED;
    // For example, an interpolated read of four bands in stereo is 1 * 4 + 2 + 1 = 7. A band count
    // other than BANDS is rendered as one band, and a channel count other than 2 as mono.
    int const routine = read * 4 + (bandCount == BANDS ? 2 : 0) + (channelCount == 2 ? 1 : 0);
    DREVANO& s = *stretcher;
    switch (routine) {
    case 0:
        return render<DIRECT, 1, 1>(source, s, left, right, frameCount, add);
    case 1:
        return render<DIRECT, 1, 2>(source, s, left, right, frameCount, add);
    case 2:
        return render<DIRECT, BANDS, 1>(source, s, left, right, frameCount, add);
    case 3:
        return render<DIRECT, BANDS, 2>(source, s, left, right, frameCount, add);
    case 4:
        return render<INTERPOLATED, 1, 1>(source, s, left, right, frameCount, add);
    case 5:
        return render<INTERPOLATED, 1, 2>(source, s, left, right, frameCount, add);
    case 6:
        return render<INTERPOLATED, BANDS, 1>(source, s, left, right, frameCount, add);
    case 7:
        return render<INTERPOLATED, BANDS, 2>(source, s, left, right, frameCount, add);
    case 8:
        return render<ANTI_ALIASED, 1, 1>(source, s, left, right, frameCount, add);
    case 9:
        return render<ANTI_ALIASED, 1, 2>(source, s, left, right, frameCount, add);
    case 10:
        return render<ANTI_ALIASED, BANDS, 1>(source, s, left, right, frameCount, add);
    default:
        return render<ANTI_ALIASED, BANDS, 2>(source, s, left, right, frameCount, add);
    }
}

} // namespace mvr::core
