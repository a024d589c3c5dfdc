// Warped clips on the beat while the document's tempo changes under them, in real time: the engine program
// plays, against the stand-in application, on a JACK server (jackd with its dummy driver, started here),
// and a JACK client of the test captures its output. One main track per warp mode that follows a warp (all
// but raw and slice) plays an arrangement clip, from beat 2 for 18 beats, of a nine-second sample whose
// sine alternates between 440 and 660 Hz every half second of source, warped at 0.5 sample seconds per quarter note, so
// that every change of the sample falls on a beat. The metronome clicks every beat on the device's first channel pair,
// each track sounds on a pair of its own. While the clips play the application sets the transport's tempo from 120 to
// 80 beats per minute and later to 150. The clip's first sound and every change of the sample sound within 15 ms of
// its beat's click, before and after each change of tempo, the tracks' sequencer delay later (the document keeps the
// sample loaded and the élastique instances made, as the application has it do): a stretched clip's voice hands its
// block to the stretch pool and plays it that many frames later, and the metronome is not delayed with it (repitch,
// whose pitch follows the tempo, is judged where its tones keep theirs). The judge needs no knowledge of when the
// change was applied: the clicks tell where the beats fell. A voice whose stretch task misses its deadline falls silent
// until its clip starts again, so a run holds only as many voices as the machine stretches in time under the sanitizer
// build: stretch_subbands_24, the costliest of the in-house modes there (about 2.5 ms per 512-frame block and some
// 12 ms every ninth, where its 24-band reader fills 4,096 frames), plays in a run of its own. QUENDA_TEMPO_TEST_MODES
// plays other modes instead in every run. A run in which JACK reported an xrun proves nothing of the timing (the
// capture may lack a period of the engine's output, and with it a click: the judge would take the next click for
// that beat's) and is played again if the judge's beat or onset checks failed, up to three runs; a failure of them
// in a run without an xrun, and any other failure (the engine's exit status, an ERROR or TIMEOUT line of the
// stand-in, a silent first track, the server, the capture), fails the test at once.
#include "app/engine/test/EngineRunner.h"
#include "app/engine/test/JackCapture.h"
#include "app/engine/test/XrunReruns.h"
#include "src/main/model-cpp/preferences/test/JackServerTestSupport.h"
#include "stretch/test/RenderTestSupport.h"
#include "stretch/test/ToneChanges.h"
#include "test/standin/StandIn.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using enginetest::Capture;
using enginetest::EngineRunner;
using jacktest::eventually;
using standin::StandIn;

constexpr char CONNECTED[] = "REQUEST document:5 invoke_operation_request object=500001 member=engine_connected";
// The most tracks of one run.
constexpr int TRACKS = 11;
// The JACK server's cycle.
constexpr int RATE = 48000;
constexpr int PERIOD = 512;
// The tracks' sequencer delay in frames: the time the stretch pool has to make a block.
constexpr int SEQUENCER_DELAY = 6144;
// The clip's beats from LEAD on: one change of the sample on each but the first.
constexpr int LEAD = 2;
constexpr int BEATS = 18;

// One playback record of an audio note as the application packs it, with its flags (bytes 12 and 13: the
// warp mode from bit 8), as hex text.
std::string audioRecordHex(double beats, uint8_t kind, uint16_t flags, float a, float b, int32_t id) {
    std::string hex = enginetest::playbackRecordHex(beats, kind, 0, a, b, id);
    char two[5];
    std::snprintf(two, sizeof two, "%02x%02x", flags & 0xFFu, flags >> 8);
    return hex.replace(24, 4, two);
}

// Two hex digits of a byte, as a channel mapping lists channels.
std::string byteHex(int value) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", value);
    return two;
}

// The device's output buses "Out0" on, one stereo pair each: the metronome's and one per track.
std::string deviceScript(int tracks) {
    std::string script = "add preferences.audio_preferences configured_audio_host_apis jack_audio_host_api jack\n"
                         "init @jack name JACK\n"
                         "add @jack audio_device jack_audio_io_device engineDevice\n"
                         "init @engineDevice name JACK\n"
                         "init @engineDevice output_count " +
                         std::to_string(2 * (tracks + 1)) + "\n";
    for (int pair = 0; pair <= tracks; ++pair) {
        std::string const bus = "out" + std::to_string(pair);
        script += "add @engineDevice user_defined_audio_output_buses user_defined_audio_bus " + bus + "\ninit @" + bus +
                  " name Out" + std::to_string(pair) + "\ninit @" + bus + " bus_type stereo\ninit @" + bus +
                  " channel_mapping " + byteHex(2 * pair) + byteHex(2 * pair + 1) + "\n";
    }
    return script + "init preferences.audio_preferences selected_audio_host_api @jack\n";
}

// A hardware destination `name` on the device's channel pair `pair`, its one source `source`.
std::string destination(std::string const& name, int pair, std::string const& source) {
    return "add document:5 engine_hardware_audio_destinations engine_hardware_audio_destination " + name + "\ninit @" +
           name + " audio_bus_type stereo\ninit @" + name + " channel_routing " + byteHex(2 * pair) +
           byteHex(2 * pair + 1) + "\ninit @" + name + " sources " + source + "\n";
}

std::string trackPath(int index) {
    return "document:5.track_group.owned_main_tracks[" + std::to_string(index) + "]";
}

// The frames at which the metronome's clicks start: the first frame above a tenth of the channel's peak
// after a tenth of a second without one.
std::vector<double> clicksOf(std::vector<double> const& signal) {
    double peak = 0;
    for (double x : signal)
        peak = std::max(peak, std::abs(x));
    std::vector<double> clicks;
    long last = -RATE;
    for (size_t f = 0; f < signal.size(); ++f) {
        if (std::abs(signal[f]) <= 0.1 * peak)
            continue;
        if (long(f) - last > RATE / 10)
            clicks.push_back(double(f));
        last = long(f);
    }
    return clicks;
}

// The modes of a run: QUENDA_TEMPO_TEST_MODES ("10,12", say) plays others instead, one track each.
std::vector<int> chosenOr(std::vector<int> const& modes) {
    char const* chosen = std::getenv("QUENDA_TEMPO_TEST_MODES");
    if (chosen == nullptr || *chosen == 0)
        return modes;
    std::vector<int> list;
    for (char const* p = chosen; *p != 0;) {
        list.push_back(std::atoi(p));
        while (*p != 0 && *p != ',')
            ++p;
        if (*p != 0)
            ++p;
    }
    return list;
}

class EngineTempoChangeTest : public enginetest::EngineUnderXvfbWithDirectoryTest {
protected:
    // Runs until one passes or one without an xrun fails, at most RUNS (enginetest::runAgainAfterXruns).
    void playWhileTheTempoChanges(std::vector<int> const& modes);
    // One run of the engine with a track per mode. Its own checks report as they fail; the judge's go into
    // `judged`. mXruns: the xruns JACK reported while the capture kept frames.
    void playOnce(std::vector<int> const& modes, testing::TestPartResultArray& judged);
    // The beats the clicks tell, and each track's first sound and changes of the sample on them: the error
    // in ms of each, checked. `onset`: the first track's first sound.
    void judge(std::vector<int> const& modes, Capture const& capture, size_t onset);

    static constexpr int RUNS = 3;
    int mXruns = 0;
};

void EngineTempoChangeTest::playWhileTheTempoChanges(std::vector<int> const& modes) {
    enginetest::runAgainAfterXruns(
        RUNS,
        [&](testing::TestPartResultArray& judged) {
            mXruns = 0;
            playOnce(modes, judged);
            return mXruns;
        },
        [&] {
            TearDown();
            SetUp();
        });
}

void EngineTempoChangeTest::playOnce(std::vector<int> const& modes, testing::TestPartResultArray& judged) {
    std::string const sample = mDirectory + "/sample.wav";
    std::string const format = " -r 44100 -c 2 -e floating-point -b 32 ";
    std::string command = "sox -n" + format + "'" + mDirectory + "/a.wav' synth 0.5 sine 440 gain -6 && sox -n" +
                          format + "'" + mDirectory + "/b.wav' synth 0.5 sine 660 gain -6 && sox";
    for (int k = 0; k < BEATS; ++k)
        command += " '" + mDirectory + (k % 2 == 0 ? "/a.wav'" : "/b.wav'");
    ASSERT_EQ(rendertest::run(command + " '" + sample + "' && echo made"), "made");
    int const tracks = int(modes.size());
    ASSERT_LE(tracks, TRACKS);

    auto server = std::make_unique<jacktest::JackServer>(true, PERIOD, RATE, mDirectory + "/jackd.log");
    ASSERT_TRUE(server->isReady()) << "jackd did not start: " << enginetest::readFile(mDirectory + "/jackd.log");
    // The click's channel and each track's left channel, for 30 s from the arming.
    Capture capture(tracks + 1, size_t(30 * RATE));
    ASSERT_TRUE(capture.isActive()) << "the capture client did not start";

    std::string document = destination("click", 0, "document:5.metronome.output") +
                           "init document:5.metronome.output audio_bus_type stereo\n"
                           "init document:5.metronome metronome_enabled true\n"
                           "init document:5.transport.tempo value 120\n"
                           "init document:5.track_group.master_track.input_summation_point audio_bus_type stereo\n"
                           "add document:5.media_manager engine_audio_file_references engine_audio_file_reference "
                           "sample\n"
                           "init @sample engine_lookup_id 7\n"
                           "init @sample local_playback_path " +
                           sample +
                           "\n"
                           // As the application does for a sample its clips play: the blocks to keep loaded
                           // (the whole sample, nine seconds at 44.1 kHz in blocks of 65,536 frames), so that a
                           // clip's first read finds its frames there; and the élastique instances of the
                           // document's tracks per mode, so that a voice's first task finds one made.
                           "add document:5.media_manager prime_locations sample_reference_prime_location "
                           "samplePrime\n"
                           "init @samplePrime local_playback_path " +
                           sample + "\ninit @samplePrime interleaved_block_ranges 0,6\n";
    int const kitModeTracks[4] = {
        int(std::count(modes.begin(), modes.end(), 11)), int(std::count(modes.begin(), modes.end(), 10)),
        int(std::count(modes.begin(), modes.end(), 12)), int(std::count(modes.begin(), modes.end(), 13))};
    char const* const kitModeCounts[4] = {"elastique_track_count", "elastique_pro_track_count",
                                          "elastique_eco_track_count", "elastique_solo_track_count"};
    for (int k = 0; k < 4; ++k)
        if (kitModeTracks[k] > 0)
            document +=
                "init document:5 " + std::string(kitModeCounts[k]) + " " + std::to_string(kitModeTracks[k]) + "\n";
    std::string delays;
    for (int index = 0; index < tracks; ++index) {
        std::string const track = trackPath(index);
        std::string const name = std::to_string(index);
        std::string const records = audioRecordHex(0, 3, uint16_t(modes[size_t(index)] << 8), 0.0f, 0.0f, 7) +
                                    audioRecordHex(0, 6, 0, 0.0f, 0.5f, 0) + audioRecordHex(BEATS, 4, 0, 0.0f, 0.0f, 0);
        document += enginetest::trackIntoTheMaster(track, "w" + name) +
                    destination("d" + name, index + 1, track + ".post_fader_source") + "add " + track +
                    ".timeline.clip_timeline events audio_note_clip_event clip" + name + "\ninit @clip" + name +
                    " time " + std::to_string(LEAD) + "\ninit @clip" + name + " duration " + std::to_string(BEATS) +
                    "\nadd @clip" + name + " content_timeline audio_note_clip_content_timeline content" + name +
                    "\ninit @content" + name + " engine_playback_events " + records + "\n";
        // The sequencer delay is transient: the application sets it on the running document.
        delays += "set " + track + " track_sequencer_delay " + std::to_string(SEQUENCER_DELAY) + "\n";
    }
    std::string const transport = enginetest::transportId();
    std::string const connected = mDirectory + "/connected";
    std::string const heard = mDirectory + "/heard";
    // 120 beats a minute until the clip's fifth beat or so, 80 for four beats, then 150.
    std::string const script = deviceScript(tracks) + "init root active_document_service_id -1\n" + document +
                               "wait ANSWERED config\n"
                               "set root active_document_service_id 5\n"
                               "wait " +
                               CONNECTED + "\n" + delays + "await " + connected +
                               "\n"
                               "invoke document:5.transport request_transport_start\n"
                               // Ready at once, as the application answers JACK's start handshake (which
                               // otherwise waits for JACK's sync timeout).
                               "wait REQUEST document:5 invoke_operation_request object=" +
                               transport +
                               " member=transport_starting\n"
                               "invoke document:5.transport transport_ready_to_start\n"
                               "wait REQUEST document:5 invoke_operation_request object=" +
                               transport +
                               " member=transport_started\n"
                               "mark playing\n"
                               "sleep 3300\n"
                               "set document:5.transport.tempo value 80\n"
                               "mark slower\n"
                               "sleep 3000\n"
                               "set document:5.transport.tempo value 150\n"
                               "mark faster\n"
                               "await " +
                               heard + "\nclose config\n";
    auto standIn = std::make_unique<StandIn>(std::vector<std::string>{"--document-id", "5"}, script);
    EngineRunner engine({std::to_string(standIn->getPort())});
    std::vector<std::string> sources = {"Quenda Studio:Out0-L"};
    for (int index = 0; index < tracks; ++index)
        sources.push_back("Quenda Studio:Out" + std::to_string(index + 1) + "-L");
    ASSERT_TRUE(eventually([&] { return jacktest::contains(jacktest::jackLsp(), sources.back()); }))
        << "the engine registered no output ports" << engine.out() << engine.err();
    ASSERT_TRUE(capture.connect(sources));
    capture.keepFrames();
    std::ofstream(connected).put('\n');
    standIn->waitFor("MARK faster");
    // Beyond the clip's last beat at 150 beats a minute (at most twelve beats after the second change of
    // tempo), and its delay.
    size_t const faster = capture.keptFrames();
    eventually([&] { return capture.keptFrames() >= faster + size_t(6 * RATE); });
    std::ofstream(heard).put('\n');
    EXPECT_EQ(engine.waitForExit(), 0) << engine.err();
    mXruns = capture.xrunsWhileKeeping();
    server->stop();
    for (std::string const& line : standIn->getLines()) {
        EXPECT_NE(line.rfind("ERROR", 0), 0u) << line;
        EXPECT_NE(line.rfind("TIMEOUT", 0), 0u) << line;
    }
    std::vector<double> const first = capture.channel(1);
    size_t onset = 0;
    while (onset < first.size() && std::abs(first[onset]) < 0.05)
        ++onset;
    ASSERT_LT(onset, first.size()) << "the first track sounds";
    testing::ScopedFakeTestPartResultReporter const intercept(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &judged);
    judge(modes, capture, onset);
}

void EngineTempoChangeTest::judge(std::vector<int> const& modes, Capture const& capture, size_t onset) {
    int const tracks = int(modes.size());
    std::vector<double> const clicks = clicksOf(capture.channel(0));
    double const delay = double(SEQUENCER_DELAY) / RATE;
    // The clip's first beat: the click nearest to its first sound less the delay (the transport's first
    // click may go unheard).
    size_t clipStart = 0;
    for (size_t k = 0; k < clicks.size(); ++k)
        if (std::abs(clicks[k] - (double(onset) - delay * RATE)) <
            std::abs(clicks[clipStart] - (double(onset) - delay * RATE)))
            clipStart = k;
    std::printf("first click at %.3f s of the capture, the first track sounds %.1f ms after its beat and delay\n",
                clicks.empty() ? -1.0 : clicks[0] / RATE,
                (double(onset) / RATE - clicks[clipStart] / RATE - delay) * 1000.0);
    ASSERT_GT(clicks.size(), clipStart + size_t(BEATS)) << "the metronome clicks every beat";
    // The clip's beats in seconds: both changes of tempo were heard between them.
    std::vector<double> beats;
    for (int beat = 0; beat <= BEATS; ++beat)
        beats.push_back(clicks[clipStart + size_t(beat)] / RATE);
    auto const lengthOf = [&](int beat) { return beats[size_t(beat) + 1] - beats[size_t(beat)]; };
    int slow = 0, fast = 0;
    for (int beat = 0; beat < BEATS; ++beat) {
        slow += std::abs(lengthOf(beat) - 0.75) < 0.002 ? 1 : 0;
        fast += std::abs(lengthOf(beat) - 0.4) < 0.002 && slow > 0 ? 1 : 0;
    }
    EXPECT_GE(slow, 2) << "beats at 80 a minute";
    EXPECT_GE(fast, 2) << "beats at 150 a minute after them";
    // The tempo of each whole beat, none where a change of tempo falls inside it.
    auto const steady = [&](int beat) {
        double const length = lengthOf(beat);
        return std::abs(length - 0.5) < 0.002 || std::abs(length - 0.75) < 0.002 || std::abs(length - 0.4) < 0.002;
    };
    for (int index = 0; index < tracks; ++index) {
        int const mode = modes[size_t(index)];
        std::vector<double> const left = capture.channel(index + 1);
        bool const repitched = mode == 2;
        // The clip's first sound, on its first beat.
        size_t start = 0;
        while (start < left.size() && std::abs(left[start]) < 0.05)
            ++start;
        double const startError = double(start) / RATE - (beats[0] + delay);
        EXPECT_NEAR(startError, 0.0, 0.015) << "warp mode " << mode << " starts late or early";
        char first[32];
        std::snprintf(first, sizeof first, " start:%+.1f", startError * 1000.0);
        std::string errors = first;
        for (int beat = 1; beat < BEATS; ++beat) {
            double const before = lengthOf(beat - 1), after = lengthOf(beat);
            if (repitched && (!steady(beat - 1) || !steady(beat)))
                continue;
            bool const odd = beat % 2 == 1;
            // Repitch plays each tone at the speed its beat gives the source's half second.
            tonechanges::Change const change = {beats[size_t(beat)] + delay,
                                                (odd ? 440.0 : 660.0) * (repitched ? 0.5 / before : 1.0),
                                                (odd ? 660.0 : 440.0) * (repitched ? 0.5 / after : 1.0), before, after};
            double const heardAt = tonechanges::changeNear(left, RATE, change);
            char line[32];
            std::snprintf(line, sizeof line, " %d:%+.1f", beat, (heardAt - change.at) * 1000.0);
            errors += line;
            EXPECT_NEAR(change.at, heardAt, 0.015) << "warp mode " << mode << ", beat " << beat;
        }
        std::printf("warp mode %d, changes at beats: ms%s\n", mode, errors.c_str());
    }
    std::string beatLengths;
    for (int beat = 0; beat < BEATS; ++beat)
        beatLengths += " " + std::to_string(int(std::lround(lengthOf(beat) * 1000.0)));
    std::printf("beats in ms:%s; %d xruns\n", beatLengths.c_str(), mXruns);
}

// The modes that follow a warp with the grain and sub-band stretchers, and repitch, in one run.
TEST_F(EngineTempoChangeTest, StretchModesStayOnTheBeatWhileTheDocumentsTempoChanges) {
    playWhileTheTempoChanges(chosenOr({1, 2, 3, 6, 7, 8}));
}

// The four élastique modes, one voice each, in a run of their own.
TEST_F(EngineTempoChangeTest, TheElastiqueModesStayOnTheBeatWhileTheDocumentsTempoChanges) {
    playWhileTheTempoChanges(chosenOr({10, 11, 12, 13}));
}

// The 24-band sub-band stretcher alone.
TEST_F(EngineTempoChangeTest, TheTwentyFourBandModeStaysOnTheBeatWhileTheDocumentsTempoChanges) {
    playWhileTheTempoChanges(chosenOr({4}));
}

} // namespace
