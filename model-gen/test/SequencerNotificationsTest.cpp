// What an event sequencer does when its timeline tells it of a change: it marks the change and the
// playing events it touches (removed, restarted, new end) for its next chunk; a loop region of no
// length is no loop.
#include "model-gen/mavro_core/ArrangementCueMarkerTimelineClass.h"
#include "model-gen/mavro_core/CueMarkerTimelineClass.h"
#include "model-gen/mavro_core/DecimalValueEventClass.h"
#include "model-gen/mavro_core/LoopRegionClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/TimelineTestSupport.h"
#include "src/main/model-cpp/timeline/CueMarkerTimeline.h"
#include "src/main/model-cpp/timeline/CueMarkerTimelineNode.h"
#include "src/main/model-cpp/timeline/DecimalValueEvent.h"
#include "src/main/model-cpp/timeline/DecimalValueEventNode.h"
#include "src/main/model-cpp/timeline/LoopRegion.h"

#include <memory>

namespace {

using componenttest::make;
using mvr::core::EventNode;
using mvr::core::PlayingEvent;

// Beat time is a 64-bit fixed-point count with 32 fraction bits: an event at beat 1.0 lasting
// QUARTER / 2 is expected to end at QUARTER + QUARTER / 2.
constexpr int64_t QUARTER = int64_t(1) << 32;

class SequencerNotificationsTest : public componenttest::NodeChangeFixture {
protected:
    void SetUp() override {
        NodeChangeFixture::SetUp();
        for (double time : {1.0, 2.0}) {
            auto event = make<mvr::core::DecimalValueEvent>(mvr::core::DecimalValueEventClass::getInstance());
            event->doSetTime(time);
            events.push_back(event);
            // The node is built on a raw pointer to the model event, so `events` has to keep that
            // event alive for as long as the node exists.
            nodes.emplace_back(new mvr::core::DecimalValueEventNode(event.get()));
        }
        // The entries are put in by hand, with no playback run. Both begin unmarked and with an
        // end of 0, so a mark or an end seen later comes from the notification under test.
        sequencer.getPlayingEvents().push_back(PlayingEvent{0, nodes[0].get(), false, 0, false});
        sequencer.getPlayingEvents().push_back(PlayingEvent{0, nodes[1].get(), false, 0, false});
    }
    void TearDown() override {
        // The nodes go before the model events they were built on, and both go before the base
        // fixture is taken down.
        nodes.clear();
        events.clear();
        NodeChangeFixture::TearDown();
    }
    PlayingEvent const& playing(size_t i) { return sequencer.getPlayingEvents()[i]; }

    std::vector<base::core::SmartPtr<mvr::core::DecimalValueEvent>> events;
    std::vector<std::unique_ptr<EventNode>> nodes;
    timelinetest::PortlessSequencer sequencer;
};

TEST_F(SequencerNotificationsTest, RemovalsAndAdditionsMarkThePlayingEventsOfThatNode) {
    sequencer.eventRemoved(1, nodes[1].get());
    EXPECT_TRUE(sequencer.haveEventsChanged());
    EXPECT_FALSE(playing(0).removed);
    EXPECT_TRUE(playing(1).removed);
    // The node comes back at index 0 after leaving index 1, yet its old entry loses the mark:
    // entries are matched by node, not by index.
    sequencer.eventAdded(0, nodes[1].get());
    EXPECT_FALSE(playing(1).removed);
    sequencer.eventsCleared();
    EXPECT_TRUE(playing(0).removed);
    EXPECT_TRUE(playing(1).removed);
    sequencer.timelineDeleted();
    EXPECT_TRUE(sequencer.isStopRequested());
}

TEST_F(SequencerNotificationsTest, AChangeMovesTheEndAndAContentChangeRestarts) {
    // Only the node's duration changes here; the playing entry keeps its old end until
    // eventChanged is called.
    nodes[0]->setDuration(QUARTER / 2);
    sequencer.eventChanged(nodes[0].get(), false);
    EXPECT_EQ(QUARTER + QUARTER / 2, playing(0).end);
    EXPECT_FALSE(playing(0).restart);
    sequencer.eventChanged(nodes[0].get(), true);
    EXPECT_TRUE(playing(0).restart);
    EXPECT_FALSE(playing(1).restart);
    // The second node was never named in a notification, so its entry still has the end of 0 from
    // SetUp.
    EXPECT_EQ(0, playing(1).end);
}

TEST_F(SequencerNotificationsTest, TheLoopComesFromTheCueMarkersAndNeedsALength) {
    struct Case {
        double start, length;
        bool enabled, looping;
    };
    // Only the first case loops. The second has a good length but is switched off; the last two
    // are switched on with lengths 0 and -1.
    for (Case c : {Case{4.0, 2.0, true, true}, Case{4.0, 2.0, false, false}, Case{4.0, 0.0, true, false},
                   Case{4.0, -1.0, true, false}}) {
        auto region = make<mvr::core::LoopRegion>(mvr::core::LoopRegionClass::getInstance());
        region->doSetTime(c.start);
        region->doSetDuration(c.length);
        auto cues =
            make<mvr::core::CueMarkerTimeline>(mvr::core::ArrangementCueMarkerTimelineClass::getInstance());
        // The relationship is looked up on CueMarkerTimelineClass although the object is made with
        // the arrangement class. The region has to be linked before the sequencer reads it through
        // cueNode.
        mvr::core::CueMarkerTimelineClass::getInstance()->getLoopRegionRelationshipDefinition()->initValue(
            cues.get(), region.get());
        cues->doSetIsLoopEnabled(c.enabled);
        mvr::core::CueMarkerTimelineNode cueNode(cues.get());
        sequencer.loopRegionChanged(&cueNode);
        EXPECT_EQ(c.looping, sequencer.isLoopEnabled()) << c.length << " " << c.enabled;
        // The start is taken over even when no loop results, so beat 4.0 is expected in all four
        // cases.
        EXPECT_EQ(EventNode::beatsToBeatTime(c.start), sequencer.getLoopStart());
    }
    // Passing no cue marker node is allowed and means no loop.
    sequencer.loopRegionChanged(nullptr);
    EXPECT_FALSE(sequencer.isLoopEnabled());
}

} // namespace
