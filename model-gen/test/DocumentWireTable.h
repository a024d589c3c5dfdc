// The document model as the application writes it: for every class of a one-track document, its id, its
// parent and its own properties in wire order, written down by hand from the model's description (never
// produced from model-schema/, which is what it checks). Operations are left out: they never travel in a
// tree.
//
// `fill` says what the test tree holds in a member:
// - attributes: empty for a value made up from the member id and the object's place in the stream, else
//   the value as text (an enumeration value's id; a number inside the member's range);
// - one-to-one relationships: empty for none, a class name for a new object of that class, "@name" for a
//   reference to the first object of class "name" written before;
// - lists: the items, comma-separated, each as for a one-to-one relationship.
// A class's `fills` replace the fill of an inherited member for objects of that class and its subclasses;
// scopes (below) replace fills for everything written below one member of one class.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace wiretest {

// One and Many are the two relationship kinds: their fill names objects, with "@" marking one that
// exists already. The other kinds are attributes, whose fill is the value itself as text. Enum is
// kept apart from Int32 although both have whole numbers as fill, because an Enum number must be
// an id the enumeration has, so a made-up one will not do. That is why every Enum row in the table
// carries a fill, such as "2" for oversampling, while many Int32 rows leave it empty.
enum class Kind { Bool, Int32, Int64, Float, Double, String, Uuid, Bytes, Int32Array, Enum, One, Many };

// Rows of the table build this aggregate by position, so the order of the fields is part of the
// table's format: name, id, kind, then an optional fill. {"is_frozen", 5950, K::Bool} stops after
// the kind and gets the empty fill, while {"fft_order", 6572, K::Enum, "16"} sets it. Swapping
// name and fill here would still compile for rows that give both, as they share a type. The two
// texts are plain pointers to string literals: they live as long as the program and need no
// freeing, but == on them compares addresses, so compare them as strings.
struct Member {
    // Class fills and scopes find a member by this text, so a rename has to be carried into their
    // keys as well. Renaming events, for example, touches the fills of note_clip_event_timeline,
    // cue_marker_timeline and float_automation_event_timeline, and two entries of the scopes. A
    // name means something only together with its class: value is a Double in decimal_value_atom,
    // an Int32 in integer_value_atom and a Bool in boolean_value_atom. It may also equal a class
    // name, as the member engine_object of port_observer does, so keep the two kinds of name in
    // separate lookups.
    char const* name;
    // An id identifies a member only within the class that has it, so a lookup needs the class
    // too. 3595 is shared_memory_id, an Int32, in engine_shared_memory_helper, but the
    // relationship engine_analysis_helper in analysis_atom; 169 is hold_milliseconds in both
    // note_led_atom and trigger_led_atom. The reverse holds as well: members of one name have
    // different ids in unrelated classes, such as engine_shared_memory_helper with 3605 in
    // value_atom and 3604 in transport. Where the fill is empty, the id also feeds the made-up
    // value, so changing it changes the expected content and not just the tag.
    int32_t id;
    // The kind decides how the fill has to be read, and it can't be derived from the member's
    // name: enabled is a Bool in note_latch_component but a One in groove and in device, where it
    // holds a value atom of its own. Nor does the fill reveal it, since "@track" stands in a One
    // (engine_object of port_observer) and in a Many (tracks of track_group), which are a single
    // reference and a list with one item.
    Kind kind;
    // Empty means different things by kind: a made-up value for an attribute, no object for a One,
    // no items for a Many. So a String can't be asked to be empty here, and a number or flag that
    // must be zero or off has to say so, as "0" and "false" do in the rendering rows. The
    // fractional fills in the table, such as "0.875" (1/2 + 1/4 + 1/8) or "-6.5", are exact in
    // binary and reach a double without rounding; a value such as 0.1 would not, which matters
    // wherever results are compared exactly.
    char const* fill = "";
};

// The fill that counts for a member of an object is found from the outside in: a scope the object
// is written under, then the fills of the nearest class on the way from the object's class up to
// the root, then the fill in the member's own row. Take value_type, declared with an empty fill in
// value_atom: decimal_value_atom sets it to decimal_value_type, and tempo_value_atom, two levels
// further down, to tempo_value_type. A tempo_value_atom therefore gets tempo_value_type, while a
// crossfade_value_atom, with no fills of its own, gets decimal_value_type.
struct Class {
    // The table is linked by this text alone: parents, fills, "@" references and the keys of the
    // scopes all spell out class names. Renaming a class means changing each of those places too,
    // and the compiler won't notice one that was left behind, because they are all just strings.
    // As with member names, compare the characters and not the pointers.
    char const* name;
    // Class ids and member ids are separate number ranges that overlap: 1245 is the class
    // cyclic_buffer_analysis_component and also the member track_group of mavro_document, and 82
    // is both the class note_clip_event_timeline and the member MIDI_OMNI_source. A map keyed by
    // bare id must not mix the two. The numbers say nothing about the hierarchy either: atom has
    // 233 while its parent component_with_channel_count has 912, so a parent can't be told from
    // its child by the smaller id.
    int32_t id;
    // A name and not an id or pointer, so each step up the hierarchy is a lookup in the table.
    // Walking from vu_meter_atom passes shared_memory_analysis_atom, analysis_atom,
    // component_with_channel_count, component, engine_object and object, where the empty parent
    // ends the walk. Only object has an empty parent, so a misspelled name shows up as a failed
    // lookup and must not be taken for the root. There is one parent for each class, so the walk
    // is a single chain without branches.
    char const* parent; // "" for the model's root object class
    // Holds only what the class adds; an object also carries the members of all its ancestors.
    // vu_meter_atom has an empty list here, yet has seven members: one from object, three from
    // component, one from component_with_channel_count and two from analysis_atom. The order of
    // the list is data and does not follow the ids: in int_observer_atom, value (4828) comes
    // before value_count (4826), and in transport 9681 stands between 4945 and 4947. Sorting the
    // rows, or adding a new member at the end for convenience, would describe a different stream.
    std::vector<Member> members;
    // Keyed by the bare member name, since the class is given by the row; the scopes need
    // "class.member" because they stand outside any class. An entry with empty text is not the
    // same as a missing one: cue_marker_timeline maps engine_shared_memory_helper to "", which
    // takes away the helper that event_timeline would give it. A lookup must therefore test
    // whether the key is present and not whether the text is empty. A row that adds no members but
    // has fills still needs the {} for its members first, as in arrangement_timeline, or the fills
    // would land in the wrong field.
    std::map<std::string, std::string> fills = {};
};

using K = Kind;

// clang-format off
inline std::vector<Class> const& wireClasses() {
    // Parents stand above their subclasses, but fills also name classes further down (transport
    // names tempo_value_atom), so resolve names only once the whole table exists. An "@" reference
    // needs its target written earlier: mavro_document lists engine_hardware_audio_sources before
    // track_group, because each track's source_selector refers to "@engine_hardware_audio_source",
    // and port_observers after it, because they refer to "@track". Fills must not create objects
    // in a circle: sample_reference points back to its simple_file_reference with "@", as a new
    // one would nest without end. Long lists are joined from adjacent literals, so each piece but
    // the last needs its trailing comma.
    static std::vector<Class> const classes = {
        {"object", 10, "", {{"managed_object_ID", 14, K::Int32}}},

        // The spine of engine-backed classes.
        {"engine_object", 28, "object", {}},
        {"component", 97, "engine_object", {
            {"in_ports", 228, K::Many}, {"out_ports", 229, K::Many}, {"settings", 6194, K::One}}},
        {"component_with_channel_count", 912, "component", {{"channel_count", 607, K::Enum, "3"}}},
        {"atom", 233, "component_with_channel_count", {{"oversampling", 608, K::Enum, "2"}}},

        // Analysis helpers.
        {"engine_analysis_helper", 758, "engine_object", {{"should_be_updated_by_engine", 1975, K::Bool}}},
        {"engine_shared_memory_helper", 757, "engine_analysis_helper", {{"shared_memory_id", 3595, K::Int32}}},
        {"analysis_atom", 546, "component_with_channel_count", {
            {"engine_analysis_helper", 3595, K::One, "engine_analysis_helper"},
            {"absolute_delay_relative_to_input", 3371, K::Int32}}},
        {"shared_memory_analysis_atom", 756, "analysis_atom", {},
            {{"engine_analysis_helper", "engine_shared_memory_helper"}}},
        {"vu_meter_atom", 40, "shared_memory_analysis_atom", {}},
        {"led_atom", 253, "shared_memory_analysis_atom", {}},
        {"note_led_atom", 558, "led_atom", {{"hold_milliseconds", 169, K::Float}}},
        {"note_observer_atom", 612, "shared_memory_analysis_atom", {}},
        {"int_observer_atom", 1234, "shared_memory_analysis_atom", {
            {"value", 4828, K::Int32}, {"value_count", 4826, K::Int32, "64"}}},
        {"boolean_observer_atom", 2029, "shared_memory_analysis_atom", {}},
        {"polyphonic_observer_atom", 1815, "atom", {
            {"engine_analysis_helper", 6534, K::One, "engine_shared_memory_helper"},
            {"dimensions", 6533, K::Int32, "3"}}},
        {"scope_observer_component", 1996, "component", {
            {"engine_analysis_helper", 7098, K::One, "engine_shared_memory_helper"}}},
        {"oscilloscope_atom", 1654, "shared_memory_analysis_atom", {
            {"is_frozen", 5950, K::Bool}, {"a_domain", 5982, K::Enum, "7"}, {"b_domain", 5983, K::Enum, "8"}}},
        {"lightweight_oscilloscope_atom", 2072, "shared_memory_analysis_atom", {
            {"signals_count", 10466, K::Int32, "4"}}},
        {"spectrum_readout_component", 1853, "shared_memory_analysis_atom", {{"fft_order", 6572, K::Enum, "16"}}},
        {"spectrum_analyser_component", 1851, "spectrum_readout_component", {
            {"overlap", 6571, K::Double, "0.75"}, {"window_function", 6573, K::Enum, "34"}}},
        {"trigger_led_atom", 70, "led_atom", {{"hold_milliseconds", 169, K::Float}}},
        {"value_led_atom", 189, "led_atom", {}},
        {"gain_change_meter_atom", 556, "value_led_atom", {}},

        // Value types and their items.
        {"value_type", 54, "object", {}},
        {"numeric_value_type", 33, "value_type", {}},
        {"decimal_value_type", 123, "numeric_value_type", {
            {"min", 292, K::Double}, {"max", 293, K::Double}, {"default_value", 891, K::Double},
            {"domain", 294, K::Enum, "2"}, {"engine_domain", 295, K::Enum, "7"},
            {"value_origin", 3014, K::Enum, "2"}, {"pixel_step_size", 1988, K::Double},
            {"unit", 296, K::Enum, "7"}, {"parameter_smoothing", 4433, K::Bool}}},
        {"tempo_value_type", 904, "decimal_value_type", {}},
        {"integer_value_type", 143, "numeric_value_type", {
            {"min", 345, K::Int32}, {"max", 346, K::Int32}, {"default_value", 6956, K::Int32},
            {"value_prefix", 819, K::String}, {"value_postfix", 820, K::String},
            {"value_origin", 4723, K::Enum, "1"}, {"pixel_step_size", 4724, K::Double}}},
        {"indexed_value_type", 155, "value_type", {
            {"items", 393, K::Many, "indexed_value_item,indexed_value_item"}, {"default_value", 6958, K::Int32}}},
        {"indexed_value_item", 258, "object", {{"id", 650, K::Int32}}},
        {"boolean_value_type", 198, "value_type", {{"icon_name", 4755, K::String}, {"default_value", 6957, K::Bool}}},
        {"time_signature_value_type", 275, "value_type", {{"default_value", 7398, K::Int32}}},

        // Value atoms.
        {"control_atom", 147, "atom", {}},
        {"value_atom", 283, "control_atom", {
            {"value_type", 702, K::One}, {"is_manual_override", 1241, K::Bool}, {"has_automation", 2772, K::Bool},
            {"has_track_automation", 704, K::Bool}, {"is_playing_clip_automation", 2001, K::Bool},
            {"is_playing_relative_clip_automation", 5405, K::Bool},
            {"automation_playback_time_alignment_delay", 3370, K::Int32},
            {"modulation_mappings", 3615, K::Many},
            {"engine_shared_memory_helper", 3605, K::One, "engine_shared_memory_helper"},
            {"allow_automation", 7489, K::Bool}}},
        {"numeric_value_atom", 129, "value_atom", {}},
        {"continuous_value_atom", 793, "numeric_value_atom", {}},
        {"decimal_value_atom", 289, "continuous_value_atom", {{"value", 712, K::Double}},
            {{"value_type", "decimal_value_type"}}},
        {"special_decimal_value_atom", 1216, "decimal_value_atom", {}},
        {"discrete_value_atom", 792, "numeric_value_atom", {}},
        {"integer_value_atom", 394, "discrete_value_atom", {{"value", 828, K::Int32}},
            {{"value_type", "integer_value_type"}}},
        {"indexed_value_atom", 180, "discrete_value_atom", {{"value", 457, K::Int32}},
            {{"value_type", "indexed_value_type"}}},
        {"special_indexed_value_atom", 1228, "indexed_value_atom", {}},
        {"boolean_value_atom", 87, "value_atom", {{"value", 210, K::Bool}}, {{"value_type", "boolean_value_type"}}},
        {"special_boolean_value_atom", 1226, "boolean_value_atom", {}},

        // The transport and what it owns.
        {"transport", 215, "component", {
            {"tempo", 529, K::One, "tempo_value_atom"},
            {"time_signature", 530, K::One, "time_signature_value_atom"},
            {"groove", 531, K::One, "groove"},
            {"tonal_space", 532, K::One, "twelve_tone_space"},
            {"current_timeline", 533, K::One},
            {"playback_start_time", 2839, K::Double}, {"playback_start_time_in_seconds", 4945, K::Double},
            {"playback_stop_after_duration", 9681, K::Double}, {"loop_start_time_in_seconds", 4947, K::Double},
            {"is_playing", 536, K::Bool}, {"record", 1088, K::Bool}, {"punch_in", 2101, K::Bool},
            {"punch_out", 2102, K::Bool}, {"write_arranger_automation", 2995, K::Bool},
            {"write_clip_launcher_automation", 3392, K::Bool}, {"automation_write_mode", 2991, K::Enum, "1"},
            {"overdub_when_recording", 3373, K::Bool}, {"overdub_playing_launcher_clips", 3597, K::Bool},
            {"engine_shared_memory_helper", 3604, K::One, "engine_shared_memory_helper"},
            {"queued_arranger_launch_position", 3683, K::Double},
            {"queued_arranger_launch_position_is_quantized", 9733, K::Bool},
            {"pre_roll_on_transport_start", 4864, K::Int32},
            {"crossfade", 5207, K::One, "crossfade_value_atom"},
            {"midi_clock_slave_component", 7051, K::One, "midi_clock_slave_component"},
            {"ableton_link_component", 7133, K::One, "ableton_link_component"}}},
        {"tempo_value_atom", 1217, "special_decimal_value_atom", {}, {{"value_type", "tempo_value_type"}}},
        {"ableton_link_tempo_value_atom", 2064, "special_decimal_value_atom", {}, {{"value_type", "tempo_value_type"}}},
        {"crossfade_value_atom", 1404, "special_decimal_value_atom", {}},
        {"time_signature_value_atom", 2036, "discrete_value_atom", {
            {"value", 7358, K::Int32}, {"numerator", 7367, K::Int32}, {"denominator", 7368, K::Int32},
            {"tick_rate", 7369, K::Int32}, {"start_time", 7331, K::Double}, {"start_measure", 7332, K::Int32},
            {"start_ticks", 7498, K::Int32}, {"display_value", 7376, K::String}},
            {{"value_type", "time_signature_value_type"}}},
        {"groove", 107, "component", {
            {"enabled", 252, K::One, "groove_enabled_value_atom"},
            {"shuffle_rate", 253, K::One, "groove_shuffle_rate_value_atom"},
            {"shuffle_amount", 254, K::One, "groove_shuffle_value_atom"},
            {"accent_rate", 256, K::One, "groove_accent_rate_value_atom"},
            {"accent_amount", 257, K::One, "groove_accent_amount_value_atom"},
            {"accent_phase", 258, K::One, "groove_accent_phase_value_atom"}}},
        {"groove_enabled_value_atom", 1224, "special_boolean_value_atom", {}},
        {"groove_shuffle_rate_value_atom", 1229, "special_indexed_value_atom", {}},
        {"groove_shuffle_value_atom", 1221, "special_decimal_value_atom", {}},
        {"groove_accent_rate_value_atom", 1227, "special_indexed_value_atom", {}},
        {"groove_accent_amount_value_atom", 1222, "special_decimal_value_atom", {}},
        {"groove_accent_phase_value_atom", 1223, "special_decimal_value_atom", {}},
        {"tonal_space", 230, "object", {
            {"root_pitch", 593, K::Double}, {"root_frequency", 594, K::Double},
            {"current_tuning", 595, K::One, "equal_tempered_tuning"}}},
        {"twelve_tone_space", 251, "tonal_space", {}},
        {"tuning", 278, "object", {}},
        {"equal_tempered_tuning", 36, "tuning", {}},
        {"midi_clock_slave_component", 1972, "component", {
            {"selected_engine_source", 7052, K::One}, {"offset_in_milliseconds", 7237, K::Double},
            {"smoothness", 7311, K::Double}}},
        {"ableton_link_component", 2003, "component", {
            {"quantum", 7138, K::Int32}, {"num_peers", 7280, K::Int32},
            {"tempo", 7488, K::One, "ableton_link_tempo_value_atom"}, {"use_star_stop_sync", 10533, K::Bool}}},

        // The document root and its parts.
        {"mavro_document", 46, "component", {
            {"project_dir_path", 922, K::String}, {"transport", 3033, K::One, "transport"},
            {"metronome", 401, K::One, "metronome"}, {"midi_clock_master_components", 6962, K::Many},
            {"midi_timecode_component", 6963, K::One, "midi_timecode_component"},
            {"hardware_controllers", 10753, K::Many, "hardware_controller"},
            {"direct_midi_input_mappings", 10675, K::Many, "direct_midi_input_mappings"},
            {"engine_shared_memory_helper", 3602, K::One, "engine_shared_memory_helper"},
            {"is_processing_rendering_queue", 4122, K::Bool}, {"is_rendering_possible", 4123, K::Bool},
            {"is_playback_possible", 4124, K::Bool}, {"media_manager", 3388, K::One, "media_manager"},
            {"preview_media_manager", 3389, K::One, "media_manager"},
            {"popup_browser_media_manager", 5913, K::One, "media_manager"},
            {"cue_audio_destination", 2745, K::One, "monitoring_audio_destination"}, {"solo_as_cue", 4896, K::Bool},
            {"preview_audio_destination", 2859, K::One, "monitoring_audio_destination"},
            {"monitoring_router", 4489, K::One, "monitoring_router"}, {"post_fader_cue", 10660, K::Bool},
            {"cue_mix", 10661, K::One, "cue_mix_value_atom"}, {"cue_level", 10662, K::One, "volume_value_atom"},
            {"engine_hardware_audio_sources", 4473, K::Many, "engine_hardware_audio_source"},
            {"engine_hardware_audio_destinations", 4474, K::Many, "engine_hardware_audio_destination"},
            {"direct_midi_note_destinations", 4502, K::Many, "direct_midi_note_destination"},
            {"MIDI_OMNI_source", 82, K::One, "omni_note_source"},
            {"computer_keyboard_source", 1367, K::One, "computer_keyboard_source"},
            {"onscreen_keyboard_source", 5634, K::One, "onscreen_keyboard_source"},
            {"track_group", 1245, K::One, "track_group"},
            {"control_script_note_sources", 92, K::Many, "control_script_note_source"},
            {"direct_midi_note_sources", 7092, K::Many, "direct_midi_note_source"},
            {"logged_in_users", 1283, K::Many, "logged_in_user"},
            {"per_user_engine_settings", 2747, K::Many, "per_user_engine_settings"}, {"record_on_scene_launch", 2721, K::Bool},
            {"total_processing_delay", 3020, K::Int32}, {"compensate_latency_for_audio_recording", 4941, K::Bool},
            {"launch_quantization", 3035, K::Enum, "7"}, {"clip_launcher_post_recording_action_time", 6159, K::Double, "8.5"},
            {"clip_launcher_post_recording_action", 6160, K::Enum, "2"},
            {"queued_rendering_tasks", 4085, K::Many, "rendering_task"},
            {"document_state", 4331, K::One, "document_state"}, {"preview_document_state", 4452, K::One, "document_state"},
            {"recorded_file_name_providers", 4717, K::Many, "engine_recorded_file_name_provider"},
            {"cpu_load_buffer", 4867, K::One, "cyclic_buffer_analysis_component"},
            {"is_assigning_preset", 5340, K::Bool}, {"is_assigning_plugin_preset", 5342, K::Bool},
            {"port_observers", 6465, K::Many, "audio_port_observer,event_port_observer,discrete_parameter_port_observer"}, {"engine_shared_memory_name", 7403, K::String},
            {"engine_shared_memory_block_size", 7405, K::Int32}, {"engine_shared_memory_num_initial_blocks", 7406, K::Int32},
            {"elastique_track_count", 9719, K::Int32}, {"elastique_eco_track_count", 9720, K::Int32},
            {"elastique_pro_track_count", 9721, K::Int32}, {"elastique_solo_track_count", 9722, K::Int32}}},
        {"document_state", 877, "engine_object", {
            {"shared_onset_timelines", 4327, K::One, "shared_onset_timelines"}}},
        {"shared_timelines", 876, "engine_object", {{"timelines", 4326, K::Many}}},
        {"shared_onset_timelines", 872, "shared_timelines", {}},
        {"media_manager", 705, "object", {
            {"engine_audio_file_references", 6644, K::Many, "engine_audio_file_reference"},
            {"prime_locations", 4048, K::Many, "sample_reference_prime_location"}}},
        {"sample_reference_prime_location", 839, "object", {
            {"local_playback_path", 4046, K::String}, {"interleaved_block_ranges", 4047, K::Int32Array}}},
        {"engine_audio_file_reference", 1877, "object", {
            {"engine_lookup_id", 6642, K::Int32}, {"local_playback_path", 6643, K::String}}},
        {"engine_recorded_file_name_provider", 1148, "engine_object", {
            {"base_name", 4715, K::String}, {"recording_number", 4716, K::Int32}}},
        {"cyclic_buffer_analysis_component", 1245, "shared_memory_analysis_atom", {
            {"buffer_size", 4865, K::Int32}, {"buffer_type", 4866, K::Enum, "3"}}},
        {"metronome", 179, "component", {
            {"metronome_enabled", 454, K::Bool}, {"level", 455, K::Double, "-6.5"}, {"play_ticks", 456, K::Bool},
            {"output", 2773, K::One, "selectable_audio_source"}, {"time_alignment_delay", 4820, K::Int32}}},
        {"midi_timecode_component", 1951, "component", {
            {"source_to_pull", 6964, K::One, "selectable_note_source"},
            {"selected_engine_destinations", 6965, K::Many},
            {"midi_timecode_rate", 6994, K::Enum, "2"}}},
        {"cue_mix_value_atom", 3511, "special_decimal_value_atom", {}},
        {"volume_value_atom", 1220, "special_decimal_value_atom", {}},
        {"pan_value_atom", 1219, "special_decimal_value_atom", {}},
        {"mute_value_atom", 1230, "special_boolean_value_atom", {}},
        {"crossfade_mode_value_atom", 1405, "special_indexed_value_atom", {}},

        // Buses, sources, destinations and selectors.
        {"io_bus", 267, "engine_object", {{"name", 656, K::String}}},
        {"source_io_bus", 49, "io_bus", {}},
        {"destination_io_bus", 232, "io_bus", {{"sources", 2197, K::Many}}},
        {"audio_source", 83, "source_io_bus", {{"audio_bus_type", 208, K::Enum, "1"}}},
        {"hardware_audio_source", 1108, "audio_source", {}},
        {"engine_hardware_audio_source", 1072, "hardware_audio_source", {
            {"channel_routing", 686, K::Bytes}, {"vu_meter", 10296, K::One, "vu_meter_atom"}}},
        {"selectable_audio_source", 574, "audio_source", {{"absolute_delay_for_recording_compensation", 4950, K::Int32}}},
        {"track_audio_source", 1078, "selectable_audio_source", {}},
        {"track_pre_fader_audio_source", 1077, "track_audio_source", {}},
        {"track_post_fader_audio_source", 1075, "track_audio_source", {}},
        {"track_audio_source_with_compensation_delay", 1734, "track_audio_source", {}},
        {"send_audio_source", 637, "audio_source", {{"track_mixers_to_mute_from", 5970, K::Many}}},
        {"note_source", 265, "source_io_bus", {}},
        {"hardware_note_source", 1974, "note_source", {}},
        {"engine_hardware_note_source", 1261, "hardware_note_source", {}},
        {"direct_midi_note_source", 2053, "engine_hardware_note_source", {
            {"midi_device_name", 7439, K::String}, {"midi_device_index", 7059, K::Int32}}},
        {"selectable_note_source", 871, "note_source", {
            {"midi_channel", 5072, K::Int32, "9"}, {"absolute_delay_for_recording_compensation", 7230, K::Int32}}},
        {"track_note_source", 1328, "selectable_note_source", {}},
        {"track_note_source_with_compensation_delay", 1733, "track_note_source", {}},
        {"omni_note_source", 490, "note_source", {{"note_led", 10297, K::One, "note_led_atom"}}},
        {"computer_keyboard_source", 489, "note_source", {{"note_led", 10298, K::One, "note_led_atom"}}},
        {"onscreen_keyboard_source", 1544, "note_source", {{"note_led", 10299, K::One}}},
        {"audio_destination", 117, "destination_io_bus", {
            {"audio_bus_type", 269, K::Enum, "1"}, {"unconnected_value", 7193, K::Double}}},
        {"track_audio_destination", 16, "audio_destination", {}},
        {"hardware_audio_destination", 262, "audio_destination", {}},
        {"engine_hardware_audio_destination", 1020, "hardware_audio_destination", {
            {"channel_routing", 653, K::Bytes}, {"should_be_used_for_cue_and_preview", 4524, K::Bool}}},
        {"monitoring_audio_destination", 639, "audio_destination", {}},
        {"monitoring_router_audio_destination", 1057, "audio_destination", {}},
        {"note_destination", 59, "destination_io_bus", {}},
        {"track_note_destination", 1325, "note_destination", {}},
        {"hardware_note_destination", 170, "note_destination", {}},
        {"engine_hardware_note_destination", 1096, "hardware_note_destination", {}},
        {"direct_midi_note_destination", 2055, "engine_hardware_note_destination", {
            {"midi_device_name", 7441, K::String}, {"midi_device_index", 7442, K::Int32}}},
        {"io_bus_selector", 575, "engine_object", {}},
        {"source_selector", 576, "io_bus_selector", {
            {"engine_source", 4501, K::One, "@engine_hardware_audio_source"},
            {"compensation_delay", 6399, K::Int32}, {"should_compensate_delay", 7160, K::Bool}}},
        {"monitoring_router", 1058, "engine_object", {
            {"destination", 4488, K::One, "monitoring_router_audio_destination"},
            {"source_to_pull", 4490, K::One, "send_audio_source"},
            {"solo_as_cue", 4669, K::Bool}, {"mono_preview", 4670, K::Bool}}},

        // Tracks.
        {"channel", 661, "component", {
            {"displayed_title", 2184, K::String}, {"active", 4992, K::Bool},
            {"compensation_latency_in_samples", 5317, K::Int32}, {"filter_note_channel", 9941, K::Int32, "7"},
            {"override_note_channel", 9942, K::Int32, "-1"}}},
        {"track_or_track_group", 478, "channel", {{"track_id", 2641, K::Uuid}}},
        {"track_group", 477, "track_or_track_group", {
            {"owned_main_tracks", 2731, K::Many, "track"}, {"owned_effect_tracks", 3002, K::Many},
            {"master_track", 1248, K::One, "track"}, {"tracks", 1249, K::Many, "@track"},
            {"master_arrangement", 88, K::One, "arrangement_timeline"},
            {"is_instrument_note_editor_layer", 5522, K::Bool}, {"is_audio_note_editor_layer", 5523, K::Bool}}},
        {"track", 144, "track_or_track_group", {
            {"is_frozen", 6816, K::Bool}, {"track_type", 2343, K::Enum, "1"},
            {"timeline", 349, K::One, "track_timeline"}, {"track_source", 2198, K::One, "source_selector"},
            {"automation_lanes", 1210, K::Many, "permanent_automation_lane"}, {"matrix_slots", 350, K::One, "matrix_track_slots"},
            {"active_matrix_clip", 351, K::One, "@instrument_note_clip_event"}, {"queued_matrix_clip", 6732, K::One},
            {"queued_matrix_action", 352, K::One}, {"is_arrangement_active", 353, K::Bool},
            {"device_chain", 356, K::One, "device_chain"}, {"mixer", 357, K::One, "track_mixer_module"},
            {"input_summation_point", 361, K::One, "track_audio_destination"},
            {"controller_note_destination", 10626, K::One, "track_note_destination"},
            {"note_destination", 5063, K::One, "track_note_destination"},
            {"pre_fader_source", 2195, K::One, "track_pre_fader_audio_source"},
            {"post_fader_source", 2196, K::One, "track_post_fader_audio_source"},
            {"post_fader_source_with_delay", 6297, K::One, "track_audio_source_with_compensation_delay"},
            {"post_fx_note_source", 5065, K::One, "track_note_source"},
            {"post_fx_note_source_with_delay", 6298, K::One, "track_note_source_with_compensation_delay"},
            {"arm", 242, K::Bool}, {"monitor", 2726, K::Bool}, {"auto_monitor", 2727, K::Bool},
            {"track_recorder", 1087, K::One, "track_recorder"},
            {"preview_note_player", 1769, K::One, "preview_note_player"},
            {"prerequisite_tracks", 2055, K::Many}, {"note_observer", 2431, K::One, "note_observer_atom"},
            {"midi_parameter_container", 3069, K::One, "midi_parameter_container"},
            {"convert_pitch_bend_to_pitch_expressions", 3070, K::Bool}, {"pitch_bend_range_up", 4803, K::Int32, "12"},
            {"pitch_bend_range_down", 4804, K::Int32, "-7"}, {"transport", 400, K::One},
            {"default_note_length", 4980, K::Double}, {"default_note_on_velocity", 4981, K::Double},
            {"delay_at_input_relative_to_sequencer", 5320, K::Int32}, {"track_sequencer_delay", 7537, K::Int32},
            {"note_output_compensation_delay", 5326, K::Int32},
            {"note_output_trigger_led", 7189, K::One, "note_led_atom"},
            {"source_vu_meter", 5372, K::One, "vu_meter_atom"}, {"track_feedback", 10357, K::One, "track_feedback"}}},
        {"track_feedback", 3456, "shared_memory_analysis_atom", {}},
        {"slots_or_scenes", 624, "engine_object", {}},
        {"matrix_track_slots", 30, "slots_or_scenes", {{"slots", 561, K::Many, "matrix_slot,matrix_slot"}}},
        {"slot_or_scene", 623, "engine_object", {}},
        {"matrix_slot", 227, "slot_or_scene", {
            {"clip", 576, K::One, "instrument_note_clip_event"}, {"is_previewing_clip_deletion", 5927, K::Bool},
            {"is_recording_queued", 1106, K::Bool}, {"has_stop_button", 3021, K::Bool}}},
        {"device_chain", 138, "component", {
            {"devices", 324, K::Many, "native_device"}, {"playback_devices", 5440, K::Many, "@native_device"}, {"device_chain_preview_session", 5442, K::One, "device_chain_insert_preview_session"},
            {"input_meter", 2030, K::One, "device_chain_meter"}, {"observe_input_events", 966, K::Bool},
            {"preview_note_player", 1815, K::One, "preview_note_player"},
            {"position_of_first_instrument", 4129, K::Int32},
            {"pre_fx_audio_output_source", 4130, K::One, "selectable_audio_source"}}},
        {"device_chain_meter", 559, "component", {
            {"vu_meter", 2027, K::One, "vu_meter_atom"}, {"note_trigger_led", 2028, K::One, "note_led_atom"}}},
        {"preview_note_player", 513, "component", {}},
        {"mixer_module", 568, "component", {
            {"volume", 420, K::One, "volume_value_atom"}, {"pan", 421, K::One, "pan_value_atom"},
            {"mute", 422, K::One, "mute_value_atom"}, {"vu_meter", 423, K::One, "vu_meter_atom"},
            {"solo", 424, K::Bool}, {"muted_by_solo_in_place", 4659, K::Bool}, {"sends", 165, K::Many},
            {"output_alignment_compensation_delay", 3355, K::Int32}}},
        {"track_mixer_module", 171, "mixer_module", {{"crossfade_mode", 5206, K::One, "crossfade_mode_value_atom"}}},
        {"clip_recorder", 470, "component", {}},
        {"track_recorder", 468, "clip_recorder", {
            {"recorded_file_name_provider", 4718, K::One}}},
        {"midi_parameter_container", 677, "component", {{"parameters", 3068, K::Many, "midi_parameter_atom"}}},

        // Timelines, markers and clips.
        {"timeline", 207, "engine_object", {{"time_format", 509, K::Enum, "1"}}},
        {"top_level_timeline", 235, "timeline", {{"cue_marker_timeline", 2447, K::One}}},
        {"arrangement_timeline", 121, "top_level_timeline", {},
            {{"cue_marker_timeline", "arrangement_cue_marker_timeline"}}},
        {"track_timeline", 225, "timeline", {
            {"title", 566, K::String}, {"clip_timeline", 568, K::One, "note_clip_event_timeline"},
            {"automation_timelines", 569, K::Many, "arrangement_automation_timeline"}}},
        {"event_timeline", 221, "timeline", {
            {"events", 543, K::Many}, {"engine_shared_memory_helper", 3603, K::One, "engine_shared_memory_helper"}}},
        {"enduring_event_timeline", 248, "event_timeline", {}},
        {"note_or_clip_event_timeline", 244, "enduring_event_timeline", {}},
        {"clip_event_timeline", 22, "note_or_clip_event_timeline", {}},
        {"note_clip_event_timeline", 82, "clip_event_timeline", {}, {{"events", "audio_note_clip_event"}}},
        {"cue_marker_timeline", 619, "event_timeline", {
            {"is_loop_enabled", 2449, K::Bool}, {"loop_region", 2450, K::One, "loop_region"}},
            {{"events", "titled_cue_marker,titled_cue_marker"}, {"engine_shared_memory_helper", ""}}},
        {"arrangement_cue_marker_timeline", 618, "cue_marker_timeline", {}},
        {"clip_cue_marker_timeline", 615, "cue_marker_timeline", {
            {"start_marker", 2444, K::One, "start_marker"}, {"stop_marker", 2445, K::One, "stop_marker"}}},
        {"clip_content_timeline", 104, "top_level_timeline", {
            {"absolute_automation_timelines", 1181, K::Many}, {"additive_automation_timelines", 2988, K::Many},
            {"multiplicative_automation_timelines", 2989, K::Many}, {"shuffle", 641, K::Bool},
            {"accent", 2368, K::Double, "-0.25"}, {"time_signature", 7499, K::Int32}},
            {{"cue_marker_timeline", "clip_cue_marker_timeline"}}},
        {"note_clip_content_timeline", 76, "clip_content_timeline", {
            {"engine_playback_events", 6639, K::Bytes},
            {"engine_shared_memory_helper", 6640, K::One, "engine_shared_memory_helper"}}},
        {"audio_note_clip_content_timeline", 261, "note_clip_content_timeline", {{"loop_fade_time", 7510, K::Double}}},
        {"temporal_event", 274, "engine_object", {{"time", 687, K::Double}}},
        {"enduring_event", 25, "temporal_event", {{"duration", 38, K::Double}}},
        {"cue_marker", 620, "temporal_event", {}},
        {"start_marker", 617, "cue_marker", {}},
        {"stop_marker", 616, "cue_marker", {}},
        {"launch_marker", 770, "cue_marker", {}},
        {"titled_cue_marker", 614, "launch_marker", {{"name", 2443, K::String}}},
        {"loop_region", 88, "enduring_event", {}},
        {"note_or_clip_event", 255, "enduring_event", {
            {"content_timeline", 648, K::One}, {"original_event", 2704, K::One}}},
        {"clip_event", 252, "note_or_clip_event", {
            {"name", 646, K::String}, {"should_use_track_color", 1861, K::Bool}, {"follow_action", 1186, K::Enum, "3"},
            {"use_loop_start_as_quantization_reference", 3041, K::Bool}, {"follow_action_delay", 1187, K::Double},
            {"launch_mode", 10309, K::Enum, "2"}, {"launch_quantization", 2379, K::Enum, "4"}}},
        {"note_clip_event", 208, "clip_event", {
            {"engine_clip_fade_events", 6669, K::Bytes}, {"BPM", 5897, K::Double}, {"keywords", 2958, K::String}}},
        {"audio_note_clip_event", 238, "note_clip_event", {
            {"fade_in_time", 6471, K::Double}, {"fade_out_time", 6472, K::Double},
            {"fade_in_center_gain", 6653, K::Double}, {"fade_out_center_gain", 6654, K::Double},
            {"fade_in_curve_exponent", 6712, K::Double}, {"fade_out_curve_exponent", 6713, K::Double},
            {"fade_in_shape", 6655, K::Enum, "1"}, {"fade_out_shape", 6656, K::Enum, "1"}},
            {{"content_timeline", "audio_note_clip_content_timeline"}}},


        // Further parts of a document: note sources of control scripts, port observers, users, automation.
        {"control_script_note_source", 205, "engine_hardware_note_source", {
            {"control_surface_note_input_id", 4294, K::Int32}, {"note_led", 10301, K::One, "note_led_atom"},
            {"note_latch", 10696, K::One, "note_latch_component"},
            {"arpeggiator", 10604, K::One, "note_source_arpeggiator_component"},
            {"include_in_all_inputs", 10624, K::Bool}}},
        {"note_latch_component", 3516, "component", {
            {"enabled", 10691, K::Bool}, {"mode", 10692, K::Enum, "2"}, {"notes_on", 10693, K::Int32},
            {"velocity_threshold", 10694, K::Int32}, {"is_mono", 10695, K::Bool},
            {"engine_analysis_helper", 10698, K::One, "engine_shared_memory_helper"}}},
        {"note_source_arpeggiator_component", 3497, "component", {
            {"enabled", 10605, K::Bool}, {"is_free_running", 10688, K::Bool}, {"mode", 10689, K::Enum, "7"},
            {"octaves", 10690, K::Int32}, {"shuffle", 10607, K::Bool}, {"rate", 10606, K::Double},
            {"gate_length", 10609, K::Double}, {"use_pressure_to_velocity", 10611, K::Bool}}},
        {"port_observer", 1787, "engine_object", {
            {"engine_object", 6459, K::One, "@track"}, {"port_index", 6460, K::Int32},
            {"engine_shared_memory_helper", 6461, K::One, "engine_shared_memory_helper"}}},
        {"audio_port_observer", 1789, "port_observer", {}},
        {"event_port_observer", 1790, "port_observer", {}},
        {"discrete_parameter_port_observer", 1788, "port_observer", {}},
        {"logged_in_user", 480, "object", {
            {"user_name", 1285, K::String}, {"user_id", 2750, K::Int32}, {"machine_id", 1286, K::String},
            {"machine_name", 1294, K::String}, {"machine_ip", 1288, K::String}, {"port", 1287, K::Int32}}},
        {"per_user_engine_settings", 640, "component", {
            {"user_name", 2748, K::String}, {"file_preview_players", 9704, K::Many, "file_preview_player"}}},
        {"file_preview_player", 642, "component", {
            {"is_shown", 10475, K::Bool}, {"preview_track_group", 2749, K::One, "preview_track_group"},
            {"preview_transport", 2854, K::One, "preview_transport"}}},
        {"preview_track_group", 641, "track_group", {}},
        {"preview_transport", 659, "component", {
            {"use_document_transport", 2858, K::Bool}, {"transport", 3034, K::One, "transport"}}},
        {"midi_parameter_atom", 676, "continuous_value_atom", {
            {"midi_value_type", 3064, K::Enum, "2"}, {"midi_channel", 9989, K::Int32, "5"},
            {"type_parameter", 3065, K::Int32}, {"interpolated", 9990, K::Bool}},
            {{"value_type", "decimal_value_type"}}},
        {"automation_lane", 271, "engine_object", {{"value_atom", 2208, K::One}}},
        {"permanent_automation_lane", 573, "automation_lane", {
            {"is_enabled", 1260, K::Bool},
            {"arrangement_track_automation_timeline", 1214, K::One, "@arrangement_automation_timeline"}}},
        {"automation_timeline", 472, "timeline", {
            {"value_atom", 2002, K::One}, {"automation_event_timeline", 1166, K::One, "float_automation_event_timeline"},
            {"is_enabled", 1206, K::Bool}}},
        {"arrangement_automation_timeline", 290, "automation_timeline", {}},
        {"value_event_timeline", 698, "event_timeline", {}},
        {"automation_event_timeline", 75, "value_event_timeline", {}},
        {"float_automation_event_timeline", 110, "automation_event_timeline", {},
            {{"events", "decimal_value_event,decimal_value_event"}, {"engine_shared_memory_helper", ""}}},
        {"value_event", 156, "temporal_event", {{"original_event", 3011, K::One}, {"preview_index", 3133, K::Int32}}},
        {"decimal_value_event", 264, "value_event", {
            {"value", 655, K::Double}, {"curvature", 2982, K::Double, "0.5"}}},
        {"instrument_note_clip_event", 71, "note_clip_event", {},
            {{"content_timeline", "instrument_note_clip_content_timeline"}}},
        {"instrument_note_clip_content_timeline", 191, "note_clip_content_timeline", {}},


        // Hardware controllers and the direct MIDI input mappings that drive their controls.
        {"hardware_controller", 3570, "engine_object", {
            {"hardware_controls", 10777, K::Many,
             "relative_hardware_control,absolute_hardware_control,button_hardware_control"}}},
        {"hardware_control", 3553, "engine_object", {}},
        {"continuous_hardware_control", 3572, "hardware_control", {{"parameter_mappings", 10752, K::Many}}},
        {"relative_hardware_control", 3554, "continuous_hardware_control", {
            {"sensitivity", 10760, K::Double}, {"step_size", 10864, K::Double}},
            {{"parameter_mappings", "relative_hardware_control_parameter_mapping"}}},
        {"absolute_hardware_control", 3555, "continuous_hardware_control", {
            {"value", 10750, K::Double, "0.75"}, {"should_take_over_immediately", 10778, K::Bool}},
            {{"parameter_mappings", "absolute_hardware_control_parameter_mapping"}}},
        {"button_hardware_control", 3571, "hardware_control", {}},
        {"hardware_control_parameter_mapping", 3556, "engine_object", {
            {"parameter", 10672, K::One, "@tempo_value_atom"}, {"min_normalized_value", 10673, K::Double, "0.125"},
            {"max_normalized_value", 10674, K::Double, "0.875"}}},
        {"relative_hardware_control_parameter_mapping", 3578, "hardware_control_parameter_mapping", {
            {"sensitivity", 10792, K::Double}}},
        {"absolute_hardware_control_parameter_mapping", 3557, "hardware_control_parameter_mapping", {
            {"has_been_caught", 10754, K::Bool}}},
        {"direct_midi_input_mappings", 3512, "engine_object", {
            {"midi_input_id", 10670, K::Int32},
            {"mappings", 10671, K::Many,
             "direct_midi_hardware_control_touch_or_release_mapping,"
             "direct_midi_absolute_hardware_control_set_value_to_mapping,"
             "direct_midi_button_pressed_or_released_mapping,"
             "direct_midi_relative_hardware_control_adjust_value_mapping,"
             "direct_midi_absolute_hardware_control_adjustment_mapping,"
             "direct_midi_button_pressed_or_released_with_pressure_mapping,"
             "direct_midi_relative_hardware_control_signed_bit_adjustment_mapping,"
             "direct_midi_relative_hardware_control_2s_complement_adjustment_mapping"}}},
        {"direct_midi_input_mapping", 3513, "object", {{"hardware_control", 10786, K::One, "@relative_hardware_control"}}},
        {"direct_midi_event_mapping", 3551, "direct_midi_input_mapping", {{"event_matcher_index", 10773, K::Int32}}},
        {"direct_midi_hardware_control_touch_or_release_mapping", 3552, "direct_midi_event_mapping", {
            {"is_touch", 10742, K::Bool}}},
        {"direct_midi_absolute_hardware_control_set_value_to_mapping", 3559, "direct_midi_event_mapping", {
            {"value_to_set", 10765, K::Double, "0.5"}}, {{"hardware_control", "@absolute_hardware_control"}}},
        {"direct_midi_button_pressed_or_released_mapping", 3577, "direct_midi_event_mapping", {
            {"is_press", 10787, K::Bool}}, {{"hardware_control", "@button_hardware_control"}}},
        {"direct_midi_relative_hardware_control_adjust_value_mapping", 3581, "direct_midi_event_mapping", {
            {"adjustment", 10802, K::Double}}},
        {"direct_midi_hardware_control_adjustment_mapping", 3560, "direct_midi_input_mapping", {
            {"midi_event_value_matcher", 10784, K::One, "single_midi_event_value_matcher"}}},
        {"direct_midi_absolute_hardware_control_adjustment_mapping", 3558, "direct_midi_hardware_control_adjustment_mapping",
            {}, {{"hardware_control", "@absolute_hardware_control"}}},
        {"direct_midi_button_pressed_or_released_with_pressure_mapping", 3614, "direct_midi_hardware_control_adjustment_mapping",
            {{"is_press", 10838, K::Bool}}, {{"hardware_control", "@button_hardware_control"}}},
        {"direct_midi_relative_hardware_control_adjustment_mapping", 3561, "direct_midi_hardware_control_adjustment_mapping",
            {{"num_steps_for_one_rotation", 10869, K::Int32}}},
        {"direct_midi_relative_hardware_control_signed_bit_adjustment_mapping", 3562,
            "direct_midi_relative_hardware_control_adjustment_mapping", {},
            {{"midi_event_value_matcher", "sequenced_midi_event_value_matcher"}}},
        {"direct_midi_relative_hardware_control_2s_complement_adjustment_mapping", 3565,
            "direct_midi_relative_hardware_control_adjustment_mapping", {}},
        {"midi_event_value_matcher", 3573, "object", {}},
        {"single_midi_event_value_matcher", 3574, "midi_event_value_matcher", {
            {"event_matcher_index", 10756, K::Int32}, {"value_expression_index", 10758, K::Int32},
            {"value_bit_count", 10776, K::Int32}}},
        {"sequenced_midi_event_value_matcher", 3575, "midi_event_value_matcher", {
            {"first_value_matcher", 10781, K::One, "single_midi_event_value_matcher"},
            {"second_value_matcher", 10782, K::One, "single_midi_event_value_matcher"},
            {"are_most_significant_bit_in_first_event", 10783, K::Bool}}},



        // Devices (the device contents, a generic module, are left out of the tree).
        {"abstract_device", 1738, "component", {{"device_contents", 406, K::One}}},
        {"device", 419, "abstract_device", {
            {"human_friendly_path", 7582, K::String}, {"enabled", 405, K::One, "device_enabled_value_atom"},
            {"is_frozen", 6815, K::Bool}, {"modulator_grid", 6727, K::One, "modulator_grid"},
            {"device_type", 895, K::Enum, "2"}, {"output_meter", 2031, K::One, "device_chain_meter"},
            {"has_note_input", 2107, K::Bool}, {"has_note_output", 2108, K::Bool}, {"has_audio_input", 2109, K::Bool},
            {"has_audio_output", 2110, K::Bool}, {"suggest_for_note_input", 4848, K::Bool},
            {"suggest_for_audio_input", 4849, K::Bool}, {"device_contents_delay", 3358, K::Int32},
            {"effective_active", 5343, K::Bool},
            {"device_output_source", 5044, K::One, "engine_device_audio_source"},
            {"device_note_output_source", 5655, K::One, "engine_device_note_source"},
            {"engine_shared_memory_helper", 5401, K::One, "engine_shared_memory_helper"}}},
        {"native_device", 163, "device", {}},
        {"preview_session", 1658, "object", {}},
        {"device_chain_preview_session", 1483, "preview_session", {
            {"preview_playback_device", 5441, K::One, "native_device"}}},
        {"device_chain_insert_preview_session", 1486, "device_chain_preview_session", {{"insert_index", 5449, K::Int32}}},
        {"device_enabled_value_atom", 1497, "special_boolean_value_atom", {}},
        {"engine_device_audio_source", 1316, "selectable_audio_source", {}},
        {"engine_device_note_source", 1380, "selectable_note_source", {}},
        {"auxiliary_device_grid", 1888, "component", {
            {"has_auxiliary_devices", 6729, K::Bool}, {"auxiliary_devices", 6428, K::Many},
            {"playback_auxiliary_devices", 6633, K::Many}, {"preview_insert_auxiliary_devices", 6723, K::Many}}},
        {"modulator_grid", 1886, "auxiliary_device_grid", {{"preview_session", 6627, K::One}}},

        // Mapping actions of controller buttons and knobs.
        {"mapping_action", 1595, "object", {}},
        {"button_mapping_action", 1597, "mapping_action", {}},
        {"knob_mapping_action", 1598, "mapping_action", {}},
        {"invoke_operation_mapping_action", 1602, "button_mapping_action", {{"operation_id_to_invoke", 5698, K::Int32}}},
        {"set_attribute_to_value_mapping_action", 1604, "button_mapping_action", {
            {"attribute_id", 5744, K::Int32}, {"value_type", 5745, K::One}}},
        {"set_numeric_attribute_to_value_mapping_action", 1625, "set_attribute_to_value_mapping_action", {}},
        {"set_int32_attribute_to_value_mapping_action", 1607, "set_numeric_attribute_to_value_mapping_action", {
            {"value", 5750, K::Int32}}, {{"value_type", "integer_value_type"}}},
        {"set_double_attribute_to_value_mapping_action", 1609, "set_numeric_attribute_to_value_mapping_action", {
            {"value", 5752, K::Double}}, {{"value_type", "decimal_value_type"}}},
        {"set_bool_attribute_to_value_mapping_action", 1608, "set_attribute_to_value_mapping_action", {}},
        {"set_indexed_attribute_to_value_mapping_action", 1626, "set_attribute_to_value_mapping_action", {
            {"value", 5846, K::Int32}}, {{"value_type", "indexed_value_type"}}},
        {"set_attribute_to_knob_value_mapping_action", 1606, "knob_mapping_action", {
            {"attribute_id", 5748, K::Int32}, {"value_type", 5749, K::One},
            {"relative_adjustment_scale", 5767, K::Double, "-2.5"}, {"hardware_control_parameter_mappings", 10862, K::Many}}},
        {"set_numeric_attribute_to_knob_value_mapping_action", 1605, "set_attribute_to_knob_value_mapping_action", {
            {"min_value", 5746, K::Double}, {"max_value", 5747, K::Double}}},
        {"set_enum_attribute_to_knob_value_mapping_action", 1627, "set_attribute_to_knob_value_mapping_action", {
            {"min_id", 5847, K::Int32}, {"max_id", 5848, K::Int32}}, {{"value_type", "indexed_value_type"}}},
        {"set_bool_attribute_to_knob_value_mapping_action", 1664, "set_attribute_to_knob_value_mapping_action", {
            {"range_defines_on_state", 6095, K::Bool}, {"min_value", 6096, K::Double, "0.25"},
            {"max_value", 6097, K::Double, "0.75"}}, {{"value_type", "boolean_value_type"}}},

        // File and sample references.
        {"file_reference", 19, "object", {}},
        {"simple_file_reference", 1191, "file_reference", {{"file_item_reference", 4765, K::One, "sample_reference"}}},
        {"file_item_reference", 1192, "object", {
            {"name", 4767, K::String}, {"file_reference", 4766, K::One, "@simple_file_reference"}}},
        {"sample_reference", 1193, "file_item_reference", {
            {"local_playback_path", 152, K::String}, {"is_being_prepared_for_playback", 4792, K::Bool},
            {"playback_error_message", 4793, K::String}, {"engine_lookup_id", 6641, K::Int32},
            {"is_wavetable", 10655, K::Bool}}},
        {"sample_reference_handle", 475, "object", {{"sample_reference", 1204, K::One, "sample_reference"}}},

        // Rendering.
        {"rendering_task", 841, "object", {
            {"sub_tasks", 4072, K::Many, "audio_rendering_sub_task"}, {"start_beat_time", 4073, K::Double, "0"},
            {"end_beat_time", 4074, K::Double, "8"}, {"bit_depth", 4075, K::Enum, "1"}, {"dither", 4076, K::Bool},
            {"is_currently_rendering", 4125, K::Bool},
            {"engine_shared_memory_helper", 4522, K::One, "engine_shared_memory_helper"},
            {"real_time", 7096, K::Bool, "false"}}},
        {"rendering_sub_task", 842, "object", {
            {"source_object", 4079, K::One, "@engine_hardware_audio_destination"}, {"output_index", 4084, K::Int32, "0"}}},
        {"audio_rendering_sub_task", 843, "rendering_sub_task", {
            {"output_file", 4080, K::String, "bounce.wav"}, {"streamed_data_receiver_id", 7317, K::Int32, "0"},
            {"output_latency", 4949, K::Int32, "0"}, {"error_simulation_mode", 9699, K::Int32, "0"}}},

        // Values with their value types, and the trigger atom of modular devices.
        {"string_value_type", 284, "value_type", {}},
        {"value", 240, "object", {{"value_type", 619, K::One}}},
        {"numeric_value", 100, "value", {}},
        {"string_value", 119, "value", {{"value", 271, K::String}}, {{"value_type", "string_value_type"}}},
        {"integer_value", 77, "numeric_value", {{"value", 194, K::Int32}}, {{"value_type", "integer_value_type"}}},
        {"trigger_atom", 239, "control_atom", {{"trigger_toggle", 617, K::Bool}}},
    };
    // The table is built on the first call, and later calls return the same object; as a static of
    // an inline function it is shared by all source files that include this header. Nothing can
    // change the vector afterwards, so pointers and references to its classes and members stay
    // valid until the program's statics are destroyed, and an index by name or id may keep them
    // without copying rows. The fills are reached through a const object, so read them with find,
    // count or at, because operator[] does not compile on a const map.
    return classes;
}
// clang-format on

// Fills that hold for everything written below one member ("class.member"), keyed "class.member" as the
// class fills are: the master track plays no clip; a handle's sample names no file of its own; a file
// preview player's track group holds its master track alone.
inline std::map<std::string, std::map<std::string, std::string>> const& wireScopes() {
    // The outer key is the member being entered, the inner keys the fills it replaces at any depth
    // below. Under track_group.master_track the path runs through track.timeline and
    // track_timeline.clip_timeline to note_clip_event_timeline.events, which becomes empty instead
    // of "audio_note_clip_event". Keys name the class whose row holds the fill, not the object's
    // class: a preview_track_group is covered by track_group.tracks. That list has to be emptied
    // along with owned_main_tracks, or "@track" would pick the document's first track, outside the
    // preview group. A lone sample_reference_handle has no simple_file_reference before it, so its
    // sample's "@simple_file_reference" is emptied too.
    static std::map<std::string, std::map<std::string, std::string>> const scopes = {
        {"track_group.master_track", {{"note_clip_event_timeline.events", ""}}},
        {"sample_reference_handle.sample_reference", {{"file_item_reference.file_reference", ""}}},
        {"file_preview_player.preview_track_group",
         {{"track_group.owned_main_tracks", ""}, {"track_group.tracks", ""}, {"note_clip_event_timeline.events", ""}}},
    };
    // Like the class table, this is one constant object for the whole program, built on first use,
    // so references into it may be kept. Most members open no scope, so a missing outer key is the
    // normal case and means that the fills already in force go on unchanged. When a key is found,
    // an inner entry with empty text is a real replacement, by none or by an empty list, just as
    // in a class's fills. A scope ends with the member that opened it: the tracks in
    // owned_main_tracks keep their audio clip although the master track beside them has none.
    return scopes;
}

} // namespace wiretest
