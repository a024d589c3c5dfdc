// Audio clips in a real-time bounce on the dummy device (44.1 kHz, blocks of 256 frames): each track's
// clip plays a file of white noise, so that every block of the bounce tells which frames of the file it
// holds. A stretched clip plays its track's sequencer delay late, and a bounce output whose latency is that
// delay holds it on time; a clip whose delay is shorter than a block cannot be read back in time and is
// silent, never audio from elsewhere in the file.
#include "app/engine/test/EngineRunner.h"
#include "stretch/test/RenderTestSupport.h"
#include "test/standin/StandIn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using enginetest::EngineRunner;
using rendertest::run;
using standin::StandIn;

constexpr char CONNECTED[] = "REQUEST document:5 invoke_operation_request object=500001 member=engine_connected";
constexpr char QUEUE_DONE[] =
    "REQUEST document:5 bool_value_change_request object=500001 member=is_processing_rendering_queue value=false";

class EngineRealtimeClipTest : public enginetest::EngineUnderXvfbWithDirectoryTest {};

// One playback record of an audio note with its warp mode (bits 8 and up of bytes 12 and 13), as hex.
std::string audioRecordHex(double beats, uint8_t kind, int mode, float a, float b, int32_t id) {
    std::string hex = enginetest::playbackRecordHex(beats, kind, 0, a, b, id);
    char two[5];
    std::snprintf(two, sizeof two, "%02x%02x", 0, mode);
    return hex.replace(24, 4, two);
}

constexpr int RATE = 44100;
constexpr size_t BLOCK = 256;
constexpr int DELAY = 4096;
// A track's centred pan law at unity gain.
constexpr double STRIP = 1.0001561;

// Main track `index` ("t" and the index its name) into the master, with `delay` as its sequencer delay and
// an arrangement clip from beat 0 to 8 of media 7 in warp mode `mode` (stretched ones at the file's own
// speed, 0.5 s of source a beat at 120 beats per minute); its post-fader output is bounced into the files
// of `latencies`, one sub-task each ("<index>-<latency>.wav" in `dir`).
std::string clipTrack(std::string const& dir, int index, int mode, int delay, std::vector<int> const& latencies) {
    std::string const track = "document:5.track_group.owned_main_tracks[" + std::to_string(index) + "]";
    std::string const name = "t" + std::to_string(index);
    std::string const records = audioRecordHex(0, 3, mode, mode == 0 ? 4.0f : 0.0f, 0.0f, 7) +
                                (mode == 0 ? std::string() : audioRecordHex(0, 6, 0, 0.0f, 0.5f, 0)) +
                                audioRecordHex(8, 4, 0, 0.0f, 0.0f, 0);
    std::string lines = enginetest::trackIntoTheMaster(track, name) + "init " + track + " track_sequencer_delay " +
                        std::to_string(delay) + "\nadd " + track +
                        ".timeline.clip_timeline events audio_note_clip_event c" + name + "\ninit @c" + name +
                        " time 0\ninit @c" + name + " duration 8\nadd @c" + name +
                        " content_timeline audio_note_clip_content_timeline content" + name + "\ninit @content" + name +
                        " engine_playback_events " + records + "\n";
    for (int latency : latencies) {
        std::string const sub = "f" + std::to_string(index) + "_" + std::to_string(latency);
        lines += "add @bounce sub_tasks audio_rendering_sub_task " + sub + "\ninit @" + sub + " source_object " +
                 track + ".post_fader_source\ninit @" + sub + " output_latency " + std::to_string(latency) +
                 "\ninit @" + sub + " output_file " + dir + "/" + std::to_string(index) + "-" +
                 std::to_string(latency) + ".wav\n";
    }
    return lines;
}

// What a bounce holds, block by block, of the file: how many blocks sound, how many of those hold the
// file's frames `shift` frames late (each within a 16-bit step), and the first block that holds anything
// else.
struct Placement {
    size_t sounding = 0;
    size_t inPlace = 0;
    long firstOther = -1;
};

Placement placementOf(std::vector<float> const& bounce, std::vector<float> const& source, size_t shift) {
    Placement p;
    for (size_t b = 0; b + BLOCK <= bounce.size(); b += BLOCK) {
        bool sounding = false, inPlace = true;
        for (size_t f = b; f < b + BLOCK; ++f) {
            double const expected = f >= shift && f - shift < source.size() ? STRIP * source[f - shift] : 0.0;
            sounding = sounding || bounce[f] != 0.0f;
            inPlace = inPlace && std::abs(bounce[f] - expected) < 1.0 / 32768.0;
        }
        p.sounding += sounding;
        p.inPlace += sounding && inPlace;
        if (sounding && !inPlace && p.firstOther < 0)
            p.firstOther = long(b);
    }
    return p;
}

// The white noise of the clips' file (made in `dir`, its left channel) and the bounce of beats 0 to 4
// (88200 frames) in real time of the tracks of `tracks`.
std::vector<float> bounceInRealTime(std::string const& dir, std::string const& tracks) {
    std::string const noise = dir + "/noise.wav";
    EXPECT_EQ(
        run("sox -n -r 44100 -c 2 -e floating-point -b 32 '" + noise + "' synth 4 whitenoise gain -6 && echo made"),
        "made");
    int rate = 0;
    std::vector<float> source = enginetest::firstChannelOf(noise, rate);
    EXPECT_EQ(source.size(), 176400u);
    std::string const script =
        std::string(enginetest::DUMMY_DEVICE_SCRIPT) +
        "init root active_document_service_id -1\n"
        "add document:5 engine_hardware_audio_destinations engine_hardware_audio_destination bus\n"
        "init @bus audio_bus_type stereo\n"
        "init @bus channel_routing 0001\n"
        "init document:5.track_group.master_track.post_fader_source audio_bus_type stereo\n"
        "init @bus sources document:5.track_group.master_track.post_fader_source\n"
        "init document:5.track_group.master_track.input_summation_point audio_bus_type stereo\n"
        "add document:5.media_manager engine_audio_file_references engine_audio_file_reference noise\n"
        "init @noise engine_lookup_id 7\n"
        "init @noise local_playback_path " +
        noise +
        "\n"
        "add document:5 queued_rendering_tasks rendering_task bounce\n"
        "init @bounce start_beat_time 0\n"
        "init @bounce end_beat_time 4\n"
        "init @bounce real_time true\n"
        "init @bounce bit_depth float32\n" +
        tracks +
        "wait ANSWERED config\n"
        "set root active_document_service_id 5\n"
        "wait " +
        CONNECTED +
        "\n"
        "invoke document:5 ask_engine_to_process_render_queue\n"
        "wait " +
        QUEUE_DONE + "\nclose config\n";
    StandIn standIn({"--document-id", "5"}, script);
    EngineRunner engine({std::to_string(standIn.getPort())});
    standIn.waitFor(QUEUE_DONE);
    EXPECT_EQ(engine.waitForExit(), 0) << engine.err();
    return source;
}

std::vector<float> bounced(std::string const& path) {
    int rate = 0;
    std::vector<float> left = enginetest::firstChannelOf(path, rate);
    EXPECT_EQ(rate, RATE) << path;
    return left;
}

constexpr size_t BLOCKS = 88200 / BLOCK;

// A stretched clip with a delay of 4096 frames, bounced without latency and with that delay as its latency,
// and a stretch_subbands clip with the same delay, bounced with it: without latency the file starts with
// the delay's silence and holds the clip 4096 frames late; with the delay as latency every block holds it
// on time. A voice whose task was late on a loaded machine falls silent, so not every block need sound, but
// most do.
TEST_F(EngineRealtimeClipTest, AStretchedClipPlaysItsDelayLateAndTheOutputLatencyTakesTheDelayOut) {
    std::vector<float> const source = bounceInRealTime(mDirectory, clipTrack(mDirectory, 0, 1, DELAY, {0, DELAY}) +
                                                                       clipTrack(mDirectory, 1, 3, DELAY, {DELAY}));
    struct Case {
        char const* file;
        size_t shift;
    } const cases[] = {{"0-0.wav", DELAY}, {"0-4096.wav", 0}, {"1-4096.wav", 0}};
    for (Case const& c : cases) {
        std::vector<float> const bounce = bounced(mDirectory + "/" + c.file);
        ASSERT_EQ(bounce.size(), 88200u) << c.file;
        Placement const p = placementOf(bounce, source, c.shift);
        EXPECT_EQ(p.firstOther, -1) << c.file << ": a block holds other frames";
        EXPECT_EQ(p.inPlace, p.sounding) << c.file;
        EXPECT_GT(p.inPlace, BLOCKS * 8 / 10 - c.shift / BLOCK) << c.file;
        std::printf("%s: %zu blocks sound, %zu of them %zu frames late\n", c.file, p.sounding, p.inPlace, c.shift);
    }
}

// A raw clip without a delay: its blocks cannot be read back in time (the read comes in the call that
// schedules them), so the voice goes silent at its first block; whatever sounds (a block whose task beat
// the read) is in place, never frames from elsewhere in the file (those of one ring length, 8192 frames,
// before, or some of each).
TEST_F(EngineRealtimeClipTest, ARawClipWithoutADelayIsSilentNotAudioFromElsewhereInItsFile) {
    std::vector<float> const source = bounceInRealTime(mDirectory, clipTrack(mDirectory, 0, 0, 0, {0}));
    std::vector<float> const raw = bounced(mDirectory + "/0-0.wav");
    ASSERT_EQ(raw.size(), 88200u);
    Placement const p = placementOf(raw, source, 0);
    EXPECT_EQ(p.firstOther, -1) << "a block of the raw clip holds other frames";
    std::printf("0-0.wav: %zu blocks sound\n", p.sounding);
}

} // namespace
