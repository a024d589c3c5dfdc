// The document's loop as the root node builds it: the master arrangement's cue-marker timeline is the
// transport's loop node, switched by the model, and detached before it is freed when the timeline goes.
#include "model-gen/mavro_core/ArrangementCueMarkerTimelineClass.h"
#include "model-gen/mavro_core/ArrangementTimelineClass.h"
#include "model-gen/mavro_core/CueMarkerTimelineClass.h"
#include "model-gen/mavro_core/LoopRegionClass.h"
#include "model-gen/mavro_core/TrackClass.h"
#include "model-gen/mavro_core/TrackGroupClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/DocumentRootNodeTestSupport.h"
#include "model-gen/test/TransportTestSupport.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "src/main/model-cpp/document/MavroDocumentNode.h"
#include "src/main/model-cpp/timeline/ArrangementTimeline.h"
#include "src/main/model-cpp/timeline/CueMarkerTimeline.h"
#include "src/main/model-cpp/timeline/CueMarkerTimelineNode.h"
#include "src/main/model-cpp/timeline/LoopRegion.h"
#include "src/main/model-cpp/track/Track.h"
#include "src/main/model-cpp/track/TrackGroup.h"
#include "src/main/model-cpp/transport/TransportNode.h"

#include <memory>

namespace {

using modeltest::setOne;
using transporttest::QUARTER;

constexpr uint32_t CHUNK = 256;

class DocumentLoopTest : public componenttest::NodeChangeFixture {
protected:
    // A document whose master arrangement loops from start for length beats; the root node is built as
    // the application's login builds it.
    void build(double start, double length, bool on, bool punchIn = false) {
        document = rootnodetest::newDocument(false);
        transport = transporttest::newTransport();
        transport->doSetPunchIn(punchIn);
        setOne(document.get(), "transport", transport.get());
        group = modeltest::withDefaults<mvr::core::TrackGroup>(mvr::core::TrackGroupClass::getInstance());
        setOne(group.get(), "master_track",
               modeltest::withDefaults<mvr::core::Track>(mvr::core::TrackClass::getInstance()).get());
        auto arrangement =
            modeltest::withDefaults<mvr::core::ArrangementTimeline>(mvr::core::ArrangementTimelineClass::getInstance());
        auto cues = modeltest::withDefaults<mvr::core::CueMarkerTimeline>(
            mvr::core::ArrangementCueMarkerTimelineClass::getInstance());
        auto region = modeltest::withDefaults<mvr::core::LoopRegion>(mvr::core::LoopRegionClass::getInstance());
        region->doSetTime(start);
        region->doSetDuration(length);
        mvr::core::CueMarkerTimelineClass::getInstance()->getLoopRegionRelationshipDefinition()->initValue(
            cues.get(), region.get());
        cues->doSetIsLoopEnabled(on);
        setOne(arrangement.get(), "cue_marker_timeline", cues.get());
        setOne(group.get(), "master_arrangement", arrangement.get());
        setOne(document.get(), "track_group", group.get());
        timeline = cues.get();
        root.reset(new mvr::core::MavroDocumentNode(document.get()));
        root->init();
        ASSERT_NE(root->getTransport(), nullptr);
    }
    void TearDown() override {
        root.reset();
        NodeChangeFixture::TearDown();
    }
    mvr::core::TransportNode& node() { return *root->getTransport(); }
    engine::Context const& context() const { return root->getDocumentContext(); }
    void chunk() { root->processf(engine.context()); }
    // The start chunk, then the chunk that plays from just before 8.
    void playTowardsEight() {
        node().transportStarted();
        chunk();
        node().setBeatTime(8 * QUARTER - 1000);
        chunk();
    }

    base::core::SmartPtr<rootnodetest::RecordingDevice> device{new rootnodetest::RecordingDevice(2)};
    rootnodetest::TestEngine engine{device.get(), CHUNK};
    base::core::SmartPtr<mvr::core::MavroDocument> document;
    base::core::SmartPtr<transporttest::JournallingTransport> transport;
    base::core::SmartPtr<mvr::core::TrackGroup> group;
    mvr::core::CueMarkerTimeline* timeline = nullptr;
    std::unique_ptr<mvr::core::MavroDocumentNode> root;
};

TEST_F(DocumentLoopTest, TheMasterArrangementsLoopWrapsTheTransportAtTheSampleThatReachesItsEnd) {
    build(4.0, 4.0, true);
    ASSERT_NE(timeline->getNode(), nullptr);
    EXPECT_EQ(node().getLoopNode(), timeline->getNode());
    playTowardsEight();
    ASSERT_TRUE(context().hasTransportJumped());
    ASSERT_TRUE(context().hasTransportJumpedFromLoop());
    int32_t const at = context().getTransportJumpedAt();
    ASSERT_GE(at, 1);
    engine::BeatTime const* beats = node().getBeatTimes();
    EXPECT_LT(beats[at - 1], 8 * QUARTER);
    EXPECT_EQ(beats[at], 4 * QUARTER + (beats[at - 1] + node().getBeatIncrements()[at - 1] - 8 * QUARTER));
    EXPECT_EQ(context().getJumpFrom(), 8 * QUARTER);
    EXPECT_EQ(context().getJumpTo(), 4 * QUARTER);
    EXPECT_TRUE(context().isLoopEnabled());
    EXPECT_EQ(context().getLoopStart(), 4 * QUARTER);
    EXPECT_EQ(context().getLoopEnd(), 8 * QUARTER);
}

TEST_F(DocumentLoopTest, WithPunchInTheWrapStartsTheRecordingAtTheLoopStart) {
    build(4.0, 4.0, true, true);
    playTowardsEight();
    ASSERT_TRUE(context().hasTransportJumpedFromLoop());
    int32_t const started = context().getRecordingWasStartedAt();
    ASSERT_GE(started, 0);
    EXPECT_GE(node().getBeatTimes()[started], 4 * QUARTER);
    EXPECT_LT(node().getBeatTimes()[started], 8 * QUARTER);
}

TEST_F(DocumentLoopTest, SwitchedOffFromTheModelTheLoopNoLongerWrapsFromTheNextChunk) {
    build(4.0, 4.0, true);
    change([&] { timeline->doSetIsLoopEnabled(false); });
    playTowardsEight();
    EXPECT_FALSE(context().hasTransportJumped());
    EXPECT_FALSE(context().isLoopEnabled());
    EXPECT_GT(node().getBeatTimes()[CHUNK - 1], 8 * QUARTER);
}

// A loop that ends where it starts, or before, never wraps and never holds the transport in place.
TEST_F(DocumentLoopTest, ALoopWithoutLengthNeverWraps) {
    for (double length : {0.0, -2.0}) {
        SCOPED_TRACE(length);
        build(8.0, length, true);
        playTowardsEight();
        EXPECT_FALSE(context().hasTransportJumped());
        EXPECT_FALSE(context().isLoopEnabled());
        EXPECT_GT(node().getBeatTimes()[CHUNK - 1], 8 * QUARTER);
        root.reset();
    }
}

// The timeline's node goes while the transport plays: its deletion detaches it on the applying thread
// before the node comes back to be freed, and the transport plays on without wrapping.
TEST_F(DocumentLoopTest, ALoopNodeThatGoesIsDetachedBeforeItIsFreed) {
    build(4.0, 4.0, true);
    node().transportStarted();
    chunk();
    // The relationship is not the application's to set; the node goes as when its timeline goes.
    // The change is made on this thread; applying it and the chunks after it are the audio thread's.
    mvr::core::NodeManager::setCurrent(&manager);
    manager.beginChange();
    timeline->deleteEngineObjectNode();
    manager.endChange();
    mvr::core::NodeManager::setCurrent(nullptr);
    enginetest::startCountingAllocations();
    manager.processQueue();
    chunk();
    long const allocations = enginetest::stopCountingAllocations();
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(node().getLoopNode(), nullptr);
    idle();
    node().setBeatTime(8 * QUARTER - 1000);
    chunk();
    EXPECT_FALSE(context().hasTransportJumped());
    EXPECT_FALSE(context().isLoopEnabled());
    EXPECT_GT(node().getBeatTimes()[CHUNK - 1], 8 * QUARTER);
}

} // namespace
