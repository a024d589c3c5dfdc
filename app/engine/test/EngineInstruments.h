// Stand-in script lines of the instruments that the engine program's end-to-end tests play: a native
// device whose contents' root module is a modular instrument, built from a polyphonic note voice, the
// components of a sampler or of an oscillator, filter and envelope, and the sum of the voices. Every script
// name is prefixed by `p`, so that one document can hold several instruments (names are unique in a run).
#pragma once

#include "app/engine/test/EngineRunner.h"

#include <string>

namespace enginetest {

// A native device on `track`, its contents' root module "<p>patch" a modular instrument: the track's notes
// come in through the module's note input proxy "notesIn" (the second input proxy; the first, "audioIn",
// takes the device's audio input), and the module's stereo output proxy "audioOut" plays `source`'s
// outport `outport`. `components` builds the instrument and lists the components to execute before
// the output proxy.
inline std::string modularInstrument(std::string const& track, std::string const& components, std::string const& source,
                                     int outport, std::string const& p = "") {
    return "add " + track + ".device_chain devices native_device " + p +
           "synth\n"
           "init " +
           track + ".device_chain playback_devices @" + p +
           "synth\n"
           "init @" +
           p +
           "synth has_note_input true\n"
           "init @" +
           p +
           "synth has_audio_output true\n"
           "init " +
           track +
           ".device_chain.devices[0].enabled value true\n"
           "add @" +
           p + "synth device_contents device_contents " + p +
           "patch\n"
           "add @" +
           p + "patch proxy_in_ports proxy_in_port_component " + p +
           "audioIn\n"
           "add @" +
           p + "audioIn port audio_port " + p +
           "audioInPort\n"
           "init @" +
           p +
           "audioInPort channel_count stereo\n"
           "add @" +
           p + "patch proxy_in_ports proxy_in_port_component " + p +
           "notesIn\n"
           "add @" +
           p + "notesIn port note_port " + p +
           "notesInPort\n"
           "add @" +
           p + "patch proxy_out_ports proxy_out_port_component " + p +
           "audioOut\n"
           "add @" +
           p + "audioOut port audio_port " + p +
           "audioOutPort\n"
           "init @" +
           p +
           "audioOutPort channel_count stereo\n"
           "init @" +
           p + "patch audio_proxy_in_port @" + p +
           "audioIn\n"
           "init @" +
           p + "patch note_proxy_in_port @" + p +
           "notesIn\n"
           "init @" +
           p + "patch audio_proxy_out_port @" + p + "audioOut\n" + components + "init @" + p +
           "patch components_to_execute @" + p + "audioOut\n" +
           inportConnections(p + "audioOut", {{p + source, outport}});
}

// The module's polyphonic note voice "voice" of four voices (or `voices`), its notes from the note input
// proxy: its outports are the voices' gate triggers (0), their pitch in semitones (1), velocity, gain, pan,
// timbre, pressure and pitch offset (2 to 7), their notes, stack index and stack spread.
inline std::string noteVoice(std::string const& p = "", int voices = 4) {
    std::string const count = std::to_string(voices);
    return "init @" + p + "patch allocated_voices " + count + "\nadd @" + p +
           "patch child_components polyphonic_note_voice_atom " + p + "voice\ninit @" + p +
           "voice user_requested_voices " + count + "\ninit @" + p + "voice soft_voice_limit " + count + "\n" +
           atomPorts(p + "voice", "in", {"note_port"}) +
           atomPorts(p + "voice", "out",
                     {"note_trigger_port", "audio_port mono", "audio_port mono", "audio_port mono", "audio_port mono",
                      "audio_port mono", "audio_port mono", "audio_port mono", "note_port", "integer_port",
                      "audio_port mono"}) +
           "init @" + p + "patch components_to_execute @" + p + "voice\n" +
           inportConnections(p + "voice", {{p + "notesIn", 0}}, true);
}

// The module's sum "voices" of the stereo audio of every voice of `source`'s first outport: the module's
// output proxy takes no polyphonic output.
inline std::string voiceSum(std::string const& source, std::string const& p = "") {
    return "add @" + p + "patch child_components audio_voice_sum_atom " + p +
           "voices\n"
           "init @" +
           p + "voices channel_count stereo\n" + atomPorts(p + "voices", "in", {"audio_port stereo"}) +
           atomPorts(p + "voices", "out", {"audio_port stereo"}) + "init @" + p + "patch components_to_execute @" + p +
           "voices\n" + inportConnections(p + "voices", {{p + source, 0}}, true);
}

// The lines that set up the single-sample resource `name` (made by the caller): the file `sample`, root key 69,
// full keytrack, its end and loop end at `seconds`.
inline std::string singleSample(std::string const& name, std::string const& sample, double seconds) {
    std::string const end = std::to_string(seconds);
    return "init @" + name + " local_playback_path " + sample + "\ninit @" + name + " root_key 69\ninit @" + name +
           " keytrack 1\ninit @" + name + " sample_end " + end + "\ninit @" + name + " loop_end " + end + "\n";
}

// The sample player "player" in each voice of the module's note voice, triggered by the voice's gates and
// playing the resource component "sound"; and the sum of the voices, which the output proxy plays ("voices").
inline std::string samplePlayerVoices(std::string const& p) {
    // The sample player's inports: the sound, the triggers, then transpose, select, start offset, loop start
    // offset, loop length, playback mode, speed, grain length, grain rate, scrub, pitch, fade mode, fade in,
    // fade out and grain jitter; its outports the stereo audio, whether it plays, position, zone index and the
    // three zone parameters.
    return "add @" + p + "patch child_components sample_player_atom " + p +
           "player\n"
           "init @" +
           p + "player channel_count stereo\n" +
           atomPorts(p + "player", "in",
                     {"sound_port", "note_trigger_port", "audio_port mono", "audio_port mono", "audio_port mono",
                      "audio_port mono", "audio_port mono", "integer_port", "audio_port mono", "audio_port mono",
                      "audio_port mono", "boolean_port", "audio_port mono", "integer_port", "audio_port mono",
                      "audio_port mono", "audio_port mono"}) +
           atomPorts(p + "player", "out",
                     {"audio_port stereo", "boolean_port", "audio_port mono", "audio_port mono", "audio_port mono",
                      "audio_port mono", "audio_port mono"}) +
           "init @" + p + "patch components_to_execute @" + p + "player\n" +
           inportConnections(p + "player",
                             {{p + "sound", 0},
                              {p + "voice", 0},
                              {"", 0, 0.0},
                              {"", 0, 0.0},
                              {"", 0, 0.0},
                              {"", 0, 0.0},
                              {"", 0, 1.0},
                              {"", 0, 0.0},
                              {"", 0, 1.0},
                              {"", 0, 0.1},
                              {"", 0, 1.0},
                              {"", 0, 0.0},
                              {"", 0, 0.0},
                              {"", 0, 0.0},
                              {"", 0, 0.0},
                              {"", 0, 0.0},
                              {"", 0, 0.0}},
                             true) +
           voiceSum("player", p);
}

// A sampler's components: the polyphonic note voice; a single-sample resource "a440", the file `sample`
// (root key 69, full keytrack, its end and loop end at `seconds`); the sample player in each voice,
// triggered by the voice's gates; and the sum of the voices, which the output proxy plays ("voices").
inline std::string samplerComponents(std::string const& sample, double seconds, std::string const& p = "") {
    return noteVoice(p) + "add @" + p + "patch child_components sampler_resource_component " + p + "sound\nadd @" + p +
           "sound resource single_sample_resource " + p + "a440\n" + singleSample(p + "a440", sample, seconds) +
           "init @" + p + "sound playback_resource @" + p + "a440\ninit @" + p + "patch components_to_execute @" + p +
           "sound\n" + samplePlayerVoices(p);
}

// The same sampler of `voices` voices playing a multisample resource of two zones, each a single-sample
// resource of its own file (root key 69, full keytrack, `seconds` long): keys below `split` play `low` (zone
// "lowZone"), the others `high` ("highZone"). A voice whose notes move across the split changes sample.
inline std::string twoZoneSamplerComponents(std::string const& low, std::string const& high, int split, double seconds,
                                            int voices, std::string const& p = "") {
    auto zone = [&](std::string const& name, std::string const& sample, int lowKey, int highKey) {
        return "add @" + p + "zones zones multisample_zone " + p + name + "\ninit @" + p + name + " low_key " +
               std::to_string(lowKey) + "\ninit @" + p + name + " high_key " + std::to_string(highKey) + "\nadd @" + p +
               name + " resource single_sample_resource " + p + name + "Sample\n" +
               singleSample(p + name + "Sample", sample, seconds);
    };
    return noteVoice(p, voices) + "add @" + p + "patch child_components sampler_resource_component " + p +
           "sound\nadd @" + p + "sound resource multisample_resource " + p + "zones\n" +
           zone("lowZone", low, 0, split - 1) + zone("highZone", high, split, 127) + "init @" + p +
           "sound playback_resource @" + p + "zones\ninit @" + p + "patch components_to_execute @" + p + "sound\n" +
           samplePlayerVoices(p);
}

// The polyphonic note voice and, in each voice, a classic oscillator: a sawtooth at the voice's pitch,
// restarted by its gate ("osc").
inline std::string sawtoothVoices(std::string const& p = "") {
    return noteVoice(p) +
           // Inports: pitch, shape (1 a sawtooth), pulse width (at its end, or a half would sound the
           // sawtooth's second ramp half-way through the period), sub pulse width, sub level, sync, unison
           // detune, unison voices and retrigger.
           "add @" + p + "patch child_components surge_classic_oscillator_atom " + p +
           "osc\n"
           "init @" +
           p + "osc channel_count stereo\n" +
           atomPorts(p + "osc", "in",
                     {"audio_port mono", "audio_port mono", "audio_port mono", "audio_port mono", "audio_port mono",
                      "audio_port mono", "audio_port mono", "integer_port", "note_trigger_port"}) +
           atomPorts(p + "osc", "out", {"audio_port stereo"}) + "init @" + p + "patch components_to_execute @" + p +
           "osc\n" +
           inportConnections(p + "osc",
                             {{p + "voice", 1},
                              {"", 0, 1.0},
                              {"", 0, 0.999},
                              {"", 0, 0.5},
                              {"", 0, 0.0},
                              {"", 0, 0.0},
                              {"", 0, 0.0},
                              {"", 0, 1.0},
                              {p + "voice", 0}},
                             true);
}

// A subtractive instrument's components: the polyphonic note voice; in each voice a classic oscillator (a
// sawtooth at the voice's pitch, restarted by its gate), a four-pole ladder low-pass with its cut-off at
// key 84 (1046.5 Hz), and an AHDSR envelope of the voice's gate (5 ms attack, 50 ms decay to 0.5, 250 ms
// linear release) that sets the filter's level; and the sum of the voices ("voices").
inline std::string subtractiveComponents(std::string const& p = "") {
    return sawtoothVoices(p) +
           // Inports: the signal, the cut-off as a key and the resonance.
           "add @" + p + "patch child_components moog_lpf_atom " + p +
           "filter\n"
           "init @" +
           p + "filter channel_count stereo\n" +
           atomPorts(p + "filter", "in", {"audio_port stereo", "audio_port mono", "audio_port mono"}) +
           atomPorts(p + "filter", "out", {"audio_port stereo"}) + "init @" + p + "patch components_to_execute @" + p +
           "filter\n" + inportConnections(p + "filter", {{p + "osc", 0}, {"", 0, 84.0}, {"", 0, 0.0}}, true) +
           // Inports: the gate, attack time and shape, hold time, decay time and shape, sustain level,
           // release time and shape; outports the envelope and its gate.
           "add @" + p + "patch child_components ahdsr_atom " + p +
           "envelope\n"
           "init @" +
           p + "envelope channel_count mono\n" +
           atomPorts(p + "envelope", "in",
                     {"note_trigger_port", "audio_port mono", "audio_port mono", "audio_port mono", "audio_port mono",
                      "audio_port mono", "audio_port mono", "audio_port mono", "audio_port mono"}) +
           atomPorts(p + "envelope", "out", {"audio_port mono", "boolean_port"}) + "init @" + p +
           "patch components_to_execute @" + p + "envelope\n" +
           inportConnections(p + "envelope",
                             {{p + "voice", 0},
                              {"", 0, 0.005},
                              {"", 0, 0.0},
                              {"", 0, 0.0},
                              {"", 0, 0.05},
                              {"", 0, 0.0},
                              {"", 0, 0.5},
                              {"", 0, 0.25},
                              {"", 0, 0.0}},
                             true) +
           "add @" + p + "patch child_components multiply_atom " + p +
           "amp\n"
           "init @" +
           p +
           "amp channel_count stereo\n"
           "init @" +
           p + "amp second_input_is_scalar true\n" +
           atomPorts(p + "amp", "in", {"audio_port stereo", "audio_port mono"}) +
           atomPorts(p + "amp", "out", {"audio_port stereo"}) + "init @" + p + "patch components_to_execute @" + p +
           "amp\n" + inportConnections(p + "amp", {{p + "filter", 0}, {p + "envelope", 0}}, true) + voiceSum("amp", p);
}

} // namespace enginetest
