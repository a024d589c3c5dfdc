// A part's node that its owner node did not build: the owner takes the node from its object while it holds
// it, so the object cannot retire it under the owner; the node goes back to a living object when the
// owner lets go and is destroyed with the owner when the object went first. A node that is a member of
// another parent node is only referred to. The same holding serves the value and voice nodes' helper nodes
// and a component node's settings node.
#include "model-gen/test/ComponentTestSupport.h"
#include "src/main/model-cpp/device/DeviceContents.h"
#include "src/main/model-cpp/device/DeviceContentsNode.h"
#include "src/main/model-cpp/routing/PartNodes.h"

#include <gtest/gtest.h>

namespace {

using base::core::SmartPtr;
using mvr::core::EngineObjectNode;
using mvr::core::HeldPartNode;

// What happened to a node: retired by its object, destroyed.
struct NodeFate {
    bool retired = false;
    bool destroyed = false;
};

class FateRecordingNode final : public mvr::core::DeviceContentsNode {
public:
    FateRecordingNode(mvr::core::DeviceContents const* contents, NodeFate* fate)
        : DeviceContentsNode(contents, true), mFate(fate) {}
    ~FateRecordingNode() override { mFate->destroyed = true; }
    void beforeDeletion() override { mFate->retired = true; }

private:
    NodeFate* mFate;
};

class FateRecordingPart : public mvr::core::DeviceContents {
public:
    explicit FateRecordingPart(NodeFate* fate) : mFate(fate) {}
    EngineObjectNode* doCreateNode() override { return new FateRecordingNode(this, mFate); }

private:
    NodeFate* mFate;
};

class HeldPartNodeTest : public componenttest::NodeChangeFixture {};

TEST_F(HeldPartNodeTest, APartsOwnNodeIsTakenSoThePartGoingFirstLeavesItToTheHolder) {
    NodeFate fate;
    auto part = componenttest::makeJournaling<FateRecordingPart>(&fate);
    EngineObjectNode* node = nullptr;
    change([&] { node = part->createEngineObjectNodeHierarchy(); });
    ASSERT_NE(node, nullptr);
    HeldPartNode<EngineObjectNode> held;
    held.reset(node);
    EXPECT_TRUE(held.isHeld());
    // The application replaces the part: it goes, and its node stays the holder's.
    change([&] { part = nullptr; });
    idle();
    EXPECT_FALSE(fate.retired);
    EXPECT_FALSE(fate.destroyed);
    EXPECT_EQ(held.get(), node);
    held.reset();
    EXPECT_TRUE(fate.destroyed);
}

TEST_F(HeldPartNodeTest, AHolderThatGoesFirstGivesTheNodeBackToItsLivingPart) {
    NodeFate fate;
    auto part = componenttest::makeJournaling<FateRecordingPart>(&fate);
    EngineObjectNode* node = nullptr;
    change([&] { node = part->createEngineObjectNodeHierarchy(); });
    {
        HeldPartNode<EngineObjectNode> held;
        held.reset(node);
        EXPECT_TRUE(held.isHeld());
    }
    EXPECT_FALSE(fate.destroyed);
    ASSERT_EQ(part->getNode(), node) << "the living part takes its node back";
    change([&] { part->deleteEngineObjectNode(); });
    idle();
    EXPECT_TRUE(fate.retired);
    EXPECT_TRUE(fate.destroyed);
}

TEST_F(HeldPartNodeTest, AMemberOfAnotherParentNodeIsOnlyReferredTo) {
    NodeFate fate;
    auto part = componenttest::makeJournaling<FateRecordingPart>(&fate);
    HeldPartNode<EngineObjectNode> builder;
    auto* built = new FateRecordingNode(part.get(), &fate);
    mvr::core::EngineObject::assignNodeCreatedInPlace(part.get(), built);
    builder.reset(built, true);
    {
        HeldPartNode<EngineObjectNode> other;
        other.reset(part->getNode());
        EXPECT_EQ(other.get(), built);
        EXPECT_FALSE(other.isHeld());
    }
    EXPECT_FALSE(fate.destroyed);
    builder.reset();
    EXPECT_TRUE(fate.destroyed);
    EXPECT_FALSE(part->hasNode());
}

} // namespace
