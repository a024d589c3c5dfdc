// The dynamics atoms' processors per 1,024-frame chunk, mono: the soft-knee gain computer (four frames at a
// time in vector registers, the exponentials of a block at once) and the gain detector (peak, its
// coefficients per sample), each against a plain scalar loop over the same values (the gain as
// std::pow(10, dB / 20), the coefficients with std::exp), and against the same loop with SLEEF's 1.0-ulp
// SSE exponential (and logarithm) in place of the C library's. The
// level sweeps -100 to +20 dB so that every frame lands in one of the knee's regions; attack and release
// change every sample, as automated times do. Not run by CI.
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/model-cpp/atoms/dynamics/DynamicsAtomProcessors.h"

#include <benchmark/benchmark.h>
#include <sleef.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using mvr::common_atoms::DynamicsGainComputerAtomProcessor;
using mvr::common_atoms::GainDetectorAtomProcessor;

// Must stay a multiple of 4: the SSE loops below step by four frames and have no loop for a
// remainder.
constexpr unsigned FRAMES = 1024;
constexpr float RATE = 48000.0f;

// The gain computer's settings: lower threshold, slope, knee; upper threshold, slope, knee (dB).
constexpr float SETTINGS[6] = {-60.0f, 0.5f, 6.0f, -20.0f, 0.5f, 6.0f};

engine::PortList monoPorts(size_t count) {
    engine::PortList list(count);
    for (size_t i = 0; i < count; ++i)
        list[i] = 0;
    return list;
}

std::vector<float> levelSweep() {
    std::vector<float> x(FRAMES);
    // Steps of about 0.117 dB, from -100 to just under +20 (the last frame is 19.88).
    for (unsigned i = 0; i < FRAMES; ++i)
        x[i] = -100.0f + 120.0f * float(i) / float(FRAMES);
    return x;
}

std::vector<float> signal() {
    std::vector<float> s(FRAMES);
    // Of every 256 samples, 128 peak near 0.8 and 128 near 0.08, so the envelope keeps switching
    // between attack and release and both coefficients are used.
    for (unsigned i = 0; i < FRAMES; ++i)
        s[i] = 0.8f * std::sin(0.05f * float(i)) * (i % 256 < 128 ? 1.0f : 0.1f);
    return s;
}

std::vector<float> times(float base) {
    std::vector<float> t(FRAMES);
    // A ramp restarting every 64 samples, from base to about 1.49 times base. With base 0.001 that
    // is 1 ms to 1.49 ms, and never zero, which the division in the detector loop relies on.
    for (unsigned i = 0; i < FRAMES; ++i)
        t[i] = base * (1.0f + 0.5f * float(i % 64) / 64.0f);
    return t;
}

// Maps the distance past a threshold to the effective overshoot: zero up to -knee, a parabola
// between -knee and +knee, the distance itself beyond. For a knee of 6, an amount of 0 gives 36 *
// 0.25 / 6 = 1.5, and at 6 the parabola also gives 6, so the pieces join without a step.
float kneeTerm(float amount, float knee) {
    float const over = std::max(0.0f, amount);
    // Also covers a knee of 0: over is then at least the knee, so the division below is not
    // reached.
    if (over >= knee)
        return over;
    float const inside = std::max(0.0f, amount + knee);
    return inside * inside * 0.25f / knee;
}

// Levels under the lower threshold are raised and levels over the upper one reduced. At -80 dB the
// lower term is 20 and the result +10 dB; at 0 dB it is -10 dB; at -40 dB both terms are 0.
float gainDb(float x) {
    float const lower = kneeTerm(SETTINGS[0] - x, SETTINGS[2]);
    float const upper = kneeTerm(x - SETTINGS[3], SETTINGS[5]);
    return lower * SETTINGS[1] - upper * SETTINGS[4];
}

void BM_GainComputer_Atom(benchmark::State& state) {
    engine::test::TestEngine engine(FRAMES);
    engine::Context context = engine::test::makeContext(FRAMES, RATE);
    auto p =
        engine::test::makeConfiguredProcessor<DynamicsGainComputerAtomProcessor>(monoPorts(7), engine::portList(0));
    engine::test::AudioSource level(FRAMES, 1);
    level.setSamples(levelSweep());
    std::vector<std::unique_ptr<engine::test::AudioSource>> settings;
    p->connectInport(0, level.port());
    // Inports 1 to 6 take the settings in the order of SETTINGS. Each source is allocated
    // separately because the processor is connected to its port, whose owner must not move when
    // the vector grows.
    for (unsigned i = 0; i < 6; ++i) {
        settings.push_back(std::make_unique<engine::test::AudioSource>(FRAMES, 1));
        settings.back()->setConstant(SETTINGS[i]);
        p->connectInport(i + 1, settings.back()->port());
    }
    for (auto _ : state) {
        p->process(&context);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(engine::test::audioOf(p.get())->data()[0]);
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}

void BM_GainComputer_ScalarExp(benchmark::State& state) {
    std::vector<float> const x = levelSweep();
    std::vector<float> out(FRAMES);
    for (auto _ : state) {
        for (unsigned i = 0; i < FRAMES; ++i)
            out[i] = std::pow(10.0f, 0.05f * gainDb(x[i]));
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(out.data());
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}

void BM_GainComputer_SleefExp(benchmark::State& state) {
    std::vector<float> const x = levelSweep();
    alignas(16) float exponents[FRAMES];
    alignas(16) float out[FRAMES];
    for (auto _ : state) {
        // The factor is ln(10) / 20, so exp(factor * dB) equals 10^(dB / 20) and a plain
        // exponential is enough: 20 dB gives exp(2.3026) = 10.
        for (unsigned i = 0; i < FRAMES; ++i)
            exponents[i] = 0.115129255f * gainDb(x[i]);
        // The aligned load and store need 16-byte addresses, which alignas(16) and steps of four
        // floats provide.
        for (unsigned i = 0; i < FRAMES; i += 4)
            _mm_store_ps(out + i, Sleef_expf4_u10(_mm_load_ps(exponents + i)));
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(out[0]);
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}

void BM_GainDetector_Atom(benchmark::State& state) {
    engine::test::TestEngine engine(FRAMES);
    engine::Context context = engine::test::makeContext(FRAMES, RATE);
    auto p = engine::test::makeConfiguredProcessor<GainDetectorAtomProcessor>(engine::portList(0, 0, 0, 0),
                                                                              engine::portList(0));
    engine::test::AudioSource in(FRAMES, 1), attack(FRAMES, 1), release(FRAMES, 1), mode(FRAMES, 1);
    in.setSamples(signal());
    attack.setSamples(times(0.001f));
    release.setSamples(times(0.1f));
    mode.setConstant(0.0f);
    p->connectInport(0, in.port());
    p->connectInport(1, attack.port());
    p->connectInport(2, release.port());
    p->connectInport(3, mode.port());
    for (auto _ : state) {
        p->process(&context);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(engine::test::audioOf(p.get())->data()[0]);
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}

// The detector's work in plain C++: both coefficients per sample, the envelope, then 20 log10.
template <bool SLEEF>
void runDetectorLoop(benchmark::State& state) {
    // The same signal and times as the atom gets, so the three detector results are comparable.
    std::vector<float> const s = signal(), a = times(0.001f), r = times(0.1f);
    alignas(16) float ka[FRAMES], kr[FRAMES], out[FRAMES];
    // Declared outside the loop, so the envelope carries on from one pass to the next. It starts
    // at 0 and the signal's first sample is 0, so the first output of the first pass is log10(0),
    // minus infinity.
    float e = 0.0f;
    for (auto _ : state) {
        if constexpr (SLEEF) {
            // The coefficients don't depend on the envelope, so they can be computed four at a
            // time in a stage of their own; ka and kr first hold the exponents and are then
            // overwritten in place.
            for (unsigned i = 0; i < FRAMES; ++i) {
                ka[i] = -1.0f / (a[i] * RATE);
                kr[i] = -1.0f / (r[i] * RATE);
            }
            for (unsigned i = 0; i < FRAMES; i += 4) {
                _mm_store_ps(ka + i, Sleef_expf4_u10(_mm_load_ps(ka + i)));
                _mm_store_ps(kr + i, Sleef_expf4_u10(_mm_load_ps(kr + i)));
            }
        } else {
            for (unsigned i = 0; i < FRAMES; ++i) {
                // The share of the old envelope kept per sample: a time of 1 ms is 48 samples and
                // gives exp(-1/48), about 0.979.
                ka[i] = std::exp(-1.0f / (a[i] * RATE));
                kr[i] = std::exp(-1.0f / (r[i] * RATE));
            }
        }
        for (unsigned i = 0; i < FRAMES; ++i) {
            float const x = std::fabs(s[i]);
            // A rising level uses the attack coefficient, a falling one the release. When both are
            // equal the choice has no effect, since the blend returns the same value. This loop
            // stays scalar because each step needs the previous e.
            float const c = e < x ? ka[i] : kr[i];
            e = e * c + x * (1.0f - c);
            out[i] = e;
        }
        if constexpr (SLEEF) {
            for (unsigned i = 0; i < FRAMES; i += 4)
                _mm_store_ps(out + i, _mm_mul_ps(_mm_set1_ps(20.0f), Sleef_log10f4_u10(_mm_load_ps(out + i))));
        } else {
            for (unsigned i = 0; i < FRAMES; ++i)
                out[i] = 20.0f * std::log10(out[i]);
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(out[0]);
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}

void BM_GainDetector_ScalarExp(benchmark::State& state) {
    runDetectorLoop<false>(state);
}

void BM_GainDetector_SleefExp(benchmark::State& state) {
    runDetectorLoop<true>(state);
}

BENCHMARK(BM_GainComputer_Atom);
BENCHMARK(BM_GainComputer_ScalarExp);
BENCHMARK(BM_GainComputer_SleefExp);
BENCHMARK(BM_GainDetector_Atom);
BENCHMARK(BM_GainDetector_ScalarExp);
BENCHMARK(BM_GainDetector_SleefExp);

} // namespace
