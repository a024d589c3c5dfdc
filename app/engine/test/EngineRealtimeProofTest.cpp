// The whole document in real time: the engine program plays the main job's document (four main tracks and
// an effect track, a send into it, the metronome into the master, an armed first track recording the click,
// an arrangement audio clip on the second track, a plug-in device on the fourth hosting a test plug-in in
// the engine's process) with six more tracks of instruments (audio clips in the in-house grain stretcher
// and in élastique, dpf-plugins-vst's Kars in the engine's own plug-in host and in plugin-host64, the
// modular instrument of oscillator, filter and envelope playing the notes of the MIDI provider's input,
// and the sampler, each recorded by an armed track of its own), on the dummy device and on a JACK server (jackd with
// its dummy driver, started here), with the probe library (test/realtime-probe) preloaded. The track group runs its
// tracks on the engine's "audio" pool, whose workers the probe counts while they run a task of a chunk's parallel work,
// and the "Audio Task" pool's threads while they run a time-stretch engine's task, apart.
// Once the transport plays and 200 device blocks have passed, neither the device's audio thread nor a worker may call
// an allocator function (malloc, calloc, realloc, free, the aligned forms, operator new and delete), lock a pthread
// mutex or wait on a condition variable or a semaphore for at least 2,000 blocks (the device thread's sleep on the
// pool's condition variable while the last tasks of a pass end, bounded by the sleeps the kernel saw, and a voice
// section's wait for its voices are counted apart; nor may plugin-host64's audio threads, under the probe too, while
// they serve the engine's commands, the plug-in's own calls reported apart; nor may a stretch task, but for the
// allocations and frees of the segment and stop tasks' making and destroying of the stretch worker object, which are
// listed), while the second track's volume and a MIDI
// controller of it move under automation (the fourth track, armed, records the second's notes and with them the
// controller), the application launches a launcher clip on the third track and stops it, changes the send's gain, the
// master's volume and the instrument tracks' volumes, plays keys on the MIDI provider's input that the third track and
// the modular instrument take live and turns a knob mapped to the third track's volume (control change 7 through a
// hardware controller), adds a connection inside the plug-in device's running patch and removes it, adds an atom with a
// connection to that patch (which also runs a double-precision transport component into a filter) and deletes it, adds
// a main track and deletes it again, and stops and restarts the transport, which restarts the recording. A failure
// prints the first offending call's stack, with its thread.
#include "app/engine/test/EngineInstruments.h"
#include "app/engine/test/EngineRunner.h"
#include "app/engine/test/RealtimeProbeReport.h"
#include "base/core/SharedMemory.h"
#include "src/main/model-cpp/preferences/test/JackServerTestSupport.h"
#include "stretch/test/RenderTestSupport.h"
#include "test/standin/StandIn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using enginetest::EngineRunner;
using enginetest::ProbeReport;
using standin::StandIn;

constexpr char CONNECTED[] = "REQUEST document:5 invoke_operation_request object=500001 member=engine_connected";
constexpr long WARMUP_BLOCKS = 200;
constexpr long COUNTED_BLOCKS = 2000;

// The stack as the probe wrote it, with the engine program's own frames named by addr2line.
std::string symbolized(std::string const& stack) {
    std::string result;
    for (std::string const& line : enginetest::lines(stack)) {
        size_t const at = line.find("QuendaStudioEngine(+0x");
        if (at == std::string::npos) {
            result += line + "\n";
            continue;
        }
        std::string const offset = line.substr(at + 19, line.find(')', at) - at - 19);
        result += "  " +
                  rendertest::run("addr2line -f -C -i -e '" + std::string(QUENDA_ENGINE_PROGRAM) + "' " + offset +
                                  " | paste -sd ' '") +
                  "\n";
    }
    return result;
}

// The main job's document (tools/demo) without its render task: `sine` is the clip's file.
std::string mainJobDocument(std::string const& project, std::string const& sine) {
    std::string const t1 = "document:5.track_group.owned_main_tracks[0]";
    std::string const t2 = "document:5.track_group.owned_main_tracks[1]";
    std::string const fx = "document:5.track_group.owned_effect_tracks[0]";
    std::string const master = "document:5.track_group.master_track";
    return "add document:5 engine_hardware_audio_destinations engine_hardware_audio_destination bus\n"
           "add document:5.track_group owned_main_tracks track t1\n"
           "add document:5.track_group owned_main_tracks track t2\n"
           "add document:5.track_group owned_main_tracks track t3\n"
           "add document:5.track_group owned_main_tracks track t4\n"
           "add document:5.track_group owned_effect_tracks track fx\n"
           "add " +
           t1 +
           ".mixer sends send_module send\n"
           "init @send channel_to_send_to " +
           fx +
           "\n"
           "init @send return_track_summation_point " +
           fx +
           ".input_summation_point\n"
           "init " +
           fx + ".input_summation_point sources " + t1 +
           ".mixer.sends[0].send_output\n"
           "init document:5 project_dir_path " +
           project +
           "\n"
           "add document:5 recorded_file_name_providers engine_recorded_file_name_provider takes\n"
           "init @takes base_name Click\n"
           "init " +
           t1 +
           ".track_recorder recorded_file_name_provider @takes\n"
           "init " +
           t1 +
           ".track_source engine_source document:5.metronome.output\n"
           "init @t1 arm true\n"
           "init document:5.transport record true\n"
           "add document:5.media_manager engine_audio_file_references engine_audio_file_reference sine\n"
           "init @sine engine_lookup_id 7\n"
           "init @sine local_playback_path " +
           sine +
           "\n"
           "add " +
           t2 +
           ".timeline.clip_timeline events audio_note_clip_event clip\n"
           "init @clip time 4\n"
           "init @clip duration 2\n"
           "add @clip content_timeline audio_note_clip_content_timeline content\n"
           "init @content engine_playback_events " +
           enginetest::rawAudioNoteHex(0, 2, 7, 1.0f, 0.01f) +
           "\n"
           "init " +
           t2 +
           ".post_fader_source audio_bus_type stereo\n"
           "init " +
           t2 +
           ".input_summation_point audio_bus_type stereo\n"
           "init " +
           t2 +
           ".mixer.volume value 1\n"
           "init " +
           master +
           " prerequisite_tracks @t2\n"
           "init @bus audio_bus_type stereo\n"
           "init @bus channel_routing 0001\n"
           "init " +
           master +
           ".post_fader_source audio_bus_type stereo\n"
           "init document:5.metronome.output audio_bus_type stereo\n"
           "init " +
           master +
           ".input_summation_point audio_bus_type stereo\n"
           "init " +
           master +
           ".mixer.volume value 1\n"
           "init document:5.metronome metronome_enabled true\n";
}

// A curve of `points` points two beats apart, alternating between `low` and `high` from beat 0: the
// automation event timeline named `events`.
std::string zigzag(std::string const& events, int points, double low, double high) {
    std::string lines;
    for (int i = 0; i < points; ++i) {
        std::string const point = events + std::to_string(i);
        lines += "add @" + events + " events decimal_value_event " + point + "\n" + "init @" + point + " time " +
                 std::to_string(2 * i) + "\n" + "init @" + point + " value " + std::to_string(i % 2 ? high : low) +
                 "\n";
    }
    return lines;
}

// What moves while the proof counts, added to the main job's document: automation of the second track's
// volume (its value published in the document's shared memory `memory`, record at READOUT) and of a MIDI
// controller (7) of the same track, both from its arrangement, and a launcher clip (the sine) on the third
// track that launches without quantisation.
constexpr int READOUT = 64;
std::string movingParts(std::string const& memory) {
    std::string const t2 = "document:5.track_group.owned_main_tracks[1]";
    std::string const t3 = "document:5.track_group.owned_main_tracks[2]";
    std::string const t4 = "document:5.track_group.owned_main_tracks[3]";
    return "init document:5 engine_shared_memory_name " + memory +
           "\n"
           "init document:5 engine_shared_memory_block_size 4096\n"
           "init document:5 engine_shared_memory_num_initial_blocks 1\n"
           "init " +
           t2 + ".mixer.volume.engine_shared_memory_helper shared_memory_id " + std::to_string(READOUT) +
           "\n"
           "add " +
           t2 +
           ".timeline automation_timelines arrangement_automation_timeline volumeCurve\n"
           "add @volumeCurve automation_event_timeline float_automation_event_timeline volume\n" +
           zigzag("volume", 48, 0.25, 1.0) + "add " + t2 +
           " automation_lanes permanent_automation_lane volumeLane\n"
           "init @volumeLane value_atom " +
           t2 +
           ".mixer.volume\n"
           "init @volumeLane arrangement_track_automation_timeline @volumeCurve\n"
           "add " +
           t2 +
           ".midi_parameter_container parameters midi_parameter_atom cc\n"
           "init @cc midi_value_type channel_controller\n"
           "init @cc type_parameter 7\n"
           "add " +
           t2 +
           ".timeline automation_timelines arrangement_automation_timeline ccCurve\n"
           "add @ccCurve automation_event_timeline float_automation_event_timeline controller\n" +
           zigzag("controller", 48, 0.0, 1.0) + "add " + t2 +
           " automation_lanes permanent_automation_lane ccLane\n"
           "init @ccLane value_atom @cc\n"
           "init @ccLane arrangement_track_automation_timeline @ccCurve\n"
           // The fourth track takes the second's notes after its device chain, controller included, and
           // is armed: the controller reaches the application as track automation written from MIDI.
           "init " +
           t4 + ".track_source engine_source " + t2 +
           ".post_fx_note_source\n"
           "init @t4 arm true\n"
           "add " +
           t3 +
           ".matrix_slots slots matrix_slot slot\n"
           "add @slot clip audio_note_clip_event launcherClip\n"
           "init @launcherClip duration 2\n"
           "init @launcherClip launch_quantization off\n"
           "add @launcherClip content_timeline audio_note_clip_content_timeline launcherContent\n"
           "init @launcherContent engine_playback_events " +
           enginetest::rawAudioNoteHex(0, 2, 7, 1.0f, 0.01f) +
           "\n"
           "init " +
           t3 +
           ".post_fader_source audio_bus_type stereo\n"
           "init " +
           t3 + ".input_summation_point audio_bus_type stereo\n";
}

// A plug-in device on the fourth track that runs its patch: the test's VST 2 synthesizer (it writes
// silence, and logs nothing without its log variable) hosted in the engine's process, and in the
// contents' root module a stereo ladder filter, `source`, feeding the mono audio input of a second,
// `target`, through a converter the module made when it was built. The contents process the module in
// every chunk (auto-suspend off, so they never sleep). The script adds a second connection of `target` (its
// pitch input from `source`'s stereo output, in high quality: a converter shape the first connection does
// not have) and removes it again: the settings' table and the module's message 0 with the converters
// planned for it are applied on the audio thread inside the counted blocks, and the module rewires at its
// next chunk, taking the new converter from that stock (a shape missing from it would be made there, which
// the probe counts as an allocation). A transport component, `clock`, with double-precision positions
// feeds `source`'s first mono input (its beat position, 64-bit audio, through a converter to float). A
// third ladder filter, `extra`, waits outside the list of components to execute; the script gives it a
// connection from `source` (stereo into mono, in high quality), adds it to the list, then deletes it,
// connection and all.
std::string pluginDevice() {
    std::string const t4 = "document:5.track_group.owned_main_tracks[3]";
    using enginetest::atomPorts;
    return "add " + t4 +
           ".device_chain devices vst2_plugin_device plugin\n"
           "init " +
           t4 +
           ".device_chain playback_devices @plugin\n"
           "init @plugin has_audio_output true\n"
           "init " +
           t4 +
           ".device_chain.devices[0].enabled value true\n"
           "add @plugin device_contents vst2_plugin_device_contents pluginContents\n"
           "init @pluginContents auto_suspend off\n"
           "add @pluginContents plugin_root_generic_module plugin_root_generic_module patch\n"
           "add @patch child_components moog_lpf_atom source\n"
           "init @source channel_count stereo\n" +
           atomPorts("source", "in", {"audio_port stereo", "audio_port mono", "audio_port mono"}) +
           atomPorts("source", "out", {"audio_port stereo"}) +
           "add @patch child_components moog_lpf_atom target\n"
           "init @target channel_count mono\n" +
           atomPorts("target", "in", {"audio_port mono", "audio_port mono", "audio_port mono"}) +
           atomPorts("target", "out", {"audio_port mono"}) +
           "add @patch child_components transport_component clock\n"
           "init @clock use_double_precision_beattime true\n"
           "add @patch child_components moog_lpf_atom extra\n"
           "init @extra channel_count mono\n" +
           atomPorts("extra", "in", {"audio_port mono", "audio_port mono", "audio_port mono"}) +
           atomPorts("extra", "out", {"audio_port mono"}) +
           "add @extra settings component_settings extraSettings\n"
           "init @patch components_to_execute @clock\n"
           "init @patch components_to_execute @source\n"
           "init @patch components_to_execute @target\n"
           "add @source settings component_settings sourceSettings\n"
           "add @sourceSettings inport_connections inport_connection sourceAudio\n"
           "add @sourceSettings inport_connections inport_connection positionFromClock\n"
           "init @positionFromClock processable_source_component @clock\n"
           "init @positionFromClock engine_outport_index 1\n"
           "init @positionFromClock high_quality false\n"
           "add @target settings component_settings targetSettings\n"
           "add @targetSettings inport_connections inport_connection audioFromSource\n"
           "init @audioFromSource processable_source_component @source\n"
           "init @audioFromSource high_quality false\n";
}

// Live MIDI on the provider's dummy input "D" (port 5): the third track, monitored, takes the notes of
// note input 3 live, and a hardware controller's knob that control change 7 moves sets its volume.
std::string liveMidi() {
    std::string const t3 = "document:5.track_group.owned_main_tracks[2]";
    return "add document:5 control_script_note_sources control_script_note_source keys\n"
           "init @keys control_surface_note_input_id 3\n"
           "init " +
           t3 +
           ".track_source engine_source @keys\n"
           "init @t3 auto_monitor false\n"
           "init @t3 monitor true\n" +
           std::string(enginetest::KNOB_ON_CC7_OF_INPUT_5) +
           "init @knob should_take_over_immediately true\n"
           "add @knob parameter_mappings absolute_hardware_control_parameter_mapping toVolume\n"
           "init @toVolume parameter " +
           t3 +
           ".mixer.volume\n"
           "init @toVolume min_normalized_value 0\n"
           "init @toVolume max_normalized_value 1\n";
}

// A note clip named `name` on `track` from beat 0 to `beats`: a note every half beat, a third of a beat long,
// its key rising by a fifth from `key` each time and back every fourth note.
std::string noteClipNamed(std::string const& track, std::string const& name, int beats, int key) {
    std::string notes;
    for (int i = 0; i < 2 * beats; ++i)
        notes += enginetest::instrumentNoteHex(0.5 * i, 0.5 * i + 0.33, uint8_t(key + 7 * (i % 4)), 0.8f);
    return "add " + track + ".timeline.clip_timeline events instrument_note_clip_event " + name + "\n" + "init @" +
           name + " time 0\n" + "init @" + name + " duration " + std::to_string(beats) + "\n" + "add @" + name +
           " content_timeline instrument_note_clip_content_timeline " + name + "Content\n" + "init @" + name +
           "Content engine_playback_events " + notes + "\n";
}

// A note clip named `name` on `track` from beat 0 to `beats`: a note every half beat, a third of a beat long,
// its key `low` and `high` by turns.
std::string alternatingNotes(std::string const& track, std::string const& name, int beats, int low, int high) {
    std::string notes;
    for (int i = 0; i < 2 * beats; ++i)
        notes += enginetest::instrumentNoteHex(0.5 * i, 0.5 * i + 0.33, uint8_t(i % 2 == 0 ? low : high), 0.8f);
    return "add " + track + ".timeline.clip_timeline events instrument_note_clip_event " + name + "\n" + "init @" +
           name + " time 0\n" + "init @" + name + " duration " + std::to_string(beats) + "\n" + "add @" + name +
           " content_timeline instrument_note_clip_content_timeline " + name + "Content\n" + "init @" + name +
           "Content engine_playback_events " + notes + "\n";
}

// An arrangement audio clip named `name` on `track` from beat 0 to `beats`, playing the document's media 8
// in warp mode `mode` at a quarter of a second of the file per beat (a warp marker at the start).
std::string warpedClip(std::string const& track, std::string const& name, int beats, int mode) {
    auto record = [](double at, uint8_t kind, uint16_t flags, float a, float b, int32_t id) {
        std::string hex = enginetest::playbackRecordHex(at, kind, 0, a, b, id);
        char two[5];
        std::snprintf(two, sizeof two, "%02x%02x", flags & 0xFFu, flags >> 8);
        return hex.replace(24, 4, two);
    };
    std::string const records = record(0, 3, uint16_t(mode << 8), 0.0f, 0.0f, 8) + record(0, 6, 0, 0.0f, 0.25f, 0) +
                                record(beats, 4, 0, 0.0f, 0.0f, 0);
    return "add " + track + ".timeline.clip_timeline events audio_note_clip_event " + name + "\n" + "init @" + name +
           " time 0\n" + "init @" + name + " duration " + std::to_string(beats) + "\n" + "add @" + name +
           " content_timeline audio_note_clip_content_timeline " + name + "Content\n" + "init @" + name +
           "Content engine_playback_events " + records + "\n";
}

// The instruments, on six more main tracks (the fifth to the tenth), each stereo at unity gain into the
// master: audio clips of a long sine (`longSine`, media 8) in the in-house grain stretcher ("stretch") and in
// élastique ("elastique_eco"), whose stretching runs on the "Audio Task" pool ahead of the track's sequencer
// by the track's sequencer delay, as the application sets it (here 7,168 frames, the most the player's ring
// holds; a task that comes late silences its voice; the document keeps the sample's start loaded and an
// élastique instance made, so that the voice's first tasks, which fill the stretcher, keep ahead even at 1,024
// frames and 192 kHz); dpf-plugins-vst's Kars in the engine's own plug-in
// host and in a host process (plugin-host64), each playing a clip of notes; the modular instrument of
// oscillator, filter and envelope, playing the notes of the provider's MIDI input (note input 3, like the
// third track); and the sampler of two zones (`sample`, a 0.6 s sine at 440 Hz, below key 64; `highSample`,
// one at 660 Hz, from key 64) in one voice, playing a clip of notes whose zones take turns, so that the
// voice changes sample at every note. Every track plays for 96 beats.
constexpr int BEATS = 96;
constexpr int INSTRUMENT_TRACKS = 6;
// The base names of the recordings of the instrument tracks, in track order (the stretched voices first).
char const* const INSTRUMENT_RECORDINGS[INSTRUMENT_TRACKS] = {"Grain",  "Elastique", "Kars",
                                                              "Hosted", "Modular",   "Sampler"};
std::string instrumentTracks(std::string const& longSine, std::string const& sample, std::string const& highSample) {
    auto track = [](int i) { return "document:5.track_group.owned_main_tracks[" + std::to_string(i) + "]"; };
    std::string const lines =
        "add document:5.media_manager engine_audio_file_references engine_audio_file_reference longSine\n"
        "init @longSine engine_lookup_id 8\n"
        "init @longSine local_playback_path " +
        longSine +
        "\n"
        // The blocks of its start kept loaded, as the application has it do for a sample its clips play.
        "add document:5.media_manager prime_locations sample_reference_prime_location longSinePrime\n"
        "init @longSinePrime local_playback_path " +
        longSine + "\ninit @longSinePrime interleaved_block_ranges 0,1\n" +
        enginetest::trackIntoTheMaster(track(4), "grainTrack") + warpedClip(track(4), "grainClip", BEATS, 1) + "init " +
        track(4) + " track_sequencer_delay 7168\n" + enginetest::trackIntoTheMaster(track(5), "elastiqueTrack") +
        warpedClip(track(5), "elastiqueClip", BEATS, 12) + "init " + track(5) + " track_sequencer_delay 7168\n" +
        // The élastique instances the document keeps made for its track, as the application has it do.
        "init document:5 elastique_eco_track_count 1\n" + enginetest::trackIntoTheMaster(track(6), "karsTrack") +
        "add " + track(6) + ".device_chain devices vst2_plugin_device kars\n" + "init " + track(6) +
        ".device_chain playback_devices @kars\n"
        "init @kars has_audio_output true\n"
        "init " +
        track(6) + ".device_chain.devices[0].enabled value true\n" +
        "add @kars device_contents vst2_plugin_device_contents karsContents\n" +
        noteClipNamed(track(6), "karsNotes", BEATS, 48) + enginetest::trackIntoTheMaster(track(7), "hostedTrack") +
        "add " + track(7) + ".device_chain devices vst2_plugin_device hosted\n" + "init " + track(7) +
        ".device_chain playback_devices @hosted\n"
        "init @hosted has_audio_output true\n"
        "init " +
        track(7) + ".device_chain.devices[0].enabled value true\n" +
        "add @hosted device_contents vst2_plugin_device_contents hostedContents\n" +
        noteClipNamed(track(7), "hostedNotes", BEATS, 55) + enginetest::trackIntoTheMaster(track(8), "modularTrack") +
        enginetest::modularInstrument(track(8), enginetest::subtractiveComponents("m"), "voices", 0, "m") + "init " +
        track(8) + ".track_source engine_source @keys\n" +
        "init @modularTrack auto_monitor false\n"
        "init @modularTrack monitor true\n" +
        enginetest::trackIntoTheMaster(track(9), "samplerTrack") +
        enginetest::modularInstrument(
            track(9), enginetest::twoZoneSamplerComponents(sample, highSample, 64, 0.6, 1, "s"), "voices", 0, "s") +
        alternatingNotes(track(9), "samplerNotes", BEATS, 57, 71);
    // What each instrument track plays is recorded by a track of its own (the eleventh to the sixteenth),
    // armed, with the instrument track's output as its input, into "<base name>-<n>.wav".
    std::string recorders;
    for (int i = 0; i < INSTRUMENT_TRACKS; ++i) {
        std::string const name = INSTRUMENT_RECORDINGS[i];
        std::string const recorder = track(4 + INSTRUMENT_TRACKS + i);
        recorders += "add document:5.track_group owned_main_tracks track record" + name + "\n" +
                     "add document:5 recorded_file_name_providers engine_recorded_file_name_provider names" + name +
                     "\n" + "init @names" + name + " base_name " + name + "\n" + "init " + recorder +
                     ".track_recorder recorded_file_name_provider @names" + name + "\n" + "init " + recorder +
                     ".track_source engine_source " + track(4 + i) + ".post_fader_source\n" + "init @record" + name +
                     " arm true\n";
    }
    return lines + recorders;
}

// The modular instrument of oscillator, filter and envelope runs its voices in parallel, in sections on the
// "audio" pool, while two of the keys on the MIDI input sound together: the probe counts the section's wait
// for its voices apart, as it does the pool's.
constexpr char VOICE_SECTIONS[] = "init @mpatch processing_strategy parallel_voices\n";

struct Configuration {
    char const* name;
    bool jack;
    int frames;
    // 1,024 frames run at 192 kHz, so that 2,000 blocks take seconds, not a minute.
    int rate;
};

class EngineRealtimeProofTest : public enginetest::EngineUnderXvfbWithDirectoryTest,
                                public testing::WithParamInterface<Configuration> {
protected:
    // One run of the document, every check made; a stretched voice's silence goes into mSilentStretchedVoices.
    void playTheDocument();

    // The recordings of the stretched voices (the grain stretcher's and élastique's): a voice whose stretch task
    // comes late stays silent until its clip starts again, as it must, and on a machine that other work keeps
    // busy that can be the first task of the élastique voice at 1,024 frames and 192 kHz (42.7 ms for a task that
    // fills the stretcher in 23 to 30 ms on a quiet machine).
    static constexpr int STRETCHED_VOICES = 2;
    static constexpr int RUNS = 3;
    std::vector<std::string> mSilentStretchedVoices;
};

// A run in which every other check held but a stretched voice stayed silent is played again, up to three runs:
// the counts of allocations, frees, locks and waits and every other instrument's sound fail the test at once.
TEST_P(EngineRealtimeProofTest, AfterWarmUpTheAudioThreadAllocatesFreesAndLocksNothing) {
    for (int run = 1;; ++run) {
        mSilentStretchedVoices.clear();
        playTheDocument();
        if (HasFailure() || mSilentStretchedVoices.empty())
            return;
        std::string silent;
        for (std::string const& name : mSilentStretchedVoices)
            silent += " " + name;
        if (run == RUNS) {
            ADD_FAILURE() << "stretched voices silent in " << RUNS << " runs:" << silent;
            return;
        }
        std::printf("[ figures  ] %s: run %d: stretched voices silent (a stretch task came late):%s; played again\n",
                    GetParam().name, run, silent.c_str());
        TearDown();
        SetUp();
    }
}

void EngineRealtimeProofTest::playTheDocument() {
    Configuration const c = GetParam();
    double const blockMillis = 1000.0 * c.frames / c.rate;
    auto millis = [&](double blocks) { return std::to_string(long(blocks * blockMillis) + 1); };

    std::string const sine = mDirectory + "/sine.wav";
    ASSERT_EQ(rendertest::run("sox -n -r " + std::to_string(c.rate) + " -c 2 -b 16 '" + sine +
                              "' synth 1 sine 440 gain -12 && echo made"),
              "made");
    std::string const longSine = mDirectory + "/long-sine.wav";
    std::string const sample = mDirectory + "/a440.wav";
    std::string const highSample = mDirectory + "/e660.wav";
    ASSERT_EQ(rendertest::run("sox -n -r " + std::to_string(c.rate) + " -c 2 -b 16 '" + longSine +
                              "' synth 30 sine 330 gain -12 && sox -n -r " + std::to_string(c.rate) + " -c 1 -b 16 '" +
                              sample + "' synth 0.6 sine 440 gain -6 && sox -n -r " + std::to_string(c.rate) +
                              " -c 1 -b 16 '" + highSample + "' synth 0.6 sine 660 gain -6 && echo made"),
              "made");
    // The host process runs the plug-in host program of this build under the probe too, with a report of its
    // own: its audio threads are counted while they serve the engine's commands, from the moment the engine's
    // probe counts (the file `counting`, below), and the plug-in's own calls apart from the program's.
    std::string const hostReport = mDirectory + "/host-probe";
    std::string const counting = mDirectory + "/counting";
    std::string const hostProgram = mDirectory + "/host";
    {
        std::ofstream out(hostProgram);
        out << "#!/bin/sh\nunset QUENDA_PROBE_ARM\nexec env";
        for (std::string const& variable : enginetest::probeHostEnvironment(hostReport, counting))
            out << " '" << variable << "'";
        out << " '" << QUENDA_PLUGIN_HOST_PROGRAM << "' \"$@\"\n";
    }
    std::filesystem::permissions(hostProgram, std::filesystem::perms::owner_all);

    std::unique_ptr<jacktest::JackServer> server;
    std::string device;
    if (c.jack) {
        server = std::make_unique<jacktest::JackServer>(true, c.frames, c.rate);
        ASSERT_TRUE(server->isReady()) << "jackd did not start";
        device = "add preferences.audio_preferences configured_audio_host_apis jack_audio_host_api jack\n"
                 "init @jack name JACK\n"
                 "init preferences.audio_preferences selected_audio_host_api @jack\n";
    } else {
        device = "add preferences.audio_preferences configured_audio_host_apis dummy_audio_host_api dummy\n"
                 "init @dummy name Dummy\n"
                 "init preferences.audio_preferences selected_audio_host_api @dummy\n"
                 "add @dummy configured_audio_devices audio_io_device device\n"
                 "init @device name Testing\n"
                 "init @device identifier real-time\n"
                 "init @device output_count 2\n"
                 "init @device selected_sample_rate " +
                 std::to_string(c.rate) +
                 "\n"
                 "init @device selected_block_size " +
                 std::to_string(c.frames) +
                 "\n"
                 "init @dummy selected_audio_device @device\n";
    }

    // The document's shared memory, where the automated volume's value is published.
    std::string const memory = "quenda-realtime-proof-" + std::to_string(getpid());
    base::core::SmartPtr<base::core::SharedMemory> segment =
        base::core::SharedMemory::createServer(base::core::String((memory + "-0").c_str()), 4096);
    ASSERT_TRUE(segment);
    // The application's header of the readout's block: its size, which must hold the header and the record.
    uint64_t const header = 64;
    std::memcpy(static_cast<unsigned char*>(segment->getAddress()) + READOUT, &header, sizeof header);
    std::string const document = mainJobDocument(mDirectory + "/project", sine) + movingParts(memory) + pluginDevice() +
                                 liveMidi() + instrumentTracks(longSine, sample, highSample) + VOICE_SECTIONS;
    // The ids of the transport and of the launcher clip's track in the tree the stand-in serves.
    std::string transportId;
    std::string launcherTrack;
    std::string pluginContents;
    {
        StandIn listing({"--document-id", "5"}, "exit 0\n" + document);
        listing.waitForExit();
        transportId = enginetest::servedObjectId(listing.getLines(), " transport transport");
        launcherTrack = enginetest::servedObjectId(listing.getLines(), " track track_group.owned_main_tracks[2]");
        pluginContents = enginetest::servedObjectId(listing.getLines(), " vst2_plugin_device_contents ");
    }
    ASSERT_FALSE(pluginContents.empty());
    ASSERT_FALSE(transportId.empty());
    ASSERT_FALSE(launcherTrack.empty());
    std::string const launcher = "REQUEST document:5 invoke_operation_request object=" + launcherTrack + " member=";
    std::string const t3 = "document:5.track_group.owned_main_tracks[2]";

    std::string const transport =
        "wait REQUEST document:5 invoke_operation_request object=" + transportId + " member=transport_";
    std::string const send = "document:5.track_group.owned_main_tracks[0].mixer.sends[0].send_amount";
    std::string const masterVolume = "document:5.track_group.master_track.mixer.volume";
    // The application's changes fall inside the counted blocks: the test arms the probe when the transport
    // has started and, once the probe counts, makes the file the script awaits (however slowly a loaded
    // machine runs the warm-up); the first change comes half a warm-up later.
    double const step = COUNTED_BLOCKS / 6.0;
    std::string const script =
        device + "init root plugin_host_executable_64 " + hostProgram + "\n" +
        "init root active_document_service_id -1\n" + document + "wait ANSWERED config\n" +
        enginetest::DUMMY_MIDI_INPUT_ON_PORT_5 + enginetest::NOTE_INPUT_3_ON_PORT_5 +
        enginetest::CC7_EXPRESSIONS_ON_PORT_5 +
        "set root active_document_service_id 5\n"
        "wait " +
        CONNECTED +
        "\n"
        // The plug-in is loaded into the engine's process before the transport starts.
        "invoke @pluginContents ask_engine_to_load_plugin 1 " QUENDA_TEST_PLUGINS "/vst2_echo.so true false \"\" "
        "\"\" true\n"
        "wait REQUEST document:5 invoke_operation_request object=" +
        pluginContents +
        " member=engine_loaded_plugin\n"
        // Kars, in the engine's process and in a host process.
        "invoke @karsContents ask_engine_to_load_plugin 2 /usr/lib/vst/Kars-vst.so true false \"\" \"\" true\n"
        "wait REQUEST document:5 invoke_operation_request object=@karsContents member=engine_loaded_plugin\n"
        "invoke @hostedContents ask_engine_to_load_plugin 3 /usr/lib/vst/Kars-vst.so true false \"\" \"\" false\n"
        "wait REQUEST document:5 invoke_operation_request object=@hostedContents member=engine_loaded_plugin\n"
        "insert @bus sources document:5.track_group.master_track.post_fader_source\n"
        "insert document:5.track_group.master_track.input_summation_point sources document:5.metronome.output\n"
        "insert document:5.track_group.master_track.input_summation_point sources "
        "document:5.track_group.owned_main_tracks[1].post_fader_source\n"
        "invoke document:5.transport request_transport_start\n" +
        transport +
        "starting\n"
        "invoke document:5.transport transport_ready_to_start\n" +
        transport +
        "started\n"
        "mark rolling\n"
        "await " +
        counting +
        "\n"
        "sleep " +
        millis(WARMUP_BLOCKS / 2) +
        "\n"
        "set " +
        send +
        " value 0.5\n"
        "mark first change\n"
        "put " +
        t3 +
        " queued_matrix_action launch_clip_quantized_queued_matrix_action clip=@launcherClip\n"
        "wait " +
        launcher +
        "launched_on_engine\n"
        "sleep " +
        millis(step) +
        "\n"
        "set " +
        masterVolume +
        " value 0.7\n"
        // A key and the knob on the MIDI input.
        "midi 22 05000000 90000000 45000000 64000000\n"
        "midi 22 05000000 b0000000 07000000 40000000\n"
        "sleep " +
        millis(step / 4) +
        "\n"
        "midi 22 05000000 80000000 45000000 00000000\n"
        "midi 22 05000000 b0000000 07000000 60000000\n"
        // A connection change inside the plug-in device's running patch, and back.
        "create @targetSettings inport_connections inport_connection pitchFromSource "
        "processable_source_component=@source high_quality=true\n"
        "sleep " +
        millis(step) +
        "\n"
        "delete @targetSettings inport_connections 1\n"
        // An atom that already holds a connection needing a converter joins the running patch's list (the
        // converter comes with the stock sent with the add), and is deleted.
        "create @extraSettings inport_connections inport_connection audioIntoExtra "
        "processable_source_component=@source high_quality=true\n"
        "insert @patch components_to_execute @extra\n"
        "sleep " +
        millis(step / 2) +
        "\n"
        "delete @patch child_components 3\n"
        "put " +
        t3 +
        " queued_matrix_action stop_track_queued_matrix_action\n"
        "wait " +
        launcher +
        "stopped_on_engine\n"
        "create document:5.track_group owned_main_tracks track added\n"
        "sleep " +
        millis(step / 2) +
        "\n"
        "delete document:5.track_group owned_main_tracks " +
        std::to_string(4 + 2 * INSTRUMENT_TRACKS) +
        "\n"
        // Keys on the MIDI input while the instruments play, and their tracks' volumes.
        "midi 22 05000000 90000000 3c000000 64000000\n"
        "midi 22 05000000 90000000 43000000 50000000\n"
        "set document:5.track_group.owned_main_tracks[6].mixer.volume value 0.5\n"
        "set document:5.track_group.owned_main_tracks[9].mixer.volume value 0.8\n"
        "invoke document:5.transport request_transport_stop\n"
        "sleep " +
        millis(step) +
        "\n"
        "invoke document:5.transport request_transport_start\n" +
        transport +
        "starting\n"
        "invoke document:5.transport transport_ready_to_start\n"
        "sleep " +
        millis(step) +
        "\n"
        "midi 22 05000000 80000000 3c000000 00000000\n"
        "midi 22 05000000 80000000 43000000 00000000\n"
        "set document:5.track_group.owned_main_tracks[4].mixer.volume value 0.6\n"
        "set document:5.track_group.owned_main_tracks[7].mixer.volume value 0.7\n"
        "set " +
        send +
        " value 0.25\n"
        "set " +
        masterVolume +
        " value 1\n"
        "mark changed\n"
        // The test ends the application once the probe has counted enough blocks.
        "sleep 600000\n";

    std::string const report = mDirectory + "/probe";
    std::string const arm = mDirectory + "/arm";
    auto standIn = std::make_unique<StandIn>(std::vector<std::string>{"--document-id", "5"}, script);
    EngineRunner engine({std::to_string(standIn->getPort())}, "",
                        enginetest::probeEnvironment(report, arm, WARMUP_BLOCKS));

    standIn->waitFor("MARK rolling");
    std::system(("touch '" + arm + "'").c_str());
    // The application's changes come while the blocks are counted.
    testsupport::eventually([&] { return ProbeReport::read(report).get("counted") > 0; },
                            std::chrono::milliseconds(10));
    std::system(("touch '" + counting + "'").c_str());
    standIn->waitFor("MARK first change");
    EXPECT_GT(ProbeReport::read(report).get("counted"), 0) << "the first change came during the warm-up";
    // The automated volume's readout (its value, then at byte 5 whether automation plays), sampled from
    // the first change, inside the counted blocks, until they have all been counted.
    auto const* volume = static_cast<unsigned char const*>(segment->getAddress()) + READOUT + 8;
    float lowest = 2.0f;
    float highest = -1.0f;
    bool automationPlayed = false;
    std::atomic<bool> sampling{true};
    std::thread sampler([&] {
        while (sampling) {
            float value;
            std::memcpy(&value, volume, sizeof value);
            lowest = std::min(lowest, value);
            highest = std::max(highest, value);
            automationPlayed = automationPlayed || volume[5] == 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    standIn->waitFor("MARK changed");
    auto const limit = testsupport::hangDeadline();
    while (ProbeReport::read(report).get("counted") < COUNTED_BLOCKS && engine.isRunning() &&
           std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sampling = false;
    sampler.join();
    // Every step of the application's was sent, and the launcher clip was reported playing, then stopped
    // (the stop action's report, and possibly more).
    int launched = 0;
    int stoppedAfterLaunch = 0;
    for (std::string const& line : standIn->getLines()) {
        EXPECT_NE(line.rfind("ERROR", 0), 0u) << line;
        launched += line.rfind(launcher + "launched_on_engine", 0) == 0;
        stoppedAfterLaunch += launched > 0 && line.rfind(launcher + "stopped_on_engine", 0) == 0;
    }
    EXPECT_EQ(launched, 1);
    EXPECT_GE(stoppedAfterLaunch, 1);
    // The knob set the third track's volume to 64 / 127, and then to 96 / 127, of its range.
    int knobMoves = 0;
    for (std::string const& line : standIn->getLines())
        knobMoves +=
            line.find(" member=set_document_value_from_engine arguments=[double:0.50393700") != std::string::npos ||
            line.find(" member=set_document_value_from_engine arguments=[double:0.7559055") != std::string::npos;
    EXPECT_EQ(knobMoves, 2);
    // The automated controller as the armed fourth track recorded it: control change 7 on the first channel
    // (status 0xB0, controller 0x07, the value in the third byte), over most of the curve's 0 to 127.
    std::string const written = "member=write_track_automation_from_midi arguments=[double:";
    int controllerWrites = 0;
    int lowestValue = 128;
    int highestValue = -1;
    for (std::string const& line : standIn->getLines()) {
        size_t const at = line.find(written);
        size_t const data = line.find(",int32:", at);
        if (line.rfind("REQUEST document:5 invoke_operation_request", 0) != 0 || at == std::string::npos ||
            data == std::string::npos)
            continue;
        long const midi = std::atol(line.c_str() + data + 7);
        ++controllerWrites;
        EXPECT_EQ(midi & 0xFFFF, 0x07B0) << line;
        EXPECT_EQ(midi >> 24, 0) << line;
        lowestValue = std::min(lowestValue, int(midi >> 16));
        highestValue = std::max(highestValue, int(midi >> 16));
    }
    EXPECT_GT(controllerWrites, 0);
    EXPECT_GT(highestValue - lowestValue, 64) << lowestValue << " ... " << highestValue;
    // The application goes away: its connections close and the engine ends.
    standIn.reset();
    EXPECT_EQ(engine.waitForExit(), 0) << engine.err();
    // The idle tick reported no miss of the real-time paths' stocks: every converter the patch's connections
    // needed came from a stock, every message argument from the pool, every élastique voice found its kit
    // instance made ahead.
    for (std::string const& line : enginetest::lines(engine.err()))
        EXPECT_FALSE(line.rfind("Real-time: ", 0) == 0 && line.find(" misses ") != std::string::npos) << line;
    // The probe writes its figures at exit as well.
    ProbeReport const figures = ProbeReport::read(report);

    EXPECT_EQ(figures.get("frames"), c.frames);
    EXPECT_GE(figures.get("counted"), COUNTED_BLOCKS) << "blocks " << figures.get("blocks");
    for (std::string const& kind : enginetest::probeFaultKinds()) {
        EXPECT_EQ(figures.get("inside." + kind), 0) << kind << "\n" << symbolized(figures.stack);
        EXPECT_EQ(figures.get("outside." + kind), 0) << kind << " between blocks";
        EXPECT_EQ(figures.get("worker." + kind), 0) << kind << " on a worker\n" << symbolized(figures.stack);
    }
    // The time-stretch engines' tasks on the "Audio Task" pool took no lock and waited on nothing, and
    // allocated and freed only while the segment and stop tasks made and destroyed the stretch worker object.
    for (std::string const& kind : enginetest::probeFaultKinds())
        EXPECT_EQ(figures.get("stretch." + kind), 0) << kind << " in a stretch task\n" << symbolized(figures.stack);
    for (char const* kind : {"exempt-mutex", "pool-wait", "voice-wait"})
        EXPECT_EQ(figures.get(std::string("stretch.") + kind), 0) << kind << " in a stretch task";
    // Two stretched voices, a block task each in every block while the transport rolls (it stands still a
    // while in between): 1,749 to 3,980 in these runs.
    EXPECT_GE(figures.get("stretch-tasks"), COUNTED_BLOCKS / 2);
    // The transport's stop and restart inside the counted blocks: the stop tasks destroyed the workers, the
    // next segment tasks made new ones.
    EXPECT_GT(figures.get("stretch-allowed.new"), 0);
    EXPECT_GT(figures.get("stretch-allowed.delete"), 0);
    EXPECT_EQ(figures.get("faulty-blocks"), 0);
    // The pool spread the tracks (and the voices of the modular instruments) over its workers.
    EXPECT_GT(figures.get("worker-tasks"), COUNTED_BLOCKS)
        << "tasks on the device thread " << figures.get("device-tasks");
    EXPECT_GE(figures.get("workers"), 2);
    std::printf("[ figures  ] %s: %ld blocks of %ld frames counted after %ld; inside blocks malloc %ld calloc %ld "
                "realloc %ld free %ld aligned %ld new %ld delete %ld mutex %ld condwait %ld file %ld; on the workers "
                "%ld\n",
                c.name, figures.get("counted"), figures.get("frames"), figures.get("blocks") - figures.get("counted"),
                figures.get("inside.malloc"), figures.get("inside.calloc"), figures.get("inside.realloc"),
                figures.get("inside.free"), figures.get("inside.aligned"), figures.get("inside.new"),
                figures.get("inside.delete"), figures.get("inside.mutex"), figures.get("inside.condwait"),
                figures.get("inside.file"),
                figures.get("worker.malloc") + figures.get("worker.calloc") + figures.get("worker.realloc") +
                    figures.get("worker.free") + figures.get("worker.aligned") + figures.get("worker.new") +
                    figures.get("worker.delete") + figures.get("worker.mutex") + figures.get("worker.condwait") +
                    figures.get("worker.file"));
    std::printf("[ figures  ] %s: %ld stretch tasks on %ld threads; making and destroying their workers: malloc %ld "
                "calloc %ld realloc %ld free %ld aligned %ld new %ld delete %ld\n",
                c.name, figures.get("stretch-tasks"), figures.get("stretch-threads"),
                figures.get("stretch-allowed.malloc"), figures.get("stretch-allowed.calloc"),
                figures.get("stretch-allowed.realloc"), figures.get("stretch-allowed.free"),
                figures.get("stretch-allowed.aligned"), figures.get("stretch-allowed.new"),
                figures.get("stretch-allowed.delete"));
    std::printf(
        "[ figures  ] %s: %ld tasks on %ld workers, %ld on the device thread; the device thread waited on the "
        "pool's condition variable %ld times (%ld locks for it), slept %ld times in them, %ld voluntary context "
        "switches inside the counted blocks; voice sections' waits %ld on the device thread (slept %ld), %ld on "
        "the workers (slept %ld)\n",
        c.name, figures.get("worker-tasks"), figures.get("workers"), figures.get("device-tasks"),
        figures.get("inside.pool-wait"), figures.get("inside.exempt-mutex"), figures.get("inside.pool-sleep"),
        figures.get("inside.switches"), figures.get("inside.voice-wait"), figures.get("inside.voice-sleep"),
        figures.get("worker.voice-wait"), figures.get("worker.voice-sleep"));
    for (char const* where : {"inside", "worker"}) {
        std::string const at = where;
        std::printf("[ figures  ] %s: %s: %ld voluntary context switches: the pool's sleeps %ld, the voice sections' "
                    "%ld, the host's answers' %ld (%ld waits), the probe's %ld, page faults' %ld (%ld waits for the "
                    "disk, %ld sleeps in blocks or tasks with %ld faults from memory, at most %ld in one %s); "
                    "unaccounted %ld\n",
                    c.name, where, figures.get(at + ".switches"), figures.get(at + ".pool-sleep"),
                    figures.get(at + ".voice-sleep"), figures.get(at + ".remote-sleep"),
                    figures.get(at + ".remote-wait"), figures.get(at + ".probe-switches"),
                    figures.get(at + ".major-faults") + figures.get(at + ".fault-switches"),
                    figures.get(at + ".major-faults"), figures.get(at + ".fault-switches"),
                    figures.get(at + ".minor-faults"), figures.get(at + ".most-fault-switches"),
                    at == "inside" ? "block" : "task", enginetest::unaccountedSleeps(figures, where));
    }
    // One thread played every counted block, and ran tasks of the passes itself.
    EXPECT_EQ(figures.get("device-threads"), 1);
    EXPECT_GT(figures.get("device-tasks"), 0);
    // The excused locks and waits are the device thread's waits for its passes: each wait is made under one of
    // the counted locks (but for a wake-up that a notification of an earlier pass, come late, brings to a later
    // wait), and the locks exceed the waits only by those that found the pass ended (in these runs from 1 to 5
    // in 100). No worker waits for a pass.
    long const poolLocks = figures.get("inside.exempt-mutex");
    long const poolWaits = figures.get("inside.pool-wait");
    EXPECT_LE(poolWaits, poolLocks + 8);
    EXPECT_LE(poolLocks, enginetest::excusedLockBound(figures, "inside")) << "waits " << poolWaits;
    EXPECT_EQ(figures.get("worker.exempt-mutex"), 0);
    EXPECT_EQ(figures.get("worker.pool-wait"), 0);
    // Every sleep the kernel saw, on the device thread inside the blocks and on the workers inside their tasks,
    // was one of the audio work's own waits: the pool's, a voice section's and the host process's answer with its
    // command (the probe's own and the page faults' apart), but for a sanitizer runtime's own locks.
    for (char const* where : {"inside", "worker"})
        EXPECT_LE(enginetest::unaccountedSleeps(figures, where), enginetest::SLEEP_SLACK)
            << where << ": switches " << figures.get(std::string(where) + ".switches");
    // The page faults' sleeps are excused only within their bounds: few waited for the disk, and few of those
    // served from memory slept, over the run and in any one block or task.
    for (std::string const where : {"inside", "worker"}) {
        EXPECT_LE(figures.get(where + ".major-faults"), enginetest::MAJOR_FAULT_BOUND) << where << ": a disk wait";
        EXPECT_LE(figures.get(where + ".fault-switches"), enginetest::faultSwitchBound(where))
            << where << ": page faults " << figures.get(where + ".minor-faults");
        EXPECT_LE(figures.get(where + ".most-fault-switches"), enginetest::mostFaultSwitchBound(where))
            << where << ": in one " << (where == "inside" ? "block" : "task");
    }
    // The hosted Kars was waited for.
    EXPECT_GT(figures.get("inside.remote-wait") + figures.get("worker.remote-wait"), 0);
    // The voice sections ran, and their waits were counted apart.
    EXPECT_GT(figures.get("inside.voice-wait") + figures.get("worker.voice-wait"), 0);
    // The plug-in host program's audio threads, while they served the engine's commands over the counted
    // blocks: the program's own code allocated, freed, locked and waited on nothing; what the plug-in's own
    // code did inside its calls is reported apart.
    ProbeReport const host = ProbeReport::read(hostReport);
    for (std::string const& kind : enginetest::probeFaultKinds())
        EXPECT_EQ(host.get("worker." + kind), 0) << kind << " in the host program\n" << host.stack;
    // The hosted plug-in processes every block: a command a block over most of the counted blocks.
    EXPECT_GE(host.get("worker-tasks"), COUNTED_BLOCKS / 2);
    EXPECT_GE(host.get("workers"), 1);
    std::printf("[ figures  ] %s: the host program's audio threads: %ld voluntary context switches inside commands, "
                "unaccounted %ld\n",
                c.name, host.get("worker.switches"), enginetest::unaccountedSleeps(host, "worker"));
    std::printf("[ figures  ] %s: the host program's audio threads: %ld commands on %ld threads; the plug-in's own "
                "calls malloc %ld calloc %ld realloc %ld free %ld aligned %ld new %ld delete %ld mutex %ld condwait "
                "%ld semwait %ld\n",
                c.name, host.get("worker-tasks"), host.get("workers"), host.get("plugin.malloc"),
                host.get("plugin.calloc"), host.get("plugin.realloc"), host.get("plugin.free"),
                host.get("plugin.aligned"), host.get("plugin.new"), host.get("plugin.delete"), host.get("plugin.mutex"),
                host.get("plugin.condwait"), host.get("plugin.semwait"));
    // The volume's automation played while the blocks were counted, over most of the curve's range (0.25
    // to 1).
    EXPECT_TRUE(automationPlayed);
    EXPECT_GT(highest - lowest, 0.5f) << lowest << " ... " << highest;
    std::printf("[ figures  ] %s: automated volume published %.3f ... %.3f; controller 7 written %d times, "
                "values %d ... %d\n",
                c.name, lowest, highest, controllerWrites, lowestValue, highestValue);
    // The armed track recorded while the transport rolled.
    EXPECT_EQ(rendertest::run("ls '" + mDirectory + "/project/recordings' | head -1"), "Click-1.wav");
    // Every instrument sounded while the transport rolled: the loudest of its recordings (the transport's
    // restart may begin a second one) peaks above -40 dB.
    for (int i = 0; i < INSTRUMENT_TRACKS; ++i) {
        char const* const name = INSTRUMENT_RECORDINGS[i];
        std::string const peak = rendertest::run("cd '" + mDirectory + "/project/recordings' && for f in " + name +
                                                 "-*.wav; do sox \"$f\" -n stat 2>&1 | sed -n "
                                                 "'s/^Maximum amplitude: *//p'; done | sort -g | tail -1");
        std::printf("[ figures  ] %s: %s recorded, peak %s\n", c.name, name, peak.c_str());
        if (i < STRETCHED_VOICES && std::atof(peak.c_str()) <= 0.01) {
            mSilentStretchedVoices.push_back(name);
            continue;
        }
        EXPECT_GT(std::atof(peak.c_str()), 0.01)
            << name << " peaks at " << peak << "\n"
            << rendertest::run("ls -l '" + mDirectory + "/project/recordings'") << engine.err();
    }
    // The sampler's voice played both its samples: the low zone's 440 Hz an octave down (key 57, 220 Hz) and
    // the high zone's 660 Hz two semitones up (key 71, 741 Hz), each band of its recordings above -20 dB (the
    // other zone's notes alone, cut every half beat, leave under 0.02 in it).
    for (auto const& [band, zone] : {std::pair{"180-260", "low zone"}, std::pair{"700-780", "high zone"}}) {
        std::string const peak = rendertest::run(
            "cd '" + mDirectory + "/project/recordings' && for f in Sampler-*.wav; do sox \"$f\" -n sinc -t 10 " +
            band + " stat 2>&1 | sed -n 's/^Maximum amplitude: *//p'; done | sort -g | tail -1");
        std::printf("[ figures  ] %s: Sampler's %s (%s Hz), peak %s\n", c.name, zone, band, peak.c_str());
        EXPECT_GT(std::atof(peak.c_str()), 0.1) << "the sampler's " << zone << " is silent";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Devices, EngineRealtimeProofTest,
    testing::Values(Configuration{"Dummy64", false, 64, 48000}, Configuration{"Dummy256", false, 256, 48000},
                    Configuration{"Dummy1024", false, 1024, 192000}, Configuration{"Jack64", true, 64, 48000},
                    Configuration{"Jack1024", true, 1024, 192000}),
    [](testing::TestParamInfo<Configuration> const& info) { return std::string(info.param.name); });

} // namespace
