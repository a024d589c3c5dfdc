// The clip launcher of a track: grid tests of the launch quantisation, crossfade lengths, where and when
// queued launches fire (crossfade one tick early, continue launches, the loop-start reference), the
// follow actions and the transport's starts, stops, jumps and removals of the playing clip.
#include "model-gen/mavro_core/ClipCueMarkerTimelineClass.h"
#include "model-gen/mavro_core/CueMarkerTimelineClass.h"
#include "model-gen/mavro_core/InstrumentNoteClipContentTimelineClass.h"
#include "model-gen/mavro_core/LoopRegionClass.h"
#include "model-gen/mavro_core/StartMarkerBase.h"
#include "model-gen/mavro_core/StartMarkerClass.h"
#include "model-gen/mavro_core/StopMarkerBase.h"
#include "model-gen/mavro_core/StopMarkerClass.h"
#include "model-gen/mavro_core/TopLevelTimelineClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/SequencerTestSupport.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/ProcessorEnvironment.h"
#include "src/main/cpp/core/ProcessorSpecification.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "src/main/model-cpp/document/MavroDocumentNode.h"
#include "src/main/model-cpp/sequencer/LaunchTiming.h"
#include "src/main/model-cpp/sequencer/TrackSequencerHost.h"
#include "src/main/model-cpp/sequencer/TrackSequencerProcessor.h"
#include "src/main/model-cpp/timeline/AudioNoteClipEventNode.h"
#include "src/main/model-cpp/timeline/ClipContentTimelineNode.h"
#include "src/main/model-cpp/timeline/ClipCueMarkerTimeline.h"
#include "src/main/model-cpp/timeline/ClipCueMarkerTimelineNode.h"
#include "src/main/model-cpp/timeline/InstrumentNoteClipContentTimeline.h"
#include "src/main/model-cpp/timeline/InstrumentNoteClipEventNode.h"
#include "src/main/model-cpp/timeline/LoopRegion.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using componenttest::make;
using engine::ClipEvent;
using mvr::core::NoteClipEventNode;
using mvr::core::TrackSequencerProcessor;
using Lines = std::vector<std::string>;
using namespace sequencertest;

// One sixteenth note in raw beat time units. Expected beat times and positions are written as
// multiples of this, so "b16" is the first bar line in 4/4.
constexpr int64_t TICK = QUARTER / 4;
// The crossfade length between audio clips, in raw beat time units. It is shorter than a tick and
// no whole number of ticks, so describe() prints it with the "u" suffix.
constexpr int64_t FADE = 171798691;

engine::ProcessorSpecification const& specification() {
    // Built on first use and kept until the program ends, so the reference stays valid for every
    // sequencer the tests create, including those made anew within one test.
    static engine::ProcessorSpecification const spec(engine::ProcessorCreator(), engine::PortList(), engine::PortList(),
                                                     0);
    return spec;
}

// Launch settings of one clip. Tests fill it by position, as in {1} or {5, CONTINUE_IMMEDIATELY},
// so reordering the fields would silently change what those tests set.
struct Launch {
    // The codes are those in the table of the grid test: 1 is "off", 0 takes the document's
    // setting.
    int32_t quantization = 5; // "bar"
    int32_t mode = 0;
    int32_t followAction = 0;
    // In beats. With 0 a clip without a loop acts at its play stop, and a looping clip gets no due
    // time at all; see FollowActionDueTimes.
    double followDelay = 0;
    bool loopStartReference = false;
};

// Applies the settings as node messages, one for each field, so the clip takes them through its
// message handler and not through direct access to its members.
void configure(NoteClipEventNode* clip, Launch const& launch) {
    auto send = [&](unsigned int message, engine::Arguments* arguments) {
        // Takes over the newly created arguments and frees them once the handler has returned; the
        // handler is only lent the pointer.
        std::unique_ptr<engine::Arguments> owned(arguments);
        clip->onMessage(message, owned.get());
    };
    send(mvr::core::ClipEventNode::SET_LAUNCH_QUANTIZATION, engine::Arguments::createWithInt(launch.quantization));
    send(mvr::core::ClipEventNode::SET_LAUNCH_MODE, engine::Arguments::createWithInt(launch.mode));
    send(mvr::core::ClipEventNode::SET_FOLLOW_ACTION, engine::Arguments::createWithInt(launch.followAction));
    send(mvr::core::ClipEventNode::SET_FOLLOW_ACTION_DELAY, engine::Arguments::createWithDouble(launch.followDelay));
    send(mvr::core::ClipEventNode::SET_LOOP_START_REFERENCE,
         engine::Arguments::createWithBool(launch.loopStartReference));
}

template <typename Node>
std::unique_ptr<Node> clipNode(ClipContent& content, Launch const& launch = {}) {
    // The node type is the caller's choice because it decides the fades: audio clips crossfade
    // with each other, clips of notes do not.
    auto node = std::make_unique<Node>(nullptr);
    node->setClipContentTimeline(content.node.get());
    configure(node.get(), launch);
    return node;
}

// The track side: every report as a line, and the clips the follow-action choices give.
class FakeTrack : public mvr::core::TrackSequencerHost {
public:
    void sendQueuedClip(NoteClipEventNode* clip) override {
        // The text is built inside a lambda, so a silent track never runs the code that would
        // allocate the string.
        note([&] { return std::string("22 " + name(clip)); });
    }
    void sendQueuedStop(bool queued) override {
        // The flag is printed as 0 or 1, so a queued stop reads "23 1".
        note([&] { return std::string("23 " + std::to_string(queued)); });
    }
    void sendQueuedReturnToArrangement(bool queued) override {
        note([&] { return std::string("24 " + std::to_string(queued)); });
    }
    void sendQueuedActionLaunched() override {
        note([&] { return std::string("25"); });
    }
    void matrixClipWasLaunchedOnEngine(NoteClipEventNode* clip) override {
        note([&] { return std::string("launched " + name(clip)); });
    }
    void matrixSlotRecordedWasStartedOnEngine() override {
        note([&] { return std::string("slot record"); });
    }
    void goBackToArrangement() override {
        note([&] { return std::string("back to arrangement"); });
    }
    // These reports leave no line in the log, so the expected logs of the tests don't have to list
    // them.
    void setLauncherClipPlayStarted(engine::BeatTime) override {}
    void setLauncherClipStopped() override {}
    void setLauncherClipRecordStarted(engine::BeatTime) override {}
    // Kept as a value and not as a line: tests read the remaining time after a chunk, and -1 after
    // the report was cleared.
    void setLauncherClipTimeUntilFollowAction(engine::BeatTime time) override { untilFollowAction = time; }
    void clearLauncherClipFollowAction() override { untilFollowAction = -1; }
    // The host's choices are canned: a test sets the matching field before the sequencer asks, and
    // the argument is ignored.
    mvr::core::MatrixSlotNode* getNextFreeSlot(mvr::core::MatrixSlotNode*) override { return nextFreeSlot; }
    NoteClipEventNode* getClipFromSlot(mvr::core::MatrixSlotNode*) override { return slotClip; }
    NoteClipEventNode* getNextClipInBlock(NoteClipEventNode*) override { return next; }
    // Null means that there is no such clip. A follow action that gets null ends in a stop, as the
    // test with "play_random_in_next_block" shows.
    NoteClipEventNode* getPreviousClipInBlock(NoteClipEventNode*) override { return nullptr; }
    NoteClipEventNode* getFirstClip() override { return nullptr; }
    NoteClipEventNode* getLastClip() override { return nullptr; }
    NoteClipEventNode* getRandomClip() override { return random; }
    NoteClipEventNode* getOtherClip(NoteClipEventNode*) override { return nullptr; }
    NoteClipEventNode* getRoundRobinClip(NoteClipEventNode*) override { return nullptr; }
    NoteClipEventNode* getFirstClipInBlock(NoteClipEventNode*) override { return nullptr; }
    NoteClipEventNode* getLastClipInBlock(NoteClipEventNode*) override { return nullptr; }
    // Gives no clip when asked about none, so a random choice in a block that doesn't exist stays
    // empty even if a test has set the random clip.
    NoteClipEventNode* getRandomClipInBlock(NoteClipEventNode* c) override { return c ? random : nullptr; }
    NoteClipEventNode* getOtherClipInBlock(NoteClipEventNode*) override { return nullptr; }
    NoteClipEventNode* getRoundRobinClipInBlock(NoteClipEventNode*) override { return nullptr; }
    NoteClipEventNode* getFirstClipInPreviousBlock(NoteClipEventNode*) override { return nullptr; }
    NoteClipEventNode* getRandomClipInPreviousBlock(NoteClipEventNode*) override { return nullptr; }
    NoteClipEventNode* getFirstClipInNextBlock(NoteClipEventNode*) override { return firstInNextBlock; }
    NoteClipEventNode* getFirstClipInOtherBlock(NoteClipEventNode*) override { return nullptr; }

    // Silent tracks write nothing (the lines would allocate).
    template <typename Line>
    void note(Line const& line) {
        // The check comes before the call, since calling the lambda is what builds the string.
        if (!silent)
            log.push_back(line());
    }
    std::string name(NoteClipEventNode const* clip) const {
        // A lookup with find() adds no entry for an unknown clip, which shows up as "?" in the
        // expected lines.
        auto found = names.find(clip);
        return found == names.end() ? "?" : found->second;
    }

    // Keyed by address and filled by the fixture's clip(). The null entry lets "no clip" print as
    // "none", which is how queue reports without a clip and the stop of a removed clip appear.
    std::map<NoteClipEventNode const*, std::string> names{{nullptr, "none"}};
    Lines log;
    bool silent = false;
    NoteClipEventNode* next = nullptr;
    NoteClipEventNode* random = nullptr;
    NoteClipEventNode* firstInNextBlock = nullptr;
    NoteClipEventNode* slotClip = nullptr;
    mvr::core::MatrixSlotNode* nextFreeSlot = nullptr;
    // Time left until the follow action in raw beat time units, or -1 while none is announced.
    engine::BeatTime untilFollowAction = -1;
};

// Drives one sequencer by hand, a quarter note per chunk. A test sets the initial state, queues
// requests between chunks and compares the events each chunk puts out; whatever is queued after
// chunk(q) can fire in chunk(q + 1) at the earliest.
class TrackSequencerTest : public componenttest::NodeChangeFixture {
protected:
    void SetUp() override {
        NodeChangeFixture::SetUp();
        // The document's launch quantisation is static and so shared by all tests; starting from
        // "bar" keeps a test independent of the one that ran before.
        mvr::core::MavroDocumentNode::setLaunchQuantization(5);
        sequencer = std::make_unique<TrackSequencerProcessor>(specification(), environment);
    }
    void TearDown() override {
        // The sequencer goes first because it was given pointers to the track and the clips; the
        // base fixture is taken down last, in the reverse order of SetUp().
        sequencer.reset();
        // Static settings outlive the fixture, so what a test changed is put back here even when
        // one of its expectations failed.
        mvr::core::MavroDocumentNode::setLaunchQuantization(5);
        mvr::core::MavroDocumentNode::setClipLauncherPostRecordingAction(0);
        mvr::core::MavroDocumentNode::setClipLauncherPostRecordingActionTime(0);
        NodeChangeFixture::TearDown();
    }

    // Creates a clip that the fixture owns for the rest of the test and registers its name for the
    // expected lines. The pointer returned must not be deleted by the caller.
    template <typename Node>
    NoteClipEventNode* clip(std::string const& name, ClipContent& content, Launch const& launch = {}) {
        auto node = clipNode<Node>(content, launch);
        // Taken before the move, after which the local unique_ptr is null.
        NoteClipEventNode* raw = node.get();
        clips.push_back(std::move(node));
        track.names[raw] = name;
        return raw;
    }

    // One chunk of one quarter note starting at quarter q, with its four sixteenth ticks in 4/4.
    Lines chunk(int q, bool transportStart = false, bool playing = true) {
        // Processing and reading belong together: the buffer holds the events of the latest chunk
        // only, so an unread chunk's events are gone after the next one.
        process(q, transportStart, playing);
        return out();
    }
    // Runs a chunk without reading its events, for callers that must not build strings. Of the
    // transport flags it sets playing and start/stop itself; a jump or recording flag set on
    // clock.context beforehand stays in force until the test clears it.
    void process(int q, bool transportStart = false, bool playing = true) {
        // The clock hands out its context as const, but the transport state has to be written into
        // it before the sequencer sees it.
        engine::Context* ctx = const_cast<engine::Context*>(clock.at(int64_t(q) * QUARTER));
        ctx->setIsPlaying(playing);
        ctx->setTransportStartAndStop(transportStart, false);
        for (int k = 0; k < 4; ++k) {
            // Beat time, then measure, beat and tick in 4/4. Quarter 6 is beat 2 of measure 1, and
            // its ticks are b24 to b27.
            engine::DetailedBeatTime at(int64_t(q) * QUARTER + k * TICK, q / 4, (unsigned short)(q % 4),
                                        (unsigned short)k);
            // Ticks lie 16 samples apart, so a quarter note and thus a chunk is 64 samples long.
            // The shift puts the whole samples above 32 fractional bits.
            ticks[size_t(k)] = engine::BeatTimeTick(engine::SampleTime(16 * k) << 32, at, 0.0f);
        }
        // A stopped transport passes no ticks, so no launch can be matched to the grid while it
        // stands still.
        ctx->setBeatTimeTicks(playing ? ticks : nullptr, playing ? 4 : 0);
        sequencer->processf(ctx);
        // Undoes the settings of this chunk, so that a test that calls processf() itself doesn't
        // start from old ticks or a leftover transport start.
        ctx->setBeatTimeTicks(nullptr, 0);
        ctx->setTransportStartAndStop(false, false);
        ctx->setIsPlaying(true);
    }
    Lines out() {
        // The cast relies on outport 0 being the event port; it is the only outport the processor
        // has.
        auto const* buffer = static_cast<engine::EventOutport*>(sequencer->getOutport(0))->getEventBuffer();
        Lines lines;
        for (unsigned i = 0; i < buffer->getCount(); ++i)
            lines.push_back(describe(*static_cast<ClipEvent const*>(buffer->getRecord(i))));
        return lines;
    }
    static std::string ticks16(int64_t beatTime) {
        // Whole sixteenths are printed as a small number, others raw with a "u". Negative values
        // work too: a position one tick before the play start gives "-1".
        return beatTime % TICK == 0 ? std::to_string(beatTime / TICK) : std::to_string(beatTime) + "u";
    }
    // Type, sample, beat time in sixteenths, then what is set: start, fades (raw units unless whole
    // sixteenths) and the clip.
    std::string describe(ClipEvent const& e) const {
        // Indexed by the event type, so the order has to match the type codes; entries without a
        // name print as "?".
        static char const* const names[] = {"StartClip",   "StopClip", "?",       "?",
                                            "?",           "StartArr", "StopArr", "AbortOverride",
                                            "JumpStopped", "StartRec", "StopRec", "Changed"};
        // Event times carry 8 fractional bits, so the shift leaves the whole sample within the
        // chunk: the last tick prints as "@48".
        std::string line = std::string(e.type >= 0 && e.type < 12 ? names[e.type] : "?") + " @" +
                           std::to_string(e.time >> 8) + " b" + ticks16(e.beatTime);
        // A clip start shows its position even at 0, other events only when it isn't. That is why
        // the arrangement starts as "StartArr @0 b0" but resumes as "StartArr @0 b16 p16".
        if (e.type == ClipEvent::START_CLIP || e.position != 0)
            line += " p" + ticks16(e.position);
        if (e.fadeDelay != 0)
            line += " delay" + ticks16(e.fadeDelay);
        if (e.fadeLength != 0)
            line += " fade" + ticks16(e.fadeLength);
        // Only clip starts and stops have a clip as their node, so the cast is kept to these two
        // types.
        if (e.type == ClipEvent::START_CLIP || e.type == ClipEvent::STOP_CLIP)
            line += " " + track.name(static_cast<NoteClipEventNode const*>(e.node));
        return line;
    }

    engine::ProcessorEnvironment environment;
    ChunkClock clock;
    // A member and not a local, because the context only borrows the pointer while the sequencer
    // processes.
    engine::BeatTimeTick ticks[4];
    FakeTrack track;
    std::vector<std::unique_ptr<NoteClipEventNode>> clips;
    // Declared last and therefore destroyed first, ahead of the track and the clips it was given,
    // should TearDown() not have done so already.
    std::unique_ptr<TrackSequencerProcessor> sequencer;
};

TEST(LauncherTimingTest, GridTestsInFourFourWithSixteenthTicks) {
    struct Row {
        int32_t q;
        char const* name;
        // Worked out from 9 measures of 16 ticks: all 144 pass when "off", "quarter" passes 9 * 4
        // = 36, and "bars_8" passes only measures 0 and 8.
        int expected; // ticks that pass among measures 0-8, 4 beats, 4 ticks each
    };
    // Counts the passing ticks and, if asked, lists their measures. A tick that passes anywhere
    // but on the first of a measure is listed as -1, so a comparison with plain measure numbers
    // fails on it.
    auto count = [](int32_t q, std::vector<int>* measures) {
        int passed = 0;
        for (int m = 0; m <= 8; ++m)
            for (unsigned short b = 0; b < 4; ++b)
                for (unsigned short t = 0; t < 4; ++t) {
                    // The beat time is 0 throughout, so the result can only come from measure,
                    // beat and tick.
                    engine::DetailedBeatTime d(0, m, b, t);
                    if (mvr::core::shouldTrigger(d, q)) {
                        ++passed;
                        if (measures && b == 0 && t == 0)
                            measures->push_back(m);
                        if (measures && (b != 0 || t != 0))
                            measures->push_back(-1);
                    }
                }
        return passed;
    };
    // Set here since this test runs without the fixture; the row for code 0 depends on it.
    mvr::core::MavroDocumentNode::setLaunchQuantization(5);
    Row const rows[] = {{1, "off", 144},       {2, "bars_8", 2},    {3, "bars_4", 3},       {4, "bars_2", 5},
                        {5, "bar", 9},         {6, "half", 18},     {7, "quarter", 36},     {8, "eight", 72},
                        {9, "sixteenth", 144}, {10, "beyond", 144}, {0, "default (bar)", 9}};
    for (Row const& row : rows)
        EXPECT_EQ(row.expected, count(row.q, nullptr)) << row.name;
    std::vector<int> measures;
    // The total of 3 alone would not show which measures passed.
    count(3, &measures);
    EXPECT_EQ((std::vector<int>{0, 4, 8}), measures);
    // "eight": ticks 0 and 2 of a beat.
    EXPECT_TRUE(mvr::core::shouldTrigger(engine::DetailedBeatTime(0, 1, 1, 2), 8));
    EXPECT_FALSE(mvr::core::shouldTrigger(engine::DetailedBeatTime(0, 1, 1, 3), 8));
    // "default" follows the document.
    mvr::core::MavroDocumentNode::setLaunchQuantization(7);
    // With the document on "quarter", code 0 must give the same 36 ticks as code 7.
    EXPECT_EQ(36, count(0, nullptr));
    // Restored by hand because no TearDown() does it for a plain TEST.
    mvr::core::MavroDocumentNode::setLaunchQuantization(5);
}

TEST(LauncherTimingTest, PostRecordingActionsArmTheirFollowActions) {
    // Pairs of post-recording action and follow action. Action 0 arms nothing (-1), the unknown 99
    // falls back to follow action 0, and 256 and 257 lie outside the range of codes the clips use
    // in these tests.
    std::pair<int32_t, int32_t> const rows[] = {{0, -1}, {1, 256}, {2, 257}, {3, 0}, {4, 1}, {5, 2}, {6, 7}, {99, 0}};
    for (auto [action, follow] : rows)
        EXPECT_EQ(follow, mvr::core::followActionForPostRecordingAction(action)) << action;
}

TEST_F(TrackSequencerTest, CrossfadeTimesBetweenClipKinds) {
    ClipContent content(0, 4);
    auto* audioA = clip<mvr::core::AudioNoteClipEventNode>("A", content);
    auto* audioB = clip<mvr::core::AudioNoteClipEventNode>("B", content);
    auto* notes = clip<mvr::core::InstrumentNoteClipEventNode>("N", content);
    // An audio clip fades against another audio clip and also against silence. A clip of notes on
    // either side makes it 0, and so does having no clip at all.
    EXPECT_EQ(FADE, mvr::core::getClipFadeTime(audioA, audioB));
    EXPECT_EQ(FADE, mvr::core::getClipFadeTime(audioA, nullptr));
    EXPECT_EQ(0, mvr::core::getClipFadeTime(audioA, notes));
    EXPECT_EQ(0, mvr::core::getClipFadeTime(notes, audioB));
    EXPECT_EQ(0, mvr::core::getClipFadeTime(nullptr, nullptr));
}

TEST_F(TrackSequencerTest, PortsAndTheInitialState) {
    EXPECT_EQ(1u, sequencer->numOutports());
    // An index past the last port gives null.
    EXPECT_EQ(nullptr, sequencer->getOutport(1));
    EXPECT_TRUE(sequencer->chooseProcessFunc(nullptr).hasFunction());
    // Before setInitialState() the sequencer is stopped; the flag passed there, not the transport,
    // puts it into the arrangement.
    EXPECT_EQ(TrackSequencerProcessor::STOPPED, sequencer->getMode());
    sequencer->setInitialState(&track, true, nullptr);
    EXPECT_EQ(TrackSequencerProcessor::ARRANGEMENT, sequencer->getMode());
    // Arming alone silences the arrangement during a recording; it takes the separate permission
    // to let it play on.
    sequencer->setArmed(true);
    EXPECT_FALSE(sequencer->shouldPlayArrangementWhileRecording());
    sequencer->setAllowPlaybackWhileRecording(true);
    EXPECT_TRUE(sequencer->shouldPlayArrangementWhileRecording());
}

// A playing audio clip, another queued on "bar": the crossfade starts on the last tick before the bar
// and the new clip's play start is reached on the bar; with clips of notes the launch is on the bar.
TEST_F(TrackSequencerTest, AudioLaunchCrossfadesFromTheLastTickBeforeTheBar) {
    ClipContent content(0, 0, 0, 16);
    auto* a = clip<mvr::core::AudioNoteClipEventNode>("A", content);
    auto* b = clip<mvr::core::AudioNoteClipEventNode>("B", content);
    // Clip A is current from the outset, so the transport start in chunk 0 launches it without any
    // request.
    sequencer->setInitialState(&track, false, a);
    EXPECT_EQ((Lines{"StartClip @0 b0 p0 A"}), chunk(0, true));
    sequencer->queueMatrixClipPlayback(b);
    // Drops the reports made so far, so that the log below holds just those of the launch.
    track.log.clear();
    EXPECT_EQ(Lines{}, chunk(1));
    EXPECT_EQ(Lines{}, chunk(2));
    // The start event sits on tick b15, while the fade must end on the bar at b16. Waiting TICK -
    // FADE and then fading for FADE fills exactly that one tick.
    std::string delay = std::to_string(TICK - FADE) + "u";
    std::string fade = std::to_string(FADE) + "u";
    // B starts at position -1, one tick ahead of its play start, and so reaches 0 exactly at b16.
    // The stop of A carries the same delay and fade so that both curves overlap.
    EXPECT_EQ((Lines{"StopClip @48 b15 delay" + delay + " fade" + fade + " A",
                     "StartClip @48 b15 p-1 delay" + delay + " fade" + fade + " B"}),
              chunk(3));
    // The order matters: the queue is reported empty before the launch is announced, and the
    // follow action of the new clip is reported after it, here a queued stop ("23 1").
    EXPECT_EQ((Lines{"22 none", "launched B", "22 none", "23 1", "25"}), track.log);
    EXPECT_EQ(b, sequencer->getCurrentClip());
    EXPECT_EQ(nullptr, sequencer->getQueuedAction());
}

TEST_F(TrackSequencerTest, NoteClipLaunchFiresOnTheBarItself) {
    ClipContent content(0, 0, 0, 16);
    auto* a = clip<mvr::core::InstrumentNoteClipEventNode>("A", content);
    auto* b = clip<mvr::core::InstrumentNoteClipEventNode>("B", content);
    sequencer->setInitialState(&track, false, a);
    chunk(0, true);
    sequencer->queueMatrixClipPlayback(b);
    // Chunk 3 holds the last tick before the bar, where audio clips would already start. Its being
    // empty shows that without a fade nothing is launched early.
    for (int q = 1; q < 4; ++q)
        EXPECT_EQ(Lines{}, chunk(q)) << q;
    EXPECT_EQ((Lines{"StopClip @0 b16 A", "StartClip @0 b16 p0 B"}), chunk(4));
}

TEST_F(TrackSequencerTest, ContinueImmediatelyFiresAtTheNextChunk) {
    ClipContent content(0, 4);
    // Quantisation 1 lets A start at the first tick after the request, so the test needn't wait
    // for a bar.
    auto* a = clip<mvr::core::InstrumentNoteClipEventNode>("A", content, {1});
    auto* b = clip<mvr::core::InstrumentNoteClipEventNode>("B", content, {5, mvr::core::CONTINUE_IMMEDIATELY});
    sequencer->setInitialState(&track, false, nullptr);
    chunk(0, true);
    sequencer->queueMatrixClipPlayback(a); // "off": at once
    EXPECT_EQ((Lines{"StartClip @0 b4 p0 A"}), chunk(1));
    // B has the "bar" quantisation, but continuing immediately overrides it: b8 is no bar line and
    // B starts there all the same.
    sequencer->queueMatrixClipPlayback(b);
    // B takes over A's phase: one quarter into the loop.
    EXPECT_EQ((Lines{"StopClip @0 b8 A", "StartClip @0 b8 p4 B"}), chunk(2));
}

// A loop switched on with no length counts as none: the continue launch takes the plain elapsed time
// and nothing divides by the length.
TEST_F(TrackSequencerTest, ALoopOfNoLengthContinuesFromThePlainElapsedTime) {
    // The last argument switches the loop on although its length, the second argument, is 0.
    ClipContent content(0, 0, 0, 16, true);
    auto* a = clip<mvr::core::InstrumentNoteClipEventNode>("A", content, {1});
    auto* b = clip<mvr::core::InstrumentNoteClipEventNode>("B", content, {5, mvr::core::CONTINUE_IMMEDIATELY});
    sequencer->setInitialState(&track, false, nullptr);
    chunk(0, true);
    sequencer->queueMatrixClipPlayback(a);
    EXPECT_EQ((Lines{"StartClip @0 b4 p0 A"}), chunk(1));
    sequencer->queueMatrixClipPlayback(b);
    // A started at b4, so 4 sixteenths have gone by at b8 and B enters at p4, with no wrap at a
    // loop end.
    EXPECT_EQ((Lines{"StopClip @0 b8 A", "StartClip @0 b8 p4 B"}), chunk(2));
    // No loop: its follow action ("stop") is due at its play stop.
    EXPECT_TRUE(sequencer->getFollowAction().isQueued());
}

// Loop start one beat after the play start, "bar", no crossfade: the shifted test passes one beat
// before the bar line and the clip enters there at its play start; queued within that last beat, it
// enters on the bar line at its loop start.
TEST_F(TrackSequencerTest, LoopStartReferencePlacesTheLoopStartOnTheBar) {
    // Loop start at beat 1 and a loop of 2 beats, with the play start at 0: the offset between the
    // two is the beat by which the test of the grid is shifted.
    ClipContent content(1, 2);
    Launch launch;
    launch.loopStartReference = true;
    auto* c = clip<mvr::core::InstrumentNoteClipEventNode>("C", content, launch);
    sequencer->setInitialState(&track, false, nullptr);
    chunk(0, true);
    sequencer->queueMatrixClipPlayback(c);
    EXPECT_EQ(Lines{}, chunk(1));
    EXPECT_EQ(Lines{}, chunk(2));
    // Entering at b12 with position 0 puts the loop start, 4 sixteenths on, at b16.
    EXPECT_EQ((Lines{"StartClip @0 b12 p0 C"}), chunk(3));

    // A null clip queues a stop. It follows the document's "bar" and so fires in chunk 4, which
    // begins on b16.
    sequencer->queueMatrixClipPlayback(nullptr);
    chunk(4);
    for (int q = 5; q < 8; ++q)
        chunk(q);
    // Queued after the chunk that holds b28, the shifted point for the bar at b32. That point has
    // passed, so the clip enters on the bar itself, already at its loop start of 4 sixteenths.
    sequencer->queueMatrixClipPlayback(c);
    EXPECT_EQ((Lines{"StartClip @0 b32 p4 C"}), chunk(8));
}

// The loop of the playing clip switched off: at the next beat the clip restarts where it is, with the
// audio crossfade, and the queued launch is dropped.
TEST_F(TrackSequencerTest, ChangingTheLoopOfThePlayingClipRestartsItInPlace) {
    // Has a loop of 4 beats and a play stop at 16, so the clip can still play on when its loop is
    // switched off.
    ClipContent content(0, 4, 0, 16);
    auto* a = clip<mvr::core::AudioNoteClipEventNode>("A", content, {1});
    auto* b = clip<mvr::core::AudioNoteClipEventNode>("B", content);
    sequencer->setInitialState(&track, false, nullptr);
    chunk(0, true);
    sequencer->queueMatrixClipPlayback(a);
    EXPECT_EQ((Lines{"StartClip @0 b4 p0 A"}), chunk(1));
    sequencer->queueMatrixClipPlayback(b);
    std::unique_ptr<engine::Arguments> off(engine::Arguments::createWithBool(false));
    content.node->getCueMarkerTimeline()->onMessage(mvr::core::CueMarkerTimelineNode::SET_LOOP_ENABLED, off.get());
    std::string fade = std::to_string(FADE) + "u";
    // A has played from b4 to b8, so it resumes at p4. The fades have no delay here, because they
    // begin on the beat and don't lead up to it.
    EXPECT_EQ((Lines{"StopClip @0 b8 fade" + fade + " A", "StartClip @0 b8 p4 fade" + fade + " A"}), chunk(2));
    EXPECT_EQ(nullptr, sequencer->getQueuedAction());
    // The restart keeps the reference at b4, where position 0 was; a new reference at b8 would
    // shift every later position by a quarter.
    EXPECT_EQ(QUARTER, sequencer->getLaunchReference());
    // Chunk 3 contains b15, where the crossfade to B would have begun. No event there proves that
    // the queued launch is gone.
    EXPECT_EQ(Lines{}, chunk(3));
}

// "default" and a queued stop take the document's launch quantisation, here "quarter".
TEST_F(TrackSequencerTest, DefaultQuantisationAndStopsFollowTheDocument) {
    mvr::core::MavroDocumentNode::setLaunchQuantization(7);
    ClipContent content(0, 4);
    auto* a = clip<mvr::core::InstrumentNoteClipEventNode>("A", content, {0});
    sequencer->setInitialState(&track, false, nullptr);
    chunk(0, true);
    sequencer->queueMatrixClipPlayback(a);
    // Beat 1 is no bar line, so starting at b4 shows that the clip's code 0 took "quarter" from
    // the document.
    EXPECT_EQ((Lines{"StartClip @0 b4 p0 A"}), chunk(1));
    sequencer->queueMatrixClipPlayback(nullptr);
    EXPECT_EQ((Lines{"StopClip @0 b8 A"}), chunk(2));
    EXPECT_EQ(TrackSequencerProcessor::STOPPED, sequencer->getMode());
}

TEST_F(TrackSequencerTest, SecondRequestReplacesTheFirstWithoutAReport) {
    ClipContent content(0, 4);
    auto* a = clip<mvr::core::InstrumentNoteClipEventNode>("A", content);
    auto* b = clip<mvr::core::InstrumentNoteClipEventNode>("B", content);
    sequencer->setInitialState(&track, false, nullptr);
    chunk(0, true);
    sequencer->queueMatrixClipPlayback(a);
    sequencer->queueMatrixClipPlayback(b);
    // Queueing reports nothing by itself; the reports come when a request is carried out.
    EXPECT_EQ(Lines{}, track.log);
    for (int q = 1; q < 4; ++q)
        chunk(q);
    // Only B starts. Had both requests been kept, A would show up on the same bar line.
    EXPECT_EQ((Lines{"StartClip @0 b16 p0 B"}), chunk(4));
    sequencer->queueMatrixClipPlayback(a);
    sequencer->abortQueue();
    EXPECT_EQ(nullptr, sequencer->getQueuedAction());
}

TEST_F(TrackSequencerTest, StopQueuedWhileStoppedRunsAtOnceAndALaunchWaits) {
    ClipContent content(0, 4);
    auto* a = clip<mvr::core::InstrumentNoteClipEventNode>("A", content, {1});
    sequencer->setInitialState(&track, false, a);
    sequencer->queueMatrixClipPlayback(nullptr);
    // The transport stands still, yet the stop is carried out. There is no event because A was set
    // as current but had never started to sound.
    EXPECT_EQ(Lines{}, chunk(0, false, false));
    EXPECT_EQ(TrackSequencerProcessor::STOPPED, sequencer->getMode());
    EXPECT_EQ((Lines{"22 none", "launched none", "25"}), track.log);
    EXPECT_EQ(nullptr, sequencer->getQueuedAction());

    sequencer->queueMatrixClipPlayback(a);
    // A launch needs a tick to start on, so it stays queued while the transport is stopped, even
    // with the quantisation "off".
    chunk(1, false, false);
    EXPECT_NE(nullptr, sequencer->getQueuedAction());
    EXPECT_EQ((Lines{"StartClip @0 b8 p0 A"}), chunk(2, true));
}

TEST_F(TrackSequencerTest, FollowActionDueTimes) {
    struct Row {
        char const* name;
        double loopLength;
        double playStop;
        double delay;
        // Whether a follow action is still queued at the end of the launch chunk; the countdown is
        // compared only if so.
        bool queued;
        // The time from launch to follow action. A clip without a loop acts at its play stop or at
        // the delay, whichever is earlier; a looping clip goes by the delay alone, even past the
        // play stop, and gets nothing for a delay of 0.
        int64_t countdown;
        Lines chunk;
    };
    Row const rows[] = {
        {"no loop delay 0", 0, 2, 0, true, 2 * QUARTER, {"StartClip @0 b4 p0 no loop delay 0"}},
        // A quarter beat at least: the clip stops one tick after its start.
        {"stop at 0", 0, 0, 0, false, 0, {"StartClip @0 b4 p0 stop at 0", "StopClip @16 b5 stop at 0"}},
        {"loop delay 0", 4, 2, 0, false, 0, {"StartClip @0 b4 p0 loop delay 0"}},
        {"loop delay 3", 4, 2, 3, true, 3 * QUARTER, {"StartClip @0 b4 p0 loop delay 3"}},
        {"delay past the end", 0, 2, 3, true, 2 * QUARTER, {"StartClip @0 b4 p0 delay past the end"}},
    };
    for (Row const& row : rows) {
        ClipContent content(0, row.loopLength, 0, row.playStop);
        Launch launch;
        launch.quantization = 1;
        // Follow action 3 asks the track for the next clip. None is set here, so the due action
        // ends as a stop, which the row "stop at 0" shows within the launch chunk.
        launch.followAction = 3;
        launch.followDelay = row.delay;
        auto* c = clip<mvr::core::InstrumentNoteClipEventNode>(row.name, content, launch);
        // A new sequencer for each row, as the mode, current clip and follow action of the
        // previous row would otherwise carry over.
        sequencer = std::make_unique<TrackSequencerProcessor>(specification(), environment);
        sequencer->setInitialState(&track, false, nullptr);
        chunk(0, true);
        sequencer->queueMatrixClipPlayback(c);
        EXPECT_EQ(row.chunk, chunk(1)) << row.name;
        EXPECT_EQ(row.queued, sequencer->getFollowAction().isQueued()) << row.name;
        // A quarter note has gone by since the launch at the chunk's start.
        if (row.queued) {
            EXPECT_EQ(row.countdown - QUARTER, sequencer->getFollowAction().countdownTime) << row.name;
        }
    }
}

TEST_F(TrackSequencerTest, FollowActionLaunchesTheNextClipWhenItsTimeIsUp) {
    ClipContent first(0, 0, 0, 2);
    ClipContent second(0, 4);
    Launch launch;
    launch.quantization = 1;
    launch.followAction = 3; // "play_next"
    auto* a = clip<mvr::core::InstrumentNoteClipEventNode>("A", first, launch);
    auto* b = clip<mvr::core::InstrumentNoteClipEventNode>("B", second);
    // Set before the launch, because the next clip is chosen when A starts and not when its time
    // is up: the log below names B in the launch chunk.
    track.next = b;
    sequencer->setInitialState(&track, false, nullptr);
    chunk(0, true);
    sequencer->queueMatrixClipPlayback(a);
    track.log.clear();
    EXPECT_EQ((Lines{"StartClip @0 b4 p0 A"}), chunk(1));
    EXPECT_EQ((Lines{"22 none", "launched A", "22 B", "25"}), track.log);
    // The play stop is 2 beats after the launch at b4, and chunk 1 has used up one of them.
    EXPECT_EQ(QUARTER, track.untilFollowAction);
    EXPECT_EQ(Lines{}, chunk(2));
    // B is set to "bar", but a follow action doesn't wait for the grid: it fires when due, at b4 +
    // 8 = b12.
    EXPECT_EQ((Lines{"StopClip @0 b12 A", "StartClip @0 b12 p0 B"}), chunk(3));
    EXPECT_EQ(b, sequencer->getCurrentClip());
    EXPECT_EQ(a, sequencer->getPreviousClip());
    // B loops and has no delay, so it gets no follow action and the announced time is cleared.
    EXPECT_FALSE(sequencer->getFollowAction().isQueued());
    EXPECT_EQ(-1, track.untilFollowAction);
}

TEST_F(TrackSequencerTest, FollowActionToNoClipStopsAndAReturnGoesBackToTheArrangement) {
    ClipContent content(0, 0, 0, 1);
    Launch toNextBlock;
    toNextBlock.quantization = 1;
    toNextBlock.followAction = 18; // "play_random_in_next_block", no next block
    auto* a = clip<mvr::core::InstrumentNoteClipEventNode>("A", content, toNextBlock);
    sequencer->setInitialState(&track, false, nullptr);
    chunk(0, true);
    sequencer->queueMatrixClipPlayback(a);
    chunk(1);
    // One beat after the launch at b4 the action is due; without a target it comes down to a stop.
    EXPECT_EQ((Lines{"StopClip @0 b8 A"}), chunk(2));
    EXPECT_EQ(TrackSequencerProcessor::STOPPED, sequencer->getMode());

    Launch back = toNextBlock;
    // Follow action 1 returns to the arrangement. The log shows it as "24 1" in place of the
    // queued stop.
    back.followAction = 1;
    auto* r = clip<mvr::core::InstrumentNoteClipEventNode>("R", content, back);
    sequencer->queueMatrixClipPlayback(r);
    track.log.clear();
    chunk(3);
    EXPECT_EQ((Lines{"22 none", "launched R", "22 none", "24 1", "25"}), track.log);
    // The arrangement resumes at the transport's own position, b16, and not where it was left. The
    // order is fixed: clip off, arrangement on, override ended.
    EXPECT_EQ((Lines{"StopClip @0 b16 R", "StartArr @0 b16 p16", "AbortOverride @0 b16"}), chunk(4));
    EXPECT_EQ(TrackSequencerProcessor::ARRANGEMENT, sequencer->getMode());
}

TEST_F(TrackSequencerTest, TransportJumpsInTheArrangement) {
    sequencer->setInitialState(&track, true, nullptr);
    EXPECT_EQ((Lines{"StartArr @0 b0"}), chunk(0, true));
    // The same context that process() works with, so flags set here apply to the next chunk.
    engine::Context* ctx = &clock.context;
    ctx->setTransportJumped(true);
    // The sample within the chunk, the beat time left and the beat time reached. The stop is
    // stamped with the old time, b3, and the start with the new one, b40, both at sample 8.
    ctx->setTransportJumpedAt(8, 3 * TICK, 40 * TICK);
    Lines playing = chunk(1);
    EXPECT_EQ((Lines{"StopArr @8 b3", "StartArr @8 b40 p40"}), playing);
    ctx->setTransportJumped(false);
    ctx->setTransportStartAndStop(false, true);
    ctx->setIsPlaying(false);
    // Called directly because process() always clears the transport stop flag. The clock still
    // stands at quarter 1, hence b4.
    sequencer->processf(ctx);
    EXPECT_EQ((Lines{"StopArr @0 b4"}), out());
    ctx->setTransportStartAndStop(false, false);
    ctx->setTransportJumped(true);
    // While stopped, a jump starts and stops nothing; it is passed on as an event with the new
    // position.
    EXPECT_EQ((Lines{"JumpStopped @0 b8 p8"}), chunk(2, false, false));
    ctx->setTransportJumped(false);
}

TEST_F(TrackSequencerTest, RemovingThePlayingClipStopsAtTheNextChunk) {
    ClipContent content(0, 4);
    auto* a = clip<mvr::core::InstrumentNoteClipEventNode>("A", content);
    auto* b = clip<mvr::core::InstrumentNoteClipEventNode>("B", content);
    sequencer->setInitialState(&track, false, a);
    chunk(0, true);
    sequencer->queueMatrixClipPlayback(b);
    // Removing a clip that is merely queued drops the request and leaves the playing clip alone.
    sequencer->purgeClipFromSequencer(b);
    EXPECT_EQ(nullptr, sequencer->getQueuedAction());
    sequencer->queueMatrixClipPlayback(b);
    track.log.clear();
    // Removing the playing clip also drops the launch of B queued behind it. The report comes at
    // once, but the stop event has to wait for the next chunk.
    sequencer->purgeClipFromSequencer(a);
    EXPECT_EQ(nullptr, sequencer->getQueuedAction());
    EXPECT_EQ((Lines{"22 none"}), track.log);
    // The clip is gone by then, so the event carries no clip. It fires on b4 without waiting for a
    // bar.
    EXPECT_EQ((Lines{"StopClip @0 b4 none"}), chunk(1));
    EXPECT_EQ(TrackSequencerProcessor::STOPPED, sequencer->getMode());
    EXPECT_EQ(nullptr, sequencer->getCurrentClip());
}

TEST_F(TrackSequencerTest, TransportStopAndRestartRelaunchFromTheLaunchReference) {
    ClipContent content(0, 16);
    auto* a = clip<mvr::core::InstrumentNoteClipEventNode>("A", content, {1});
    sequencer->setInitialState(&track, false, nullptr);
    chunk(0, true);
    sequencer->queueMatrixClipPlayback(a);
    EXPECT_EQ((Lines{"StartClip @0 b4 p0 A"}), chunk(1));
    engine::Context* ctx = &clock.context;
    ctx->setTransportStartAndStop(false, true);
    ctx->setIsPlaying(false);
    sequencer->processf(ctx);
    // The clip stops sounding but stays current with its launch reference, which is what the
    // restart below builds on.
    EXPECT_EQ((Lines{"StopClip @0 b4 A"}), out());
    // Started again two quarters later: two quarters since the launch.
    EXPECT_EQ((Lines{"StartClip @0 b12 p8 A"}), chunk(3, true));
}

TEST_F(TrackSequencerTest, SlotRecordingWithAPostRecordingActionAndLaunchFromABeatPosition) {
    ClipContent content(0, 0, 0, 8);
    auto* a = clip<mvr::core::InstrumentNoteClipEventNode>("A", content, {1});
    // The slot is only an address to pass around and compare; it points at an int, so nothing may
    // access it as a slot.
    int slotStandIn = 0;
    auto* slot = reinterpret_cast<mvr::core::MatrixSlotNode*>(&slotStandIn);
    mvr::core::MavroDocumentNode::setClipLauncherPostRecordingAction(1); // "play_recorded"
    mvr::core::MavroDocumentNode::setClipLauncherPostRecordingActionTime(2.0);
    // What the track gives when asked for the recorded clip of the slot, so "play_recorded" has
    // something to launch.
    track.slotClip = a;
    sequencer->setInitialState(&track, false, nullptr);
    chunk(0, true);
    sequencer->queueMatrixSlotRecord(slot);
    for (int q = 1; q < 4; ++q)
        EXPECT_EQ(Lines{}, chunk(q));
    // A slot recording waits for the document's "bar", just like a launch.
    EXPECT_EQ((Lines{"StartRec @0 b16"}), chunk(4));
    EXPECT_EQ(TrackSequencerProcessor::SLOT_RECORDING, sequencer->getMode());
    EXPECT_EQ(slot, sequencer->getRecordingSlot());
    chunk(5);
    // Recording ran from b16 for the 2 beats set above, so it ends at b24, and A starts at the
    // same sample.
    EXPECT_EQ((Lines{"StopRec @0 b24", "StartClip @0 b24 p0 A"}), chunk(6));
    EXPECT_EQ(nullptr, sequencer->getRecordingSlot());
    // Launched while recording: no follow action for the recorded clip.
    EXPECT_FALSE(sequencer->getFollowAction().isQueued());

    // From a beat position, unquantised: position 2 beats is reached now.
    sequencer->queueLaunchClipFromBeatTime(a, 2 * QUARTER, false);
    EXPECT_EQ((Lines{"StopClip @0 b28 A", "StartClip @0 b28 p8 A"}), chunk(7));
}

TEST_F(TrackSequencerTest, ArmedRecordingStopsAndRestartsTheArrangement) {
    sequencer->setInitialState(&track, true, nullptr);
    // Armed, but without permission to play back during a recording, so the arrangement has to
    // give way.
    sequencer->setArmed(true);
    EXPECT_EQ((Lines{"StartArr @0 b0"}), chunk(0, true));
    engine::Context* ctx = &clock.context;
    ctx->setIsRecording(true);
    ctx->setRecordingWasStartedAt(16);
    // The start of the recording is given as a sample in the chunk: 16 samples into quarter 1 is
    // one tick after b4, so b5.
    EXPECT_EQ((Lines{"StopArr @16 b5"}), chunk(1));
    // -1 means that no recording starts in this chunk. Without the reset the context would
    // announce the same start again.
    ctx->setRecordingWasStartedAt(-1);
    EXPECT_EQ(Lines{}, chunk(2));
    ctx->setIsRecording(false);
    ctx->setRecordingWasStoppedAt(32);
    // Sample 32 of quarter 3 is two ticks after b12. The arrangement comes back at the transport's
    // position, b14.
    EXPECT_EQ((Lines{"StartArr @32 b14 p14"}), chunk(3));
    ctx->setRecordingWasStoppedAt(-1);
    // Playback while recording allowed: the arrangement plays on.
    sequencer->setAllowPlaybackWhileRecording(true);
    ctx->setIsRecording(true);
    ctx->setRecordingWasStartedAt(0);
    EXPECT_EQ(Lines{}, chunk(4));
    ctx->setRecordingWasStartedAt(-1);
    ctx->setIsRecording(false);
}

TEST_F(TrackSequencerTest, RecordingMovesOnToTheNextFreeSlotThenStops) {
    // Two separate variables give two distinct addresses, so the test can tell the slots apart.
    int first = 0, second = 0;
    auto* slot1 = reinterpret_cast<mvr::core::MatrixSlotNode*>(&first);
    auto* slot2 = reinterpret_cast<mvr::core::MatrixSlotNode*>(&second);
    mvr::core::MavroDocumentNode::setClipLauncherPostRecordingAction(2); // "record_next_free_slot"
    mvr::core::MavroDocumentNode::setClipLauncherPostRecordingActionTime(1.0);
    // The track is asked again at each move, so changing this between chunks decides whether the
    // recording goes on.
    track.nextFreeSlot = slot2;
    sequencer->setInitialState(&track, false, nullptr);
    chunk(0, true);
    sequencer->queueMatrixSlotRecord(slot1);
    for (int q = 1; q < 4; ++q)
        chunk(q);
    EXPECT_EQ((Lines{"StartRec @0 b16"}), chunk(4));
    // After 1 beat the recording moves on without a gap: the stop and the new start share the same
    // tick.
    EXPECT_EQ((Lines{"StopRec @0 b20", "StartRec @0 b20"}), chunk(5));
    EXPECT_EQ(slot2, sequencer->getRecordingSlot());
    // With no free slot left, the next move can only end the recording, and nothing remains armed.
    track.nextFreeSlot = nullptr;
    EXPECT_EQ((Lines{"StopRec @0 b24"}), chunk(6));
    EXPECT_EQ(TrackSequencerProcessor::STOPPED, sequencer->getMode());
    EXPECT_FALSE(sequencer->getFollowAction().isQueued());
}

TEST_F(TrackSequencerTest, RemovingTheFollowActionTargetChoosesAgain) {
    // A play stop at 8 beats keeps A's follow action pending for the whole test.
    ClipContent content(0, 0, 0, 8);
    Launch launch;
    launch.quantization = 1;
    launch.followAction = 3;
    auto* a = clip<mvr::core::InstrumentNoteClipEventNode>("A", content, launch);
    auto* b = clip<mvr::core::InstrumentNoteClipEventNode>("B", content);
    auto* c = clip<mvr::core::InstrumentNoteClipEventNode>("C", content);
    track.next = b;
    sequencer->setInitialState(&track, false, nullptr);
    chunk(0, true);
    sequencer->queueMatrixClipPlayback(a);
    chunk(1);
    EXPECT_EQ(b, sequencer->getFollowAction().nextClip);
    // A queued launch of another clip stays.
    sequencer->queueMatrixClipPlayback(c);
    // Changed before the purge, since that is when the track is asked again. The log then shows
    // the new target, C.
    track.next = c;
    track.log.clear();
    sequencer->purgeClipFromSequencer(b);
    EXPECT_EQ((Lines{"22 C"}), track.log);
    EXPECT_EQ(c, sequencer->getFollowAction().nextClip);
    // Only requests for the removed clip are dropped; C was queued by a launch of its own.
    EXPECT_NE(nullptr, sequencer->getQueuedAction());
}

// Follow actions that relaunch their clip, queued launches, stops and purges: nothing allocates.
TEST_F(TrackSequencerTest, LaunchingAndFollowActionsAllocateNothing) {
    ClipContent content(0, 0, 0, 1);
    Launch launch;
    // Code 8 is "eight" in the table above, so queued launches find a passing tick in every chunk.
    launch.quantization = 8;
    launch.followAction = 3;
    auto* a = clip<mvr::core::AudioNoteClipEventNode>("A", content, launch);
    auto* b = clip<mvr::core::AudioNoteClipEventNode>("B", content, launch);
    track.next = a;
    // Set before anything runs, since the log lines would count as allocations of the sequencer.
    track.silent = true;
    sequencer->setInitialState(&track, false, nullptr);
    // The transport start and the first launch run before counting begins. process() is used in
    // place of chunk(), whose strings would allocate.
    process(0, true);
    sequencer->queueMatrixClipPlayback(a);
    process(1);
    enginetest::startCountingAllocations();
    for (int q = 2; q < 40; ++q) {
        // Mixes manual requests into the follow actions that fire on each beat: A at 7, 21 and 35,
        // B at 14 and 28.
        if (q % 7 == 0)
            sequencer->queueMatrixClipPlayback(q % 2 ? a : b);
        if (q % 11 == 0)
            sequencer->queueLaunchClipFromBeatTime(b, QUARTER, true);
        // B may be queued again later, at 33; the purge removes it from the sequencer only, and
        // the fixture still owns it.
        if (q == 30)
            sequencer->purgeClipFromSequencer(b);
        process(q);
    }
    // Counting ends before the expectations, so that nothing they allocate is included.
    long const allocations = enginetest::stopCountingAllocations();
    EXPECT_EQ(0, allocations);
    // Shows that clips were still being launched at the end, so the zero above isn't that of an
    // idle sequencer.
    EXPECT_TRUE(sequencer->getFollowAction().isQueued());
}

TEST_F(TrackSequencerTest, TheProcessorCreatorMakesALauncher) {
    engine::ProcessorSpecification const spec(engine::processorCreator<TrackSequencerProcessor>(), engine::PortList(),
                                              engine::PortList(), 0);
    // The caller owns the instance. The dynamic_cast tests its real type, which the returned base
    // pointer alone wouldn't reveal.
    std::unique_ptr<engine::Processor> created(spec.createInstance(environment));
    EXPECT_NE(nullptr, dynamic_cast<TrackSequencerProcessor*>(created.get()));
}

} // namespace
