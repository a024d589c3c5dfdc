// A child list never grows on the audio thread: the node manager makes room in a node's container on the
// object-manager thread whenever a queued add would not fit (the current children plus every add still in
// flight), so applying 100 adds, removals and re-adds stores pointers only.
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/test/NodeManagerTestSupport.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "src/main/model-cpp/component/ComponentNodeWithChildren.h"
#include "src/main/model-cpp/component/NodeChildContainer.h"
#include "src/main/model-cpp/routing/IoBusNodes.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using mvr::core::ComponentNode;
using mvr::core::ComponentNodeWithChildren;
using mvr::core::EngineObjectNode;
using mvr::core::NodeChildContainer;
using mvr::core::NodeChildContainerBase;
using mvr::core::NodeManager;

class ListNode : public ComponentNodeWithChildren {
public:
    ListNode() : ComponentNodeWithChildren(nullptr) {}
    ~ListNode() override { children.clearChildren(); }
    NodeChildContainerBase* getChildContainer(unsigned int type) const override {
        return type == 0 ? const_cast<NodeChildContainer<ComponentNode>*>(&children) : nullptr;
    }
    void doAddChildNode(unsigned int, EngineObjectNode* child, size_t index) override {
        children.addChild(child, index);
    }
    void doRemoveChildNode(unsigned int, EngineObjectNode*, size_t index) override { children.removeChild(index); }
    void doClearChildNodes(unsigned int) override { children.clearChildren(); }

    NodeChildContainer<ComponentNode> children;
};

class NodeChildCapacityTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { nodetest::ensurePools(); }
    void SetUp() override {
        blocksBefore = nodetest::poolBlocksInUse();
        // A stand-in for the audio thread drains the ring: endChange only commits.
        manager.setAudioThreadDrains(true);
        for (int i = 0; i < 100; ++i)
            nodes.push_back(std::make_unique<ComponentNode>(nullptr));
    }

    // Applies on the test thread, standing in for the audio thread; the allocations it made.
    long drainCountingAllocations() {
        enginetest::startCountingAllocations();
        manager.processQueue();
        return enginetest::stopCountingAllocations();
    }

    NodeManager manager{nullptr, nullptr};
    ListNode parent;
    std::vector<std::unique_ptr<ComponentNode>> nodes;
    size_t blocksBefore = 0;
};

TEST_F(NodeChildCapacityTest, HundredChildrenAddedBetweenChunksAllocateNothingThere) {
    struct Step {
        char const* name;
        int adds;
    };
    // In flight at once, then one by one (each change its own set), then past a second doubling.
    Step const steps[] = {{"40 adds in one change", 40}, {"20 single changes", 20}, {"40 more in one change", 40}};
    int added = 0;
    for (Step const& step : steps) {
        SCOPED_TRACE(step.name);
        bool const oneChange = step.adds != 20;
        if (oneChange)
            manager.beginChange();
        for (int i = 0; i < step.adds; ++i, ++added) {
            if (!oneChange)
                manager.beginChange();
            // Every other node at the front: the list keeps shifting.
            manager.queueAddChildNode(&parent, 0, nodes[size_t(added)].get(), added % 2 ? 0 : size_t(added));
            if (!oneChange)
                manager.endChange();
        }
        if (oneChange)
            manager.endChange();
        EXPECT_EQ(0, drainCountingAllocations());
        EXPECT_EQ(size_t(added), parent.children.getChildCount());
    }
    EXPECT_GE(parent.children.getCapacity(), 100u);

    // Removing and re-adding within the room made needs nothing new; the replaced lists came back.
    manager.beginChange();
    for (int i = 0; i < 50; ++i)
        manager.queueRemoveChildNode(&parent, 0, parent.children.getChildAt(0), 0);
    for (int i = 0; i < 50; ++i)
        manager.queueAddChildNode(&parent, 0, nodes[size_t(i)].get(), 0);
    manager.endChange();
    void const* storage = parent.children.getChildren().data();
    EXPECT_EQ(0, drainCountingAllocations());
    EXPECT_EQ(storage, parent.children.getChildren().data());
    EXPECT_EQ(100u, parent.children.getChildCount());

    manager.processNodeToComponentQueue();
    EXPECT_EQ(blocksBefore, nodetest::poolBlocksInUse());
}

TEST_F(NodeChildCapacityTest, ClearingPlansForEmptyListsAndAnUnappliedSetFreesItsList) {
    manager.beginChange();
    for (int i = 0; i < 40; ++i)
        manager.queueAddChildNode(&parent, 0, nodes[size_t(i)].get(), size_t(i));
    manager.queueClearChildNodes(&parent, 0);
    for (int i = 0; i < 40; ++i)
        manager.queueAddChildNode(&parent, 0, nodes[size_t(i)].get(), size_t(i));
    manager.endChange();
    EXPECT_EQ(0, drainCountingAllocations());
    EXPECT_EQ(40u, parent.children.getChildCount());

    // A set opened again before its commit is dropped with the list it carried (ASan sees any leak).
    manager.beginChange();
    for (int i = 40; i < 100; ++i)
        manager.queueAddChildNode(&parent, 0, nodes[size_t(i)].get(), size_t(i));
    manager.beginChange();
    manager.endChange();
    manager.processQueue();
    EXPECT_EQ(40u, parent.children.getChildCount());
}

// A destination's source list: past its first 64 sources, each insertion that needs room brings a larger
// list made by the sender, so the audio thread only stores pointers there too.
TEST_F(NodeChildCapacityTest, DestinationSourcesGrowWithListsMadeByTheSender) {
    mvr::core::DestinationIoBusNode destination(nullptr);
    size_t planned = mvr::core::DestinationIoBusNode::RESERVED_SOURCES;
    manager.beginChange();
    for (size_t i = 0; i < nodes.size(); ++i) {
        engine::Arguments* arguments = engine::Arguments::createWithInt(int(i))->addNodePointer(nodes[i].get());
        if (i + 1 > planned) {
            planned *= 2;
            auto* larger = new mvr::core::ChildList;
            larger->children.reserve(planned);
            arguments->addPointer(larger);
        }
        manager.sendMessageToNode(&destination, mvr::core::DestinationIoBusNode::ADD_SOURCE, arguments);
    }
    manager.endChange();
    EXPECT_EQ(0, drainCountingAllocations());
    ASSERT_EQ(100u, destination.getSourceCount());
    for (size_t i = 0; i < nodes.size(); ++i)
        ASSERT_EQ(nodes[i].get(), destination.getSourceAt(i)) << i;
    manager.processNodeToComponentQueue();
    EXPECT_EQ(blocksBefore, nodetest::poolBlocksInUse());
}

} // namespace
