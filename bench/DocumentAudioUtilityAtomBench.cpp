// The audio utility atoms' processors per 256-frame stereo chunk against the same algorithm written as
// plain scalar C++ loops over the same buffers (the ratio is the processor's time over the loop's): the
// frequency shifter (two rotating carriers, the sixth-order steep half-band allpass pair on both branches)
// and the audio delay (16-tap windowed-sinc read from the ring, feedback and mix). And the envelope
// follower's exponential (the engine's 11-bit form) against SLEEF's 1.0-ulp SSE expf over the same 256
// coefficients. Inputs are full buffers. Not run by CI.
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/dsp/HalfbandCoefficients.h"
#include "src/main/cpp/dsp/SharedConstants.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/include/engine/vector/VectorMath.h"
#include "src/main/model-cpp/atoms/audio-utility/AudioUtilityAtomProcessors.h"
#include "src/main/model-cpp/atoms/audio-utility/SmallAudioAtomProcessors.h"

#include <benchmark/benchmark.h>
#include <sleef.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

namespace {

using namespace mvr::common_atoms;

// The SLEEF loop steps by four without a tail, so this must stay a multiple of four.
constexpr unsigned FRAMES = 256;
constexpr engine::PortType MONO = 0;
constexpr engine::PortType STEREO = 1;

// Interleaved stereo: channel c of frame f is at 2 * f + c. The second channel runs one radian
// ahead, so the two never carry identical signals.
std::vector<float> stereoSine() {
    std::vector<float> x(2 * FRAMES);
    for (unsigned f = 0; f < FRAMES; ++f)
        for (unsigned c = 0; c < 2; ++c)
            x[2 * f + c] = 0.5f * std::sin(0.13f * float(f) + float(c));
    return x;
}

// --- Frequency shifter ---

void BM_FrequencyShifterProcessor(benchmark::State& state) {
    engine::test::TestEngine engine(FRAMES);
    engine::Context context = engine::test::makeContext(FRAMES);
    engine::test::AudioSource in(FRAMES, 2), shift(FRAMES, 1);
    in.setSamples(stereoSine());
    shift.setConstant(100.0f);
    auto p = engine::test::makeConfiguredProcessor<FrequencyShifterAtomProcessor>(engine::portList(STEREO, MONO),
                                                                                  engine::portList(STEREO));
    p->connectInport(0, in.port());
    p->connectInport(1, shift.port());
    for (auto _ : state) {
        p->process(&context);
        benchmark::DoNotOptimize(engine::test::audioOf(p.get())->data());
    }
    // Items are frames, not single samples, here and in the plain loop, so the two rates compare
    // directly.
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}
BENCHMARK(BM_FrequencyShifterProcessor);

// The same shifter as scalar loops: carriers rotated in double, each branch through six allpass sections
// per half-band branch, frame by frame.
struct PlainShifter {
    // Second-order allpass y[n] = a * (x[n] - y[n-2]) + x[n-2], which changes phase but not
    // magnitude. With a = 0.5 an impulse of 1 gives 0.5, 0, 0.75.
    struct Allpass {
        float a = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        float run(float x) {
            float const y = a * (x - y2) + x2;
            // The older value moves first; storing x in x1 before this would lose the sample that
            // x2 needs.
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };
    // Half-band low-pass made of two allpass chains, the second delayed by one sample. At low
    // frequencies the chains agree and their mean passes the signal: at DC both give 1. At Nyquist
    // the extra delay flips the sign of the second, so they cancel.
    struct Halfband {
        Allpass a[6], b[6];
        float previousB = 0;
        Halfband() {
            for (int s = 0; s < 6; ++s) {
                a[s].a = engine::halfband::branchA(6, true)[s];
                b[s].a = engine::halfband::branchB(6, true)[s];
            }
        }
        float run(float x) {
            float ya = x, yb = x;
            for (int s = 0; s < 6; ++s) {
                ya = a[s].run(ya);
                yb = b[s].run(yb);
            }
            float const y = 0.5f * (ya + previousB);
            // Stored only after y is formed, so the sum uses the second chain's output from the
            // previous frame; this is the one-sample delay that makes the pair a low-pass.
            previousB = yb;
            return y;
        }
    };
    // Two rotating phasors per channel, each starting at (0, -1). They and the filter histories
    // live in the object, so phase and filtering run on from one chunk to the next.
    double ax[2] = {0, 0}, ay[2] = {-1, -1}, bx[2] = {0, 0}, by[2] = {-1, -1};
    Halfband inPhase[2], quadrature[2];

    void process(float const* in, float* out, double shiftHz, double rate) {
        double const w = 2 * std::numbers::pi * shiftHz / rate;
        // Radians per frame. One carrier stays at a quarter of the sample rate and the other lies
        // above it by the size of the shift; the sign decides which, so rb - ra equals w either
        // way. At 48 kHz, +100 Hz gives 12000 and 12100 Hz, and -100 Hz gives 12100 and 12000 Hz.
        double const ra = std::numbers::pi / 2 - std::min(w, 0.0), rb = std::numbers::pi / 2 + std::max(w, 0.0);
        double const ca = std::cos(ra), sa = std::sin(ra), cb = std::cos(rb), sb = std::sin(rb);
        for (unsigned f = 0; f < FRAMES; ++f)
            for (unsigned c = 0; c < 2; ++c) {
                // Both new coordinates come from the old pair, so neither member may be
                // overwritten before the two are computed.
                double const nax = ca * ax[c] - sa * ay[c], nay = ca * ay[c] + sa * ax[c];
                ax[c] = nax;
                ay[c] = nay;
                double const nbx = cb * bx[c] - sb * by[c], nby = cb * by[c] + sb * bx[c];
                bx[c] = nbx;
                by[c] = nby;
                float const x = in[2 * f + c];
                float const i = inPhase[c].run(float(nax * x)), q = quadrature[c].run(float(nay * x));
                // The first carrier moves the input to sum and difference frequencies, of which
                // the half-bands keep the difference at half amplitude. The second carrier moves
                // it back, and adding the two products cancels the unwanted image. What remains is
                // the input raised by rb - ra; the factor 2 restores the lost half.
                out[2 * f + c] = 2 * (float(i * nbx) + float(q * nby));
            }
    }
};

void BM_FrequencyShifterPlainLoop(benchmark::State& state) {
    std::vector<float> const in = stereoSine();
    std::vector<float> out(2 * FRAMES);
    PlainShifter shifter;
    for (auto _ : state) {
        shifter.process(in.data(), out.data(), 100.0, 48000.0);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}
BENCHMARK(BM_FrequencyShifterPlainLoop);

// --- Audio delay ---

void BM_AudioDelayProcessor(benchmark::State& state) {
    engine::test::TestEngine engine(FRAMES);
    engine::Context context = engine::test::makeContext(FRAMES);
    engine::test::AudioSource in(FRAMES, 2), time(FRAMES, 1), mix(FRAMES, 1), feedback(FRAMES, 1);
    in.setSamples(stereoSine());
    // The plain loop has these three values written in as literals: change both together or the
    // two no longer do the same work.
    time.setConstant(0.0123f);
    mix.setConstant(0.5f);
    feedback.setConstant(0.4f);
    auto p = engine::test::makeConfiguredProcessor<AudioDelayProcessor>(engine::portList(STEREO, MONO, MONO, MONO),
                                                                        engine::portList(STEREO));
    p->connectInport(0, in.port());
    p->connectInport(1, time.port());
    p->connectInport(2, mix.port());
    p->connectInport(3, feedback.port());
    for (auto _ : state) {
        p->process(&context);
        benchmark::DoNotOptimize(engine::test::audioOf(p.get())->data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}
BENCHMARK(BM_AudioDelayProcessor);

// The same delay as scalar loops over a ring of the same size (one second of stereo at 48 kHz, x 3).
void BM_AudioDelayPlainLoop(benchmark::State& state) {
    std::vector<float> const in = stereoSine();
    std::vector<float> out(2 * FRAMES);
    // Counted in floats, not frames. Masking with length - 1 replaces a modulo below, which holds
    // only for a power of two.
    uint32_t const length = AudioDelayProcessor::ringLength(48000, 2, 1.0);
    std::vector<float> ring(length, 0.0f);
    uint32_t write = 0;
    auto const& table = engine::shared_constants::sinc_table_default;
    for (auto _ : state) {
        for (unsigned f = 0; f < FRAMES; ++f) {
            // The delay in 1/1024 frames: 0.0123 s at 48 kHz is 590.4 frames, so fixed is 604569,
            // whole is 590 and the remaining 409 is the fraction.
            uint32_t const fixed = uint32_t(0.0123f * float(1024.0 * 48000));
            // At least 16 frames, so that the last of the 16 taps, at write - whole + 15, still
            // reads a frame that has already been written.
            uint32_t const whole = fixed < (16u << 10) ? 16u : fixed >> 10;
            // The ten fraction bits go to the top of the word and are inverted, because a longer
            // delay moves the read point backwards. For 409 the top bits become 614: the table row
            // is 614 >> 2 = 153, and u is 49151 of 65536.
            unsigned const phase = ~(fixed << 22);
            float const* entry = table.entry(int(phase >> 24));
            float const u = float((phase >> 8) & 0xFFFF);
            float delayed[2] = {0, 0};
            for (int j = 0; j < 16; ++j) {
                // A table row holds 16 tap weights followed by 16 slopes, so each weight is
                // interpolated linearly by u.
                float const k = entry[j] + entry[16 + j] * u;
                // The unsigned subtraction may wrap below zero; the mask then still finds the
                // right place. With write = 0 and whole = 590 the first tap lands on length -
                // 1180.
                uint32_t const at = write - whole * 2 + uint32_t(j) * 2;
                delayed[0] += k * ring[at & (length - 1)];
                delayed[1] += k * ring[(at + 1) & (length - 1)];
            }
            for (unsigned c = 0; c < 2; ++c) {
                float const x = in[2 * f + c];
                // The ring takes the input plus the fed-back delayed signal, after all taps of
                // this frame have been read.
                ring[write + c] = 0.4f * delayed[c] + x;
                out[2 * f + c] = delayed[c] * 0.5f + x * 0.5f;
            }
            write = (write + 2) & (length - 1);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}
BENCHMARK(BM_AudioDelayPlainLoop);

// --- The follower's exponential ---

std::vector<float> followerExponents() {
    // 1 / (T x -48000) for times from 1 ms to 1 s, as the follower's coefficients come.
    std::vector<float> x(FRAMES);
    // The exponents run from about -0.0208 (1 ms, 48 samples) to about -0.00002 (1.021 s), so both
    // functions are timed on small negative arguments only.
    for (unsigned i = 0; i < FRAMES; ++i)
        x[i] = -1.0f / ((0.001f + 0.004f * float(i)) * 48000.0f);
    return x;
}

void BM_FollowerExpEngine(benchmark::State& state) {
    std::vector<float> const x = followerExponents();
    std::vector<float> y(FRAMES);
    for (auto _ : state) {
        engine::expA11(x.data(), y.data(), int(FRAMES));
        benchmark::DoNotOptimize(y.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}
BENCHMARK(BM_FollowerExpEngine);

void BM_FollowerExpSleef(benchmark::State& state) {
    std::vector<float> const x = followerExponents();
    std::vector<float> y(FRAMES);
    for (auto _ : state) {
        // Four floats per step, with unaligned loads and stores so that nothing depends on how the
        // vectors are aligned.
        for (unsigned i = 0; i < FRAMES; i += 4)
            _mm_storeu_ps(y.data() + i, Sleef_expf4_u10(_mm_loadu_ps(x.data() + i)));
        benchmark::DoNotOptimize(y.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}
BENCHMARK(BM_FollowerExpSleef);

} // namespace
