// How an event sequencer plays its timeline: the chunk is split into spans at its input commands; each
// event starts and stops at the sample where the chunk's beat time reaches it; a start inside an event
// plays it partly; the loop folds a start beyond it and wraps playback at its end; changes of the
// timeline act at the next chunk.
#include "model-gen/mavro_core/ArrangementCueMarkerTimelineClass.h"
#include "model-gen/mavro_core/CueMarkerTimelineClass.h"
#include "model-gen/mavro_core/DecimalValueEventClass.h"
#include "model-gen/mavro_core/FloatAutomationEventTimelineClass.h"
#include "model-gen/mavro_core/LoopRegionClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/SequencerTestSupport.h"
#include "model-gen/test/TimelineTestSupport.h"
#include "src/main/cpp/core/ProcessorSpecification.h"
#include "src/main/model-cpp/sequencer/BeatTimeEventSequencerProcessor.h"
#include "src/main/model-cpp/timeline/CueMarkerTimeline.h"
#include "src/main/model-cpp/timeline/CueMarkerTimelineNode.h"
#include "src/main/model-cpp/timeline/DecimalValueEvent.h"
#include "src/main/model-cpp/timeline/FloatAutomationEventTimeline.h"
#include "src/main/model-cpp/timeline/LoopRegion.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using componenttest::make;
using mvr::core::EventNode;
using mvr::core::EventTimelineNode;
using mvr::core::PlayingEvent;
using Lines = std::vector<std::string>;
using namespace sequencertest;

// Counts whole steps, 64 to a quarter, and the division drops any remainder. With the test clock a
// chunk is one quarter and 64 samples, so one step is also one sample: b160 is beat 2.5.
std::string steps(int64_t beatTime) {
    return std::to_string(beatTime / STEP);
}

// Writes down every hook the framework calls: samples, and beat times in 1/64 quarter.
class Walker : public mvr::core::BeatTimeEventSequencerProcessor<Walker, engine::ClipEvent, engine::ClipEvent,
                                                                  PlayingEvent, 4> {
public:
    // The base calls the Impl methods below on Walker itself, which is passed to it as a template
    // argument; their names and signatures have to match what it calls.
    Walker() : BeatTimeEventSequencerProcessor(specification()) {}

    engine::Outport* getOutport(unsigned int) override { return nullptr; }
    unsigned int numOutports() const override { return 0; }

    void processInputEventImpl(engine::Context const*, engine::ClipEvent const& event) {
        // Times carry 256 units per sample, so the shift by 8 gives whole samples; a time of -256
        // prints as -1.
        lines.push_back("in " + std::to_string(event.time >> 8));
    }
    void processBetweenInputEventsImpl(engine::Context const*, engine::time_fx1616 from, engine::time_fx1616 to,
                                       bool) {
        lines.push_back("gap " + std::to_string(from >> 8) + "-" + std::to_string(to >> 8));
    }
    // Two beat times meet here: b is the beat time of the chunk, while + is how far into the event
    // playback begins. They differ whenever playback did not start at beat 0.
    void doSendStartEventImpl(engine::time_fx1616 time, engine::BeatTime beatTime, EventNode const* event,
                              engine::BeatTime offset, unsigned, bool) {
        lines.push_back("start " + name(event) + " @" + std::to_string(time >> 8) + " b" + steps(beatTime) + " +" +
                        steps(offset));
    }
    // No event is passed in, so a stop line cannot say which one ended; tests tell it from the
    // sample and the order of lines.
    void doSendStopEventImpl(engine::time_fx1616 time, engine::BeatTime beatTime, unsigned, bool, bool deferred,
                             engine::BeatTime) {
        lines.push_back(std::string(deferred ? "defer" : "stop") + " @" + std::to_string(time >> 8) + " b" +
                        steps(beatTime));
    }
    // The expected offsets above +0, such as +48 for a start inside an event, depend on this
    // answer.
    bool shouldPlayPartialEventsImpl() const { return true; }

    Lines take() {
        Lines taken;
        // The swap leaves `lines` empty, so each call returns just what was recorded since the
        // last one.
        taken.swap(lines);
        return taken;
    }
    std::string name(EventNode const* event) const {
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i] == event)
                return "e" + std::to_string(i);
        // An event that was not registered in `events` shows up as "?" in the expected lines.
        return "?";
    }

    std::vector<EventNode const*> events;
    Lines lines;

private:
    static engine::ProcessorSpecification const& specification() {
        // The base constructor receives this by reference before any member of Walker exists, so
        // the specification is a static and not a member.
        static engine::ProcessorSpecification const spec(engine::ProcessorCreator(), engine::PortList(),
                                                         engine::PortList(), 0);
        return spec;
    }
};

class SequencerPlaybackTest : public componenttest::NodeChangeFixture {
protected:
    void SetUp() override {
        NodeChangeFixture::SetUp();
        timeline = make<mvr::core::FloatAutomationEventTimeline>(
            mvr::core::FloatAutomationEventTimelineClass::getInstance());
        node.reset(static_cast<EventTimelineNode*>(timeline->createEngineObjectNodeHierarchy()));
    }
    void TearDown() override {
        // The walker goes first because setTimeline attached it to both nodes; the timeline's node
        // then goes before the model it was created from.
        walker.reset();
        cueNode.reset();
        node.reset();
        modelEvents.clear();
        timeline = nullptr;
        NodeChangeFixture::TearDown();
    }

    // Events at these beats with these lengths, then a sequencer attached to them.
    void fill(std::vector<std::pair<double, double>> const& times, double loopStart = 0, double loopLength = 0) {
        // The model is edited inside `change`, and the node's events are looked up only after it
        // returns.
        change([&] {
            for (auto [time, length] : times) {
                modelEvents.push_back(make<mvr::core::DecimalValueEvent>(mvr::core::DecimalValueEventClass::getInstance()));
                modelEvents.back()->doSetTime(time);
                timeline->doAddEvent(modelEvents.back().get(), timeline->getEventCount());
            }
        });
        for (size_t i = 0; i < times.size(); ++i) {
            // Lengths are set on the nodes, not on the model events. Node event i is taken for
            // pair i, counted from 0, so list the pairs in timeline order and call fill once per
            // test.
            node->getEvent(i)->setDuration(EventNode::beatsToBeatTime(times[i].second));
            walker->events.push_back(node->getEvent(i));
        }
        // Without a loop length cueNode stays null, and the walker is attached with no loop.
        if (loopLength > 0) {
            region = make<mvr::core::LoopRegion>(mvr::core::LoopRegionClass::getInstance());
            region->doSetTime(loopStart);
            region->doSetDuration(loopLength);
            cues = make<mvr::core::CueMarkerTimeline>(mvr::core::ArrangementCueMarkerTimelineClass::getInstance());
            mvr::core::CueMarkerTimelineClass::getInstance()->getLoopRegionRelationshipDefinition()->initValue(
                cues.get(), region.get());
            cues->doSetIsLoopEnabled(true);
            cueNode = std::make_unique<mvr::core::CueMarkerTimelineNode>(cues.get());
        }
        walker->setTimeline(node.get(), cueNode.get());
    }
    // Runs one chunk of a quarter from this beat time. The start only sets the chunk's own beat
    // time; the place in the timeline carries on from where the walker was.
    Lines chunk(int64_t start) {
        walker->processf(clock.at(start));
        return walker->take();
    }
    Lines startAt(double beats) {
        walker->startPlayingAt(0, 0, EventNode::beatsToBeatTime(beats));
        return walker->take();
    }

    SmartPtr<mvr::core::FloatAutomationEventTimeline> timeline;
    std::unique_ptr<EventTimelineNode> node;
    std::vector<SmartPtr<mvr::core::DecimalValueEvent>> modelEvents;
    SmartPtr<mvr::core::LoopRegion> region;
    SmartPtr<mvr::core::CueMarkerTimeline> cues;
    std::unique_ptr<mvr::core::CueMarkerTimelineNode> cueNode;
    std::unique_ptr<Walker> walker = std::make_unique<Walker>();
    ChunkClock clock;
};

// No timeline is attached, so the only lines are commands and the spans around them. Two commands
// at sample 16 give no empty span between them.
TEST_F(SequencerPlaybackTest, InputCommandsSplitTheChunkIntoSpans) {
    CommandPort port;
    walker->connectInport(0, &port.outport);
    struct Case {
        std::vector<int32_t> times;
        Lines expected;
    };
    std::vector<Case> const cases = {
        {{}, {"gap 0-64"}},
        {{sampleTime(16), sampleTime(16), sampleTime(40)},
         {"gap 0-16", "in 16", "in 16", "gap 16-40", "in 40", "gap 40-64"}},
        // A time before the chunk leaves no leading span; one after it leaves no trailing span.
        {{-256, sampleTime(70)}, {"in -1", "gap 0-64", "in 70"}},
        {{0}, {"in 0", "gap 0-64"}},
        // Out of order: the later command is taken where time already is.
        {{sampleTime(40), sampleTime(20)}, {"gap 0-40", "in 40", "in 20", "gap 40-64"}},
    };
    for (Case const& c : cases) {
        port.clear();
        for (int32_t time : c.times)
            port.add(command(engine::ClipEvent::JUMP_ARRANGEMENT_WHILE_STOPPED, time));
        EXPECT_EQ(c.expected, chunk(0)) << c.times.size();
    }
}

TEST_F(SequencerPlaybackTest, EventsStartAndStopAtTheSampleOfTheirBeat) {
    fill({{1.0, 1.0}, {2.5, 0.5}});
    EXPECT_EQ(Lines{}, startAt(0.0));
    struct Case {
        int64_t chunk;
        Lines expected;
    };
    // Event e0 covers beats 1 to 2 and e1 beats 2.5 to 3. In the third chunk e0 ends at sample 0,
    // and e1 starts half a quarter in, at sample 32, which cuts the span in two.
    std::vector<Case> const cases = {
        {0, {"gap 0-64"}},
        {QUARTER, {"start e0 @0 b64 +0", "gap 0-64"}},
        {2 * QUARTER, {"stop @0 b128", "gap 0-32", "start e1 @32 b160 +0", "gap 32-64"}},
        {3 * QUARTER, {"stop @0 b192", "gap 0-64"}},
        {4 * QUARTER, {"gap 0-64"}},
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.expected, chunk(c.chunk)) << c.chunk / QUARTER;
    EXPECT_EQ(5 * QUARTER, walker->getPosition());
}

TEST_F(SequencerPlaybackTest, AnEventAtTheLastSampleOfAChunkStartsAtTheFirstOfTheNext) {
    // The event lies at sample 63 of the first chunk. It is reported one sample late, as b64, and
    // still with offset +0.
    fill({{1.0 - 1.0 / 64, 2.0}});
    startAt(0.0);
    EXPECT_EQ(Lines{"gap 0-64"}, chunk(0));
    EXPECT_EQ((Lines{"start e0 @0 b64 +0", "gap 0-64"}), chunk(QUARTER));
}

TEST_F(SequencerPlaybackTest, AStartInsideAnEventPlaysItFromThere) {
    fill({{1.0, 1.0}, {1.5, 1.0}});
    // The earlier event still sounds: it starts and its stop is deferred; the later one starts too.
    EXPECT_EQ((Lines{"start e0 @0 b0 +48", "defer @0 b0", "start e1 @0 b0 +16"}), startAt(1.75));
    // Playback is at 1.75, so e1, ending at 2.5, stops after 0.75 * 64 = 48 samples. The end of e0
    // at sample 16 gives no line, its stop having been deferred. A stop alone does not split the
    // span and is listed before it.
    EXPECT_EQ((Lines{"stop @48 b48", "gap 0-64"}), chunk(0));
}

TEST_F(SequencerPlaybackTest, TheLoopFoldsStartsAndWrapsPlayback) {
    struct Case {
        double start;
        Lines atStart, firstChunk;
        int64_t positionAfter;
    };
    // The loop runs from 1 to 2, so e1 at 2.5 is never reached. A start at 3.25 folds to 1.25: e0
    // begins at +16, the loop end comes after 48 samples, and the last 16 lead back to 1.25.
    std::vector<Case> const cases = {
        // Beyond the loop end: folded into the loop.
        {3.25, {"start e0 @0 b0 +16"}, {"gap 0-48", "stop @48 b48", "start e0 @48 b48 +0", "gap 48-64"},
         QUARTER + QUARTER / 4},
        // Exactly at the loop end: not folded, the first span wraps at once.
        {2.0, {"start e0 @0 b0 +64"}, {"stop @0 b0", "start e0 @0 b0 +0", "gap 0-64"}, 2 * QUARTER},
        {1.5, {"start e0 @0 b0 +32"}, {"gap 0-32", "stop @32 b32", "start e0 @32 b32 +0", "gap 32-64"},
         QUARTER + QUARTER / 2},
    };
    fill({{1.0, 1.0}, {2.5, 0.5}}, 1.0, 1.0);
    for (Case const& c : cases) {
        // Ends the event left sounding by the previous case; the lines this causes are thrown away
        // so they do not mix with the next start.
        walker->stopAll(0, 0);
        walker->take();
        EXPECT_EQ(c.atStart, startAt(c.start)) << c.start;
        EXPECT_EQ(c.firstChunk, chunk(0)) << c.start;
        EXPECT_EQ(c.positionAfter, walker->getPosition()) << c.start;
    }
}

TEST_F(SequencerPlaybackTest, TimelineChangesActAtTheNextChunk) {
    fill({{0.0, 4.0}, {8.0, 1.0}});
    startAt(1.0);
    // A content change restarts the event in place; a change that ends it before the position stops it.
    walker->eventChanged(node->getEvent(0), true);
    EXPECT_EQ((Lines{"stop @0 b0", "start e0 @0 b0 +64", "gap 0-64"}), chunk(0));
    // The position is now 2.0 and the event ends at 1.0, so the next chunk stops it at its first
    // sample. The node's length is set directly, hence the explicit eventChanged.
    node->getEvent(0)->setDuration(QUARTER);
    walker->eventChanged(node->getEvent(0), false);
    EXPECT_EQ((Lines{"stop @0 b64", "gap 0-64"}), chunk(QUARTER));
    EXPECT_TRUE(walker->getPlayingEvents().empty());
}

TEST_F(SequencerPlaybackTest, RemovingThePlayingEventEndsItAtTheNextChunk) {
    fill({{0.0, 4.0}});
    startAt(1.0);
    change([&] { timeline->doRemoveEvent(modelEvents[0].get(), 0, false); });
    // The playing entry outlives the removal until this chunk drops it, so modelEvents keeps the
    // event until afterwards.
    EXPECT_EQ((Lines{"stop @0 b0", "gap 0-64"}), chunk(0));
    EXPECT_TRUE(walker->getPlayingEvents().empty());
    EXPECT_TRUE(walker->isPlaying());
    change([&] { modelEvents.clear(); });
    idle();
}

TEST_F(SequencerPlaybackTest, AClearOfAllBuffersStopsTheEventsAndKeepsPlaying) {
    fill({{0.0, 4.0}});
    startAt(0.0);
    clock.context.setShouldClearAllBuffers(true);
    // The event has four beats to go but is not started again after the stop, and the position
    // still moves on by a quarter.
    EXPECT_EQ((Lines{"stop @0 b0", "gap 0-64"}), chunk(0));
    clock.context.setShouldClearAllBuffers(false);
    EXPECT_TRUE(walker->isPlaying());
    EXPECT_EQ(QUARTER, walker->getPosition());
}

TEST_F(SequencerPlaybackTest, ADeletedTimelineStopsPlaybackAndIsLetGo) {
    fill({{0.0, 4.0}});
    startAt(0.0);
    // This only announces the deletion; the node itself lives until TearDown. The walker reacts in
    // the next chunk, where it stops the event and drops its pointer to the timeline.
    node->beforeDeletion();
    EXPECT_EQ((Lines{"stop @0 b0", "gap 0-64"}), chunk(0));
    EXPECT_FALSE(walker->isPlaying());
    EXPECT_EQ(nullptr, walker->getTimeline());
    EXPECT_EQ(-1, walker->getIteratorIndex());
}

TEST_F(SequencerPlaybackTest, AFifthSequencerOnATimelinePlaysNothing) {
    fill({{0.0, 4.0}});
    std::vector<std::unique_ptr<Walker>> others;
    // With the fixture's own walker these three take four places on the timeline, so the next
    // setTimeline is refused and leaves a null timeline.
    for (int i = 0; i < 3; ++i) {
        others.push_back(std::make_unique<Walker>());
        others.back()->setTimeline(node.get(), nullptr);
    }
    Walker fifth;
    fifth.setTimeline(node.get(), nullptr);
    EXPECT_EQ(nullptr, fifth.getTimeline());
    fifth.startPlayingAt(0, 0, 0);
    fifth.processf(clock.at(0));
    EXPECT_EQ(Lines{"gap 0-64"}, fifth.take());

    // Leaving frees the slot for the next one.
    others.pop_back();
    fifth.setTimeline(node.get(), nullptr);
    EXPECT_EQ(node.get(), fifth.getTimeline());
}

} // namespace
