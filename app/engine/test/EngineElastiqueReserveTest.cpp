// More élastique voices on one track than the document keeps instances for, in real time (not a bounce,
// which holds the object-manager thread): the engine program plays, against the stand-in application on the
// dummy device (48 kHz, blocks of 256 frames), a track whose two arrangement clips start four elastique_eco
// voices one beat after another, while the document keeps the instances of one élastique track made (three
// stereo ones). The first clip, from beat 1 to 5, starts its two audio players on beats 1 and 2; the second,
// at beat 5, crossfades with it from beat 3 (a fade-in time of -2 beats) and starts its players on beats 3
// and 4, on the sequencer's other layer: from beat 4 to 5 four voices play. The fourth finds an instance
// made only because the object-manager thread's idle work made one again after the first was taken; had its
// stretch task to make one (12 to 49 ms), the engine reports the miss, and with a shorter sequencer delay
// than the track's here the voice would stay silent (a voice whose first task comes late stays silent
// until its clip starts again). Each voice plays a sine of its own frequency; an armed track records the
// track's output and another the metronome beside it, so the recordings tell where each voice starts and
// where the beats fell.
#include "app/engine/test/EngineRunner.h"
#include "stretch/ElastiqueInstanceCache.h"
#include "stretch/test/RenderTestSupport.h"
#include "test/standin/StandIn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using enginetest::EngineRunner;
using standin::StandIn;

constexpr char CONNECTED[] = "REQUEST document:5 invoke_operation_request object=500001 member=engine_connected";

constexpr int RATE = 48000;
constexpr int BLOCK = 256;
// The track's sequencer delay: the time a voice's stretch task has for its block (128 ms, as the
// application gives its stretched tracks; a voice that finds its instance made needs some 5 ms for its first
// block under the sanitizer build).
constexpr int DELAY = 6144;
// 240 beats a minute: the voices' run is short, and a beat still leaves the idle work time to make an
// instance again (some 40 ms under the sanitizer build) before the next voice starts.
constexpr int TEMPO = 240;
constexpr int BEAT = RATE * 60 / TEMPO;
constexpr int VOICES = 4;
// Bin-centred in a block: 2, 4, 6 and 8 cycles in 256 frames.
constexpr double FREQUENCIES[VOICES] = {375.0, 750.0, 1125.0, 1500.0};
// The first voice's beat; the others follow one beat apart.
constexpr int FIRST_BEAT = 1;
constexpr int LAST_BEAT = 8;
static_assert(DELAY < 2 * BEAT, "the run goes on two beats beyond the clips");

// One playback record of an audio clip's content for audio player `player`, with its flags (the warp mode
// from bit 8), as hex.
std::string recordHex(double beats, uint8_t kind, uint8_t player, int mode, float a, float b, int32_t id) {
    std::string hex = enginetest::playbackRecordHex(beats, kind, player, a, b, id);
    char two[5];
    std::snprintf(two, sizeof two, "%02x%02x", 0, mode);
    return hex.replace(24, 4, two);
}

// The two voices of a clip at `time` for `beats`, its crossfade with the clip before it starting `lead`
// beats earlier: player 0 from the crossfade's start, player 1 a beat later, each playing its media (11 and
// up) in elastique_eco at the file's own speed until the clip's end.
std::string clipOf(std::string const& track, std::string const& name, int time, int beats, int lead, int firstVoice) {
    std::string records;
    for (uint8_t player = 0; player < 2; ++player)
        records += recordHex(player - lead, 3, player, 12, 0.0f, 0.0f, 11 + firstVoice + player) +
                   recordHex(player - lead, 6, player, 0, 0.0f, 60.0f / TEMPO, 0);
    for (uint8_t player = 0; player < 2; ++player)
        records += recordHex(beats, 4, player, 0, 0.0f, 0.0f, 0);
    return "add " + track + ".timeline.clip_timeline events audio_note_clip_event " + name + "\ninit @" + name +
           " time " + std::to_string(time) + "\ninit @" + name + " duration " + std::to_string(beats) + "\ninit @" +
           name + " fade_in_time " + std::to_string(-lead) + "\nadd @" + name +
           " content_timeline audio_note_clip_content_timeline " + name + "Content\ninit @" + name +
           "Content engine_playback_events " + records + "\n";
}

// The amplitude of `frequency` in the BLOCK frames from `from`.
double amplitudeAt(std::vector<float> const& frames, size_t from, double frequency) {
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < size_t(BLOCK); ++i) {
        double const phase = 2.0 * M_PI * frequency * double(i) / RATE;
        re += frames[from + i] * std::cos(phase);
        im += frames[from + i] * std::sin(phase);
    }
    return 2.0 * std::sqrt(re * re + im * im) / BLOCK;
}

class EngineElastiqueReserveTest : public enginetest::EngineUnderXvfbWithDirectoryTest {
protected:
    // One run, every check made; a voice that stayed silent, started late or fell silent before its clip's
    // end (what a stretch task that came late does) goes into mLateVoices.
    void playTheVoices();

    static constexpr int RUNS = 3;
    std::vector<int> mLateVoices;
};

// A run in which every other check held but a voice went silent or started late (a stretch task that came
// late on a loaded machine) is played again, up to three runs; a miss the engine reports, or any other
// failure, fails the test at once.
TEST_F(EngineElastiqueReserveTest, VoicesBeyondTheReservedInstancesOfTheirTrackSoundFromTheirFirstBlock) {
    for (int run = 1;; ++run) {
        mLateVoices.clear();
        playTheVoices();
        if (HasFailure() || mLateVoices.empty())
            return;
        std::string late;
        for (int v : mLateVoices)
            late += " " + std::to_string(v);
        if (run == RUNS) {
            ADD_FAILURE() << "voices silent or late in " << RUNS << " runs:" << late;
            return;
        }
        std::printf("[ figures  ] run %d: voices silent or late:%s; played again\n", run, late.c_str());
        TearDown();
        SetUp();
    }
}

void EngineElastiqueReserveTest::playTheVoices() {
    std::string files;
    std::string command;
    for (int v = 0; v < VOICES; ++v) {
        std::string const file = mDirectory + "/voice" + std::to_string(v) + ".wav";
        command += "sox -n -r 48000 -c 2 -b 16 '" + file + "' synth 5 sine " + std::to_string(int(FREQUENCIES[v])) +
                   " gain -15 && ";
        std::string const name = "voice" + std::to_string(v);
        // Each file's start kept loaded, as the application has it do for a sample its clips play.
        files += "add document:5.media_manager engine_audio_file_references engine_audio_file_reference " + name +
                 "\ninit @" + name + " engine_lookup_id " + std::to_string(11 + v) + "\ninit @" + name +
                 " local_playback_path " + file + "\nadd document:5.media_manager prime_locations " +
                 "sample_reference_prime_location " + name + "Prime\ninit @" + name + "Prime local_playback_path " +
                 file + "\ninit @" + name + "Prime interleaved_block_ranges 0,1\n";
    }
    ASSERT_EQ(rendertest::run(command + "echo made"), "made");

    std::string const t1 = "document:5.track_group.owned_main_tracks[0]";
    auto recorder = [](int index, std::string const& name, std::string const& source) {
        std::string const track = "document:5.track_group.owned_main_tracks[" + std::to_string(index) + "]";
        return "add document:5.track_group owned_main_tracks track record" + name +
               "\nadd document:5 recorded_file_name_providers engine_recorded_file_name_provider names" + name +
               "\ninit @names" + name + " base_name " + name + "\ninit " + track +
               ".track_recorder recorded_file_name_provider @names" + name + "\ninit " + track +
               ".track_source engine_source " + source + "\ninit @record" + name + " arm true\n";
    };
    std::string const document =
        "add document:5 engine_hardware_audio_destinations engine_hardware_audio_destination bus\n" +
        enginetest::oneTrackIntoTheBus() + files +
        // The instances of one elastique_eco track kept made: three stereo ones.
        "init document:5 elastique_eco_track_count 1\n" + clipOf(t1, "first", FIRST_BEAT, 4, 0, 0) +
        clipOf(t1, "second", FIRST_BEAT + 4, 3, 2, 2) + "init document:5 project_dir_path " + mDirectory +
        "/project\n"
        "init document:5.transport.tempo value " +
        std::to_string(TEMPO) +
        "\n"
        "init document:5.metronome.output audio_bus_type stereo\n"
        "init document:5.metronome metronome_enabled true\n"
        "init document:5.track_group.master_track.input_summation_point sources document:5.metronome.output\n" +
        recorder(1, "Voices", t1 + ".post_fader_source") + recorder(2, "Clicks", "document:5.metronome.output") +
        "init document:5.transport record true\n";
    std::string const device = "add preferences.audio_preferences configured_audio_host_apis dummy_audio_host_api "
                               "dummy\n"
                               "init @dummy name Dummy\n"
                               "init preferences.audio_preferences selected_audio_host_api @dummy\n"
                               "add @dummy configured_audio_devices audio_io_device device\n"
                               "init @device name Testing\n"
                               "init @device identifier real-time\n"
                               "init @device output_count 2\n"
                               "init @device selected_sample_rate 48000\n"
                               "init @device selected_block_size " +
                               std::to_string(BLOCK) +
                               "\n"
                               "init @dummy selected_audio_device @device\n";
    std::string const transport =
        "wait REQUEST document:5 invoke_operation_request object=" + enginetest::transportId() + " member=transport_";
    // The recorders' ids in the tree the stand-in serves: they report how far they recorded, and when
    // their files are done.
    std::string recorders[2];
    {
        StandIn listing({"--document-id", "5"}, "exit 0\n" + document);
        listing.waitForExit();
        for (int r = 0; r < 2; ++r)
            recorders[r] = enginetest::servedObjectId(
                listing.getLines(), " track_group.owned_main_tracks[" + std::to_string(r + 1) + "].track_recorder");
    }
    ASSERT_FALSE(recorders[0].empty());
    ASSERT_FALSE(recorders[1].empty());
    auto recorderWait = [&](int r, std::string const& what) {
        return "wait REQUEST document:5 invoke_operation_request object=" + recorders[r] + " member=" + what + "\n";
    };
    std::string const script =
        device + "init root active_document_service_id -1\n" + document +
        "wait ANSWERED config\n"
        "set root active_document_service_id 5\n"
        "wait " +
        CONNECTED +
        "\n"
        // The sequencer delay is transient: the application sets it on the running
        // document.
        "set " +
        t1 + " track_sequencer_delay " + std::to_string(DELAY) +
        "\n"
        "invoke document:5.transport request_transport_start\n" +
        transport +
        "starting\n"
        "invoke document:5.transport transport_ready_to_start\n" +
        transport +
        "started\n"
        "mark rolling\n" +
        // Two beats beyond the clips' end and the delay, as the recorder reports it.
        recorderWait(0, "extend_recording_clip arguments=[double:" + std::to_string(LAST_BEAT + 2)) +
        "invoke document:5.transport request_transport_stop\n" + transport + "stopped\n" +
        recorderWait(0, "stop_recording_audio_file") + recorderWait(1, "stop_recording_audio_file") +
        "mark stopped\n"
        "close config\n";
    StandIn standIn({"--document-id", "5"}, script);
    EngineRunner engine({std::to_string(standIn.getPort())});
    standIn.waitFor("MARK stopped");
    EXPECT_EQ(engine.waitForExit(), 0) << engine.err();
    for (std::string const& line : standIn.getLines()) {
        EXPECT_NE(line.rfind("ERROR", 0), 0u) << line;
        EXPECT_NE(line.rfind("TIMEOUT", 0), 0u) << line;
    }
    // Every voice found its instance made ahead.
    for (std::string const& line : enginetest::lines(engine.err()))
        EXPECT_NE(line.rfind(mvr::core::ElastiqueInstanceCache::MISSES_LINE, 0), 0u) << line;
    int rate = 0;
    std::vector<float> const voices = enginetest::firstChannelOf(mDirectory + "/project/recordings/Voices-1.wav", rate);
    EXPECT_EQ(RATE, rate);
    std::vector<float> const clicks = enginetest::firstChannelOf(mDirectory + "/project/recordings/Clicks-1.wav", rate);
    ASSERT_EQ(voices.size(), clicks.size()) << "both recordings start with the transport and end with it";
    ASSERT_GT(voices.size(), size_t(LAST_BEAT * BEAT + DELAY + BLOCK)) << "the transport rolled past the clips";
    // The beats, from the first click of the metronome's recording.
    size_t click = 0;
    while (click < clicks.size() && std::abs(clicks[click]) < 0.01f)
        ++click;
    ASSERT_LT(click, size_t(BLOCK)) << "the first beat clicks at the recording's start";
    std::printf("[ figures  ] the first click at frame %zu\n", click);
    // Each voice in the recording: its first frame (within a quarter of a block) where its beat puts it the
    // track's sequencer delay late; then sounding without a gap until its clip's end.
    double const full = std::pow(10.0, -15.0 / 20.0);
    int const ends[VOICES] = {FIRST_BEAT + 4, FIRST_BEAT + 4, LAST_BEAT, LAST_BEAT};
    for (int v = 0; v < VOICES; ++v) {
        long const beat = long(click) + long(FIRST_BEAT + v) * BEAT;
        size_t onset = 0;
        while (onset + BLOCK <= voices.size() && amplitudeAt(voices, onset, FREQUENCIES[v]) < full / 2)
            onset += 16;
        if (onset + BLOCK > voices.size()) {
            std::printf("[ figures  ] voice %d never sounds\n", v);
            mLateVoices.push_back(v);
            continue;
        }
        // To the frame, within the last step.
        size_t const coarse = onset;
        for (size_t f = coarse >= 15 ? coarse - 15 : 0; f < coarse; ++f)
            if (amplitudeAt(voices, f, FREQUENCIES[v]) >= full / 2) {
                onset = f;
                break;
            }
        // Where the window holds half of it: the voice's first frame is half a window on.
        long const late = long(onset) + BLOCK / 2 - beat - DELAY;
        std::printf("[ figures  ] voice %d sounds from frame %zu, %ld frames after its beat and the delay\n", v,
                    onset + BLOCK / 2, late);
        EXPECT_GE(late, -BLOCK / 4) << "voice " << v << " sounds before its first block";
        if (late > BLOCK / 4) {
            // A fresh voice's first task that came late: the voice plays its ring's silence until it
            // catches up.
            mLateVoices.push_back(v);
            continue;
        }
        size_t const end = size_t(long(click) + long(ends[v]) * BEAT + DELAY) - size_t(BLOCK);
        size_t quiet = 0;
        for (size_t f = onset; f + BLOCK <= end; f += BLOCK)
            quiet += amplitudeAt(voices, f, FREQUENCIES[v]) < full / 2 ? 1 : 0;
        if (quiet > 0) {
            std::printf("[ figures  ] voice %d fell silent before its clip's end (%zu blocks)\n", v, quiet);
            mLateVoices.push_back(v);
        }
    }
}

} // namespace
