// The math and logic atoms' processors per 256-frame chunk, mono and stereo: add, multiply, compare
// (greater than, into lane masks) and select against the same loops in plain C++ over the same buffers
// (the ratio is the processor's time over the loop's); and the transcendental atoms (exponential,
// logarithm, sine, tanh, mono) against SLEEF's 1.0-ulp SSE vector functions over the same values. Inputs
// are full (not compressed) buffers. Not run by CI.
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/model-cpp/atoms/math/ArithmeticAtomProcessors.h"
#include "src/main/model-cpp/atoms/math/LogicAtomProcessors.h"

#include <benchmark/benchmark.h>
#include <sleef.h>
#include <xmmintrin.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

using namespace mvr::common_atoms;

// Times each processor and its plain counterpart over identical input, so that their times can be
// divided. Chunk builds the input buffers once per run; the processor runners connect its ports to
// a processor, while runLoop and runSleef read the same kind of buffer through raw pointers. Setup
// stays outside the timed loop, which holds just the processing and a memory barrier. The
// registrations put each processor next to its counterpart.
constexpr unsigned FRAMES = 256;

struct Chunk {
    explicit Chunk(unsigned channels, float low = -1.0f, float high = 1.0f)
        : a(FRAMES, channels), b(FRAMES, channels), mask(FRAMES, channels) {
        std::vector<float> as(FRAMES * channels), bs(FRAMES * channels), ms(FRAMES * channels);
        for (size_t i = 0; i < as.size(); ++i) {
            // t stops one step short of 1, so 256 samples from -1 to 1 end at 0.9921875. In mono
            // with the default range, a rises past b between samples 106 and 107, so the
            // comparison yields both results. In stereo the ramp runs through the interleaved
            // samples of both channels.
            float const t = float(i) / float(as.size());
            as[i] = low + (high - low) * t;
            bs[i] = 0.25f - t;
            // Gives short runs of whole lanes: lane 0 is clear, 1 to 3 are set, 4 to 6 are clear.
            // All ones read as a float is a NaN, so the pattern is copied as bits and not
            // converted.
            uint32_t const bits = (i * 2654435761u) & 0x100u ? 0xFFFFFFFFu : 0u;
            std::memcpy(&ms[i], &bits, sizeof bits);
        }
        a.setSamples(as);
        b.setSamples(bs);
        mask.setSamples(ms);
    }
    engine::test::AudioSource a, b, mask;
};

template <typename P>
void runProcessor(benchmark::State& state) {
    unsigned const channels = unsigned(state.range(0));
    engine::test::TestEngine engine(FRAMES);
    engine::Context context = engine::test::makeContext(FRAMES);
    // Any count other than 2 gets the mono port type, so the registrations may pass only 1 or 2.
    engine::PortType const type = channels == 2 ? 1 : 0;
    Chunk chunk(channels);
    // Both branches are compiled for every P; the select processor alone gets a third input port.
    // Being declared after chunk, the processor is destroyed before the ports it is connected to.
    std::unique_ptr<P> p =
        std::is_same_v<P, SelectAtomProcessor>
            ? engine::test::makeConfiguredProcessor<P>(engine::portList(type, type, type), engine::portList(type))
            : engine::test::makeConfiguredProcessor<P>(engine::portList(type, type), engine::portList(type));
    p->connectInport(0, chunk.a.port());
    p->connectInport(1, chunk.b.port());
    if (p->numInports() > 2)
        p->connectInport(2, chunk.mask.port());
    for (auto _ : state) {
        p->process(&context);
        // Makes the compiler treat memory as read here, so the output of each pass has to be
        // written.
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(engine::test::audioOf(p.get())->data()[0]);
    // An item is one sample of one channel, so mono and stereo rates compare directly.
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES * channels);
}

// Select is handled by the final else in runLoop, so a new enumerator without a branch of its own
// would silently run as a select.
enum class Loop { Add, Multiply, Compare, Select };

// The same operation as a plain loop over the interleaved samples.
template <Loop L>
void runLoop(benchmark::State& state) {
    unsigned const channels = unsigned(state.range(0));
    Chunk chunk(channels);
    float const* a = chunk.a.buffer()->data();
    float const* b = chunk.b.buffer()->data();
    float const* m = chunk.mask.buffer()->data();
    std::vector<float> out(FRAMES * channels);
    for (auto _ : state) {
        for (size_t i = 0; i < out.size(); ++i) {
            if constexpr (L == Loop::Add) {
                out[i] = a[i] + b[i];
            } else if constexpr (L == Loop::Multiply) {
                out[i] = a[i] * b[i];
            } else if constexpr (L == Loop::Compare) {
                uint32_t const bits = a[i] > b[i] ? 0xFFFFFFFFu : 0u;
                std::memcpy(&out[i], &bits, sizeof bits);
            } else {
                // The choice is made on integer bits because a set mask lane is a NaN as a float.
                // With k all ones the result is y, the sample of b; with k zero it is x, the
                // sample of a.
                uint32_t x, y, k;
                std::memcpy(&x, &a[i], 4);
                std::memcpy(&y, &b[i], 4);
                std::memcpy(&k, &m[i], 4);
                uint32_t const bits = (k & y) | (x & ~k);
                std::memcpy(&out[i], &bits, sizeof bits);
            }
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(out.data());
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES * channels);
}

// The compare processor reads its relation from the atom; without one it compares for equality, so the
// benchmark sets "greater than" through its message.
void runCompare(benchmark::State& state) {
    unsigned const channels = unsigned(state.range(0));
    engine::test::TestEngine engine(FRAMES);
    engine::Context context = engine::test::makeContext(FRAMES);
    engine::PortType const type = channels == 2 ? 1 : 0;
    Chunk chunk(channels);
    auto p =
        engine::test::makeConfiguredProcessor<CompareProcessor>(engine::portList(type, type), engine::portList(type));
    std::unique_ptr<engine::Arguments> greater(engine::Arguments::createWithInt(1));
    p->onMessage(CompareProcessor::MESSAGE_SET_COMPARISON, greater.get());
    p->connectInport(0, chunk.a.port());
    p->connectInport(1, chunk.b.port());
    for (auto _ : state) {
        p->process(&context);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(engine::test::audioOf(p.get())->data()[0]);
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES * channels);
}

BENCHMARK_TEMPLATE(runProcessor, AddProcessor)->Arg(1)->Arg(2);
BENCHMARK_TEMPLATE(runLoop, Loop::Add)->Arg(1)->Arg(2);
BENCHMARK_TEMPLATE(runProcessor, MultiplyProcessor)->Arg(1)->Arg(2);
BENCHMARK_TEMPLATE(runLoop, Loop::Multiply)->Arg(1)->Arg(2);
BENCHMARK(runCompare)->Arg(1)->Arg(2);
BENCHMARK_TEMPLATE(runLoop, Loop::Compare)->Arg(1)->Arg(2);
BENCHMARK_TEMPLATE(runProcessor, SelectAtomProcessor)->Arg(1)->Arg(2);
BENCHMARK_TEMPLATE(runLoop, Loop::Select)->Arg(1)->Arg(2);

// For processors with one input. The caller picks the range, which has to lie in the function's
// domain; b and mask are built but stay unconnected.
template <typename P>
void runFunction(benchmark::State& state, float low, float high) {
    engine::test::TestEngine engine(FRAMES);
    engine::Context context = engine::test::makeContext(FRAMES);
    Chunk chunk(1, low, high);
    auto p = engine::test::makeConfiguredProcessor<P>(engine::portList(0), engine::portList(0));
    p->connectInport(0, chunk.a.port());
    for (auto _ : state) {
        p->process(&context);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(engine::test::audioOf(p.get())->data()[0]);
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}

// F is a template argument, so the call target is fixed at compile time and no function pointer is
// loaded in the loop.
template <auto F>
void runSleef(benchmark::State& state, float low, float high) {
    Chunk chunk(1, low, high);
    float const* in = chunk.a.buffer()->data();
    alignas(16) float out[FRAMES];
    for (auto _ : state) {
        // Four samples per step, 64 calls for 256 frames. FRAMES has to stay a multiple of 4, or
        // the last store would run past out, and both addresses have to be 16-byte aligned for
        // these loads and stores.
        for (unsigned i = 0; i < FRAMES; i += 4)
            _mm_store_ps(out + i, F(_mm_load_ps(in + i)));
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(out[0]);
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}

// Benchmark functions take just the state, so these wrappers bind the range and give both sides
// the same one. The last line brings its own semicolon, so uses need none.
#define MATH_ATOM_FUNCTION_BENCH(name, processor, sleef, low, high)                                                    \
    void BM_##name##_Atom(benchmark::State& state) {                                                                   \
        runFunction<processor>(state, low, high);                                                                      \
    }                                                                                                                  \
    void BM_##name##_Sleef_u10(benchmark::State& state) {                                                              \
        runSleef<sleef>(state, low, high);                                                                             \
    }                                                                                                                  \
    BENCHMARK(BM_##name##_Atom);                                                                                       \
    BENCHMARK(BM_##name##_Sleef_u10);

// The logarithm starts above zero, where it is finite; its second sample is already about 3.9, as
// the ramp is linear.
MATH_ATOM_FUNCTION_BENCH(Exp, ExponentialProcessor, Sleef_expf4_u10, -20.0f, 20.0f)
MATH_ATOM_FUNCTION_BENCH(Ln, LogarithmProcessor, Sleef_logf4_u10, 0.001f, 1000.0f)
MATH_ATOM_FUNCTION_BENCH(Sin, SineProcessor, Sleef_sinf4_u10, -10.0f, 10.0f)
MATH_ATOM_FUNCTION_BENCH(Tanh, TanhProcessor, Sleef_tanhf4_u10, -5.0f, 5.0f)

} // namespace
