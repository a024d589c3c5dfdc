// The DSP language's JIT: the compile time of about 100 KB of clang-made IR (test/fixtures/large.c), and one
// 256-frame block of the JIT-compiled signal path (test/fixtures/dsp.c) against the same C built ahead of
// time with clang-14 -O3 -march=native -ffast-math.
#include "app/vorta/test/JitTestSupport.h"

#include <benchmark/benchmark.h>

#include <random>
#include <regex>
#include <vector>

namespace {

using base::core::SmartPtr;
using base::core::String;
using vorta::ComponentInterface;
using namespace vorta_test_support;

SmartPtr<vorta_cache::VortaCompilerCacheEntry> largeEntry(int variant) {
    auto entry = vorta_cache::VortaCompilerCacheEntry::create();
    entry->setLlvmIr(String(fixtureIr("large.ll") + "; " + std::to_string(variant) + "\n"));
    entry->setName(String("large"));
    entry->setConstructorSymbol(String("large_ctor"));
    entry->setDestructorSymbol(String("large_dtor"));
    entry->setSizeofSymbol(String("large_sizeof"));
    entry->setProcessSymbol(String("large_process"));
    entry->setIsPolyphonic(false);
    return entry;
}

void BM_CompileLargeIr(benchmark::State& state) {
    prepare();
    vorta::Jit jit(1);
    int variant = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto entry = largeEntry(variant++);
        bytes = entry->getLlvmIr().getStdString().size();
        state.ResumeTiming();
        SmartPtr<vorta::JitTask> task = compileOn(jit, *entry);
        if (task->getState() != vorta::JitTask::COMPILED)
            state.SkipWithError(task->getErrorText().c_str());
    }
    state.counters["ir_bytes"] = double(bytes);
}
BENCHMARK(BM_CompileLargeIr)->Unit(benchmark::kMillisecond)->Iterations(10);

std::vector<float> randomBlock() {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    std::vector<float> block(512);
    for (float& value : block)
        value = sample(random);
    return block;
}

// clang pins every function of its IR to the processor it was told of (here the baseline x86-64 with SSE2),
// and a function's own attributes win over the JIT's host processor. Argument 1 takes them out, as for IR
// that names no processor.
void BM_JitProcessBlock(benchmark::State& state) {
    prepare();
    vorta::Jit jit(1);
    auto entry = dspEntry();
    if (state.range(0) == 1) {
        std::regex const pinned(R"re( "(target-cpu|target-features|tune-cpu)"="[^"]*")re");
        entry->setLlvmIr(String(std::regex_replace(entry->getLlvmIr().getStdString(), pinned, "")));
    }
    SmartPtr<vorta::JitTask> task = compileOn(jit, *entry);
    SmartPtr<ComponentInterface> voice = task->getInterface()->clone();
    std::vector<float> input = randomBlock(), output(512);
    void* inputs[] = {input.data()};
    void* outputs[] = {output.data()};
    for (auto _ : state) {
        ComponentInterface::ProcessContext context{inputs, 0, outputs, 0, nullptr, nullptr};
        benchmark::DoNotOptimize(voice->process(context));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_JitProcessBlock)->Arg(0)->Arg(1);

void BM_AheadOfTimeProcessBlock(benchmark::State& state) {
    std::vector<unsigned char> dspState(aot_dsp_sizeof(), 0);
    aot_dsp_ctor(dspState.data(), nullptr);
    std::vector<float> input = randomBlock(), output(512);
    float* inputs[] = {input.data()};
    float* outputs[] = {output.data()};
    for (auto _ : state) {
        uint64_t mask = 0;
        benchmark::DoNotOptimize(aot_dsp_process(dspState.data(), inputs, 0, outputs, &mask, nullptr, nullptr));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AheadOfTimeProcessBlock);

} // namespace
