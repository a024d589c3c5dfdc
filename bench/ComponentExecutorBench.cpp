// One chunk's pass over a node's children: the parallel component executor on a pool of 15 workers
// against the serial executor, for graphs of 64 children with a fixed amount of work each (a stand-in
// for a device's DSP, about 2 to 20 us per child); and one pass of 16, 256 and 1024 independent trivial
// children against OpenMP's and TBB's parallel loops over the same nodes, 15 threads each.
#include "app/engine/ComponentExecutors.h"

#include "base/core/String.h"
#include "base/core/ThreadPool.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/model-cpp/component/ComponentNode.h"

#include <benchmark/benchmark.h>
#include <omp.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

class WorkNode : public mvr::core::ComponentNode {
public:
    explicit WorkNode(int work) : ComponentNode(nullptr), mWork(work) { configureProcessFunc(); }

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &WorkNode::run);
    }
    ComponentNode** getPrerequisites(int& count) const override {
        count = int(prerequisites.size());
        return prerequisites.empty() ? nullptr : const_cast<ComponentNode**>(prerequisites.data());
    }
    void run(engine::Context const*) {
        float x = mState;
        for (int i = 0; i < mWork; ++i)
            x = x * 0.999f + 0.001f;
        mState = x;
        benchmark::DoNotOptimize(mState);
    }

    std::vector<ComponentNode*> prerequisites;

private:
    int mWork;
    float mState = 0.5f;
};

enum Shape { INDEPENDENT = 0, CHAINS = 1, LAYERS = 2 };

// 64 nodes: all independent; 8 chains of 8; or 8 layers of 8 where each node reads two of the layer above.
std::vector<std::unique_ptr<WorkNode>> makeGraph(Shape shape, int work) {
    std::vector<std::unique_ptr<WorkNode>> nodes;
    for (int i = 0; i < 64; ++i)
        nodes.push_back(std::make_unique<WorkNode>(work));
    for (int i = 8; i < 64; ++i) {
        if (shape == CHAINS)
            nodes[size_t(i)]->prerequisites.push_back(nodes[size_t(i - 8)].get());
        if (shape == LAYERS) {
            int const above = (i / 8 - 1) * 8;
            nodes[size_t(i)]->prerequisites.push_back(nodes[size_t(above + i % 8)].get());
            nodes[size_t(i)]->prerequisites.push_back(nodes[size_t(above + (i + 1) % 8)].get());
        }
    }
    return nodes;
}

base::core::ThreadPool& pool() {
    // Priority 4: an ordinary thread, as the engine's pool outside real-time devices.
    static base::core::ThreadPool instance(base::core::String("audio"), 15, 4);
    return instance;
}

template <typename Executor>
void runPass(Executor& executor, std::vector<std::unique_ptr<WorkNode>> const& nodes, engine::Context const& context) {
    for (auto const& node : nodes)
        executor.addTaskToProcess(node.get(), context);
    executor.waitForTasksToComplete();
}

void BM_SerialExecutor(benchmark::State& state) {
    auto const nodes = makeGraph(Shape(state.range(0)), int(state.range(1)));
    engine::Context context;
    for (auto _ : state) {
        mvr::core::SerialComponentExecutor executor;
        runPass(executor, nodes, context);
    }
    state.SetItemsProcessed(state.iterations() * 64);
}

void BM_ParallelExecutor15(benchmark::State& state) {
    auto const nodes = makeGraph(Shape(state.range(0)), int(state.range(1)));
    engine::Context context;
    for (auto _ : state) {
        mvr::core::ParallelComponentExecutor executor(&pool());
        runPass(executor, nodes, context);
    }
    state.SetItemsProcessed(state.iterations() * 64);
}

void shapes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"shape", "work"});
    for (int shape : {INDEPENDENT, CHAINS, LAYERS})
        for (int work : {2000, 20000})
            b->Args({shape, work});
    b->UseRealTime();
}

BENCHMARK(BM_SerialExecutor)->Apply(shapes);
BENCHMARK(BM_ParallelExecutor15)->Apply(shapes);

// As BM_ParallelExecutor15, with 2 ms (outside the timing) between passes, as between the chunks of a
// device: every pass starts with the workers asleep.
void BM_ParallelExecutor15AfterIdle(benchmark::State& state) {
    auto const nodes = makeGraph(Shape(state.range(0)), int(state.range(1)));
    engine::Context context;
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        state.ResumeTiming();
        mvr::core::ParallelComponentExecutor executor(&pool());
        runPass(executor, nodes, context);
    }
    state.SetItemsProcessed(state.iterations() * 64);
}

BENCHMARK(BM_ParallelExecutor15AfterIdle)->Apply(shapes);

// Trivial children: a few hundred nanoseconds each, so the cost of the pass itself shows.
constexpr int TRIVIAL_WORK = 100;
constexpr int THREADS = 15;

std::vector<std::unique_ptr<WorkNode>> trivialNodes(benchmark::State const& state) {
    std::vector<std::unique_ptr<WorkNode>> nodes;
    for (int64_t i = 0; i < state.range(0); ++i)
        nodes.push_back(std::make_unique<WorkNode>(TRIVIAL_WORK));
    return nodes;
}

void BM_TrivialPassExecutor(benchmark::State& state) {
    auto const nodes = trivialNodes(state);
    engine::Context context;
    for (auto _ : state) {
        mvr::core::ParallelComponentExecutor executor(&pool());
        runPass(executor, nodes, context);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_TrivialPassOpenMP(benchmark::State& state) {
    auto const nodes = trivialNodes(state);
    engine::Context context;
    int const count = int(nodes.size());
    for (auto _ : state) {
#pragma omp parallel for num_threads(THREADS) schedule(dynamic, 1)
        for (int i = 0; i < count; ++i)
            nodes[size_t(i)]->process(&context);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_TrivialPassTbb(benchmark::State& state) {
    auto const nodes = trivialNodes(state);
    engine::Context context;
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, THREADS);
    for (auto _ : state) {
        tbb::parallel_for(size_t(0), nodes.size(), [&](size_t i) { nodes[i]->process(&context); });
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void passSizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"children"});
    for (int children : {16, 256, 1024})
        b->Args({children});
    b->UseRealTime();
}

BENCHMARK(BM_TrivialPassExecutor)->Apply(passSizes);
BENCHMARK(BM_TrivialPassOpenMP)->Apply(passSizes);
BENCHMARK(BM_TrivialPassTbb)->Apply(passSizes);

} // namespace
