// A plug-in host process that dies under a loaded device in the running engine program, against the
// stand-in application on a JACK server (jackd with its dummy driver, started here as EngineJackTest does),
// whose output a JACK client of the test captures period by period: dpf-plugins-vst's Kars, loaded into a
// host process (plugin-host64, or plugin-host32 with the i386 Kars), plays a note on every beat of a
// track's clip while the transport plays; the test kills the host process with SIGKILL. The engine keeps
// running and its audio thread its period (the real-time probe, test/realtime-probe, counts the blocks),
// allocating and locking nothing over the crash (the probe's counters stay 0); the application hears
// "plugin_host_crashed" once with the load's request id, the engine names the signal that ended the host,
// and the capture is digital silence from the period after the kill on (also over the beats whose notes
// come meanwhile). The test then loads the same plug-in on the same device again: it is loaded, and the
// capture holds Kars's notes again after "engine_loaded_plugin". The engine ends with status 0 when the
// stand-in closes the configuration connection. A run whose blocks missed more of the server's cycles over
// the kill than a busy machine's scheduling explains, in a span with xruns, is run again (XrunReruns.h). The
// same crash under a real-time bounce on the dummy device: reported once, the bounced file silent from then
// on (the bounce holds the document's thread, so the report is handled after it). And a host that ends
// itself: a process call that never returns, on an ALSA device, or a VST 3 input bus activation that never
// returns while the audio thread's process command waits for it, on a PulseAudio device, ends its host before
// the engine's stall watchdog acts, which would stop the device. And a host whose first load holds in its
// plug-in's open while a second load into it waits: the engine serves the document meanwhile, answers both
// loads once the open returns, and ends with status 0 at the application's close when it never does.
#include "app/engine/test/EngineRunner.h"
#include "app/engine/test/JackCapture.h"
#include "app/engine/test/RealtimeProbeReport.h"
#include "app/engine/test/XrunReruns.h"
#include "base/test/ProcessState.h"
#include "src/main/cpp/test/plugins/Vst2HoldControlFile.h"
#include "src/main/cpp/test/plugins/vst3/Vst3HoldControl.h"
#include "src/main/model-cpp/preferences/test/JackServerTestSupport.h"
#include "src/main/model-cpp/preferences/test/PulseAudioTestSupport.h"
#include "stretch/test/RenderTestSupport.h"
#include "test/standin/StandIn.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using enginetest::Capture;
using enginetest::EngineRunner;
using enginetest::ProbeReport;
using jacktest::eventually;
using standin::StandIn;

constexpr char CONNECTED[] = "REQUEST document:5 invoke_operation_request object=500001 member=engine_connected";
constexpr char TRACK[] = "document:5.track_group.owned_main_tracks[0]";
// The clip's notes, one on every beat, for longer than the test plays (120 beats a minute).
constexpr int BEATS = 480;
// The JACK server's cycle.
constexpr int RATE = 48000;
constexpr int PERIOD = 1024;
// The server's cycles that the engine's blocks may miss over the crash, beyond the pairing's window (6 to 8
// cycles): measured 0 in each of 12 runs of the debug build, quiet and beside 15 and 30 busy loops on 15 cores
// (up to 2 xruns then); an audio thread that slept 3 s in its first block after the host's death missed 135.
constexpr long MISSED_CYCLES = 3;
// The cycles missed over the crash that no xrun excuses: half a second, a stall of the audio thread rather
// than a busy machine's scheduling.
constexpr long STALL_CYCLES = RATE / PERIOD / 2;
// A period whose peak is below SILENT is digital silence (a 16-bit zero); one at SOUNDING or above holds a note.
constexpr float SILENT = 1.0f / 65536;
constexpr float SOUNDING = 1e-3f;
// The real-time bounce's case on the dummy device: 24 beats at 44,100 frames a second.
constexpr char QUEUE_DONE[] =
    "REQUEST document:5 bool_value_change_request object=500001 member=is_processing_rendering_queue value=false";
constexpr int BOUNCE_BEATS = 24;
constexpr size_t BOUNCE_BEAT = 22050;
// Stand-in script lines: the ALSA host API with the test's sound card selected (test/alsa-null-card: its
// identifier is the card's name, the PCM's name, no components, the driver, the card's and the PCM's index).
constexpr char ALSA_NULL_CARD_SCRIPT[] =
    "add preferences.audio_preferences configured_audio_host_apis alsa_audio_host_api alsa\n"
    "init @alsa name ALSA\n"
    "init preferences.audio_preferences selected_audio_host_api @alsa\n"
    "add @alsa configured_audio_devices audio_io_device device\n"
    "init @device name Quenda Null Card / Null PCM\n"
    "init @device identifier Quenda Null Card;Null PCM;;Null;0;0\n"
    "init @device output_count 2\n"
    "init @alsa selected_audio_device @device\n";
// The PulseAudio host API with its one device, on the server that PULSE_SERVER names (the test's own).
constexpr char PULSE_AUDIO_SCRIPT[] =
    "add preferences.audio_preferences configured_audio_host_apis pulse_audio_host_api pulse\n"
    "init @pulse name PulseAudio\n"
    "add @pulse audio_device audio_io_device device\n"
    "init @device name PulseAudio\n"
    "init @device output_count 2\n"
    "init preferences.audio_preferences selected_audio_host_api @pulse\n";

// The engine's environment with the test's sound card preloaded too, after what it preloads already.
std::vector<std::string> withAlsaNullCard(std::vector<std::string> environment) {
    for (std::string& variable : environment)
        if (variable.rfind("LD_PRELOAD=", 0) == 0) {
            variable += std::string(":") + QUENDA_ALSA_NULL_CARD;
            return environment;
        }
    environment.push_back(std::string("LD_PRELOAD=") + QUENDA_ALSA_NULL_CARD);
    return environment;
}

struct Host {
    char const* name;
    char const* program;
    // The directory of dpf-plugins-vst's modules for the program's architecture.
    char const* plugins;
    bool is64Bit;
};

// The processes whose parent is `parent` and that run `program` (their first argument; a host names its
// threads, and so its process, after itself).
std::vector<pid_t> childrenRunning(pid_t parent, std::string const& program) {
    std::vector<pid_t> found;
    for (auto const& entry : std::filesystem::directory_iterator("/proc")) {
        std::string const id = entry.path().filename().string();
        if (id.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        size_t const close = text.rfind(')');
        if (close == std::string::npos || close + 4 > text.size())
            continue;
        // "pid (comm) state ppid ..."
        pid_t const ppid = std::atoi(text.c_str() + close + 4);
        std::ifstream cmdline(entry.path() / "cmdline");
        std::string first;
        std::getline(cmdline, first, '\0');
        if (ppid == parent && first == program)
            found.push_back(std::atoi(id.c_str()));
    }
    return found;
}

// Each report the probe writes is a new file renamed into place: its inode and times tell one write from the next
// (two writes with the same content too).
struct ReportStamp {
    ino_t inode = 0;
    long modified = 0;
    long modifiedNanos = 0;
    bool operator==(ReportStamp const&) const = default;
};

ReportStamp stampOf(std::string const& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return {};
    return {status.st_ino, long(status.st_mtim.tv_sec), long(status.st_mtim.tv_nsec)};
}

// The probe's figures and the server's cycles (as the capture counts them) at one moment, paired without a
// clock. The probe writes its report every 50 ms, more than two periods, so a report read at once may be older
// than the capture's count. The count is read first; the first report written after that may have taken its
// figures before it, the next one took them after, and before the count read again once it is in: the count
// at the report's moment lies between the two reads. A stalled engine does not hold this up: the probe's own
// thread writes on.
struct Moment {
    ProbeReport report;
    int cyclesAtLeast;
    int cyclesAtMost;
    int periods;
    int xruns;
};

Moment momentOf(Capture const& capture, std::string const& report) {
    int const before = capture.cycles();
    ReportStamp const seen = stampOf(report);
    ReportStamp next;
    eventually([&] {
        next = stampOf(report);
        return next != seen;
    });
    eventually([&] { return stampOf(report) != next; });
    ProbeReport figures = ProbeReport::read(report);
    return {std::move(figures), before, capture.cycles(), capture.periods(), capture.xruns()};
}

// The blocks the probe counted between two moments, against the server's cycles between them: how many fewer
// (or more) blocks than the fewest (the most) cycles there can have been; 0 when the engine played every
// cycle of the server's.
long cyclesMissed(Moment const& from, Moment const& to) {
    long const blocks = to.report.get("counted") - from.report.get("counted");
    long const fewest = long(to.cyclesAtLeast) - from.cyclesAtMost;
    long const most = long(to.cyclesAtMost) - from.cyclesAtLeast;
    return blocks < fewest ? fewest - blocks : blocks > most ? blocks - most : 0;
}

std::string spanOf(Moment const& from, Moment const& to) {
    return std::to_string(to.report.get("counted") - from.report.get("counted")) + " blocks counted against " +
           std::to_string(to.cyclesAtLeast - from.cyclesAtMost) + " to " +
           std::to_string(to.cyclesAtMost - from.cyclesAtLeast) + " cycles of the server's (" +
           std::to_string(to.periods - from.periods) + " periods captured, " + std::to_string(to.xruns - from.xruns) +
           " xruns)";
}

// A frame's left sample of 16-bit little-endian stereo, as sox writes raw.
int16_t left16(std::string const& raw, size_t frame) {
    return static_cast<int16_t>(static_cast<uint8_t>(raw[4 * frame]) | (static_cast<uint8_t>(raw[4 * frame + 1]) << 8));
}

// The document's output bus and the first track, into it, whose plug-in devices `names` (their contents
// `name`Contents) of the standard ("vst2" or "vst3"), one after the other in its chain, are enabled, with an
// audio output, and never suspended for silence.
std::string pluginDevicesIntoTheBus(std::vector<std::string> const& names, std::string const& standard = "vst2") {
    std::string const track = TRACK;
    std::string lines = "add document:5 engine_hardware_audio_destinations engine_hardware_audio_destination bus\n" +
                        enginetest::oneTrackIntoTheBus();
    for (size_t i = 0; i < names.size(); ++i) {
        std::string const& name = names[i];
        lines += "add " + track + ".device_chain devices " + standard + "_plugin_device " + name + "\ninit " +
                 track + ".device_chain playback_devices @" + name + "\ninit @" + name + " has_audio_output true\ninit " +
                 track + ".device_chain.devices[" + std::to_string(i) + "].enabled value true\nadd @" + name +
                 " device_contents " + standard + "_plugin_device_contents " + name + "Contents\ninit @" + name +
                 "Contents auto_suspend off\n";
    }
    return lines;
}

std::string pluginDeviceIntoTheBus(std::string const& name, std::string const& standard = "vst2") {
    return pluginDevicesIntoTheBus({name}, standard);
}

// The document: Kars in the first track's plug-in device, playing C4 for half a beat on each of the first
// `beats` beats, the track into the output bus.
std::string karsPlayingNotes(int beats) {
    std::string const track = TRACK;
    std::string notes;
    for (int beat = 0; beat < beats; ++beat)
        notes += enginetest::instrumentNoteHex(beat, beat + 0.5, 60, 0.8f);
    return pluginDeviceIntoTheBus("kars") + "add " + track +
           ".timeline.clip_timeline events instrument_note_clip_event notes\n"
           "init @notes time 0\n"
           "init @notes duration " +
           std::to_string(beats) +
           "\n"
           "add @notes content_timeline instrument_note_clip_content_timeline noteContent\n"
           "init @noteContent engine_playback_events " +
           notes + "\n";
}

// The engine's host executable, made in `directory`: starts the program under test without the preloaded
// libraries (the probe, which the host process would inherit from the engine and write its own figures into
// the engine's report, and a test's sound card).
std::string hostWrapperIn(std::string const& directory, char const* program) {
    std::string const wrapper = directory + "/host";
    {
        std::ofstream out(wrapper);
        out << "#!/bin/sh\nunset LD_PRELOAD QUENDA_PROBE_REPORT QUENDA_PROBE_ARM\nexec '" << program << "' \"$@\"\n";
    }
    std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
    return wrapper;
}

class EnginePluginHostCrashTest : public enginetest::EngineUnderXvfbWithDirectoryTest,
                                  public testing::WithParamInterface<Host> {
protected:
    std::string writeHostWrapper(char const* program) const { return hostWrapperIn(mDirectory, program); }
    // One run of the JACK case with Kars at `kars`: its own checks report as they fail, the period's check
    // over the crash goes into `judged`; mXruns: the xruns JACK reported over the span it checks.
    void killOnce(Host const& host, std::string const& kars, testing::TestPartResultArray& judged);

    static constexpr int RUNS = 3;
    int mXruns = 0;
};

// The JACK case runs again when the period's check failed over a span in which JACK reported xruns
// (enginetest::runAgainAfterXruns), at most RUNS times.
TEST_P(EnginePluginHostCrashTest, AKilledHostFallsSilentAtOnceIsReportedOnceAndSoundsAgainAfterItsReload) {
    Host const host = GetParam();
    std::string const kars = std::string(host.plugins) + "Kars-vst.so";
    if (!std::filesystem::exists(kars))
        GTEST_SKIP() << kars << " is not there";
    enginetest::runAgainAfterXruns(
        RUNS,
        [&](testing::TestPartResultArray& judged) {
            mXruns = 0;
            killOnce(host, kars, judged);
            return mXruns;
        },
        [&] {
            TearDown();
            SetUp();
        });
}

void EnginePluginHostCrashTest::killOnce(Host const& host, std::string const& kars,
                                         testing::TestPartResultArray& judged) {
    auto server = std::make_unique<jacktest::JackServer>(true, PERIOD, RATE);
    ASSERT_TRUE(server->isReady()) << "jackd did not start";
    Capture capture;
    ASSERT_TRUE(capture.isActive()) << "the capture client did not start";

    std::string const document = karsPlayingNotes(BEATS);
    std::string contents;
    {
        StandIn listing({"--document-id", "5"}, "exit 0\n" + document);
        listing.waitForExit();
        contents = enginetest::servedObjectId(listing.getLines(), " vst2_plugin_device_contents ");
    }
    ASSERT_FALSE(contents.empty());
    std::string const transport = enginetest::transportId();
    std::string const calls = "REQUEST document:5 invoke_operation_request object=" + contents + " member=";
    // Not in the engine's process: the plug-in runs in a host process of the program under test.
    std::string const load = std::string(" ") + kars + (host.is64Bit ? " true" : " false") + " false \"\" \"\" false\n";
    std::string const wrapper = writeHostWrapper(host.program);
    // The stand-in waits for these files: the test makes the first once it has checked the silence after
    // the crash (the reload comes after it), the second once it has heard the reload.
    std::string const checked = mDirectory + "/checked";
    std::string const heard = mDirectory + "/heard";
    std::string const script = "add preferences.audio_preferences configured_audio_host_apis jack_audio_host_api jack\n"
                               "init @jack name JACK\n"
                               "add @jack audio_device jack_audio_io_device engineDevice\n"
                               "init @engineDevice name JACK\n"
                               "init @engineDevice output_count 2\n"
                               "add @engineDevice user_defined_audio_output_buses user_defined_audio_bus out\n"
                               "init @out name Out\n"
                               "init @out bus_type stereo\n"
                               "init @out channel_mapping 0001\n"
                               "init preferences.audio_preferences selected_audio_host_api @jack\n"
                               "init root plugin_host_executable_64 " +
                               wrapper +
                               "\n"
                               "init root plugin_host_executable_32 " +
                               wrapper +
                               "\n"
                               "init root active_document_service_id -1\n" +
                               document +
                               "wait ANSWERED config\n"
                               "set root active_document_service_id 5\n"
                               "wait " +
                               CONNECTED +
                               "\n"
                               "invoke @karsContents ask_engine_to_load_plugin 1" +
                               load + "wait " + calls +
                               "engine_loaded_plugin\n"
                               "invoke document:5.transport request_transport_start\n"
                               "wait REQUEST document:5 invoke_operation_request object=" +
                               transport +
                               " member=transport_started\n"
                               "mark playing\n"
                               "wait " +
                               calls +
                               "plugin_host_crashed\n"
                               "mark crashed\n"
                               "await " +
                               checked +
                               "\n"
                               "mark reloading\n"
                               "invoke @karsContents ask_engine_to_load_plugin 2" +
                               load +
                               // Its answer, whichever it is.
                               "wait " + calls +
                               "engine_\n"
                               "mark reloaded\n"
                               "await " +
                               heard +
                               "\n"
                               "close config\n";

    std::string const report = mDirectory + "/probe";
    std::string const arm = mDirectory + "/arm";
    auto standIn = std::make_unique<StandIn>(std::vector<std::string>{"--document-id", "5"}, script);
    // The plug-in audio memory and the pipes are named after the user: a user of this test's own keeps
    // engines that other test processes run meanwhile from taking them over.
    std::string const user = "quenda-crash-" + std::to_string(getpid());
    std::vector<std::string> environment = enginetest::probeEnvironment(report, arm, 200);
    environment.push_back("USER=" + user);
    EngineRunner engine({std::to_string(standIn->getPort())}, "", environment);
    // The engine's ports into the capture, once its device has them.
    std::string const left = "Quenda Studio:Out-L";
    std::string const right = "Quenda Studio:Out-R";
    ASSERT_TRUE(eventually([&] { return jacktest::contains(jacktest::jackLsp(), right); }))
        << "the engine registered no output ports" << engine.out() << engine.err();
    ASSERT_TRUE(capture.connect(left, right));
    standIn->waitFor("MARK playing");
    std::system(("touch '" + arm + "'").c_str());
    ASSERT_TRUE(eventually([&] { return ProbeReport::read(report).get("counted") > 200; }))
        << "the probe does not count";
    ASSERT_TRUE(eventually([&] { return capture.firstAtLeast(0, capture.periods(), SOUNDING) >= 0; }))
        << "Kars sounds before the crash";
    std::vector<pid_t> const hosts = childrenRunning(engine.pid(), host.program);
    ASSERT_EQ(hosts.size(), 1u) << "one host process runs the plug-in\n"
                                << rendertest::run("ps -o pid,ppid,stat,args --ppid " + std::to_string(engine.pid()))
                                << " running " << engine.isRunning() << engine.out() << engine.err();
    Moment const beforeTheCrash = momentOf(capture, report);
    long const countedBeforeTheCrash = beforeTheCrash.report.get("counted");
    int const killed = capture.periods();
    ASSERT_EQ(::kill(hosts[0], SIGKILL), 0);
    standIn->waitFor("MARK crashed");
    // The figures over the crash, before the second load: on to 100 periods after the kill.
    eventually([&] { return capture.periods() >= killed + 100; });
    Moment const afterTheCrash = momentOf(capture, report);
    ProbeReport const& overTheCrash = afterTheCrash.report;
    EXPECT_GE(overTheCrash.get("counted"), countedBeforeTheCrash + 100) << "the audio thread keeps its period";
    // An engine late for a cycle misses it: the server's cycles go on without it (and the capture's periods,
    // which hear it, stop with it). A busy machine makes the engine late too, and JACK then reports xruns: a
    // run whose misses over the kill exceed MISSED_CYCLES in a span with xruns is run again. But a stall of the
    // audio thread is late for the same cycles and makes xruns of its own (a 3 s sleep where the audio thread
    // learns of the host's death: 4 xruns, 136 cycles missed; a 200 ms one: 2 xruns, 6 missed), and one that
    // comes in only some runs would pass in the next. So xruns excuse a miss only where nothing of the engine's
    // own tells a stall: a miss of more than STALL_CYCLES fails at once, and so does any miss beyond
    // MISSED_CYCLES over which the audio thread slept outside its waits (the probe's voluntary switches that
    // neither the audio work's own waits nor page faults account for; a preempted thread makes none). A stall
    // that spins for less than STALL_CYCLES looks like load: one that comes in every run still fails the last.
    long const missed = cyclesMissed(beforeTheCrash, afterTheCrash);
    long const slept = enginetest::unaccountedSleeps(afterTheCrash.report, "inside") -
                       enginetest::unaccountedSleeps(beforeTheCrash.report, "inside");
    EXPECT_LE(missed, STALL_CYCLES) << "the audio thread does not stall over the crash: "
                                    << spanOf(beforeTheCrash, afterTheCrash);
    EXPECT_TRUE(missed <= MISSED_CYCLES || slept == 0)
        << "the audio thread slept " << slept
        << " times outside its waits and missed cycles over the crash: " << spanOf(beforeTheCrash, afterTheCrash);
    mXruns = afterTheCrash.xruns - beforeTheCrash.xruns;
    {
        testing::ScopedFakeTestPartResultReporter const intercept(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &judged);
        EXPECT_LE(missed, MISSED_CYCLES) << "the audio thread keeps its period: "
                                         << spanOf(beforeTheCrash, afterTheCrash);
    }
    std::printf("[ figures  ] %s: over the crash, %s, %ld missed, %ld sleeps outside the waits\n", host.name,
                spanOf(beforeTheCrash, afterTheCrash).c_str(), missed, slept);
    // The audio thread that finds the worker pipe broken only marks it: the death is reported by the thread
    // that reads the host's async replies.
    for (char const* figure : {"inside.malloc", "inside.calloc", "inside.realloc", "inside.free", "inside.new",
                               "inside.delete", "inside.mutex"})
        EXPECT_EQ(overTheCrash.get(figure), 0) << figure << " over the crash";
    std::printf("[ figures  ] %s: over the crash, %ld blocks counted; inside blocks malloc %ld calloc %ld realloc %ld "
                "free %ld new %ld delete %ld mutex %ld\n",
                host.name, overTheCrash.get("counted"), overTheCrash.get("inside.malloc"),
                overTheCrash.get("inside.calloc"), overTheCrash.get("inside.realloc"), overTheCrash.get("inside.free"),
                overTheCrash.get("inside.new"), overTheCrash.get("inside.delete"), overTheCrash.get("inside.mutex"));

    // A second and a half of beats, whose notes must not sound.
    eventually([&] { return capture.periods() >= killed + 3 * RATE / PERIOD / 2; });
    int const reloading = capture.periods();
    // The kill may fall inside the period the engine is processing and the capture hears it a period
    // later: silence from the second period after the kill's on, until the second load is asked for.
    int const sounding = capture.firstAtLeast(killed + 2, reloading, SILENT);
    EXPECT_EQ(sounding, -1) << [&] {
        std::string peaks = "sound after the kill in period " + std::to_string(killed) + ":";
        for (int period = sounding; period >= 0 && period < std::min(sounding + 40, reloading); ++period)
            peaks += " " + std::to_string(period) + "=" + std::to_string(capture.peak(period));
        return peaks + "\n" + engine.out();
    }();
    EXPECT_GE(reloading - killed, RATE / PERIOD) << "a second of beats came between the kill and the reload";
    std::ofstream(checked).put('\n');

    standIn->waitFor("MARK reloaded");
    bool loaded = false;
    int answers = 0;
    for (std::string const& line : standIn->getLines()) {
        bool const yes = line.rfind(calls + "engine_loaded_plugin arguments=[int32:2]", 0) == 0;
        answers += yes || line.rfind(calls + "engine_failed_to_load_plugin arguments=[int32:2", 0) == 0 ? 1 : 0;
        loaded = loaded || yes;
    }
    EXPECT_TRUE(loaded) << "the second load is loaded\n" << engine.out() << engine.err();
    EXPECT_EQ(answers, 1);
    bool const again = eventually([&] { return capture.firstAtLeast(reloading, capture.periods(), SOUNDING) >= 0; });
    EXPECT_TRUE(again) << "Kars sounds again after its reload";
    std::ofstream(heard).put('\n');
    EXPECT_EQ(engine.waitForExit(), 0) << engine.err();

    int crashes = 0;
    for (std::string const& line : standIn->getLines()) {
        EXPECT_NE(line.rfind("ERROR", 0), 0u) << line;
        EXPECT_NE(line.rfind("TIMEOUT", 0), 0u) << line;
        if (line.rfind(calls + "plugin_host_crashed", 0) == 0) {
            ++crashes;
            EXPECT_EQ(line, calls + "plugin_host_crashed arguments=[int32:1]");
        }
    }
    EXPECT_EQ(crashes, 1);
    std::string const out = engine.out();
    EXPECT_NE(out.find("Plugin host process was killed by signal SIGKILL (9)"), std::string::npos) << out;
    std::printf(
        "[ figures  ] %s: killed in period %d, silent until the reload was asked for after %d, sounding again in %d\n",
        host.name, killed, reloading, capture.firstAtLeast(reloading, capture.periods(), SOUNDING));
    server->stop();
    std::error_code ignored;
    std::filesystem::remove_all("/tmp/pipes-" + user, ignored);
}

TEST_P(EnginePluginHostCrashTest, AKilledHostUnderARealTimeBounceIsReportedOnceAndTheBounceFallsSilent) {
    Host const host = GetParam();
    std::string const kars = std::string(host.plugins) + "Kars-vst.so";
    if (!std::filesystem::exists(kars))
        GTEST_SKIP() << kars << " is not there";
    std::string const file = mDirectory + "/crash.wav";
    std::string const document = karsPlayingNotes(BOUNCE_BEATS) +
                                 "add document:5 queued_rendering_tasks rendering_task bounce\n"
                                 "init @bounce start_beat_time 0\n"
                                 "init @bounce end_beat_time " +
                                 std::to_string(BOUNCE_BEATS) +
                                 "\n"
                                 "init @bounce real_time true\n"
                                 "init @bounce bit_depth int16\n"
                                 "add @bounce sub_tasks audio_rendering_sub_task file\n"
                                 "init @file source_object @bus\n"
                                 "init @file output_file " +
                                 file + "\n";
    std::string contents;
    std::string task;
    {
        StandIn listing({"--document-id", "5"}, "exit 0\n" + document);
        listing.waitForExit();
        contents = enginetest::servedObjectId(listing.getLines(), " vst2_plugin_device_contents ");
        task = enginetest::servedObjectId(listing.getLines(), " rendering_task ");
    }
    ASSERT_FALSE(contents.empty());
    ASSERT_FALSE(task.empty());
    std::string const calls = "REQUEST document:5 invoke_operation_request object=" + contents + " member=";
    // Not in the engine's process: the plug-in runs in a host process of the program under test.
    std::string const load = std::string(" ") + kars + (host.is64Bit ? " true" : " false") + " false \"\" \"\" false\n";
    std::string const wrapper = writeHostWrapper(host.program);
    std::string const script = std::string(enginetest::DUMMY_DEVICE_SCRIPT) + "init root plugin_host_executable_64 " +
                               wrapper + "\ninit root plugin_host_executable_32 " + wrapper +
                               "\ninit root active_document_service_id -1\n" + document +
                               "wait ANSWERED config\n"
                               "set root active_document_service_id 5\n"
                               "wait " +
                               CONNECTED +
                               "\n"
                               "invoke @karsContents ask_engine_to_load_plugin 1" +
                               load + "wait " + calls +
                               "engine_loaded_plugin\n"
                               "invoke document:5 ask_engine_to_process_render_queue\n"
                               "wait REQUEST document:5 invoke_operation_request object=" +
                               task +
                               " member=started_rendering\n"
                               "mark rendering\n"
                               "wait " +
                               calls +
                               "plugin_host_crashed\n"
                               "mark crashed\n"
                               "sleep 1500\n"
                               "wait " +
                               QUEUE_DONE +
                               "\n"
                               "close config\n";

    std::string const report = mDirectory + "/probe";
    std::string const arm = mDirectory + "/arm";
    auto standIn = std::make_unique<StandIn>(std::vector<std::string>{"--document-id", "5"}, script);
    std::string const user = "quenda-crash-" + std::to_string(getpid());
    std::vector<std::string> environment = enginetest::probeEnvironment(report, arm, 200);
    environment.push_back("USER=" + user);
    EngineRunner engine({std::to_string(standIn->getPort())}, "", environment);
    standIn->waitFor("MARK rendering");
    std::system(("touch '" + arm + "'").c_str());
    eventually([&] { return ProbeReport::read(report).get("counted") > 200; });
    ASSERT_GT(ProbeReport::read(report).get("counted"), 200) << "the probe does not count";
    std::vector<pid_t> const hosts = childrenRunning(engine.pid(), host.program);
    ASSERT_EQ(hosts.size(), 1u) << "one host process runs the plug-in\n"
                                << rendertest::run("ps -o pid,ppid,stat,args --ppid " + std::to_string(engine.pid()))
                                << " running " << engine.isRunning() << engine.out() << engine.err();
    long const countedBeforeTheCrash = ProbeReport::read(report).get("counted");
    ASSERT_EQ(::kill(hosts[0], SIGKILL), 0);
    standIn->waitFor("MARK crashed");
    // The figures over the crash, before the second load: the blocks on from the kill.
    eventually([&] { return ProbeReport::read(report).get("counted") >= countedBeforeTheCrash + 100; });
    ProbeReport const overTheCrash = ProbeReport::read(report);
    EXPECT_GE(overTheCrash.get("counted"), countedBeforeTheCrash + 100) << "the audio thread keeps its period";
    // The audio thread that finds the worker pipe broken only stops using the host: the death is reported by
    // the thread that reads the host's async replies.
    for (char const* figure : {"inside.malloc", "inside.calloc", "inside.realloc", "inside.free", "inside.new",
                               "inside.delete", "inside.mutex"})
        EXPECT_EQ(overTheCrash.get(figure), 0) << figure << " over the crash";
    std::printf("[ figures  ] %s: over the crash, %ld blocks counted; inside blocks malloc %ld calloc %ld realloc %ld "
                "free %ld new %ld delete %ld mutex %ld\n",
                host.name, overTheCrash.get("counted"), overTheCrash.get("inside.malloc"),
                overTheCrash.get("inside.calloc"), overTheCrash.get("inside.realloc"), overTheCrash.get("inside.free"),
                overTheCrash.get("inside.new"), overTheCrash.get("inside.delete"), overTheCrash.get("inside.mutex"));
    standIn->waitFor(QUEUE_DONE);
    EXPECT_EQ(engine.waitForExit(), 0) << engine.err();

    int crashes = 0;
    for (std::string const& line : standIn->getLines()) {
        EXPECT_NE(line.rfind("ERROR", 0), 0u) << line;
        if (line.rfind(calls + "plugin_host_crashed", 0) == 0) {
            ++crashes;
            EXPECT_EQ(line, calls + "plugin_host_crashed arguments=[int32:1]");
        }
    }
    EXPECT_EQ(crashes, 1);
    std::string const out = engine.out();
    EXPECT_NE(out.find("Plugin host process was killed by signal SIGKILL (9)"), std::string::npos) << out;
    std::string const raw = rendertest::run("sox '" + file + "' -t raw -e signed -b 16 -L - 2>/dev/null");
    ASSERT_EQ(raw.size(), BOUNCE_BEATS * BOUNCE_BEAT * 4u);
    size_t const frames = raw.size() / 4;
    // The longest run of digital silence after the first sound is the dead host's.
    size_t first = 0;
    while (first < frames && std::abs(left16(raw, first)) <= 16)
        ++first;
    ASSERT_LT(first, BOUNCE_BEAT) << "the first note sounds";
    size_t runStart = 0, runLength = 0;
    for (size_t f = first; f < frames;) {
        if (left16(raw, f) != 0) {
            ++f;
            continue;
        }
        size_t end = f;
        while (end < frames && left16(raw, end) == 0)
            ++end;
        if (end - f > runLength) {
            runStart = f;
            runLength = end - f;
        }
        f = end;
    }
    // At least the 1.5 s after the crash's report, over notes that came meanwhile.
    EXPECT_GE(runLength, 3 * BOUNCE_BEAT) << "silent from frame " << runStart;
    std::printf("[ figures  ] %s: silent from frame %zu for %zu frames\n", host.name, runStart, runLength);
    std::error_code ignored;
    std::filesystem::remove_all("/tmp/pipes-" + user, ignored);
}

// A plug-in call that never returns in a host process while the document plays, on a device whose recovery from a
// stall can answer false: the host's watch ends the host before the engine's stall watchdog acts, which would stop
// the device. The call is held from the test's word on and never let go: the host ends with status 1 and the
// plug-in's misbehaviour line, the engine reports the crash once with the load's request id and its audio thread
// plays its blocks again; no "device_stopped_responding" comes, the watchdog never tries to recover the device,
// and the engine ends with status 0.
class EnginePluginHostHangTest : public enginetest::EngineUnderXvfbWithDirectoryTest {
protected:
    // The device the engine plays on.
    struct Device {
        // The stand-in's lines that configure and select it.
        std::string script;
        // What the device writes, on the engine's standard output or error, once the watchdog tries to recover it.
        std::string recovering;
        // The engine's environment for it, from the probe's.
        std::function<std::vector<std::string>(std::vector<std::string>)> environment;
    };
    // The plug-in device and the call of its plug-in that never returns.
    struct Hang {
        // "vst2" or "vst3"; the device's contents are @holdContents.
        std::string standard;
        // The stand-in's lines that complete the contents (a VST 3 class id); then the load's arguments after the
        // request id.
        std::string contents;
        std::string load;
        // True once the plug-in has been processed.
        std::function<bool()> processed;
        // Sets the hold; the stand-in's steps once it is set (what makes the held call, if the audio thread's
        // next block does not); true once the plug-in is inside the held call.
        std::function<void()> hold;
        std::string request;
        std::function<bool()> held;
        // The plug-in's misbehaviour line on the host's standard error, which the engine's is.
        std::string misbehaving;
    };
    void endsItsHostBeforeTheWatchdog(Device const& device, Hang const& hang);
};

void EnginePluginHostHangTest::endsItsHostBeforeTheWatchdog(Device const& device, Hang const& hang) {
    std::string const document = pluginDeviceIntoTheBus("hold", hang.standard) + hang.contents;
    std::string contents;
    {
        StandIn listing({"--document-id", "5"}, "exit 0\n" + document);
        listing.waitForExit();
        contents = enginetest::servedObjectId(listing.getLines(), " " + hang.standard + "_plugin_device_contents ");
    }
    ASSERT_FALSE(contents.empty());
    std::string const calls = "REQUEST document:5 invoke_operation_request object=" + contents + " member=";
    std::string const stopped = "REQUEST document:5 invoke_operation_request object=500001 "
                                "member=device_stopped_responding";
    std::string const transport =
        "REQUEST document:5 invoke_operation_request object=" + enginetest::transportId() + " member=";
    std::string const wrapper = hostWrapperIn(mDirectory, QUENDA_PLUGIN_HOST_PROGRAM);
    // The stand-in waits for these files: the test makes the first once the hold is set, the second once it has
    // heard the blocks after the crash.
    std::string const holding = mDirectory + "/holding";
    std::string const checked = mDirectory + "/checked";
    std::string const script = device.script + "init root plugin_host_executable_64 " + wrapper +
                               "\ninit root active_document_service_id -1\n" + document +
                               "wait ANSWERED config\n"
                               "set root active_document_service_id 5\n"
                               "wait " +
                               CONNECTED +
                               "\n"
                               // In a host process of the program under test.
                               "invoke @holdContents ask_engine_to_load_plugin 1 " +
                               hang.load + "\nwait " + calls +
                               "engine_loaded_plugin\n"
                               // Ready at once, as the application answers the start's handshake.
                               "invoke document:5.transport request_transport_start\n"
                               "wait " +
                               transport +
                               "transport_starting\n"
                               "invoke document:5.transport transport_ready_to_start\n"
                               "wait " +
                               transport +
                               "transport_started\n"
                               "mark playing\n"
                               "await " +
                               holding + "\n" + hang.request + "await " + checked + "\nclose config\n";
    std::string const report = mDirectory + "/probe";
    std::string const arm = mDirectory + "/arm";
    StandIn standIn({"--document-id", "5"}, script);
    std::string const user = "quenda-hang-" + std::to_string(getpid());
    std::vector<std::string> environment = device.environment(enginetest::probeEnvironment(report, arm, 200));
    environment.push_back("USER=" + user);
    EngineRunner engine({std::to_string(standIn.getPort())}, "", environment);
    standIn.waitFor("MARK playing");
    std::system(("touch '" + arm + "'").c_str());
    ASSERT_TRUE(eventually([&] { return ProbeReport::read(report).get("counted") > 200; }))
        << "the probe does not count" << engine.out() << engine.err();
    ASSERT_TRUE(eventually(hang.processed)) << "the plug-in is processed";

    hang.hold();
    std::ofstream(holding).put('\n');
    ASSERT_TRUE(eventually(hang.held)) << "the plug-in is inside the held call";
    EXPECT_EQ(standIn.waitFor(calls + "plugin_host_crashed"), calls + "plugin_host_crashed arguments=[int32:1]")
        << engine.out() << engine.err();
    long const countedAtTheCrash = ProbeReport::read(report).get("counted");
    // Until the audio thread has played on, or the engine has stopped the device (then it plays no more) or ended.
    auto const stoppedResponding = [&] {
        std::vector<std::string> const lines = standIn.getLines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](std::string const& line) { return line.rfind(stopped, 0) == 0; });
    };
    eventually([&] {
        return ProbeReport::read(report).get("counted") >= countedAtTheCrash + 100 || stoppedResponding() ||
               !engine.isRunning();
    });
    long const countedAfterTheCrash = ProbeReport::read(report).get("counted");
    EXPECT_GE(countedAfterTheCrash, countedAtTheCrash + 100) << "the audio thread plays its blocks again";
    std::printf("[ figures  ] %ld blocks counted at the crash's report, %ld after it\n", countedAtTheCrash,
                countedAfterTheCrash);
    std::ofstream(checked).put('\n');
    EXPECT_EQ(engine.waitForExit(), 0) << engine.err();

    int crashes = 0;
    for (std::string const& line : standIn.getLines()) {
        EXPECT_NE(line.rfind("ERROR", 0), 0u) << line;
        EXPECT_NE(line.rfind("TIMEOUT", 0), 0u) << line;
        EXPECT_NE(line.rfind(stopped, 0), 0u) << line;
        crashes += line.rfind(calls + "plugin_host_crashed", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(crashes, 1);
    std::string const out = engine.out();
    std::string const err = engine.err();
    EXPECT_NE(out.find("PluginHost: exiting with code 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Plugin host process exited with code: 1\n"), std::string::npos) << out;
    // The host ended before the watchdog acted at all.
    EXPECT_EQ((out + err).find(device.recovering), std::string::npos) << out << err;
    // The host's watch names the plug-in and the bound.
    EXPECT_NE(err.find("\n" + hang.misbehaving + "\n"), std::string::npos) << err;
    std::error_code ignored;
    std::filesystem::remove_all("/tmp/pipes-" + user, ignored);
}

// The ALSA device is the test's sound card (test/alsa-null-card, preloaded into the engine): alsa-lib's null
// PCM as card 0's device 0, paced by the clock. Its recovery after a stall
// (AlsaIoDevice::recoverDueToDeviceNotResponding) answers true only when its thread has looped since the last
// attempt: the watchdog's first attempt, 6 s into a stall, finds the loop's mark from before the stall and
// answers true (its signal does not end the audio thread's wait for the host's answer), the second, 6 s later,
// answers false ("failed to recover PCM"), stops the device, and the engine reports "device_stopped_responding"
// and plays no more. The host is to end before the first attempt, which alone would not stop the device (the
// second would). vst2_hold holds its process calls.
TEST_F(EnginePluginHostHangTest, AProcessCallThatNeverReturnsEndsItsHostBeforeTheWatchdogStopsTheDevice) {
    std::string const plugin = std::string(QUENDA_TEST_PLUGINS) + "/vst2_hold.so";
    ASSERT_TRUE(std::filesystem::exists(plugin)) << plugin;
    Vst2HoldControlFile control;
    ASSERT_NE(control.get(), nullptr);
    // Its vendor is empty.
    endsItsHostBeforeTheWatchdog(
        {ALSA_NULL_CARD_SCRIPT, "trying to recover pcm device", withAlsaNullCard},
        {"vst2", "", plugin + " true false \"\" \"\" false",
         [&] { return control->effects[0].processCalls.load() > 0; }, [&] { control->hold.store(1); }, "",
         [&] { return control->held.load() == 1; },
         " vst2_hold is misbehaving: The call on its audio thread did not return within 3 seconds"});
}

// Our logging VST 3 module holds its input bus activation, which the engine asks for when the device's sidechain
// is given a source while the document plays. The workers are held off while the activation runs: the audio
// thread's next process command waits for it in the host, and the host's watch times the wait as the worker's
// call. On the PulseAudio device, on a server of the test's own with a null sink: it keeps the base recovery,
// which gives up at the watchdog's first attempt, 6 s into a stall (it answers false, and in a build with
// assertions it asserts "Not implemented" and the engine aborts). On the ALSA card a hold that only the main
// thread's bound (10 s) ended would end between the watchdog's two attempts, and the device would play on.
TEST_F(EnginePluginHostHangTest, AnInputBusActivationThatNeverReturnsEndsItsHostBeforeTheWatchdogStopsTheDevice) {
    std::string const module = std::string(QUENDA_TEST_PLUGINS) + "/LoggingTest.vst3";
    ASSERT_TRUE(std::filesystem::exists(module)) << module;
    pulsetest::PulseServer server;
    ASSERT_TRUE(server.isReady()) << "the PulseAudio server did not start";
    struct ServerForgotten {
        ~ServerForgotten() {
            unsetenv("PULSE_SERVER");
            unsetenv("PULSE_COOKIE");
        }
    } const forgotten;
    Vst3HoldControlFile control;
    ASSERT_NE(control.get(), nullptr);
    std::string const sidechain =
        std::string(TRACK) + ".device_chain.devices[0].device_contents.audio_sidechain_routing_component";
    endsItsHostBeforeTheWatchdog(
        {PULSE_AUDIO_SCRIPT, "Not implemented", [](std::vector<std::string> environment) { return environment; }},
        {"vst3", "init @holdContents vst_device_id 5E9A0001111122223333444455556666\n",
         module + " true false \"\" \"\" false",
         [&] {
             int32_t const count = std::min(control->count.load(), Vst3HoldControl::ORDER_LENGTH);
             for (int32_t i = 0; i < count; ++i)
                 if (control->calls[i].load() == Vst3HoldControl::PROCESS_BEGIN)
                     return true;
             return false;
         },
         [&] { control->holdActivation.store(1); }, "set " + sidechain + " has_source true\n",
         [&] { return control->activationHeld.load() == 1; },
         "Logging Vendor Logging Separate is misbehaving: The call on its audio thread did not return within 3 "
         "seconds"});
}

// Two loads into one host process (sandbox group ""), the first holding in its plug-in's open as one that
// loads a large sample library does: the host opens the second load's worker pipe only when its main thread
// begins that load, and the engine's object-manager thread does not wait for it. While the first load holds,
// the application stops the transport, arms the track (the engine answers with the monitoring it turns on)
// and loads vst2_echo into another host process (sandbox group "other"): each is answered, in that order,
// before either held load. vst2_hold's load-hold word holds every load of it, the second one's too.
class EnginePluginHostLongLoadTest : public enginetest::EngineUnderXvfbWithDirectoryTest {
protected:
    void SetUp() override {
        EngineUnderXvfbWithDirectoryTest::SetUp();
        ASSERT_NE(mControl.get(), nullptr);
        ASSERT_TRUE(std::filesystem::exists(HOLD)) << HOLD;
        ASSERT_TRUE(std::filesystem::exists(ECHO)) << ECHO;
        std::string const document = pluginDevicesIntoTheBus({"first", "second", "other"});
        std::vector<std::string> listed;
        {
            StandIn listing({"--document-id", "5"}, "exit 0\n" + document);
            listing.waitForExit();
            listed = listing.getLines();
        }
        auto const calls = [&](char const* device) {
            return "REQUEST document:5 invoke_operation_request object=" +
                   enginetest::servedObjectId(listed, std::string(".devices[") + device + "].device_contents") +
                   " member=";
        };
        mFirst = calls("0");
        mSecond = calls("1");
        mOther = calls("2");
        mTransport = "REQUEST document:5 invoke_operation_request object=" + enginetest::transportId() + " member=";
        mMonitor = "REQUEST document:5 bool_value_change_request object=" +
                   enginetest::servedObjectId(listed, " track track_group.owned_main_tracks[0]") + " member=monitor";
        mDocument = document;
    }
    void TearDown() override {
        // A held load of a host that outlived the test goes on.
        if (mControl.get() != nullptr)
            mControl->loadHold.store(0);
        EngineUnderXvfbWithDirectoryTest::TearDown();
    }

    // Starts the stand-in and the engine on the dummy device: the transport plays, the first load holds (the
    // test makes the file the script awaits once it does) and the second is asked into its host; then the
    // transport's stop, the arm and the load into the other host, each once the one before was answered;
    // "MARK served" after the last answer, and `rest`.
    void start(std::string const& rest) {
        mControl->loadHold.store(1);
        std::string const wrapper = hostWrapperIn(mDirectory, QUENDA_PLUGIN_HOST_PROGRAM);
        std::string const held = mDirectory + "/held";
        std::string const load = std::string(" true false \"\" ");
        std::string const script = std::string(enginetest::DUMMY_DEVICE_SCRIPT) +
                                   "init root plugin_host_executable_64 " + wrapper +
                                   "\ninit root active_document_service_id -1\n" + mDocument +
                                   "wait ANSWERED config\n"
                                   "set root active_document_service_id 5\n"
                                   "wait " +
                                   CONNECTED +
                                   "\n"
                                   "invoke document:5.transport request_transport_start\n"
                                   "wait " +
                                   mTransport +
                                   "transport_starting\n"
                                   "invoke document:5.transport transport_ready_to_start\n"
                                   "wait " +
                                   mTransport +
                                   "transport_started\n"
                                   "invoke @firstContents ask_engine_to_load_plugin 1 " +
                                   HOLD + load +
                                   "\"\" false\n"
                                   "await " +
                                   held +
                                   "\n"
                                   "invoke @secondContents ask_engine_to_load_plugin 2 " +
                                   HOLD + load +
                                   "\"\" false\n"
                                   "invoke document:5.transport request_transport_stop\n"
                                   "wait " +
                                   mTransport +
                                   "transport_stopped\n"
                                   "set @t1 arm true\n"
                                   "wait " +
                                   mMonitor +
                                   "\n"
                                   "invoke @otherContents ask_engine_to_load_plugin 3 " +
                                   ECHO + load +
                                   "other false\n"
                                   "wait " +
                                   mOther +
                                   "engine_\n"
                                   "mark served\n" +
                                   rest;
        launch(script);
        std::ofstream(held).put('\n');
    }
    // Starts the stand-in with the script and the engine program against it, and waits until the first load
    // holds.
    void launch(std::string const& script) {
        mStandIn = std::make_unique<StandIn>(std::vector<std::string>{"--document-id", "5"}, script);
        mUser = "quenda-long-load-" + std::to_string(getpid());
        mEngine = std::make_unique<EngineRunner>(std::vector<std::string>{std::to_string(mStandIn->getPort())}, "",
                                                 std::vector<std::string>{"USER=" + mUser});
        ASSERT_TRUE(eventually([&] { return mControl->loadHeld.load() != 0; })) << "the first load holds\n"
                                                                                << mEngine->out() << mEngine->err();
    }
    // The answers to the application's requests among the stand-in's lines (each device's answers, the
    // transport's stop and the track's monitoring), named by their sender, in their order.
    std::vector<std::string> answers() const {
        std::vector<std::string> found;
        for (std::string const& line : mStandIn->getLines()) {
            for (auto const& [prefix, name] :
                 {std::pair{mFirst, "first "}, std::pair{mSecond, "second "}, std::pair{mOther, "other "}})
                if (line.rfind(prefix + "engine_", 0) == 0 || line.rfind(prefix + "plugin_host_crashed", 0) == 0)
                    found.push_back(name + line.substr(prefix.size()));
            if (line.rfind(mTransport + "transport_stopped", 0) == 0)
                found.push_back("transport " + line.substr(mTransport.size()));
            if (line.rfind(mMonitor, 0) == 0)
                found.push_back("track " + line.substr(line.find("member=") + 7));
        }
        return found;
    }
    void expectNoErrors() const {
        for (std::string const& line : mStandIn->getLines()) {
            EXPECT_NE(line.rfind("ERROR", 0), 0u) << line;
            EXPECT_NE(line.rfind("TIMEOUT", 0), 0u) << line;
        }
    }

    static inline std::string const HOLD = std::string(QUENDA_TEST_PLUGINS) + "/vst2_hold.so";
    static inline std::string const ECHO = std::string(QUENDA_TEST_PLUGINS) + "/vst2_echo.so";
    Vst2HoldControlFile mControl;
    std::string mDocument;
    std::string mFirst;
    std::string mSecond;
    std::string mOther;
    std::string mTransport;
    std::string mMonitor;
    std::string mUser;
    std::unique_ptr<StandIn> mStandIn;
    std::unique_ptr<EngineRunner> mEngine;
};

// The first load's open returns once the application's requests are answered: both loads are answered
// once, after them, and both plug-ins play.
TEST_F(EnginePluginHostLongLoadTest, WhileTheFirstLoadOfAHostHoldsItsOpenTheDocumentIsServedAndBothLoadsAfterIt) {
    std::string const released = mDirectory + "/released";
    std::string const played = mDirectory + "/played";
    start("await " + released + "\nwait " + mFirst + "engine_\nwait " + mSecond + "engine_\nmark loaded\nawait " +
          played + "\nclose config\n");
    std::string const served = mStandIn->waitFor("MARK served");
    EXPECT_EQ(served, "MARK served") << mEngine->out() << mEngine->err();
    EXPECT_EQ(answers(),
              (std::vector<std::string>{"transport transport_stopped arguments=[]", "track monitor value=true",
                                        "other engine_loaded_plugin arguments=[int32:3]"}))
        << "answered while the first load holds";
    mControl->loadHold.store(0);
    std::ofstream(released).put('\n');
    mStandIn->waitFor("MARK loaded");
    // vst2_hold's effects are numbered in the order of their loads.
    EXPECT_TRUE(eventually([&] {
        return mControl->effects[0].processCalls.load() > 0 && mControl->effects[1].processCalls.load() > 0;
    })) << "both plug-ins play: "
        << mControl->effects[0].processCalls.load() << " and " << mControl->effects[1].processCalls.load()
        << " process calls";
    std::ofstream(played).put('\n');
    EXPECT_EQ(mEngine->waitForExit(), 0) << mEngine->err();
    EXPECT_EQ(answers(),
              (std::vector<std::string>{"transport transport_stopped arguments=[]", "track monitor value=true",
                                        "other engine_loaded_plugin arguments=[int32:3]",
                                        "first engine_loaded_plugin arguments=[int32:1]",
                                        "second engine_loaded_plugin arguments=[int32:2]"}))
        << "each held load is answered once, after the requests";
    expectNoErrors();
    std::error_code ignored;
    std::filesystem::remove_all("/tmp/pipes-" + mUser, ignored);
}

// The first load's open never returns: the document is served all the same, and at the application's close
// the engine ends with status 0, neither host process left behind.
TEST_F(EnginePluginHostLongLoadTest, ALoadWhoseOpenNeverReturnsLeavesTheDocumentServedAndTheEngineEndsWithNoHostLeft) {
    std::string const closing = mDirectory + "/closing";
    start("await " + closing + "\nclose config\n");
    std::string const served = mStandIn->waitFor("MARK served");
    EXPECT_EQ(served, "MARK served") << mEngine->out() << mEngine->err();
    EXPECT_EQ(answers(),
              (std::vector<std::string>{"transport transport_stopped arguments=[]", "track monitor value=true",
                                        "other engine_loaded_plugin arguments=[int32:3]"}));
    std::vector<pid_t> const hosts = childrenRunning(mEngine->pid(), QUENDA_PLUGIN_HOST_PROGRAM);
    EXPECT_EQ(hosts.size(), 2u) << "a host for each sandbox group";
    std::ofstream(closing).put('\n');
    EXPECT_EQ(mEngine->waitForExit(), 0) << mEngine->err();
    for (pid_t const host : hosts)
        EXPECT_TRUE(eventually([&] { return testsupport::hasEnded(host); })) << "host " << host << " is left";
    EXPECT_EQ(answers(),
              (std::vector<std::string>{"transport transport_stopped arguments=[]", "track monitor value=true",
                                        "other engine_loaded_plugin arguments=[int32:3]"}))
        << "neither held load is answered";
    expectNoErrors();
    std::error_code ignored;
    std::filesystem::remove_all("/tmp/pipes-" + mUser, ignored);
}

// A load whose open never returns, alone in its host process (sandbox group ""), given up by the application:
// unloaded, or its device taken out of the chain and deleted. The host is stopped (SIGSTOP) once the load
// holds, so that nothing but the engine's kill after its exit bound ends it. The unload is answered at once; a
// transport start asked once the engine has begun to end that host (its shutdown request's line) is answered
// while that host is still there; the host is then gone, and vst2_hold loaded again into that sandbox group
// (into the same device, or the chain's other one) is answered once, runs in a new host process and plays. The
// held load is never answered.
struct GivenUpLoad {
    char const* name;
    bool removed;
};

class EnginePluginHostGivenUpLoadTest : public EnginePluginHostLongLoadTest,
                                        public testing::WithParamInterface<GivenUpLoad> {};

TEST_P(EnginePluginHostGivenUpLoadTest, ItsHostEndsWithoutHoldingTheDocumentAndTheNextLoadGetsANewHost) {
    bool const removed = GetParam().removed;
    std::string const held = mDirectory + "/held";
    std::string const ending = mDirectory + "/ending";
    std::string const ended = mDirectory + "/ended";
    std::string const played = mDirectory + "/played";
    std::string const chain = std::string(TRACK) + ".device_chain";
    std::string const load = std::string(" true false \"\" \"\" false\n");
    std::string const givenUp = removed ? "remove " + chain + " playback_devices 0\ndelete " + chain + " devices 0\n"
                                        : "invoke @firstContents ask_engine_to_unload_plugin 2\n";
    // The unload's answer is taken before the next load's is awaited.
    std::string const answered = removed ? "" : "wait " + mFirst + "engine_unloaded_plugin\n";
    std::string const next = removed ? "@secondContents" : "@firstContents";
    std::string const nextCalls = removed ? mSecond : mFirst;
    mControl->loadHold.store(1);
    std::string const wrapper = hostWrapperIn(mDirectory, QUENDA_PLUGIN_HOST_PROGRAM);
    std::string const script = std::string(enginetest::DUMMY_DEVICE_SCRIPT) + "init root plugin_host_executable_64 " +
                               wrapper + "\ninit root active_document_service_id -1\n" + mDocument +
                               "wait ANSWERED config\nset root active_document_service_id 5\nwait " + CONNECTED +
                               "\ninvoke @firstContents ask_engine_to_load_plugin 1 " + HOLD + load + "await " + held +
                               "\n" + givenUp + "await " + ending +
                               "\ninvoke document:5.transport request_transport_start\nwait " + mTransport +
                               "transport_starting\nmark answered\n" + answered + "await " + ended + "\ninvoke " +
                               next + " ask_engine_to_load_plugin 3 " + HOLD + load + "wait " + nextCalls +
                               "engine_\nmark loaded\nawait " + played + "\nclose config\n";
    launch(script);
    ASSERT_FALSE(HasFatalFailure());
    std::vector<pid_t> const hosts = childrenRunning(mEngine->pid(), QUENDA_PLUGIN_HOST_PROGRAM);
    ASSERT_EQ(hosts.size(), 1u);
    pid_t const stuck = hosts[0];
    // A stopped host takes no signal but SIGKILL, not even the one of its engine's end.
    struct KilledUnlessEnded {
        pid_t pid;
        ~KilledUnlessEnded() {
            if (!testsupport::hasEnded(pid))
                ::kill(pid, SIGKILL);
        }
    } const stopped{stuck};
    ASSERT_EQ(::kill(stuck, SIGSTOP), 0);
    std::ofstream(held).put('\n');
    EXPECT_TRUE(eventually([&] {
        return mEngine->out().find("Sending a shutdown request to the plugin host\n") != std::string::npos;
    })) << "the host's end does not begin\n"
        << mEngine->out();
    std::ofstream(ending).put('\n');
    EXPECT_EQ(mStandIn->waitFor("MARK answered"), "MARK answered") << mEngine->out() << mEngine->err();
    EXPECT_FALSE(testsupport::hasEnded(stuck)) << "the transport was answered only once the host had ended";
    EXPECT_TRUE(eventually([&] { return testsupport::hasEnded(stuck); })) << "the host is left";
    // Nothing of the held load can go on now, and the next load must not hold.
    mControl->loadHold.store(0);
    std::ofstream(ended).put('\n');
    EXPECT_EQ(mStandIn->waitFor("MARK loaded"), "MARK loaded") << mEngine->out() << mEngine->err();
    std::vector<pid_t> const now = childrenRunning(mEngine->pid(), QUENDA_PLUGIN_HOST_PROGRAM);
    ASSERT_EQ(now.size(), 1u) << "the next load's host\n"
                              << testing::PrintToString(answers()) << "\n"
                              << mEngine->out();
    EXPECT_NE(now[0], stuck) << "a new host process";
    // vst2_hold's effects are numbered in the order of their loads: the held one was the first.
    EXPECT_TRUE(eventually([&] { return mControl->effects[1].processCalls.load() > 0; })) << "the new load plays";
    std::ofstream(played).put('\n');
    EXPECT_EQ(mEngine->waitForExit(), 0) << mEngine->err();
    EXPECT_TRUE(eventually([&] { return testsupport::hasEnded(now[0]); })) << "host " << now[0] << " is left";
    std::vector<std::string> expected;
    if (!removed)
        expected.push_back("first engine_unloaded_plugin arguments=[int32:2]");
    expected.push_back(std::string(removed ? "second" : "first") + " engine_loaded_plugin arguments=[int32:3]");
    EXPECT_EQ(answers(), expected) << "each request answered once, the held load never";
    expectNoErrors();
    std::error_code ignored;
    std::filesystem::remove_all("/tmp/pipes-" + mUser, ignored);
}

INSTANTIATE_TEST_SUITE_P(GivenUp, EnginePluginHostGivenUpLoadTest,
                         testing::Values(GivenUpLoad{"Unloaded", false}, GivenUpLoad{"Removed", true}),
                         [](testing::TestParamInfo<GivenUpLoad> const& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Hosts, EnginePluginHostCrashTest,
                         testing::Values(Host{"Host64", QUENDA_PLUGIN_HOST_PROGRAM, "/usr/lib/vst/", true},
                                         Host{"Host32", QUENDA_PLUGIN_HOST32_PROGRAM, QUENDA_DPF_PLUGINS32_DIR, false}),
                         [](testing::TestParamInfo<Host> const& info) { return std::string(info.param.name); });

} // namespace
