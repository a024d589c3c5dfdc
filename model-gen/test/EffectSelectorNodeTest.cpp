// The effect selector's node: the selected chain plays the input; a change crossfades the old and the new
// chain over 5 ms from the sample of the change, so the sum stays level; a faded-out chain runs until it
// goes idle; out-of-range selections are limited.
#include "src/main/model-cpp/device/EffectSelectorNode.h"
#include "model-gen/mavro_core/DeviceChainClass.h"
#include "model-gen/mavro_core/EffectSelectorClass.h"
#include "model-gen/mavro_core/NestedDeviceChainClass.h"
#include "model-gen/test/ModelTestSupport.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/model-cpp/device/DeviceChain.h"
#include "src/main/model-cpp/device/EffectSelector.h"
#include "src/main/model-cpp/device/NestedDeviceChain.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

namespace {

using mvr::core::EffectSelectorNode;
using mvr::core::NestedDeviceChainNode;

// Block length of the tests. At 48 kHz the fade table has 240 entries, so a fade from sample 0
// ends inside one block, while one from sample 100 has advanced 156 frames at the block's end and
// finishes in the next.
constexpr unsigned FRAMES = 256;

// A compressed buffer holds one value for the whole block, so the frame is ignored. Otherwise the
// samples are interleaved in pairs and the first channel of the frame is read.
float sampleAt(engine::AudioBuffer const* buffer, unsigned frame) {
    return buffer->isCompressed() ? buffer->data()[0] : buffer->data()[2 * frame];
}

float outputOf(engine::Outport* port, unsigned frame) {
    return sampleAt(static_cast<engine::AudioOutport*>(port)->getBuffer(), frame);
}

class EffectSelector : public ::testing::Test {
protected:
    // Some tests call this again in a loop to get a new selector and node for each case; the index
    // and input ports stay the same objects and are connected to the new node. With an input of
    // 1.0 an output sample equals the gain applied to it, which the fade checks rely on.
    void SetUp() override {
        modeltest::registeredModel();
        selector = modeltest::withDefaults<mvr::core::EffectSelector>(mvr::core::EffectSelectorClass::getInstance());
        ASSERT_NE(selector.get(), nullptr);
        node.reset(dynamic_cast<EffectSelectorNode*>(selector->doCreateNode()));
        ASSERT_NE(node, nullptr);
        node->init();
        node->configureProcessFunc();
        node->connectIndexSource(&index);
        node->connectInport(0, &input);
        setInput(1.0f);
    }
    // Chains with an empty device chain each: they play their input while it is relevant.
    void addChains(size_t count) {
        // The vectors keep their entries when SetUp() runs again, so a chain is built from the
        // last entries, just added. Inserting at the current chain count appends, so on a new node
        // chain i is the i-th one added.
        for (size_t i = 0; i < count; ++i) {
            models.push_back(
                modeltest::withDefaults<mvr::core::NestedDeviceChain>(mvr::core::NestedDeviceChainClass::getInstance()));
            devices.push_back(modeltest::withDefaults<mvr::core::DeviceChain>(mvr::core::DeviceChainClass::getInstance()));
            mvr::core::NestedDeviceChainClass::getInstance()->getDeviceChainRelationshipDefinition()->initValue(
                models.back().get(), devices.back().get());
            auto* chain = new NestedDeviceChainNode(models.back().get());
            chain->init();
            node->addChildNode(mvr::core::MultiNestedDeviceChainContainerNode::CHAINS, chain, node->getChainCount());
        }
    }
    void setInput(float value) {
        input.getBuffer()->clear();
        input.getBuffer()->add(value, FRAMES);
    }
    // One block whose selection events are (sample, value); the carried-over value comes first.
    void block(std::vector<std::pair<int, int>> const& changes = {}) {
        static_cast<engine::DiscreteParameterOutport&>(index).clear();
        for (auto [sample, value] : changes) {
            engine::IntEvent event;
            // Event times carry eight fractional bits: sample 100 becomes 25600. Events are
            // appended in the order given, so callers list them by rising sample.
            event.time = sample << 8;
            event.value = value;
            index.getEventBuffer()->appendRecord(&event);
        }
        node->process(engine.context());
    }
    // Selects chain `chain` and runs until its fade is complete.
    void settleOn(int chain) {
        // Five blocks are 1280 frames. A fade from sample 0 ends in the first one; the others give
        // a faded-out chain time to go idle and leave the running list.
        block({{0, chain}});
        for (int i = 0; i < 4; ++i)
            block();
    }
    float mixAt(unsigned frame) { return outputOf(node->getOutport(0), frame); }
    // A chain's own output already has its fade gain applied, so this shows one side of a
    // crossfade, while mixAt() shows the sum.
    float chainAt(size_t chain, unsigned frame) { return outputOf(node->getChainAt(chain)->getOutport(0), frame); }

    // Declared first, so it exists before the node and the ports are made and is destroyed after
    // them.
    engine::test::TestEngine engine{FRAMES};
    base::core::SmartPtr<mvr::core::EffectSelector> selector;
    std::vector<base::core::SmartPtr<mvr::core::NestedDeviceChain>> models;
    std::vector<base::core::SmartPtr<mvr::core::DeviceChain>> devices;
    std::unique_ptr<EffectSelectorNode> node;
    engine::DiscreteParameterOutport index{24, 8};
    engine::AudioOutport input{FRAMES, 2};
};

TEST(EffectSelectorFade, LastsFiveMillisecondsOnARaisedCosine) {
    struct {
        double rate;
        // Five milliseconds are rate * 0.005 entries: 240 at 48 kHz, 480 at 96 kHz, and 220 at
        // 44.1 kHz, where the product is 220.5.
        size_t entries;
    } const cases[] = {{48000.0, 240}, {44100.0, 220}, {96000.0, 480}};
    for (auto const& c : cases) {
        std::vector<float> const table = EffectSelectorNode::makeFadeTable(c.rate);
        ASSERT_EQ(table.size(), c.entries) << c.rate;
        EXPECT_EQ(table.front(), 0.0f);
        EXPECT_EQ(table.back(), 1.0f);
        // One half lies at entries / 2, which is entry 120 of 240. A crossfade from sample 100
        // therefore crosses at sample 220, as a later test expects.
        EXPECT_NEAR(table[c.entries / 2], 0.5f, 1e-6f) << c.rate;
        for (size_t i = 1; i < table.size(); ++i)
            ASSERT_GE(table[i], table[i - 1]) << c.rate << " at " << i;
    }
}

TEST_F(EffectSelector, WithoutChainsTheInputPassesUnchanged) {
    setInput(0.25f);
    block({{0, 0}});
    EXPECT_EQ(mixAt(0), 0.25f);
    EXPECT_EQ(mixAt(FRAMES - 1), 0.25f);
    EXPECT_TRUE(node->preventsSleeping());
}

TEST_F(EffectSelector, TheFirstSelectedChainFadesInThenPlaysAtFullLevel) {
    addChains(2);
    // With no chain playing before, the selected one still fades in from silence: frame f has the
    // gain fade[f], frame 239 reaches 1.0 and the rest of the block stays there.
    block({{0, 0}});
    ASSERT_EQ(node->getSelectedIndex(), 0);
    EXPECT_EQ(node->getRunningChains(), std::vector<int>{0});
    std::vector<float> const& fade = node->getFadeTable();
    EXPECT_EQ(mixAt(0), fade[0]);
    EXPECT_EQ(mixAt(120), fade[120]);
    EXPECT_EQ(mixAt(FRAMES - 1), 1.0f);
    block();
    EXPECT_EQ(mixAt(0), 1.0f);
    // Once no fade runs, a constant input leaves the node as a compressed buffer again, with one
    // value for the block.
    EXPECT_TRUE(node->getOutport(0) != nullptr && static_cast<engine::AudioOutport*>(node->getOutport(0))
                                                      ->getBuffer()
                                                      ->isCompressed());
}

TEST_F(EffectSelector, AChangeCrossfadesFromItsSampleAndTheSumStaysLevel) {
    addChains(2);
    settleOn(0);
    block({{100, 1}});
    EXPECT_EQ(node->getSelectedIndex(), 1);
    EXPECT_EQ(node->getRunningChains(), (std::vector<int>{0, 1}));
    // Sample 99 is the last before the change: the old chain is still at full level, and the new
    // one is silent although it already runs in this block.
    EXPECT_EQ(chainAt(0, 99), 1.0f);
    EXPECT_EQ(chainAt(1, 99), 0.0f);
    EXPECT_NEAR(chainAt(0, 220), 0.5f, 1e-6f);
    EXPECT_NEAR(chainAt(1, 220), 0.5f, 1e-6f);
    for (unsigned f = 0; f < FRAMES; ++f)
        ASSERT_NEAR(mixAt(f), 1.0f, 1e-6f) << f;
    // The fade ends in the next block; the faded-out chain goes idle and is taken out.
    for (int i = 0; i < 4; ++i)
        block();
    EXPECT_EQ(node->getRunningChains(), std::vector<int>{1});
    EXPECT_EQ(node->getFadePosition(0), 0);
    EXPECT_EQ(mixAt(0), 1.0f);
}

TEST_F(EffectSelector, SelectionsOutsideTheChainsAreLimitedOrSelectNone) {
    struct {
        int before;
        int value;
        int selected;
    } const cases[] = {{0, 7, 0}, {1, 7, 1}, {1, 2, 1}, {1, -1, -1}};
    for (auto const& c : cases) {
        SetUp();
        addChains(2);
        settleOn(c.before);
        block({{10, c.value}});
        EXPECT_EQ(node->getSelectedIndex(), c.selected) << c.before << " -> " << c.value;
        if (c.selected < 0) {
            EXPECT_EQ(chainAt(size_t(c.before), 9), 1.0f);
            EXPECT_LT(chainAt(size_t(c.before), 200), 0.5f); // fading out from sample 10
        } else {
            EXPECT_EQ(mixAt(200), 1.0f); // no fade
        }
    }
}

TEST_F(EffectSelector, AChangeWhileTheInputIsQuietFadesFromTheBlockStart) {
    struct {
        bool quiet;
        int newPosition;
        int oldPosition;
    } const cases[] = {{false, 156, 239 - 156}, {true, 239, 0}};
    for (auto const& c : cases) {
        SetUp();
        addChains(2);
        settleOn(0);
        setInput(c.quiet ? 0.0f : 1.0f);
        block({{100, 1}});
        EXPECT_EQ(node->getFadePosition(1), c.newPosition) << c.quiet;
        EXPECT_EQ(node->getFadePosition(0), c.oldPosition) << c.quiet;
    }
}

TEST_F(EffectSelector, OfTwoChangesInOneBlockTheMiddleChainFadesInToTheBlockEndAndOutOnlyAfter) {
    addChains(3);
    settleOn(0);
    block({{50, 1}, {150, 2}});
    EXPECT_EQ(node->getSelectedIndex(), 2);
    // Chain 0 fades out from sample 50, so 256 - 50 = 206 steps are gone and 33 remain. Chain 1
    // was deselected at sample 150 but has kept rising to 206; chain 2 has had 256 - 150 = 106
    // frames.
    EXPECT_EQ(node->getFadePosition(0), 239 - 206);
    EXPECT_EQ(node->getFadePosition(1), 206);
    EXPECT_EQ(node->getFadePosition(2), 106);
    block();
    // Chain 1 needs 206 frames to fall to 0 and chain 2 needs 133 to rise from 106 to 239, so one
    // more block ends both fades.
    EXPECT_EQ(node->getFadePosition(1), 0);
    EXPECT_EQ(node->getFadePosition(2), 239);
}

TEST_F(EffectSelector, WhenEveryChainHasGoneIdleTheInputPassesThrough) {
    addChains(2);
    settleOn(0);
    block({{0, -1}});
    for (int i = 0; i < 4; ++i)
        block();
    EXPECT_TRUE(node->getRunningChains().empty());
    setInput(0.5f);
    block();
    EXPECT_EQ(mixAt(0), 0.5f);
}

TEST_F(EffectSelector, RemovingAChainRenumbersTheRunningOnes) {
    addChains(3);
    settleOn(1);
    block({{0, 2}});
    ASSERT_EQ(node->getRunningChains(), (std::vector<int>{1, 2}));
    // The pointer is fetched before the removal, and the index passed must be that of the same
    // chain. The node lets go of the chain without deleting it, so the caller does.
    NestedDeviceChainNode* removed = node->getChainAt(0);
    node->removeChildNode(mvr::core::MultiNestedDeviceChainContainerNode::CHAINS, removed, 0);
    delete removed;
    EXPECT_EQ(node->getRunningChains(), (std::vector<int>{0, 1}));
    EXPECT_EQ(node->getFadePosition(1), 239); // the state moved with its chain
}

} // namespace

namespace {

// The node made while the engine runs at 44.1 kHz: its fade takes 220 frames.
TEST(EffectSelectorAtOtherRates, At44100HzTheFadeInTakes220Frames) {
    engine::test::TestEngine engine{FRAMES, 44100};
    modeltest::registeredModel();
    auto selector = modeltest::withDefaults<mvr::core::EffectSelector>(mvr::core::EffectSelectorClass::getInstance());
    std::unique_ptr<EffectSelectorNode> node(dynamic_cast<EffectSelectorNode*>(selector->doCreateNode()));
    ASSERT_NE(node, nullptr);
    // The rate is taken when the node is created: the table already has its size here, before any
    // init() or processed block. The engine must therefore be running at its rate first.
    EXPECT_EQ(node->getFadeTable().size(), 220u);
}

TEST_F(EffectSelector, AValueAtOrAboveTheCountKeepsNoChainWhenNoneWasSelected) {
    addChains(2);
    block({{0, -1}});
    // The value 2 equals the chain count and 5 lies above it. Both give min(-1, 1) = -1, so
    // neither starts a chain.
    block({{10, 2}, {20, 5}});
    EXPECT_EQ(node->getSelectedIndex(), -1) << "min(previous, count - 1) with no previous chain";
    EXPECT_TRUE(node->getRunningChains().empty());
    EXPECT_EQ(mixAt(100), 1.0f) << "the input passes";
}

TEST_F(EffectSelector, AChainThatWentIdleAtFullLevelStartsAgainAtFullLevel) {
    addChains(2);
    settleOn(0);
    int const full = int(node->getFadeTable().size()) - 1;
    ASSERT_EQ(node->getFadePosition(0), full);
    // Silence lets the chain go idle; it leaves the running list where it stood.
    setInput(0.0f);
    for (int i = 0; i < 4; ++i)
        block();
    ASSERT_TRUE(node->getRunningChains().empty());
    // Going idle on silence keeps the fade position, unlike a fade-out, which ends at 0. When the
    // input returns, the chain resumes from the kept position 239 and needs no new fade-in.
    EXPECT_EQ(node->getFadePosition(0), full);
    setInput(1.0f);
    block();
    EXPECT_EQ(node->getRunningChains(), std::vector<int>{0});
    EXPECT_EQ(chainAt(0, 0), 1.0f) << "no fade-in";
    EXPECT_EQ(mixAt(0), 1.0f);
}

TEST_F(EffectSelector, RemovingChainsWakesADisabledSelector) {
    for (bool all : {false, true}) {
        SCOPED_TRACE(all ? "all cleared" : "one removed");
        SetUp();
        addChains(2);
        node->setDisabled(true);
        if (all) {
            // The pointers are collected first because clearChildNodes() detaches the chains
            // without deleting them, and afterwards the node can no longer hand them out.
            std::vector<NestedDeviceChainNode*> const cleared = {node->getChainAt(0), node->getChainAt(1)};
            node->clearChildNodes(mvr::core::MultiNestedDeviceChainContainerNode::CHAINS);
            for (NestedDeviceChainNode* chain : cleared)
                delete chain;
        } else {
            NestedDeviceChainNode* removed = node->getChainAt(1);
            node->removeChildNode(mvr::core::MultiNestedDeviceChainContainerNode::CHAINS, removed, 1);
            delete removed;
        }
        EXPECT_FALSE(node->isDisabled());
        EXPECT_TRUE(node->getProcessFunc().hasFunction());
    }
}

} // namespace
