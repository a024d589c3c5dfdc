// One node with children, three ways to run them: directly, collected in series, collected in parallel on
// the engine's "audio" pool. Over graphs whose list order respects the prerequisites all three give the
// same values; a child whose prerequisite is not in the pass (disabled) still runs; and many chunks of a
// parallel pass stay clean under ThreadSanitizer.
#include "app/engine/test/ComponentExecutorSupport.h"

#include "src/main/model-cpp/component/ComponentNodeWithChildren.h"
#include "src/main/model-cpp/component/NodeChildContainer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using executortest::Graph;
using executortest::PoolEngine;
using mvr::core::ComponentNode;
using mvr::core::EngineObjectNode;
using mvr::core::NodeChildContainerBase;
using mvr::core::SharedNodeChildContainer;

namespace {

enum class Mode { Direct, Series, Parallel };

// One child type of nodes owned by the test.
class ModeModule : public mvr::core::ComponentNodeWithChildren {
public:
    explicit ModeModule(Mode mode) : ComponentNodeWithChildren(nullptr), mMode(mode) {}
    ~ModeModule() override { children.clearChildren(); }

    bool shouldProcessChildrenInParallel() override { return mMode != Mode::Direct; }
    NodeChildContainerBase* getChildContainer(unsigned int type) const override {
        return type == 0 ? const_cast<SharedNodeChildContainer<ComponentNode>*>(&children) : nullptr;
    }
    void doAddChildNode(unsigned int, EngineObjectNode* child, size_t index) override {
        children.addChild(child, index);
    }
    void doRemoveChildNode(unsigned int, EngineObjectNode*, size_t index) override { children.removeChild(index); }
    void doClearChildNodes(unsigned int) override { children.clearChildren(); }

    SharedNodeChildContainer<ComponentNode> children;

private:
    Mode mMode;
};

// Runs `chunks` chunks of the graph under a module of the mode; the engine's multi-core switch is off
// for the series mode.
void runGraph(Graph& graph, Mode mode, int chunks) {
    PoolEngine engine;
    engine.init();
    engine.setUseMulticoreProcessing(mode != Mode::Series);
    ModeModule module(mode);
    module.init();
    module.configureProcessFunc();
    for (size_t i = 0; i < graph.size(); ++i)
        module.addChildNode(0, &graph[i], i);
    engine::Context context;
    for (int chunk = 0; chunk < chunks; ++chunk)
        module.process(&context);
    module.clearChildNodes(0);
}

// Random graphs whose list order respects the prerequisites.
std::vector<std::vector<int>> randomGraph(unsigned seed, int count) {
    std::mt19937 random(seed);
    return executortest::randomEdges(random, count);
}

TEST(ComponentNodeModesTest, DirectSeriesAndParallelGiveTheSameValues) {
    struct Case {
        char const* name;
        std::vector<std::vector<int>> edges;
    };
    std::vector<Case> const cases = {
        {"independent", {{}, {}, {}, {}}},
        {"chain", {{}, {0}, {1}, {2}}},
        {"diamond", {{}, {0}, {0}, {1, 2}}},
        {"random 64", randomGraph(7, 64)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<long long> reference;
        for (Mode mode : {Mode::Direct, Mode::Series, Mode::Parallel}) {
            SCOPED_TRACE(int(mode));
            Graph graph(c.edges);
            runGraph(graph, mode, 3);
            std::vector<long long> values;
            for (size_t i = 0; i < graph.size(); ++i) {
                EXPECT_EQ(3, graph[i].runs.load()) << i;
                EXPECT_FALSE(graph[i].ranTooEarly.load()) << i;
                values.push_back(graph[i].value);
            }
            if (reference.empty())
                reference = values;
            EXPECT_EQ(reference, values);
        }
    }
}

TEST(ComponentNodeModesTest, AChildAfterADisabledPrerequisiteStillRunsInAParallelPass) {
    // 1 reads 0 (disabled, so not collected), 2 reads 1: the track after a disabled one keeps playing.
    Graph graph({{}, {0}, {1}});
    graph[0].setDisabled(true);
    graph[0].configureProcessFunc();
    runGraph(graph, Mode::Parallel, 4);
    EXPECT_EQ(0, graph[0].runs.load());
    EXPECT_EQ(4, graph[1].runs.load());
    EXPECT_EQ(4, graph[2].runs.load());
    EXPECT_FALSE(graph[2].ranTooEarly.load());
}

TEST(ComponentNodeModesStressTest, ParallelPassOfANodeWithChildrenOverManyChunks) {
    Graph serial(randomGraph(11, 200));
    runGraph(serial, Mode::Direct, 1);
    Graph graph(randomGraph(11, 200));
    int const chunks = 300;
    runGraph(graph, Mode::Parallel, chunks);
    for (size_t i = 0; i < graph.size(); ++i) {
        ASSERT_EQ(chunks, graph[i].runs.load()) << i;
        ASSERT_FALSE(graph[i].ranTooEarly.load()) << i;
        ASSERT_EQ(serial[i].value, graph[i].value) << i;
    }
}

} // namespace
