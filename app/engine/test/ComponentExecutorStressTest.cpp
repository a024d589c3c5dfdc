// Many chunks of random graphs through the parallel executor on a pool of 8: every child once per chunk,
// never before a prerequisite, with the values of a serial run. Run under ThreadSanitizer in CI.
#include "app/engine/ComponentExecutors.h"
#include "app/engine/test/ComponentExecutorSupport.h"

#include "base/core/String.h"
#include "base/core/ThreadPool.h"
#include "src/main/cpp/core/Context.h"

#include <gtest/gtest.h>

#include <random>

using executortest::Graph;
using executortest::randomEdges;

namespace {

// Each node's value is its index plus one, plus twice the sum of its prerequisites' values. The
// diamond gives 1, 4, 5 and 4 + 2 * (4 + 5) = 22. With duplicates, node 1 is 2 + 2 * (1 + 1) = 6:
// the repeat counts twice in the sum, yet the node must still run once.
TEST(ComponentExecutorStressTest, DiamondChainAndDuplicatePrerequisiteOverManyChunks) {
    base::core::ThreadPool pool(base::core::String("audio"), 8, 4);
    engine::Context context;
    std::vector<std::vector<std::vector<int>>> const shapes = {
        {{}, {0}, {0}, {1, 2}},          // diamond
        {{}, {0}, {1}, {2}, {3}, {4}},   // chain
        {{}, {0, 0}, {1, 0, 1}},         // duplicate prerequisites
        {{}, {}, {0, 1}, {0, 1}, {2, 3}} // two diamonds sharing their tops
    };
    for (size_t shape = 0; shape < shapes.size(); ++shape) {
        // The serial run has its own graph, since run counts and values live in the nodes.
        Graph serialGraph(shapes[shape]);
        mvr::core::SerialComponentExecutor serial;
        // Prerequisites always have lower indexes here, so list order is already a valid order.
        for (auto const& node : serialGraph.nodes)
            serial.addTaskToProcess(node.get(), context);
        serial.waitForTasksToComplete();

        Graph graph(shapes[shape]);
        int const chunks = 500;
        for (int chunk = 0; chunk < chunks; ++chunk) {
            mvr::core::ParallelComponentExecutor executor(&pool);
            // Alternate list order: the executor follows the prerequisites either way.
            for (size_t k = 0; k < graph.size(); ++k)
                executor.addTaskToProcess(graph.nodes[chunk % 2 ? graph.size() - 1 - k : k].get(), context);
            // Must finish before the next chunk: the ordering check compares run counts, which are
            // never reset and have to be equal across nodes when a chunk begins.
            executor.waitForTasksToComplete();
        }
        for (size_t i = 0; i < graph.size(); ++i) {
            ASSERT_EQ(chunks, graph[i].runs.load()) << "shape " << shape << ", node " << i;
            // The flag is never cleared, so one early run in any of the 500 chunks shows here,
            // while the value below is that of the last chunk.
            ASSERT_FALSE(graph[i].ranTooEarly.load()) << "shape " << shape << ", node " << i;
            ASSERT_EQ(serialGraph[i].value, graph[i].value) << "shape " << shape << ", node " << i;
        }
    }
}

TEST(ComponentExecutorStressTest, RandomGraphsRunOncePerChunkInOrderWithTheSerialResult) {
    base::core::ThreadPool pool(base::core::String("audio"), 8, 4);
    engine::Context context;
    // A fixed seed lets a failing graph be produced again with the same standard library.
    std::mt19937 random(19);
    for (int graphIndex = 0; graphIndex < 40; ++graphIndex) {
        auto const edges = randomEdges(random, std::uniform_int_distribution<int>(1, 96)(random));
        Graph serialGraph(edges);
        mvr::core::SerialComponentExecutor serial;
        for (auto const& node : serialGraph.nodes)
            serial.addTaskToProcess(node.get(), context);
        serial.waitForTasksToComplete();

        Graph graph(edges);
        std::vector<size_t> order;
        for (size_t i = 0; i < graph.size(); ++i)
            order.push_back(i);
        // Shuffled once per graph, so nodes may be added before their prerequisites, in the same
        // order for all 50 chunks.
        std::shuffle(order.begin(), order.end(), random);
        int const chunks = 50;
        for (int chunk = 0; chunk < chunks; ++chunk) {
            mvr::core::ParallelComponentExecutor executor(&pool);
            for (size_t i : order)
                executor.addTaskToProcess(graph.nodes[i].get(), context);
            executor.waitForTasksToComplete();
        }
        for (size_t i = 0; i < graph.size(); ++i) {
            ASSERT_EQ(chunks, graph[i].runs.load()) << "graph " << graphIndex << ", node " << i;
            ASSERT_FALSE(graph[i].ranTooEarly.load()) << "graph " << graphIndex << ", node " << i;
            ASSERT_EQ(serialGraph[i].value, graph[i].value) << "graph " << graphIndex << ", node " << i;
        }
    }
    // All 40 * 50 = 2000 parallel executors are gone by now, so a task block still counted was not
    // given back.
    EXPECT_EQ(0u, mvr::core::ApplyComponentTask::blocksInUse());
}

} // namespace
