// How the automation sequencers play their timelines: the value in force at a start (before the first
// point the first, after the last the last, none on an empty timeline), a decimal curve followed by
// ramps of at most 1/8 quarter note, steps of indexed, switch and time-signature points, the value sent at
// a stop, and the value sent once for a jump of the stopped playhead, read from the curvature table.
#include "model-gen/mavro_core/BoolAutomationEventTimelineClass.h"
#include "model-gen/mavro_core/BoolValueEventClass.h"
#include "model-gen/mavro_core/DecimalValueEventClass.h"
#include "model-gen/mavro_core/EnumAutomationEventTimelineClass.h"
#include "model-gen/mavro_core/FloatAutomationEventTimelineClass.h"
#include "model-gen/mavro_core/IndexedValueEventClass.h"
#include "model-gen/mavro_core/TimeSignatureEventClass.h"
#include "model-gen/mavro_core/TimeSignatureTimelineClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/SequencerTestSupport.h"
#include "src/main/cpp/core/ProcessorSpecification.h"
#include "src/main/cpp/dsp/SharedConstants.h"
#include "src/main/model-cpp/sequencer/BoolAutomationEventSequencerProcessor.h"
#include "src/main/model-cpp/sequencer/EnumAutomationEventSequencerProcessor.h"
#include "src/main/model-cpp/sequencer/FloatAutomationEventSequencerProcessor.h"
#include "src/main/model-cpp/sequencer/TimeSignatureAutomationEventSequencerProcessor.h"
#include "src/main/model-cpp/timeline/BoolAutomationEventTimeline.h"
#include "src/main/model-cpp/timeline/BoolValueEvent.h"
#include "src/main/model-cpp/timeline/DecimalValueEvent.h"
#include "src/main/model-cpp/timeline/EnumAutomationEventTimeline.h"
#include "src/main/model-cpp/timeline/EventTimelineNode.h"
#include "src/main/model-cpp/timeline/FloatAutomationEventTimeline.h"
#include "src/main/model-cpp/timeline/IndexedValueEvent.h"
#include "src/main/model-cpp/timeline/IndexedValueEventNode.h"
#include "src/main/model-cpp/timeline/TimeSignatureEvent.h"
#include "src/main/model-cpp/timeline/TimeSignatureTimeline.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using base::core::SmartPtr;
using componenttest::make;
using engine::ClipEvent;
using mvr::core::EventNode;
using mvr::core::EventTimelineNode;
using mvr::core::FloatAutomationEventSequencerProcessor;
using Record = engine::InterpolatedAutomationEvent<float>;
using namespace sequencertest;

// One quarter note per 64-sample chunk at 48 kHz: 45000 bpm, so 1/8 quarter note is 8 samples.
constexpr double TEMPO = 45000.0;

// Positions are written in quarter notes throughout the tests and pass through here before they
// reach a command or the clock.
int64_t beats(double b) {
    return EventNode::beatsToBeatTime(b);
}

// Time is in quarter notes. The curvature shapes the stretch from this point to the next one; left
// out, it is 0 and the stretch is a straight line.
struct Point {
    double time;
    double value;
    double curvature = 0.0;
};

// Record times carry 8 fractional bits, so the shift leaves the whole sample: a raw time of 1024
// prints as @4. Four decimals hide float rounding, which lets the tests compare whole records as
// strings.
std::string line(Record const& r) {
    char text[96];
    std::snprintf(text, sizeof text, "@%d %.4f a%d t%.4f L%d", r.time >> 8, double(r.value), int(r.isAutomated),
                  double(r.targetValue), r.rampLength);
    return text;
}

// A sequencer on an automation timeline of the given model classes, fed commands chunk by chunk.
template <typename Sequencer, typename Timeline, typename Event, typename TimelineClass, typename EventClass>
class Lane {
public:
    using Change = std::function<void(std::function<void()> const&)>;

    // The timeline has to exist before its node hierarchy can be created from it. The command port
    // is wired to inport 0, so whatever chunk() puts there is what the sequencer reads. The clock
    // gets a bare pointer into tempos, so that vector must not be resized afterwards.
    Lane(Change changer, TimelineClass* timelineClass, EventClass* eventClass)
        : change(std::move(changer)), eventClass(eventClass) {
        timeline = make<Timeline>(timelineClass);
        node.reset(static_cast<EventTimelineNode*>(timeline->createEngineObjectNodeHierarchy()));
        sequencer = std::make_unique<Sequencer>(bareSpecification(), engine::ProcessorEnvironment());
        sequencer->connectInport(0, &commands.outport);
        tempos.assign(CHUNK, TEMPO);
        clock.context.setTempoArray(tempos.data());
    }
    // Members are destroyed in reverse order of declaration, which would take the clock, the
    // command port and the events away first. The explicit resets make the sequencer go while its
    // inputs still exist, and then the node while the events and the timeline still exist. A test
    // may therefore end in the middle of playback without sending a stop.
    ~Lane() {
        sequencer.reset();
        node.reset();
    }

    template <typename Fill>
    void add(double time, Fill const& fill) {
        // The event gets its time and its content before it joins the timeline. It is inserted at
        // the current count, that is at the end, so callers add points in ascending time, and
        // index i in events is also index i in the timeline.
        change([&] {
            events.push_back(make<Event>(eventClass));
            events.back()->doSetTime(time);
            fill(*events.back());
            timeline->doAddEvent(events.back().get(), timeline->getEventCount());
        });
    }
    void removeAll() {
        // Removal runs from the last index down, so the indices still to be removed stay valid:
        // two events go as 1, then 0. The events vector is left alone and keeps the removed events
        // alive until releaseRemoved().
        change([&] {
            for (size_t i = events.size(); i-- > 0;)
                timeline->doRemoveEvent(events[i].get(), i, false);
        });
    }
    // The removed events go; their nodes are deleted at the next idle tick.
    void releaseRemoved() {
        // Call this after removeAll(), and run idle() afterwards; clearing the vector while the
        // events are still in the timeline would break the match of indices that removeAll()
        // relies on.
        change([&] { events.clear(); });
    }
    // The sample is the offset inside the chunk at which the command takes effect, while at is the
    // position on the timeline. The two are independent, and nothing here adds one to the other.
    // The node tells the sequencer which timeline to play.
    ClipEvent start(double at, int32_t sample = 0) {
        ClipEvent event = command(ClipEvent::START_CLIP, sampleTime(sample), beats(at));
        event.position = beats(at);
        event.node = static_cast<mvr::core::EngineObjectNode*>(node.get());
        return event;
    }
    // A stop names no node, because it concerns the timeline already playing. The position is
    // taken as given: stop(1.5, 4) reports 1.5 although sample 4 of a chunk starting there lies at
    // 1.5625. With points 0.2 at 1 and 0.6 at 2 the tests accordingly expect 0.4000 and not
    // 0.4250.
    ClipEvent stop(double at, int32_t sample = 0) {
        ClipEvent event = command(ClipEvent::STOP_CLIP, sampleTime(sample), beats(at));
        event.position = beats(at);
        return event;
    }
    // Like a start, a jump brings its own node, since nothing is playing when it arrives. It takes
    // effect at sample 0.
    ClipEvent jump(double at) {
        ClipEvent event = command(ClipEvent::JUMP_ARRANGEMENT_WHILE_STOPPED, 0, beats(at));
        event.position = beats(at);
        event.node = static_cast<mvr::core::EngineObjectNode*>(node.get());
        return event;
    }
    // One chunk starting at chunkStart beats with these commands; the records written.
    template <typename R>
    std::vector<R> chunk(double chunkStart, std::vector<ClipEvent> const& in = {}) {
        // The port is emptied first, or the commands of the previous chunk would be sent again. A
        // chunk without commands simply continues what is playing.
        commands.clear();
        for (ClipEvent const& event : in)
            commands.add(event);
        // The clock is placed by the caller, so consecutive playback needs chunkStart values one
        // quarter note apart.
        sequencer->processf(clock.at(beats(chunkStart)));
        std::vector<R> out;
        // The records are copied out, so a test can still compare them after it has processed
        // further chunks. R has to fit the record type of the sequencer in use.
        auto* buffer = sequencer->getOutputBuffer();
        for (unsigned i = 0; i < buffer->getCount(); ++i)
            out.push_back(*buffer->getEvent(i));
        return out;
    }

    // Wraps each edit of the model; it comes from the fixture, so a lane must not outlive the test
    // that made it.
    Change change;
    EventClass* eventClass;
    SmartPtr<Timeline> timeline;
    std::unique_ptr<EventTimelineNode> node;
    // Owning references, in timeline order. They outlast removal from the timeline on purpose, so
    // that a test decides when the events go.
    std::vector<SmartPtr<Event>> events;
    std::unique_ptr<Sequencer> sequencer;
    CommandPort commands;
    ChunkClock clock;
    // One tempo per sample of a chunk, all equal, which keeps the relation of samples to quarter
    // notes constant.
    std::vector<double> tempos;
};

class AutomationSequencerTest : public componenttest::NodeChangeFixture {
public:
    static void SetUpTestSuite() {
        // This static function hides the one of the base class, so googletest calls just this one
        // and the base has to be called by hand.
        NodeChangeFixture::SetUpTestSuite();
        // The engine builds the curve tables at start-up.
        engine::shared_constants::buildCurvatureLookupTable();
    }

protected:
    using FloatLane = Lane<FloatAutomationEventSequencerProcessor, mvr::core::FloatAutomationEventTimeline,
                           mvr::core::DecimalValueEvent, mvr::core::FloatAutomationEventTimelineClass,
                           mvr::core::DecimalValueEventClass>;

    // Builds a lane on decimal points, which must come in ascending time. An empty list is allowed
    // and gives a timeline without points.
    std::unique_ptr<FloatLane> floatLane(std::vector<Point> const& points) {
        auto lane = std::make_unique<FloatLane>(changer(), mvr::core::FloatAutomationEventTimelineClass::getInstance(),
                                                mvr::core::DecimalValueEventClass::getInstance());
        for (Point const& p : points)
            lane->add(p.time, [&](mvr::core::DecimalValueEvent& e) {
                e.doSetValue(p.value);
                e.doSetCurvature(p.curvature);
            });
        return lane;
    }
    // Hands the fixture's change() to a lane, which is not part of the fixture. The lambda
    // captures this, so it is valid for the duration of the test.
    std::function<void(std::function<void()> const&)> changer() {
        return [this](std::function<void()> const& edit) { change(edit); };
    }
    static std::vector<std::string> lines(std::vector<Record> const& records) {
        std::vector<std::string> out;
        for (Record const& r : records)
            out.push_back(line(r));
        return out;
    }
};

} // namespace

TEST_F(AutomationSequencerTest, AStartSendsTheValueInForceAtThePosition) {
    struct Case {
        char const* name;
        std::vector<Point> points;
        double at;
        std::vector<std::string> expected;
    };
    // From 0.2 at 1 to 0.6 at 2 the value climbs 0.4 per quarter note, so 0.05 per 1/8. A start at
    // 1.5 thus sends 0.4 at once and then a ramp of 8 samples to 0.45. At 1.9375 just 1/16 quarter
    // note is left, which is 4 samples, hence L4 and the point's own value as target. A gap of
    // 1/256 is a quarter of a sample, too short for a ramp.
    std::vector<Case> const cases = {
        {"before the first point: the first value", {{1, 0.2}, {2, 0.6}}, 0.5, {"@0 0.2000 a1 t0.2000 L0"}},
        {"after the last point: the last value", {{1, 0.2}, {2, 0.6}}, 3, {"@0 0.6000 a1 t0.6000 L0"}},
        {"on a point: its value, then a ramp of 1/8 quarter", {{1, 0.2}, {2, 0.6}}, 1,
         {"@0 0.2000 a1 t0.2000 L0", "@0 0.2500 a1 t0.2500 L8"}},
        {"between points: the value there, then a ramp", {{1, 0.2}, {2, 0.6}}, 1.5,
         {"@0 0.4000 a1 t0.4000 L0", "@0 0.4500 a1 t0.4500 L8"}},
        {"near the next point the ramp ends there", {{1, 0.2}, {2, 0.6}}, 1.9375,
         {"@0 0.5750 a1 t0.5750 L0", "@0 0.6000 a1 t0.6000 L4"}},
        {"two equal points: a jump only", {{1, 0.3}, {2, 0.3}}, 1, {"@0 0.3000 a1 t0.3000 L0"}},
        {"a ramp shorter than a sample: a jump only", {{1, 0.2}, {1 + 1.0 / 256, 0.6}}, 1,
         {"@0 0.2000 a1 t0.2000 L0"}},
        {"an empty timeline: the record without a value", {}, 1, {"@0 0.0000 a0 t0.0000 L-2147483648"}},
    };
    for (Case const& c : cases) {
        // A fresh lane per case keeps the playing state of one case out of the next.
        auto lane = floatLane(c.points);
        auto records = lane->chunk<Record>(c.at, {lane->start(c.at)});
        std::vector<std::string> got = lines(records);
        // Only the records of the start itself (sample 0); later ones belong to the playback.
        std::vector<std::string> atStart;
        // The chunk runs a whole quarter note past the start. Starting at 0.5, for example, it
        // also reaches the point at 1, at sample 32, whose records are left out here. The strings
        // in got share their indices with records.
        for (size_t i = 0; i < records.size(); ++i)
            if (records[i].time == 0)
                atStart.push_back(got[i]);
        EXPECT_EQ(atStart, c.expected) << c.name;
    }
}

TEST_F(AutomationSequencerTest, ACurveIsFollowedBySegmentsAimedAtItsValues) {
    double const k = 0.5;
    auto lane = floatLane({{1, 0.0, k}, {2, 1.0}});
    auto records = lane->chunk<Record>(1, {lane->start(1)});
    // One jump for the start and eight ramps of 8 samples, which fill the 64 samples of the chunk.
    ASSERT_EQ(records.size(), 9u);
    EXPECT_EQ(line(records[0]), "@0 0.0000 a1 t0.0000 L0");
    for (int i = 1; i <= 8; ++i) {
        Record const& r = records[size_t(i)];
        // The points go from 0 to 1, so the result of the curve function is the value itself,
        // without scaling. Ramp i starts at sample (i - 1) * 8 and aims at the curve's value at
        // its end: ramp 3 starts at 16 and aims at 3/8. The last one aims at the next point
        // exactly.
        double expected = i == 8 ? 1.0 : engine::shared_constants::getPowerCurvature(i / 8.0, k);
        EXPECT_EQ(r.time >> 8, (i - 1) * 8) << i;
        EXPECT_FLOAT_EQ(r.value, float(expected)) << i;
        EXPECT_FLOAT_EQ(r.targetValue, float(expected)) << i;
        EXPECT_EQ(r.rampLength, 8) << i;
        EXPECT_EQ(r.isAutomated, 1) << i;
    }
    // The next chunk starts on the last point: its value as a jump, no ramp after it.
    EXPECT_EQ(lines(lane->chunk<Record>(2)), std::vector<std::string>{"@0 1.0000 a1 t1.0000 L0"});
    // After the last point there is no ramp to continue, reported as -1, unlike the 0 of a ramp
    // that ended exactly with its chunk.
    EXPECT_EQ(lane->sequencer->getRemainingRamp(), -1);
}

TEST_F(AutomationSequencerTest, APointInsideAChunkStartsItsRampAtItsSample) {
    // The first two points are equal, so up to 1.25 there is no ramp, just the value sent at the
    // start. The point lies 0.25 quarter note into the chunk, at sample 16. From there the value
    // climbs 1 per quarter note, 0.125 per ramp, and the remaining 48 samples hold six ramps, up
    // to 1.25.
    auto lane = floatLane({{0, 0.5}, {1.25, 0.5}, {2.25, 1.5}});
    auto first = lane->chunk<Record>(1, {lane->start(1)});
    EXPECT_EQ(lines(first), (std::vector<std::string>{"@0 0.5000 a1 t0.5000 L0", "@16 0.5000 a1 t0.5000 L0",
                                                      "@16 0.6250 a1 t0.6250 L8", "@24 0.7500 a1 t0.7500 L8",
                                                      "@32 0.8750 a1 t0.8750 L8", "@40 1.0000 a1 t1.0000 L8",
                                                      "@48 1.1250 a1 t1.1250 L8", "@56 1.2500 a1 t1.2500 L8"}));
    // The last segment ends with the chunk; the next chunk goes on from there.
    EXPECT_EQ(lane->sequencer->getRemainingRamp(), 0);
}

TEST_F(AutomationSequencerTest, EmptyingAPlayingTimelineLeavesTheParameterItsValue) {
    auto lane = floatLane({{0, 0.5}, {4, 0.5}});
    lane->chunk<Record>(1, {lane->start(1)});
    // The timeline is emptied between two chunks without a stop, so the sequencer has to notice it
    // by itself in the next chunk. The record it then sends is marked as not automated.
    lane->removeAll();
    EXPECT_EQ(lines(lane->chunk<Record>(2)), std::vector<std::string>{"@0 0.0000 a0 t0.0000 L-2147483648"});
    // The events are let go only after the sequencer has processed a chunk on the emptied
    // timeline; idle() then comes last.
    lane->releaseRemoved();
    idle();
}

TEST_F(AutomationSequencerTest, AStopSendsTheValueAtTheStopAndLetsTheTimelineGo) {
    struct Case {
        char const* name;
        double stopAt;
        bool useOverride;
        std::string expected;
    };
    std::vector<Case> const cases = {
        {"after the last point: its value, no longer automated", 3, false, "@4 0.6000 a0 t0.6000 L0"},
        {"held by the user: the override", 1.5, true, "@4 0.9000 a1 t0.9000 L0"},
        {"between points: the value there", 1.5, false, "@4 0.4000 a1 t0.4000 L0"},
    };
    for (Case const& c : cases) {
        auto lane = floatLane({{1, 0.2}, {2, 0.6}});
        // Playback starts at the very position of the stop, so the second chunk is set to the same
        // place again and the expected value follows from stopAt alone.
        lane->chunk<Record>(c.stopAt, {lane->start(c.stopAt)});
        lane->sequencer->setUseOverrideValue(c.useOverride);
        // The override value is set in all cases but must count in just the one that switches it
        // on; otherwise 0.9 would show up in the others.
        lane->sequencer->setOverrideValue(0.9f);
        auto records = lane->chunk<Record>(c.stopAt, {lane->stop(c.stopAt, 4)});
        ASSERT_FALSE(records.empty()) << c.name;
        EXPECT_EQ(line(records.front()), c.expected) << c.name;
        EXPECT_FALSE(lane->sequencer->isPlaying()) << c.name;
        EXPECT_EQ(lane->sequencer->getTimeline(), nullptr) << c.name;
    }
}

// The value sent once for a jump while stopped, computed here straight from the table.
double fromTable(double a, double b, double k, double x) {
    if (k == 0.0)
        return a * (1 - x) + x * b;
    // The upper bits of g are the column and the lower 20 bits the fraction between two columns.
    // The factor is 63 * 2^20, so x runs over 63 gaps between 64 columns: x = 0.3 gives 18.9,
    // column 18 and fraction 0.9.
    auto const g = int64_t(std::floor(66060288.0 * x));
    // The row follows the curvature: 0.5 gives 0.7778 * 1023 = 795.67, so row 795, and -0.7 gives
    // row 113. Rows are not interpolated. Curvatures beyond about 0.9 either way are clamped to
    // the first or last row.
    int row = int(std::floor((0.5 + 0.5555555555555556 * k) * 1023));
    row = row < 0 ? 0 : row > 1023 ? 1023 : row;
    // Column and right-hand neighbour are both read, so x has to stay below 1: then the column is
    // at most 62 and t[1] is still in the same row.
    float const* t = &engine::shared_constants::CURVATURE_TABLE[row * 64 + (g >> 20)];
    double const h = t[0] + (t[1] - t[0]) * double(g & 0xFFFFF) / double(1 << 20);
    return a * (1 - h) + h * b;
}

TEST_F(AutomationSequencerTest, AJumpWhileStoppedSendsTheTableValueOnceAndDetaches) {
    struct Case {
        double curvature;
        double at;
    };
    for (Case c : {Case{0.5, 1.3}, Case{-0.7, 1.77}, Case{0.0, 1.25}, Case{0.9, 1.001}, Case{-0.9, 1.999}}) {
        auto lane = floatLane({{1, 0.2, c.curvature}, {2, 0.8}});
        auto records = lane->chunk<Record>(0, {lane->jump(c.at)});
        ASSERT_EQ(records.size(), 1u) << c.curvature;
        EXPECT_FLOAT_EQ(records[0].value, float(fromTable(0.2, 0.8, c.curvature, c.at - 1))) << c.curvature;
        EXPECT_EQ(records[0].rampLength, 0);
        EXPECT_EQ(records[0].isAutomated, 1);
        EXPECT_FALSE(lane->sequencer->isPlaying());
        EXPECT_EQ(lane->sequencer->getTimeline(), nullptr);
        // A following chunk without commands stays silent, which shows that the value was sent
        // once and no playback began.
        EXPECT_TRUE(lane->chunk<Record>(1).empty());
    }
    // A user override, or a timeline without points, sends nothing.
    auto held = floatLane({{1, 0.2}, {2, 0.8}});
    held->sequencer->setUseOverrideValue(true);
    EXPECT_TRUE(held->chunk<Record>(0, {held->jump(1.5)}).empty());
    auto empty = floatLane({});
    EXPECT_TRUE(empty->chunk<Record>(0, {empty->jump(1.5)}).empty());
}

TEST_F(AutomationSequencerTest, IndexedPointsAreSteps) {
    using EnumLane = Lane<mvr::core::EnumAutomationEventSequencerProcessor, mvr::core::EnumAutomationEventTimeline,
                          mvr::core::IndexedValueEvent, mvr::core::EnumAutomationEventTimelineClass,
                          mvr::core::IndexedValueEventClass>;
    using IntRecord = engine::AutomationEvent<int>;
    auto make = [this] {
        auto lane = std::make_unique<EnumLane>(changer(), mvr::core::EnumAutomationEventTimelineClass::getInstance(),
                                               mvr::core::IndexedValueEventClass::getInstance());
        lane->add(1, [](auto&) {});
        lane->add(2, [](auto&) {});
        // The indices are set directly on the nodes, not on the model events, whose fill functions
        // are empty. Node 0 is the point at 1 and node 1 the point at 2, in the order they were
        // added.
        static_cast<mvr::core::IndexedValueEventNode*>(lane->node->getEvent(0))->setIndex(2);
        static_cast<mvr::core::IndexedValueEventNode*>(lane->node->getEvent(1))->setIndex(5);
        return lane;
    };
    // These records are printed without target and ramp length, as a step has neither.
    auto text = [](std::vector<IntRecord> const& records) {
        std::string out;
        for (IntRecord const& r : records)
            out += "@" + std::to_string(r.time >> 8) + " " + std::to_string(r.value) + " a" +
                   std::to_string(r.isAutomated) + ";";
        return out;
    };
    struct Case {
        char const* name;
        double startAt;
        double stopAt;
        std::string atStart;
        std::string atStop;
    };
    // A start at 0.75 sends the first point's 2 at once, and again at sample 16 when that point is
    // reached. A start at 1.5 reaches the point at 2 at sample 32. A start exactly on a point
    // sends its value once, not twice.
    std::vector<Case> const cases = {
        {"stop between points: the earlier value, automated", 0.75, 1.5, "@0 2 a1;@16 2 a1;", "@4 2 a1;"},
        {"stop after the last: its value, no longer automated", 1.5, 3, "@0 2 a1;@32 5 a1;", "@4 5 a0;"},
        {"start on a point: its value", 2, 3, "@0 5 a1;", "@4 5 a0;"},
    };
    for (Case const& c : cases) {
        auto lane = make();
        EXPECT_EQ(text(lane->chunk<IntRecord>(c.startAt, {lane->start(c.startAt)})), c.atStart) << c.name;
        EXPECT_EQ(text(lane->chunk<IntRecord>(c.stopAt, {lane->stop(c.stopAt, 4)})), c.atStop) << c.name;
    }
}

TEST_F(AutomationSequencerTest, SwitchAndTimeSignaturePointsAreSentWhole) {
    using BoolLane = Lane<mvr::core::BoolAutomationEventSequencerProcessor, mvr::core::BoolAutomationEventTimeline,
                          mvr::core::BoolValueEvent, mvr::core::BoolAutomationEventTimelineClass,
                          mvr::core::BoolValueEventClass>;
    BoolLane switches(changer(), mvr::core::BoolAutomationEventTimelineClass::getInstance(),
                      mvr::core::BoolValueEventClass::getInstance());
    switches.add(0.5, [](mvr::core::BoolValueEvent& e) { e.doSetValue(true); });
    switches.add(0.75, [](mvr::core::BoolValueEvent& e) { e.doSetValue(false); });
    // The switch is already on at sample 0, before its first point, because the first value holds
    // there too. The points at 0.5 and 0.75 then follow at samples 32 and 48.
    auto flags = switches.chunk<engine::AutomationEvent<bool>>(0, {switches.start(0)});
    ASSERT_EQ(flags.size(), 3u);
    EXPECT_EQ(flags[0].time >> 8, 0);
    EXPECT_TRUE(flags[0].value);
    EXPECT_EQ(flags[1].time >> 8, 32);
    EXPECT_TRUE(flags[1].value);
    EXPECT_EQ(flags[2].time >> 8, 48);
    EXPECT_FALSE(flags[2].value);

    using SignatureLane = Lane<mvr::core::TimeSignatureAutomationEventSequencerProcessor,
                               mvr::core::TimeSignatureTimeline, mvr::core::TimeSignatureEvent,
                               mvr::core::TimeSignatureTimelineClass, mvr::core::TimeSignatureEventClass>;
    SignatureLane signatures(changer(), mvr::core::TimeSignatureTimelineClass::getInstance(),
                             mvr::core::TimeSignatureEventClass::getInstance());
    // Value, measure and ticks get distinct contents, so a field lost or swapped on the way into
    // the record would show.
    signatures.add(0.5, [](mvr::core::TimeSignatureEvent& e) {
        e.doSetValue(0x0C000024);
        e.doSetMeasure(3);
        e.doSetTicks(7);
    });
    auto records = signatures.chunk<engine::AutomationEvent<engine::TimeSignature>>(0, {signatures.start(0)});
    // The first record is the one of the start; the second belongs to the point itself and is the
    // one examined. Its start time must be that of the event's node.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].time >> 8, 32);
    EXPECT_EQ(records[1].value.getValue(), 0x0C000024);
    EXPECT_EQ(records[1].value.getStartTime(), signatures.node->getEvent(0)->getTime());
    EXPECT_EQ(records[1].value.getStartMeasure(), 3);
    EXPECT_EQ(records[1].value.getStartTicks(), 7);
    EXPECT_EQ(records[1].isAutomated, 1);
}

TEST_F(AutomationSequencerTest, AnUnknownCommandStopsTheProcess) {
    auto lane = floatLane({{1, 0.2}});
    // The statement runs in a child process, so its abort does not end the test run, and the text
    // is matched against what that process writes to stderr.
    EXPECT_DEATH(lane->chunk<Record>(0, {command(ClipEvent::START_ARRANGEMENT, 0)}),
                 "Illegal state: should only have clip playback modes here");
}
