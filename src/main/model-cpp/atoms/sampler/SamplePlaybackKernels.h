// The playback kernels of the sample player: one member of renderZonePlayer per playback mode (Direct,
// Grains, Cycles) and flag set (oversampled, scrub, accumulate, stereo), so that the frame loop carries no
// branch on the flags. A kernel moves the zone player's read heads, reads the file through the shared
// sinc tables and writes (or adds) stereo frames scaled by the zone's amplitude and fades. Audio thread;
// the read caches live on the stack for one call.
#pragma once

#include "src/main/cpp/dsp/SharedConstants.h"
#include "src/main/cpp/io/SampleStream.h"
#include "src/main/model-cpp/atoms/sampler/SamplePlayerProcessor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <utility>

namespace mvr::common_atoms::kernels {

// The values index the first dimension of TABLE, so the order of its rows has to follow them. A
// player's playbackMode is compared with them directly.
enum Mode : int { DIRECT = 0, GRAINS = 1, CYCLES = 2 };

// One file frame in the 32.32 fixed-point positions and steps: 1.5 frames are 6442450944. Adding
// steps as integers gathers no rounding error, however long a zone plays.
inline constexpr double FX_ONE = 4294967296.0;

inline double frames(int64_t fx) {
    return double(fx) / FX_ONE;
}

inline int64_t absFx(int64_t v) {
    return v < 0 ? -v : v;
}

// The lookup gets only the size of the step; direction shows solely in how the position changes
// between calls. A mono file gives both sides the same value.
template <bool STEREO>
inline void readHead(engine::SampleStream* stream, ReadHead const& head, int64_t step,
                     engine::shared_constants::fir_read_state& cache, float& l, float& r) {
    auto const& table = engine::shared_constants::sinc_table_future;
    if constexpr (STEREO) {
        auto const lr = table.lookupStereo(stream, head.position, absFx(step), cache);
        l = lr.first;
        r = lr.second;
    } else {
        l = r = table.lookupMono(stream, head.position, absFx(step), cache);
    }
}

// Moves a head by step against its direction flag.
inline void moveHead(ReadHead& head, int64_t step) {
    head.previous = head.position;
    // Two reversals cancel: a head flagged backward rises when the step is negative. Direct relies
    // on this for negative speed inside a ping-pong pass.
    head.position += head.backward ? -step : step;
}

inline void applyFades(ZonePlayer& z, double travel) {
    if (z.fadeOutActive) {
        z.amplitude = std::max(0.0f, float(z.amplitude + travel * z.fadeOutSlope));
    } else if (z.fadeInActive) {
        z.amplitude = float(z.amplitude + travel * z.fadeInSlope);
        if (z.amplitude >= z.fadeInTarget) {
            z.amplitude = z.fadeInTarget;
            z.fadeInActive = false;
        }
    }
}

// Grains and Cycles, after the master moved by s.
inline void backwardClamp(ZonePlayer& z, int64_t s) {
    // Here s already carries the zone's direction, so a forward zone is held at its start and a
    // reversed one at its end, the edge each began from. In fade mode 1 reaching that edge also
    // starts the fade-out.
    if (!z.reverse && s < 0 && z.masterPosition < z.start) {
        z.masterPosition = z.start;
        if (z.fadeMode == 1)
            z.fadeOutActive = true;
    } else if (z.reverse && s > 0 && z.masterPosition > z.end) {
        z.masterPosition = z.end;
        if (z.fadeMode == 1)
            z.fadeOutActive = true;
    }
}

// Expects the position after the step, with s the signed step that led there. Without a loop it
// only watches for the fade-out point and the starting edge; with one it folds the position back
// once the loop has been entered.
inline void advanceMasterPosition(ZonePlayer& z, int64_t s) {
    if (z.loopMode == int32_t(LoopMode::OFF)) {
        if (z.reverse ? z.masterPosition < z.fadeOutPosition : z.masterPosition >= z.fadeOutPosition)
            z.fadeOutActive = true;
        backwardClamp(z, s);
        return;
    }
    // The flag stays set for the rest of the zone. Until then the part before the loop plays as if
    // there were none, so a position outside the loop must not wrap yet.
    if (z.masterPosition >= z.loopStart && z.masterPosition < z.loopEnd) {
        z.enteredLoop = true;
        return;
    }
    if (!z.enteredLoop) {
        backwardClamp(z, s);
        return;
    }
    int64_t const length = z.loopEnd - z.loopStart;
    // Only the edge lying in the direction of movement counts. After a ping-pong turn at the loop
    // end the position may still be outside, but s is then negative, so the direction does not
    // flip a second time.
    bool const wrap = s < 0 ? z.masterPosition < z.loopStart : z.masterPosition >= z.loopEnd;
    if (!wrap)
        return;
    // A shift by the whole length keeps the overshoot: with a loop from 100 to 300, position 302
    // becomes 102. Ping-pong leaves the position alone and lets the next step run the other way.
    if (z.loopMode == int32_t(LoopMode::LOOP))
        z.masterPosition += s < 0 ? length : -length;
    else
        z.pingPongBackward = !z.pingPongBackward;
}

// The cached 2^(m / 12) of the modulation semitones m.
template <bool DOUBLE_PRECISION>
inline double modulationRatio(ZonePlayer& z, float m) {
    // The exponential is computed only when the semitones change, as this runs for each output
    // frame. A value of 12 gives 2, and -12 gives 0.5.
    if (m != z.modulationSemitones) {
        z.modulationSemitones = m;
        z.modulationRatio = DOUBLE_PRECISION ? std::exp2(double(m) / 12.0) : double(std::exp2(m / 12.0f));
    }
    return z.modulationRatio;
}

// The first player of a segment overwrites the buffer and later ones add to it, so the buffer
// needs no clearing beforehand.
template <bool ACCUMULATE>
inline void put(float* out, unsigned index, float l, float r) {
    if constexpr (ACCUMULATE) {
        out[2 * index] += l;
        out[2 * index + 1] += r;
    } else {
        out[2 * index] = l;
        out[2 * index + 1] = r;
    }
}

// A Direct head after its move: whether it crosses the loop boundary it runs towards.
inline bool crossesLoopBoundary(ZonePlayer& z, ReadHead const& head, bool backward) {
    // A phase other than 0 means a crossfade is running; both heads are then in use, so no further
    // jump may start.
    if (z.loopMode == int32_t(LoopMode::OFF) || z.phase != 0.0f)
        return false;
    if (head.position >= z.loopStart && head.position < z.loopEnd)
        z.enteredLoop = true;
    if (!z.enteredLoop)
        return false;
    // Tells whether the position grows, from the head's own flag and the sign of the step
    // together.
    bool const rises = (head.backward != 0) == backward;
    // The jump comes early by the crossfade length, so that the fade ends at the loop edge itself.
    // With a loop from 1000 to 5000 and a crossfade of 200, a rising head jumps from 4800 on and a
    // falling one below 1200.
    if (rises)
        return head.position >= z.loopEnd - std::min(z.loopStart, z.crossfadeLength);
    return head.position < z.loopStart + z.crossfadeLength;
}

// Starts the other head at the far side of the loop, or mirrored at the same edge for ping-pong,
// and begins the crossfade to it. The head that was playing runs on as the outgoing one.
inline void loopJump(ZonePlayer& z, bool backward, double travel) {
    uint32_t const c = z.currentHead;
    bool const p = z.pingPongBackward;
    int64_t const x = z.crossfadeLength;
    int64_t const length = z.loopEnd - z.loopStart;
    int64_t const position = z.heads[c].position;
    // The distance by which the head overshot its jump point: with loop end 5000 and crossfade
    // 200, a rising head at 4803 gives 3. The new head starts that much further on, which keeps
    // the loop length exact.
    int64_t const d = p == backward ? x + position - z.loopEnd : x + z.loopStart - position;
    // The remainder is taken twice because % keeps the sign of its left side. Overshoots longer
    // than the loop fold back into it, and an empty loop gives 0 instead of a division by zero.
    int64_t const r = length > 0 ? ((d % length) + length) % length : 0;
    uint32_t const n = c ^ 1u;
    ReadHead& head = z.heads[n];
    // True when the new head has to rise. For a loop from 1000 to 5000, crossfade 200 and
    // remainder 3 it starts at 803 and passes 1000 as the old head reaches 5000. Otherwise it
    // falls from 5197, and in a ping-pong turn both heads meet at 5000.
    if (backward == !(p || z.loopMode != int32_t(LoopMode::PING_PONG))) {
        head.position = head.previous = std::max<int64_t>(0, r + z.loopStart - x);
        head.backward = backward;
        z.pingPongBackward = backward;
    } else {
        head.position = head.previous = z.loopEnd + x - r;
        head.backward = !backward;
        z.pingPongBackward = !backward;
    }
    // Backward passes are mixed in phase: an inverted head would cancel the other where they cross.
    head.weight = 1.0f;
    z.crossfadeStep = x > 0 ? float(1.0 / frames(x)) : 1.0f;
    z.currentHead = n;
    // Phase falls from 1 to 0 over the crossfade. The travel of the current frame is taken off
    // here, since the caller skips its own decrement after a jump.
    float const t = float(1.0 - travel * z.crossfadeStep);
    z.phase = t > 0.0f ? t : 0.0f;
}

template <int MODE, bool OVERSAMPLED, bool SCRUB, bool ACCUMULATE, bool STEREO>
void renderZonePlayer(ZonePlayer& z, engine::SampleStream* stream, unsigned first, unsigned end, float* audio,
                      double* positionOut, KernelInputs const& in) {
    // Each head has its own read cache: two for the crossfading pair, four for the two pairs of
    // Cycles.
    engine::shared_constants::fir_read_state caches[MODE == CYCLES ? 4 : 2];
    constexpr unsigned SUB = OVERSAMPLED ? 4 : 1;
    // File frames per output step for this key, negative for a reversed zone. A 44100 Hz file at a
    // 48000 Hz output, played 12 semitones up, steps by 2 * 0.91875 = 1.8375. Oversampling is
    // already contained in rateRatioD.
    z.baseStep = int64_t(std::exp2(double(z.keyPitch) / 12.0) * FX_ONE * z.rateRatioD);
    if (z.reverse)
        z.baseStep = -z.baseStep;
    int64_t reported = MODE == DIRECT ? z.heads[z.currentHead].position : z.masterPosition;
    for (unsigned f = first; f < end; ++f) {
        for (unsigned sub = 0; sub < SUB; ++sub) {
            // Keytracking scales the pitch input but not the transposition. The inputs are read by
            // f alone, so the sub-frames of an oversampled frame share one value.
            float const m = in.pitch.at(f) * z.keytrack + in.transpose.at(f);
            float l = 0.0f, r = 0.0f;
            double travel = 0.0;
            if constexpr (MODE == DIRECT) {
                double const ratio = modulationRatio<false>(z, m);
                if constexpr (SCRUB) {
                    // When scrubbing, in.speed carries the start offset input, a fraction of the
                    // zone: 0.25 of 48000 frames is frame 12000. The jump since the last read
                    // serves as the step for the lookup and as travel for the fades.
                    int64_t const position = z.start + int64_t(double(in.speed.at(f)) * double(z.end - z.start));
                    int64_t const moved = absFx(position - z.heads[0].previous);
                    z.heads[0].position = position;
                    z.heads[0].previous = position;
                    travel = frames(moved);
                    readHead<STEREO>(stream, z.heads[0], moved, caches[0], l, r);
                    l *= z.heads[0].weight;
                    r *= z.heads[0].weight;
                    reported = position;
                } else {
                    double const v = in.speed.at(f);
                    z.speed = v;
                    int64_t const u = int64_t(double(z.baseStep) * v * ratio);
                    bool const backward = u < 0;
                    travel = frames(absFx(u));
                    uint32_t const c = z.currentHead;
                    float lc, rc;
                    readHead<STEREO>(stream, z.heads[c], u, caches[c], lc, rc);
                    float const wc = z.heads[c].weight;
                    // While phase is not 0 the other head is the outgoing one. The smoothstep
                    // weights add up to 1: a phase of 0.25 leaves it 0.15625 and gives the current
                    // head 0.84375.
                    if (z.phase != 0.0f) {
                        float ln, rn;
                        readHead<STEREO>(stream, z.heads[c ^ 1u], u, caches[c ^ 1u], ln, rn);
                        float const t = z.phase, s = t * t * (3.0f - 2.0f * t);
                        float const wn = z.heads[c ^ 1u].weight;
                        l = (1.0f - s) * wc * lc + s * wn * ln;
                        r = (1.0f - s) * wc * rc + s * wn * rn;
                    } else {
                        l = wc * lc;
                        r = wc * rc;
                    }
                    for (int h = 0; h < 2; ++h) {
                        moveHead(z.heads[h], u);
                        if (v < 0 && !z.enteredLoop) {
                            if (!z.reverse)
                                z.heads[h].position = std::max(z.heads[h].position, z.start);
                            else
                                z.heads[h].position = std::min(z.heads[h].position, z.end);
                        }
                    }
                    ReadHead const& head = z.heads[c];
                    // The outgoing head is reported until its crossfade is over, so the position
                    // output does not jump ahead of what is mostly heard at first.
                    reported = z.phase != 0.0f ? z.heads[c ^ 1u].position : head.position;
                    if (z.fadeMode == 1 && v < 0 && !z.enteredLoop &&
                        (z.reverse ? head.position >= z.end : head.position <= z.start))
                        z.fadeOutActive = true;
                    if (z.loopMode == int32_t(LoopMode::OFF) &&
                        (z.reverse ? head.position < z.fadeOutPosition : head.position >= z.fadeOutPosition))
                        z.fadeOutActive = true;
                    if (crossesLoopBoundary(z, head, backward))
                        loopJump(z, backward, travel);
                    else if (z.phase != 0.0f)
                        z.phase = std::max(0.0f, float(z.phase - travel * z.crossfadeStep));
                }
            } else if constexpr (MODE == GRAINS) {
                // In Grains the heads move by the pitch step g, while the master position moves by
                // the speed alone. Pitch and duration are thereby independent.
                double const ratio = modulationRatio<true>(z, m);
                int64_t const g = int64_t(double(z.baseStep) * ratio);
                travel = frames(absFx(g));
                uint32_t const c = z.currentHead;
                float const t = z.phase;
                float lc, rc, lo, ro;
                readHead<STEREO>(stream, z.heads[c], g, caches[c], lc, rc);
                readHead<STEREO>(stream, z.heads[c ^ 1u], g, caches[c ^ 1u], lo, ro);
                // The two gains approximate equal power: at phase 0 they are 0 and 1, at 0.5 both
                // are about 0.707, at 1 they are 1 and 0.
                float const aNew = 1.8284f * t - 0.8284f * t * t;
                float const aOld = (0.8284f * (t - 1.0f) + 1.8284f) * (1.0f - t);
                float const wc = z.heads[c].weight, wo = z.heads[c ^ 1u].weight;
                l = lo * wo * aOld + lc * wc * aNew;
                r = ro * wo * aOld + rc * wc * aNew;
                moveHead(z.heads[0], g);
                moveHead(z.heads[1], g);
                int64_t s = 0;
                if constexpr (SCRUB) {
                    z.masterPosition = z.start + int64_t(double(in.speed.at(f)) * double(z.end - z.start));
                } else {
                    double const v = in.speed.at(f);
                    z.speed = v;
                    s = int64_t(z.rateRatioD * FX_ONE * v);
                    // A reversed zone in a backward ping-pong pass runs forward, as the two
                    // reversals cancel.
                    if (z.reverse != z.pingPongBackward)
                        s = -s;
                    z.masterPosition += s;
                    advanceMasterPosition(z, s);
                }
                z.masterStep = s;
                z.phase += z.phaseIncrement;
                if (z.phase >= 1.0f) {
                    float const grainLength = in.grainLength.at(f);
                    double const frameCount = std::max(double(grainLength) * z.outputRate, 1.0);
                    // Starts the grain so that it meets the master position when its gain peaks,
                    // frameCount steps later. With g = 2 frames, s = 1 frame and 2400 steps it
                    // starts 2400 frames behind; both then stand 2400 frames past the present
                    // master position.
                    int64_t const p = std::max<int64_t>(0, z.masterPosition - int64_t(double(g - s) * frameCount));
                    float const u = std::generate_canonical<float, 24>(z.random);
                    // The random part spans half the jittered grain length to either side: 0.05 s
                    // with jitter 1 at 48000 Hz is about 1200 frames each way.
                    int64_t const jitter = int64_t(double(grainLength) * double(in.grainJitter.at(f)) * FX_ONE *
                                                   double(z.fileRate) * double(u - 0.5f));
                    uint32_t const n = c ^ 1u;
                    z.heads[n].position = z.heads[n].previous = p + jitter;
                    z.heads[n].weight = 1.0f;
                    z.currentHead = n;
                    // Subtracting 1 rather than setting 0 keeps the fraction, so grain starts do
                    // not drift.
                    z.phase -= 1.0f;
                    z.phaseIncrement = float(1.0 / frameCount);
                }
            } else {
                double const ratio = modulationRatio<false>(z, m);
                // Cycles uses two pairs of heads: 0 and 2 belong to the outgoing cycle, 1 and 3 to
                // the incoming one. Each pair moves at its own rate factor, and the smoothstep of
                // phase blends between the pairs.
                double const b = frames(z.baseStep) * ratio;
                int64_t const uo = int64_t(double(z.heads[0].rateFactor) * FX_ONE * b);
                int64_t const un = int64_t(double(z.heads[1].rateFactor) * FX_ONE * b);
                travel = frames(absFx(z.baseStep));
                float x[4][2];
                for (int h = 0; h < 4; ++h)
                    readHead<STEREO>(stream, z.heads[h], (h & 1) ? un : uo, caches[h], x[h][0], x[h][1]);
                float const t = z.phase, s = t * t * (3.0f - 2.0f * t);
                float const* w = nullptr;
                float weights[4] = {z.heads[0].weight, z.heads[1].weight, z.heads[2].weight, z.heads[3].weight};
                w = weights;
                l = (x[1][0] * w[1] + x[3][0] * w[3]) * s + (x[0][0] * w[0] + x[2][0] * w[2]) * (1.0f - s);
                r = (x[1][1] * w[1] + x[3][1] * w[3]) * s + (x[0][1] * w[0] + x[2][1] * w[2]) * (1.0f - s);
                for (int h = 0; h < 4; ++h)
                    moveHead(z.heads[h], (h & 1) ? un : uo);
                if constexpr (SCRUB) {
                    int64_t const before = z.masterPosition;
                    z.masterPosition = z.start + int64_t(double(in.speed.at(f)) * double(z.end - z.start));
                    z.masterStep = z.masterPosition - before;
                } else {
                    double const v = in.speed.at(f);
                    z.speed = v;
                    int64_t step = int64_t(z.rateRatioD * FX_ONE * v);
                    if (z.reverse != z.pingPongBackward)
                        step = -step;
                    z.masterStep = step;
                    z.masterPosition += step;
                    advanceMasterPosition(z, step);
                }
                z.phase += z.phaseIncrement;
                if (z.phase >= 1.0f) {
                    z.currentHead = 0;
                    float const fkey = std::exp2((float(z.key - 69) + m) / 12.0f);
                    // The incoming pair has reached full weight and becomes the outgoing one with
                    // its positions intact, so the sound continues without a step. This must come
                    // before heads 1 and 3 are set anew.
                    z.heads[0].position = z.heads[1].position;
                    z.heads[0].previous = z.heads[1].previous;
                    z.heads[0].rateFactor = z.heads[1].rateFactor;
                    z.heads[0].weight = z.heads[1].weight;
                    z.heads[2].position = z.heads[3].position;
                    z.heads[2].previous = z.heads[3].previous;
                    z.heads[2].weight = z.heads[3].weight;
                    z.phase -= 1.0f;
                    // The period of the note in file frames: at 48000 Hz, key 69 without
                    // modulation gives 109.09 and key 57 twice that. The clamp bounds the cycle
                    // for extreme keys.
                    float const period = std::clamp(z.fileRate / 440.0f / fkey, 2.0f, 8000.0f);
                    z.phaseIncrement = z.rateRatio / period;
                    // The grain rate changes how fast a cycle reads the file, not how often cycles
                    // follow each other, which phaseIncrement alone decides.
                    float const k = in.grainRate.at(f);
                    int64_t const q = int64_t(double(z.baseStep) * ratio * double(k));
                    float spacing = float(double(q) * (2.0 / FX_ONE) * double(period) / (z.rateRatioD * double(k)));
                    // A rate of 0 gives no grid: the pair then stands one period apart.
                    if (!std::isfinite(spacing) || spacing == 0.0f)
                        spacing = period;
                    // The cycles start from a grid over the file, and the master position only
                    // blends the two grid points around it. With spacing 200 and master 450, frac
                    // is 0.25: head 1 starts at 400 with weight 0.75 and head 3 at 600 with 0.25.
                    double const y = frames(z.masterPosition) / double(spacing);
                    double const frac = y - std::floor(y);
                    int64_t const base = z.masterPosition - int64_t(double(spacing) * frac * FX_ONE);
                    // The new cycle began a fraction of a step ago. A leftover phase of 0.004 at
                    // an increment of 0.01 moves the heads on by 0.4 of a step.
                    int64_t const lead =
                        z.phaseIncrement > 0.0f ? int64_t(double(z.phase) / double(z.phaseIncrement) * double(q)) : 0;
                    z.heads[1].position = z.heads[1].previous = std::max<int64_t>(0, base + lead);
                    z.heads[1].rateFactor = k;
                    z.heads[1].weight = float(1.0 - frac);
                    z.heads[3].position = z.heads[3].previous =
                        std::max<int64_t>(0, base + int64_t(double(spacing) * FX_ONE) + lead);
                    z.heads[3].weight = float(frac);
                }
                reported = z.masterPosition;
            }
            if constexpr (MODE == GRAINS)
                reported = z.masterPosition;
            // The amplitude is applied before the fades advance, so a fade that starts in this
            // frame is first heard in the next one.
            put<ACCUMULATE>(audio, OVERSAMPLED ? f * 4 + sub : f, l * z.amplitude, r * z.amplitude);
            applyFades(z, travel);
        }
    }
    *positionOut = z.fileRateD > 0.0 ? frames(reported) / z.fileRateD : 0.0;
}

using Kernel = void (*)(ZonePlayer&, engine::SampleStream*, unsigned, unsigned, float*, double*, KernelInputs const&);

// The bits of W have the same meaning as the column index built in choose; both must change
// together.
template <int MODE, unsigned W>
constexpr Kernel member() {
    return &renderZonePlayer<MODE, (W & 1) != 0, (W & 2) != 0, (W & 4) != 0, (W & 8) != 0>;
}

template <int MODE, unsigned... W>
constexpr auto row(std::integer_sequence<unsigned, W...>) {
    return std::array<Kernel, sizeof...(W)>{member<MODE, W>()...};
}

// [mode][oversampled + 2 scrub + 4 accumulate + 8 stereo]
inline constexpr std::array<std::array<Kernel, 16>, 3> TABLE = {
    row<DIRECT>(std::make_integer_sequence<unsigned, 16>()), row<GRAINS>(std::make_integer_sequence<unsigned, 16>()),
    row<CYCLES>(std::make_integer_sequence<unsigned, 16>())};

// An unknown mode gives null, and the caller skips that player. Grains, oversampled and stereo,
// gives TABLE[1][9].
inline Kernel choose(int mode, bool oversampled, bool scrub, bool accumulate, bool stereo) {
    if (mode < 0 || mode > 2)
        return nullptr;
    return TABLE[size_t(mode)][unsigned(oversampled) + 2u * scrub + 4u * accumulate + 8u * stereo];
}

} // namespace mvr::common_atoms::kernels
