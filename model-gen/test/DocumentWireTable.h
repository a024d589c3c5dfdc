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
// A class's `fills` replace the fill of an inherited member for objects of that class and its subclasses.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace wiretest {

enum class Kind { Bool, Int32, Int64, Float, Double, String, Uuid, Enum, One, Many };

struct Member {
    char const* name;
    int32_t id;
    Kind kind;
    char const* fill = "";
};

struct Class {
    char const* name;
    int32_t id;
    char const* parent; // "" for the model's root object class
    std::vector<Member> members;
    std::map<std::string, std::string> fills = {};
};

using K = Kind;

// clang-format off
inline std::vector<Class> const& wireClasses() {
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
    };
    return classes;
}
// clang-format on

} // namespace wiretest
