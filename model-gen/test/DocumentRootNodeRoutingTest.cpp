// The root node's output stage: buses routed to device channels (shared channels summed once), cue and
// preview mixed into the outputs that carry them, and the per-channel tables kept inside their bounds.
#include "model-gen/test/DocumentRootNodeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using mvr::core::EngineHardwareAudioDestinationNode;
using mvr::core::MavroDocumentNode;
using rootnodetest::ConstantSource;
using rootnodetest::RecordingDevice;
using rootnodetest::TestEngine;

constexpr uint32_t FRAMES = 64;

// A document's root node on a recording device with `outputs` channels.
struct Rig {
    explicit Rig(int outputs, bool withCueAndPreview = false)
        : device(new RecordingDevice(outputs)), engine(device.get(), FRAMES),
          document(rootnodetest::newDocument(withCueAndPreview)), root(new MavroDocumentNode(document.get())) {
        root->init();
        engine.context()->setLen(FRAMES);
    }
    ~Rig() { delete root; }

    // A hardware destination with the given routing and bus channels, fed by one constant source.
    EngineHardwareAudioDestinationNode* addDestination(std::vector<uint8_t> routing, std::vector<float> bus,
                                                       bool cueAndPreview = false) {
        auto* destination = new EngineHardwareAudioDestinationNode(nullptr, uint32_t(bus.size()));
        destination->setChannelRouting(routing.data(), routing.size());
        destination->setShouldBeUsedForCueAndPreview(cueAndPreview);
        destination->configureProcessFunc();
        sources.push_back(std::make_unique<ConstantSource>(bus));
        rootnodetest::addSource(*destination, sources.back().get(), 0);
        root->addChildNode(MavroDocumentNode::HARDWARE_AUDIO_DESTINATIONS, destination,
                           root->getChildCount(MavroDocumentNode::HARDWARE_AUDIO_DESTINATIONS));
        return destination;
    }
    void feed(mvr::core::AudioDestinationNode* destination, std::vector<float> values) {
        sources.push_back(std::make_unique<ConstantSource>(values));
        rootnodetest::addSource(*destination, sources.back().get(), int(destination->getSourceCount()));
    }
    void chunk() {
        device->reset();
        root->processf(engine.context());
    }

    base::core::SmartPtr<RecordingDevice> device;
    TestEngine engine;
    base::core::SmartPtr<mvr::core::MavroDocument> document;
    MavroDocumentNode* root;
    std::vector<std::unique_ptr<ConstantSource>> sources;
};

void expectAll(std::vector<float> const& frames, float value, char const* what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(frames.size(), FRAMES);
    for (float v : frames)
        ASSERT_NEAR(v, value, 1e-6f);
}

TEST(DocumentRootNodeRoutingTest, ASharedDeviceChannelGetsTheSumOnceAndTheOthersArePushedDirectly) {
    Rig rig(8);
    rig.addDestination({2, 3}, {0.1f, 0.2f});
    rig.addDestination({3, 4}, {0.3f, 0.4f});
    rig.chunk();
    EXPECT_EQ(rig.device->pushCount(2), 1u);
    EXPECT_EQ(rig.device->pushCount(3), 1u);
    EXPECT_EQ(rig.device->pushCount(4), 1u);
    expectAll(rig.device->only(2), 0.1f, "channel 2: first bus alone");
    expectAll(rig.device->only(3), 0.2f + 0.3f, "channel 3: both buses");
    expectAll(rig.device->only(4), 0.4f, "channel 4: second bus alone");
    // The next chunk starts from silence: the shared channel's mix does not keep the last chunk's sum.
    rig.chunk();
    expectAll(rig.device->only(3), 0.5f, "channel 3, second chunk");
}

TEST(DocumentRootNodeRoutingTest, UnsharedBusesGoOutInOnePushEach) {
    Rig rig(4);
    rig.addDestination({0, 1}, {0.25f, -0.5f});
    rig.addDestination({2, 3}, {0.75f, 1.0f});
    rig.chunk();
    EXPECT_EQ(rig.device->calls, 2);
    expectAll(rig.device->only(1), -0.5f, "channel 1");
    expectAll(rig.device->only(3), 1.0f, "channel 3");
}

TEST(DocumentRootNodeRoutingTest, CueMixFollowsTheEqualPowerLaw) {
    // bus 0.2, cue 0.6, cue level 0.5: out = ((1 - m) bus + m cue level) (1 + m - m^2); the preview adds
    // preview x level on top.
    struct Case {
        float cueMix;
        bool withPreview;
        float expected;
    };
    Case const cases[] = {
            {0.0f, false, 0.2f},
            {0.5f, false, 0.625f * (0.2f + 0.3f)},
            {1.0f, false, 0.3f},
            {0.0f, true, 0.2f + 0.1f * 0.5f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.cueMix) + (c.withPreview ? " with preview" : ""));
        Rig rig(2, true);
        rig.addDestination({0, 1}, {0.2f, 0.2f}, true);
        rig.feed(rig.root->getCueAudioDestination(), {0.6f, 0.6f});
        if (c.withPreview)
            rig.feed(rig.root->getPreviewAudioDestination(), {0.1f, 0.1f});
        rig.root->getCueMixNode().setCurrentValue(c.cueMix);
        rig.root->getCueLevelNode().setCurrentValue(0.5f);
        rig.chunk();
        expectAll(rig.device->only(0), c.expected, "left");
        expectAll(rig.device->only(1), c.expected, "right");
    }
}

TEST(DocumentRootNodeRoutingTest, OnlyTheBusReachesAnOutputThatDoesNotCarryCueAndPreview) {
    Rig rig(2, true);
    rig.addDestination({0, 1}, {0.2f, 0.2f}, false);
    rig.feed(rig.root->getCueAudioDestination(), {0.6f, 0.6f});
    rig.feed(rig.root->getPreviewAudioDestination(), {0.1f, 0.1f});
    rig.root->getCueMixNode().setCurrentValue(1.0f);
    rig.chunk();
    expectAll(rig.device->only(0), 0.2f, "left");
}

TEST(DocumentRootNodeRoutingTest, AMonoOutputReceivesAStereoPreviewFoldedToMono) {
    Rig rig(2, true);
    rig.addDestination({1}, {0.0f}, true);
    rig.feed(rig.root->getPreviewAudioDestination(), {0.2f, 0.6f});
    rig.root->getCueLevelNode().setCurrentValue(1.0f);
    rig.chunk();
    expectAll(rig.device->only(1), 0.4f, "mono output");
    EXPECT_EQ(rig.device->pushCount(0), 0u);
}

TEST(DocumentRootNodeRoutingTest, RoutingEntriesOutsideTheDeviceAreDroppedAndTheRestStillGoesOut) {
    // The device has 4 channels: entry 7 is dropped, the destination's channel 2 still goes out, and a
    // shared channel next to an invalid entry is still summed once.
    Rig rig(4);
    rig.addDestination({2, 7}, {0.1f, 0.2f});
    rig.addDestination({200, 2}, {0.3f, 0.4f});
    rig.chunk();
    EXPECT_EQ(rig.device->pushCount(7), 0u);
    EXPECT_EQ(rig.device->pushCount(200), 0u);
    expectAll(rig.device->only(2), 0.1f + 0.4f, "channel 2");
}

TEST(DocumentRootNodeRoutingTest, ADeviceWithMoreChannelsThanTheTablesIsServedUpToChannel511) {
    // 1000 device channels: the tables (512 entries) are reset and flushed only inside their bounds.
    Rig rig(1000);
    rig.addDestination({255, 0}, {0.5f, 0.25f});
    rig.addDestination({255}, {0.5f});
    rig.chunk();
    expectAll(rig.device->only(255), 1.0f, "channel 255");
    expectAll(rig.device->only(0), 0.25f, "channel 0");
}

TEST(DocumentRootNodeRoutingTest, NothingReachesTheDeviceWhileRenderingOffline) {
    Rig rig(2);
    rig.addDestination({0, 1}, {0.2f, 0.2f});
    rig.engine.renderOffline(true);
    rig.chunk();
    EXPECT_EQ(rig.device->calls, 0);
    rig.engine.renderOffline(false);
    rig.chunk();
    EXPECT_EQ(rig.device->calls, 1);
}

TEST(DocumentRootNodeRoutingTest, ADestinationWithoutAValidMappingIsNeitherProcessedNorPushed) {
    Rig rig(2);
    rig.addDestination({}, {0.2f, 0.2f});
    rig.chunk();
    EXPECT_EQ(rig.device->calls, 0);
}

TEST(DocumentRootNodeRoutingTest, AMonoDestinationSumsAStereoSourceAsTheMeanOfItsChannels) {
    Rig rig(1);
    auto* destination = rig.addDestination({0}, {0.1f});
    rig.feed(destination, {0.2f, 0.6f});
    rig.chunk();
    expectAll(rig.device->only(0), 0.1f + 0.4f, "mono sum");
}

} // namespace
