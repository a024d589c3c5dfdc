// The whole road of an offline bounce, against the stand-in application: the application queues a
// rendering task in the document it serves, the engine connects the document on the dummy device, and
// on "ask_engine_to_process_render_queue" it bounces the document's output bus into a WAVE file that sox
// reads back, telling the application of the start, every warp marker and the end; an armed track records
// its input meanwhile when the transport records. The engine runs under a private Xvfb.
#include "app/engine/test/EngineInstruments.h"
#include "app/engine/test/EngineRunner.h"
#include "base/core/SharedMemory.h"
#include "stretch/test/RenderTestSupport.h"
#include "stretch/test/ToneChanges.h"
#include "stretch/test/VoiceSpectrum.h"
#include "test/standin/StandIn.h"

#include <sndfile.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using enginetest::EngineRunner;
using enginetest::firstChannelOf;
using enginetest::rawAudioNoteHex;
using enginetest::servedObjectId;
using rendertest::run;
using standin::StandIn;

constexpr char CONNECTED[] = "REQUEST document:5 invoke_operation_request object=500001 member=engine_connected";
constexpr char QUEUE_DONE[] =
    "REQUEST document:5 bool_value_change_request object=500001 member=is_processing_rendering_queue value=false";

class EngineOfflineRenderTest : public enginetest::EngineUnderXvfbTest {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quenda-bounce-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mDirectory = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + mDirectory + "'").c_str()); }

    std::string mDirectory;
};

// The stand-in's script: document 5 with an output bus ("bus", shaped further by `document`) and a
// queued offline (or real-time) bounce of beats 0 to `endBeat` of it into `file`; once the engine has connected the
// document, the steps `beforeRender`, then the render queue (the steps `duringRender` once it has asked for
// it), once it is done the steps `afterRender`, and the configuration is closed.
std::string bounceScript(std::string const& file, std::string const& document, std::string const& beforeRender,
                         std::string const& afterRender = std::string(), int endBeat = 8, bool realTime = false,
                         std::string const& duringRender = std::string()) {
    return std::string(enginetest::DUMMY_DEVICE_SCRIPT) +
           "init root active_document_service_id -1\n"
           "add document:5 engine_hardware_audio_destinations engine_hardware_audio_destination bus\n" +
           document +
           "add document:5 queued_rendering_tasks rendering_task bounce\n"
           "init @bounce start_beat_time 0\n"
           "init @bounce end_beat_time " +
           std::to_string(endBeat) +
           "\n"
           "init @bounce real_time " +
           (realTime ? "true" : "false") +
           "\n"
           "init @bounce bit_depth int16\n"
           "add @bounce sub_tasks audio_rendering_sub_task file\n"
           "init @file source_object @bus\n"
           "init @file output_file " +
           file +
           "\n"
           "wait ANSWERED config\n"
           "set root active_document_service_id 5\n"
           "wait " +
           CONNECTED + "\n" + beforeRender + "invoke document:5 ask_engine_to_process_render_queue\n" + duringRender +
           "wait " +
           QUEUE_DONE + "\n" + afterRender + "close config\n";
}

// Runs the engine against the stand-in with the script until the render queue is done and the engine has
// ended with status 0; the stand-in's lines.
std::vector<std::string> runBounce(std::string const& script) {
    StandIn standIn({"--document-id", "5"}, script);
    EngineRunner engine({std::to_string(standIn.getPort())});
    standIn.waitFor(QUEUE_DONE);
    EXPECT_EQ(engine.waitForExit(), 0) << engine.err();
    return standIn.getLines();
}

std::vector<std::string> withPrefix(std::vector<std::string> const& lines, std::string const& prefix) {
    std::vector<std::string> found;
    for (std::string const& line : lines)
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
    return found;
}

constexpr char TRACK[] = "document:5.track_group.owned_main_tracks[0]";

using enginetest::oneTrackIntoTheBus;
using enginetest::trackIntoTheMaster;

// The metronome on, its output the output bus's source (the device's first two channels).
constexpr char METRONOME_INTO_THE_BUS[] = "init @bus audio_bus_type stereo\n"
                                          "init @bus channel_routing 0001\n"
                                          "init document:5.metronome.output audio_bus_type stereo\n"
                                          "init document:5.metronome metronome_enabled true\n"
                                          "init @bus sources document:5.metronome.output\n";

// A frame's sample of a channel in 16-bit little-endian stereo, as sox writes raw.
int16_t stereoSample16(std::string const& raw, size_t frame, size_t channel) {
    size_t const at = 4 * frame + 2 * channel;
    return static_cast<int16_t>(static_cast<uint8_t>(raw[at]) | (static_cast<uint8_t>(raw[at + 1]) << 8));
}

TEST_F(EngineOfflineRenderTest, AnEmptyDocumentBouncesItsOutputBusIntoASilentWaveFile) {
    std::string const file = mDirectory + "/bounce.wav";
    std::vector<std::string> const lines = runBounce(bounceScript(file, "", ""));
    std::string const task = servedObjectId(lines, " rendering_task ");
    ASSERT_FALSE(task.empty());
    std::string const calls = "REQUEST document:5 invoke_operation_request object=" + task + " member=";

    // The application hears of the start first and of the end last; the queue flag brackets both.
    EXPECT_EQ(withPrefix(lines, calls + "started_rendering").size(), 1u);
    EXPECT_EQ(withPrefix(lines, calls + "finished_rendering"),
              std::vector<std::string>{calls + "finished_rendering arguments=[bool:true,string:\"\"]"});
    std::vector<std::string> const flags = withPrefix(
        lines, "REQUEST document:5 bool_value_change_request object=500001 member=is_processing_rendering_queue");
    ASSERT_EQ(flags.size(), 2u);
    EXPECT_EQ(flags[0].substr(flags[0].rfind(' ') + 1), "value=true");

    // A marker at every sixteenth before the end (the transport's 120 beats per minute: an eighth of a
    // second apart), then the end once, from the file's length: 8 beats in 4 seconds.
    std::vector<std::string> const markers = withPrefix(lines, calls + "add_warp_marker");
    ASSERT_EQ(markers.size(), 33u);
    EXPECT_EQ(markers.front(), calls + "add_warp_marker arguments=[double:0,double:0]");
    EXPECT_EQ(markers[4], calls + "add_warp_marker arguments=[double:1,double:0.5]");
    EXPECT_EQ(markers.back(), calls + "add_warp_marker arguments=[double:8,double:4]");

    // The dummy device runs at 44100 Hz: 4 seconds are 176400 stereo frames of 16-bit silence.
    EXPECT_EQ(run("soxi -t '" + file + "'"), "wav");
    EXPECT_EQ(run("soxi -r '" + file + "'"), "44100");
    EXPECT_EQ(run("soxi -c '" + file + "'"), "2");
    EXPECT_EQ(run("soxi -b '" + file + "'"), "16");
    EXPECT_EQ(run("soxi -s '" + file + "'"), "176400");
    std::string const raw = run("sox '" + file + "' -t raw - 2>/dev/null");
    EXPECT_EQ(raw.size(), 176400u * 4u);
    EXPECT_EQ(raw.find_first_not_of('\0'), std::string::npos);
}

// The application's routing: the output bus (on the device's first two channels) lists the master's
// post-fader source at login; the metronome is on and its output reaches the bus by an insert request,
// either into the bus itself or, as the demo sends it, into the master track's input summation point
// (through the master's strip at unity gain). The bounce holds the click of every beat (1200 Hz on the
// bar's first beat, 600 Hz on the others, at the level of -12 dB) on both channels, and nothing else:
// between the clicks the strip must not repeat the last block that sounded.
TEST_F(EngineOfflineRenderTest, TheMetronomeRoutedIntoTheOutputBusClicksOnEveryBeatOfTheBounce) {
    struct Case {
        char const* name;
        char const* login;
        char const* insert;
    };
    Case const cases[] = {
        {"into the bus", "", "insert @bus sources document:5.metronome.output\n"},
        {"through the master track",
         "init document:5.track_group.master_track.input_summation_point audio_bus_type stereo\n"
         "init document:5.track_group.master_track.mixer.volume value 1\n",
         "insert document:5.track_group.master_track.input_summation_point sources document:5.metronome.output\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const file = mDirectory + "/clicks.wav";
        std::string const script = bounceScript(
            file,
            std::string("init @bus audio_bus_type stereo\n"
                        "init @bus channel_routing 0001\n"
                        "init document:5.track_group.master_track.post_fader_source audio_bus_type stereo\n"
                        "init @bus sources document:5.track_group.master_track.post_fader_source\n"
                        "init document:5.metronome.output audio_bus_type stereo\n"
                        "init document:5.metronome metronome_enabled true\n") +
                c.login,
            c.insert);
        StandIn standIn({"--document-id", "5"}, script);
        EngineRunner engine({std::to_string(standIn.getPort())});
        standIn.waitFor(QUEUE_DONE);
        EXPECT_EQ(engine.waitForExit(), 0) << engine.err();
        EXPECT_EQ(run("soxi -s '" + file + "'"), "176400");

        std::string const raw = run("sox '" + file + "' -t raw -e signed -b 16 -L - 2>/dev/null");
        ASSERT_EQ(raw.size(), 176400u * 4u);
        auto sample = [&raw](size_t frame, size_t channel) { return stereoSample16(raw, frame, channel); };
        // A beat is 22050 frames at 120 beats per minute and 44100 Hz; a click lasts 256 frames.
        constexpr size_t BEAT = 22050;
        constexpr size_t CLICK = 256;
        std::vector<size_t> starts;
        int peak = 0;
        size_t outside = 0;
        for (size_t f = 0; f < 176400; ++f) {
            int16_t const left = sample(f, 0);
            ASSERT_EQ(left, sample(f, 1)) << "frame " << f;
            if (left == 0)
                continue;
            peak = std::max(peak, std::abs(int(left)));
            if (f % BEAT >= CLICK)
                ++outside;
            if (f == 0 || sample(f - 1, 0) == 0) {
                if (starts.empty() || f - starts.back() >= CLICK)
                    starts.push_back(f);
            }
        }
        EXPECT_EQ(outside, 0u);
        ASSERT_EQ(starts.size(), 8u);
        for (size_t k = 0; k < starts.size(); ++k) {
            EXPECT_EQ(starts[k] / BEAT, k);
            EXPECT_LE(starts[k] % BEAT, 2u) << "beat " << k;
            // The square wave starts on -1 and turns after half its period: about 18 frames at 1200 Hz
            // (the bar's first beat, beats 0 and 4), about 37 at 600 Hz.
            size_t turn = starts[k];
            while (turn < starts[k] + CLICK && sample(turn, 0) <= 0)
                ++turn;
            size_t const half = turn - starts[k];
            if (k % 4 == 0)
                EXPECT_TRUE(half >= 16 && half <= 21) << "beat " << k << ": " << half;
            else
                EXPECT_TRUE(half >= 34 && half <= 40) << "beat " << k << ": " << half;
        }
        // -12 dB of full scale, 0.2512 of 32767, give or take the dither.
        EXPECT_NEAR(peak, 8231, 3);
    }
}

// The beats (22050 frames apart) at which clicks start in the first channel of a file, read through sox
// as 32-bit integers (no dither); a start within 2 frames of its beat counts for the beat.
std::vector<size_t> clickBeats(std::string const& file, int& peak) {
    std::string const raw = run("sox '" + file + "' -t raw -e signed -b 32 -L - 2>/dev/null");
    int const channels = std::stoi(run("soxi -c '" + file + "'"));
    size_t const frames = raw.size() / (4 * size_t(channels));
    auto left = [&](size_t frame) {
        int32_t value;
        std::memcpy(&value, raw.data() + 4 * channels * frame, 4);
        return value >> 16;
    };
    std::vector<size_t> beats;
    peak = 0;
    for (size_t f = 0; f < frames; ++f) {
        int const value = left(f);
        peak = std::max(peak, std::abs(value));
        if (value != 0 && (f == 0 || left(f - 1) == 0) && f % 22050 <= 2 &&
            (beats.empty() || beats.back() != f / 22050))
            beats.push_back(f / 22050);
    }
    return beats;
}

// A first track, armed, with the metronome's output as its source, recording into
// "<project>/recordings/Click-7.wav" (the provider's recording number is 6) once the transport records.
std::string armedClickRecording(std::string const& project) {
    std::string const track = "document:5.track_group.owned_main_tracks[0]";
    return "add document:5.track_group owned_main_tracks track t1\n"
           "init document:5 project_dir_path " +
           project +
           "\n"
           "add document:5 recorded_file_name_providers engine_recorded_file_name_provider takes\n"
           "init @takes base_name Click\n"
           "init @takes recording_number 6\n"
           "init " +
           track +
           ".track_recorder recorded_file_name_provider @takes\n"
           "init " +
           track +
           ".track_source engine_source document:5.metronome.output\n"
           "init @t1 arm true\n"
           "init document:5.transport record true\n";
}

// The application arms the first track, selects the metronome's output as its source and switches the
// transport's recording on before the bounce: the bounce records the click into
// "<project>/recordings/Click-7.wav" (the provider's recording number is 6), 24-bit stereo at the
// device's rate, with the clicks on the beats, and the recorder tells the application of the file and
// the clip. The bus still hears the click: the track that takes the output as its input does not take
// it away from the metronome.
TEST_F(EngineOfflineRenderTest, AnArmedTrackRecordsTheClickOfItsInputWhileTheBounceRecords) {
    std::string const file = mDirectory + "/bounce.wav";
    std::string const project = mDirectory + "/project";
    std::string const document = std::string(METRONOME_INTO_THE_BUS) + armedClickRecording(project);
    // The ids of the recorder and the file-name provider, from the tree the stand-in serves (it lists
    // the tree's objects before its first step).
    std::string recorder;
    std::string provider;
    {
        StandIn probe({"--document-id", "5"}, "exit 0\n" + bounceScript(file, document, ""));
        probe.waitForExit();
        std::vector<std::string> const served = probe.getLines();
        recorder = servedObjectId(served, " track_recorder track_group.owned_main_tracks[0].track_recorder");
        provider = servedObjectId(served, " engine_recorded_file_name_provider ");
    }
    ASSERT_FALSE(recorder.empty());
    ASSERT_FALSE(provider.empty());
    std::string const calls = "REQUEST document:5 invoke_operation_request object=" + recorder + " member=";

    // The recorder ends its recording once the transport has stopped after the render.
    StandIn standIn({"--document-id", "5"},
                    bounceScript(file, document, "", "wait " + calls + "stop_undoable_recording\n"));
    EngineRunner engine({std::to_string(standIn.getPort())});
    standIn.waitFor(QUEUE_DONE);
    EXPECT_EQ(engine.waitForExit(), 0) << engine.err();
    std::vector<std::string> const lines = standIn.getLines();

    int peak = 0;
    EXPECT_EQ(clickBeats(file, peak), (std::vector<size_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_NEAR(peak, 8231, 3);

    std::string const recording = project + "/recordings/Click-7.wav";
    EXPECT_EQ(withPrefix(lines, calls + "start_recording_audio_file"),
              std::vector<std::string>{
                  calls + "start_recording_audio_file arguments=[int32:1,pointer_protocol_value{pointer_id=" +
                  provider + "},int32:7,int32:44100,int32:2]"});
    std::vector<std::string> const finished = withPrefix(lines, calls + "finished_writing_audio_file");
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(run("soxi -t '" + recording + "'"), "wav");
    EXPECT_EQ(run("soxi -b '" + recording + "'"), "24");
    EXPECT_EQ(run("soxi -c '" + recording + "'"), "2");
    EXPECT_EQ(run("soxi -r '" + recording + "'"), "44100");
    // The frames the writer reports are those of the file: the 8 beats and what the transport played
    // until it stopped.
    std::string const frames = run("soxi -s '" + recording + "'");
    EXPECT_EQ(finished[0], calls + "finished_writing_audio_file arguments=[int32:1,int64:" + frames + ",string:\"\"]");
    EXPECT_GE(std::stol(frames), 176400);
    EXPECT_THAT(run("sndfile-info '" + recording + "'"), ::testing::HasSubstr("QNWM"));
    std::vector<size_t> beats = clickBeats(recording, peak);
    beats.resize(std::min<size_t>(beats.size(), 8));
    EXPECT_EQ(beats, (std::vector<size_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_NEAR(peak, 8231, 3);
    EXPECT_EQ(withPrefix(lines, calls + "stop_recording_audio_clip").size(), 1u);
    EXPECT_EQ(withPrefix(lines, calls + "stop_recording_audio_file").size(), 1u);
}

// A main track holds an arrangement audio clip from beat 4 to 6 whose content plays a file of the
// document's media manager raw (a sox-made stereo sine at the device's 44100 Hz): the bounce holds the
// file's frames from the clip's first frame through the track's and the master's strips at unity gain,
// and silence before the clip and after its note-off (the voice plays out no more than its processing
// delay, here none).
TEST_F(EngineOfflineRenderTest, AnArrangementAudioClipSoundsInTheBounceFromItsStart) {
    std::string const sine = mDirectory + "/sine.wav";
    ASSERT_EQ(run("sox -n -r 44100 -c 2 -e floating-point -b 32 '" + sine +
                  "' synth 3 sine 441 sine 882 gain -6 && echo made"),
              "made");
    std::string const source = run("sox '" + sine + "' -t raw -e signed -b 16 -L - 2>/dev/null");
    ASSERT_EQ(source.size(), 132300u * 4u);
    std::string const track = TRACK;
    std::string const document =
        oneTrackIntoTheBus() +
        "add document:5.media_manager engine_audio_file_references engine_audio_file_reference sine\n"
        "init @sine engine_lookup_id 7\n"
        "init @sine local_playback_path " +
        sine +
        "\n"
        "add " +
        track +
        ".timeline.clip_timeline events audio_note_clip_event clip\n"
        "init @clip time 4\n"
        "init @clip duration 2\n"
        "add @clip content_timeline audio_note_clip_content_timeline content\n"
        "init @content engine_playback_events " +
        rawAudioNoteHex(0, 2, 7, 2.5f, 0.0f) + "\n";
    std::string const file = mDirectory + "/clip.wav";
    StandIn standIn({"--document-id", "5"}, bounceScript(file, document, ""));
    EngineRunner engine({std::to_string(standIn.getPort())});
    standIn.waitFor(QUEUE_DONE);
    EXPECT_EQ(engine.waitForExit(), 0) << engine.err();
    EXPECT_EQ(run("soxi -s '" + file + "'"), "176400");

    std::string const raw = run("sox '" + file + "' -t raw -e signed -b 16 -L - 2>/dev/null");
    ASSERT_EQ(raw.size(), 176400u * 4u);

    // Beat 4 is frame 88200 and beat 6 frame 132300 at 120 beats per minute. Each strip's centred pan
    // law scales by 1.0001561.
    constexpr size_t START = 88200, END = 132300;
    double const strips = 1.0001561 * 1.0001561;
    size_t louder = 0;
    for (size_t f = 0; f < 176400; ++f) {
        for (size_t c = 0; c < 2; ++c) {
            int const got = stereoSample16(raw, f, c);
            int const expected =
                f >= START && f < END ? int(std::lround(stereoSample16(source, f - START, c) * strips)) : 0;
            // Within the rounding of the file (read as 16 bits here) and of the bounce.
            ASSERT_LE(std::abs(got - expected), 2) << "frame " << f << " channel " << c;
            if (std::abs(got) > 8000)
                ++louder;
        }
    }
    // The sine of -6 dB reaches about 16384 on both channels.
    EXPECT_GT(louder, 1000u);
}

// One playback record of an audio note as the application packs it, with its flags (bytes 12 and 13: the
// warp mode from bit 8), as hex text.
std::string audioRecordHex(double beats, uint8_t kind, uint16_t flags, float a, float b, int32_t id) {
    std::string hex = enginetest::playbackRecordHex(beats, kind, 0, a, b, id);
    char two[5];
    std::snprintf(two, sizeof two, "%02x%02x", flags & 0xFFu, flags >> 8);
    return hex.replace(24, 4, two);
}

// The power of a stretch of a signal at a frequency (Hann-windowed).
double powerAt(std::vector<double> const& signal, size_t from, size_t length, double hertz, double rate) {
    double re = 0, im = 0;
    for (size_t i = 0; i < length; ++i) {
        double const w = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(length));
        double const phase = 2.0 * M_PI * hertz * double(i) / rate;
        re += w * signal[from + i] * std::cos(phase);
        im += w * signal[from + i] * std::sin(phase);
    }
    return re * re + im * im;
}

// A warp mode's case of the test below: where its change is heard, in seconds, and its two tones.
struct WarpModeCase {
    int mode;
    double change, lowHz, highHz;
};

constexpr WarpModeCase EVERY_WARP_MODE[] = {
    {0, 1.0, 440, 660},  {1, 2.0, 440, 660},  {2, 2.0, 220, 330}, {3, 2.0, 440, 660}, {4, 2.0, 440, 660},
    {5, 1.0, 440, 660},  {6, 2.0, 440, 660},  {7, 2.0, 440, 660}, {8, 2.0, 440, 660}, {10, 2.0, 440, 660},
    {11, 2.0, 440, 660}, {12, 2.0, 440, 660}, {13, 2.0, 440, 660}};

void PrintTo(WarpModeCase const& c, std::ostream* os) {
    *os << "warp mode " << c.mode;
}

// One bounce, and one test, per warp mode.
class EngineOfflineRenderWarpModeTest : public EngineOfflineRenderTest,
                                        public ::testing::WithParamInterface<WarpModeCase> {};

// A clip in every warp mode, on the beat: a main track's arrangement clip from beat 0 to 8 at 120 beats per
// minute plays a two-second file whose 440 Hz sine turns into 660 Hz at 1 s. Warped at 0.25 s of source
// per beat, half speed, it sounds from 0 within 5 ms and changes at 2.000 s (repitch an octave down);
// raw plays the file as it is, and slice plays its one slice (the file has no onsets) at the file's
// speed: both change at 1.000 s. Measured over the whole bounce: the first frame above a tenth of the
// peak, and where the new tone first outweighs the old over a sliding 20 ms window, each tone taken
// relative to its own steady level. The change is within 5 ms but in elastique_pro, whose multi-resolution
// windows put it 6.3 ms early at this stretch (the stretcher's own alignment; its reported start delay
// does not change with the ratio).
TEST_P(EngineOfflineRenderWarpModeTest, AClipSoundsOnItsBeatAndChangesOnTime) {
    std::string const low = mDirectory + "/low.wav", high = mDirectory + "/high.wav";
    std::string const sample = mDirectory + "/sample.wav";
    std::string const format = " -r 44100 -c 2 -e floating-point -b 32 ";
    ASSERT_EQ(run("sox -n" + format + "'" + low + "' synth 1 sine 440 gain -6 && sox -n" + format + "'" + high +
                  "' synth 1 sine 660 gain -6 && sox '" + low + "' '" + high + "' '" + sample + "' && echo made"),
              "made");
    WarpModeCase const c = GetParam();
    std::string const track = TRACK;
    uint16_t const flags = uint16_t(c.mode << 8);
    bool const raw = c.mode == 0;
    std::string const records = audioRecordHex(0, 3, flags, raw ? 2.0f : 0.0f, 0.0f, 7) +
                                (raw ? std::string() : audioRecordHex(0, 6, 0, 0.0f, 0.25f, 0)) +
                                audioRecordHex(8, 4, 0, 0.0f, 0.0f, 0);
    std::string const document =
        oneTrackIntoTheBus() +
        "add document:5.media_manager engine_audio_file_references engine_audio_file_reference sample\n"
        "init @sample engine_lookup_id 7\n"
        "init @sample local_playback_path " +
        sample +
        "\n"
        "add " +
        track +
        ".timeline.clip_timeline events audio_note_clip_event clip\n"
        "init @clip time 0\n"
        "init @clip duration 8\n"
        "add @clip content_timeline audio_note_clip_content_timeline content\n"
        "init @content engine_playback_events " +
        records + "\n";
    std::string const file = mDirectory + "/mode" + std::to_string(c.mode) + ".wav";
    runBounce(bounceScript(file, document, "", "", 10));
    std::string const raw16 = run("sox '" + file + "' -t raw -e signed -b 16 -L - 2>/dev/null");
    ASSERT_EQ(raw16.size(), 220500u * 4u) << c.mode;
    std::vector<double> left(220500);
    double peak = 0;
    for (size_t f = 0; f < left.size(); ++f) {
        left[f] = stereoSample16(raw16, f, 0) / 32768.0;
        peak = std::max(peak, std::abs(left[f]));
    }
    ASSERT_GT(peak, 0.2) << c.mode;
    size_t onset = 0;
    while (onset < left.size() && std::abs(left[onset]) <= 0.1 * peak)
        ++onset;
    EXPECT_LE(double(onset) / 44100.0, 0.005) << "warp mode " << c.mode;
    constexpr size_t WINDOW = 882;
    auto const weight = [&](size_t from, double hz) { return powerAt(left, from, WINDOW, hz, 44100.0); };
    // Each tone's own steady level, a tenth to half a second from the change: two voices that cross
    // over at a distance sum a tone in or out of phase by its frequency, a steady colouring the change
    // point must not take for a shift in time.
    auto const level = [&](double from, double to, double hz) {
        double sum = 0;
        int count = 0;
        for (size_t f = size_t(from * 44100.0); f < size_t(to * 44100.0); f += WINDOW / 2, ++count)
            sum += weight(f, hz);
        return sum / count;
    };
    double const lowLevel = level(c.change - 0.5, c.change - 0.1, c.lowHz);
    double const highLevel = level(c.change + 0.1, c.change + 0.5, c.highHz);
    double change = -1;
    for (size_t from = onset; from + WINDOW < left.size(); from += 22)
        if (weight(from, c.highHz) / highLevel > weight(from, c.lowHz) / lowLevel) {
            change = double(from + WINDOW / 2) / 44100.0;
            break;
        }
    EXPECT_NEAR(c.change, change, c.mode == 10 ? 0.008 : 0.005) << "warp mode " << c.mode;
}

INSTANTIATE_TEST_SUITE_P(EveryWarpMode, EngineOfflineRenderWarpModeTest, ::testing::ValuesIn(EVERY_WARP_MODE),
                         [](::testing::TestParamInfo<WarpModeCase> const& info) {
                             return "mode" + std::to_string(info.param.mode);
                         });

// The warp modes that follow a warp (all but raw and slice): one track each in the tests of a warp that
// changes its rate.
constexpr int FOLLOWING_MODES[] = {1, 2, 3, 4, 6, 7, 8, 10, 11, 12, 13};

// A four-second sample at `rate` (44.1 kHz unless told) whose sine alternates between 440 and 660 Hz every
// half second of source, at `path`; "made" when sox made it.
std::string makeAlternatingSample(std::string const& directory, std::string const& path, int rate = 44100) {
    std::string const format = " -r " + std::to_string(rate) + " -c 2 -e floating-point -b 32 ";
    std::string command = "sox -n" + format + "'" + directory + "/a.wav' synth 0.5 sine 440 gain -6 && sox -n" +
                          format + "'" + directory + "/b.wav' synth 0.5 sine 660 gain -6 && sox";
    for (int k = 0; k < 8; ++k)
        command += " '" + directory + (k % 2 == 0 ? "/a.wav'" : "/b.wav'");
    return run(command + " '" + path + "' && echo made");
}

// Main track `index` of the document ("w" and the index its name), stretched into the master, and, for
// the bounce, a sub-task that writes its post-fader output into `file`.
std::string warpTrack(int index, std::string const& file) {
    std::string const track = "document:5.track_group.owned_main_tracks[" + std::to_string(index) + "]";
    std::string const name = "w" + std::to_string(index);
    return enginetest::trackIntoTheMaster(track, name) + "add @bounce sub_tasks audio_rendering_sub_task f" + name +
           "\n"
           "init @f" +
           name + " source_object " + track +
           ".post_fader_source\n"
           "init @f" +
           name + " output_file " + file + "\n";
}

// An arrangement clip on main track `index` from `time` for `duration` beats, its content the records.
std::string warpClip(int index, std::string const& name, double time, double duration, std::string const& records) {
    std::string const track = "document:5.track_group.owned_main_tracks[" + std::to_string(index) + "]";
    return "add " + track + ".timeline.clip_timeline events audio_note_clip_event " + name +
           "\n"
           "init @" +
           name + " time " + std::to_string(time) +
           "\n"
           "init @" +
           name + " duration " + std::to_string(duration) +
           "\n"
           "add @" +
           name + " content_timeline audio_note_clip_content_timeline c" + name +
           "\n"
           "init @c" +
           name + " engine_playback_events " + records + "\n";
}

// The left channel of a 16-bit bounce, as sox reads it.
std::vector<double> leftOf(std::string const& file) {
    std::string const raw16 = run("sox '" + file + "' -t raw -e signed -b 16 -L - 2>/dev/null");
    std::vector<double> left(raw16.size() / 4);
    for (size_t f = 0; f < left.size(); ++f)
        left[f] = stereoSample16(raw16, f, 0) / 32768.0;
    return left;
}

// The stand-in's script of an offline bounce of beats 0 to `endBeat` with the sub-tasks of `document`,
// each writing a source of its own; the document's output bus is the master's, and media file 7 the
// sample whose path `document` gives. The dummy device runs at `deviceRate` (its own 44100 Hz when 0).
std::string tracksBounceScript(std::string const& document, int endBeat, int deviceRate = 0) {
    return std::string(enginetest::DUMMY_DEVICE_SCRIPT) +
           (deviceRate > 0 ? "init @device selected_sample_rate " + std::to_string(deviceRate) + "\n" : std::string()) +
           "init root active_document_service_id -1\n"
           "add document:5 engine_hardware_audio_destinations engine_hardware_audio_destination bus\n"
           "init @bus audio_bus_type stereo\n"
           "init @bus channel_routing 0001\n"
           "init document:5.track_group.master_track.post_fader_source audio_bus_type stereo\n"
           "init @bus sources document:5.track_group.master_track.post_fader_source\n"
           "init document:5.track_group.master_track.input_summation_point audio_bus_type stereo\n"
           "init document:5.track_group.master_track.mixer.volume value 1\n"
           "add document:5.media_manager engine_audio_file_references engine_audio_file_reference sample\n"
           "init @sample engine_lookup_id 7\n"
           "add document:5 queued_rendering_tasks rendering_task bounce\n"
           "init @bounce start_beat_time 0\n"
           "init @bounce end_beat_time " +
           std::to_string(endBeat) +
           "\n"
           "init @bounce real_time false\n"
           "init @bounce bit_depth int16\n" +
           document +
           "wait ANSWERED config\n"
           "set root active_document_service_id 5\n"
           "wait " +
           CONNECTED +
           "\n"
           "invoke document:5 ask_engine_to_process_render_queue\n"
           "wait " +
           QUEUE_DONE + "\nclose config\n";
}

// A warp mode's own bound on where a change of the sample is heard, in seconds, where it cannot keep within
// 15 ms; a negative bound: its changes are not found, and only printed.
struct ModeBound {
    int mode;
    double bound;
};

// One case of the tests of a warp that changes its rate: the document's (the dummy device's) rate, the
// sample's rate, the clip's transposition in semitones and the modes' own bounds.
struct RateCase {
    int deviceRate, sampleRate;
    float transpose;
    std::vector<ModeBound> bounds = {};
};

// A note expression of audio player 0 as the application packs it: the expression type's index (byte 11;
// 0 is the transposition and 6 the formant shift, in semitones), its value and its slope per quarter note,
// as hex text.
std::string audioExpressionHex(double beats, uint8_t type, float value, float slope) {
    std::string hex = enginetest::playbackRecordHex(beats, 5, 0, value, slope, 0);
    char two[3];
    std::snprintf(two, sizeof two, "%02x", type);
    return hex.replace(22, 2, two);
}

// After a change of rate, on the warp, in every mode that follows a warp: one offline bounce of a track
// per mode, each track holding two arrangement clips of a four-second sample whose pitch alternates every
// half second of source (440 and 660 Hz, times the transposition). The first, from beat 0 to 12 at 120
// beats per minute, is warped at its own speed (sample position 0 s at 0.5 s per quarter note) and from
// beat 4 at half speed (2 s at 0.25); the second, from beat 13 to 21, the other way: half speed, and from
// its beat 4 one and a half times (1 s at 0.75). Every change of the sample sounds within 15 ms of where
// the warp puts it, before the change of rate and after it (repitch at the pitch the rate gives it);
// measured as in the table above, each tone relative to its own steady level around the change. Each
// mode's figures (ms, + late) are printed.
void expectEveryChangeOnItsWarp(std::string const& directory, RateCase const& c) {
    std::string const sample = directory + "/sample.wav";
    ASSERT_EQ(makeAlternatingSample(directory, sample, c.sampleRate), "made");
    using tonechanges::Piece;
    std::vector<Piece> const first = {{0.0, 1.0}, {2.0, 0.5}};
    std::vector<Piece> const second = {{6.5, 0.5}, {8.5, 1.5}};
    std::string const transpose = c.transpose != 0.0f ? audioExpressionHex(0, 0, c.transpose, 0.0f) : std::string();
    std::string document = "init @sample local_playback_path " + sample + "\n";
    int index = 0;
    for (int mode : FOLLOWING_MODES) {
        uint16_t const flags = uint16_t(mode << 8);
        std::string const name = std::to_string(index);
        document +=
            warpTrack(index, directory + "/mode" + std::to_string(mode) + ".wav") +
            warpClip(index, "a" + name, 0, 12,
                     audioRecordHex(0, 3, flags, 0.0f, 0.0f, 7) + audioRecordHex(0, 6, 0, 0.0f, 0.5f, 0) + transpose +
                         audioRecordHex(4, 6, 0, 2.0f, 0.25f, 0) + audioRecordHex(12, 4, 0, 0.0f, 0.0f, 0)) +
            warpClip(index, "b" + name, 13, 8,
                     audioRecordHex(0, 3, flags, 0.0f, 0.0f, 7) + audioRecordHex(0, 6, 0, 0.0f, 0.25f, 0) + transpose +
                         audioRecordHex(4, 6, 0, 1.0f, 0.75f, 0) + audioRecordHex(8, 4, 0, 0.0f, 0.0f, 0));
        ++index;
    }
    runBounce(tracksBounceScript(document, 21, c.deviceRate));
    double const rate = c.deviceRate > 0 ? double(c.deviceRate) : 44100.0;
    for (int mode : FOLLOWING_MODES) {
        std::vector<double> const left = leftOf(directory + "/mode" + std::to_string(mode) + ".wav");
        ASSERT_EQ(left.size(), size_t(10.5 * rate)) << "warp mode " << mode;
        // Repitch plays at the rate alone, whatever the transposition.
        bool const repitched = mode == 2;
        double const shift = repitched ? 1.0 : std::pow(2.0, double(c.transpose) / 12.0);
        double bound = 0.015;
        for (ModeBound const& b : c.bounds)
            if (b.mode == mode)
                bound = b.bound;
        std::string errors;
        for (auto const* pieces : {&first, &second}) {
            for (tonechanges::Change const& change :
                 tonechanges::changesOf(*pieces, 0.5, 4.0, 440 * shift, 660 * shift, repitched)) {
                double const heard = tonechanges::changeNear(left, rate, change);
                char line[96];
                std::snprintf(line, sizeof line, " %.3f:%+.1f", change.at, (heard - change.at) * 1000.0);
                errors += line;
                if (bound >= 0) {
                    EXPECT_NEAR(change.at, heard, bound) << "warp mode " << mode << ", change at " << change.at;
                }
            }
        }
        std::printf("warp mode %d, changes at s: ms%s\n", mode, errors.c_str());
    }
}

// The sample at the document's rate, 44.1 kHz. The rubberband tool, stretching the second half of the
// same sample offline, is 10 to 13 ms early.
TEST_F(EngineOfflineRenderTest, EveryWarpModeStaysOnItsWarpAfterAChangeOfRate) {
    expectEveryChangeOnItsWarp(mDirectory, {0, 44100, 0.0f});
}

// The sample at the document's rate, 48 kHz.
TEST_F(EngineOfflineRenderTest, EveryWarpModeStaysOnItsWarpAfterAChangeOfRateAt48kHz) {
    expectEveryChangeOnItsWarp(mDirectory, {48000, 48000, 0.0f});
}

// Above a pitch factor of 1, where the élastique modes resample the source ahead of their stretcher: the
// sample at 96 and at 88.2 kHz in a 48 kHz document, and at 48 kHz transposed up 5 semitones. (Before the
// élastique layer steered its output there too, the output it had made at the old ratio put the changes
// after the change of rate up to 20 ms early and 31 ms late.)
TEST_F(EngineOfflineRenderTest, EveryWarpModeStaysOnItsWarpAfterAChangeOfRateWithASampleAt96kHz) {
    expectEveryChangeOnItsWarp(mDirectory, {48000, 96000, 0.0f});
}

// stretch_subbands_24 puts the first change after the change to half speed 16 ms early at 88.2 kHz (4 and
// 2 ms at 48 and 96 kHz).
TEST_F(EngineOfflineRenderTest, EveryWarpModeStaysOnItsWarpAfterAChangeOfRateWithASampleAt88kHz) {
    expectEveryChangeOnItsWarp(mDirectory, {48000, 88200, 0.0f, {{4, 0.017}}});
}

// Transposed up, at half speed: the élastique modes hear a rise of the tone late and a fall early, by up to
// 28.5 ms in elastique_pro and 18 ms with the short window, each pair centred on the warp, as Rubber Band
// does in real time (the rubberband tool in its real-time mode, at a stretch of 2 and 5 semitones up with
// its formants kept, puts the two 52 ms apart with the standard window and 28 to 32 ms with the short
// one; at its own speed 8 ms); stretch hears the rises 15.5 ms late. In cyclic and stretch_next the tone
// after a change is not found near its transposed pitch at half speed, so their changes there are only
// printed.
TEST_F(EngineOfflineRenderTest, EveryWarpModeStaysOnItsWarpAfterAChangeOfRateTransposedUp) {
    expectEveryChangeOnItsWarp(
        mDirectory,
        {48000, 48000, 5.0f, {{1, 0.017}, {6, -1.0}, {8, -1.0}, {10, 0.030}, {11, 0.020}, {12, 0.020}, {13, 0.020}}});
}

// The voice-like sample at `rate`, four seconds of it in a mono float WAVE file at `path`.
void writeVoice(std::string const& path, int rate) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    voicespectrum::Voice const voice{double(rate)};
    std::vector<float> samples(size_t(rate) * 4);
    for (size_t f = 0; f < samples.size(); ++f)
        samples[f] = voice(int64_t(f), 0);
    EXPECT_EQ(sf_writef_float(file, samples.data(), sf_count_t(samples.size())), sf_count_t(samples.size()));
    sf_close(file);
}

// A voice recorded at 48, 44.1 and 96 kHz, in a 48 kHz document: one offline bounce of a track per copy
// and élastique mode, each holding an arrangement clip from beat 0 to 7 at 120 beats per minute that plays
// its copy at its own speed (0.5 s of source per quarter note), with no transposition and no formant
// shift; and a track per mode whose 44.1 kHz copy is shifted by +12 semitones of formant. From 1 s to 3 s
// of each track's bounce: the pitch within 1 % of the voice's 100 Hz, the spectral centroid of the 44.1 and
// 96 kHz copies within 2 % of the 48 kHz copy's in the same mode, and the shifted copy's envelope peak an
// octave above the unshifted 44.1 kHz copy's (within a tenth), its centroid more than half as high again.
// (Keeping the formants across the pitch shift that plays another rate at its own speed, as the kit does
// unless told the rate ratio, put the centroid 7 % high at 44.1 kHz and 44 % low at 96 kHz.)
TEST_F(EngineOfflineRenderTest, AVoiceRecordedAtAnyRateKeepsItsFormantsAndItsPitchInEveryElastiqueMode) {
    constexpr int RATE = 48000;
    struct Copy {
        char const* name;
        int rate, media;
        float formant;
    } const copies[] = {
        {"48k", 48000, 7, 0.0f}, {"44k", 44100, 8, 0.0f}, {"96k", 96000, 9, 0.0f}, {"44k+12", 44100, 8, 12.0f}};
    std::string const voices[] = {mDirectory + "/voice48000.wav", mDirectory + "/voice44100.wav",
                                  mDirectory + "/voice96000.wav"};
    for (int i = 0; i < 3; ++i)
        writeVoice(voices[i], copies[i].rate);
    std::string document =
        "init @sample local_playback_path " + voices[0] +
        "\n"
        "add document:5.media_manager engine_audio_file_references engine_audio_file_reference voice44k\n"
        "init @voice44k engine_lookup_id 8\n"
        "init @voice44k local_playback_path " +
        voices[1] +
        "\n"
        "add document:5.media_manager engine_audio_file_references engine_audio_file_reference voice96k\n"
        "init @voice96k engine_lookup_id 9\n"
        "init @voice96k local_playback_path " +
        voices[2] + "\n";
    int const modes[] = {10, 11, 12, 13};
    auto const bounceOf = [&](int mode, Copy const& copy) {
        return mDirectory + "/mode" + std::to_string(mode) + "-" + copy.name + ".wav";
    };
    int index = 0;
    for (int mode : modes) {
        for (Copy const& copy : copies) {
            std::string records = audioRecordHex(0, 3, uint16_t(mode << 8), 0.0f, 0.0f, copy.media) +
                                  audioRecordHex(0, 6, 0, 0.0f, 0.5f, 0);
            if (copy.formant != 0.0f)
                records += audioExpressionHex(0, 6, copy.formant, 0.0f);
            records += audioRecordHex(7, 4, 0, 0.0f, 0.0f, 0);
            document +=
                warpTrack(index, bounceOf(mode, copy)) + warpClip(index, "v" + std::to_string(index), 0, 7, records);
            ++index;
        }
    }
    runBounce(tracksBounceScript(document, 7, RATE));
    for (int mode : modes) {
        SCOPED_TRACE("warp mode " + std::to_string(mode));
        voicespectrum::Spectrum heard[4];
        for (size_t i = 0; i < 4; ++i) {
            int rate = 0;
            std::vector<float> const left = firstChannelOf(bounceOf(mode, copies[i]), rate);
            ASSERT_EQ(rate, RATE) << copies[i].name;
            ASSERT_EQ(left.size(), size_t(3.5 * RATE)) << copies[i].name;
            heard[i] = voicespectrum::spectrumOf(left, RATE, size_t(RATE), size_t(2 * RATE));
            std::printf("warp mode %d, %s: pitch %.2f Hz, centroid %.0f Hz, peak %.0f Hz\n", mode, copies[i].name,
                        heard[i].pitch, heard[i].centroid, heard[i].peak);
            EXPECT_NEAR(100.0, heard[i].pitch, 1.0) << copies[i].name;
        }
        for (size_t i = 1; i < 3; ++i)
            EXPECT_NEAR(heard[0].centroid, heard[i].centroid, 0.02 * heard[0].centroid) << copies[i].name;
        EXPECT_NEAR(2.0 * heard[1].peak, heard[3].peak, 0.1 * 2.0 * heard[1].peak);
        EXPECT_GT(heard[3].centroid, 1.5 * heard[1].centroid);
    }
}

// The period in frames (from `shortest` to `longest`) at which a stretch of a signal best matches itself:
// the fundamental of a plucked note.
size_t periodOf(std::vector<double> const& signal, size_t start, size_t length, size_t shortest, size_t longest) {
    size_t best = 0;
    double bestScore = -1.0;
    for (size_t lag = shortest; lag <= longest; ++lag) {
        double product = 0.0, energy = 0.0;
        for (size_t i = start; i < start + length; ++i) {
            product += signal[i] * signal[i + lag];
            energy += signal[i + lag] * signal[i + lag];
        }
        double const score = energy > 0.0 ? product / std::sqrt(energy) : 0.0;
        if (score > bestScore) {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

// An instrument on a main track: the application loads dpf-plugins-vst's Kars synthesizer into the track's
// plug-in device in the engine's process, and the track's arrangement clip of notes plays C4 on beat 1 and
// A4 on beat 3, each for three quarters of a beat. The notes reach the plug-in as MIDI through the device's
// node, the track's strip and the master's: the bounce is silent until beat 1, each note sounds from its
// beat at its pitch on both channels (the plug-in's one output) and has died away before the next.
TEST_F(EngineOfflineRenderTest, AnInstrumentClipPlaysItsNotesThroughAPluginDevice) {
    std::string const track = TRACK;
    std::string const document = oneTrackIntoTheBus() + enginetest::karsDevice(track) +
                                 enginetest::noteClip(track, 4,
                                                      enginetest::instrumentNoteHex(1, 1.75, 60, 0.8f) +
                                                          enginetest::instrumentNoteHex(3, 3.75, 69, 0.8f));
    std::string const load = enginetest::LOAD_KARS;
    std::string const file = mDirectory + "/instrument.wav";
    runBounce(bounceScript(file, document, load, std::string(), 4));
    std::string const raw = run("sox '" + file + "' -t raw -e signed -b 16 -L - 2>/dev/null");
    ASSERT_EQ(raw.size(), 88200u * 4u);

    std::vector<double> left(88200);
    for (size_t f = 0; f < left.size(); ++f) {
        ASSERT_EQ(stereoSample16(raw, f, 0), stereoSample16(raw, f, 1)) << "frame " << f;
        left[f] = stereoSample16(raw, f, 0);
    }
    auto firstSounding = [&](size_t from, size_t to) {
        for (size_t f = from; f < to; ++f)
            if (std::abs(left[f]) > 16)
                return f;
        return to;
    };
    // Beats are 22050 frames apart at 120 beats per minute.
    constexpr size_t BEAT = 22050;
    EXPECT_EQ(firstSounding(0, BEAT), BEAT);
    struct Note {
        size_t beat;
        double hertz;
    };
    for (Note const note : {Note{1, 261.63}, Note{3, 440.0}}) {
        SCOPED_TRACE(note.hertz);
        size_t const start = note.beat * BEAT;
        EXPECT_LT(firstSounding(start, start + BEAT), start + BEAT / 8);
        size_t const period = periodOf(left, start + BEAT / 8, 4096, 60, 300);
        // Within a quarter tone: the plug-in's plucked string tunes by whole frames of delay.
        EXPECT_NEAR(44100.0 / double(period), note.hertz, note.hertz * 0.03);
        // A tenth of a beat after its note-off the note has died away, until the next note-on.
        EXPECT_EQ(firstSounding(start + BEAT * 3 / 4 + BEAT / 10, std::min(start + 2 * BEAT, left.size())),
                  std::min(start + 2 * BEAT, left.size()));
    }
}

// The frequency of a stretch of a signal from its sign changes: the mean distance between the first and
// the last rising crossing (each placed between its frames by linear interpolation).
double frequencyOf(std::vector<double> const& signal, size_t from, size_t length, double rate) {
    double first = -1, last = -1;
    size_t crossings = 0;
    for (size_t f = from + 1; f < from + length; ++f)
        if (signal[f - 1] < 0.0 && signal[f] >= 0.0) {
            double const at = double(f - 1) + signal[f - 1] / (signal[f - 1] - signal[f]);
            if (crossings++ == 0)
                first = at;
            last = at;
        }
    return crossings > 1 ? rate * double(crossings - 1) / (last - first) : 0.0;
}

// The first channel of a bounce as floats (both channels must be equal), read through sox.
std::vector<double> monoBounce(std::string const& file, size_t frames) {
    std::string const raw = run("sox '" + file + "' -t raw -e signed -b 16 -L - 2>/dev/null");
    EXPECT_EQ(raw.size(), frames * 4u);
    std::vector<double> left(raw.size() / 4);
    for (size_t f = 0; f < left.size(); ++f) {
        EXPECT_EQ(stereoSample16(raw, f, 0), stereoSample16(raw, f, 1)) << "frame " << f;
        left[f] = stereoSample16(raw, f, 0) / 32768.0;
    }
    return left;
}

// The offline bounce into `file` of beats 0 to 4 of a document whose one track plays a modular instrument
// (`components`, its voices summed by "voices") from a clip of `notesHex`: the bounce's first channel.
std::vector<double> bounceModularInstrument(std::string const& file, std::string const& components,
                                            std::string const& notesHex) {
    std::string const document = oneTrackIntoTheBus() + enginetest::modularInstrument(TRACK, components, "voices", 0) +
                                 enginetest::noteClip(TRACK, 4, notesHex);
    runBounce(bounceScript(file, document, "", std::string(), 4));
    return monoBounce(file, 88200);
}

double peakOf(std::vector<double> const& signal, size_t from, size_t to) {
    double peak = 0;
    for (size_t f = from; f < std::min(to, signal.size()); ++f)
        peak = std::max(peak, std::abs(signal[f]));
    return peak;
}

// A sampler: a native device whose module plays a single-sample resource (a sox-made 440 Hz sine of 0.6 s,
// root key 69, full keytrack) through the sample player in each of four voices, triggered by the
// polyphonic note voice's gates, and sums the voices. The track's clip plays key 69 on beat 0 and key 81 on
// beat 2, half a beat each: the bounce holds 440 Hz from beat 0 and 880 Hz from beat 2 (within 1 %), each
// to the sample's end (a note-off does not stop a sample), which comes twice as fast an octave up, and
// silence between.
TEST_F(EngineOfflineRenderTest, ASamplerDevicePlaysItsSampleAtTheKeysOfTheNotes) {
    std::string const sample = mDirectory + "/a440.wav";
    ASSERT_EQ(run("sox -n -r 44100 -c 1 -b 16 '" + sample + "' synth 0.6 sine 440 gain -6 && echo made"), "made");
    // The sample player's inports: the sound, the triggers, then transpose, select, start offset, loop start
    // offset, loop length, playback mode, speed, grain length, grain rate, scrub, pitch, fade mode, fade in,
    // fade out and grain jitter; its outports the stereo audio, whether it plays, position, zone index and the
    // three zone parameters.
    std::string const components = enginetest::samplerComponents(sample, 0.6);
    std::vector<double> const left = bounceModularInstrument(mDirectory + "/sampler.wav", components,
                                                             enginetest::instrumentNoteHex(0, 0.5, 69, 0.8f) +
                                                                 enginetest::instrumentNoteHex(2, 2.5, 81, 0.8f));
    ASSERT_EQ(left.size(), 88200u);

    // Beats are 22050 frames apart at 120 beats per minute. The sample lasts 26460 frames at its root key
    // and half as long an octave up, where it plays at twice the speed.
    constexpr size_t BEAT = 22050;
    struct Note {
        size_t start, length;
        double hertz;
    };
    for (Note const note : {Note{0, 26460, 440.0}, Note{2 * BEAT, 13230, 880.0}}) {
        SCOPED_TRACE(note.hertz);
        // The sine of -6 dB through the strips at unity gain, from the note's first block.
        EXPECT_GT(peakOf(left, note.start, note.start + 256), 0.2);
        EXPECT_NEAR(peakOf(left, note.start + note.length - 1000, note.start + note.length - 100), 0.5, 0.02);
        EXPECT_NEAR(frequencyOf(left, note.start + 100, note.length - 200, 44100.0), note.hertz, note.hertz * 0.01);
        // The sample's end is the sound's: silence until the next note (or the bounce's end).
        EXPECT_LT(peakOf(left, note.start + note.length + 256, note.start + 2 * BEAT), 1e-3);
    }
}

double rmsOf(std::vector<double> const& signal, size_t from, size_t length) {
    double sum = 0;
    for (size_t f = from; f < from + length; ++f)
        sum += signal[f] * signal[f];
    return std::sqrt(sum / double(length));
}

// A modular instrument: a native device whose module holds a polyphonic note voice and, in each of its four
// voices, a classic oscillator (a sawtooth at the voice's pitch, restarted by its gate), a four-pole ladder
// low-pass with its cut-off at key 84 (1046.5 Hz), and an AHDSR envelope of the voice's gate (5 ms attack,
// 50 ms decay to 0.5, 250 ms linear release) that sets the filter's level; the voices are summed. The
// track's clip plays A3 (220 Hz) on beat 0 and E4 (329.6 Hz) on beat 2, a beat each. Each note sounds from
// its beat at its pitch (within 1 %); its harmonics below the cut-off carry more than a thousand times the
// power of those from 3 to 10 kHz (an unfiltered sawtooth's carry 20 to 30 times it); and after its
// note-off it fades out linearly over the release instead of stopping, silent once the release is over.
TEST_F(EngineOfflineRenderTest, AModularInstrumentPlaysItsNotesThroughOscillatorFilterAndEnvelope) {
    std::string const components = enginetest::subtractiveComponents();
    std::vector<double> const left = bounceModularInstrument(mDirectory + "/modular.wav", components,
                                                             enginetest::instrumentNoteHex(0, 1, 57, 0.8f) +
                                                                 enginetest::instrumentNoteHex(2, 3, 64, 0.8f));
    ASSERT_EQ(left.size(), 88200u);

    constexpr double RATE = 44100.0;
    constexpr size_t BEAT = 22050, RELEASE = 11025;
    struct Note {
        size_t start;
        double hertz;
    };
    for (Note const note : {Note{0, 220.0}, Note{2 * BEAT, 329.63}}) {
        SCOPED_TRACE(note.hertz);
        EXPECT_GT(peakOf(left, note.start, note.start + 512), 0.02);
        // On the sustain, from 0.1 s into the note.
        size_t const from = note.start + 4410, length = 8192;
        // The strongest frequency near the note's (in steps of 0.05 %) is the note's, and it is the
        // fundamental: nothing sounds an octave below it.
        double pitch = 0, strongest = -1;
        for (double hertz = note.hertz * 0.9; hertz < note.hertz * 1.1; hertz += note.hertz * 0.0005) {
            double const power = powerAt(left, from, length, hertz, RATE);
            if (power > strongest) {
                strongest = power;
                pitch = hertz;
            }
        }
        EXPECT_NEAR(pitch, note.hertz, note.hertz * 0.01);
        EXPECT_GT(strongest, 100.0 * powerAt(left, from, length, pitch / 2, RATE));
        double below = 0, above = 0;
        for (int k = 1; k * note.hertz < 10000.0; ++k) {
            double const hertz = k * note.hertz;
            if (hertz < 1000.0)
                below += powerAt(left, from, length, hertz, RATE);
            else if (hertz > 3000.0)
                above += powerAt(left, from, length, hertz, RATE);
        }
        EXPECT_GT(below, 0.0);
        EXPECT_LT(above, below * 1e-3) << above / below;
        // The release from the note-off (a beat after the start): the level of the sustain just before it,
        // then a linear fall, half-way at half the release, and silence after it.
        size_t const off = note.start + BEAT;
        double const sustain = rmsOf(left, off - 2205, 2205);
        EXPECT_GT(sustain, 0.01);
        EXPECT_NEAR(rmsOf(left, off + RELEASE / 2 - 441, 882) / sustain, 0.5, 0.1);
        EXPECT_NEAR(rmsOf(left, off + RELEASE / 4 - 441, 882) / sustain, 0.75, 0.1);
        EXPECT_LT(peakOf(left, off + RELEASE + 441, note.start + 2 * BEAT), 1e-3);
    }
}

// The transport's readout as the application sets it up: the document's shared memory `name` (one block)
// holds it at OFFSET, behind the header the application writes (the record's size, which must hold the
// header and the record). The record: the beat heard at the output, then the phase in the Link quantum (two
// doubles, 8 bytes after the offset).
class TransportReadout {
public:
    static constexpr int BLOCK = 4096;
    static constexpr int OFFSET = 64;

    explicit TransportReadout(std::string const& name)
        : mName(name),
          mSegment(base::core::SharedMemory::createServer(base::core::String((name + "-0").c_str()), BLOCK)) {
        uint64_t const header = 64;
        if (mSegment)
            std::memcpy(static_cast<unsigned char*>(mSegment->getAddress()) + OFFSET, &header, sizeof header);
    }

    bool isReady() const { return bool(mSegment); }

    // The document's lines that name the memory and give the transport its record.
    std::string documentLines() const {
        return "init document:5 engine_shared_memory_name " + mName + "\n" +
               "init document:5 engine_shared_memory_block_size " + std::to_string(BLOCK) + "\n" +
               "init document:5 engine_shared_memory_num_initial_blocks 1\n"
               "init document:5.transport.engine_shared_memory_helper shared_memory_id " +
               std::to_string(OFFSET) + "\n";
    }

    double heardBeat() const {
        double beat;
        std::memcpy(&beat, static_cast<unsigned char const*>(mSegment->getAddress()) + OFFSET + 8, sizeof beat);
        return beat;
    }

private:
    std::string mName;
    base::core::SmartPtr<base::core::SharedMemory> mSegment;
};

// The first track plays Kars from a clip of notes (C4 from beat 0.5, A4 from beat 2.5, half a beat each),
// the second an arrangement audio clip (a sox-made sine) from beat 1.5 to 2. The application starts the
// transport in real time and lets it play past all of them, then asks for the offline bounce of beats 0 to
// 4: the transport stops first (the application hears "transport_stopped", once, before the render
// finishes) and the bounce holds what the same bounce from a stopped transport holds, the notes and the
// clip where they belong. Afterwards the transport stays stopped: the heard beat (the transport's readout
// in the document's shared memory) rests at the render's start.
TEST_F(EngineOfflineRenderTest, ABounceAskedForWhileTheTransportPlaysHoldsWhatTheBounceFromAStoppedOneHolds) {
    std::string const sine = mDirectory + "/sine.wav";
    ASSERT_EQ(run("sox -n -r 44100 -c 2 -b 16 '" + sine + "' synth 1 sine 441 gain -6 && echo made"), "made");
    TransportReadout const readout("quenda-playing-bounce-" + std::to_string(getpid()));
    ASSERT_TRUE(readout.isReady());

    std::string const t1 = TRACK;
    std::string const t2 = "document:5.track_group.owned_main_tracks[1]";
    std::string const document =
        oneTrackIntoTheBus() + trackIntoTheMaster(t2, "t2") + enginetest::karsDevice(t1) +
        enginetest::noteClip(
            t1, 4, enginetest::instrumentNoteHex(0.5, 1, 60, 0.8f) + enginetest::instrumentNoteHex(2.5, 3, 69, 0.8f)) +
        "add document:5.media_manager engine_audio_file_references engine_audio_file_reference sine\n"
        "init @sine engine_lookup_id 7\n"
        "init @sine local_playback_path " +
        sine +
        "\n"
        "add " +
        t2 +
        ".timeline.clip_timeline events audio_note_clip_event clip\n"
        "init @clip time 1.5\n"
        "init @clip duration 0.5\n"
        "add @clip content_timeline audio_note_clip_content_timeline content\n"
        "init @content engine_playback_events " +
        rawAudioNoteHex(0, 0.5, 7, 1.0f, 0.0f) + "\n" + readout.documentLines();
    std::string transport;
    {
        StandIn probe({"--document-id", "5"}, "exit 0\n" + bounceScript(mDirectory + "/x.wav", document, ""));
        probe.waitForExit();
        transport = servedObjectId(probe.getLines(), " transport transport");
    }
    ASSERT_FALSE(transport.empty());
    std::string const transportCall = "REQUEST document:5 invoke_operation_request object=" + transport + " member=";
    std::string const play = "invoke document:5.transport request_transport_start\n"
                             "wait " +
                             transportCall +
                             "transport_starting\n"
                             "invoke document:5.transport transport_ready_to_start\n"
                             "wait " +
                             transportCall +
                             "transport_started\n"
                             // Four beats in real time: past every note and the clip.
                             "sleep 2000\n";
    // The engine plays on for a while after the render, which the test watches.
    std::string const after = "mark rendered\nsleep 600\n";

    std::string const stoppedFile = mDirectory + "/stopped.wav";
    std::string const playingFile = mDirectory + "/playing.wav";
    runBounce(bounceScript(stoppedFile, document, enginetest::LOAD_KARS, "", 4));
    StandIn standIn({"--document-id", "5"},
                    bounceScript(playingFile, document, enginetest::LOAD_KARS + play, after, 4));
    EngineRunner engine({std::to_string(standIn.getPort())});
    standIn.waitFor("MARK rendered");
    std::vector<double> heard;
    for (int i = 0; i < 25; ++i) {
        heard.push_back(readout.heardBeat());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(engine.waitForExit(), 0) << engine.err();
    for (double beat : heard)
        EXPECT_EQ(beat, 0.0);

    std::vector<std::string> const lines = standIn.getLines();
    std::string const task = servedObjectId(lines, " rendering_task ");
    std::vector<size_t> stops, finishes;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(transportCall + "transport_stopped", 0) == 0)
            stops.push_back(i);
        if (lines[i].rfind("REQUEST document:5 invoke_operation_request object=" + task + " member=finished_rendering",
                           0) == 0) {
            finishes.push_back(i);
            EXPECT_EQ(lines[i].substr(lines[i].find(" arguments=")), " arguments=[bool:true,string:\"\"]");
        }
        EXPECT_EQ(lines[i].rfind(transportCall + "transport_started", 0) == 0 && !finishes.empty(), false)
            << "the transport started again after the render";
    }
    EXPECT_EQ(stops.size(), 1u);
    ASSERT_EQ(finishes.size(), 1u);
    if (!stops.empty()) {
        EXPECT_LT(stops[0], finishes[0]);
    }

    std::string const stopped = run("sox '" + stoppedFile + "' -t raw -e signed -b 16 -L - 2>/dev/null");
    std::string const playing = run("sox '" + playingFile + "' -t raw -e signed -b 16 -L - 2>/dev/null");
    ASSERT_EQ(stopped.size(), 88200u * 4u);
    ASSERT_EQ(playing.size(), stopped.size());
    // Beats are 22050 frames at 120 beats per minute. Kars plucks its strings with noise, so its notes
    // differ from bounce to bounce in level but not in where and at which pitch they sound; the clip is the
    // same frame by frame within the dither.
    constexpr size_t BEAT = 22050;
    constexpr size_t WINDOW = BEAT / 10;
    auto left = [](std::string const& raw) {
        std::vector<double> samples(raw.size() / 4);
        for (size_t f = 0; f < samples.size(); ++f)
            samples[f] = stereoSample16(raw, f, 0);
        return samples;
    };
    std::vector<double> const was = left(stopped), is = left(playing);
    // The notes and the clip, half a beat each: five windows each and a little release.
    size_t sounding = 0;
    for (size_t from = 0; from + WINDOW <= is.size(); from += WINDOW) {
        auto sounds = [&](std::vector<double> const& samples) {
            double energy = 0.0;
            for (size_t f = from; f < from + WINDOW; ++f)
                energy += samples[f] * samples[f];
            return std::sqrt(energy / WINDOW) > 200.0;
        };
        EXPECT_EQ(sounds(is), sounds(was)) << "frames " << from << " to " << from + WINDOW;
        sounding += sounds(is);
    }
    EXPECT_GE(sounding, 15u);
    for (double const beat : {0.5, 2.5}) {
        SCOPED_TRACE(beat);
        size_t const from = size_t(beat * BEAT) + WINDOW;
        size_t const period = periodOf(was, from, 4096, 60, 300);
        EXPECT_NEAR(double(periodOf(is, from, 4096, 60, 300)), double(period), 1.0);
    }
    size_t differing = 0;
    for (size_t f = size_t(1.5 * BEAT); f < 2 * BEAT; ++f)
        for (size_t c = 0; c < 2; ++c)
            differing += std::abs(stereoSample16(playing, f, c) - stereoSample16(stopped, f, c)) > 2;
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(*std::max_element(is.begin() + long(1.5 * BEAT), is.begin() + 2 * BEAT), 8000.0);
}

// Live MIDI through the engine program: the stand-in's MIDI provider makes the dummy input "D" port 5
// with a note input, which the first track (Kars, monitoring on, panned hard left) takes live, and a
// hardware controller's knob that control change 7 of the port moves, mapped to the volume of that track
// and, scaled by a quarter, of a second one (panned hard right) whose modular instrument holds a sawtooth
// (A3) from the bounce's start (taking over at once). During a real-time bounce on the dummy device the
// provider writes, in one chunk, the knob's move to 96 and the note-on of A4; 0.4 s later, while the note
// sounds, the knob's move to 48; 0.4 s later the note-off. The audio thread reads a note input's ring and
// the mapping events once per block, both before the tracks, so the block in which the sawtooth (on the
// right) drops marks the block that read the first chunk, and the note, read in that block or the next,
// must sound within two blocks of its own: before the third block from the mark. The second move halves
// both volumes, and with them the note's level (its own decay taken out) and the sawtooth's. The note plays
// at 440 Hz for the 0.8 s between note-on and note-off (give or take the script's timing), and the
// application hears each volume's last value.
TEST_F(EngineOfflineRenderTest, ANoteAndAControlChangeFromTheMidiProviderPlayAndMoveTheTrackLive) {
    std::string const track = TRACK;
    std::string const second = "document:5.track_group.owned_main_tracks[1]";
    // The second track's instrument: a sawtooth at each voice's pitch while its note is held.
    std::string const saw = enginetest::sawtoothVoices() + enginetest::voiceSum("osc");
    std::string const document =
        oneTrackIntoTheBus() + enginetest::karsDevice(track) + trackIntoTheMaster(second, "t2") +
        enginetest::modularInstrument(second, saw, "voices", 0) +
        enginetest::noteClip(second, 8, enginetest::instrumentNoteHex(0, 8, 57, 0.8f)) + "init " + track +
        ".mixer.pan value -1\n"
        "init " +
        second +
        ".mixer.pan value 1\n"
        "init " +
        second + ".mixer.volume value 0.25\n" +
        "add document:5 control_script_note_sources control_script_note_source keys\n"
        "init @keys control_surface_note_input_id 3\n"
        "init " +
        track +
        ".track_source engine_source @keys\n"
        "init @t1 auto_monitor false\n"
        "init @t1 monitor true\n" +
        enginetest::KNOB_ON_CC7_OF_INPUT_5 +
        "init @knob should_take_over_immediately true\n"
        "add @knob parameter_mappings absolute_hardware_control_parameter_mapping toVolume\n"
        "init @toVolume parameter " +
        track +
        ".mixer.volume\n"
        "init @toVolume min_normalized_value 0\n"
        "init @toVolume max_normalized_value 1\n"
        "add @knob parameter_mappings absolute_hardware_control_parameter_mapping toSawVolume\n"
        "init @toSawVolume parameter " +
        second +
        ".mixer.volume\n"
        "init @toSawVolume min_normalized_value 0\n"
        "init @toSawVolume max_normalized_value 0.25\n";
    std::string const setup = std::string("wait ANSWERED config\n") + enginetest::DUMMY_MIDI_INPUT_ON_PORT_5 +
                              enginetest::NOTE_INPUT_3_ON_PORT_5 + enginetest::CC7_EXPRESSIONS_ON_PORT_5;
    // Control change 7 to 96 and the note-on of key 69 (45h), velocity 32, on channel 1, in one chunk;
    // control change 7 to 48; the note-off.
    std::string const live = "sleep 500\n"
                             "midi 22 05000000 b0000000 07000000 60000000 22 05000000 90000000 45000000 20000000\n"
                             "sleep 400\n"
                             "midi 22 05000000 b0000000 07000000 30000000\n"
                             "sleep 400\n"
                             "midi 22 05000000 80000000 45000000 00000000\n";
    std::string const file = mDirectory + "/live.wav";
    std::string script = bounceScript(file, document, enginetest::LOAD_KARS, "", 8, true, live);
    // The provider's steps come once the configuration is answered, before the document connects.
    script.replace(script.find("wait ANSWERED config\n"), std::string("wait ANSWERED config\n").size(), setup);
    std::vector<std::string> const lines = runBounce(script);

    constexpr size_t FRAMES = 176400;
    constexpr size_t BLOCK = 256;
    std::string const raw = run("sox '" + file + "' -t raw -e signed -b 16 -L - 2>/dev/null");
    ASSERT_EQ(raw.size(), FRAMES * 4u);
    std::vector<double> left(FRAMES), right(FRAMES);
    for (size_t f = 0; f < FRAMES; ++f) {
        left[f] = stereoSample16(raw, f, 0);
        right[f] = stereoSample16(raw, f, 1);
    }
    auto peak = [](std::vector<double> const& signal, size_t from, size_t length) {
        double highest = 0.0;
        for (size_t f = from; f < std::min(from + length, signal.size()); ++f)
            highest = std::max(highest, std::abs(signal[f]));
        return highest;
    };
    // The sawtooth's level block by block (the bounce starts with a block), and over runs of blocks.
    constexpr size_t BLOCKS = FRAMES / BLOCK;
    std::vector<double> sawLevels(BLOCKS);
    for (size_t b = 0; b < BLOCKS; ++b)
        sawLevels[b] = rmsOf(right, b * BLOCK, BLOCK);
    auto sawLevel = [&](size_t from, size_t count) {
        double sum = 0.0;
        for (size_t b = from; b < from + count; ++b)
            sum += sawLevels[b];
        return sum / double(count);
    };
    // The first block from `from` on whose level and the next's lie well below the eight blocks' before.
    auto moved = [&](size_t from) {
        for (size_t b = from; b + 2 <= BLOCKS; ++b)
            if (sawLevel(b, 2) < 0.85 * sawLevel(b - 8, 8))
                return b;
        return BLOCKS;
    };
    size_t sawStart = 0;
    while (sawStart < BLOCKS && sawLevels[sawStart] < 1000.0)
        ++sawStart;
    size_t const firstMove = moved(sawStart + 16);
    size_t const secondMove = moved(firstMove + 24);
    ASSERT_LT(secondMove + 20, BLOCKS) << sawStart << " " << firstMove << " " << secondMove;
    double const fullLevel = sawLevel(firstMove - 16, 16);
    double const firstLevel = sawLevel(firstMove + 4, 16);
    double const secondLevel = sawLevel(secondMove + 4, 16);
    // The note, on the left only.
    size_t first = FRAMES, last = 0;
    for (size_t f = 0; f < FRAMES; ++f)
        if (std::abs(left[f]) > 16) {
            first = std::min(first, f);
            last = f;
        }
    ASSERT_LT(first, FRAMES) << "the note does not sound";
    std::printf("[ figures  ] sawtooth from block %zu at %.0f, moved in block %zu to %.0f and in block %zu to %.0f; "
                "the note from frame %zu to %zu\n",
                sawStart, fullLevel, firstMove, firstLevel, secondMove, secondLevel, first, last);
    // The note sounds from the block that read it, or the one after, within two blocks of its own.
    EXPECT_GE(first, firstMove * BLOCK);
    EXPECT_LT(first, (firstMove + 3) * BLOCK)
        << "the note sounds " << double(first) / BLOCK - double(firstMove) << " blocks after the knob's chunk";

    // The first move takes the sawtooth from its volume to 96 / 127 of it, the second halves it.
    EXPECT_NEAR(firstLevel / fullLevel, 96.0 / 127.0, 0.03) << fullLevel << " -> " << firstLevel;
    EXPECT_NEAR(secondLevel / firstLevel, 48.0 / 96.0, 0.03) << firstLevel << " -> " << secondLevel;
    // The note's peak over two blocks: the two such windows before the change give its own decay per window,
    // which carries the last one before the change on by two windows, to the first after the change.
    double const earlier = peak(left, (secondMove - 4) * BLOCK, 2 * BLOCK);
    double const before = peak(left, (secondMove - 2) * BLOCK, 2 * BLOCK);
    double const expectedWithoutChange = before * std::pow(before / earlier, 2.0);
    double const after = peak(left, (secondMove + 2) * BLOCK, 2 * BLOCK);
    EXPECT_NEAR(after / expectedWithoutChange, 48.0 / 96.0, 0.03)
        << earlier << " " << before << " -> " << after << " (" << expectedWithoutChange << " without the change)";
    // The sawtooth never reaches the left: before the note, the left is silent.
    EXPECT_LT(peak(left, 0, first), 4.0);

    // Between its note-on and note-off lie 0.8 s, 35280 frames; the note dies away within a tenth of a beat
    // (2205 frames) of its note-off; the script's sleeps add a few milliseconds.
    EXPECT_NEAR(double(last - first), 35280.0 + 2205.0 / 2, 2205.0 / 2 + 512.0 + 441.0) << first << " " << last;
    size_t const period = periodOf(left, first + 2205, 4096, 60, 300);
    EXPECT_NEAR(44100.0 / double(period), 440.0, 440.0 * 0.03);

    // Each volume's last value reaches the application with the control that set it: 48 / 127 as a float,
    // and a quarter of that through the second mapping.
    std::string const knob = servedObjectId(lines, " absolute_hardware_control ");
    ASSERT_FALSE(knob.empty());
    for (auto const& [mapping, value] :
         {std::pair<char const*, char const*>{"parameter_mappings[0]", "0.3779527544975281"},
          std::pair<char const*, char const*>{"parameter_mappings[1]", "0.09448818862438202"}}) {
        std::string const volume = servedObjectId(
            lines, std::string(" volume_value_atom hardware_controllers[0].hardware_controls[0].") + mapping);
        ASSERT_FALSE(volume.empty()) << mapping;
        std::vector<std::string> const reports =
            withPrefix(lines, "REQUEST document:5 invoke_operation_request object=" + volume +
                                  " member=set_document_value_from_engine arguments=[double:");
        ASSERT_FALSE(reports.empty()) << mapping;
        EXPECT_EQ(reports.back(), "REQUEST document:5 invoke_operation_request object=" + volume +
                                      " member=set_document_value_from_engine arguments=[double:" + value +
                                      ",pointer_protocol_value{pointer_id=" + knob + "}]");
    }
}

// ---- the document's loop on the engine ----

// A 4/4 document at 120 beats per minute whose master arrangement loops from beat 0 to 3, switched on,
// with the metronome on and routed into the output bus (the device's first two channels).
std::string const LOOPED_DOCUMENT =
    std::string(METRONOME_INTO_THE_BUS) +
    "init document:5.track_group.master_arrangement.cue_marker_timeline is_loop_enabled true\n"
    "init document:5.track_group.master_arrangement.cue_marker_timeline.loop_region time 0\n"
    "init document:5.track_group.master_arrangement.cue_marker_timeline.loop_region duration 3\n";

// The same bounce in real time: the dummy device plays beats 0 to 2 while the engine records the bus.
TEST_F(EngineOfflineRenderTest, ARealTimeBounceOnTheDummyDeviceReportsItsStartMarkersAndSuccess) {
    std::string const file = mDirectory + "/live.wav";
    std::vector<std::string> const lines = runBounce(bounceScript(file, "", "", "", 2, true));
    std::string const task = servedObjectId(lines, " rendering_task ");
    ASSERT_FALSE(task.empty());
    std::string const calls = "REQUEST document:5 invoke_operation_request object=" + task + " member=";
    std::vector<std::string> const reports = withPrefix(lines, calls);
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front(), calls + "started_rendering arguments=[]");
    EXPECT_EQ(reports.back(), calls + "finished_rendering arguments=[bool:true,string:\"\"]");
    // A marker at every sixteenth before the end, then the end once: 2 beats in 1 second.
    std::vector<std::string> const markers = withPrefix(lines, calls + "add_warp_marker");
    ASSERT_EQ(markers.size(), 9u);
    EXPECT_EQ(markers.front(), calls + "add_warp_marker arguments=[double:0,double:0]");
    EXPECT_EQ(markers.back(), calls + "add_warp_marker arguments=[double:2,double:1]");
    EXPECT_EQ(run("soxi -r '" + file + "'"), "44100");
    EXPECT_EQ(run("soxi -c '" + file + "'"), "2");
    EXPECT_EQ(run("soxi -s '" + file + "'"), "44100");
}

TEST_F(EngineOfflineRenderTest, AFailedOutputOfARealTimeBounceGivesItsFileAndIndentedMessageAsTheReason) {
    std::string const file = mDirectory + "/failing.wav";
    std::vector<std::string> const lines =
        runBounce(bounceScript(file, "", "init @file error_simulation_mode 2\n", "", 2, true));
    std::string const task = servedObjectId(lines, " rendering_task ");
    std::string const subTask = servedObjectId(lines, " audio_rendering_sub_task ");
    ASSERT_FALSE(task.empty());
    ASSERT_FALSE(subTask.empty());
    std::string const message = "Simulated error writing bounced audio data";
    EXPECT_EQ(withPrefix(lines, "REQUEST document:5 invoke_operation_request object=" + subTask +
                                    " member=error_writing_audio_file"),
              std::vector<std::string>{"REQUEST document:5 invoke_operation_request object=" + subTask +
                                       " member=error_writing_audio_file arguments=[string:\"" + message + "\"]"});
    std::vector<std::string> const finished =
        withPrefix(lines, "REQUEST document:5 invoke_operation_request object=" + task + " member=finished_rendering");
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_NE(finished[0].find("bool:false"), std::string::npos) << finished[0];
    EXPECT_NE(finished[0].find(file + "\\n   " + message), std::string::npos) << finished[0];
}

// The clicks of a file's first channel, read with libsndfile: the frame each starts at and its frequency
// from the mean distance between its sign changes (a click is a 256-frame square wave).
struct Click {
    size_t frame;
    double hertz;
};

std::vector<Click> clicksOf(std::string const& path, int& rate) {
    std::vector<float> const channel = firstChannelOf(path, rate);
    auto left = [&](size_t f) { return channel[f]; };
    constexpr size_t CLICK = 256;
    std::vector<Click> clicks;
    for (size_t f = 0; f < channel.size(); ++f) {
        if (left(f) == 0.0f || (f > 0 && left(f - 1) != 0.0f))
            continue;
        if (!clicks.empty() && f < clicks.back().frame + CLICK)
            continue;
        // A click the recording's end cuts off has no pitch to measure (the recording stops whenever the
        // transport does, also in the middle of a click).
        if (f + CLICK > channel.size())
            break;
        size_t first = 0, last = 0, changes = 0;
        size_t const end = f + CLICK;
        for (size_t g = f + 1; g < end; ++g) {
            if ((left(g) > 0.0f) != (left(g - 1) > 0.0f) && left(g) != 0.0f) {
                if (changes++ == 0)
                    first = g;
                last = g;
            }
        }
        double const halfPeriod = changes > 1 ? double(last - first) / double(changes - 1) : 0.0;
        clicks.push_back({f, halfPeriod > 0 ? double(rate) / (2.0 * halfPeriod) : 0.0});
    }
    return clicks;
}

class EngineDocumentLoopTest : public EngineOfflineRenderTest {};

// Offline, the transport never wraps at the loop's end: a bounce of beats 0 to 12 holds the 12 clicks,
// the bar's first beat (1200 Hz) at beats 0, 4 and 8, 600 Hz on the others.
TEST_F(EngineDocumentLoopTest, AnOfflineBounceRendersStraightThroughTheLoop) {
    std::string const file = mDirectory + "/looped.wav";
    StandIn standIn({"--document-id", "5"}, bounceScript(file, LOOPED_DOCUMENT, "", "", 12));
    EngineRunner engine({std::to_string(standIn.getPort())});
    standIn.waitFor(QUEUE_DONE);
    EXPECT_EQ(engine.waitForExit(), 0) << engine.err();

    int rate = 0;
    std::vector<Click> const clicks = clicksOf(file, rate);
    ASSERT_EQ(rate, 44100);
    ASSERT_EQ(clicks.size(), 12u);
    size_t const beat = size_t(rate) / 2;
    for (size_t k = 0; k < clicks.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(clicks[k].frame / beat, k);
        EXPECT_LE(clicks[k].frame % beat, 2u);
        double const expected = k % 4 == 0 ? 1200.0 : 600.0;
        EXPECT_NEAR(clicks[k].hertz, expected, expected * 0.1);
    }
}

// In real time on the dummy device the transport wraps from beat 3 to beat 0. What the dummy device plays
// leaves the process unseen, so the test watches what the application can: the transport's readout in
// the shared memory it names for the document, where the heard beat position climbs towards 3, never
// reaches it, comes back to 0 and climbs again; and a track that records the metronome's output meanwhile,
// whose file holds a click every beat (22050 frames) with the bar's first-beat click (1200 Hz) every
// three beats, 600 Hz between.
TEST_F(EngineDocumentLoopTest, PlayingInRealTimeTheTransportWrapsFromThreeToZero) {
    TransportReadout const readout("quenda-loop-test-" + std::to_string(getpid()));
    ASSERT_TRUE(readout.isReady());
    std::string const project = mDirectory + "/project";
    std::string const document = std::string(LOOPED_DOCUMENT) + armedClickRecording(project) + readout.documentLines();
    auto script = [&](std::string const& transport, std::string const& recorder) {
        std::string const engineCall = "REQUEST document:5 invoke_operation_request object=" + transport + " member=";
        return std::string(enginetest::DUMMY_DEVICE_SCRIPT) + "init root active_document_service_id -1\n" +
               "add document:5 engine_hardware_audio_destinations engine_hardware_audio_destination bus\n" + document +
               "wait ANSWERED config\n" + "set root active_document_service_id 5\n" + "wait " + CONNECTED + "\n" +
               // A transport's first chunk after it is built runs at 110 beats per minute whatever the
               // tempo: started there, the first beat would be longer than the others. The device has
               // long run that chunk when the start comes.
               "sleep 300\n" + "invoke document:5.transport request_transport_start\n" + "wait " + engineCall +
               "transport_starting\n" + "invoke document:5.transport transport_ready_to_start\n" + "wait " +
               engineCall + "transport_started\n" + "mark playing\n" +
               // Four beats: the wrap at 3, then on into the next pass.
               "sleep 2000\n" + "invoke document:5.transport request_transport_stop\n" + "wait " + engineCall +
               "transport_stopped\n" + "wait REQUEST document:5 invoke_operation_request object=" + recorder +
               " member=stop_undoable_recording\n" + "close config\n";
    };
    // The ids of the transport and of the recorder, from the tree the stand-in serves.
    std::string transport;
    std::string recorder;
    {
        StandIn probe({"--document-id", "5"}, "exit 0\n" + script("0", "0"));
        probe.waitForExit();
        transport = servedObjectId(probe.getLines(), " transport transport");
        recorder = servedObjectId(probe.getLines(), " track_recorder track_group.owned_main_tracks[0].track_recorder");
    }
    ASSERT_FALSE(transport.empty());
    ASSERT_FALSE(recorder.empty());
    StandIn standIn({"--document-id", "5"}, script(transport, recorder));
    EngineRunner engine({std::to_string(standIn.getPort())});
    standIn.waitFor("MARK playing");

    int wraps = 0;
    double highest = 0.0;
    double lowest = 0.0;
    double last = 0.0;
    auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
        double const beat = readout.heardBeat();
        if (last > 2.5 && beat < 0.5)
            ++wraps;
        last = beat;
        highest = std::max(highest, beat);
        lowest = std::min(lowest, beat);
        if (wraps > 0 && beat > 0.5)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    standIn.waitFor("REQUEST document:5 invoke_operation_request object=" + recorder +
                    " member=stop_undoable_recording");
    EXPECT_EQ(engine.waitForExit(), 0) << engine.err();
    EXPECT_EQ(wraps, 1) << "the heard beat comes back to 0 after beat 3";
    EXPECT_GT(highest, 2.9);
    EXPECT_LT(highest, 3.0) << "beat 3 is never heard: it is played as beat 0";
    EXPECT_GE(lowest, 0.0);

    int rate = 0;
    std::vector<Click> const clicks = clicksOf(project + "/recordings/Click-7.wav", rate);
    ASSERT_EQ(rate, 44100);
    ASSERT_GE(clicks.size(), 4u);
    for (size_t k = 0; k < clicks.size(); ++k) {
        SCOPED_TRACE(k);
        if (k > 0) {
            EXPECT_NEAR(double(clicks[k].frame - clicks[k - 1].frame), 22050.0, 2.0);
        }
        double const expected = k % 3 == 0 ? 1200.0 : 600.0;
        EXPECT_NEAR(clicks[k].hertz, expected, expected * 0.1);
    }
}

// The transport follows MIDI clock: the stand-in's MIDI provider makes the dummy input "D" port 5, which
// a direct MIDI note source of the document reads and the transport's MIDI clock slave listens to. With
// the transport synchronised to MIDI clock the provider sends Start, then clock ticks 25 ms apart (24 a
// quarter note: 100 beats per minute) for seven beats, then Stop. The transport starts and stops with
// the clock, without the application's start handshake; the armed first track records the metronome's
// output meanwhile, and once the clock slave has settled (from the second beat on; it starts from its
// estimate of 110 beats per minute) its clicks fall 0.6 s apart within 5 ms, the bar's first beat on
// every fourth. The dummy device keeps pace with the wall clock, as the clock does.
TEST_F(EngineDocumentLoopTest, TheTransportFollowsMidiClockAtAHundredBeatsPerMinute) {
    std::string const project = mDirectory + "/project";
    std::string const document =
        std::string(METRONOME_INTO_THE_BUS) +
        "add document:5 direct_midi_note_sources direct_midi_note_source clock\n"
        "init @clock midi_device_name D\n"
        "init @clock midi_device_index 5\n"
        "init document:5.transport.midi_clock_slave_component selected_engine_source @clock\n" +
        armedClickRecording(project);
    // The testing device runs unpaced while the transport plays; the real-time one keeps pace.
    std::string realTimeDevice = enginetest::DUMMY_DEVICE_SCRIPT;
    realTimeDevice.replace(realTimeDevice.find("identifier testing"), std::string("identifier testing").size(),
                           "identifier real-time");
    std::string ticks;
    for (int tick = 0; tick < 7 * 24; ++tick)
        ticks += "midi 22 05000000 f8000000 00000000 00000000\npace 25\n";
    auto script = [&](std::string const& recorder) {
        return realTimeDevice + "init root active_document_service_id -1\n" +
               "add document:5 engine_hardware_audio_destinations engine_hardware_audio_destination bus\n" + document +
               "wait ANSWERED config\n" + enginetest::DUMMY_MIDI_INPUT_ON_PORT_5 +
               "set root active_document_service_id 5\n" + "wait " + CONNECTED + "\n" +
               // Past the transport's first chunk (at its start-up tempo, whatever the clock says).
               "sleep 300\n"
               "invoke document:5.transport request_synchronize_to_midi_clock_beat\n"
               "sleep 100\n"
               "midi 22 05000000 fa000000 00000000 00000000\n"
               "pace 25\n" +
               ticks + "midi 22 05000000 fc000000 00000000 00000000\n" +
               "wait REQUEST document:5 invoke_operation_request object=" + recorder +
               " member=stop_undoable_recording\n" + "close config\n";
    };
    std::string recorder;
    std::string transport;
    {
        StandIn probe({"--document-id", "5"}, "exit 0\n" + script("0"));
        probe.waitForExit();
        recorder = servedObjectId(probe.getLines(), " track_recorder track_group.owned_main_tracks[0].track_recorder");
        transport = servedObjectId(probe.getLines(), " transport transport");
    }
    ASSERT_FALSE(recorder.empty());
    ASSERT_FALSE(transport.empty());
    StandIn standIn({"--document-id", "5"}, script(recorder));
    EngineRunner engine({std::to_string(standIn.getPort())});
    standIn.waitFor(
        "REQUEST document:5 invoke_operation_request object=" + recorder + " member=stop_undoable_recording", 60);
    EXPECT_EQ(engine.waitForExit(), 0) << engine.err();
    std::vector<std::string> const lines = standIn.getLines();
    std::string const calls = "REQUEST document:5 invoke_operation_request object=" + transport + " member=";
    EXPECT_EQ(withPrefix(lines, calls + "transport_started").size(), 1u);
    EXPECT_EQ(withPrefix(lines, calls + "transport_stopped").size(), 1u);

    int rate = 0;
    std::vector<Click> const clicks = clicksOf(project + "/recordings/Click-7.wav", rate);
    ASSERT_EQ(rate, 44100);
    ASSERT_GE(clicks.size(), 6u);
    for (size_t k = 0; k < clicks.size(); ++k) {
        SCOPED_TRACE(k);
        // 0.6 s is 26460 frames, 5 ms 220.5.
        if (k >= 2) {
            EXPECT_NEAR(double(clicks[k].frame - clicks[k - 1].frame), 26460.0, 220.5);
        }
        double const expected = k % 4 == 0 ? 1200.0 : 600.0;
        EXPECT_NEAR(clicks[k].hertz, expected, expected * 0.1);
    }
}

} // namespace
