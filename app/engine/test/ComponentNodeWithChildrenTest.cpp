// A component node with children: direct, serial and parallel processing, the flat list collected for a
// parallel pass, parenting and the hooks around child changes, passes larger than the executor's tables;
// and what a plain component node and the child containers do by themselves.
#include "app/engine/ComponentExecutors.h"
#include "app/engine/test/ComponentExecutorSupport.h"

#include "base/core/Assert.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/component/ComponentNodeWithChildren.h"
#include "src/main/model-cpp/component/NodeChildContainer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using executortest::Graph;
using executortest::PoolEngine;
using executortest::RecordingNode;
using mvr::core::ComponentNode;
using mvr::core::ComponentNodeWithChildren;
using mvr::core::EngineObjectNode;
using mvr::core::NodeChildContainerBase;
using mvr::core::SharedNodeChildContainer;

namespace {

// Two child types whose containers refer to nodes owned by the test; type 1 is not owned when asked.
class TestModule : public ComponentNodeWithChildren {
public:
    // A null `log` makes the hooks silent, so tests that look only at the graph's nodes can leave
    // it out.
    explicit TestModule(bool parallel, std::vector<std::string>* log = nullptr)
        : ComponentNodeWithChildren(nullptr), mParallel(parallel), mLog(log) {}

    bool shouldProcessChildren() override { return processChildren; }
    bool shouldProcessChildrenInParallel() override { return mParallel; }
    // The method is const but callers change the container, hence the cast. Types from 2 up get
    // null instead of an index past the array; clearing type 7 further down depends on that.
    NodeChildContainerBase* getChildContainer(unsigned int type) const override {
        return type < 2 ? const_cast<SharedNodeChildContainer<ComponentNode>*>(&containers[type]) : nullptr;
    }
    // The flag is read at each call, so a test sets `typeOneUnowned` before it adds the first
    // child; type 0 is owned whatever the flag says.
    bool isOwnerOfChildType(unsigned int type) override { return !(type == 1 && typeOneUnowned); }
    void doAddChildNode(unsigned int type, EngineObjectNode* child, size_t index) override {
        note("add " + std::to_string(type));
        if (type < 2)
            containers[type].addChild(child, index);
    }
    void doRemoveChildNode(unsigned int type, EngineObjectNode*, size_t index) override {
        note("remove " + std::to_string(type));
        if (type < 2)
            containers[type].removeChild(index);
    }
    // The entry is logged before the type is checked, so a call for a type without a container
    // still shows in the log, as "clear 7" does.
    void doClearChildNodes(unsigned int type) override {
        note("clear " + std::to_string(type));
        if (type < 2)
            containers[type].clearChildren();
    }

    // Appends: the current count is the index one past the last child. There is no range check on
    // `type` here, so it must be 0 or 1.
    void add(unsigned int type, EngineObjectNode* child) {
        addChildNode(type, child, containers[type].getChildCount());
    }

    // Public so that a child's hook can read how many children are held at that moment. The
    // containers only refer to the nodes, so the nodes stay the test's to destroy.
    SharedNodeChildContainer<ComponentNode> containers[2];
    bool processChildren = true;
    bool typeOneUnowned = false;

private:
    void note(std::string const& entry) {
        if (mLog)
            mLog->push_back(entry);
    }

    bool mParallel;
    std::vector<std::string>* mLog;
};

// Logs the hooks with what it sees of its parent at that moment.
class HookedChild : public RecordingNode {
public:
    // Shares one log with the module, so that the order of the child's hooks and the module's
    // container changes can be read from a single list.
    HookedChild(std::atomic<int>* sequence, std::vector<std::string>* log) : RecordingNode(0, sequence), mLog(log) {}
    // The cast is unchecked: this child may be added only to a TestModule. The count comes from
    // container 0 whatever type the child was added under, so "held" means something for type 0
    // only.
    void afterAddedToParent(EngineObjectNode* parent) override {
        auto* module = static_cast<TestModule*>(parent);
        mLog->push_back(std::string("added, parent ") + (getParentProcessable() == parent ? "set" : "unset") +
                        ", held " + std::to_string(module->containers[0].getChildCount()));
    }
    void beforeRemovedFromParent(EngineObjectNode* parent) override {
        mLog->push_back(std::string("removing, parent ") + (getParentProcessable() == parent ? "set" : "unset"));
    }

private:
    std::vector<std::string>* mLog;
};

class ComponentNodeWithChildrenTest : public ::testing::Test {
protected:
    engine::Context context;
};

TEST_F(ComponentNodeWithChildrenTest, DirectModeRunsEveryTypeInIndexOrderAndSkipsDisabledChildren) {
    Graph graph({{}, {}, {}, {}});
    TestModule module(false);
    module.init();
    module.configureProcessFunc();
    module.add(0, &graph[0]);
    module.add(0, &graph[1]);
    // Added under type 1 before child 3 joins type 0. Running in order of adding would give 0, 2,
    // 3; running type by type gives 0, 3, 2, which is what the test expects.
    module.add(1, &graph[2]);
    module.add(0, &graph[3]);
    graph[1].setDisabled(true);
    graph[1].configureProcessFunc();
    ASSERT_TRUE(module.getProcessFunc().hasFunction());
    module.process(&context);
    // The order numbers come from a sequence the nodes share. Child 1 is disabled and takes no
    // number, so the three that run get 0, 1 and 2 without a gap.
    EXPECT_EQ(0, graph[0].order);
    EXPECT_EQ(1, graph[3].order);
    EXPECT_EQ(2, graph[2].order);
    EXPECT_EQ(0, graph[1].runs.load());
    // Direct mode calls the children without collecting them, so the list stays empty.
    EXPECT_TRUE(module.getProcessableList().empty());
}

TEST_F(ComponentNodeWithChildrenTest, ParallelNodeRunsInCollectionOrderWhenMulticoreIsOff) {
    PoolEngine engine;
    engine.init();
    engine.setUseMulticoreProcessing(false);
    // Child 0 reads child 1, which comes after it: in series nobody looks.
    Graph graph({{1}, {}, {}});
    TestModule module(true);
    module.init();
    module.configureProcessFunc();
    for (auto const& node : graph.nodes)
        module.add(0, node.get());
    // The module asks for parallel processing but the engine's switch is off: the children are
    // still collected into the list, then run one after another on this thread.
    module.process(&context);
    for (size_t i = 0; i < graph.size(); ++i) {
        EXPECT_EQ(int(i), graph[i].order);
        EXPECT_EQ(std::this_thread::get_id(), graph[i].thread);
    }
    // Child 0 ran before the child it reads. This shows that the series path kept the list order
    // and did not sort by prerequisites.
    EXPECT_TRUE(graph[0].ranTooEarly.load());
    // The list still holds its entries after the pass, so its size tells how many children were
    // collected.
    EXPECT_EQ(3u, module.getProcessableList().size());
}

TEST_F(ComponentNodeWithChildrenTest, ParallelNodeRunsItsChildrenOnTheEnginesPoolAfterTheirPrerequisites) {
    PoolEngine engine;
    engine.init();
    // Multi-core processing is on without being asked for; with it off, the rest of the test would
    // exercise the series path instead.
    ASSERT_TRUE(engine.useMulticoreProcessing());
    // A diamond listed bottom-up.
    Graph graph({{1, 2}, {3}, {3}, {}});
    TestModule module(true);
    module.init();
    // The room is made in `init`, before the first chunk, so that collecting up to this many
    // children need not allocate while processing.
    EXPECT_GE(module.getProcessableList().capacity(), ComponentNodeWithChildren::PROCESSABLE_LIST_RESERVE);
    module.configureProcessFunc();
    for (auto const& node : graph.nodes)
        module.add(0, node.get());
    // Taken as a baseline because the check below is on the difference: five chunks must add
    // exactly five completed waits.
    uint64_t const waits = engine.getAudioPool()->getNumCompletedWaits();
    for (int chunk = 0; chunk < 5; ++chunk)
        module.process(&context);
    // Every pass went through the pool (whose waiting thread, the caller here, may run children too).
    EXPECT_EQ(waits + 5, engine.getAudioPool()->getNumCompletedWaits());
    for (size_t i = 0; i < graph.size(); ++i) {
        EXPECT_EQ(5, graph[i].runs.load()) << i;
        // Node 0 reads 1 and 2, and both read 3, so a correct pass starts with the last child
        // listed and ends with the first.
        EXPECT_FALSE(graph[i].ranTooEarly.load()) << i;
    }
}

TEST_F(ComponentNodeWithChildrenTest, CollectingFlattensNestedParallelModules) {
    Graph graph({{}, {}, {}, {}, {}});
    // Each inner module covers one case: a parallel one is replaced by its children, an idle one
    // adds nothing, and a serial one is listed itself.
    TestModule outer(true);
    TestModule parallelInner(true);
    TestModule idleInner(true);
    TestModule serialInner(false);
    idleInner.processChildren = false;
    for (TestModule* module : {&outer, &parallelInner, &idleInner, &serialInner})
        module->configureProcessFunc();

    outer.add(0, &graph[0]);
    outer.add(0, &parallelInner);
    parallelInner.add(0, &graph[1]);
    parallelInner.add(1, &graph[2]);
    outer.add(0, &idleInner);
    idleInner.add(0, &graph[3]);
    outer.add(1, &serialInner);
    serialInner.add(0, &graph[4]);

    std::vector<ComponentNodeWithChildren::ProcessableComponent> list;
    outer.collectProcessableComponents(&context, list);
    // `graph[3]` is absent because its module does not process children. `graph[4]` is absent
    // because `serialInner` runs it by itself; listing it too would run it twice per chunk. Nested
    // children take their module's place in the order, so 1 and 2 come right after 0.
    std::vector<ComponentNode*> const expected = {&graph[0], &graph[1], &graph[2], &serialInner};
    ASSERT_EQ(expected.size(), list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(expected[i], list[i].component) << i;
        // Nested children get the same context pointer that was given to the outer call.
        EXPECT_EQ(&context, list[i].context) << i;
    }

    // A disabled nested module contributes nothing, not even its descendants.
    parallelInner.setDisabled(true);
    parallelInner.configureProcessFunc();
    // Emptied so that the size below counts the second collection alone: of the four entries,
    // nodes 1 and 2 drop out with their module, leaving `graph[0]` and `serialInner`.
    list.clear();
    outer.collectProcessableComponents(&context, list);
    EXPECT_EQ(2u, list.size());
}

TEST_F(ComponentNodeWithChildrenTest, PassLargerThanTheTablesRunsEveryChildOnce) {
    PoolEngine engine;
    engine.init();
    // 76 more children than the list reserves, so the list has to grow as well. Node `count - 3`
    // is then at index reserve + 73, beyond the reserved part.
    size_t const count = ComponentNodeWithChildren::PROCESSABLE_LIST_RESERVE + 76;
    std::vector<std::vector<int>> edges(count);
    // Inside the table waiting for one past it, and past the table waiting for one inside.
    edges[5] = {int(count) - 3};
    // With the edge above, this covers both directions across the limit: an early child held back
    // for a late one, and a late child that reads an early one.
    edges[count - 1] = {7};
    Graph graph(edges);
    TestModule module(true);
    module.init();
    module.configureProcessFunc();
    for (auto const& node : graph.nodes)
        module.add(0, node.get());
    // The second chunk shows that nothing left over from the first, such as a waiting child,
    // disturbs the next pass.
    for (int chunk = 0; chunk < 2; ++chunk)
        module.process(&context);
    for (size_t i = 0; i < count; ++i) {
        ASSERT_EQ(2, graph[i].runs.load()) << i;
        ASSERT_FALSE(graph[i].ranTooEarly.load()) << i;
    }
}

TEST_F(ComponentNodeWithChildrenTest, OwnedChildrenAreParentedAroundTheHooks) {
    std::vector<std::string> log;
    std::atomic<int> sequence{0};
    HookedChild child(&sequence, &log);
    TestModule module(false, &log);

    module.addChildNode(0, &child, 0);
    EXPECT_EQ(&module, child.getParentProcessable());
    module.removeChildNode(0, &child, 0);
    EXPECT_EQ(nullptr, child.getParentProcessable());
    EXPECT_EQ(0u, module.containers[0].getChildCount());

    // On adding, the child is in the container and has its parent before its hook runs. On removal
    // the hook comes first, while the parent is still set, and the container lets go afterwards. A
    // hook may therefore use the parent in both cases.
    std::vector<std::string> const expected = {"add 0", "added, parent set, held 1", "removing, parent set",
                                               "remove 0"};
    EXPECT_EQ(expected, log);
}

TEST_F(ComponentNodeWithChildrenTest, ChildrenOfAnUnownedTypeAreHeldButNotParented) {
    std::vector<std::string> log;
    std::atomic<int> sequence{0};
    HookedChild child(&sequence, &log);
    TestModule module(false, &log);
    module.typeOneUnowned = true;

    module.addChildNode(1, &child, 0);
    EXPECT_EQ(nullptr, child.getParentProcessable());
    EXPECT_EQ(1u, module.containers[1].getChildCount());
    module.removeChildNode(1, &child, 0);
    EXPECT_EQ(0u, module.containers[1].getChildCount());
    // Neither of the child's hooks appears: for an unowned type, adding and removing change the
    // container and leave the child untold.
    std::vector<std::string> const expected = {"add 1", "remove 1"};
    EXPECT_EQ(expected, log);
}

TEST_F(ComponentNodeWithChildrenTest, ClearingUnparentsEveryChildFirst) {
    std::vector<std::string> log;
    std::atomic<int> sequence{0};
    HookedChild first(&sequence, &log);
    HookedChild second(&sequence, &log);
    TestModule module(false, &log);
    module.typeOneUnowned = true;
    module.addChildNode(1, &first, 0);
    module.addChildNode(1, &second, 1);
    // Even children of the unowned type lose the parent they may have had.
    first.setParentProcessable(&module);
    // Drops the two "add 1" entries, so that what follows is the work of clearing alone.
    log.clear();

    module.clearChildNodes(1);
    EXPECT_EQ(nullptr, first.getParentProcessable());
    EXPECT_EQ(nullptr, second.getParentProcessable());
    EXPECT_EQ(0u, module.containers[1].getChildCount());
    // Unlike removing one child, clearing calls the hook whether or not the type is owned, and
    // also for `second`, which never had a parent. The container is emptied last, because the
    // children must still be reachable while they are told.
    std::vector<std::string> const expected = {"removing, parent set", "removing, parent unset", "clear 1"};
    EXPECT_EQ(expected, log);

    // A type without a container only reaches the hook.
    log.clear();
    // `getChildContainer` returns null for type 7, so clearing has to skip the walk over the
    // children and still call the module's hook.
    module.clearChildNodes(7);
    EXPECT_EQ(std::vector<std::string>{"clear 7"}, log);
}

TEST_F(ComponentNodeWithChildrenTest, DebugTreeIndentsEveryLevel) {
    Graph graph({{}, {}});
    TestModule outer(false);
    TestModule inner(false);
    outer.add(0, &graph[0]);
    outer.add(1, &inner);
    inner.add(0, &graph[1]);
    ::testing::internal::CaptureStdout();
    outer.debugTree(0);
    std::string const output = ::testing::internal::GetCapturedStdout();
    std::vector<size_t> indents;
    size_t start = 0;
    while (start < output.size()) {
        size_t const end = output.find('\n', start);
        std::string const line = output.substr(start, end - start);
        // The position of the first character that is not a space equals the width of the indent.
        indents.push_back(line.find_first_not_of(' '));
        start = end + 1;
    }
    // Three spaces per level, depth first: `outer` at 0, `graph[0]` and `inner` at 3, `graph[1]`
    // at 6. The extra parentheses keep the macro from splitting its arguments at the commas inside
    // the braces.
    EXPECT_EQ((std::vector<size_t>{0, 3, 3, 6}), indents);
}

// --- a component node by itself ---

TEST(ComponentNodeTest, DefaultsAndTheVoiceCountMessage) {
    ComponentNode node(nullptr);
    node.init();
    EXPECT_EQ(1, node.getNumVoices());
    EXPECT_EQ(0u, node.getNumInPorts());
    EXPECT_EQ(0u, node.getNumOutPorts());
    EXPECT_EQ(29u, node.getInPortType(0));
    EXPECT_EQ(29u, node.getOutPortType(3));
    EXPECT_FALSE(node.isModule());
    EXPECT_FALSE(node.areInputsPolyphonic());
    EXPECT_FALSE(node.preventsSleeping());
    EXPECT_EQ(0, node.getOversampling());
    // Starts at a value other than 0, so that the 0 checked below must have been written by the
    // call.
    int count = 7;
    EXPECT_EQ(nullptr, node.getPrerequisites(count));
    EXPECT_EQ(0, count);

    // The arguments stay the test's: the same object serves both messages and is deleted here
    // afterwards.
    engine::Arguments* voices = engine::Arguments::createWithInt(6);
    node.onMessage(0x10000000, voices);
    EXPECT_EQ(6, node.getNumVoices());
    node.onMessage(0x10000001, voices);
    EXPECT_EQ(6, node.getNumVoices());
    delete voices;

    TestModule module(false);
    EXPECT_TRUE(module.isModule());
    // The walks' casts: a plain node is no component, a component no module unless it has children.
    EngineObjectNode plain(nullptr);
    EXPECT_EQ(nullptr, plain.asComponentNode());
    // Called through a reference to the base type, so the answer has to come from the object and
    // not from the type the caller sees.
    EXPECT_EQ(&node, static_cast<EngineObjectNode&>(node).asComponentNode());
    EXPECT_EQ(nullptr, node.asNodeWithChildren());
    EXPECT_EQ(&module, static_cast<EngineObjectNode&>(module).asComponentNode());
    EXPECT_EQ(&module, module.asNodeWithChildren());
}

TEST(ComponentNodeTest, PortsOfAComponentWithoutPortsAreNotImplemented) {
    ComponentNode node(nullptr);
    // The statement runs in a child process, which the failed assertion ends without ending this
    // test. The pattern includes the line number in the message, so the number reported there must
    // stay as it is.
    EXPECT_DEATH(
        node.connectInport(0, nullptr),
        "Not implemented: This component has no ports!.*File: src/main/model-cpp/component/Component.Line: 107");
    EXPECT_DEATH(node.connectVoiceInport(0, 1, nullptr), "This component has no ports!.*Line: 102");
    EXPECT_DEATH(node.getVoiceOutport(0, 1), "Not implemented: This component has no overridden outport!.*Line: 91");

    // With checks off the outport is null and the rest does nothing.
    base::core::ARE_ASSERTIONS_ENABLED = false;
    // These run in the test's own process: with assertions off, the calls that died above have to
    // return.
    EXPECT_EQ(nullptr, node.getOutport(0));
    EXPECT_EQ(nullptr, node.getVoiceOutport(0, 2));
    node.connectInport(0, nullptr);
    // The flag is global; left off, it would switch the checks off for the tests that run later in
    // the same process.
    base::core::ARE_ASSERTIONS_ENABLED = true;
}

// --- child containers ---

class CountedNode : public ComponentNode {
public:
    explicit CountedNode(int* destroyed) : ComponentNode(nullptr), mDestroyed(destroyed) {}
    // Counts through a pointer, since the node is gone when the test reads the result; the counter
    // must outlive the node.
    ~CountedNode() override { ++*mDestroyed; }

private:
    int* mDestroyed;
};

TEST(NodeChildContainerTest, InsertAndEraseShiftLaterChildren) {
    std::atomic<int> sequence{0};
    RecordingNode a(1, &sequence), b(2, &sequence), c(3, &sequence);
    SharedNodeChildContainer<RecordingNode> container;
    container.addChild(&a, 0);
    container.addChild(&c, 1);
    // Inserting at an index already taken moves the child there back by one: a, c becomes a, b, c.
    container.addChild(&b, 1);
    ASSERT_EQ(3u, container.getChildCount());
    EXPECT_EQ(&a, container.getTypedChildAt(0));
    EXPECT_EQ(&b, container.getTypedChildAt(1));
    EXPECT_EQ(&c, container.getTypedChildAt(2));
    container.removeChild(0);
    EXPECT_EQ(&b, container.getTypedChildAt(0));
    EXPECT_EQ(&c, container.getTypedChildAt(1));
    // Two children are left, so index 2 is one past the end and gives null.
    EXPECT_EQ(nullptr, container.getChildAt(2));
}

TEST(NodeChildContainerTest, OwningContainerDestroysOnlyWhatItStillHolds) {
    int destroyed = 0;
    auto* kept = new CountedNode(&destroyed);
    auto* removed = new CountedNode(&destroyed);
    auto* cleared = new CountedNode(&destroyed);
    {
        mvr::core::NodeChildContainer<CountedNode> container;
        container.addChild(removed, 0);
        container.addChild(kept, 1);
        // Removing hands the node back without destroying it, and `clearChildren` below does the
        // same; the caller must delete both nodes.
        container.removeChild(0);
        mvr::core::NodeChildContainer<CountedNode> other;
        other.addChild(cleared, 0);
        other.clearChildren();
    }
    // Only `kept` was still held when the containers went out of scope.
    EXPECT_EQ(1, destroyed);
    delete removed;
    delete cleared;
    EXPECT_EQ(3, destroyed);
    {
        // A counter of its own, declared before the node because the node's destructor still
        // writes to it at the end of this block. The inner scope ends the container first, so the
        // check sees its effect alone.
        int sharedDestroyed = 0;
        CountedNode node(&sharedDestroyed);
        {
            SharedNodeChildContainer<CountedNode> shared;
            shared.addChild(&node, 0);
        }
        EXPECT_EQ(0, sharedDestroyed);
    }
}

// The audio thread adds children between chunks: the first ones must fit the room made when the
// container was built, without a new allocation (the list's storage stays where it was).
TEST(NodeChildContainerTest, TheFirstChildrenFitTheRoomMadeAtConstruction) {
    SharedNodeChildContainer<ComponentNode> container;
    // The address serves as the evidence: a vector that grows allocates new storage before it
    // frees the old, so its data pointer would change.
    EngineObjectNode* const* storage = container.getChildren().data();
    ASSERT_NE(storage, nullptr);
    // Null entries will do, since only the storage matters. Each goes in at the front, so the
    // entries already there are shifted within the same storage.
    for (size_t i = 0; i < NodeChildContainerBase::RESERVED_CHILDREN; ++i)
        container.addChild(nullptr, 0);
    EXPECT_EQ(container.getChildren().data(), storage);
    EXPECT_EQ(container.getChildCount(), NodeChildContainerBase::RESERVED_CHILDREN);
}

} // namespace
