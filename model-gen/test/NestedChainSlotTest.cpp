// The single-chain slot: setting its chain hands the chain's node to the slot's node (message 0), which
// then plays its input through the chain; without a chain it processes nothing and shows silence.
#include "model-gen/mavro_core/NestedDeviceChainClass.h"
#include "model-gen/mavro_core/NestedDeviceChainSlotClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/model-cpp/device/NestedDeviceChain.h"
#include "src/main/model-cpp/device/NestedDeviceChainNode.h"
#include "src/main/model-cpp/device/NestedDeviceChainSlot.h"
#include "src/main/model-cpp/device/NestedDeviceChainSlotNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using mvr::core::NestedDeviceChainSlot;

// A slot whose node records the chain nodes that message 0 brings.
class RecordingSlot : public NestedDeviceChainSlot {
public:
    // Stands in for the slot's real node and keeps no chain, so the test sees just the messages
    // that arrive and their order.
    class Node : public mvr::core::ComponentNode {
    public:
        Node(RecordingSlot const* slot, std::vector<engine::EngineNode*>* received)
            : ComponentNode(slot), mReceived(received) {}
        void onMessage(unsigned int message, engine::Arguments const* arguments) override {
            if (message == NestedDeviceChainSlot::SET_NESTED_DEVICE_CHAIN)
                mReceived->push_back(arguments->doGetNodePointer(0));
        }

    private:
        // Points into the slot's own vector, so the slot has to outlive its node.
        std::vector<engine::EngineNode*>* mReceived;
    };
    mvr::core::EngineObjectNode* doCreateNode() override { return new Node(this, &received); }
    std::vector<engine::EngineNode*> received;
};

class ChainSlotModel : public componenttest::NodeChangeFixture {};

TEST_F(ChainSlotModel, SettingTheChainSendsItsNodeAndClearingItSendsNone) {
    base::core::SmartPtr<RecordingSlot> slot(new RecordingSlot);
    slot->afterAllocation();
    auto chain = modeltest::withDefaults<mvr::core::NestedDeviceChain>(mvr::core::NestedDeviceChainClass::getInstance());
    // The node is created before a chain is set, so both later changes have to reach it as
    // messages.
    change([&] { slot->createEngineObjectNodeHierarchy(); });
    change([&] { slot->doSetNestedDeviceChain(chain.get()); });
    ASSERT_NE(chain->getNode(), nullptr);
    EXPECT_NE(dynamic_cast<mvr::core::NestedDeviceChainNode*>(chain->getNode()), nullptr);
    change([&] { slot->doSetNestedDeviceChain(nullptr); });
    // The chain still has its node after the slot was cleared, which is why it can be compared
    // here. Exactly two messages are expected: the node, then null.
    EXPECT_EQ(slot->received, (std::vector<engine::EngineNode*>{chain->getNode(), nullptr}));
    EXPECT_EQ(slot->getNestedDeviceChain(), nullptr);
    // Both nodes are retired inside a change while their objects are still alive, and idle() then
    // lets that work finish before the smart pointers go.
    change([&] {
        chain->deleteEngineObjectNode();
        slot->deleteEngineObjectNode();
    });
    idle();
}

// The slot's node holds its chain's node: retired on its own it gives the node back to the living chain
// (it freed it, and the chain then retired a freed node), and deleted together with the chain it frees
// the chain's node once.
TEST_F(ChainSlotModel, TheChainsNodeIsHeldByTheSlotsNodeAndFreedOnce) {
    auto slot = modeltest::withDefaults<NestedDeviceChainSlot>(mvr::core::NestedDeviceChainSlotClass::getInstance());
    auto chain = modeltest::withDefaults<mvr::core::NestedDeviceChain>(mvr::core::NestedDeviceChainClass::getInstance());
    // Here the chain is set before any node exists, so the slot's node has to pick it up while the
    // hierarchy is created and not from a later change.
    change([&] {
        slot->doSetNestedDeviceChain(chain.get());
        slot->createEngineObjectNodeHierarchy();
    });
    auto* slotNode = dynamic_cast<mvr::core::NestedDeviceChainSlotNode*>(slot->getNode());
    ASSERT_NE(slotNode, nullptr);
    mvr::core::EngineObjectNode* const chainNode = chain->getNode();
    ASSERT_NE(chainNode, nullptr);
    EXPECT_EQ(slotNode->getChain(), chainNode);
    // Retires the slot's node alone. The chain object lives on, so its node must survive and stay
    // the same pointer.
    change([&] { slot->deleteEngineObjectNode(); });
    idle();
    EXPECT_EQ(chain->getNode(), chainNode) << "the living chain takes its node back";
    // A second slot node has to take up the same chain node again, which works only if the first
    // one gave it back intact.
    change([&] { slot->createEngineObjectNodeHierarchy(); });
    slotNode = dynamic_cast<mvr::core::NestedDeviceChainSlotNode*>(slot->getNode());
    ASSERT_NE(slotNode, nullptr);
    EXPECT_EQ(slotNode->getChain(), chainNode);
    // A replacement lets go of the chain's node, which its chain retires once it goes.
    auto next = modeltest::withDefaults<mvr::core::NestedDeviceChain>(mvr::core::NestedDeviceChainClass::getInstance());
    // The replacement and the release of the test's reference to the old chain share one change,
    // so the slot's node must switch to the new chain's node before the old one is freed.
    change([&] {
        slot->doSetNestedDeviceChain(next.get());
        chain = nullptr;
    });
    idle();
    EXPECT_EQ(slotNode->getChain(), next->getNode());
    next = nullptr;
    // The slot goes last, after the test has let go of the replacement chain, so this step covers
    // tearing down slot and chain together.
    change([&] { slot = nullptr; });
    idle();
}

// Drives the node by hand, without a node manager: the test calls init, sends the messages and
// runs process itself.
TEST(ChainSlotNode, PlaysThroughItsChainAndProcessesNothingWithout) {
    engine::test::TestEngine engine{256};
    modeltest::registeredModel();
    auto slot = modeltest::withDefaults<NestedDeviceChainSlot>(mvr::core::NestedDeviceChainSlotClass::getInstance());
    ASSERT_NE(slot.get(), nullptr);
    auto chainModel =
        modeltest::withDefaults<mvr::core::NestedDeviceChain>(mvr::core::NestedDeviceChainClass::getInstance());
    // The node comes straight from doCreateNode, so this pointer owns it and frees it at the end
    // of the test.
    std::unique_ptr<mvr::core::NestedDeviceChainSlotNode> node(
        dynamic_cast<mvr::core::NestedDeviceChainSlotNode*>(slot->doCreateNode()));
    ASSERT_NE(node, nullptr);
    node->init();
    node->configureProcessFunc();
    // With no chain there is nothing to run, so configuring must leave the process function unset.
    EXPECT_FALSE(node->getProcessFunc().hasFunction());
    EXPECT_EQ(node->getOutPortType(0), 1);
    EXPECT_EQ(node->getOutPortType(1), 12);
    EXPECT_EQ(node->getOutPortType(2), 29);

    engine::AudioOutport audio(256, 2);
    // Clearing and then adding 0.5 over all 256 frames gives a constant input that is easy to
    // recognise at the outport.
    audio.getBuffer()->clear();
    audio.getBuffer()->add(0.5f, 256);
    node->connectInport(0, &audio);
    // A raw pointer, because the test deletes this node itself once the slot has let go of it.
    auto* chain = new mvr::core::NestedDeviceChainNode(chainModel.get());
    chain->init();
    std::unique_ptr<engine::Arguments> with(engine::Arguments::createWithNodePointer(chain));
    node->onMessage(NestedDeviceChainSlot::SET_NESTED_DEVICE_CHAIN, with.get());
    ASSERT_EQ(node->getChain(), chain);
    // The message handler installs the process function by itself; configureProcessFunc is not
    // called again.
    ASSERT_TRUE(node->getProcessFunc().hasFunction());
    node->process(engine.context());
    EXPECT_TRUE(chain->isAudioInputRelevant());
    // A chain with default settings leaves the signal as it is, so the 0.5 at the inport arrives
    // unchanged.
    EXPECT_EQ(static_cast<engine::AudioOutport*>(node->getOutport(0))->getBuffer()->data()[0], 0.5f);
    EXPECT_TRUE(node->preventsSleeping());

    std::unique_ptr<engine::Arguments> without(engine::Arguments::createWithNodePointer(nullptr));
    // The chain has to be taken out before it is deleted, otherwise the slot's node would keep a
    // pointer to freed memory.
    node->onMessage(NestedDeviceChainSlot::SET_NESTED_DEVICE_CHAIN, without.get());
    delete chain; // let go by the slot; its own object would retire it
    EXPECT_EQ(node->getChain(), nullptr);
    EXPECT_FALSE(node->getProcessFunc().hasFunction());
    // No process call lies between the message and this check. The handler itself must clear the
    // 0.5 left in the buffer, since nothing would overwrite it once the process function is gone.
    EXPECT_EQ(static_cast<engine::AudioOutport*>(node->getOutport(0))->getBuffer()->data()[0], 0.0f);
    EXPECT_EQ(node->getOutport(1)->getNumEvents(), 0);
}

} // namespace
