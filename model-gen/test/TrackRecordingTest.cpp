// A track's recorder node chunk by chunk: the transport starts and stops recording, the live input is
// written into a file that libsndfile reads back, notes are captured into the recording, slot recording
// follows the launcher's commands and arming, and the automation chains of WRITE mode report their
// parameter to the recorder. While recording nothing is allocated.
#include "model-gen/mavro_core/DecimalValueAtomClass.h"
#include "model-gen/mavro_core/DecimalValueEventClass.h"
#include "model-gen/mavro_core/DecimalValueTypeBase.h"
#include "model-gen/mavro_core/DecimalValueTypeClass.h"
#include "model-gen/mavro_core/EngineRecordedFileNameProviderClass.h"
#include "model-gen/mavro_core/FloatAutomationEventTimelineClass.h"
#include "model-gen/mavro_core/RecordingMode.h"
#include "model-gen/mavro_core/TimeSignatureValueAtomClass.h"
#include "model-gen/mavro_core/TrackRecorderClass.h"
#include "model-gen/mavro_core/ValueAtomClass.h"
#include "model-gen/mavro_core/ValueOriginMode.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/DocumentRootNodeTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "model-gen/test/SequencerTestSupport.h"
#include "model-gen/test/TrackRecorderTestSupport.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/io/SampleBackgroundWriter.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "src/main/model-cpp/atoms/values/DecimalValueAtom.h"
#include "src/main/model-cpp/atoms/values/DecimalValueAtomNode.h"
#include "src/main/model-cpp/atoms/values/TimeSignatureValueAtom.h"
#include "src/main/model-cpp/matrix/MatrixSlotNode.h"
#include "src/main/model-cpp/recording/EngineRecordedFileNameProvider.h"
#include "src/main/model-cpp/recording/EngineRecordedFileNameProviderNode.h"
#include "src/main/model-cpp/recording/TrackRecorder.h"
#include "src/main/model-cpp/recording/TrackRecorderNode.h"
#include "src/main/model-cpp/routing/IoBusNodes.h"
#include "src/main/model-cpp/sequencer/FloatAutomationLaneSequencerChain.h"
#include "src/main/model-cpp/timeline/DecimalValueEvent.h"
#include "src/main/model-cpp/timeline/EventTimelineNode.h"
#include "src/main/model-cpp/timeline/FloatAutomationEventTimeline.h"
#include "src/main/model-cpp/timeline/InstrumentNoteClipEventNode.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using base::core::String;
using modeltest::withDefaults;
namespace core = mvr::core;
using Node = core::TrackRecorderNode;

// The project directory is handed over as the address of a plain function, which cannot capture
// the fixture, so the path lives in a namespace-level variable. SetUp fills it before it registers
// projectDirectory.
std::string gDirectory;
String projectDirectory() {
    return String(gDirectory.c_str());
}

using RecorderNode = recordertest::CapturingRecorderNode;

// A mono live input whose frame f of chunk n carries a distinct 24-bit value.
class RampSource : public core::AudioSourceNode {
public:
    RampSource() : AudioSourceNode(nullptr, 1), mOutport(1024, 1) {}
    // Overwrites the first CHUNK frames with the ramp values for that chunk. Dividing by 2^23 is
    // exact in a float for these integers, so a 24-bit file can hold them without rounding. The
    // ramp stays below full scale up to chunk 130, whose last frame is 8383 and gives 8384000; the
    // next chunk would pass 8388607.
    void fill(int chunk) {
        engine::AudioBuffer* buffer = mOutport.getBuffer();
        for (unsigned f = 0; f < sequencertest::CHUNK; ++f)
            buffer->data()[f] = float(valueAt(chunk * int(sequencertest::CHUNK) + int(f))) / 8388608.0f;
        buffer->afterWrite(false);
    }
    // Frame 0 gives 1000 and not 0, so a recorded sample cannot be mistaken for silence.
    // Neighbouring frames differ by 1000, which makes a shift of a single frame visible.
    static int valueAt(int frame) { return (frame + 1) * 1000; }
    int getAudioRecordingLatency(int, int) const override { return latency; }
    bool isLiveInput() const override { return true; }
    // The number of frames by which the input is reported to arrive late. It is 0 unless a test
    // sets it.
    int latency = 0;
    engine::AudioBuffer const* getBuffer() const override { return mOutport.getBuffer(); }
    engine::AudioOutport* getBusOutport() override { return &mOutport; }

private:
    engine::AudioOutport mOutport;
};

// A live note input whose events the test places by hand. Events stay in the port until the next
// call of play, so a test that runs another chunk without play({}) offers the same notes to the
// recorder again.
class NoteInput : public core::NoteSourceNode {
public:
    // The port is a member and therefore already constructed when its address is passed to the
    // base class here.
    NoteInput() : NoteSourceNode(nullptr), port(12, 64) { setNotePortToUse(&port); }
    bool isLiveInput() const override { return true; }
    // Replaces the port's contents instead of adding to them; an empty list leaves the port
    // without events.
    void play(std::vector<engine::NoteEvent> const& events) {
        auto* buffer = static_cast<engine::EventBuffer<engine::NoteEvent>*>(port.getEventBuffer());
        buffer->clear();
        for (engine::NoteEvent const& event : events)
            buffer->addEvent(event);
    }
    engine::EventOutport port;
};

// Fixes the channel to 0 and takes the frame before the velocity, the other way round from
// recordertest::note. For a NOTE_OFF the velocity argument is the release velocity.
engine::NoteEvent noteEvent(int32_t type, int32_t key, int frame, float velocity = 0.75f) {
    return recordertest::note(type, 0, key, velocity, frame);
}

// The samples of a recorded mono file, and the last warp marker of its "QNWM" chunk (beat, seconds).
struct RecordedFile {
    std::vector<int> samples;
    // Both marker fields stay at -1 when no "QNWM" chunk of at least 16 bytes is found, which no
    // real length can equal.
    double markerBeat = -1;
    double markerSeconds = -1;
};

// Reads the file twice: through libsndfile for the samples, then as raw bytes, because the marker
// chunk is not part of what is read through libsndfile here. The sample vector has one entry per
// frame, so the file must be mono.
RecordedFile readRecording(std::string const& path) {
    RecordedFile out;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    // A file that cannot be opened fails the test but still returns an empty result, so the
    // caller's check of the sample count fails as well instead of reading missing samples.
    if (file == nullptr) {
        ADD_FAILURE() << "cannot open " << path << ": " << sf_strerror(nullptr);
        return out;
    }
    out.samples.resize(size_t(info.frames));
    sf_readf_int(file, out.samples.data(), info.frames);
    sf_close(file);
    // libsndfile returns 24-bit samples in the upper bits of a 32-bit int; shifting by 8 brings
    // back the value that RampSource::valueAt gives.
    for (int& sample : out.samples)
        sample >>= 8;
    std::FILE* raw = std::fopen(path.c_str(), "rb");
    std::vector<unsigned char> bytes;
    for (int c; (c = std::fgetc(raw)) != EOF;)
        bytes.push_back((unsigned char)c);
    std::fclose(raw);
    // The walk starts behind the 12 bytes of the RIFF header ("RIFF", size, "WAVE"). Each chunk
    // begins with a 4-byte id and a 4-byte size, and the loop condition keeps those 8 bytes inside
    // the file.
    for (size_t p = 12; p + 8 <= bytes.size();) {
        uint32_t size = 0;
        // Copied with memcpy because the offset need not be aligned. The bytes are taken in host
        // order, which matches the file on a little-endian machine.
        std::memcpy(&size, &bytes[p + 4], 4);
        // The size is checked against the file's end before the chunk is used, and 16 bytes is the
        // least that holds one marker of two doubles.
        if (std::memcmp(&bytes[p], "QNWM", 4) == 0 && size >= 16 && p + 8 + size <= bytes.size()) {
            // The markers lie one behind the other, so the last one fills the final 16 bytes of
            // the chunk: the beat first, then the seconds.
            std::memcpy(&out.markerBeat, &bytes[p + 8 + size - 16], 8);
            std::memcpy(&out.markerSeconds, &bytes[p + 8 + size - 8], 8);
        }
        // RIFF chunks are padded to an even length, and the padding byte is not counted in the
        // size. A chunk of 33 bytes is thus followed by the next one after 8 + 33 + 1 = 42 bytes.
        p += 8 + size + (size & 1);
    }
    return out;
}

// Drives one recorder node by hand. A test sets up the sources, queues launcher commands, and
// calls chunk(), which prepares the context, runs processf and clears the commands; the messages
// the node sent can then be read from it. One chunk lasts one quarter note, so 64 frames are 64
// STEPs or one beat, and expected beat times can be read as frame counts.
class TrackRecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        modeltest::registeredModel();
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/quenda-track-recording-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        gDirectory = pattern;
        core::SampleBackgroundWriter::setProjectDirectorySource(&projectDirectory);
        recorder = withDefaults<core::TrackRecorder>(core::TrackRecorderClass::getInstance(), 3);
        names = withDefaults<core::EngineRecordedFileNameProvider>(
            core::EngineRecordedFileNameProviderClass::getInstance(), 9);
        // With this base name and the recording number at 0, the first file is Take-1.wav and the
        // second Take-2.wav; the tests open them by these names.
        core::EngineRecordedFileNameProviderClass::getInstance()->getBaseNameAttributeDefinition()->initValue(
            names.get(), String("Take"));
        names->doSetRecordingNumber(0);
        providerNode.reset(new core::EngineRecordedFileNameProviderNode(names.get()));
        node.reset(new RecorderNode(recorder.get(), nullptr));
        // The message is passed on as a plain pointer and stays owned here. It carries the address
        // of providerNode, which therefore has to exist for as long as the node may ask for a file
        // name.
        std::unique_ptr<engine::Arguments> message(engine::Arguments::createWithNodePointer(providerNode.get()));
        node->onMessage(core::TrackRecorder::SET_FILE_NAME_PROVIDER_MESSAGE, message.get());
        node->setTrackSequencerOutport(&commands.outport);
        clock.context.setIsRecording(false);
    }
    // The node is destroyed first, while its sources, the command port and the provider node still
    // exist, and before the directory that its files are written to is removed.
    void TearDown() override {
        node.reset();
        std::system(("rm -rf '" + gDirectory + "'").c_str());
    }

    // One chunk at beat `chunk`: the transport's record start and stop frames (-1: none).
    void chunk(int index, int startAt = -1, int stopAt = -1) {
        engine::Context const* ctx = clock.at(int64_t(index) * sequencertest::QUARTER);
        // Both frames are set on every call, also to -1, so a start or stop given for one chunk
        // does not show up again in the next.
        clock.context.setRecordingWasStartedAt(startAt);
        clock.context.setRecordingWasStoppedAt(stopAt);
        // The recording flag goes on before the node runs and off after it has run. The chunk with
        // the start frame and the one with the stop frame are therefore both processed with the
        // flag on.
        if (startAt >= 0)
            clock.context.setIsRecording(true);
        audio.fill(index);
        node->processf(ctx);
        // Cleared after processing, so a queued command is seen by exactly one chunk.
        commands.clear();
        if (stopAt >= 0)
            clock.context.setIsRecording(false);
    }
    // Queues a launcher command for the next call of chunk(). The frame is stored with 8 fraction
    // bits, so frame 4 becomes 1024. The target may be left out, as the tests do for stopping and
    // for returning to the arrangement.
    void command(int32_t type, int frame, void* target = nullptr) {
        engine::ClipEvent event;
        event.type = type;
        event.time = engine::time_fx1616(frame) << 8;
        event.node = target;
        commands.buffer()->addEvent(event);
    }
    // The last event counts, since a chunk can switch the state more than once. The port must hold
    // at least one event: with none, the index would wrap around.
    bool recordingActive() const {
        auto const* port = static_cast<engine::EventOutport*>(node->getOutport(0));
        return port->getEventAt<engine::BoolEvent>(port->getNumEvents() - 1u)->value;
    }

    // The declaration order matters for destruction, which runs backwards: the nodes go before the
    // model objects they were built from.
    SmartPtr<core::TrackRecorder> recorder;
    SmartPtr<core::EngineRecordedFileNameProvider> names;
    std::unique_ptr<core::EngineRecordedFileNameProviderNode> providerNode;
    std::unique_ptr<RecorderNode> node;
    sequencertest::ChunkClock clock;
    sequencertest::CommandPort commands;
    RampSource audio;
    NoteInput notes;
};

// Follows one take from arming to the finished file. The messages give the beat positions, and the
// file must hold exactly the source frames between start and stop.
TEST_F(TrackRecordingTest, AnArmedTrackRecordsItsLiveInputIntoAFileSampleBySample) {
    node->setInputSource(&audio);
    node->setArmed(true);
    // A chunk without recording lets the node take over the source and the arming before the
    // transport starts.
    chunk(0);
    EXPECT_TRUE(node->isArmed());
    EXPECT_EQ(node->getAudioInput(), &audio);
    EXPECT_FALSE(node->isRecording());
    // Recording starts at frame 16 of chunk 1 and stops at frame 40 of chunk 3.
    chunk(1, 16);
    EXPECT_TRUE(node->isRecordingAudio());
    EXPECT_TRUE(recordingActive());
    chunk(2);
    chunk(3, -1, 40);
    EXPECT_FALSE(node->isInputRecording());
    EXPECT_FALSE(node->isRecording());
    EXPECT_FALSE(recordingActive());
    // The messages nest like brackets: recording starts (0), the file (4) and the clip (6) open,
    // then the clip (8), the file (5) and the recording (1) end.
    EXPECT_EQ(node->ids(), (std::vector<unsigned int>{0, 4, 6, 8, 5, 1}));
    int64_t const q = sequencertest::QUARTER;
    EXPECT_EQ(node->last(0).getBeatTime(0), q + 16 * sequencertest::STEP);
    EXPECT_EQ(node->last(6).getInt(0), 0); // the node's first clip
    // The clip's position within its file is 0 because the file was opened together with the clip.
    EXPECT_EQ(node->last(6).getBeatTime(3), 0);
    EXPECT_EQ(node->last(8).getBeatTime(1), 3 * q + 40 * sequencertest::STEP);
    // The sample rate and the channel count as announced to the model; the header of the finished
    // file is checked against the same numbers below.
    EXPECT_EQ(node->last(4).getInt(3), 48000);
    EXPECT_EQ(node->last(4).getInt(4), 1);
    // The file is written on the writer's own thread. Without waiting for it here, the file could
    // be opened before its last samples are in it.
    node->getCurrentSampleWriter().ping();

    SF_INFO info{};
    std::string const path = gDirectory + "/recordings/Take-1.wav";
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr) << " " << path;
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.samplerate, 48000);
    EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_24);
    // Frames 16 to 63 of chunk 1 are 48, chunk 2 gives 64, and frames 0 to 39 of chunk 3 give 40,
    // together 152. The stop frame itself is not recorded.
    int const frames = 48 + 64 + 40;
    ASSERT_EQ(info.frames, frames);
    std::vector<int> samples(size_t(info.frames));
    ASSERT_EQ(sf_readf_int(file, samples.data(), info.frames), info.frames);
    sf_close(file);
    // The first sample is source frame 80 with the value 81000, the last is frame 231 with 232000.
    // A dropped or doubled frame at a chunk border would shift the samples behind it.
    for (int i = 0; i < frames; ++i)
        ASSERT_EQ(samples[size_t(i)] >> 8, RampSource::valueAt(64 + 16 + i)) << "frame " << i;
}

// When both positions fall on one frame, their order cannot be told from the context; the node's
// own state before the chunk decides which of them applies.
TEST_F(TrackRecordingTest, StartAndStopAtOneFrameStopARecordingNodeAndStartAnIdleOne) {
    struct Case {
        char const* name;
        bool recordingBefore;
        bool recordingAfter;
    } const cases[] = {{"idle node starts", false, true}, {"recording node stops", true, false}};
    for (Case const& c : cases) {
        // A fresh node per case keeps the state of the first case out of the second. It is neither
        // armed nor given a name provider, so this is about the recording state alone.
        node.reset(new RecorderNode(recorder.get(), nullptr));
        node->setInputSource(&audio);
        chunk(0, c.recordingBefore ? 0 : -1);
        ASSERT_EQ(node->isRecording(), c.recordingBefore) << c.name;
        // Both cases enter the next chunk with the same transport state, so that the different
        // results can come only from the node.
        clock.context.setIsRecording(false);
        chunk(1, 10, 10);
        EXPECT_EQ(node->isRecording(), c.recordingAfter) << c.name;
    }
}

// A jump of the loop splits the recording into two clips but must not close the audio file,
// because the input goes on without a gap.
TEST_F(TrackRecordingTest, ALoopJumpEndsTheClipAndStartsANewOneInTheSameFile) {
    node->setInputSource(&audio);
    node->setArmed(true);
    chunk(0, 0);
    chunk(1);
    node->messages.clear();
    // The beat reached at frame 20 of chunk 2, just before the jump: 2 * 64 + 20 = 148 steps.
    engine::BeatTime const before = 2 * sequencertest::QUARTER + 20 * sequencertest::STEP;
    clock.at(0);
    clock.context.setTransportJumped(true);
    clock.context.setTransportJumpedFromLoop(true);
    clock.context.setTransportJumpedAt(20, before, 0);
    engine::Context const* ctx = clock.at(2 * sequencertest::QUARTER);
    // The node is run directly and not through chunk(), so the source still holds the samples of
    // chunk 1. That does no harm, as this test looks at messages and not at samples.
    node->processf(ctx);
    clock.context.setTransportJumped(false);
    clock.context.setTransportJumpedFromLoop(false);
    clock.context.setTransportJumpedAt(-1, 0, 0);
    // The clip is first extended to the jump (9), then ended (8), and a new one begins (6). There
    // is no 5 or 4 between them, which is how the messages show that the file stays open.
    EXPECT_EQ(node->ids(), (std::vector<unsigned int>{9, 8, 6}));
    EXPECT_EQ(node->last(9).getBeatTime(0), before);
    EXPECT_EQ(node->last(8).getBeatTime(1), before);
    // Same file, the next clip, at the file's position.
    EXPECT_EQ(node->last(6).getInt(0), 1);
    EXPECT_EQ(node->last(6).getInt(2), node->getCurrentSampleWriter().getAudioFileId());
    // The file began at beat 0, so its position at the jump equals the beat before the jump,
    // although the transport itself goes back to 0.
    EXPECT_EQ(node->last(6).getBeatTime(3), 2 * sequencertest::QUARTER + 20 * sequencertest::STEP);
    EXPECT_TRUE(node->isWritingAudioFile());
}

TEST_F(TrackRecordingTest, NotesOfTheInputAreRecordedIntoTheArrangementAndEndWhenRecordingStops) {
    node->setInputSource(&notes);
    node->setNoteInputPortToRecord(&notes.port);
    node->setArmed(true);
    // A parameter of the track sees the clip being recorded; one outside a track never does.
    core::DecimalValueAtomNode parameter(nullptr, 0.5f);
    // This node is given no recorder, so it has nothing to ask about a recording clip.
    core::DecimalValueAtomNode outside(nullptr, 0.5f);
    parameter.setTrackRecorderNode(node.get());
    EXPECT_FALSE(parameter.isTrackCurrentlyRecordingClip());
    // A note played a little before the recording starts is recorded at its start.
    notes.play({noteEvent(engine::NoteEvent::NOTE_ON, 60, 50)});
    chunk(0);
    notes.play({noteEvent(engine::NoteEvent::NOTE_ON, 64, 8), noteEvent(engine::NoteEvent::NOTE_OFF, 64, 24, 0.25f)});
    chunk(1, 0);
    EXPECT_TRUE(node->isRecordingNotes());
    EXPECT_TRUE(parameter.isTrackCurrentlyRecordingClip());
    EXPECT_FALSE(outside.isTrackCurrentlyRecordingClip());
    // Empties the port; otherwise the short note would be played again in chunk 2.
    notes.play({});
    chunk(2, -1, 32);
    EXPECT_FALSE(parameter.isTrackCurrentlyRecordingClip());
    // After the recording (0) and the note clip (2) begin, 15 starts a note, 16 ends one and 17
    // extends a held one. The early note 60 is announced before note 64 and is still held when the
    // stop arrives, so its end comes just before the note clip (3) and the recording (1) end.
    std::vector<unsigned int> const expected = {0, 2, 15, 15, 16, 17, 17, 16, 3, 1};
    ASSERT_EQ(node->ids(), expected);
    int64_t const step = sequencertest::STEP;
    auto const& held = *node->messages[2].arguments;
    EXPECT_EQ(held.getPointer(0), core::RecordingMode::ARRANGEMENT);
    // Note positions count from the clip's start and not from the start of the arrangement: the
    // early note is at 0, although the clip begins at beat 1.
    EXPECT_EQ(held.getBeatTime(1), 0);
    EXPECT_EQ(held.getInt(4), 60);
    EXPECT_EQ(node->messages[3].arguments->getBeatTime(1), 8 * step);
    // The short note's length is the distance of its two events.
    EXPECT_EQ(node->messages[4].arguments->getBeatTime(1), 16 * step);
    EXPECT_EQ(node->messages[4].arguments->getFloat(3), 0.25f);
    // The held note grows per range and ends with release velocity 0.5 at the stop.
    EXPECT_EQ(node->messages[5].arguments->getBeatTime(2), 64 * step);
    EXPECT_EQ(node->messages[6].arguments->getBeatTime(2), 96 * step);
    EXPECT_EQ(node->messages[7].arguments->getBeatTime(1), 96 * step);
    EXPECT_EQ(node->messages[7].arguments->getFloat(3), 0.5f);
    // The end of the clip is given as a beat of the arrangement, 2 * 64 + 32 = 160 steps. Minus
    // the clip's start at 64, this is the 96 steps of the held note.
    EXPECT_EQ(node->last(3).getBeatTime(0), 2 * sequencertest::QUARTER + 32 * step);
}

TEST_F(TrackRecordingTest, SlotRecordingFollowsTheLauncherAndEndsWhenTheTrackIsDisarmed) {
    node->setInputSource(&notes);
    node->setNoteInputPortToRecord(&notes.port);
    node->setArmed(true);
    chunk(0);
    core::MatrixSlotNode slot(nullptr);
    // The transport is not recording in this test; the launcher's command alone starts the
    // recording.
    command(engine::ClipEvent::START_SLOT_RECORDING, 4, &slot);
    core::DecimalValueAtomNode parameter(nullptr, 0.5f);
    parameter.setTrackRecorderNode(node.get());
    chunk(1);
    EXPECT_TRUE(node->isSlotRecording());
    EXPECT_TRUE(recordingActive());
    EXPECT_TRUE(parameter.isTrackCurrentlyRecordingClip());
    // The cast makes both sides pointers to the same base class before they are compared.
    EXPECT_EQ(node->last(10).doGetNodePointer(1), static_cast<engine::EngineNode*>(&slot));
    notes.play({noteEvent(engine::NoteEvent::NOTE_ON, 62, 10)});
    chunk(2);
    notes.play({});
    // Disarming takes effect at frame 0 of the next chunk: the held note ends, then the slot.
    node->setArmed(false);
    // Removes what the start sent, so that only the messages of the chunk that handles the
    // disarming are left.
    node->messages.clear();
    chunk(3);
    EXPECT_FALSE(node->isSlotRecording());
    EXPECT_FALSE(parameter.isTrackCurrentlyRecordingClip());
    EXPECT_FALSE(recordingActive());
    EXPECT_EQ(node->ids(), (std::vector<unsigned int>{16, 11}));
    EXPECT_EQ(node->messages[0].arguments->getPointer(0), core::RecordingMode::LAUNCHER);
    // The length of the slot recording, not a position: it started at beat 1 plus 4 frames and
    // ended at beat 3, so 192 - 68 = 124 steps, which is one quarter and 60 steps.
    EXPECT_EQ(node->last(11).getBeatTime(0), sequencertest::QUARTER + 60 * sequencertest::STEP);
}

TEST_F(TrackRecordingTest, BeatTicksBecomeWarpMarkersAndPeriodicUpdatesExtendTheClip) {
    node->setInputSource(&audio);
    node->setArmed(true);
    chunk(0, 0);
    node->messages.clear();
    int64_t const q = sequencertest::QUARTER;
    // A tick on frame 32 of chunk 1.
    engine::BeatTimeTick tick(engine::SampleTime(32) << 32,
                              engine::DetailedBeatTime(q + 32 * sequencertest::STEP, 0, 1, 0), 1.0f);
    // The context is given the address of a local tick. It is taken out again after the chunk, so
    // that the next chunk does not see the same tick.
    clock.context.setBeatTimeTicks(&tick, 1);
    chunk(1);
    clock.context.setBeatTimeTicks(nullptr, 0);
    ASSERT_EQ(node->ids(), (std::vector<unsigned int>{7}));
    EXPECT_EQ(node->last(7).getBeatTime(0), q + 32 * sequencertest::STEP);
    // Seconds count from the start of the file: the 64 frames of chunk 0 and 32 of chunk 1 are 96
    // frames, or 0.002 seconds at 48 kHz.
    EXPECT_DOUBLE_EQ(node->last(7).getDouble(1), (64.0 + 32.0) / 48000.0);
    clock.context.setShouldPoll(true);
    chunk(2);
    clock.context.setShouldPoll(false);
    // The messages were not cleared in between, so the 7 is still there. The single 9 shows that
    // the extension is sent in the chunk that polls and was not sent in the one before.
    ASSERT_EQ(node->ids(), (std::vector<unsigned int>{7, 9}));
    // The extension reaches to the beginning of the polling chunk, not to its end.
    EXPECT_EQ(node->last(9).getBeatTime(0), 2 * q);
}

TEST_F(TrackRecordingTest, ALauncherClipTakesOverFromTheInputAndTheArrangementHandsItBack) {
    mvr::core::InstrumentNoteClipEventNode clip(nullptr);
    node->setInputSource(&audio);
    node->setArmed(true);
    chunk(0, 0);
    ASSERT_TRUE(node->isInputRecording());
    node->messages.clear();
    int64_t const q = sequencertest::QUARTER;
    int64_t const step = sequencertest::STEP;
    command(engine::ClipEvent::START_CLIP, 8, &clip);
    chunk(1);
    // The input clip and its file end; the launcher clip is recorded on the arrangement.
    EXPECT_EQ(node->ids(), (std::vector<unsigned int>{8, 5, 28, 38}));
    EXPECT_EQ(node->last(28).getBeatTime(0), q + 8 * step);
    EXPECT_EQ(node->last(28).doGetNodePointer(2), static_cast<engine::EngineNode*>(&clip));
    EXPECT_TRUE(node->isSessionRecording());
    EXPECT_FALSE(node->isInputRecording());
    node->messages.clear();
    // The stop and the return to the arrangement share frame 16 and are queued in this order.
    command(engine::ClipEvent::STOP_CLIP, 16);
    command(engine::ClipEvent::START_ARRANGEMENT, 16);
    chunk(2);
    // The launcher clip ends (29) before a new file (4) and a new input clip (6) are opened. The
    // file of the first part was closed at the takeover, so it is not continued.
    EXPECT_EQ(node->ids(), (std::vector<unsigned int>{29, 41, 4, 6}));
    EXPECT_FALSE(node->isSessionRecording());
    EXPECT_EQ(node->getPlayingLauncherClip(), nullptr);
    EXPECT_TRUE(node->isRecordingAudio());
    // The clip count goes on within the node: the clip before the takeover was 0, this one is 1.
    EXPECT_EQ(node->last(6).getInt(0), 1);
    EXPECT_EQ(node->last(6).getBeatTime(1), 2 * q + 16 * step);
    chunk(3, -1, 0);
    // The recording was made in two files and both writers may have had work, so both are waited
    // for before the test ends.
    node->getSampleWriter(0).ping();
    node->getSampleWriter(1).ping();
}

// With 100 frames of latency, the last samples of a take arrive after its stop, while the next
// take has already begun. One writer cannot serve both files at that time, hence the second one.
TEST_F(TrackRecordingTest, ASlotTakeThatFollowsAnotherAtOnceGoesToTheOtherWriterWhileTheFirstWritesItsTail) {
    audio.latency = 100;
    node->setInputSource(&audio);
    node->setArmed(true);
    chunk(0);
    core::MatrixSlotNode first(nullptr);
    core::MatrixSlotNode second(nullptr);
    command(engine::ClipEvent::START_SLOT_RECORDING, 0, &first);
    chunk(1);
    EXPECT_EQ(node->getCurrentWriterIndex(), 0);
    chunk(2);
    node->messages.clear();
    // The first take runs from frame 0 of chunk 1 to frame 32 of chunk 3, which is 64 + 64 + 32 =
    // 160 frames. The second begins on the very same frame.
    command(engine::ClipEvent::STOP_SLOT_RECORDING, 32);
    command(engine::ClipEvent::START_SLOT_RECORDING, 32, &second);
    chunk(3);
    // The old slot (13) and its file (5) are reported as ended before the new file (4) and slot
    // (12) begin. This direct change uses 13 and 12, where the disarming test sees 10 at the start
    // and 11 at the end.
    EXPECT_EQ(node->ids(), (std::vector<unsigned int>{13, 5, 4, 12}));
    EXPECT_EQ(node->last(13).getBeatTime(1), 2 * sequencertest::QUARTER + 32 * sequencertest::STEP);
    EXPECT_EQ(node->getCurrentWriterIndex(), 1);
    // At the stop 100 frames were still owed. The other 32 frames of chunk 3 already went into the
    // file, which leaves 68: chunk 4 takes 64 of them and chunk 5 the last 4.
    EXPECT_EQ(node->getSampleWriter(0).getLatencyTail(), 100 - 32);
    for (int i = 4; i < 7; ++i)
        chunk(i);
    // The second take ends at frame 0 of chunk 7, so it has 32 frames of chunk 3 and three whole
    // chunks.
    command(engine::ClipEvent::STOP_SLOT_RECORDING, 0);
    chunk(7);
    // The second take has a tail of 100 frames as well: 64 come with chunk 7 and the other 36 with
    // this one.
    chunk(8);
    chunk(9);
    node->getSampleWriter(0).ping();
    node->getSampleWriter(1).ping();

    // 160 frames from frame 64 on, heard 100 frames late; the end marker is the take's own length.
    RecordedFile const take = readRecording(gDirectory + "/recordings/Take-1.wav");
    ASSERT_EQ(take.samples.size(), 160u);
    // The first sample is source frame 164 and the last is 323, which is frame 3 of chunk 5.
    // Without the latency correction the file would begin at frame 64.
    for (int i = 0; i < 160; ++i)
        ASSERT_EQ(take.samples[size_t(i)], RampSource::valueAt(64 + 100 + i)) << i;
    // 160 frames at 64 per beat are 2.5 beats; the latency adds nothing to the length of the take.
    EXPECT_DOUBLE_EQ(take.markerBeat, 2.5);
    EXPECT_DOUBLE_EQ(take.markerSeconds, 160.0 / 48000.0);
    RecordedFile const next = readRecording(gDirectory + "/recordings/Take-2.wav");
    // 32 + 3 * 64 = 224 frames, or 3.5 beats, which is what the marker below must say.
    EXPECT_EQ(next.samples.size(), size_t(64 * 4 - 32));
    EXPECT_DOUBLE_EQ(next.markerBeat, 3.5);
}

TEST_F(TrackRecordingTest, NotesOverdubThePlayingInstrumentClipWhileOverdubbingIsOn) {
    core::InstrumentNoteClipEventNode clip(nullptr);
    node->setInputSource(&notes);
    node->setNoteInputPortToRecord(&notes.port);
    node->setArmed(true);
    // The second flag is the one that matters here: it is switched off further down while the
    // first stays false.
    clock.context.setIsOverdubbing(false, true);
    command(engine::ClipEvent::START_CLIP, 0, &clip);
    chunk(0);
    EXPECT_EQ(node->getPlayingLauncherClip(), &clip);
    // A playing clip with overdubbing switched on is not enough; the overdub begins with a note.
    EXPECT_FALSE(node->isOverdubbing());
    // The first note starts the overdub at its place in the clip.
    notes.play({noteEvent(engine::NoteEvent::NOTE_ON, 67, 16)});
    chunk(1);
    notes.play({});
    EXPECT_TRUE(node->isOverdubbing());
    // At least two, because further messages may follow for the held note; only the start of the
    // overdub and the start of the note are checked.
    ASSERT_GE(node->messages.size(), 2u);
    EXPECT_EQ(node->messages[0].id, 30u);
    EXPECT_EQ(node->messages[0].arguments->getBeatTime(0), sequencertest::QUARTER + 16 * sequencertest::STEP);
    EXPECT_EQ(node->messages[1].id, 15u);
    // The note is marked for the launcher, unlike the notes of the arrangement recording above.
    EXPECT_EQ(node->messages[1].arguments->getPointer(0), core::RecordingMode::LAUNCHER);
    // Overdubbing switched off: after the chunk's range the held note ends, then the overdub.
    node->messages.clear();
    clock.context.setIsOverdubbing(false, false);
    chunk(2);
    EXPECT_EQ(node->ids(), (std::vector<unsigned int>{16, 31}));
    // Chunk 2 covers beats 2 to 3, so an end after its range is at 3 quarters and not at 2.
    EXPECT_EQ(node->last(31).getBeatTime(0), 3 * sequencertest::QUARTER);
    EXPECT_FALSE(node->isOverdubbing());
}

TEST_F(TrackRecordingTest, RecordingAllocatesNothing) {
    node->setInputSource(&audio);
    node->setArmed(true);
    // The captured messages would make the test's own vector grow, and these allocations would be
    // counted as the recorder's.
    node->keep = false;
    chunk(0, 0);
    chunk(1);
    // The writer thread has opened the file (which allocates there, not here).
    node->getCurrentSampleWriter().ping();
    enginetest::startCountingAllocations();
    // Counts 38 chunks in the middle of a running take. The start and the stop lie outside the
    // counted stretch, and the test's checks are made after it, so that neither can add to the
    // number.
    for (int i = 2; i < 40; ++i)
        chunk(i);
    long const allocations = enginetest::stopCountingAllocations();
    chunk(40, -1, 10);
    node->getCurrentSampleWriter().ping();
    EXPECT_EQ(allocations, 0);
}

// ---- an idle recorder sleeps ----

TEST_F(TrackRecordingTest, AnIdleRecorderSleepsAndWakesInTheChunkThatBringsSomethingNew) {
    int64_t const q = sequencertest::QUARTER;
    struct Case {
        char const* name;
        std::function<void()> wake;
        std::function<void()> check;
    } const cases[] = {
        {"arming", [this] { node->setArmed(true); }, [this] { EXPECT_TRUE(node->isArmed()); }},
        {"an input source", [this] { node->setInputSource(&audio); },
         [this] { EXPECT_EQ(node->getAudioInput(), &audio); }},
        {"a note arriving", [this] { notes.play({noteEvent(engine::NoteEvent::NOTE_ON, 60, 5)}); },
         [this] { EXPECT_EQ(node->getNoteEventsWaiting(), 1); }},
        {"a waiting note", [this] { node->addNoteEventToRing(noteEvent(9, 0, 0)); },
         [this] {
             // It ages by the chunk.
             ASSERT_NE(node->peekNoteEvent(), nullptr);
             // The note was placed at frame 0; after one chunk it lies 64 frames in the past.
             // Shifting by 8 removes the fraction bits of the event time.
             EXPECT_EQ(node->peekNoteEvent()->time >> 8, -int(sequencertest::CHUNK));
         }},
        {"the transport records", [this] { clock.context.setIsRecording(true); },
         [this, q] {
             // There is no start frame in this case, just the flag, so the recording begins at the
             // start of the chunk, beat 3.
             ASSERT_EQ(node->ids(), (std::vector<unsigned int>{0}));
             EXPECT_EQ(node->last(0).getBeatTime(0), 3 * q);
         }},
        {"the arrangement starts", [this] { command(engine::ClipEvent::START_ARRANGEMENT, 12); },
         [this] { EXPECT_NE(node->getStateFlags() & Node::ARRANGEMENT_PLAYBACK_FLAG, 0); }},
        {"arranger automation", [this] { clock.context.setWriteArrangerAutomation(true); },
         [this, q] {
             ASSERT_EQ(node->ids(), (std::vector<unsigned int>{38}));
             EXPECT_EQ(node->last(38).getBeatTime(0), 3 * q);
         }},
    };
    // The cases share the clock, the note input and the command port, so whatever an earlier case
    // left in them is reset before the new node falls asleep.
    for (Case const& c : cases) {
        node.reset(new RecorderNode(recorder.get(), nullptr));
        node->setTrackSequencerOutport(&commands.outport);
        node->setNoteInputPortToRecord(&notes.port);
        notes.play({});
        clock.context.setIsRecording(false);
        clock.context.setWriteArrangerAutomation(false);
        chunk(0);
        chunk(1);
        chunk(2);
        // Checked before waking: with a node that was still awake, the case would prove nothing.
        EXPECT_TRUE(node->isAsleep()) << c.name;
        EXPECT_TRUE(node->messages.empty()) << c.name;
        // The change is made between two chunks, and the very next one must act on it. A recorder
        // that woke one chunk later would lose the event or report it at the wrong beat.
        c.wake();
        chunk(3);
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(node->isAsleep());
        c.check();
        notes.play({});
    }
    clock.context.setIsRecording(false);
    clock.context.setWriteArrangerAutomation(false);
}

// The transport records, but without an armed input there is nothing to write. The node may
// therefore sleep through the chunks in which no report is due.
TEST_F(TrackRecordingTest, ARecordingButUnarmedTrackSleepsBetweenItsPeriodicReports) {
    int64_t const q = sequencertest::QUARTER;
    chunk(0, 16);
    ASSERT_TRUE(node->isRecording());
    node->messages.clear();
    chunk(1);
    chunk(2);
    EXPECT_TRUE(node->isAsleep());
    EXPECT_TRUE(node->messages.empty());
    // The due report wakes it: the arrangement is cleared from the start up to the chunk.
    clock.context.setShouldPoll(true);
    chunk(3);
    clock.context.setShouldPoll(false);
    EXPECT_FALSE(node->isAsleep());
    ASSERT_EQ(node->ids(), (std::vector<unsigned int>{36}));
    // The cleared stretch begins at the start frame 16 of chunk 0 and ends at the beginning of the
    // polling chunk, beat 3.
    EXPECT_EQ(node->last(36).getBeatTime(0), 16 * sequencertest::STEP);
    EXPECT_EQ(node->last(36).getBeatTime(1), 3 * q);
    chunk(4);
    EXPECT_TRUE(node->isAsleep());
    // The stop wakes it as well.
    chunk(5, -1, 8);
    EXPECT_FALSE(node->isAsleep());
    // The 36 is left over from the poll. Chunk 4 added no message, and the stop adds the 1.
    EXPECT_EQ(node->ids(), (std::vector<unsigned int>{36, 1}));
    EXPECT_FALSE(node->isRecording());
}

TEST_F(TrackRecordingTest, AsleepOrAwakeAPlayingLauncherClipMovesOnByTheChunk) {
    mvr::core::InstrumentNoteClipEventNode clip(nullptr);
    command(engine::ClipEvent::START_CLIP, 0, &clip);
    chunk(0);
    ASSERT_EQ(node->getPlayingLauncherClip(), &clip);
    for (int i = 1; i < 5; ++i)
        chunk(i);
    EXPECT_TRUE(node->isAsleep());
    // Chunks 0 to 4 are five chunks, so the position is 320 steps. The sleeping chunks count too;
    // otherwise a later overdub would put its notes at the wrong place in the clip.
    EXPECT_EQ(node->getLauncherClipPosition(), 5 * int64_t(sequencertest::CHUNK) * sequencertest::STEP);
    // Armed and overdubbing with a note input, the clip would take notes: the recorder stays awake.
    node->setInputSource(&notes);
    node->setArmed(true);
    clock.context.setIsOverdubbing(false, true);
    chunk(5);
    chunk(6);
    EXPECT_FALSE(node->isAsleep());
    clock.context.setIsOverdubbing(false, false);
    // Two more chunks, this time awake, bring it to 7 * 64 = 448 steps, so the change between
    // sleeping and waking neither skips nor repeats a chunk.
    EXPECT_EQ(node->getLauncherClipPosition(), 7 * int64_t(sequencertest::CHUNK) * sequencertest::STEP);
}

// ---- automation writing ----

class WriteModeAutomationTest : public componenttest::NodeChangeFixture {
protected:
    void SetUp() override {
        NodeChangeFixture::SetUp();
        type = withDefaults<mvr::core::DecimalValueTypeBase>(mvr::core::DecimalValueTypeClass::getInstance());
        // The range 0 to 200 makes the value 50 appear as 0.25 in the messages, so a raw value
        // cannot pass for a normalized one.
        type->doSetMin(0);
        type->doSetMax(200);
        atom = withDefaults<mvr::core::DecimalValueAtom>(mvr::core::DecimalValueAtomClass::getInstance());
        mvr::core::ValueAtomClass::getInstance()->getValueTypeRelationshipDefinition()->initValue(atom.get(),
                                                                                                  type.get());
        atom->doSetValue(50);
        value = std::make_unique<core::DecimalValueAtomNode>(atom.get());
        // Ties the node to its atom. The recorder is told about atoms, and the tests expect the
        // effect on this value node. The fixture keeps the ownership.
        EngineObject::assignNodeCreatedInPlace(atom.get(), value.get());
        timelineModel = componenttest::make<mvr::core::FloatAutomationEventTimeline>(
            mvr::core::FloatAutomationEventTimelineClass::getInstance());
        // The created node belongs to the caller, so the unique_ptr takes it over.
        timeline.reset(static_cast<core::EventTimelineNode*>(timelineModel->createEngineObjectNodeHierarchy()));
        chain.setArrangementAutomationTimeline(timeline.get());
        recorder = withDefaults<core::TrackRecorder>(core::TrackRecorderClass::getInstance(), 3);
        node = std::make_unique<RecorderNode>(recorder.get(), nullptr);
        value->setTrackRecorderNode(node.get());
        // Writing to the arrangement is on from the start; tests that need it off switch it off
        // themselves.
        clock.context.setWriteArrangerAutomation(true);
    }
    void TearDown() override {
        // The timeline and value nodes are removed before the base fixture is torn down.
        timeline.reset();
        value.reset();
        NodeChangeFixture::TearDown();
    }
    using EngineObject = core::EngineObject;

    SmartPtr<mvr::core::DecimalValueTypeBase> type;
    SmartPtr<mvr::core::DecimalValueAtom> atom;
    std::unique_ptr<core::DecimalValueAtomNode> value;
    SmartPtr<mvr::core::FloatAutomationEventTimeline> timelineModel;
    std::unique_ptr<core::EventTimelineNode> timeline;
    SmartPtr<core::TrackRecorder> recorder;
    std::unique_ptr<RecorderNode> node;
    core::FloatAutomationLaneSequencerChain<core::DecimalValueAtomNode> chain;
    sequencertest::ChunkClock clock;
};

TEST_F(WriteModeAutomationTest, InWriteModeTheParameterReachesTheRecorderUntilItRecordsIt) {
    struct Case {
        char const* name;
        int32_t mode;
        bool writeArranger;
        // Nothing may be pending in these three cases: modes 0 and 1 do not report an untouched
        // parameter, and mode 2 does so only while arranger automation is written.
        size_t pending;
    } const cases[] = {{"latch", 0, true, 0}, {"touch", 1, true, 0}, {"write, not writing", 2, false, 0}};
    for (Case const& c : cases) {
        clock.context.setAutomationWriteMode(engine::AutomationWriteMode(c.mode));
        clock.context.setWriteArrangerAutomation(c.writeArranger);
        chain.processTimeline(clock.at(0), value.get());
        EXPECT_EQ(node->getPendingAutomationChangeCount(), c.pending) << c.name;
    }
    clock.context.setAutomationWriteMode(engine::AutomationWriteMode(2));
    clock.context.setWriteArrangerAutomation(true);
    engine::Context const* ctx = clock.at(0);
    // The chain runs before the node, so the report made in this chunk is turned into messages in
    // the same chunk.
    chain.processTimeline(ctx, value.get());
    ASSERT_EQ(node->getPendingAutomationChangeCount(), 1u);
    node->processf(ctx);
    // The track automation window opens, the parameter begins at its value (50 of 0..200) and gets
    // its point at the chunk's start.
    EXPECT_EQ(node->ids(), (std::vector<unsigned int>{38, 39, 43}));
    EXPECT_EQ(node->last(39).getPointer(0), static_cast<core::ValueAtom*>(atom.get()));
    EXPECT_DOUBLE_EQ(node->last(39).getDouble(1), 0.25);
    EXPECT_EQ(node->last(43).getBeatTime(1), 0);
    EXPECT_DOUBLE_EQ(node->last(43).getDouble(2), 0.25);
    EXPECT_TRUE(value->isWritingAutomation());
    EXPECT_EQ(node->getPendingAutomationChangeCount(), 0u);
    // Recorded now: no further reports; once writing ends the flag clears.
    chain.processTimeline(clock.at(sequencertest::QUARTER), value.get());
    // The parameter's writing flag stops the repeated report. Without it, a pending change would
    // be added for every chunk.
    EXPECT_EQ(node->getPendingAutomationChangeCount(), 0u);
    clock.context.setWriteArrangerAutomation(false);
    // The flag is cleared by the chain alone; the recorder node is not run again here.
    chain.processTimeline(clock.at(2 * sequencertest::QUARTER), value.get());
    EXPECT_FALSE(value->isWritingAutomation());
}

TEST_F(WriteModeAutomationTest, ATouchEndInTouchModeEndsTheParameterOnce) {
    clock.context.setAutomationWriteMode(engine::AutomationWriteMode(2));
    engine::Context const* ctx = clock.at(0);
    chain.processTimeline(ctx, value.get());
    node->processf(ctx);
    ASSERT_TRUE(value->isWritingAutomation());
    node->messages.clear();
    // The switch from write to touch mode comes while the parameter is being written, so the end
    // of a touch now has something to finish.
    clock.context.setAutomationWriteMode(engine::AutomationWriteMode(1));
    ctx = clock.at(sequencertest::QUARTER);
    value->onMessage(core::ValueAtom::FINISHED_ADJUSTING, nullptr);
    // A manual override that ends afterwards finds the parameter no longer written.
    node->recordAutomationFromValueAtom(atom.get(), 0, 0, 0, Node::MANUAL_OVERRIDE_ENDED);
    node->processf(ctx);
    // Two events wait for this chunk, the touch end and the override end, but a parameter can be
    // ended just once: the first closes it and the second adds no further 45.
    EXPECT_EQ(node->ids(), (std::vector<unsigned int>{45}));
    EXPECT_EQ(node->last(45).getPointer(0), static_cast<core::ValueAtom*>(atom.get()));
    EXPECT_EQ(node->last(45).getBeatTime(1), sequencertest::QUARTER);
    EXPECT_FALSE(value->isWritingAutomation());
}

TEST_F(WriteModeAutomationTest, AJumpOfMoreThanHalfGivesThePreviousAndTheNewPoint) {
    engine::Context const* ctx = clock.at(0);
    // The new value 0.9 is passed before the previous value 0.1. They differ by 0.8, which is more
    // than half of the range.
    node->recordAutomationFromValueAtom(atom.get(), 0, 0.9, 0.1, Node::VALUE_CHANGE);
    node->processf(ctx);
    std::vector<double> points;
    for (auto const& message : node->messages)
        if (message.id == 43)
            points.push_back(message.arguments->getDouble(2));
    // The old value comes first, so the recorded curve holds 0.1 up to the jump instead of sliding
    // towards 0.9 from an earlier point.
    EXPECT_EQ(points, (std::vector<double>{0.1, 0.9}));

    // A time signature is never written.
    auto signature = withDefaults<core::TimeSignatureValueAtom>(core::TimeSignatureValueAtomClass::getInstance());
    node->messages.clear();
    node->recordAutomationFromValueAtom(signature.get(), 0, 0.9, 0.1, Node::VALUE_CHANGE);
    node->processf(clock.at(sequencertest::QUARTER));
    EXPECT_TRUE(node->messages.empty());
}

TEST_F(WriteModeAutomationTest, PendingAutomationWakesASleepingRecorder) {
    // With writing off, and nothing else to do, the recorder can fall asleep within the next two
    // chunks.
    clock.context.setWriteArrangerAutomation(false);
    node->processf(clock.at(0));
    node->processf(clock.at(sequencertest::QUARTER));
    ASSERT_TRUE(node->isAsleep());
    // Played automation that nobody writes becomes a manual override of the parameter in that chunk.
    node->recordAutomationFromValueAtom(atom.get(), 0, 0.6, 0.25, Node::AUTOMATED_VALUE_CHANGE);
    node->processf(clock.at(2 * sequencertest::QUARTER));
    EXPECT_TRUE(value->getManualOverride());
    // The change was used up by the override and is not kept for a later chunk, in which writing
    // might be on.
    EXPECT_EQ(node->getPendingAutomationChangeCount(), 0u);
    EXPECT_TRUE(node->messages.empty());
}

} // namespace
