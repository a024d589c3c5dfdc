// One chunk's pass over a node's children: the parallel component executor on a pool of 15 workers
// against the serial executor, for graphs of 64 children with a fixed amount of work each (a stand-in
// for a device's DSP, about 2 to 20 us per child); and one pass of 16, 256 and 1024 independent trivial
// children against OpenMP's and TBB's parallel loops over the same nodes, 15 threads each (OpenMP's as
// one team for the run, without a barrier per pass).
#include "app/engine/ComponentExecutors.h"

#include "base/core/String.h"
#include "base/core/ThreadPool.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/model-cpp/component/ComponentNode.h"

#include <benchmark/benchmark.h>
#include <omp.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>

#include <atomic>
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

// The bookkeeping of a pass in which a master reads every track: `tracks` children without work and
// one master listing them all, on the calling thread (no pool), so that only the executor's own steps
// are timed. items/s are completions: flat when a completion costs the same for 1 or 1023 tracks.
void BM_MasterOverTracksBookkeeping(benchmark::State& state) {
    std::vector<std::unique_ptr<WorkNode>> nodes;
    for (int64_t i = 0; i < state.range(0); ++i)
        nodes.push_back(std::make_unique<WorkNode>(0));
    auto master = std::make_unique<WorkNode>(0);
    for (auto const& node : nodes)
        master->prerequisites.push_back(node.get());
    nodes.push_back(std::move(master));
    engine::Context context;
    for (auto _ : state) {
        mvr::core::ParallelComponentExecutor executor(nullptr);
        runPass(executor, nodes, context);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(nodes.size()));
}
BENCHMARK(BM_MasterOverTracksBookkeeping)->ArgName("tracks")->Arg(1)->Arg(16)->Arg(256)->Arg(1023);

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

// One OpenMP team for the whole run, each pass a worksharing loop without its closing barrier: the
// calling thread returns once every child of the pass has run (a count), not once all 15 threads have
// reached a barrier, which on a busy machine waits for threads the system has descheduled. The other
// threads spin for the next pass as the pool's workers do.
void trivialShareOpenMP(std::vector<std::unique_ptr<WorkNode>> const& nodes, engine::Context const& context,
                        std::atomic<int64_t>& completed) {
    int const count = int(nodes.size());
#pragma omp for schedule(dynamic, 1) nowait
    for (int i = 0; i < count; ++i) {
        nodes[size_t(i)]->process(&context);
        completed.fetch_add(1, std::memory_order_release);
    }
}

void BM_TrivialPassOpenMP(benchmark::State& state) {
    auto const nodes = trivialNodes(state);
    engine::Context context;
    int64_t const count = int64_t(nodes.size());
    std::atomic<int64_t> published{0};
    std::atomic<int64_t> completed{0};
    std::atomic<bool> stop{false};
#pragma omp parallel num_threads(THREADS)
    {
        if (omp_get_thread_num() == 0) {
            int64_t pass = 0;
            for (auto _ : state) {
                published.store(++pass, std::memory_order_release);
                trivialShareOpenMP(nodes, context, completed);
                while (completed.load(std::memory_order_acquire) < pass * count)
                    __builtin_ia32_pause();
            }
            stop.store(true, std::memory_order_release);
        } else {
            // Every thread meets every pass's loop, in order, as OpenMP requires.
            int64_t seen = 0;
            for (;;) {
                if (published.load(std::memory_order_acquire) > seen) {
                    ++seen;
                    trivialShareOpenMP(nodes, context, completed);
                } else if (stop.load(std::memory_order_acquire) &&
                           published.load(std::memory_order_acquire) == seen) {
                    break;
                } else {
                    __builtin_ia32_pause();
                }
            }
        }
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
