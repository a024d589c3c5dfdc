// What the clip sequencer sends for clip commands: starts with their folded position and fade-in end,
// stops now or after a fade, loop passes at the content's loop end (early for audio with an overlap),
// the audio clip of a second start on layer 1, and arrangement playback of the track's clip timeline.
#include "model-gen/mavro_core/ClipCueMarkerTimelineClass.h"
#include "model-gen/mavro_core/CueMarkerTimelineClass.h"
#include "model-gen/mavro_core/InstrumentNoteClipContentTimelineClass.h"
#include "model-gen/mavro_core/LoopRegionClass.h"
#include "model-gen/mavro_core/NoteClipEventTimelineClass.h"
#include "model-gen/mavro_core/StartMarkerBase.h"
#include "model-gen/mavro_core/StartMarkerClass.h"
#include "model-gen/mavro_core/TopLevelTimelineClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/SequencerTestSupport.h"
#include "src/main/cpp/core/ProcessorEnvironment.h"
#include "src/main/cpp/core/ProcessorSpecification.h"
#include "src/main/model-cpp/sequencer/ClipSequencerProcessor.h"
#include "src/main/model-cpp/timeline/ClipContentTimelineNode.h"
#include "src/main/model-cpp/timeline/ClipCueMarkerTimelineNode.h"
#include "src/main/model-cpp/timeline/ClipCueMarkerTimeline.h"
#include "src/main/model-cpp/timeline/AudioNoteClipEventNode.h"
#include "src/main/model-cpp/timeline/InstrumentNoteClipEventNode.h"
#include "src/main/model-cpp/timeline/ClipEventTimelineNode.h"
#include "src/main/model-cpp/timeline/InstrumentNoteClipContentTimeline.h"
#include "src/main/model-cpp/timeline/LoopRegion.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using componenttest::make;
using engine::ClipEvent;
using mvr::core::ClipSequencerProcessor;
using Lines = std::vector<std::string>;
using namespace sequencertest;

// Beat times print as whole steps. A QUARTER is 64 steps and a chunk covers one QUARTER at one
// step per sample, so sample 16 of the chunk starting at QUARTER prints as b80. The division
// truncates, so a difference smaller than a step is invisible here; tests that need exact values
// read the record instead.
std::string steps(int64_t beatTime) {
    return std::to_string(beatTime / STEP);
}

// The event type is the index into this table, so the names must stay in the numeric order of the
// ClipEvent types. A new type needs its name here and a higher bound in the return line; a value
// outside the bound prints as "?" instead of reading past the array.
char const* typeName(int32_t type) {
    static char const* const names[] = {"StartClip",   "StopClip",         "StartClipLoop",     "StopClipLoop",
                                        "ClipLooped",  "StartArrangement", "StopArrangement",   "Abort",
                                        "Jump",        "StartRecording",   "StopRecording",     "ContentChanged",
                                        "FadeInEnd",   "FadeOutStart"};
    return type >= 0 && type < 14 ? names[type] : "?";
}

// One line per event: type, layer, sample, beat and the positions, fades and flags that are set.
std::string describe(ClipEvent const& e) {
    // The shift drops the 8 fraction bits of the sample time, so the number after @ is the whole
    // sample within the chunk, while the number after b counts from beat time zero.
    std::string line = std::string(typeName(e.type)) + " L" + std::to_string(e.layer) + " @" +
                       std::to_string(e.time >> 8) + " b" + steps(e.beatTime);
    // Fields that are zero are left out, so an expected line such as "StartClip L0 @8 b8" also
    // states that position, auxiliary position and fade length are below visibility as zero and
    // that no flag is set. The fade delay, node, time signature and deferAudioStop are not printed
    // at all.
    if (e.position != 0)
        line += " p" + steps(e.position);
    if (e.auxPosition != 0)
        line += " aux" + steps(e.auxPosition);
    if (e.fadeLength != 0)
        line += " fade" + steps(e.fadeLength);
    if (e.isLoopRestart)
        line += " restart";
    if (e.isArrangement)
        line += " arr";
    return line;
}

// Being a function-local static, the specification is built on first use and outlives the
// sequencers that the fixtures build from it.
engine::ProcessorSpecification const& specification() {
    static engine::ProcessorSpecification const spec(engine::ProcessorCreator(), engine::PortList(),
                                                     engine::PortList(), 0);
    return spec;
}

// A clip's content with a loop (none when the length is 0) and a play start.
class Content {
public:
    // Times are in beats, so a loop length of 0.75 is 48 steps. The region and start marker are
    // attached to the cue timeline, that to the content timeline, and the node is made last, from
    // a timeline that already has its markers.
    Content(double loopStart, double loopLength, double playStart = 0.0) {
        region = make<mvr::core::LoopRegion>(mvr::core::LoopRegionClass::getInstance());
        region->doSetTime(loopStart);
        region->doSetDuration(loopLength);
        start = make<mvr::core::StartMarkerBase>(mvr::core::StartMarkerClass::getInstance());
        start->doSetTime(playStart);
        cues = make<mvr::core::ClipCueMarkerTimeline>(mvr::core::ClipCueMarkerTimelineClass::getInstance());
        mvr::core::CueMarkerTimelineClass::getInstance()->getLoopRegionRelationshipDefinition()->initValue(
            cues.get(), region.get());
        mvr::core::ClipCueMarkerTimelineClass::getInstance()->getStartMarkerRelationshipDefinition()->initValue(
            cues.get(), start.get());
        // The region exists even for length 0; this flag is what tells a content without a loop
        // from one with a loop.
        cues->doSetIsLoopEnabled(loopLength > 0);
        timeline = make<mvr::core::InstrumentNoteClipContentTimeline>(
            mvr::core::InstrumentNoteClipContentTimelineClass::getInstance());
        mvr::core::TopLevelTimelineClass::getInstance()->getCueMarkerTimelineRelationshipDefinition()->initValue(
            timeline.get(), cues.get());
        node = std::make_unique<mvr::core::ClipContentTimelineNode>(timeline.get());
    }

    // Members are destroyed in reverse order, so the node goes before the timeline it was made
    // from. Keep it declared last.
    SmartPtr<mvr::core::LoopRegion> region;
    SmartPtr<mvr::core::StartMarkerBase> start;
    SmartPtr<mvr::core::ClipCueMarkerTimeline> cues;
    SmartPtr<mvr::core::InstrumentNoteClipContentTimeline> timeline;
    std::unique_ptr<mvr::core::ClipContentTimelineNode> node;
};

// Time and length are in beats. The clip receives a bare pointer to the content's node, so the
// Content has to outlive the clip; the tests declare it first.
template <typename Node>
std::unique_ptr<Node> clipNode(Content& content, double time = 0.0, double length = 4.0) {
    auto node = std::make_unique<Node>(nullptr);
    node->setTime(mvr::core::EventNode::beatsToBeatTime(time));
    node->setDuration(mvr::core::EventNode::beatsToBeatTime(length));
    node->updateEffectiveStartTime();
    node->setClipContentTimeline(content.node.get());
    return node;
}

// Each test gets a fresh sequencer with its own clock and command port. The sequencer keeps its
// playing clips from one chunk to the next, so the order of chunk calls is part of every scenario,
// and a test that wants a free layer has to stop the clip first.
class ClipSequencerTest : public componenttest::NodeChangeFixture {
protected:
    void SetUp() override {
        NodeChangeFixture::SetUp();
        sequencer = std::make_unique<ClipSequencerProcessor>(specification(), environment);
        // The port is connected once and stays connected; chunk only changes its contents.
        sequencer->connectInport(0, &commands.outport);
    }
    void TearDown() override {
        // The sequencer goes first, while the command port it is connected to, the environment and
        // the base fixture's state still exist.
        sequencer.reset();
        NodeChangeFixture::TearDown();
    }

    // One chunk starting at beat time start with these commands, whose beat times count from it.
    Lines chunk(int64_t start, std::vector<ClipEvent> const& input = {}) {
        // Without the clear, the commands of the previous chunk would be delivered again.
        commands.clear();
        // The loop copies each event because its beat time is shifted. A stop at sample 8 carries
        // beat time 8 steps; in the chunk at 3 * QUARTER that becomes 200. The sample time is not
        // shifted, since it counts from the start of the chunk.
        for (ClipEvent event : input) {
            event.beatTime += start;
            commands.add(event);
        }
        sequencer->processf(clock.at(start));
        // Only port 0 is returned. The audio flag on port 1 and the loop notices on port 2 have to
        // be read before the next call, because the buffers then hold the events of that later
        // chunk.
        return out(0);
    }
    // The casts are unchecked, so this fits only ports that carry ClipEvent records, here 0 and 2.
    // Port 1 carries BoolEvent records and is read by audioFlags.
    Lines out(unsigned port) {
        auto const* buffer = static_cast<engine::EventOutport*>(sequencer->getOutport(port))->getEventBuffer();
        Lines lines;
        for (unsigned i = 0; i < buffer->getCount(); ++i)
            lines.push_back(describe(*static_cast<ClipEvent const*>(buffer->getRecord(i))));
        return lines;
    }
    // Returns pairs of time and value. The entry at INT32_MIN is the value in force as the chunk
    // begins; later entries are the changes inside the chunk, at their sample times.
    std::vector<std::pair<int32_t, bool>> audioFlags() {
        auto const* buffer = static_cast<engine::EventOutport*>(sequencer->getOutport(1))->getEventBuffer();
        std::vector<std::pair<int32_t, bool>> flags;
        for (unsigned i = 0; i < buffer->getCount(); ++i) {
            auto const* event = static_cast<engine::BoolEvent const*>(buffer->getRecord(i));
            flags.emplace_back(event->time, event->value);
        }
        return flags;
    }
    // The sample counts within the chunk and the beat time is made from it, which chunk then
    // shifts. The position is passed as given, because folding it into the loop is the sequencer's
    // work.
    static ClipEvent start(mvr::core::ClipEventNode* clip, int sample, int64_t position = 0, int64_t fadeDelay = 0,
                           int64_t fadeLength = 0) {
        ClipEvent event = command(ClipEvent::START_CLIP, sampleTime(sample), int64_t(sample) * STEP);
        event.node = clip;
        event.position = position;
        event.fadeDelay = fadeDelay;
        event.fadeLength = fadeLength;
        return event;
    }
    // A stop names no clip: the sequencer decides which layer it ends.
    static ClipEvent stop(int sample, int64_t fadeDelay = 0, int64_t fadeLength = 0) {
        ClipEvent event = command(ClipEvent::STOP_CLIP, sampleTime(sample), int64_t(sample) * STEP);
        event.fadeDelay = fadeDelay;
        event.fadeLength = fadeLength;
        return event;
    }

    engine::ProcessorEnvironment environment;
    ChunkClock clock;
    CommandPort commands;
    std::unique_ptr<ClipSequencerProcessor> sequencer;
};

TEST_F(ClipSequencerTest, PortsAndTheInitialAudioFlag) {
    EXPECT_EQ(3u, sequencer->numOutports());
    EXPECT_EQ(1u, sequencer->numInports());
    EXPECT_EQ(nullptr, sequencer->getOutport(3));
    // Before a chunk has run, the port already holds its starting value, false, so a reader finds
    // an entry from the beginning.
    EXPECT_EQ((std::vector<std::pair<int32_t, bool>>{{INT32_MIN, false}}), audioFlags());
    EXPECT_TRUE(sequencer->chooseProcessFunc(nullptr).hasFunction());
    // Nodes make it through its creator.
    engine::ProcessorSpecification const spec(engine::processorCreator<ClipSequencerProcessor>(), engine::PortList(),
                                              engine::PortList(), 0);
    std::unique_ptr<engine::Processor> created(spec.createInstance(environment));
    EXPECT_NE(nullptr, dynamic_cast<ClipSequencerProcessor*>(created.get()));
}

TEST_F(ClipSequencerTest, AStartSendsItsFadeInEndAtOnceOrAfterTheFade) {
    Content content(0.0, 0.0);
    auto clip = clipNode<mvr::core::InstrumentNoteClipEventNode>(content);
    struct Case {
        int64_t fadeDelay, fadeLength;
        Lines expected;
    };
    // In the last case the fade begins 8 steps after the start, at 16, and takes 8 steps, so it
    // ends at 24 like the fade of 16 steps above it. The delay itself does not print; it shows
    // only in the time of FadeInEnd, whose p16 is the distance played since the start.
    std::vector<Case> const cases = {
        {0, 0, {"StartClip L0 @8 b8", "FadeInEnd L0 @8 b8"}},
        {0, QUARTER / 4, {"StartClip L0 @8 b8 fade16", "FadeInEnd L0 @24 b24 p16"}},
        {QUARTER / 8, QUARTER / 8, {"StartClip L0 @8 b8 fade8", "FadeInEnd L0 @24 b24 p16"}},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(c.expected, chunk(0, {start(clip.get(), 8, 0, c.fadeDelay, c.fadeLength)})) << c.fadeLength;
        // Frees layer 0, so that the next case starts from the same state although the clock goes
        // back to 0.
        chunk(QUARTER, {stop(0)});
    }
    // The last chunk held only a stop, so a count of 1 shows that the events of earlier chunks do
    // not pile up in the buffer.
    auto const* first = static_cast<engine::EventOutport*>(sequencer->getOutport(0))->getEventBuffer();
    EXPECT_EQ(1u, first->getCount());
}

TEST_F(ClipSequencerTest, TheStartClipRecordCarriesItsFields) {
    Content content(0.0, 0.0);
    auto clip = clipNode<mvr::core::InstrumentNoteClipEventNode>(content);
    chunk(0, {start(clip.get(), 8, QUARTER / 2, 0, QUARTER)});
    // Reads the record itself, since describe leaves out the node, the time signature and
    // deferAudioStop and rounds times to whole steps.
    auto const* record = static_cast<engine::EventOutport*>(sequencer->getOutport(0))->getEventAt<ClipEvent>(0);
    EXPECT_EQ(ClipEvent::START_CLIP, record->type);
    EXPECT_EQ(sampleTime(8), record->time);
    EXPECT_EQ(8 * STEP, record->beatTime);
    EXPECT_EQ(QUARTER / 2, record->position);
    EXPECT_EQ(0, record->auxPosition);
    EXPECT_EQ(QUARTER, record->fadeLength);
    EXPECT_EQ(clip.get(), record->node);
    EXPECT_EQ(content.node->getTimeSignature(), record->timeSignature);
    EXPECT_EQ(0, record->isArrangement);
    EXPECT_EQ(0, record->deferAudioStop);
    EXPECT_EQ(clip.get(), sequencer->getLayerClip(0));
}

TEST_F(ClipSequencerTest, StopsComeAtOnceOrAfterTheirFade) {
    Content content(0.0, 0.0);
    auto clip = clipNode<mvr::core::InstrumentNoteClipEventNode>(content);
    chunk(0, {start(clip.get(), 0)});
    EXPECT_EQ(Lines{"StopClip L0 @16 b80"}, chunk(QUARTER, {stop(16)}));
    EXPECT_EQ(nullptr, sequencer->getLayerClip(0));

    chunk(2 * QUARTER, {start(clip.get(), 0)});
    // The stop arrives at sample 8, its delay of 16 puts the fade's start at 24 and the fade of 16
    // puts the end at 40. With the chunk beginning at step 192, these are beats 216 and 232.
    EXPECT_EQ((Lines{"FadeOutStart L0 @24 b216 fade16", "StopClip L0 @40 b232"}),
              chunk(3 * QUARTER, {stop(8, QUARTER / 4, QUARTER / 4)}));

    // A second stop while one waits stops the clip at once and then waits itself.
    chunk(4 * QUARTER, {start(clip.get(), 0)});
    // The delay of 64 steps puts this fade's start at step 72 of the chunk, which is sample 8 of
    // the next one. The second stop at sample 0 therefore finds the first still waiting.
    chunk(5 * QUARTER, {stop(8, QUARTER, QUARTER)});
    EXPECT_EQ((Lines{"StopClip L0 @0 b384", "FadeOutStart L0 @0 b384 fade64"}),
              chunk(6 * QUARTER, {stop(0, 0, QUARTER)}));
}

TEST_F(ClipSequencerTest, AStartCloseToTheLoopEndStartsOneLoopEarlier) {
    Content content(0.0, 4.0);
    auto clip = clipNode<mvr::core::InstrumentNoteClipEventNode>(content);
    int64_t const loopEnd = 4 * QUARTER;
    int64_t const margin = int64_t(1) << 29;
    struct Case {
        int64_t position, folded;
    };
    // The loop is 256 steps long, and a position past its end minus the margin is moved back by
    // one loop. Exactly at that limit it stays; one step later it becomes -margin + STEP, just
    // before the loop start. Five quarters fold to one, and minus one quarter folds up to three.
    // Comparing raw beat times keeps a difference below one step visible.
    for (Case c : {Case{loopEnd - margin, loopEnd - margin}, Case{loopEnd - margin + STEP, -margin + STEP},
                   Case{loopEnd + QUARTER, QUARTER}, Case{-QUARTER, 3 * QUARTER}}) {
        chunk(0, {start(clip.get(), 0, c.position)});
        auto const* record = static_cast<engine::EventOutport*>(sequencer->getOutport(0))->getEventAt<ClipEvent>(0);
        EXPECT_EQ(c.folded, record->position) << c.position;
        chunk(QUARTER, {stop(0)});
    }
}

TEST_F(ClipSequencerTest, AnAudioClipOverAnotherTakesLayerOne) {
    Content content(0.0, 0.0);
    auto first = clipNode<mvr::core::AudioNoteClipEventNode>(content);
    auto second = clipNode<mvr::core::AudioNoteClipEventNode>(content);
    EXPECT_EQ((Lines{"StartClip L0 @0 b0", "FadeInEnd L0 @0 b0", "StartClip L1 @8 b8", "FadeInEnd L1 @8 b8"}),
              chunk(0, {start(first.get(), 0), start(second.get(), 8)}));
    // The flag rises with the first audio clip at sample 0. The second start at sample 8 adds no
    // entry, because the value does not change.
    EXPECT_EQ((std::vector<std::pair<int32_t, bool>>{{INT32_MIN, false}, {0, true}}), audioFlags());
    EXPECT_TRUE(sequencer->isPlayingAudio());
    // Stops take the older layer first; the flag falls when the last audio clip ends.
    EXPECT_EQ((Lines{"StopClip L0 @0 b64", "StopClip L1 @4 b68"}), chunk(QUARTER, {stop(0), stop(4)}));
    EXPECT_EQ((std::vector<std::pair<int32_t, bool>>{{INT32_MIN, true}, {sampleTime(4), false}}), audioFlags());
    EXPECT_FALSE(sequencer->isPlayingAudio());
}

TEST_F(ClipSequencerTest, ALoopingClipPassesItsLoopEnd) {
    Content content(0.0, 0.75);
    auto clip = clipNode<mvr::core::InstrumentNoteClipEventNode>(content);
    // The loop of 0.75 beats is 48 steps, so the passes fall at 48, 96 and 144. The second is
    // sample 32 of the next chunk. The third would be sample 16 of the chunk after it, but the
    // stop at sample 8 comes first.
    EXPECT_EQ((Lines{"StartClip L0 @0 b0", "FadeInEnd L0 @0 b0", "StopClipLoop L0 @48 b48", "StartClipLoop L0 @48 b48"}),
              chunk(0, {start(clip.get(), 0)}));
    EXPECT_EQ((Lines{"ClipLooped L0 @48 b48"}), out(2));
    EXPECT_EQ((Lines{"StopClipLoop L0 @32 b96", "StartClipLoop L0 @32 b96"}), chunk(QUARTER));
    EXPECT_EQ(Lines{"StopClip L0 @8 b136"}, chunk(2 * QUARTER, {stop(8)}));
    EXPECT_EQ(Lines{}, out(2));
}

// The loop is 32 steps and the overlap 8, so the new pass starts at 32 - 8 = 24 from position -8,
// and the old one plays on until 32. The pass after that starts at 32 + 24 = 56, and its
// predecessor ends at 64, in the next chunk.
TEST_F(ClipSequencerTest, AnAudioLoopWithAnOverlapRestartsEarly) {
    Content content(0.0, 0.5);
    content.node->setLoopFadeTime(QUARTER / 8);
    auto clip = clipNode<mvr::core::AudioNoteClipEventNode>(content);
    // Two passes fit the chunk; the second pass's early start goes out before the chunk ends.
    EXPECT_EQ((Lines{"StartClip L0 @0 b0", "FadeInEnd L0 @0 b0", "StartClipLoop L0 @24 b24 p-8 aux8 restart",
                     "StopClipLoop L0 @32 b32 restart", "StartClipLoop L0 @56 b56 p-8 aux8 restart"}),
              chunk(0, {start(clip.get(), 0)}));
    // The old pass's end at step 64 and the stop command fall on the same sample. The pass that is
    // running out ends first, then the clip.
    EXPECT_EQ((Lines{"StopClipLoop L0 @0 b64 restart", "StopClip L0 @0 b64"}), chunk(QUARTER, {stop(0)}));
    // Stopped between the early restart and the loop end: the overlapping pass ends first.
    EXPECT_EQ((Lines{"StartClip L0 @0 b128", "FadeInEnd L0 @0 b128", "StartClipLoop L0 @24 b152 p-8 aux8 restart",
                     "StopClipLoop L0 @28 b156 restart", "StopClip L0 @28 b156"}),
              chunk(2 * QUARTER, {start(clip.get(), 0), stop(28)}));
}

TEST_F(ClipSequencerTest, ArrangementPlaybackPlaysTheClipTimeline) {
    Content content(0.0, 0.0);
    mvr::core::ClipEventTimelineNode timeline(nullptr);
    // The child container has to exist before addChildNode can put a clip into it by index 0.
    timeline.createChildContainers(1);
    // The timeline's list owns its nodes.
    timeline.addChildNode(0, clipNode<mvr::core::AudioNoteClipEventNode>(content, 1.0, 1.0).release(), 0);
    timeline.addChildNode(0, clipNode<mvr::core::AudioNoteClipEventNode>(content, 1.5, 1.0).release(), 1);
    // Setting the timeline starts nothing by itself; playback begins with the START_ARRANGEMENT
    // command.
    sequencer->setArrangementClipTimeline(&timeline);

    // The clips cover steps 64 to 128 and 96 to 160, so this first chunk, up to step 64, has
    // nothing to send.
    EXPECT_EQ(Lines{}, chunk(0, {command(ClipEvent::START_ARRANGEMENT, 0, 0)}));
    EXPECT_TRUE(sequencer->isArranger());
    EXPECT_EQ(&timeline, sequencer->getTimeline());
    // The second clip starts while the first still plays: the first keeps its layer and ends at the
    // start of the next span (its fade-in is 0).
    EXPECT_EQ((Lines{"StartClip L0 @0 b64 arr", "StartClip L1 @32 b96 arr", "StopClip L0 @32 b96 arr"}),
              chunk(QUARTER));
    // The second clip stays on layer 1 after layer 0 has become free; a playing clip does not
    // change its layer.
    EXPECT_EQ(timeline.getEvent(1), sequencer->getLayerClip(1));
    EXPECT_EQ(Lines{"StopClip L1 @32 b160 arr"}, chunk(2 * QUARTER));
    EXPECT_EQ((std::vector<std::pair<int32_t, bool>>{{INT32_MIN, true}, {sampleTime(32), false}}), audioFlags());
    auto const* record = static_cast<engine::EventOutport*>(sequencer->getOutport(0))->getEventAt<ClipEvent>(0);
    EXPECT_FALSE(record->timeSignature.isValid()) << "arrangement events carry no time signature";

    EXPECT_EQ(Lines{}, chunk(3 * QUARTER, {command(ClipEvent::STOP_ARRANGEMENT, 0)}));
    EXPECT_FALSE(sequencer->isArranger());
    EXPECT_EQ(nullptr, sequencer->getTimeline());
}

TEST_F(ClipSequencerTest, StoppingArrangementPlaybackEndsThePlayingClip) {
    Content content(0.0, 0.0);
    mvr::core::ClipEventTimelineNode timeline(nullptr);
    timeline.createChildContainers(1);
    timeline.addChildNode(0, clipNode<mvr::core::InstrumentNoteClipEventNode>(content, 0.0, 8.0).release(), 0);
    sequencer->setArrangementClipTimeline(&timeline);
    // Entering inside the clip plays it from there.
    EXPECT_EQ(Lines{"StartClip L0 @0 b128 p128 arr"}, chunk(2 * QUARTER, {command(ClipEvent::START_ARRANGEMENT, 0)}));
    // The command carries 16 steps, and chunk adds the 192 at which it begins, which gives b208.
    EXPECT_EQ(Lines{"StopClip L0 @16 b208 arr"},
              chunk(3 * QUARTER, {command(ClipEvent::STOP_ARRANGEMENT, sampleTime(16), 16 * STEP)}));
    EXPECT_EQ(nullptr, sequencer->getLayerClip(0));
    // The clip would last until step 512, but once the arrangement has stopped the timeline is no
    // longer played.
    EXPECT_EQ(Lines{}, chunk(4 * QUARTER));
}

TEST_F(ClipSequencerTest, AnArrangementClipWhoseLoopIsEditedWrapsWhereItWouldHaveBeen) {
    Content content(0.0, 4.0);
    mvr::core::ClipEventTimelineNode timeline(nullptr);
    timeline.createChildContainers(1);
    timeline.addChildNode(0, clipNode<mvr::core::InstrumentNoteClipEventNode>(content, 0.0, 16.0).release(), 0);
    sequencer->setArrangementClipTimeline(&timeline);
    EXPECT_EQ(Lines{"StartClip L0 @0 b0 arr"}, chunk(0, {command(ClipEvent::START_ARRANGEMENT, 0)}));
    EXPECT_EQ(Lines{}, chunk(QUARTER));

    // The loop moves behind the play position: at the chunk's first tick the clip wraps into the new
    // loop, where it would be had it always looped there (2 - 0.5 folded into [0.5, 1.5) is 1).
    mvr::core::EventNode* region = content.node->getCueMarkerTimeline()->getLoopRegion();
    region->setTime(QUARTER / 2);
    region->setDuration(QUARTER);
    // The edit is taken up at a tick, so the chunk is given one at its sample 0.
    engine::BeatTimeTick tick(0, engine::DetailedBeatTime(2 * QUARTER, 0, 2, 0), 0.0f);
    clock.context.setBeatTimeTicks(&tick, 1);
    // From there it loops in the new loop: from 1.0 it reaches the loop end 1.5 at sample 32.
    EXPECT_EQ((Lines{"StopClipLoop L0 @0 b128 arr", "StartClipLoop L0 @0 b128 p64 arr", "StopClipLoop L0 @32 b160 arr",
                     "StartClipLoop L0 @32 b160 p32 arr"}),
              chunk(2 * QUARTER));
    // The context was given a pointer to a local tick meant for one chunk, so it is taken out
    // before the next runs.
    clock.context.setBeatTimeTicks(nullptr, 0);
    EXPECT_EQ((Lines{"StopClipLoop L0 @32 b224 arr", "StartClipLoop L0 @32 b224 p32 arr"}), chunk(3 * QUARTER));
}

using ClipSequencerDeathTest = ClipSequencerTest;

// EXPECT_DEATH runs the chunk in a child process and matches the message against its error output,
// so the sequencer of this process is untouched. START_CLIP_LOOP is a type the sequencer sends for
// loop passes; as a command outside arrangement playback it ends the process.
TEST_F(ClipSequencerDeathTest, ACommandOutsideArrangementPlaybackStopsTheProcess) {
    EXPECT_DEATH(chunk(0, {command(ClipEvent::START_CLIP_LOOP, 0)}),
                 "Illegal state: should only have arrangement playback modes here");
}

} // namespace
