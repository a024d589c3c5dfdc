// The band-limited oscillators per 256-frame chunk at 48 kHz: the classic oscillator with 16 unison voices
// (stereo, saw and pulse) and the four-operator phase-modulation bank, each against the same number of
// STK 4.6 (Debian libstk-dev) BlitSaw or BlitSquare generators, summed into one buffer. Not run by CI.
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/model-cpp/atoms/oscillator/ClassicOscillator.h"
#include "src/main/model-cpp/atoms/oscillator/PhaseModulationProcessors.h"

#include <benchmark/benchmark.h>
#include <stk/BlitSaw.h>
#include <stk/BlitSquare.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace engine::test;
using namespace mvr::common_atoms;

constexpr unsigned FRAMES = 256;
constexpr double RATE = 48000;
// The type codes used here have to agree on both ends of a connection: INT_PARAMETER and EVENTS
// each appear in the specification's input list and again in the source connected to that input.
constexpr engine::PortType MONO = 0;
constexpr engine::PortType STEREO = 1;
constexpr engine::PortType INT_PARAMETER = 24;
constexpr engine::PortType EVENTS = 8;

// The classic oscillator at pitch 57 (220 Hz) with 16 voices; shape 1 is the saw, -1 the pulse.
void runClassic(benchmark::State& state, float shape) {
    // Whatever draws from std::rand during a run starts from the same seed for both shapes, so the
    // two rows and repeated runs stay comparable.
    std::srand(1);
    TestEngine engine(FRAMES);
    engine::Context context = makeContext(FRAMES, RATE);
    engine::PortList in(9);
    for (unsigned i = 0; i < 7; ++i)
        in[i] = MONO;
    in[7] = INT_PARAMETER;
    in[8] = EVENTS;
    engine::ProcessorSpecification spec(engine::processorCreator<SurgeClassicOscillatorAtomProcessor>(), std::move(in),
                                        engine::portList(STEREO), 0);
    std::unique_ptr<engine::Processor> p(spec.createInstance(engine::ProcessorEnvironment()));
    p->configureProcessFunc();
    // pitch, shape, pulse width, sub pulse width, sub level, sync, unison detune
    float const values[7] = {57, shape, 0.5f, 0.5f, 0, 0, 0.2f};
    // The processor is only given pointers to the ports, so the sources that own them are kept in
    // this vector for as long as the loop runs.
    std::vector<std::unique_ptr<AudioSource>> audio;
    for (unsigned i = 0; i < 7; ++i) {
        audio.push_back(std::make_unique<AudioSource>(FRAMES, 1));
        audio.back()->setConstant(values[i]);
        p->connectInport(i, audio.back()->port());
    }
    EventSource<engine::IntEvent> voices(INT_PARAMETER);
    // The voice count is one event added before the loop. Nothing in the loop adds or clears
    // events, so process finds the same input state in every chunk.
    engine::IntEvent count;
    count.value = 16;
    voices.add(count);
    // No event is ever added here. The source exists because the specification declares nine
    // inputs, and an empty one means no retrigger during the run.
    EventSource<engine::Event, false> retrigger(EVENTS);
    p->connectInport(7, voices.port());
    p->connectInport(8, retrigger.port());
    for (auto _ : state) {
        p->process(&context);
        // Makes the compiler treat all memory as read at this point, so the samples written in a
        // pass cannot be dropped as dead stores.
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(audioOf(p.get())->data()[0]);
    // Items are frames, so items per second divided by 48,000 gives the real-time factor. At 10
    // microseconds per chunk, 256 frames make 25.6 million items per second, about 533 times real
    // time.
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}

void BM_Classic16Voices_Saw(benchmark::State& state) {
    runClassic(state, 1.0f);
}

void BM_Classic16Voices_Pulse(benchmark::State& state) {
    runClassic(state, -1.0f);
}

// The bank's four operators at 220, 330, 440 and 550 Hz, each feeding the next.
void BM_PhasemodBank4Operators(benchmark::State& state) {
    TestEngine engine(FRAMES);
    engine::Context context = makeContext(FRAMES, RATE);
    engine::PortList in(9), out(4);
    for (unsigned i = 0; i < 9; ++i)
        in[i] = MONO;
    for (unsigned i = 0; i < 4; ++i)
        out[i] = MONO;
    engine::ProcessorSpecification spec(engine::processorCreator<PhasemodOscillatorBankAtomProcessor>(), std::move(in),
                                        std::move(out), 0);
    // The cast is valid because the specification was built with the creator for this same class.
    std::unique_ptr<PhasemodOscillatorBankAtomProcessor> p(
        static_cast<PhasemodOscillatorBankAtomProcessor*>(spec.createInstance(engine::ProcessorEnvironment())));
    p->configureProcessFunc();
    // A row message is the row index followed by four weights. Row r has 0.3 at column r + 1 and
    // zeros elsewhere, so row 0 is sent as 0, 0, 0.3, 0, 0 and row 2 as 2, 0, 0, 0, 0.3. There is
    // no row 3, as the last operator has no next one to feed.
    for (int r = 0; r < 3; ++r) {
        std::unique_ptr<engine::Arguments> row(new engine::Arguments());
        row->addInt(r);
        for (int k = 0; k < 4; ++k)
            row->addFloat(k == r + 1 ? 0.3f : 0.0f);
        p->onMessage(PhasemodOscillatorBankAtomProcessor::MESSAGE_SET_MATRIX_ROW, row.get());
    }
    std::vector<std::unique_ptr<AudioSource>> inputs;
    // Input 0 is held at 0. After it come pairs, one for each operator: the frequency on the odd
    // inputs (1, 3, 5, 7) and a constant 1 on the even ones.
    float const values[9] = {0, 220, 1, 330, 1, 440, 1, 550, 1};
    for (unsigned i = 0; i < 9; ++i) {
        inputs.push_back(std::make_unique<AudioSource>(FRAMES, 1));
        inputs.back()->setConstant(values[i]);
        p->connectInport(i, inputs.back()->port());
    }
    for (auto _ : state) {
        p->process(&context);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(audioOf(p.get(), 3)->data()[0]);
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}

// n STK generators at frequencies around 220 Hz (a unison spread), summed sample by sample.
template <typename Generator>
void runStk(benchmark::State& state) {
    // The rate is global to STK and goes first, because the generators derive their period from it
    // when their frequency is set in the constructor.
    stk::Stk::setSampleRate(RATE);
    unsigned const n = unsigned(state.range(0));
    std::vector<std::unique_ptr<Generator>> generators;
    // The spread is 0.2 semitones wide and starts at its lower end. With n = 16, voice 0 lies 0.1
    // semitones down (about 218.73 Hz), voice 8 is exactly 220 Hz and voice 15 lies 0.0875 up
    // (about 221.11 Hz).
    for (unsigned v = 0; v < n; ++v)
        generators.push_back(std::make_unique<Generator>(220.0 * std::pow(2.0, 0.2 * (double(v) / n - 0.5) / 12)));
    std::vector<float> out(FRAMES);
    for (auto _ : state) {
        for (unsigned i = 0; i < FRAMES; ++i) {
            stk::StkFloat sum = 0;
            for (auto& g : generators)
                sum += g->tick();
            out[i] = float(sum);
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(out.data());
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}

BENCHMARK(BM_Classic16Voices_Saw);
BENCHMARK(BM_Classic16Voices_Pulse);
// Sixteen generators stand against the 16 unison voices, four against the four operators of the
// phase-modulation bank.
BENCHMARK_TEMPLATE(runStk, stk::BlitSaw)->Arg(16)->Arg(4);
BENCHMARK_TEMPLATE(runStk, stk::BlitSquare)->Arg(16)->Arg(4);
BENCHMARK(BM_PhasemodBank4Operators);

} // namespace
