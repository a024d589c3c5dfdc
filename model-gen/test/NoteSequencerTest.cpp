// What the note sequencer sends for a note clip's records: notes at their samples, a replayed key as a
// release and a new note at once, released notes that sound on when the next start holds them, partial
// notes with their expressions re-applied, new content picked up at the same position; and how
// expressions ramp in steps of 128 samples, each step announcing the value at its end.
#include "model-gen/mavro_core/InstrumentNoteClipContentTimelineClass.h"
#include "model-gen/mavro_core/MavroDocumentClass.h"
#include "model-gen/mavro_core/MediaManagerBase.h"
#include "model-gen/mavro_core/MediaManagerClass.h"
#include "model-gen/mavro_engine_configuration/EngineConfigurationClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/MediaTestSupport.h"
#include "model-gen/test/SequencerTestSupport.h"
#include "model-gen/test/TimelineTestSupport.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/io/MediaItem.h"
#include "src/main/model-cpp/document/MavroDocument.h"
#include "src/main/model-cpp/timeline/PlaybackEventList.h"
#include "src/main/model-cpp/engine_configuration/EngineConfiguration.h"
#include "src/main/model-cpp/sequencer/NoteSequencer.h"
#include "src/main/model-cpp/timeline/AudioNoteClipEventNode.h"
#include "src/main/model-cpp/timeline/InstrumentNoteClipEventNode.h"
#include "src/main/model-cpp/timeline/InstrumentNoteClipContentTimeline.h"
#include "src/main/model-cpp/timeline/NoteClipContentTimelineNode.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using componenttest::make;
using mvr::core::NoteSequencer;
using Lines = std::vector<std::string>;
using namespace sequencertest;

// The time loses its low eight bits, which hold the fraction of a sample, so @ is a whole sample.
// Types 0 and 1 read "on" and "off", higher ones "x" and their number: type 3, key 60, sample 128,
// value 2 with a ramp gives "x3 0/60 @128 v2 r128". The mark r128 stands for a ramp time other
// than zero; the time itself is not checked. %g keeps six digits, so the float 0.8f reads 0.8.
std::string describe(engine::NoteEvent const& e) {
    char line[96];
    char const* kind = e.type == 0 ? "on" : e.type == 1 ? "off" : "x";
    std::snprintf(line, sizeof line, "%s%s %d/%d @%d v%g%s", kind, e.type > 1 ? std::to_string(e.type).c_str() : "",
                  e.channel, e.key, e.time >> 8, double(e.transition.value),
                  e.transition.transitionTimeInSamples ? " r128" : "");
    return line;
}

// Keeps the order of the buffer, so a test also pins the order of events at one sample. Nothing is
// cleared here: reading twice gives the same lines, and events pile up until beforeProcess empties
// the outport.
Lines lines(engine::EventOutport* outport) {
    auto const* buffer = outport->getEventBuffer();
    Lines out;
    for (unsigned i = 0; i < buffer->getCount(); ++i)
        out.push_back(describe(*static_cast<engine::NoteEvent const*>(buffer->getRecord(i))));
    return out;
}

// Filled by position in braces, so the order of the fields is part of every test's data. Records
// that stop after b have no flags and media 0.
struct Record {
    double beats;
    // Kinds in use below: 1 note on, 2 note off, 3 audio note on, 4 audio note off, 5 expression
    // point, 6 warp marker, 7 fade, 8 formant resolution. The expression is an index, not an event
    // type: index 1 comes out as type 3.
    uint8_t kind, channel, key, expression;
    // Their meaning depends on the kind: velocity in a for notes, value and slope per quarter for
    // expression points and fades, seconds and a shift in quarters for a warp marker.
    float a, b;
    uint16_t flags = 0;
    int32_t media = 0;
};

// Beats become fixed-point time by multiplying with QUARTER and cutting off the rest; the floats
// travel as their bit patterns. The records are written in the order given, without sorting, so a
// test lists them by time itself.
std::vector<unsigned char> pack(std::vector<Record> const& records) {
    std::vector<unsigned char> bytes;
    for (Record const& r : records)
        timelinetest::pack(bytes, {int64_t(r.beats * double(QUARTER)), r.kind, r.channel, r.key, r.expression, r.flags,
                                   timelinetest::floatBits(r.a), timelinetest::floatBits(r.b), r.media, 0});
    return bytes;
}

TEST(NoteExpressionTest, IndicesMapToEventTypesAndValuesAreClamped) {
    // The indices run past both ends of the mapping: 7 and -1 both give type 9.
    int const indices[] = {0, 1, 2, 3, 4, 5, 6, 7, -1};
    int32_t const types[] = {2, 3, 4, 5, 6, 10, 12, 9, 9};
    for (size_t i = 0; i < std::size(indices); ++i)
        EXPECT_EQ(types[i], mvr::core::getExpressionEventType(indices[i])) << indices[i];

    struct Case {
        int32_t type;
        float value, clamped;
        bool valid;
    };
    // Clamping and validity are separate answers. Type 10 at 7 comes through the clamp unchanged
    // and is still not valid, so neither result can be worked out from the other.
    Case const cases[] = {
        {2, 200.0f, 128.0f, false}, {2, -24.0f, -24.0f, true},  {12, 30.0f, 30.0f, false}, {3, -1.0f, 0.0f, false},
        {3, 11.0f, 10.0f, false},   {3, 2.0f, 2.0f, true},      {4, -2.0f, -1.0f, false},  {5, 12.0f, 10.0f, false},
        {5, 1.0f, 1.0f, true},      {6, 1.5f, 1.0f, false},     {10, 0.5f, 0.5f, true},    {10, 7.0f, 7.0f, false},
        {9, 0.0f, 0.0f, false},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(c.clamped, mvr::core::clampExpressionValue(c.type, c.value)) << c.type << " " << c.value;
        EXPECT_EQ(c.valid, mvr::core::isExpressionValueValid(c.type, c.value, 0.0f)) << c.type << " " << c.value;
    }
    // The last argument is a tolerance. With 0.1 these two values are accepted; the table above
    // passes 0.
    EXPECT_TRUE(mvr::core::isExpressionValueValid(3, 2.05f, 0.1f));
    EXPECT_TRUE(mvr::core::isExpressionValueValid(6, -0.05f, 0.1f));
}

// Drives the expression slots directly, with no clip and no beforeProcess, so a test's events all
// stay in the outport until it makes a new sequencer.
class NoteExpressionSlotTest : public ::testing::Test {
protected:
    // Sends on channel 0 with event type 3. When no slot is to be had it sends nothing and returns
    // null.
    NoteSequencer::ExpressionInterpolator* point(engine::Context const* ctx, float value, float slope, int key = 60) {
        NoteSequencer::ExpressionInterpolator* slot = sequencer->getInstrumentNoteInterpolator(0, key, 3);
        if (slot != nullptr)
            slot->assignAndSend(ctx, 0, *sequencer->getNoteOutport(), 0, key, value, slope, 3);
        return slot;
    }

    std::unique_ptr<NoteSequencer> sequencer = std::make_unique<NoteSequencer>(512u);
    ChunkClock clock{512};
};

TEST_F(NoteExpressionSlotTest, APointWithoutSlopeSendsItsValueTwiceAndFreesTheSlot) {
    // With a slope of zero there is nothing to ramp: neither line carries r128, and the slot is
    // free again before any range is processed.
    point(&clock.context, 0.75f, 0.0f);
    EXPECT_EQ((Lines{"x3 0/60 @0 v0.75", "x3 0/60 @0 v0.75"}), lines(sequencer->getNoteOutport()));
    EXPECT_TRUE(sequencer->getExpressionSlot(0).isFree());
}

TEST_F(NoteExpressionSlotTest, ARampSendsAStepEvery128SamplesHoweverTheRangesFall) {
    // 128 samples are two quarters: a slope of 0.25 per quarter moves 0.5 per step.
    Lines const expected = {"x3 0/60 @0 v1", "x3 0/60 @0 v1.5 r128", "x3 0/60 @128 v2 r128", "x3 0/60 @256 v2.5 r128",
                            "x3 0/60 @384 v3 r128"};
    // The first two lines come from the assignment itself, the other three from the ranges. A
    // range excludes its end: with a cut at 128, that step belongs to the range starting there,
    // and the step at 512 is not sent. With a cut at 100, the step at 128 falls inside the second
    // range.
    std::vector<std::vector<unsigned>> const splits = {{0, 512}, {0, 100, 512}, {0, 128, 256, 300, 512}};
    for (auto const& split : splits) {
        // A new sequencer for each split, since the outport would otherwise still hold the lines
        // of the split before.
        sequencer = std::make_unique<NoteSequencer>(512u);
        point(&clock.context, 1.0f, 0.25f);
        for (size_t i = 0; i + 1 < split.size(); ++i)
            sequencer->processInstrumentExpressions(&clock.context, split[i], split[i + 1]);
        EXPECT_EQ(expected, lines(sequencer->getNoteOutport())) << split.size();
        // The slot holds the value its last step is heading for: the step at 384 starts from 2.5
        // and announces 3 for sample 512.
        EXPECT_EQ(3.0f, sequencer->getExpressionSlot(0).value);
    }
    // Ending the ramps sends the value reached, without ramp, and frees the slots.
    sequencer->abortInstrumentNoteInterpolators(sampleTime(500));
    EXPECT_EQ("x3 0/60 @500 v3", lines(sequencer->getNoteOutport()).back());
    EXPECT_EQ(0, sequencer->getExpressionSlotsInUse());
    EXPECT_TRUE(sequencer->getExpressionSlot(0).isFree());
}

TEST_F(NoteExpressionSlotTest, WhileStoppedWithoutABeatTableStepsAnnounceAnUnchangedValue) {
    // This context has a rate and a length but no beat positions. The slope is per quarter, so
    // with no beats passing it adds nothing, while the steps still come every 128 samples: 300
    // samples take in those at 128 and 256.
    engine::Context stopped;
    stopped.setSampleRate(48000.0);
    stopped.setLen(512);
    point(&stopped, 1.0f, 0.25f);
    sequencer->processInstrumentExpressions(&stopped, 0, 300);
    EXPECT_EQ((Lines{"x3 0/60 @0 v1", "x3 0/60 @0 v1 r128", "x3 0/60 @128 v1 r128", "x3 0/60 @256 v1 r128"}),
              lines(sequencer->getNoteOutport()));
}

TEST_F(NoteExpressionSlotTest, WithAllSlotsBusyANewExpressionIsDropped) {
    // Channel i % 16 and key i / 16 give each slot a note of its own. The newcomer below, channel
    // 0 and key 100, would be number 1600, so this test needs EXPRESSION_SLOTS to be no more than
    // 1600.
    for (int i = 0; i < int(NoteSequencer::EXPRESSION_SLOTS); ++i)
        ASSERT_NE(nullptr, sequencer->getInstrumentNoteInterpolator(i % 16, i / 16, 3)) << i;
    // The slope must not be zero here, or each slot would be freed as soon as its value was sent.
    for (int i = 0; i < int(NoteSequencer::EXPRESSION_SLOTS); ++i)
        sequencer->getInstrumentNoteInterpolator(i % 16, i / 16, 3)->assignAndSend(
            &clock.context, 0, *sequencer->getNoteOutport(), i % 16, i / 16, 0.5f, 1.0f, 3);
    EXPECT_EQ(int32_t(NoteSequencer::EXPRESSION_SLOTS), sequencer->getExpressionSlotsInUse());
    EXPECT_EQ(nullptr, sequencer->getInstrumentNoteInterpolator(0, 100, 3));
    EXPECT_EQ(nullptr, sequencer->getInstrumentNoteInterpolator(0, 100, 3)) << "the same every time";
    // The same note and type finds its own slot; a freed slot is taken by the next newcomer.
    EXPECT_EQ(&sequencer->getExpressionSlot(17), sequencer->getInstrumentNoteInterpolator(1, 1, 3));
    // Channel 1, key 1 was number 17 in the loops (1 x 16 + 1). Its slot is the only free one
    // after this, so the newcomer has to land there.
    sequencer->getInstrumentNoteInterpolator(1, 1, 3)->unassign();
    EXPECT_EQ(&sequencer->getExpressionSlot(17), sequencer->getInstrumentNoteInterpolator(0, 100, 3));
}

// Plays note records through a clip in chunks of one quarter, which are 64 samples: beat 0.5 is
// sample 32. The clip holds a plain pointer to the content node and the sequencer is given one to
// the clip, so the fixture has to keep both alive while the sequencer plays.
class NoteSequencerTest : public componenttest::NodeChangeFixture {
protected:
    void SetUp() override {
        NodeChangeFixture::SetUp();
        makeNoteContent(content, contentNode);
        clip.setClipContentTimeline(contentNode.get());
    }
    // The sequencer goes first, because it may still point to the clip and its content. The
    // sequencer is never handed the configuration, so the partial-note setting reaches it through
    // state outside the fixture; it is switched off here so that the next test does not inherit
    // it.
    void TearDown() override {
        setPartialNotes(false);
        sequencer.reset();
        contentNode.reset();
        content = nullptr;
        idle();
        NodeChangeFixture::TearDown();
    }
    // Replaces the whole content rather than adding to it, also while the clip is playing.
    void setContent(std::vector<Record> const& records) {
        change([&] { content->doSetEnginePlaybackEvents(pack(records)); });
    }
    // The configuration is made on first use and then kept, so later calls change the same object.
    void setPartialNotes(bool on) {
        if (!configuration)
            configuration = make<mvr::engine_configuration::EngineConfiguration>(
                mvr::engine_configuration::EngineConfigurationClass::getInstance());
        configuration->doSetPlayPartialNotes(on);
    }
    // Starts the clip at content position (beats) at the start of the chunk at beat time chunkStart.
    void start(double position, int64_t chunkStart = 0) {
        engine::Context const* ctx = clock.at(chunkStart);
        // The final false leaves the clip's own fade records out of play; the arranger test
        // further down passes true.
        sequencer->startClip(ctx, 0, chunkStart, &clip, int64_t(position * double(QUARTER)), 0, false);
    }
    // One chunk: before, the whole range (or the ranges given), after.
    Lines chunk(int64_t chunkStart, std::vector<unsigned> const& cuts = {}) {
        // beforeProcess empties the outport, so the lines returned are this chunk's alone. Cuts
        // must rise and stay below CHUNK, since each one is the end of one range and the start of
        // the next.
        engine::Context const* ctx = clock.at(chunkStart);
        sequencer->beforeProcess(ctx);
        unsigned from = 0;
        for (unsigned cut : cuts) {
            sequencer->process(ctx, from, cut);
            from = cut;
        }
        sequencer->process(ctx, from, CHUNK);
        sequencer->afterProcess(ctx);
        return lines(sequencer->getNoteOutport());
    }

    SmartPtr<mvr::core::InstrumentNoteClipContentTimeline> content;
    std::unique_ptr<mvr::core::NoteClipContentTimelineNode> contentNode;
    SmartPtr<mvr::engine_configuration::EngineConfiguration> configuration;
    mvr::core::InstrumentNoteClipEventNode clip{nullptr};
    std::unique_ptr<NoteSequencer> sequencer = std::make_unique<NoteSequencer>(512u);
    ChunkClock clock;
};

TEST_F(NoteSequencerTest, NotesPlayAtTheirSamplesAndAReplayedKeyIsReleasedFirst) {
    // Traced: 0.5 is sample 32, where the sounding key is released with velocity 0.5, which no
    // record gives, before it starts anew; 0.75 is sample 48. The second note-off, at 0.9, finds
    // the key silent and sends nothing.
    setContent({{0.0, 1, 0, 60, 0, 0.8f, 0}, {0.5, 1, 0, 60, 0, 0.6f, 0}, {0.75, 2, 0, 60, 0, 0.25f, 0},
                {0.9, 2, 0, 60, 0, 0.25f, 0}});
    start(0.0);
    EXPECT_EQ((Lines{"on 0/60 @0 v0.8", "off 0/60 @32 v0.5", "on 0/60 @32 v0.6", "off 0/60 @48 v0.25"}), chunk(0));
    EXPECT_FALSE(sequencer->isPlayingNote(0, 60));
}

TEST_F(NoteSequencerTest, ARecordAtTheLastSampleOfARangePlaysInTheNext) {
    // One 64th short of the quarter is sample 63, the last of the chunk. The record is held over
    // and goes out at sample 0 of the next chunk, one sample later than written.
    setContent({{1.0 - 1.0 / 64, 1, 2, 64, 0, 1.0f, 0}});
    start(0.0);
    EXPECT_EQ(Lines{}, chunk(0));
    EXPECT_EQ(Lines{"on 2/64 @0 v1"}, chunk(QUARTER));
}

TEST_F(NoteSequencerTest, ANoteOnMeetingItsOwnPendingReleaseSoundsOn) {
    setContent({{0.0, 1, 0, 60, 0, 0.8f, 0}, {0.5, 1, 0, 60, 0, 0.6f, 0}});
    start(0.0);
    engine::Context const* ctx = clock.at(0);
    sequencer->beforeProcess(ctx);
    sequencer->process(ctx, 0, 16);
    // The release is not sent at sample 16 but kept pending until afterProcess. The record at 0.5,
    // sample 32, comes before that and takes the key over: no note-off goes out, and no second
    // note-on with its velocity of 0.6 either.
    sequencer->stopPlaying(ctx, sampleTime(16), true);
    sequencer->process(ctx, 16, CHUNK);
    sequencer->afterProcess(ctx);
    EXPECT_EQ(Lines{"on 0/60 @0 v0.8"}, lines(sequencer->getNoteOutport()));
    EXPECT_TRUE(sequencer->isPlayingNote(0, 60));
}

TEST_F(NoteSequencerTest, AStartInsideNotesPlaysTheLongOnesWithTheirExpressions) {
    // An eighth note and a shorter one, each with an expression point before the start position.
    setContent({{0.0, 1, 0, 60, 0, 0.8f, 0},
                {0.0, 1, 0, 61, 0, 0.8f, 0},
                {0.1, 5, 0, 60, 1, 0.5f, 0.25f},
                {0.1, 5, 0, 61, 1, 0.5f, 0.25f},
                {0.2, 5, 0, 60, 3, 5.0f, 0.0f},
                {0.4, 2, 0, 61, 0, 0.1f, 0},
                {0.5, 2, 0, 60, 0, 0.1f, 0}});
    struct Case {
        bool partialNotes, transportStarted;
        Lines expected;
    };
    // Both conditions are needed for notes that began before the start to sound. Key 61, 0.4
    // quarters long, is left out along with its expression and its note-off. The note-off of key
    // 60 is 0.2 quarters after the start, 12.8 samples, and lands on sample 13. No record starts a
    // note after 0.3, so the other two cases are silent.
    std::vector<Case> const cases = {
        // 0.5 + 0.25 x 0.2 at the start, and one ramp step of two quarters on; the timbre value 5 is out of
        // its range and is not sent.
        {true, true, {"on 0/60 @0 v0.8", "x3 0/60 @0 v0.55", "x3 0/60 @0 v1.05 r128", "off 0/60 @13 v0.1"}},
        {true, false, {}},
        {false, true, {}},
    };
    for (Case const& c : cases) {
        // The sequencer is made anew so that no notes or events carry over, and the setting and
        // the transport flag are in place before the start, which is when earlier notes are looked
        // for.
        sequencer = std::make_unique<NoteSequencer>(512u);
        setPartialNotes(c.partialNotes);
        clock.context.setTransportStartAndStop(c.transportStarted, false);
        start(0.3);
        engine::Context const* ctx = clock.at(0);
        // Called without beforeProcess, which would empty the outport and with it anything the
        // start has already written there.
        sequencer->process(ctx, 0, CHUNK);
        EXPECT_EQ(c.expected, lines(sequencer->getNoteOutport())) << c.partialNotes << c.transportStarted;
    }
    clock.context.setTransportStartAndStop(false, false);
}

TEST_F(NoteSequencerTest, NewContentPlaysOnFromTheSamePosition) {
    // Neither note has a note-off, so both still sound when the content is exchanged and whatever
    // ends them comes from the sequencer.
    setContent({{0.0, 1, 0, 60, 0, 0.8f, 0}, {0.0, 1, 0, 62, 0, 0.8f, 0}});
    start(0.0);
    EXPECT_EQ((Lines{"on 0/60 @0 v0.8", "on 0/62 @0 v0.8"}), chunk(0));
    // The same first note and no second: the first sounds on, the second is released at the block start.
    setContent({{0.0, 1, 0, 60, 0, 0.8f, 0}});
    EXPECT_EQ(Lines{"off 0/62 @0 v0.5"}, chunk(QUARTER));
    EXPECT_TRUE(sequencer->isPlayingNote(0, 60));
    // The exchange did not rewind the clip: two chunks of one quarter each have been played.
    EXPECT_EQ(2 * QUARTER, sequencer->getContentPosition());
    sequencer->stopClip(clock.at(2 * QUARTER), 0, false);
    EXPECT_FALSE(sequencer->isPlayingClip());
    EXPECT_TRUE(sequencer->isStillProcessing()) << "the release goes out at the end of the block";
    sequencer->afterProcess(&clock.context);
    // No beforeProcess has run since the last chunk, so the release of key 62 is still in the
    // buffer and only the last line is of interest.
    EXPECT_EQ("off 0/60 @0 v0.5", lines(sequencer->getNoteOutport()).back());
    EXPECT_FALSE(sequencer->isStillProcessing());
}

// Plays 1.0 on both channels while it is started and writes down its start.
class FakePlayer : public mvr::core::AudioPlayerProcessor {
public:
    // The options are written in the order of the parameters, so the three digits are first,
    // reverse, third. Storing the stream is what makes isStillProcessing answer true until stop.
    void start(engine::SampleStream* s, mvr::core::OnsetEventTimelineNode*, bool, mvr::core::WarpModeEnum warp,
               mvr::core::PreserveTransientsModeEnum preserve, mvr::core::TransientRateEnum rate,
               mvr::core::WarpGrainSizeEnum grain, bool first, bool reverse, bool third, engine::time_fx1616 time,
               float a, float b) override {
        char line[160];
        std::snprintf(line, sizeof line, "start @%d warp%d preserve%d rate%d grain%d %d%d%d a%g b%g", time >> 8,
                      int(warp), int(preserve), int(rate), int(grain), first, reverse, third, double(a), double(b));
        calls.push_back(line);
        stream = s;
    }
    void stop(engine::Context const*, bool) override {
        calls.push_back("stop");
        stream = nullptr;
    }
    // Adds 1 whenever it is called, without looking at the stream. The output is therefore the
    // gain the sequencer applies, and silence around a note shows that the sequencer did not ask
    // for samples there.
    void processRange(engine::Context const*, unsigned start, unsigned end, float* stereo) override {
        for (unsigned i = start; i < end; ++i) {
            stereo[2 * i] += 1.0f;
            stereo[2 * i + 1] += 1.0f;
        }
    }
    void setWarpMarker(double position, double rate) override {
        calls.push_back("warp " + std::to_string(position) + " " + std::to_string(rate));
    }
    void setSampleStopTime(float seconds) override { calls.push_back("stop time " + std::to_string(seconds)); }
    // The answer is set by the test and ignores the options, so both ways of taking over new
    // content can be forced with the same records.
    bool shouldContinueOldVoice(mvr::core::WarpModeEnum, mvr::core::PreserveTransientsModeEnum,
                                mvr::core::TransientRateEnum, mvr::core::WarpGrainSizeEnum, bool, bool, bool, double,
                                double) const override {
        return continueVoice;
    }
    // Writes no line, so expected call lists do not account for expressions; the same holds for
    // the processing delay.
    void setExpression(int32_t, double, double) override {}
    void setFormantEnvelopeResolution(int resolution) override { calls.push_back("formant " + std::to_string(resolution)); }
    void setAudioProcessingDelay(int) override {}
    engine::SampleStream* getSampleStream() const override { return stream; }
    bool isStillProcessing() const override { return stream != nullptr; }

    Lines calls;
    engine::SampleStream* stream = nullptr;
    bool continueVoice = false;
};

// Runs the sequencer with a fake player on channel 0 and an audio file that records refer to by
// number. Records reach the content node by message, not through the model object.
class NoteSequencerAudioTest : public componenttest::NodeChangeFixture {
protected:
    void SetUp() override {
        NodeChangeFixture::SetUp();
        path = mediatest::silentWave();
        document = make<mvr::core::MavroDocument>(mvr::core::MavroDocumentClass::getInstance());
        media = make<mvr::core::MediaManagerBase>(mvr::core::MediaManagerClass::getInstance());
        // Ties the media manager to the document, through which the media numbers in the records
        // are looked up.
        mvr::core::MavroDocumentClass::getInstance()->getMediaManagerRelationshipDefinition()->initValue(document.get(),
                                                                                                    media.get());
        // The 5 is the number that audio records carry in their media field.
        file = mediatest::reference(path, 5);
        media->doAddEngineAudioFileReference(file.get(), 0);
        makeNoteContent(content, contentNode);
        clip.setClipContentTimeline(contentNode.get());
        auto player = std::make_unique<FakePlayer>();
        // The plain pointer is taken before ownership moves to the sequencer, and it is valid only
        // as long as that sequencer lives.
        fake = player.get();
        sequencer->setAudioPlayer(0, std::move(player));
    }
    void TearDown() override {
        sequencer.reset();
        contentNode.reset();
        content = nullptr;
        file = nullptr;
        media = nullptr;
        document = nullptr;
        idle();
        // Deletes the whole directory around the wave file, so silentWave must put the file in one
        // of its own. This comes after everything that refers to the file has been let go.
        std::filesystem::remove_all(std::filesystem::path(path).parent_path());
        NodeChangeFixture::TearDown();
    }
    // The list is built with the document so that media numbers can be resolved, and then handed
    // straight to the node. The arguments live on the stack, so they exist only for the length of
    // the message.
    void setRecords(std::vector<Record> const& records) {
        std::vector<unsigned char> bytes = pack(records);
        mvr::core::PlaybackEventsArguments carried(mvr::core::PlaybackEventList::createFromArray(
            static_cast<mvr::core::MavroDocument const*>(document.get()), bytes.data(), bytes.size()));
        contentNode->onMessage(mvr::core::NoteClipContentTimelineNode::SET_PLAYBACK_EVENTS, &carried);
    }
    // One chunk of the clip from its start; the left channel of the audio.
    std::vector<float> play() {
        engine::Context const* ctx = clock.at(0);
        sequencer->startClip(ctx, 0, 0, &clip, 0, 0, false);
        sequencer->beforeProcess(ctx);
        sequencer->process(ctx, 0, CHUNK);
        // The audio buffer is interleaved stereo: the left sample of frame i is at 2 * i.
        std::vector<float> left(CHUNK);
        engine::AudioBuffer const* buffer = sequencer->getAudioOutport()->getBuffer();
        for (unsigned i = 0; i < CHUNK; ++i)
            left[i] = buffer->data()[2 * i];
        return left;
    }

    std::string path;
    SmartPtr<mvr::core::MavroDocument> document;
    SmartPtr<mvr::core::MediaManagerBase> media;
    SmartPtr<mvr::core::EngineAudioFileReference> file;
    SmartPtr<mvr::core::InstrumentNoteClipContentTimeline> content;
    std::unique_ptr<mvr::core::NoteClipContentTimelineNode> contentNode;
    mvr::core::AudioNoteClipEventNode clip{nullptr};
    std::unique_ptr<NoteSequencer> sequencer = std::make_unique<NoteSequencer>(CHUNK);
    FakePlayer* fake = nullptr;
    ChunkClock clock;
};

TEST_F(NoteSequencerAudioTest, AnAudioNoteStartsItsPlayerWithTheRecordsOptions) {
    // Checked first, because without a loaded stream the note would not play and every case below
    // would fail for that reason.
    ASSERT_NE(nullptr, file->getSampleMediaItem());
    ASSERT_NE(nullptr, file->getSampleMediaItem()->getSampleStream());
    struct Case {
        uint16_t flags;
        std::string start;
    };
    // Bits: 0 reverse, 1 and 2 the other two switches, 4-5 transients, 6-7 grain, 8-11 warp, 12-15 rate.
    std::vector<Case> const cases = {
        {0x3065, "start @16 warp0 preserve2 rate3 grain1 011 a1.5 b0.25"},
        {0x0002, "start @16 warp0 preserve0 rate0 grain0 100 a1.5 b0.25"},
        {0x01C4, "start @16 warp1 preserve0 rate0 grain3 001 a0 b0"},
    };
    for (Case const& c : cases) {
        fake->calls.clear();
        // The note starts at sample 16, the formant record follows at 32 and the note-off at 48.
        // Its value 2.5 reaches the player as the whole number 3.
        setRecords({{0.25, 3, 0, 0, 0, 1.5f, 0.25f, c.flags, 5}, {0.5, 8, 0, 0, 0, 2.5f, 0}, {0.75, 4, 0, 0, 0, 0, 0}});
        std::vector<float> left = play();
        EXPECT_EQ((Lines{c.start, "formant 3", "stop"}), fake->calls) << c.flags;
        EXPECT_EQ(0.0f, left[15]);
        EXPECT_EQ(1.0f, left[16]);
        EXPECT_EQ(1.0f, left[47]);
        EXPECT_EQ(0.0f, left[48]) << "stopped at its note off";
        // Ends the clip so that the next case starts afresh; calls made here are wiped at the top
        // of the loop.
        sequencer->stopClip(&clock.context, 0, false);
    }
    // A note naming no known media plays nothing.
    fake->calls.clear();
    setRecords({{0.25, 3, 0, 0, 0, 1.5f, 0.25f, 0, 9}});
    play();
    EXPECT_EQ(Lines{}, fake->calls);
}

TEST_F(NoteSequencerAudioTest, ALauncherFadeInRisesSmoothlyToExactlyOne) {
    setRecords({{0.0, 3, 0, 0, 0, 1.0f, 0, 0, 5}});
    engine::Context const* ctx = clock.at(0);
    sequencer->startClip(ctx, 0, 0, &clip, 0, 0, false);
    // Half a quarter: 32 samples.
    sequencer->startLauncherFadeIn(0, QUARTER / 2, 0);
    sequencer->beforeProcess(ctx);
    sequencer->process(ctx, 0, CHUNK);
    float const* left = sequencer->getAudioOutport()->getBuffer()->data();
    for (int i = 0; i < 32; ++i) {
        // The curve is flat at both ends: sample 8 gives 0.15625 and sample 16 gives 0.5. As the
        // player's signal is 1, the output is the gain itself.
        float x = float(i) / 32.0f;
        EXPECT_FLOAT_EQ(x * x * (3.0f - 2.0f * x), left[2 * i]) << i;
    }
    for (int i = 32; i < int(CHUNK); ++i)
        EXPECT_EQ(1.0f, left[2 * i]) << i;
    // Gain exactly 1 and slope exactly 0 mean that the fade has come to rest, not just close to
    // its end.
    EXPECT_EQ(1.0f, sequencer->getLauncherFadeGain());
    EXPECT_EQ(0.0f, sequencer->getLauncherFadeSlope());
}

TEST_F(NoteSequencerAudioTest, AnArrangerClipFollowsItsFadeRecordsAndIgnoresOtherKindsThere) {
    setRecords({{0.0, 3, 0, 0, 0, 1.0f, 0, 0, 5}});
    // The gain falls by 2 per quarter from 1; an audio note-on among the fade records plays nothing.
    std::vector<unsigned char> bytes = pack({{0.0, 7, 0, 0, 0, 1.0f, -2.0f}, {0.25, 3, 0, 0, 0, 1.0f, 0, 0, 5}});
    mvr::core::PlaybackEventsArguments carried(mvr::core::PlaybackEventList::createFromArray(
        static_cast<mvr::core::MavroDocument const*>(document.get()), bytes.data(), bytes.size()));
    clip.onMessage(mvr::core::NoteClipEventNode::SET_FADE_EVENTS, &carried);
    ASSERT_NE(nullptr, clip.getFadeEventList());
    engine::Context const* ctx = clock.at(0);
    // With true, the fade list set on the clip is followed beside the content. A slope of -2 per
    // quarter is -1/32 per sample, so sample 16 has a gain of 0.5.
    sequencer->startClip(ctx, 0, 0, &clip, 0, 0, true);
    sequencer->beforeProcess(ctx);
    sequencer->process(ctx, 0, CHUNK);
    float const* left = sequencer->getAudioOutport()->getBuffer()->data();
    for (int i : {0, 8, 16, 31})
        EXPECT_FLOAT_EQ(1.0f - float(i) / 32.0f, left[2 * i]) << i;
    EXPECT_EQ(1u, fake->calls.size()) << "one start, from the content";
}

TEST_F(NoteSequencerAudioTest, AStartInsideAnAudioNoteResumesAtItsWarpPosition) {
    double const tempo = 120.0; // half a second per quarter
    clock.context.setTempoArray(&tempo);
    // Unwarped: the marker puts 0.5 s at a quarter note; b shifts it by a tenth of a quarter.
    std::vector<Record> const records = {{0.0, 3, 0, 0, 0, 2.0f, 0, 0, 5}, {0.25, 6, 0, 0, 0, 0.5f, 0.1f},
                                         {0.3, 8, 0, 0, 0, 2.5f, 0}};
    // The start at 0.5 lies past all three records, so none is reached by playing on: the note,
    // its marker and its formant value are applied at once, in that order.
    setRecords(records);
    engine::Context const* ctx = clock.at(0);
    sequencer->startClip(ctx, 0, 0, &clip, QUARTER / 2, 0, false);
    // 0.5 s + (0.5 + 0.1 - 0.25) quarters of half a second.
    EXPECT_EQ((Lines{"start @0 warp0 preserve0 rate0 grain0 000 a2 b0", "warp 0.675000 0.000000", "formant 3"}),
              fake->calls);

    // New content: the voice stops at the end of the block unless the player can go on with it.
    fake->calls.clear();
    fake->continueVoice = true;
    setRecords(records);
    // The new list is taken up by beforeProcess alone. No range is processed in this test, so the
    // position stays at half a quarter and the marker comes to 0.675 each time. A voice that goes
    // on gets no second start; its a, 2, is sent as the stop time instead.
    sequencer->beforeProcess(ctx);
    EXPECT_EQ((Lines{"stop time 2.000000", "warp 0.675000 0.000000", "formant 3"}), fake->calls);
    EXPECT_TRUE(sequencer->isPlayingAudio(0));
    fake->calls.clear();
    fake->continueVoice = false;
    setRecords(records);
    sequencer->beforeProcess(ctx);
    EXPECT_EQ((Lines{"stop", "start @0 warp0 preserve0 rate0 grain0 000 a2 b0", "warp 0.675000 0.000000", "formant 3"}),
              fake->calls);
}

TEST_F(NoteSequencerAudioTest, TheFadeWaitsForTheAudioProcessingDelay) {
    // The fake ignores the delay, so the eight leading zeros come from the sequencer.
    sequencer->setAudioProcessingDelay(8);
    setRecords({{0.0, 3, 0, 0, 0, 1.0f, 0, 0, 5}});
    std::vector<float> left = play();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(0.0f, left[size_t(i)]) << i;
    for (int i = 8; i < int(CHUNK); ++i)
        EXPECT_EQ(1.0f, left[size_t(i)]) << i;
}

// A fade that ends inside the delay line still comes out of it whole in the next chunk: unity gains pass
// the samples unchanged only once the line holds nothing else.
TEST_F(NoteSequencerAudioTest, AFadeThatEndedLeavesTheDelayLineBeforeSamplesPassUnchanged) {
    // A delay of 40 is longer than the fade's 32 samples. The fade comes out at samples 40 to 71,
    // across the chunk border at 64: 24 samples of it in the first chunk and the last 8 in the
    // second.
    sequencer->setAudioProcessingDelay(40);
    setRecords({{0.0, 3, 0, 0, 0, 1.0f, 0, 0, 5}});
    engine::Context const* ctx = clock.at(0);
    sequencer->startClip(ctx, 0, 0, &clip, 0, 0, false);
    // Half a quarter: the gain rises over 32 samples and rests at 1 from then on.
    sequencer->startLauncherFadeIn(0, QUARTER / 2, 0);
    auto smooth = [](int i) {
        float x = float(i) / 32.0f;
        return x * x * (3.0f - 2.0f * x);
    };
    std::vector<float> expected;
    for (int i = 0; i < 40; ++i)
        expected.push_back(0.0f); // the line starts empty
    for (int i = 0; i < 32; ++i)
        expected.push_back(smooth(i));
    while (expected.size() < 3 * CHUNK)
        expected.push_back(1.0f);
    // The third chunk shows that the gain stays at 1 once the fade has left the line.
    for (unsigned chunk = 0; chunk < 3; ++chunk) {
        // CHUNK * STEP is one chunk's length in beat time, so each chunk starts where the one
        // before ended.
        ctx = clock.at(int64_t(chunk) * CHUNK * STEP);
        sequencer->beforeProcess(ctx);
        sequencer->process(ctx, 0, CHUNK);
        float const* left = sequencer->getAudioOutport()->getBuffer()->data();
        for (unsigned i = 0; i < CHUNK; ++i)
            EXPECT_FLOAT_EQ(expected[chunk * CHUNK + i], left[2 * i]) << "chunk " << chunk << " sample " << i;
    }
}

} // namespace
