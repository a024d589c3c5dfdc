// The vorta atom's processor per chunk: a stereo gain (app/vorta/test/fixtures/gain.c) JIT-compiled and run
// through VortaAtomProcessor::processf on a connected 64-frame stereo input, against the same C function built
// ahead of time with clang-14 -O3 -march=native -ffast-math and called directly on the same buffers.
#include "app/vorta/test/JitTestSupport.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/PortList.h"
#include "src/main/cpp/core/ProcessorSpecification.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/model-cpp/atoms/vorta-tables/VortaAtomProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

// Three benchmarks run the same stereo gain over the same 64 frames: inside the atom's processor,
// as a bare JIT component, and as the ahead-of-time C function declared here. The two JIT variants
// compile the entry from gainEntry and run a clone of the resulting interface; fill gives all
// three equal input. Compiling, cloning and filling happen before the timed loop, so the loop
// holds only the process call and its small per-call setup.
extern "C" int32_t aot_gain_process(void* state, float* const* in, uint64_t inMask, float* const* out,
                                    uint64_t* outMask, void* eventIn, void* eventOut);
extern "C" void aot_gain_ctor(void* state, void* mono);

namespace {

using base::core::SmartPtr;
using base::core::String;
using namespace vorta_test_support;

// The one block length for the engine, the buffers, the cache entry and the item counts; they have
// to agree.
constexpr unsigned FRAMES = 64;

// Describes the gain to the JIT. The symbol names must match the functions defined in gain.ll, and
// the block size and stereo ports must match the buffers the benchmarks pass.
SmartPtr<vorta_cache::VortaCompilerCacheEntry> gainEntry() {
    auto entry = vorta_cache::VortaCompilerCacheEntry::create();
    entry->setLlvmIr(String(fixtureIr("gain.ll")));
    entry->setName(String("gain"));
    entry->setConstructorSymbol(String("gain_ctor"));
    entry->setDestructorSymbol(String("gain_dtor"));
    entry->setSizeofSymbol(String("gain_sizeof"));
    entry->setProcessSymbol(String("gain_process"));
    entry->setIsPolyphonic(false);
    entry->setSampleRate(48000);
    entry->setBlockSize(int32_t(FRAMES));
    entry->addAudioInput(port(0, 2, false, 0).get());
    entry->addAudioOutput(port(0, 2, false, 0).get());
    return entry;
}

void fill(engine::AudioOutport& source) {
    engine::AudioBuffer* b = source.getBuffer();
    // Covers both channels in one run of 128 samples, rising from 0.25 to 0.25 + 127/256, about
    // 0.746. No sample is zero, so the input is never silent.
    for (unsigned i = 0; i < 2 * FRAMES; ++i)
        b->data()[i] = 0.25f + float(i) / 256.0f;
    // Comes after the samples are written, since it tells the buffer that the write is finished.
    b->afterWrite(false);
}

void BM_VortaGainProcessor(benchmark::State& state) {
    prepare();
    engine::test::TestEngine engine{FRAMES, 48000};
    vorta::Jit jit(0);
    auto entry = gainEntry();
    auto task = compileOn(jit, *entry);
    // Without a compiled task there is no interface to clone, so the benchmark ends with the JIT's
    // error text.
    if (task->getState() != vorta::JitTask::COMPILED) {
        state.SkipWithError(task->getErrorText().c_str());
        return;
    }
    engine::ProcessorSpecification spec(engine::processorCreator<mvr::common_atoms::VortaAtomProcessor>(),
                                        engine::portList(1), engine::portList(1), 0);
    // createInstance's result is cast to the concrete class because swapComponentInterface and
    // processf are called on it; the unique_ptr then owns the processor.
    std::unique_ptr<mvr::common_atoms::VortaAtomProcessor> p(
        static_cast<mvr::common_atoms::VortaAtomProcessor*>(spec.createInstance(engine::ProcessorEnvironment())));
    SmartPtr<vorta::ComponentInterface> copy = task->getInterface()->clone();
    // Has to precede the loop, as it gives the processor the compiled component to run.
    p->swapComponentInterface(copy);
    engine::AudioOutport source(FRAMES, 2);
    fill(source);
    p->connectInport(0, &source);
    engine::Context const* context = engine.context();
    for (auto _ : state) {
        p->processf(context);
        benchmark::ClobberMemory();
    }
    // Items are frames, not samples: 64 per iteration although 128 values are processed.
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}
BENCHMARK(BM_VortaGainProcessor);

// The compiled component called directly, without the processor around it.
void BM_VortaGainComponentDirect(benchmark::State& state) {
    prepare();
    vorta::Jit jit(0);
    auto entry = gainEntry();
    auto task = compileOn(jit, *entry);
    if (task->getState() != vorta::JitTask::COMPILED) {
        state.SkipWithError(task->getErrorText().c_str());
        return;
    }
    SmartPtr<vorta::ComponentInterface> copy = task->getInterface()->clone();
    engine::AudioOutport source(FRAMES, 2), sink(FRAMES, 2);
    fill(source);
    // One pointer per port, not per channel; both channels lie behind it.
    void* in[1] = {source.getBuffer()->data()};
    void* out[1] = {sink.getBuffer()->data()};
    for (auto _ : state) {
        vorta::ComponentInterface::ProcessContext call{in, 0, out, 0, nullptr, nullptr};
        benchmark::DoNotOptimize(copy->process(call));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}
BENCHMARK(BM_VortaGainComponentDirect);

void BM_GainAheadOfTime(benchmark::State& state) {
    // Fixed storage for the C function's state, which must fit into 64 bytes and need no more than
    // 32-byte alignment.
    alignas(32) unsigned char gainState[64] = {};
    // Sets up the state before the first process call, which reads it through the same pointer.
    aot_gain_ctor(gainState, nullptr);
    engine::AudioOutport source(FRAMES, 2), sink(FRAMES, 2);
    fill(source);
    float* in[1] = {source.getBuffer()->data()};
    float* out[1] = {sink.getBuffer()->data()};
    for (auto _ : state) {
        // Passed by address for the function to write, so it starts from zero in each iteration.
        uint64_t mask = 0;
        benchmark::DoNotOptimize(aot_gain_process(gainState, in, 0, out, &mask, nullptr, nullptr));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}
BENCHMARK(BM_GainAheadOfTime);

} // namespace
