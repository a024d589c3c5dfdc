// The filter atoms' processors, per 256-frame chunk (ns per frame = time / 256). The state-variable filter for each
// (internal oversampling, soft limiter, lanes, mode), constant cutoff, gain and resonance, against two baselines over
// the same mono input: STK's BiQuad (double precision, one section) and the same trapezoidal step written as a plain
// C++ loop (one lane, one sub-step, coefficients computed once). The moving average and maximum per 256-frame chunk for
// windows of 32 and 1024 samples. Not run by CI.
#include "bench/SvfFilterBenchRig.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/model-cpp/filter/MovingAverageFilterAtom.h"
#include "src/main/model-cpp/filter/MovingFilterAtomProcessors.h"
#include "src/main/model-cpp/filter/MovingMaximumFilterAtom.h"

#include <benchmark/benchmark.h>
#include <stk/BiQuad.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace mvr::common_atoms;
using P = SvfFilterAtomProcessor;

constexpr unsigned FRAMES = 256;

std::vector<float> noise(size_t n) {
    std::mt19937 random(85);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    std::vector<float> v(n);
    for (float& x : v)
        x = dist(random);
    return v;
}

// Arguments: oversampling, limiter (0 or 1), lanes (1, 2, 4), mode.
void stateVariableFilter(benchmark::State& state) {
    int const oversampling = int(state.range(0));
    bool const limiter = state.range(1) != 0;
    unsigned const lanes = unsigned(state.range(2));
    int32_t const mode = int32_t(state.range(3));
    documentbench::SvfFilterBenchRig rig(FRAMES, lanes, oversampling, limiter ? 4 : 0, mode, noise(FRAMES * lanes));
    rig.cutoff.setConstant(1200.0f);
    rig.gain.setConstant(2.0f);
    rig.q.setConstant(1.5f);
    rig.run(state);
}

void stateVariableFilterArguments(benchmark::internal::Benchmark* b) {
    for (int mode : {P::LOWPASS12, P::BELL, P::LOSHELF, P::LOWPASS24})
        for (int lanes : {1, 2, 4})
            for (int limiter : {0, 1})
                for (int oversampling = 1; oversampling <= 4; ++oversampling)
                    b->Args({oversampling, limiter, lanes, mode});
}
BENCHMARK(stateVariableFilter)->Apply(stateVariableFilterArguments);

// STK's biquad, a 1200 Hz low-pass of Q 1.5 at 48 kHz from the cookbook, over the same chunk.
void stkBiquad(benchmark::State& state) {
    stk::BiQuad biquad;
    double const w = 2 * M_PI * 1200 / 48000, alpha = std::sin(w) / (2 * 1.5), c = std::cos(w);
    double const a0 = 1 + alpha;
    biquad.setCoefficients((1 - c) / 2 / a0, (1 - c) / a0, (1 - c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0);
    std::vector<float> const x = noise(FRAMES);
    std::vector<float> y(FRAMES);
    for (auto _ : state) {
        for (unsigned i = 0; i < FRAMES; ++i)
            y[i] = float(biquad.tick(x[i]));
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(stkBiquad);

// The same trapezoidal step (one lane, one sub-step) as a plain loop with exact coefficients.
void plainTrapezoidalStep(benchmark::State& state) {
    float const g = std::tan(float(M_PI) * 1200.0f / 48000.0f), k = 1 / 1.5f, a = g / (1 + g * (g + k));
    std::vector<float> const x = noise(FRAMES);
    std::vector<float> y(FRAMES);
    float xp = 0, b = 0, l = 0;
    for (auto _ : state) {
        for (unsigned i = 0; i < FRAMES; ++i) {
            float const s = x[i] + xp;
            float const v = s - 2 * l;
            float const nb = b + a * v - 2 * a * (g + k) * b;
            l = l + g * a * v + 2 * a * b;
            b = nb;
            xp = x[i];
            y[i] = l;
        }
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(plainTrapezoidalStep);

// Argument: the window in samples at 48 kHz.
template <typename Processor, typename Atom>
void movingWindow(benchmark::State& state) {
    engine::test::TestEngine engine(FRAMES);
    engine::Context context = engine::test::makeContext(FRAMES);
    base::core::SmartPtr<Atom> atom(new Atom);
    atom->setLengthInSamplesAt44khz(int32_t(state.range(0)));
    engine::ProcessorSpecification spec(engine::processorCreator<Processor>(), engine::portList(0), engine::portList(0),
                                        0);
    spec.setComponent(atom.get());
    std::unique_ptr<Processor> p(static_cast<Processor*>(spec.createInstance(engine::ProcessorEnvironment())));
    p->configureProcessFunc();
    engine::test::AudioSource in(FRAMES, 1);
    in.setSamples(noise(FRAMES));
    p->connectInport(0, in.port());
    for (auto _ : state) {
        p->process(&context);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(movingWindow<MovingAverageFilterAtomProcessor, MovingAverageFilterAtom>)->Arg(32)->Arg(1024);
BENCHMARK(movingWindow<MovingMaximumFilterAtomProcessor, MovingMaximumFilterAtom>)->Arg(32)->Arg(1024);

} // namespace
