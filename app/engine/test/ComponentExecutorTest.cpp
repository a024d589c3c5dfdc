// The parallel and the serial component executor on small graphs: every child runs once per chunk, after
// its prerequisites, with the serial executor's result; the pool's task blocks come back; the executor's
// tables refuse what does not fit; a pass without a pool, or on a pool worker, runs on the calling thread;
// the waiting thread runs tasks of its pass itself.
#include "app/engine/ComponentExecutors.h"
#include "app/engine/test/ComponentExecutorSupport.h"

#include "base/core/String.h"
#include "base/core/ThreadPool.h"
#include "base/test/PoolTestSupport.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/model-cpp/device/PluginDeviceContentsNode.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

using executortest::Graph;
using executortest::PoolEngine;
using mvr::core::ApplyComponentTask;
using mvr::core::ParallelComponentExecutor;
using mvr::core::SerialComponentExecutor;

namespace {

struct GraphCase {
    char const* name;
    std::vector<std::vector<int>> edges;
};

// `tracks` nodes without prerequisites and a last one listing them round until it holds `places`.
std::vector<std::vector<int>> masterOver(int tracks, int places) {
    std::vector<std::vector<int>> edges(static_cast<size_t>(tracks));
    std::vector<int> master;
    for (int i = 0; i < places; ++i)
        master.push_back(i % tracks);
    edges.push_back(master);
    return edges;
}

// Node i lists the nodes it reads; insertion order is the order of the list, which is topological.
std::vector<GraphCase> const graphCases = {
    {"diamond", {{}, {0}, {0}, {1, 2}}},
    {"chain", {{}, {0}, {1}}},
    {"duplicate prerequisite", {{}, {0, 0}}},
    {"independent", {{}, {}, {}, {}, {}, {}, {}, {}}},
    {"two roots into one", {{}, {}, {0, 1}, {2, 0}, {3, 3, 1}}},
    {"wide fan-out", {{}, {0}, {0}, {0}, {0}, {0}, {0}, {1, 2, 3, 4, 5, 6}}},
    // Small passes find their members by scanning the task list, up to 32 tasks and 64 prerequisite
    // places; one task or one place more takes the tables. A master over 31 tracks with 64 places,
    // with 65, and a master over 32 tracks.
    {"master over 31 tracks, 64 places", masterOver(31, 64)},
    {"master over 31 tracks, 65 places", masterOver(31, 65)},
    {"master over 32 tracks", masterOver(32, 32)},
    // A master waiting for 600 tracks, each of the last 100 also waiting for one of the first 100.
    {"master over many tracks",
     [] {
         std::vector<std::vector<int>> edges(600);
         for (int i = 500; i < 600; ++i)
             edges[size_t(i)] = {i - 500};
         std::vector<int> all;
         for (int i = 0; i < 600; ++i)
             all.push_back(i);
         edges.push_back(all);
         return edges;
     }()},
    // More places among the prerequisites than the executor lists dependants for: each of 900 nodes reads
    // the first one five times, and a last one reads all of them.
    {"more prerequisite places than the dependants table",
     [] {
         std::vector<std::vector<int>> edges(1);
         std::vector<int> all = {0};
         for (int i = 1; i < 900; ++i) {
             edges.push_back({0, 0, 0, 0, 0});
             all.push_back(i);
         }
         edges.push_back(all);
         return edges;
     }()},
};

class ComponentExecutorTest : public ::testing::Test {
protected:
    base::core::ThreadPool pool{base::core::String("audio"), 4, 4};
    engine::Context context;

    // chunks passes of the whole graph through a fresh executor each; list order `order`.
    void runParallel(Graph& graph, int chunks, std::vector<size_t> const& order) {
        for (int chunk = 0; chunk < chunks; ++chunk) {
            ParallelComponentExecutor executor(&pool);
            for (size_t i : order)
                ASSERT_TRUE(executor.addTaskToProcess(graph.nodes[i].get(), context));
            executor.waitForTasksToComplete();
            EXPECT_EQ(0, executor.getTaskCount());
        }
    }
    static std::vector<size_t> inOrder(Graph const& graph) {
        std::vector<size_t> order;
        for (size_t i = 0; i < graph.size(); ++i)
            order.push_back(i);
        return order;
    }
};

TEST_F(ComponentExecutorTest, EveryChildRunsOncePerChunkAfterItsPrerequisitesWithTheSerialResult) {
    for (GraphCase const& graphCase : graphCases) {
        SCOPED_TRACE(graphCase.name);
        Graph serialGraph(graphCase.edges);
        SerialComponentExecutor serial;
        for (auto const& node : serialGraph.nodes)
            serial.addTaskToProcess(node.get(), context);
        serial.waitForTasksToComplete();

        // In list order and in reverse: the parallel executor follows the prerequisites, not the list.
        for (bool reversed : {false, true}) {
            Graph graph(graphCase.edges);
            std::vector<size_t> order = inOrder(graph);
            if (reversed)
                std::reverse(order.begin(), order.end());
            runParallel(graph, 3, order);
            for (size_t i = 0; i < graph.size(); ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(3, graph[i].runs.load());
                EXPECT_FALSE(graph[i].ranTooEarly.load());
                EXPECT_EQ(serialGraph[i].value, graph[i].value);
            }
        }
    }
    EXPECT_EQ(0u, ApplyComponentTask::blocksInUse());
}

TEST_F(ComponentExecutorTest, DuplicatePrerequisiteIsCountedTwice) {
    Graph graph({{}, {0, 0}});
    ParallelComponentExecutor executor(&pool);
    executor.addTaskToProcess(&graph[0], context);
    executor.addTaskToProcess(&graph[1], context);
    EXPECT_EQ(1, executor.getWaitingCount());

    mvr::core::ComponentExecutor::ComponentTask task;
    task.set(&graph[1], &context);
    EXPECT_EQ(2, task.getPrerequisiteCount());
    EXPECT_EQ(2, task.getRemaining());
    // One completion of the node covers both places.
    EXPECT_TRUE(task.onComponentCompletion(&graph[0]));
    EXPECT_EQ(0, task.getRemaining());

    executor.waitForTasksToComplete();
    EXPECT_EQ(1, graph[1].runs.load());
    EXPECT_GT(graph[1].order, graph[0].order);
}

TEST_F(ComponentExecutorTest, TaskWithOneOccurrenceLeftIsNotReleased) {
    Graph graph({{}, {}, {0, 1}});
    mvr::core::ComponentExecutor::ComponentTask task;
    task.set(&graph[2], &context);
    EXPECT_FALSE(task.onComponentCompletion(&graph[0]));
    EXPECT_FALSE(task.onComponentCompletion(&graph[2]));
    EXPECT_EQ(1, task.getRemaining());
    EXPECT_TRUE(task.onComponentCompletion(&graph[1]));
    EXPECT_FALSE(task.hasNoDependencies());
    // Asking again restores the count.
    task.preparePrerequisites();
    EXPECT_EQ(2, task.getRemaining());
}

TEST_F(ComponentExecutorTest, ChainRunsOnTheThreadThatTookItsFirstTask) {
    // A worker or the waiting thread: whichever took node 0 runs the rest.
    for (int chunk = 0; chunk < 20; ++chunk) {
        Graph graph({{}, {0}, {1}, {2}});
        runParallel(graph, 1, inOrder(graph));
        for (size_t i = 1; i < graph.size(); ++i)
            EXPECT_EQ(graph[0].thread, graph[i].thread) << "chunk " << chunk << ", node " << i;
    }
}

TEST_F(ComponentExecutorTest, EmptyExecutorWaitsOnceAndPushesNothing) {
    uint64_t const waits = pool.getNumCompletedWaits();
    ParallelComponentExecutor executor(&pool);
    executor.waitForTasksToComplete();
    EXPECT_EQ(waits + 1, pool.getNumCompletedWaits());
    EXPECT_EQ(0, pool.numPendingTasksUnsafe());
}

TEST_F(ComponentExecutorTest, PrerequisiteOutsideThePassDoesNotKeepTheTaskFromRunning) {
    // 1 is not in the pass (a disabled track): 2 waits for 0 only, 3 for nothing at all.
    Graph graph({{}, {}, {0, 1}, {1, 1}});
    for (bool withPool : {true, false}) {
        SCOPED_TRACE(withPool ? "pool" : "no pool");
        ParallelComponentExecutor executor(withPool ? &pool : nullptr);
        executor.addTaskToProcess(&graph[3], context);
        executor.addTaskToProcess(&graph[2], context);
        executor.addTaskToProcess(&graph[0], context);
        executor.waitForTasksToComplete();
    }
    EXPECT_EQ(2, graph[0].runs.load());
    EXPECT_EQ(0, graph[1].runs.load());
    EXPECT_EQ(2, graph[2].runs.load());
    EXPECT_EQ(2, graph[3].runs.load());
    // 2 still ran after 0 every time.
    EXPECT_GT(graph[2].order, graph[0].order);
}

TEST_F(ComponentExecutorTest, TablesRefuseTheTaskPastTheirSize) {
    Graph graph(std::vector<std::vector<int>>(ParallelComponentExecutor::MAX_TASKS + 1));
    ParallelComponentExecutor executor(&pool);
    for (int i = 0; i < ParallelComponentExecutor::MAX_TASKS; ++i)
        ASSERT_TRUE(executor.addTaskToProcess(&graph[size_t(i)], context));
    EXPECT_FALSE(executor.addTaskToProcess(&graph[graph.size() - 1], context));
    executor.waitForTasksToComplete();
    for (int i = 0; i < ParallelComponentExecutor::MAX_TASKS; ++i)
        ASSERT_EQ(1, graph[size_t(i)].runs.load()) << i;
    EXPECT_EQ(0, graph[graph.size() - 1].runs.load());
    // The next pass has the whole table again.
    EXPECT_TRUE(executor.addTaskToProcess(&graph[graph.size() - 1], context));
    executor.waitForTasksToComplete();
    EXPECT_EQ(1, graph[graph.size() - 1].runs.load());
}

TEST_F(ComponentExecutorTest, NodeAfterThePassReleasesTheTasksWaitingForIt) {
    // 0 and 2 fit; 1 does not, and 2 waits for it.
    Graph graph({{}, {0}, {1, 0}});
    ParallelComponentExecutor executor(&pool);
    executor.addTaskToProcess(&graph[0], context);
    executor.addTaskToProcess(&graph[2], context);
    executor.addLaterMember(&graph[1]);
    executor.waitForTasksToComplete();
    EXPECT_EQ(0, graph[2].runs.load());
    executor.processAfterPass(&graph[1], context);
    for (size_t i = 0; i < graph.size(); ++i) {
        EXPECT_EQ(1, graph[i].runs.load()) << i;
        EXPECT_FALSE(graph[i].ranTooEarly.load()) << i;
    }
    EXPECT_EQ(std::this_thread::get_id(), graph[2].thread);
}

TEST_F(ComponentExecutorTest, WithoutPoolThePassRunsHereInPrerequisiteOrder) {
    ASSERT_EQ(nullptr, engine::Engine::getInstance());
    for (GraphCase const& graphCase : graphCases) {
        SCOPED_TRACE(graphCase.name);
        Graph graph(graphCase.edges);
        std::vector<size_t> order = inOrder(graph);
        std::reverse(order.begin(), order.end());
        ParallelComponentExecutor executor;
        for (size_t i : order)
            executor.addTaskToProcess(&graph[i], context);
        executor.waitForTasksToComplete();
        for (size_t i = 0; i < graph.size(); ++i) {
            EXPECT_EQ(1, graph[i].runs.load()) << i;
            EXPECT_FALSE(graph[i].ranTooEarly.load()) << i;
            EXPECT_EQ(std::this_thread::get_id(), graph[i].thread) << i;
        }
    }
}

TEST_F(ComponentExecutorTest, PassStartedOnAPoolWorkerRunsThereInsteadOfWaitingForItself) {
    // Node 0 runs a whole pass of its own from inside the pool; waiting for the pool there would wait for
    // node 0 itself.
    Graph inner({{}, {0}, {1}});
    Graph outer({{}, {0}});
    outer[0].onRun = [&] {
        ParallelComponentExecutor executor(&pool);
        for (auto const& node : inner.nodes)
            executor.addTaskToProcess(node.get(), context);
        executor.waitForTasksToComplete();
    };
    runParallel(outer, 1, inOrder(outer));
    EXPECT_EQ(1, outer[1].runs.load());
    for (size_t i = 0; i < inner.size(); ++i) {
        EXPECT_EQ(1, inner[i].runs.load()) << i;
        EXPECT_EQ(outer[0].thread, inner[i].thread) << i;
    }
}

// With every worker held, the waiting thread runs the whole pass itself, and a node of it that runs a
// pass of its own runs that one in series there instead of waiting for the pool from inside its task.
TEST(ComponentExecutorCallerTest, WaitingThreadRunsThePassWhileTheWorkersAreBusy) {
    base::core::ThreadPool pool(base::core::String("audio"), 1, 4);
    engine::Context context;
    quenda_test::Gate release;
    quenda_test::holdWorker(pool, release);

    Graph inner({{}, {0}, {1}});
    Graph outer({{}, {0}, {}, {1, 2}});
    outer[0].onRun = [&] {
        ParallelComponentExecutor executor(&pool);
        for (auto const& node : inner.nodes)
            executor.addTaskToProcess(node.get(), context);
        executor.waitForTasksToComplete();
    };
    // The last node lets the worker go, so that the wait can end.
    outer[3].onRun = [&] { release.open(); };
    uint64_t const waits = pool.getNumCompletedWaits();
    ParallelComponentExecutor executor(&pool);
    for (auto const& node : outer.nodes)
        executor.addTaskToProcess(node.get(), context);
    executor.waitForTasksToComplete();

    EXPECT_EQ(waits + 1, pool.getNumCompletedWaits());
    for (size_t i = 0; i < outer.size(); ++i) {
        EXPECT_EQ(1, outer[i].runs.load()) << i;
        EXPECT_FALSE(outer[i].ranTooEarly.load()) << i;
        EXPECT_EQ(std::this_thread::get_id(), outer[i].thread) << i;
    }
    for (size_t i = 0; i < inner.size(); ++i) {
        EXPECT_EQ(1, inner[i].runs.load()) << i;
        EXPECT_FALSE(inner[i].ranTooEarly.load()) << i;
        EXPECT_EQ(std::this_thread::get_id(), inner[i].thread) << i;
    }
    EXPECT_EQ(0u, ApplyComponentTask::blocksInUse());
}

TEST(SerialComponentExecutorTest, RunsInInsertionOrderIgnoringPrerequisitesAndNeverRefuses) {
    engine::Context context;
    // Node 1 lists node 2, which comes later: the serial executor does not look.
    size_t const count = SerialComponentExecutor::MAX_TASKS + 10;
    std::vector<std::vector<int>> edges(count);
    edges[1] = {2};
    Graph graph(edges);
    SerialComponentExecutor executor;
    for (auto const& node : graph.nodes)
        ASSERT_TRUE(executor.addTaskToProcess(node.get(), context));
    executor.waitForTasksToComplete();
    EXPECT_EQ(0, executor.getTaskCount());
    for (size_t i = 0; i < count; ++i) {
        ASSERT_EQ(1, graph[i].runs.load()) << i;
        ASSERT_EQ(int(i), graph[i].order) << i;
    }
    EXPECT_TRUE(graph[1].ranTooEarly.load());
    // The tasks are gone: a second wait runs nothing.
    executor.waitForTasksToComplete();
    EXPECT_EQ(1, graph[0].runs.load());
}

TEST(SerialComponentExecutorTest, DisabledNodeIsSkipped) {
    engine::Context context;
    Graph graph({{}, {}});
    graph[0].setDisabled(true);
    graph[0].configureProcessFunc();
    SerialComponentExecutor executor;
    executor.addTaskToProcess(&graph[0], context);
    executor.addTaskToProcess(&graph[1], context);
    executor.waitForTasksToComplete();
    EXPECT_EQ(0, graph[0].runs.load());
    EXPECT_EQ(1, graph[1].runs.load());
}

// --- the engine's pool ---

TEST(ComponentExecutorEngineTest, DefaultExecutorUsesTheCurrentEnginesAudioPool) {
    PoolEngine engine;
    engine.init();
    ASSERT_NE(nullptr, engine.getAudioPool());
    uint64_t const waits = engine.getAudioPool()->getNumCompletedWaits();
    engine::Context context;
    Graph graph({{}, {0}, {0}, {1, 2}});
    ParallelComponentExecutor executor;
    for (auto const& node : graph.nodes)
        executor.addTaskToProcess(node.get(), context);
    executor.waitForTasksToComplete();
    // The pass went through the pool (the calling thread may have run some of it while it waited).
    EXPECT_EQ(waits + 1, engine.getAudioPool()->getNumCompletedWaits());
    for (size_t i = 0; i < graph.size(); ++i) {
        EXPECT_EQ(1, graph[i].runs.load()) << i;
        EXPECT_FALSE(graph[i].ranTooEarly.load()) << i;
    }
}

// A plug-in device takes the slot of the shared plug-in audio memory that its thread's number names: the
// device thread, which runs tasks of a pass beside the workers, and every worker have slots of their own,
// within the block (a slot per worker and one more).
TEST(ComponentExecutorEngineTest, EveryThreadThatRunsAPassHasAPluginAudioSlotOfItsOwn) {
    PoolEngine engine;
    engine.init();
    engine.setUseMulticoreProcessing(true);
    ASSERT_NE(nullptr, engine.getAudioPool());
    int const workers = engine.getAudioPool()->numThreads();
    engine::Context context;
    Graph graph({{}, {}, {}, {}, {}, {}, {}, {}});
    std::mutex mutex;
    std::map<std::thread::id, std::set<int>> slots;
    for (auto const& node : graph.nodes)
        node->onRun = [&] {
            int const slot = mvr::core::PluginDeviceContentsNode::getEngineThreadId();
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            std::lock_guard<std::mutex> const lock(mutex);
            slots[std::this_thread::get_id()].insert(slot);
        };
    for (int pass = 0; pass < 50; ++pass) {
        ParallelComponentExecutor executor;
        for (auto const& node : graph.nodes)
            executor.addTaskToProcess(node.get(), context);
        executor.waitForTasksToComplete();
    }
    EXPECT_GT(slots.size(), 1u) << "the workers ran some of the passes";
    std::set<int> taken;
    for (auto const& [thread, used] : slots) {
        ASSERT_EQ(used.size(), 1u) << "one slot per thread";
        int const slot = *used.begin();
        EXPECT_EQ(slot == 0, thread == std::this_thread::get_id()) << slot;
        EXPECT_GE(slot, 0);
        EXPECT_LE(slot, workers);
        EXPECT_TRUE(taken.insert(slot).second) << "slot " << slot << " is another thread's too";
    }
    engine.setUseMulticoreProcessing(false);
    EXPECT_EQ(mvr::core::PluginDeviceContentsNode::getEngineThreadId(), 0);
}

// --- the task pool ---

TEST(ApplyComponentTaskPoolDeathTest, ReleasingAForeignPointerStopsTheProcess) {
    alignas(32) static unsigned char foreign[32];
    void* volatile pointer = foreign;
    EXPECT_DEATH(
        {
            dup2(2, 1);
            ApplyComponentTask::operator delete(pointer);
        },
        "Tried to release chunk from MemoryPool with invalid pointer\\.");
}

TEST(ApplyComponentTaskPoolDeathTest, AnExhaustedPoolStopsTheProcess) {
    EXPECT_DEATH(
        {
            dup2(2, 1);
            for (size_t i = 0; i <= ApplyComponentTask::BLOCK_COUNT; ++i)
                ApplyComponentTask::operator new(ApplyComponentTask::BLOCK_SIZE);
        },
        "MemoryPool ran out of blocks\\.");
}

TEST(ApplyComponentTaskPoolTest, BlocksAreDistinctAndComeBack) {
    size_t const before = ApplyComponentTask::blocksInUse();
    std::vector<void*> blocks;
    for (int i = 0; i < 100; ++i)
        blocks.push_back(ApplyComponentTask::operator new(ApplyComponentTask::BLOCK_SIZE));
    EXPECT_EQ(before + 100, ApplyComponentTask::blocksInUse());
    EXPECT_EQ(100u, std::set<void*>(blocks.begin(), blocks.end()).size());
    for (void* block : blocks) {
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % ApplyComponentTask::BLOCK_SIZE);
        ApplyComponentTask::operator delete(block);
    }
    EXPECT_EQ(before, ApplyComponentTask::blocksInUse());
}

} // namespace
