// The processor-to-editor parameter queues of VST 3 plug-ins: one block's updates of every parameter,
// the commit and the drain, on one thread in turn, against a single-producer ring of (index, value)
// pairs whose consumer coalesces them into a value per parameter before handing them on.
#include "src/main/cpp/vst3/ProcessorToEditorParamUpdateQueue.h"

#include <benchmark/benchmark.h>
#include <boost/lockfree/spsc_queue.hpp>

#include <memory>
#include <utility>
#include <vector>

namespace {

void deliver(void* context, int, double value) {
    *static_cast<double*>(context) += value;
}

void BM_Vst3ParamQueue(benchmark::State& state) {
    int const count = static_cast<int>(state.range(0));
    std::unique_ptr<ProcessorToEditorParamUpdateQueue> queue =
        ProcessorToEditorParamUpdateQueueFactory::allocate(count);
    double sum = 0;
    double value = 0;
    for (auto _ : state) {
        for (int index = 0; index < count; ++index)
            queue->update(index, value);
        queue->tryCommit();
        queue->consume(&sum, deliver);
        value += 1.0 / 1024;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_Vst3ParamQueue)->Arg(16)->Arg(1000)->Arg(4000);

void BM_SpscPairsCoalesced(benchmark::State& state) {
    int const count = static_cast<int>(state.range(0));
    boost::lockfree::spsc_queue<std::pair<int, double>> ring(static_cast<size_t>(count));
    std::vector<double> latest(static_cast<size_t>(count));
    std::vector<char> changed(static_cast<size_t>(count));
    double sum = 0;
    double value = 0;
    for (auto _ : state) {
        for (int index = 0; index < count; ++index)
            ring.push({index, value});
        ring.consume_all([&](std::pair<int, double> const& entry) {
            latest[static_cast<size_t>(entry.first)] = entry.second;
            changed[static_cast<size_t>(entry.first)] = 1;
        });
        for (int index = 0; index < count; ++index) {
            if (changed[static_cast<size_t>(index)] != 0) {
                changed[static_cast<size_t>(index)] = 0;
                deliver(&sum, index, latest[static_cast<size_t>(index)]);
            }
        }
        value += 1.0 / 1024;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SpscPairsCoalesced)->Arg(16)->Arg(1000)->Arg(4000);

} // namespace
