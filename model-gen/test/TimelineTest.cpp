// Event timelines mirror their events into their nodes in the model's order and tell up to four
// registered sequencers of every insertion, removal and change; event nodes keep their times as beat
// times; cue marker timelines answer their loop region; the playback position reaches shared memory.
#include "model-gen/mavro_core/ArrangementCueMarkerTimelineClass.h"
#include "model-gen/mavro_core/CueMarkerTimelineClass.h"
#include "model-gen/mavro_core/DecimalValueEventClass.h"
#include "model-gen/mavro_core/FloatAutomationEventTimelineClass.h"
#include "model-gen/mavro_core/FollowAction.h"
#include "model-gen/mavro_core/InstrumentNoteClipEventClass.h"
#include "model-gen/mavro_core/IntegerAutomationEventTimelineClass.h"
#include "model-gen/mavro_core/IntegerValueEventClass.h"
#include "model-gen/mavro_core/LaunchMode.h"
#include "model-gen/mavro_core/LaunchQuantization.h"
#include "model-gen/mavro_core/LoopRegionClass.h"
#include "model-gen/mavro_core/NoteClipEventTimelineBase.h"
#include "model-gen/mavro_core/NoteClipEventTimelineClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/TimelineTestSupport.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelperNode.h"
#include "src/main/model-cpp/timeline/ClipEventNode.h"
#include "src/main/model-cpp/timeline/CueMarkerTimeline.h"
#include "src/main/model-cpp/timeline/CueMarkerTimelineNode.h"
#include "src/main/model-cpp/timeline/DecimalValueEvent.h"
#include "src/main/model-cpp/timeline/DecimalValueEventNode.h"
#include "src/main/model-cpp/timeline/FloatAutomationEventTimeline.h"
#include "src/main/model-cpp/timeline/FloatAutomationEventTimelineNode.h"
#include "src/main/model-cpp/timeline/InstrumentNoteClipEvent.h"
#include "src/main/model-cpp/timeline/IntegerAutomationEventTimeline.h"
#include "src/main/model-cpp/timeline/IntegerValueEvent.h"
#include "src/main/model-cpp/timeline/IntegerValueEventNode.h"
#include "src/main/model-cpp/timeline/LoopRegion.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using componenttest::make;
using mvr::core::DecimalValueEvent;
using mvr::core::EventNode;
using mvr::core::EventTimelineNode;
using mvr::core::FloatAutomationEventTimeline;
using Notes = std::vector<std::string>;
using timelinetest::RecordingSequencer;

// One beat in beat time, which keeps 32 fractional bits: 1.5 beats is 1.5 * 4294967296 =
// 6442450944.
constexpr int64_t QUARTER = int64_t(1) << 32;

// Pairs a model timeline with the engine node built from it. Tests edit the model inside change()
// and then read the node or the sequencer's notes, so an expectation about the node belongs after
// change() has returned.
class TimelineTest : public componenttest::NodeChangeFixture {
protected:
    // The node is built while the timeline is still empty, so every event a test adds has to reach
    // it as a change. The fixture owns the returned node.
    void SetUp() override {
        NodeChangeFixture::SetUp();
        timeline = make<FloatAutomationEventTimeline>(mvr::core::FloatAutomationEventTimelineClass::getInstance());
        node.reset(static_cast<EventTimelineNode*>(timeline->createEngineObjectNodeHierarchy()));
    }
    // The node has to go here rather than with the members. A node that still has a sequencer
    // registered notifies it on destruction, and member destruction would run in reverse order,
    // taking the sequencer before the node. The model objects follow, and the base fixture is torn
    // down last.
    void TearDown() override {
        node.reset();
        events.clear();
        timeline = nullptr;
        NodeChangeFixture::TearDown();
    }

    // The returned pointer stays valid as long as the entry in events does, even when the vector
    // grows, because the vector holds references and not the events themselves. The event is not
    // on the timeline yet; the caller adds it.
    DecimalValueEvent* event(double time) {
        events.push_back(make<DecimalValueEvent>(mvr::core::DecimalValueEventClass::getInstance()));
        events.back()->doSetTime(time);
        return events.back().get();
    }
    // Events at these times, in this order, added in one change.
    void fill(std::vector<double> const& times) {
        // Each event goes in at the current count, so it is appended and nothing is sorted. A
        // second call continues behind the events already there. After a single fill, events[i] is
        // the event at timeline index i; an insertion at the front breaks that match.
        change([&] {
            for (double time : times)
                timeline->doAddEvent(event(time), timeline->getEventCount());
        });
    }

    SmartPtr<FloatAutomationEventTimeline> timeline;
    std::unique_ptr<EventTimelineNode> node;
    // A second hold on each event, apart from the timeline's. An event taken off the timeline
    // lives on, together with its node, until the test drops it here.
    std::vector<SmartPtr<DecimalValueEvent>> events;
    RecordingSequencer sequencer;
};

TEST_F(TimelineTest, TheNodeOfAnAutomationTimelineIsOfItsKind) {
    // SetUp casts to the base node type without a check, so the concrete type is verified here.
    EXPECT_NE(nullptr, dynamic_cast<mvr::core::FloatAutomationEventTimelineNode*>(node.get()));
    EXPECT_EQ(1u, node->getNumChildTypes());
    EXPECT_EQ(0u, node->getEventCount());
}

TEST_F(TimelineTest, InsertingAtTheFrontMovesTheEventsUpAndTellsTheSequencers) {
    fill({1.0, 2.0});
    // Registered only after the fill, so the notes hold nothing but the insertion under test.
    node->startPlayingInSequencer(&sequencer);
    // Kept to show that the existing node moves from index 0 to 1 and is not replaced by a new
    // one.
    EventNode* first = node->getEvent(0);
    DecimalValueEvent* front = event(0.5);
    change([&] { timeline->doAddEvent(front, 0); });
    EXPECT_EQ(Notes{"added 0"}, sequencer.take());
    ASSERT_EQ(3u, node->getEventCount());
    EXPECT_EQ(front->getNode(), node->getEvent(0));
    EXPECT_EQ(first, node->getEvent(1));
    EXPECT_EQ(node.get(), node->getEvent(0)->getParent());
}

TEST_F(TimelineTest, ClearingRemovesTheEventsLastFirstAndKeepsTheirNodes) {
    fill({1.0, 2.0, 3.0});
    node->startPlayingInSequencer(&sequencer);
    // These raw pointers outlive the clearing only because events still holds the model events.
    std::vector<EventNode*> before{node->getEvent(0), node->getEvent(1), node->getEvent(2)};
    change([&] { timeline->doClearEvents(); });
    // Going from the back keeps each reported index valid at the moment it is told: removing 2
    // does not shift 1 or 0.
    EXPECT_EQ((Notes{"removed 2", "removed 1", "removed 0"}), sequencer.take());
    EXPECT_EQ(0u, node->getEventCount());
    for (EventNode* kept : before) {
        EXPECT_EQ(nullptr, kept->getParent());
        // Still alive: a message reaches it and it tells nobody.
        std::unique_ptr<engine::Arguments> time(engine::Arguments::createWithDouble(4.0));
        kept->onMessage(EventNode::SET_TIME, time.get());
        // The message carries beats and the node stores beat time, so 4.0 arrives as 4 * QUARTER.
        EXPECT_EQ(4 * QUARTER, kept->getTime());
    }
    EXPECT_TRUE(sequencer.take().empty());
    // The events go now, and with them (retired by the node manager) their nodes.
    change([&] { events.clear(); });
    idle();
}

TEST_F(TimelineTest, RemovingTellsTheIndexAndTheNodeLeavesTheList) {
    fill({1.0, 2.0, 3.0});
    node->startPlayingInSequencer(&sequencer);
    // The node behind the removed one; it has to slide from index 2 to 1 with its identity
    // unchanged.
    EventNode* last = node->getEvent(2);
    // Pointer and index must name the same event, which holds here because a single fill leaves
    // both lists in the same order.
    change([&] { timeline->doRemoveEvent(events[1].get(), 1, false); });
    EXPECT_EQ(Notes{"removed 1"}, sequencer.take());
    ASSERT_EQ(2u, node->getEventCount());
    EXPECT_EQ(last, node->getEvent(1));
    // The removed event was still held here; dropping that hold lets it go, and the 1.0 and 3.0
    // events stay.
    change([&] { events.erase(events.begin() + 1); });
    idle();
}

TEST_F(TimelineTest, InsertionIndexForTime) {
    EXPECT_EQ(0, node->getInsertionIndexForTime(0)) << "empty";
    fill({1.0, 2.0, 2.0, 3.0});
    struct Case {
        double beats;
        int32_t index;
    };
    // The answer is the first index whose event is not earlier than the given time. 2.0 gives 1,
    // in front of both events at 2.0, and 3.5 lies behind them all and gives the count, 4.
    for (Case c : {Case{0.0, 0}, Case{1.0, 0}, Case{1.5, 1}, Case{2.0, 1}, Case{3.0, 3}, Case{3.5, 4}})
        EXPECT_EQ(c.index, node->getInsertionIndexForTime(EventNode::beatsToBeatTime(c.beats))) << c.beats;
}

TEST_F(TimelineTest, AnEventIndexPastTheEndIsARangeError) {
    fill({1.0});
    // A try block instead of a throw assertion, so that the message can be compared too. Index 1
    // with one event is the smallest index out of range.
    try {
        node->getEvent(1);
        FAIL() << "no range error";
    } catch (std::out_of_range const& error) {
        // This is the wording of libstdc++ for vector::at, index and size included, so the
        // expectation is tied to that library.
        EXPECT_STREQ("vector::_M_range_check: __n (which is 1) >= this->size() (which is 1)", error.what());
    }
}

TEST_F(TimelineTest, AFifthSequencerIsNotRegisteredAndHearsNothing) {
    // These locals are destroyed before TearDown resets the node, so each one has to be
    // unregistered before the test ends or the node would notify a dead object.
    RecordingSequencer others[4];
    RecordingSequencer fifth;
    for (RecordingSequencer& other : others)
        node->startPlayingInSequencer(&other);
    node->startPlayingInSequencer(&fifth);
    fill({1.0});
    for (RecordingSequencer& other : others)
        EXPECT_EQ(Notes{"added 0"}, other.take());
    EXPECT_TRUE(fifth.take().empty());

    // Stopping one that is not registered changes nothing; stopping one frees its slot.
    node->stopPlayingInSequencer(&fifth);
    EXPECT_TRUE(node->hasActiveSequencer());
    node->stopPlayingInSequencer(&others[2]);
    // The slot freed by others[2] is the only one open, so this time the registration takes
    // effect.
    node->startPlayingInSequencer(&fifth);
    change([&] { events[0]->doSetValue(0.25); });
    EXPECT_EQ(Notes{"changed value"}, fifth.take());
    EXPECT_TRUE(others[2].take().empty());
    // others[2] is stopped a second time here, which changes nothing, as shown above for an
    // unregistered sequencer.
    for (RecordingSequencer& other : others)
        node->stopPlayingInSequencer(&other);
    node->stopPlayingInSequencer(&fifth);
    EXPECT_FALSE(node->hasActiveSequencer());
}

TEST_F(TimelineTest, BeatsBecomeBeatTimesTruncatedTowardZero) {
    struct Case {
        double beats;
        int64_t beatTime;
    };
    // 0.3 beats is 1288490188.8 before the cut. The negative case tells truncation from rounding
    // down, which would give -1288490189.
    for (Case c : {Case{1.5, 6442450944}, Case{-1.5, -6442450944}, Case{0.3, 1288490188}, Case{-0.3, -1288490188},
                   Case{0.0, 0}}) {
        EXPECT_EQ(c.beatTime, EventNode::beatsToBeatTime(c.beats)) << c.beats;
        // Each pass appends one more event to the same timeline, so the event of the current case
        // is the last one, whatever its time.
        fill({c.beats});
        EXPECT_EQ(c.beatTime, node->getEvent(node->getEventCount() - 1)->getTime()) << c.beats;
    }
}

TEST_F(TimelineTest, ValueAndTimeChangesNotifyTheSequencers) {
    fill({1.0});
    // Set before the sequencer registers, so that the first edit below repeats a value already in
    // place.
    events[0]->doSetValue(0.5);
    node->startPlayingInSequencer(&sequencer);
    auto* point = static_cast<mvr::core::DecimalValueEventNode*>(node->getEvent(0));

    change([&] { events[0]->doSetValue(0.5); });
    EXPECT_EQ(Notes{"changed value"}, sequencer.take()) << "the same value still tells";
    change([&] { events[0]->doSetCurvature(0.25); });
    // Curvature has no note of its own; it is reported as a value change.
    EXPECT_EQ(Notes{"changed value"}, sequencer.take());
    EXPECT_EQ(0.25, point->getCurvature());
    change([&] { events[0]->doSetTime(2.0); });
    EXPECT_EQ(Notes{"changed time"}, sequencer.take());
    EXPECT_EQ(2 * QUARTER, point->getTime());
    EXPECT_EQ(2 * QUARTER, point->getEffectiveStartTime());
    std::unique_ptr<engine::Arguments> unknown(engine::Arguments::createWithDouble(1.0));
    // Sent straight to the node, since the point is a message number it does not handle.
    point->onMessage(5, unknown.get());
    EXPECT_TRUE(sequencer.take().empty()) << "an unknown message tells nobody";
    node->stopPlayingInSequencer(&sequencer);
}

// An integer value event and a clip, each on a timeline of its kind that a sequencer plays: which of
// their changes the sequencer hears of.
TEST_F(TimelineTest, ValueAndTimeChangesTellTheSequencersAndClipSettingsDoNot) {
    using mvr::core::InstrumentNoteClipEvent;
    using mvr::core::IntegerValueEvent;
    auto integers =
        make<mvr::core::IntegerAutomationEventTimeline>(mvr::core::IntegerAutomationEventTimelineClass::getInstance());
    std::unique_ptr<EventTimelineNode> integerNode(
        static_cast<EventTimelineNode*>(integers->createEngineObjectNodeHierarchy()));
    auto count = make<IntegerValueEvent>(mvr::core::IntegerValueEventClass::getInstance());
    // Gives the first case in the table an unchanged value to set.
    count->doSetValue(3);
    auto clips = make<mvr::core::NoteClipEventTimelineBase>(mvr::core::NoteClipEventTimelineClass::getInstance());
    std::unique_ptr<EventTimelineNode> clipNode(
        static_cast<EventTimelineNode*>(clips->createEngineObjectNodeHierarchy()));
    auto clip = make<InstrumentNoteClipEvent>(mvr::core::InstrumentNoteClipEventClass::getInstance());
    change([&] {
        integers->doAddEvent(count.get(), 0);
        clips->doAddEvent(clip.get(), 0);
    });
    // Declared after clipNode and so destroyed before it, which is why it must be stopped at the
    // end of the test.
    RecordingSequencer clipSequencer;
    // Both registrations are asserted, because the cases that expect silence would also pass with
    // a sequencer that was never registered.
    ASSERT_TRUE(integerNode->startPlayingInSequencer(&sequencer));
    ASSERT_TRUE(clipNode->startPlayingInSequencer(&clipSequencer));
    auto* clipEventNode = static_cast<mvr::core::ClipEventNode*>(clipNode->getEvent(0));

    // hearer is the sequencer on the edited timeline, and heard is what it must note; an empty
    // list means the edit is silent.
    struct Case {
        char const* what;
        RecordingSequencer* hearer;
        std::function<void()> edit;
        Notes heard;
    };
    // The edits capture the objects by reference and run in table order, so their effects add up
    // and the checks after the loop see the final values.
    Case const cases[] = {
        {"integer value unchanged", &sequencer, [&] { count->doSetValue(3); }, {"changed value"}},
        {"integer value", &sequencer, [&] { count->doSetValue(-4); }, {"changed value"}},
        {"integer time", &sequencer, [&] { count->doSetTime(1.0); }, {"changed time"}},
        {"follow action (4)", &clipSequencer, [&] { clip->doSetFollowAction(mvr::core::FollowAction::PLAY_NEXT); }, {}},
        {"follow-action delay (5)", &clipSequencer, [&] { clip->doSetFollowActionDelay(2.0); }, {}},
        {"launch quantization (6)",
         &clipSequencer,
         [&] { clip->doSetLaunchQuantization(mvr::core::LaunchQuantization::QUARTER); },
         {}},
        {"loop start as reference (7)",
         &clipSequencer,
         [&] { clip->doSetUseLoopStartAsQuantizationReference(true); },
         {}},
        {"launch mode (10)",
         &clipSequencer,
         [&] { clip->doSetLaunchMode(mvr::core::LaunchMode::CONTINUE_IMMEDIATELY); },
         {}},
        {"clip time", &clipSequencer, [&] { clip->doSetTime(2.0); }, {"changed time"}},
        {"clip duration", &clipSequencer, [&] { clip->doSetDuration(4.0); }, {"changed time"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        change(c.edit);
        // Taking the notes empties the hearer, so the next check can only fail on something the
        // other sequencer heard.
        EXPECT_EQ(c.heard, c.hearer->take());
        EXPECT_TRUE(sequencer.take().empty() && clipSequencer.take().empty()) << "the other timeline hears nothing";
    }
    // The settings arrived although nobody was told.
    EXPECT_EQ(-4, static_cast<mvr::core::IntegerValueEventNode*>(integerNode->getEvent(0))->getValue());
    // The node answers with plain integers: 3 for PLAY_NEXT here, and below 7 for the QUARTER
    // quantization and 2 for CONTINUE_IMMEDIATELY.
    EXPECT_EQ(3, clipEventNode->getFollowAction());
    EXPECT_EQ(2.0, clipEventNode->getFollowActionDelay());
    EXPECT_EQ(7, clipEventNode->getLaunchQuantization());
    EXPECT_TRUE(clipEventNode->useLoopStartAsQuantizationReference());
    EXPECT_EQ(2, clipEventNode->getLaunchMode());
    integerNode->stopPlayingInSequencer(&sequencer);
    clipNode->stopPlayingInSequencer(&clipSequencer);
}

TEST_F(TimelineTest, RetiringTheTimelineNodeTellsItsSequencersOnce) {
    node->startPlayingInSequencer(&sequencer);
    node->beforeDeletion();
    EXPECT_EQ(Notes{"deleted"}, sequencer.take());
    // Notifying also emptied the slots, so destroying the node now would tell nobody a second
    // time.
    EXPECT_FALSE(node->hasActiveSequencer());
    // Registered again to show that the destructor notifies by itself, without beforeDeletion
    // being called first.
    node->startPlayingInSequencer(&sequencer);
    node.reset();
    EXPECT_EQ(Notes{"deleted"}, sequencer.take()) << "a slot still taken at destruction";
}

TEST_F(TimelineTest, PlaybackPositionReachesTheReadoutUntilTheHelperIsCleared) {
    float readout = -1.0f;
    // The helper writes into the local readout, and the test keeps ownership: the node only points
    // to it and must have let go before the delete at the end.
    auto* helper = new mvr::core::EngineSharedMemoryHelperNode(nullptr, &readout, sizeof readout);
    std::unique_ptr<engine::Arguments> set(engine::Arguments::createWithNodePointer(helper));
    node->onMessage(EventTimelineNode::SET_SHARED_MEMORY_HELPER, set.get());
    node->setSequencerPlaybackPosition(EventNode::beatsToBeatTime(2.5));
    EXPECT_EQ(2.5f, readout);

    // The helper was given to the node by message, not through the model, yet clearing it on the
    // model still reaches the node.
    change([&] { timeline->doSetEngineSharedMemoryHelper(nullptr); });
    EXPECT_EQ(nullptr, node->getSharedMemoryHelperNode());
    node->setSequencerPlaybackPosition(EventNode::beatsToBeatTime(3.0));
    // The old position stays: without a helper, 3.0 is written nowhere.
    EXPECT_EQ(2.5f, readout);
    delete helper;
}

TEST_F(TimelineTest, ACueMarkerTimelineAnswersItsLoopRegionAndSwitch) {
    auto region = componenttest::make<mvr::core::LoopRegion>(mvr::core::LoopRegionClass::getInstance());
    region->doSetTime(4.0);
    region->doSetDuration(2.5);
    auto cues =
        componenttest::make<mvr::core::CueMarkerTimeline>(mvr::core::ArrangementCueMarkerTimelineClass::getInstance());
    // The region is attached before the node hierarchy is created, so the cue node can answer the
    // loop bounds without any change having been sent.
    mvr::core::CueMarkerTimelineClass::getInstance()->getLoopRegionRelationshipDefinition()->initValue(cues.get(),
                                                                                                       region.get());
    std::unique_ptr<mvr::core::CueMarkerTimelineNode> cueNode(
        static_cast<mvr::core::CueMarkerTimelineNode*>(cues->createEngineObjectNodeHierarchy()));
    EXPECT_EQ(4 * QUARTER, cueNode->getLoopStart());
    // The end is start plus duration: 4 + 2.5 = 6.5 beats.
    EXPECT_EQ(4 * QUARTER + EventNode::beatsToBeatTime(2.5), cueNode->getLoopEnd());
    EXPECT_FALSE(cueNode->isLoopEnabled());
    change([&] { cues->doSetIsLoopEnabled(true); });
    EXPECT_TRUE(cueNode->isLoopEnabled());
    // Only the region is edited, and the cue node's answer follows: 4 + 1 = 5 beats.
    change([&] { region->doSetDuration(1.0); });
    EXPECT_EQ(5 * QUARTER, cueNode->getLoopEnd());
    cueNode.reset();
}

} // namespace
