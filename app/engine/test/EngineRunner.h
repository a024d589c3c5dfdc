// The engine program as a child process of a test: its standard output and error go to files that the
// test reads once it has ended (or was ended).
#pragma once

#include "src/main/cpp/plugin/test/PluginHostTestSupport.h"
#include "test/standin/StandIn.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace enginetest {

// The first channel of a WAVE file, read with libsndfile, and its rate (nothing, and a failure, when the
// file cannot be opened).
inline std::vector<float> firstChannelOf(std::string const& path, int& rate) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        ADD_FAILURE() << "cannot open " << path << ": " << sf_strerror(nullptr);
        return {};
    }
    std::vector<float> frames(size_t(info.frames) * size_t(info.channels));
    sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    rate = info.samplerate;
    std::vector<float> first(size_t(info.frames));
    for (size_t f = 0; f < first.size(); ++f)
        first[f] = frames[f * size_t(info.channels)];
    return first;
}

inline std::string readFile(std::string const& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<std::string> lines(std::string const& text) {
    std::vector<std::string> result;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line))
        result.push_back(line);
    return result;
}

// One playback record of a note clip's content as the application packs it (38 bytes, little-endian), as
// hex text: beat time, kind, key or audio player (byte 10), two values and a media file id.
inline std::string playbackRecordHex(double beats, uint8_t kind, uint8_t key, float a, float b, int32_t id) {
    unsigned char bytes[38] = {};
    int64_t const time = int64_t(beats * 4294967296.0);
    std::memcpy(bytes, &time, 8);
    bytes[8] = kind;
    bytes[10] = key;
    std::memcpy(bytes + 14, &a, 4);
    std::memcpy(bytes + 18, &b, 4);
    std::memcpy(bytes + 22, &id, 4);
    std::string hex;
    for (unsigned char byte : bytes) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", byte);
        hex += two;
    }
    return hex;
}

// The hex text of audio playback records as the application packs them: a note-on of player 0 naming
// media `media` with its stop and fade times in seconds (raw warp mode), at `on` beats of the clip's
// content, and its note-off at `off` beats.
inline std::string rawAudioNoteHex(double on, double off, int32_t media, float stopSeconds, float fadeSeconds) {
    return playbackRecordHex(on, 3, 0, stopSeconds, fadeSeconds, media) + playbackRecordHex(off, 4, 0, 0.0f, 0.0f, 0);
}

// An instrument note of a clip's content: the note-on of `key` with its velocity at `on` beats (kind 1) and
// its note-off at `off` beats (kind 2).
inline std::string instrumentNoteHex(double on, double off, uint8_t key, float velocity) {
    return playbackRecordHex(on, 1, key, velocity, 0.0f, 0) + playbackRecordHex(off, 2, key, 0.0f, 0.0f, 0);
}

// dpf-plugins-vst's Kars synthesizer in the plug-in device of a main track (`track`, a path; the track is
// the script's first device chain to hold one), its output enabled; the application's steps that load it
// into the engine's process follow LOAD_KARS.
inline std::string karsDevice(std::string const& track) {
    return "add " + track + ".device_chain devices vst2_plugin_device kars\n"
           "init " + track + ".device_chain playback_devices @kars\n"
           "init @kars has_audio_output true\n"
           "init " + track + ".device_chain.devices[0].enabled value true\n"
           "add @kars device_contents vst2_plugin_device_contents karsContents\n";
}

constexpr char LOAD_KARS[] =
    "invoke @karsContents ask_engine_to_load_plugin 1 /usr/lib/vst/Kars-vst.so true false \"\" \"\" true\n"
    "wait REQUEST document:5 invoke_operation_request object=@karsContents member=engine_loaded_plugin\n";

// An arrangement clip of notes on `track` from beat 0 to `beats`, its content the records `notesHex`
// (instrumentNoteHex).
inline std::string noteClip(std::string const& track, int beats, std::string const& notesHex) {
    return "add " + track + ".timeline.clip_timeline events instrument_note_clip_event notes\n"
           "init @notes time 0\n"
           "init @notes duration " + std::to_string(beats) + "\n"
           "add @notes content_timeline instrument_note_clip_content_timeline noteContent\n"
           "init @noteContent engine_playback_events " + notesHex + "\n";
}

// Stand-in script lines: the ports of a modular atom `atom` (a script name), its inports ("in") or outports
// ("out"), one per entry in order: a port class, and for a signal port its channel count after a space
// ("audio_port mono").
inline std::string atomPorts(std::string const& atom, std::string const& kind, std::vector<std::string> const& ports) {
    std::string lines;
    for (size_t i = 0; i < ports.size(); ++i) {
        std::string const name = atom + kind + std::to_string(i);
        size_t const space = ports[i].find(' ');
        lines += "add @" + atom + " " + kind + "_ports " + ports[i].substr(0, space) + " " + name + "\n";
        if (space != std::string::npos)
            lines += "init @" + name + " channel_count " + ports[i].substr(space + 1) + "\n";
    }
    return lines;
}

// Stand-in script lines: the inport connections of a modular component `atom` (its settings made here, in
// every voice of its module when `polyphonic`), in inport order: each from `source`'s outport `outport`, or
// with no source ("") the constant `value`.
struct Inport {
    std::string source;
    int outport = 0;
    double value = 0.0;
};

inline std::string inportConnections(std::string const& atom, std::vector<Inport> const& inports,
                                     bool polyphonic = false) {
    std::string lines = "add @" + atom + " settings component_settings " + atom + "Settings\n";
    if (polyphonic)
        lines += "init @" + atom + "Settings is_effectively_polyphonic true\n";
    for (size_t i = 0; i < inports.size(); ++i) {
        std::string const name = atom + "From" + std::to_string(i);
        lines += "add @" + atom + "Settings inport_connections inport_connection " + name + "\n";
        if (inports[i].source.empty()) {
            char value[32];
            std::snprintf(value, sizeof value, "%.17g", inports[i].value);
            lines += "init @" + name + " unconnected_value " + value + "\n";
        } else {
            lines += "init @" + name + " processable_source_component @" + inports[i].source + "\n"
                     "init @" + name + " engine_outport_index " + std::to_string(inports[i].outport) + "\n";
        }
    }
    return lines;
}

// Stand-in script steps of the MIDI provider: the dummy input "D", used as port 5 (the engine answers
// with message 3).
constexpr char DUMMY_MIDI_INPUT_ON_PORT_5[] = "midi 20 01000000 01000000 44 00000000\n"
                                              "midi 02 05000000 01000000 44\n"
                                              "wait MIDI 03\n";

// Note input 3 on port 5: every note message (status & 0xE0 is 0x80) taken and consumed.
constexpr char NOTE_INPUT_3_ON_PORT_5[] = "midi 09 05000000 03000000 01\n"
                                          "midi 0a 05000000 03000000 01000000 e0000000 80000000\n"
                                          "midi 0d 05000000 03000000 01\n";

// Document lines: a hardware controller with an absolute control ("knob"), moved by control change 7 on
// channel 1 of input 5 through a direct MIDI input mapping (the expressions of CC7_EXPRESSIONS_ON_PORT_5).
constexpr char KNOB_ON_CC7_OF_INPUT_5[] =
    "add document:5 hardware_controllers hardware_controller knobController\n"
    "add @knobController hardware_controls absolute_hardware_control knob\n"
    "add document:5 direct_midi_input_mappings direct_midi_input_mappings knobMappings\n"
    "init @knobMappings midi_input_id 5\n"
    "add @knobMappings mappings direct_midi_absolute_hardware_control_adjustment_mapping knobMapping\n"
    "init @knobMapping hardware_control @knob\n"
    "add @knobMapping midi_event_value_matcher single_midi_event_value_matcher knobMatcher\n"
    "init @knobMatcher event_matcher_index 0\n"
    "init @knobMatcher value_expression_index 1\n"
    "init @knobMatcher value_bit_count 7\n";

// Provider steps for port 5: expression 0, And(Eq(BitAnd(Status, F0), B0), Eq(Data1, 7)), and expression 1,
// Data2; the first made a direct input, and the matchers published.
constexpr char CC7_EXPRESSIONS_ON_PORT_5[] =
    "midi 1d 05000000 00000000 00000000 03000000 09000000 17000000 15000000 f0000000"
    " 15000000 b0000000 03000000 18000000 15000000 07000000\n"
    "midi 1d 05000000 01000000 19000000\n"
    "midi 1e 05000000 00000000\n"
    "midi 1f 05000000\n";

// The id of the first object of document 5's served tree whose report line holds `part` (its class
// and path: "OBJECT document:5 <id> <class> <path>"), or "" when none does.
inline std::string servedObjectId(std::vector<std::string> const& lines, std::string const& part) {
    std::string const prefix = "OBJECT document:5 ";
    for (std::string const& line : lines)
        if (line.rfind(prefix, 0) == 0 && line.find(part) != std::string::npos)
            return line.substr(prefix.size(), line.find(' ', prefix.size()) - prefix.size());
    return std::string();
}

// A main track of the document, stereo at unity gain into the master track, which processes after it.
inline std::string trackIntoTheMaster(std::string const& track, std::string const& name) {
    return "add document:5.track_group owned_main_tracks track " + name + "\n"
           "init " + track + ".post_fader_source audio_bus_type stereo\n"
           "init " + track + ".input_summation_point audio_bus_type stereo\n"
           "init " + track + ".mixer.volume value 1\n"
           "init document:5.track_group.master_track.input_summation_point sources " + track + ".post_fader_source\n"
           "init document:5.track_group.master_track prerequisite_tracks @" + name + "\n";
}

// The one main track, "t1", of the tests that play a track, and its routing: stereo, at unity gain into
// the master track, whose post-fader source the output bus "bus" (the device's first two channels) lists;
// the master processes after the track it hears, as the application lists it.
inline std::string oneTrackIntoTheBus() {
    return "init @bus audio_bus_type stereo\n"
           "init @bus channel_routing 0001\n"
           "init document:5.track_group.master_track.post_fader_source audio_bus_type stereo\n"
           "init @bus sources document:5.track_group.master_track.post_fader_source\n"
           "init document:5.track_group.master_track.input_summation_point audio_bus_type stereo\n"
           "init document:5.track_group.master_track.mixer.volume value 1\n" +
           trackIntoTheMaster("document:5.track_group.owned_main_tracks[0]", "t1");
}

// The stand-in's id of document 5's transport, the one the engine will name.
inline std::string transportId() {
    int32_t const id = standin::listedTransportId();
    if (id == 0)
        ADD_FAILURE() << "the document has no transport";
    return std::to_string(id);
}

class EngineRunner {
public:
    // Starts QuendaStudioEngine with the arguments (after the program name). With a null display
    // DISPLAY is removed from its environment; `environment` ("NAME=value") is added to it.
    explicit EngineRunner(std::vector<std::string> const& arguments, char const* display = "",
                          std::vector<std::string> const& environment = {}) {
        char directory[] = "/tmp/quenda-engine-test-XXXXXX";
        if (!mkdtemp(directory)) {
            ADD_FAILURE() << "cannot make a directory for the engine's output";
            return;
        }
        mDirectory = directory;
        std::string const out = mDirectory + "/stdout";
        std::string const err = mDirectory + "/stderr";
        mPid = fork();
        if (mPid == 0) {
            // The engine works in the directory (its crash report would land there) and leaves with the test.
            if (chdir(mDirectory.c_str()) != 0)
                _exit(126);
            int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(o, 1);
            dup2(e, 2);
            if (display == nullptr)
                unsetenv("DISPLAY");
            for (std::string const& variable : environment)
                putenv(const_cast<char*>(variable.c_str()));
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(QUENDA_ENGINE_PROGRAM));
            for (std::string const& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execv(QUENDA_ENGINE_PROGRAM, argv.data());
            _exit(127);
        }
    }

    ~EngineRunner() {
        kill();
        if (!mDirectory.empty()) {
            unlink((mDirectory + "/stdout").c_str());
            unlink((mDirectory + "/stderr").c_str());
            unlink((mDirectory + "/QUENDA_ENGINE_CRASH.txt").c_str());
            rmdir(mDirectory.c_str());
        }
    }

    EngineRunner(EngineRunner const&) = delete;
    EngineRunner& operator=(EngineRunner const&) = delete;

    // The exit status; a bound that passes fails the test and ends the engine (-1).
    int waitForExit(double seconds = testsupport::HANG_SECONDS) {
        auto const end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (mPid > 0) {
            int status = 0;
            pid_t done = waitpid(mPid, &status, WNOHANG);
            if (done == mPid) {
                mPid = -1;
                if (WIFEXITED(status))
                    return WEXITSTATUS(status);
                ADD_FAILURE() << "the engine ended with signal " << WTERMSIG(status);
                return -1;
            }
            if (std::chrono::steady_clock::now() > end) {
                ADD_FAILURE() << "the engine did not end within " << seconds << " s";
                kill();
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    bool isRunning() {
        if (mPid <= 0)
            return false;
        int status = 0;
        if (waitpid(mPid, &status, WNOHANG) == mPid) {
            mPid = -1;
            return false;
        }
        return true;
    }

    void kill() {
        if (mPid <= 0)
            return;
        ::kill(mPid, SIGKILL);
        waitpid(mPid, nullptr, 0);
        mPid = -1;
    }

    // The running engine's process id; -1 once it has ended.
    pid_t pid() const { return mPid; }
    std::string out() const { return readFile(mDirectory + "/stdout"); }
    std::string err() const { return readFile(mDirectory + "/stderr"); }

private:
    pid_t mPid = -1;
    std::string mDirectory;
};

// A test suite whose engines run under one private Xvfb (the engine's main thread holds an X connection).
// Stand-in script lines: the dummy audio system with one stereo device, selected.
constexpr char DUMMY_DEVICE_SCRIPT[] =
    "add preferences.audio_preferences configured_audio_host_apis dummy_audio_host_api dummy\n"
    "init @dummy name Dummy\n"
    "init preferences.audio_preferences selected_audio_host_api @dummy\n"
    "add @dummy configured_audio_devices audio_io_device device\n"
    "init @device name Testing\n"
    "init @device identifier testing\n"
    "init @device output_count 2\n"
    "init @dummy selected_audio_device @device\n";

class EngineUnderXvfbTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        sXvfb = new plugin_host_test::Xvfb();
        if (!sXvfb->start())
            FAIL() << "Xvfb did not start";
    }
    static void TearDownTestSuite() {
        delete sXvfb;
        sXvfb = nullptr;
    }

    static inline plugin_host_test::Xvfb* sXvfb = nullptr;
};

// The same, with a directory of each test's own (mDirectory), removed after the test.
class EngineUnderXvfbWithDirectoryTest : public EngineUnderXvfbTest {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quenda-engine-case-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mDirectory = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + mDirectory + "'").c_str()); }

    std::string mDirectory;
};

} // namespace enginetest
