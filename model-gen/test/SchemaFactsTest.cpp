// Facts of classes that one area owns and others rely on: enumeration value classes and the listed
// enumerations, member ids, kinds, flags and defaults of device, hardware, timeline, document, preference
// and atom classes, the fixed members that refuse the application's change, and the classes that two
// areas describe, each held to both descriptions. The expected lines are written out by hand in the form
// of the registry listing (pindra/protocol/test/RegistryListing.h), never produced from the schema.
#include "base/core/UUID.h"
#include "model-gen/mavro_common_atoms/MonoMode.h"
#include "model-gen/mavro_common_atoms/MultiplexerAtomBase.h"
#include "model-gen/mavro_common_atoms/MultiplexerAtomClass.h"
#include "model-gen/mavro_common_atoms/MuteAtomClass.h"
#include "model-gen/mavro_common_atoms/OutOfBoundsMode.h"
#include "model-gen/mavro_common_atoms/PlaceholderDelayUnit.h"
#include "model-gen/mavro_common_atoms/PolyphonyMode.h"
#include "model-gen/mavro_common_atoms/SvfFilterResonanceMode.h"
#include "model-gen/mavro_core/AbsoluteHardwareControlParameterMappingClass.h"
#include "model-gen/mavro_core/AssignedControllerBase.h"
#include "model-gen/mavro_core/AssignedControllerClass.h"
#include "model-gen/mavro_core/AutoSuspendMode.h"
#include "model-gen/mavro_core/AutomationInterpolationMode.h"
#include "model-gen/mavro_core/AutomationMode.h"
#include "model-gen/mavro_core/CrossfadeMode.h"
#include "model-gen/mavro_core/DecimalValueTypeClass.h"
#include "model-gen/mavro_core/DeviceChainInsertPreviewSessionClass.h"
#include "model-gen/mavro_core/DeviceColorTint.h"
#include "model-gen/mavro_core/FftOrder.h"
#include "model-gen/mavro_core/KnobUiItemClass.h"
#include "model-gen/mavro_core/LabelUiItemBase.h"
#include "model-gen/mavro_core/LabelUiItemClass.h"
#include "model-gen/mavro_core/LaunchMode.h"
#include "model-gen/mavro_core/LaunchQuantization.h"
#include "model-gen/mavro_core/LoggedInUserClass.h"
#include "model-gen/mavro_core/LoopMode.h"
#include "model-gen/mavro_core/NoteLatchMode.h"
#include "model-gen/mavro_core/Oversampling.h"
#include "model-gen/mavro_core/PitchGridSnapMode.h"
#include "model-gen/mavro_core/QuantizeGridSubdivision.h"
#include "model-gen/mavro_core/SampleBitDepth.h"
#include "model-gen/mavro_core/SetNumericAttributeToKnobValueMappingActionBase.h"
#include "model-gen/mavro_core/SetNumericAttributeToKnobValueMappingActionClass.h"
#include "model-gen/mavro_core/TransientRate.h"
#include "model-gen/mavro_core/UiGridBase.h"
#include "model-gen/mavro_core/UiGridClass.h"
#include "model-gen/mavro_core/UiItemBase.h"
#include "model-gen/mavro_core/ValueTypeBase.h"
#include "model-gen/mavro_core/Vst2PluginDeviceContentsClass.h"
#include "model-gen/mavro_core/XyUiItemBase.h"
#include "model-gen/mavro_core/XyUiItemClass.h"
#include "model-gen/mavro_core/XyUiItemPointBase.h"
#include "model-gen/mavro_core/XyUiItemPointClass.h"
#include "model-gen/mavro_core_enums/DeviceType.h"
#include "model-gen/mavro_preferences/ControllerTakeOverMode.h"
#include "model-gen/mavro_preferences/MidiPreferencesClass.h"
#include "model-gen/mavro_preferences/PreferencesAudioBusType.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/DocumentTestSupport.h"
#include "model-gen/test/MessageRecordingNode.h"
#include "model-gen/test/ModelTestSupport.h"
#include "model-gen/vorta/VortaFloatPropertyBase.h"
#include "model-gen/vorta/VortaFloatPropertyClass.h"
#include "model-gen/vorta_cache/PortInfoBase.h"
#include "model-gen/vorta_cache/PortInfoClass.h"
#include "model-gen/vorta_cache/PortKind.h"
#include "pindra/core/AttributeDefinition.h"
#include "pindra/core/EnumAttributeDefinition.h"
#include "pindra/core/EnumDefinition.h"
#include "pindra/core/EnumValueDefinition.h"
#include "pindra/core/Int32AttributeDefinition.h"
#include "pindra/core/OneToManyRelationshipDefinition.h"
#include "pindra/core/StringAttributeDefinition.h"
#include "pindra/protocol/test/RegistryListing.h"
#include "src/main/model-cpp/atoms/audio-utility/MuteAtom.h"
#include "src/main/model-cpp/component/ComponentNodeWithChildren.h"
#include "src/main/model-cpp/device/DeviceModulationMapping.h"
#include "src/main/model-cpp/device/Vst2PluginDeviceContents.h"
#include "src/main/model-cpp/hardware/AbsoluteHardwareControlParameterMapping.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace core = mvr::core;
using base::core::SmartPtr;
using base::core::String;
using modeltest::text;
using pindra::core::ClassDefinition;
using pindra::core::EnumValue;
using pindra::core::ModelObject;
using Lines = std::vector<std::string>;

// Looks a class up by its qualified name, such as "mavro_core.device", in the shared registered
// model, which keeps ownership of the definition. The row loops below assert that the result is
// not null, so a misspelt owner ends the test with its row in the trace instead of a crash.
ClassDefinition* classNamed(std::string const& qualified) {
    return modeltest::registeredModel()->getClassDefinition(String(qualified.c_str()));
}

// The class's listing: its class line (without "class "), then one line per member ("id name details").
Lines listingOf(ClassDefinition const* definition) {
    // Index 0 of the result is the class line, and the members follow from index 1 in listing
    // order. Callers rely on this when they compare two classes by position or drop the first line
    // before comparing.
    Lines lines;
    std::istringstream in(protocoltest::classListing(definition));
    // The prefix tells the two kinds of line apart: a member line loses the 9 characters of "
    // member ", another line the 6 of "class ". So "  member 302 value bool default=none" becomes
    // "302 value bool default=none". On a line shorter than six characters substr would throw, so
    // this relies on a listing without blank lines.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.rfind("  member ", 0) == 0 ? line.substr(9) : line.substr(6));
    return lines;
}

// --- Enumerations -------------------------------------------------------------------------------------

TEST(SchemaFactsTest, ValueClassesAnswerTheirQualifiedTypeNameAndEnumerationId) {
    struct Row {
        // Held through the common base, so that values of unrelated enumeration classes fit into
        // one table and are asked through the same virtual or inherited getters.
        EnumValue* value;
        char const* typeName; // "" where the table gives none
        int32_t enumId;       // 0 where the table gives none
    };
    // The two expected columns are checked independently. FftOrder::PARENT and
    // DeviceColorTint::NEUTRAL carry 0 and are held to their type name alone, while the last five
    // rows carry an empty name and are held to their id alone. A new row needs at least one of the
    // two, or it checks nothing.
    Row const rows[] = {
        {core::LaunchQuantization::BAR, "mavro_core.launch_quantization", 929},
        {core::AutoSuspendMode::FROM_PLUGIN, "mavro_core.auto_suspend_mode", 1474},
        {mvr::core_enums::DeviceType::AUDIO_TO_NOTE, "mavro_core_enums.device_type", 944},
        {mvr::common_atoms::PlaceholderDelayUnit::SAMPLES, "mavro_common_atoms.placeholder_delay_unit", 1439},
        {mvr::common_atoms::OutOfBoundsMode::WRAP, "mavro_common_atoms.out_of_bounds_mode", 969},
        {mvr::preferences::PreferencesAudioBusType::MONO, "mavro_preferences.preferences_audio_bus_type", 1054},
        {mvr::preferences::ControllerTakeOverMode::CATCH, "mavro_preferences.controller_take_over_mode", 2028},
        {core::NoteLatchMode::CHORD, "mavro_core.note_latch_mode", 3517},
        {core::QuantizeGridSubdivision::STRAIGHT, "mavro_core.quantize_grid_subdivision", 927},
        {core::FftOrder::PARENT, "mavro_core.fft_order", 0},
        {core::AutomationInterpolationMode::HOLD, "mavro_core.automation_interpolation_mode", 923},
        {core::CrossfadeMode::CROSSFADE_A, "mavro_core.crossfade_mode", 953},
        {mvr::common_atoms::MonoMode::TRUE_MONO, "mavro_common_atoms.mono_mode", 3495},
        {mvr::common_atoms::PolyphonyMode::POLY, "mavro_common_atoms.polyphony_mode", 980},
        {core::TransientRate::ONSETS, "mavro_core.transient_rate", 3286},
        {core::LaunchMode::PLAY_WITH_QUANTIZATION, "mavro_core.launch_mode", 933},
        {core::Oversampling::OS4X, "mavro_core.oversampling", 942},
        {core::DeviceColorTint::NEUTRAL, "mavro_core.device_color_tint", 0},
        {core::LoopMode::PING_PONG, "", 960},
        {core::AutomationMode::OFF, "", 937},
        {core::SampleBitDepth::INT16, "", 954},
        {mvr::common_atoms::SvfFilterResonanceMode::Q, "", 982},
        {core::PitchGridSnapMode::SCALE, "", 956},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(text(row.value->getEnumName()) + " " + text(row.value->getName()));
        // Looks at the first character, so an empty string switches this check off. The name
        // expected here is qualified with its package, as in "mavro_core.launch_quantization",
        // while the enumeration definition in the next test answers the bare
        // "launch_quantization".
        if (*row.typeName != 0) {
            EXPECT_EQ(text(row.value->getEnumName()), row.typeName);
        }
        if (row.enumId != 0) {
            EXPECT_EQ(row.value->getEnumId(), row.enumId);
        }
    }
    // These two numbers agree with "bar 5" and "audio_to_note 3" in the next test, which reads
    // them from the registered model. Together the tests keep the value objects and the model's
    // definitions from drifting apart.
    EXPECT_EQ(core::LaunchQuantization::BAR->get(), 5);
    EXPECT_EQ(mvr::core_enums::DeviceType::AUDIO_TO_NOTE->get(), 3);
}

// Finds each enumeration by its id and flattens its value definitions into one string. A single
// comparison then covers names, numbers, order and count: a value that is added, dropped, renamed
// or moved changes the string.
TEST(SchemaFactsTest, TheListedEnumerationsHoldTheirValuesInOrderWithTheirIds) {
    pindra::core::Model* model = modeltest::registeredModel();
    struct Row {
        char const* name;
        int32_t id;
        char const* values;
    };
    // The numbers are written out because they are not always positions. The fft_order list jumps
    // from parent 0 to k64 6, since from there on the number is the exponent: 2 to the power 6 is
    // 64, and 2 to the power 16 is 65536. The controller_take_over_mode list goes from catch 1
    // straight to value_scaling 3.
    Row const rows[] = {
        {"slice_source_mode", 1206, "bounce_and_slice 0, slice_unwarped_audio 1"},
        {"relative_pos", 934, "above 0, below 1, left 2, right 3, hidden 4"},
        {"arranger_automation_lane_edit_mode", 939,
         "automatic 0, track_automation 1, clip_automation 2, clip_muting 3"},
        {"auto_suspend_mode", 1474, "off 0, on 1, from_plugin 2"},
        {"channel_count", 950, "parent 0, scalar 1, mono 2, stereo 3, quad 4, surround_5_1 5, octa 6"},
        {"voice_priority", 3477, "lowest 0, last 1, highest 2"},
        {"monitoring_mode", 919, "off 0, auto 1, on 2"},
        {"preferences_audio_bus_type", 1054, "mono 0, stereo 1"},
        {"svf_filter_nonlinearity", 981, "none 0, hard_clip 1, tanh 2, assymetric 3, soft_limit 4"},
        {"buffer_writer_mode", 971, "circular_buffer 0"},
        {"launch_quantization", 929,
         "default 0, off 1, bars_8 2, bars_4 3, bars_2 4, bar 5, half 6, quarter 7, eight 8, sixteenth 9"},
        {"bounce_point", 1207, "pre_audio_effects 0, pre_fader 1, post_fader 2, custom 3"},
        {"placeholder_delay_unit", 1439, "samples 0, samples_at_44khz 1"},
        {"out_of_bounds_mode", 969, "clip 0, wrap 1, zero 2"},
        {"device_type", 944, "audio_to_audio 0, note_to_note 1, note_to_audio 2, audio_to_note 3"},
        {"fft_order", 1844,
         "parent 0, k64 6, k128 7, k256 8, k512 9, k1024 10, k2048 11, k4096 12, k8192 13, k16384 14, k32768 15, "
         "k65536 16"},
        {"controller_take_over_mode", 2028, "immediate 0, catch 1, value_scaling 3"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        // The lookup uses the id and the name is compared afterwards, so the pair is verified and
        // not just the presence of either. The null check is an ASSERT because the pointer is
        // dereferenced right after it.
        pindra::core::EnumDefinition* enumeration = model->getEnumDefinition(row.id);
        ASSERT_NE(enumeration, nullptr);
        EXPECT_EQ(text(enumeration->getName()), row.name);
        // The separator goes in front of a value unless the string is still empty, so there is
        // none at either end: "samples 0" first, then ", samples_at_44khz 1" behind it.
        std::string values;
        for (auto const& value : enumeration->getValueDefinitions())
            values += (values.empty() ? "" : ", ") + text(value->getName()) + " " + std::to_string(value->getId());
        EXPECT_EQ(values, row.values);
    }
}

// EXPECT_DEATH runs the delete in a child process, so the shared BAR object is still whole for the
// other tests of this process. The expected text is a regular expression, hence the escaped dot at
// its end. A suite name ending in DeathTest makes gtest run it ahead of the ordinary suites.
TEST(SchemaFactsDeathTest, DeletingAnEnumerationValueStops) {
    EnumValue* value = core::LaunchQuantization::BAR;
    EXPECT_DEATH(delete value, "Illegal state: Never call delete on pindra::core::EnumValue\\.");
}

TEST(SchemaFactsTest, EnumerationDefaultsFollowTheTablesOfTheClassesThatOwnThem) {
    modeltest::registeredModel();
    struct Row {
        char const* owner;
        char const* member;
        char const* value; // the default's name, "" for none
        int32_t id;
    };
    // A default belongs to the member of one owner, so the owner is part of the key: slice_mode
    // defaults to eighth with id 8 in slice_in_place_settings, but to eighth_note with id 6 in
    // slice_to_device_settings.
    Row const rows[] = {
        {"mavro_preferences.midi_preferences", "controller_take_over_mode", "catch", 1},
        {"mavro_core.mavro_document", "launch_quantization", "bar", 5},
        {"mavro_core.note_source_arpeggiator_component", "mode", "up", 1},
        {"mavro_core.plugin_device_contents", "auto_suspend", "from_plugin", 2},
        {"mavro_core.bounce_options", "bounce_point", "pre_fader", 1},
        {"mavro_core.bounce_options", "bit_depth", "int24", 1},
        {"mavro_core.slice_in_place_settings", "slice_mode", "eighth", 8},
        {"mavro_core.slice_in_place_settings", "grid_subdivision", "straight", 1},
        {"mavro_core.slice_to_device_settings", "slice_mode", "eighth_note", 6},
        {"mavro_common_atoms.biquad_coefficient_atom", "filter_type", "peak", 3},
        {"mavro_common_atoms.polyphonic_note_voice_atom", "retrigger_mode", "always", 2},
        {"mavro_common_atoms.polyphonic_note_voice_atom", "voice_priority", "last", 1},
        // Where the owner's table gives no default, the value with id 0 is declared.
        {"mavro_core.device", "device_type", "audio_to_audio", 0},
        {"mavro_common_atoms.abstract_fft_atom", "window_function", "Rectangular", 0},
        {"mavro_common_atoms.abstract_fft_atom", "fft_order", "parent", 0},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(std::string(row.owner) + " " + row.member);
        ClassDefinition* owner = classNamed(row.owner);
        ASSERT_NE(owner, nullptr);
        // The cast is a check of its own: a member that is not an enumeration attribute gives null
        // and ends the test at the ASSERT below, before its default is asked for.
        auto* member =
            dynamic_cast<pindra::core::EnumAttributeDefinition*>(owner->getPropertyDefinition(String(row.member)));
        ASSERT_NE(member, nullptr);
        // The default comes back as a value definition and not as a bare number, so its name and
        // its id are compared separately. A value that was renamed but kept its number, or the
        // reverse, is noticed.
        pindra::core::EnumValueDefinition* value = member->getDefaultValue();
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(text(value->getName()), row.value);
        EXPECT_EQ(value->getId(), row.id);
    }
}

// --- Members named by one area for classes of another ---------------------------------------------------

TEST(SchemaFactsTest, MembersCarryTheirIdsKindsFlagsAndDefaults) {
    struct Row {
        char const* owner;
        // Begins with the member id, by which the loop finds the listing's line. The rest has to
        // match to the character, including the order in which flags, default and bounds are
        // printed.
        char const* line;
    };
    // Two spellings are easy to confuse: default=none stands for no default, as for the name of
    // named_key, while default="" is an empty string, as for the text of label_ui_item. Bounds of
    // -2147483648 and 2147483647 are the whole int32 range and so restrict nothing. An
    // enumeration's default is printed as a number: controller_take_over_mode has default=1, which
    // is catch.
    Row const rows[] = {
        // Devices and plug-ins.
        {"mavro_core.vst2_plugin_device_contents",
         "923 vst_device_id int32 default=none min=-2147483648 max=2147483647 not-settable"},
        {"mavro_core.vst2_plugin_device_contents",
         "3165 device_version int32 default=-1 min=-2147483648 max=2147483647"},
        {"mavro_core.plugin_device_contents", "5813 supports_mpe bool transient default=false"},
        {"mavro_core.plugin_device_contents",
         "4953 transport_time_alignment_delay int32 transient default=0 min=-2147483648 max=2147483647"},
        {"mavro_core.plugin_device_contents", "6152 force_mpe bool default=false"},
        {"mavro_core.plugin_device_contents", "10075 mpe_pitch_bend_range int32 default=48 min=1 max=96"},
        {"mavro_core.plugin_device_contents", "10383 ask_engine_to_unload_plugin operation (request_id)"},
        {"mavro_core.device_chain_insert_preview_session",
         "5449 insert_index int32 default=none min=-2147483648 max=2147483647 not-settable"},
        {"mavro_core.preview_insert_auxiliary_device",
         "6721 grid_x int32 default=none min=-2147483648 max=2147483647 not-settable"},
        {"mavro_core.nested_device_chain_slot", "2270 must_have_device_chain bool default=true"},
        // Hardware: user-interface items, remote-control pages and assigned controllers.
        {"mavro_core.label_ui_item", "10313 text string default=\"\" length=0..2147483647"},
        {"mavro_core.xy_ui_item",
         "10322 points one_to_many target=mavro_core.xy_ui_item_point ownership=strong role=point count=0..*"},
        {"mavro_core.ui_grid", "10323 has_items bool default=false"},
        {"mavro_core.ui_grid",
         "10324 items one_to_many target=mavro_core.ui_item ownership=strong role=item count=0..*"},
        {"mavro_core.named_key", "9863 channel int32 default=none min=-2147483648 max=2147483647 not-settable"},
        {"mavro_core.named_key", "4308 key int32 default=none min=-2147483648 max=2147483647 not-settable"},
        {"mavro_core.named_key", "4309 name string default=none length=0..2147483647 not-settable"},
        {"mavro_core.remote_controls_document",
         "7022 device_id_string string default=none length=0..2147483647 not-settable"},
        {"mavro_core.remote_controls_document",
         "7021 remote_controls one_to_one target=mavro_core.remote_controls_preset ownership=strong "
         "role=remote_controls required not-settable"},
        {"mavro_core.assigned_controller", "2795 assignment_id UUID"},
        {"mavro_core.assigned_controller", "2796 index_in_group int32 default=none min=-2147483648 max=2147483647"},
        {"mavro_core.set_attribute_to_value_mapping_action",
         "5744 attribute_id int32 default=none min=-2147483648 max=2147483647 not-settable"},
        {"mavro_core.set_attribute_to_value_mapping_action",
         "5745 value_type one_to_one target=mavro_core.value_type ownership=shared role=value_type nullable"},
        {"mavro_core.direct_midi_event_mapping",
         "10773 event_matcher_index int32 default=none min=-2147483648 max=2147483647 not-settable"},
        {"mavro_core.direct_midi_hardware_control_touch_or_release_mapping",
         "10742 is_touch bool default=none not-settable"},
        {"mavro_core.direct_midi_absolute_hardware_control_set_value_to_mapping",
         "10765 value_to_set double default=none min=0 max=1 not-settable"},
        {"mavro_core.direct_midi_relative_hardware_control_adjust_value_mapping",
         "10802 adjustment double default=none min=none max=none not-settable"},
        {"mavro_core.direct_midi_hardware_control_adjustment_mapping",
         "10784 midi_event_value_matcher one_to_one target=mavro_core.midi_event_value_matcher ownership=strong "
         "role=midi_event_value_matcher required not-settable"},
        {"mavro_core.direct_midi_button_pressed_or_released_with_pressure_mapping",
         "10838 is_press bool default=none not-settable"},
        {"mavro_core.sequenced_midi_event_value_matcher",
         "10781 first_value_matcher one_to_one target=mavro_core.midi_event_value_matcher ownership=strong "
         "role=first_value_matcher required not-settable"},
        {"mavro_core.sequenced_midi_event_value_matcher",
         "10782 second_value_matcher one_to_one target=mavro_core.midi_event_value_matcher ownership=strong "
         "role=second_value_matcher required not-settable"},
        {"mavro_core.sequenced_midi_event_value_matcher",
         "10783 are_most_significant_bit_in_first_event bool default=none not-settable"},
        {"mavro_core.button_hardware_control", "10789 released_from_engine operation (pressure)"},
        {"mavro_core.absolute_hardware_control", "10750 value double default=0 min=0 max=1"},
        // Tracks, timelines and events.
        {"mavro_core.tempo_automation_event_timeline",
         "543 events one_to_many target=mavro_core.tempo_value_event ownership=strong role=event count=0..*"},
        {"mavro_core.shared_onset_timelines",
         "4326 timelines one_to_many target=mavro_core.onset_event_timeline ownership=strong role=timeline "
         "count=0..*"},
        {"mavro_core.midi_parameter_container",
         "3068 parameters one_to_many target=mavro_core.midi_parameter_atom ownership=strong role=parameter "
         "count=0..*"},
        {"mavro_core.matrix_track_slots",
         "561 slots one_to_many target=mavro_core.matrix_slot ownership=strong role=slot count=0..*"},
        {"mavro_core.matrix_slot", "3021 has_stop_button bool default=true"},
        {"mavro_core.matrix_slot", "1106 is_recording_queued bool transient default=false"},
        {"mavro_core.integer_value_event", "4732 value int32 default=none min=-2147483648 max=2147483647"},
        {"mavro_core.bool_value_event", "302 value bool default=none"},
        {"mavro_core.bounce_options", "7114 dither bool default=true"},
        {"mavro_core.authorized_user_settings", "463 user_name string default=none length=0..2147483647 not-settable"},
        // The user who logged in: every member is read with the object and never changes.
        {"mavro_core.logged_in_user", "1285 user_name string default=none length=0..2147483647 not-settable"},
        {"mavro_core.logged_in_user", "2750 user_id int32 default=none min=-2147483648 max=2147483647 not-settable"},
        {"mavro_core.logged_in_user", "1286 machine_id string default=none length=0..2147483647 not-settable"},
        {"mavro_core.logged_in_user", "1294 machine_name string default=none length=0..2147483647 not-settable"},
        {"mavro_core.logged_in_user", "1288 machine_ip string default=none length=0..2147483647 not-settable"},
        {"mavro_core.logged_in_user", "1287 port int32 default=none min=-2147483648 max=2147483647 not-settable"},
        // Preferences.
        {"mavro_preferences.midi_preferences",
         "7287 controller_take_over_mode enum type=mavro_preferences.controller_take_over_mode default=1"},
        {"mavro_preferences.midi_output_device_settings", "9920 enable_midi_clock_start_stop bool default=true"},
        {"mavro_preferences.core_audio_host_api", "6031 output_is_aggregate_device bool default=false"},
        // Atoms of other families.
        {"mavro_common_atoms.multiplexer_atom", "4763 inputs int32 default=2 min=2 max=99"},
        {"mavro_common_atoms.mute_atom", "833 invert bool default=false"},
        {"mavro_common_atoms.abstract_fft_atom", "6569 window_function enum type=mavro_core.window_function default=0"},
        {"mavro_common_atoms.abstract_fft_atom", "6564 fft_order enum type=mavro_core.fft_order default=0"},
        {"mavro_common_atoms.fft_atom", "6570 overlap double default=0 min=0 max=0.9"},
        {"mavro_common_atoms.polyphonic_note_voice_atom",
         "10479 user_requested_voices int32 transient default=1 min=1 max=64"},
        {"mavro_common_atoms.polyphonic_note_voice_atom", "10484 steal_same_key bool transient default=true"},
        {"mavro_common_atoms.polyphonic_note_voice_atom", "10494 legato_glide bool transient default=false"},
        {"mavro_common_atoms.moving_average_filter_atom",
         "2072 length_in_samples_at_44khz int32 default=32 min=1 max=10000"},
        {"mavro_common_atoms.allpass_filter_atom", "751 max_delay_time double default=0.2 min=none max=none"},
        {"mavro_common_atoms.low_or_high_cut_atom", "2291 pole_count int32 default=1 min=1 max=4"},
        {"mavro_common_atoms.high_cut_atom", "2291 pole_count int32 default=1 min=1 max=4"},
        {"mavro_common_atoms.svf_filter_atom", "2205 internal_oversampling int32 default=1 min=1 max=4"},
        {"mavro_common_atoms.svf_filter_atom", "3676 clip_level double default=0 min=-36 max=36"},
        {"mavro_common_atoms.domain_converter_atom", "727 source_domain enum type=mavro_core.numeric_domain default=0"},
        {"mavro_common_atoms.domain_converter_atom",
         "728 destination_domain enum type=mavro_core.numeric_domain default=0"},
        {"mavro_common_atoms.sampler_resource_component", "9895 keep_in_memory bool default=true"},
        {"mavro_common_atoms.sampler_resource_component",
         "1865 resource one_to_one transient target=mavro_core.sampler_resource ownership=strong role=resource "
         "nullable"},
        {"mavro_common_atoms.sampler_resource_component",
         "5460 playback_resource one_to_one target=mavro_core.sampler_resource ownership=shared role=playback_resource "
         "nullable"},
        {"mavro_common_atoms.sampler_resource_component",
         "5588 preview_session one_to_one target=mavro_common_atoms.sampler_resource_preview_session ownership=strong "
         "role=preview_session nullable"},
        {"mavro_common_atoms.sampler_resource_component",
         "4017 resource_category_filter string default=\"\" length=0..2147483647"},
        {"mavro_common_atoms.sampler_resource_component",
         "4018 resource_creator_filter string default=\"\" length=0..2147483647"},
        {"mavro_common_atoms.transport_component", "10070 use_double_precision_beattime bool default=false"},
        {"mavro_common_atoms.transport_component",
         "6550 absolute_delay int32 transient default=0 min=-2147483648 max=2147483647"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(std::string(row.owner) + ": " + row.line);
        ClassDefinition* owner = classNamed(row.owner);
        ASSERT_NE(owner, nullptr);
        Lines const listing = listingOf(owner);
        // Keeps the blank after the number, so that an id does not match a longer one that begins
        // with the same digits: "302 " fits "302 value bool default=none" but not "3021
        // has_stop_button bool default=true".
        std::string const id = std::string(row.line).substr(0, std::string(row.line).find(' ') + 1);
        // Stays empty when no line carries the id, so the failure then shows the expected line
        // against an empty string.
        std::string found;
        // The search passes over the class line too, which also begins with a number and a blank.
        // A later match replaces an earlier one, so a member wins over a class line that happens
        // to carry the same number.
        for (std::string const& line : listing)
            if (line.rfind(id, 0) == 0)
                found = line;
        EXPECT_EQ(found, row.line);
    }
}

// Members that a class declares again without changing anything on the wire are its parent's members:
// the same line, at the same place.
TEST(SchemaFactsTest, RedeclaredMembersThatChangeNothingAreTheInheritedOnes) {
    struct Row {
        char const* owner;
        char const* member;
    };
    Row const rows[] = {
        {"mavro_core.ableton_link_tempo_value_atom", "value"},
        {"mavro_core.arrangement_cue_marker_timeline", "is_loop_enabled"},
        {"mavro_core.twelve_tone_space", "root_pitch"},
        {"mavro_core.twelve_tone_space", "root_frequency"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(std::string(row.owner) + " " + row.member);
        ClassDefinition* owner = classNamed(row.owner);
        ASSERT_NE(owner, nullptr);
        ClassDefinition* parent = owner->getParentClass();
        pindra::core::MemberDefinition* own = owner->getMemberDefinition(String(row.member));
        pindra::core::MemberDefinition* inherited = parent->getMemberDefinition(String(row.member));
        ASSERT_NE(own, nullptr);
        ASSERT_NE(inherited, nullptr);
        // Equal ids also let one prefix, the id and a blank, find the member in both listings
        // further down.
        EXPECT_EQ(own->getId(), inherited->getId());
        Lines const ownLines = listingOf(owner);
        Lines const parentLines = listingOf(parent);
        // Equal lengths show that declaring the member again added no line to the class. They also
        // make it valid to read both lists with the same index in the loop, which is why this is
        // an ASSERT.
        ASSERT_EQ(ownLines.size(), parentLines.size());
        std::string const id = std::to_string(own->getId()) + " ";
        // Starts at 1 because the two class lines differ. The member's position is taken from the
        // parent and the child is read at that same position, so a member that kept its text but
        // moved within the child's listing fails as well.
        for (size_t i = 1; i < ownLines.size(); ++i)
            if (parentLines[i].rfind(id, 0) == 0) {
                EXPECT_EQ(ownLines[i], parentLines[i]);
            }
    }
}

// The application's change of a member that is read with its object only is refused on standard error and
// dropped; the engine goes on. The refusal names the member, never the value (a user's or machine's name
// and address stay out of the error text).
TEST(SchemaFactsTest, FixedMembersRefuseTheApplicationsChangeAndKeepTheirValue) {
    modeltest::registeredModel();
    struct Row {
        char const* owner;
        char const* member;
        int32_t readInt;
        // Also selects the path of the row: with a text the member is handled as a string and
        // readInt plays no part, and with nullptr it is handled as an int32 that reads readInt.
        char const* readText; // a string member when not null
    };
    Row const rows[] = {
        {"mavro_core.vst2_plugin_device_contents", "vst_device_id", 1234, nullptr},
        {"mavro_core.device_chain_insert_preview_session", "insert_index", 3, nullptr},
        {"mavro_core.logged_in_user", "user_name", 0, "ann"},
        {"mavro_core.logged_in_user", "user_id", 41, nullptr},
        {"mavro_core.logged_in_user", "machine_id", 0, "m-7"},
        {"mavro_core.logged_in_user", "machine_name", 0, "studio"},
        {"mavro_core.logged_in_user", "machine_ip", 0, "10.0.0.5"},
        {"mavro_core.logged_in_user", "port", 4242, nullptr},
        {"mavro_core.named_key", "key", 60, nullptr},
        {"mavro_core.named_key", "name", 0, "C3"},
        {"mavro_core.remote_controls_page_id", "page_name", 0, "Filter"},
        {"mavro_core.remote_controls_page_id", "page_index", -1, nullptr},
        {"mavro_core.remote_controls_document", "device_id_string", 0, "1234"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(std::string(row.owner) + " " + row.member);
        ClassDefinition* owner = classNamed(row.owner);
        ASSERT_NE(owner, nullptr);
        // A new object for each row, so that no value or parent from an earlier row can influence
        // the result.
        SmartPtr<ModelObject> object = modeltest::withDefaults<ModelObject>(owner, 5);
        ASSERT_TRUE(object);
        pindra::core::PropertyDefinition* property = owner->getPropertyDefinition(String(row.member));
        ASSERT_NE(property, nullptr);
        // The flag is checked beside the behaviour: the definition has to announce what the
        // refusal below then enforces.
        EXPECT_FALSE(dynamic_cast<pindra::core::AttributeDefinition*>(property)->isSettable());
        auto* textMember = dynamic_cast<pindra::core::StringAttributeDefinition*>(property);
        auto* intMember = dynamic_cast<pindra::core::Int32AttributeDefinition*>(property);
        // Requires the cast that the row's path needs. The other pointer may be null, because that
        // path is not taken.
        ASSERT_TRUE(row.readText != nullptr ? textMember != nullptr : intMember != nullptr);
        // The capture starts before initValue and the whole text is compared below, so the test
        // also shows that reading a value in writes nothing to standard error. gtest allows one
        // capture of the stream at a time, so each pass has to collect its text before the next
        // one starts.
        testing::internal::CaptureStderr();
        if (row.readText != nullptr) {
            // The same member is written in two ways. initValue is how a value arrives with its
            // object and works although the member is not settable; doSetValue takes the
            // application's change and is refused. The refusal therefore hangs on the way in, and
            // a reader of objects has to use initValue.
            textMember->initValue(object.get(), String(row.readText));
            textMember->doSetValue(object.get(), String("changed"));
            EXPECT_EQ(text(textMember->getStringValue(object.get())), row.readText);
        } else {
            intMember->initValue(object.get(), row.readInt);
            // One more than the value read, so that an accepted change could not hide: 1234 would
            // turn into 1235, and the page index -1 into 0.
            intMember->doSetValue(object.get(), row.readInt + 1);
            EXPECT_EQ(intMember->getInt32Value(object.get()), row.readInt);
        }
        // Compares the complete output, newline included, so a second refusal or any extra text in
        // the message fails the row.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Refused a change from the application: The value of the " +
                                                              std::string(row.member) +
                                                              " attribute cannot be changed\n");
    }
}

TEST(SchemaFactsTest, ARemoteControlsDocumentKeepsThePresetItWasReadWith) {
    ClassDefinition* document = classNamed("mavro_core.remote_controls_document");
    ASSERT_NE(document, nullptr);
    SmartPtr<ModelObject> object = modeltest::withDefaults<ModelObject>(document, 1);
    SmartPtr<ModelObject> preset =
        modeltest::withDefaults<ModelObject>(classNamed("mavro_core.device_remote_controls_preset"), 2);
    SmartPtr<ModelObject> other =
        modeltest::withDefaults<ModelObject>(classNamed("mavro_core.auxiliary_device_remote_controls_preset"), 3);
    ASSERT_TRUE(object && preset && other);
    // Puts the first preset in place through the test helper, as the content the document starts
    // with. The application's path, doSetValue, is kept for the change that must be refused.
    modeltest::setOne(object.get(), "remote_controls", preset.get());
    // The static_cast is unchecked and rests on remote_controls being a one-to-one relationship,
    // as the member table above lists it. If its kind changed, the cast would go wrong silently,
    // while the table's row would fail.
    auto* relationship = static_cast<pindra::core::OneToOneRelationshipDefinition*>(
        document->getPropertyDefinition(String("remote_controls")));
    // The relationship is a strong one, so the document becomes the preset's parent. This is the
    // state that the refused change must leave alone.
    EXPECT_EQ(preset->getParent(), object.get());
    // Starts after the preset is in place, so the captured text belongs to the refused call alone.
    testing::internal::CaptureStderr();
    relationship->doSetValue(object.get(), other.get());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Refused a change from the application: remote_controls is not settable\n");
    // A refusal must not take effect by halves. The document still holds its first preset, and the
    // other one has gained no parent, as it would if the link were made before the check.
    EXPECT_EQ(relationship->getValue(object.get()), preset.get());
    EXPECT_EQ(other->getParentRelationship(), nullptr);
}

// --- Node messages of the plug-in contents and the modulation mapping -------------------------------------

// Writes down every message its object sends, as "id code <slot type> <value>".
class RecordingNode : public core::ComponentNodeWithChildren {
public:
    // The journal is borrowed and has to outlive the node. Recording passes the address of its own
    // member, so the node must be destroyed before the object that created it.
    RecordingNode(core::EngineObject const* object, componenttest::Journal* journal)
        : ComponentNodeWithChildren(object), mJournal(journal) {}
    // Turns the arguments into text at once and does not keep the pointer. The base class is not
    // called, so a message ends here and sets off no further engine work.
    void onMessage(unsigned int id, engine::Arguments const* arguments) override {
        mJournal->push_back(componenttest::describeMessage(id, arguments));
    }
    // Child changes are ignored and the child pointers are not kept, so the journal contains
    // messages and nothing else.
    void doAddChildNode(unsigned int, core::EngineObjectNode*, size_t) override {}
    void doRemoveChildNode(unsigned int, core::EngineObjectNode*, size_t) override {}
    void doClearChildNodes(unsigned int) override {}

private:
    componenttest::Journal* mJournal;
};

// Wraps a model class so that its node is the recording one, while the setters stay those of T.
// What lands in the journal is therefore what the real setters send. T needs a virtual
// doCreateNode, which the override below makes the compiler check.
template <typename T>
class Recording : public T {
public:
    // Hands a new node to whoever asked for it. The test below reaches this through
    // createEngineObjectNode and keeps the result in a unique_ptr, which makes the test
    // responsible for destroying it.
    core::EngineObjectNode* doCreateNode() override { return new RecordingNode(this, &sent); }
    componenttest::Journal sent;
};

// Gives the test below a suite name of its own. gtest does not allow plain TEST cases and TEST_F
// cases to share a suite, and SchemaFactsTest is already used by the plain ones.
class SchemaFactsMessages : public componenttest::NodeChangeFixture {};

TEST_F(SchemaFactsMessages, ThePluginContentsAndTheMappingTellTheirNodeOfEveryChangeAlsoWhenUnchanged) {
    auto contents = componenttest::makeJournaling<Recording<core::Vst2PluginDeviceContents>>();
    // With the defaults in place, force_mpe is already false and the pitch bend range already 48
    // when the change below sets these same values. Their messages then show that the setters send
    // without comparing the new value with the old.
    for (pindra::core::PropertyDefinition* property : contents->getDefinition()->getPropertyDefinitions())
        property->initWithDefaultInitialValue(contents.get());
    // Declared after contents and so destroyed before it on any way out of the test, which matters
    // because the node writes into the journal inside contents.
    std::unique_ptr<core::EngineObjectNode> node;
    change([&] { node.reset(contents->createEngineObjectNode()); });
    // Three setters are called twice with one value and two are called once with the value already
    // stored. A setter that skipped unchanged values would leave two messages fewer than calls for
    // the last two and one fewer for each of the pairs.
    change([&] {
        contents->doSetSupportsMpe(true);
        contents->doSetSupportsMpe(true);
        contents->doSetTransportTimeAlignmentDelay(64);
        contents->doSetTransportTimeAlignmentDelay(64);
        contents->doSetAutoSuspend(core::AutoSuspendMode::ON);
        contents->doSetAutoSuspend(core::AutoSuspendMode::ON);
        contents->doSetForceMpe(false);
        contents->doSetMpePitchBendRange(48);
    });
    // Eight calls give eight messages in call order. An entry reads message id, slot type after
    // the word "code", and value. The booleans arrive under slot type 3; the integers and the
    // enumeration arrive under 1, with AutoSuspendMode::ON sent as its number 1.
    EXPECT_EQ(contents->sent, (componenttest::Journal{"6 code 3 true", "6 code 3 true", "4 code 1 64", "4 code 1 64",
                                                      "10 code 1 1", "10 code 1 1", "8 code 3 false", "9 code 1 48"}));
    // Goes while contents and its journal are still alive, and frees the pointer for the node of
    // the mapping.
    node.reset();

    auto mapping = componenttest::makeJournaling<Recording<core::DeviceModulationMapping>>();
    for (pindra::core::PropertyDefinition* property : mapping->getDefinition()->getPropertyDefinitions())
        property->initWithDefaultInitialValue(mapping.get());
    change([&] { node.reset(mapping->createEngineObjectNode()); });
    change([&] {
        mapping->doSetIsPolyphonic(true);
        mapping->doSetIsPolyphonic(true);
        // The delay's default is 0, as its listing line further down says, so this sets the stored
        // value again and still has to produce "1 code 1 0".
        mapping->doSetRelativeDelay(0);
    });
    EXPECT_EQ(mapping->sent, (componenttest::Journal{"2 code 3 true", "2 code 3 true", "1 code 1 0"}));
    EXPECT_TRUE(mapping->getIsPolyphonic());
    // Must be done by hand here: mapping is declared after node and would be destroyed first,
    // leaving the node with a journal that no longer exists. The node also has to be gone before
    // the pools are checked.
    node.reset();
    expectPoolsBack();
}

// --- Hardware -------------------------------------------------------------------------------------------

TEST(SchemaFactsTest, AGridOwnsItsItemsInOrderAndItsFlagStandsApart) {
    auto grid = modeltest::withDefaults<core::UiGridBase>(core::UiGridClass::getInstance(), 1);
    // A second grid that stays empty. It shows that the flag and the answer for an item's index
    // belong to the single grid.
    auto otherGrid = modeltest::withDefaults<core::UiGridBase>(core::UiGridClass::getInstance(), 2);
    ASSERT_TRUE(grid && otherGrid);
    // The vector's own references keep an item alive after the grid has dropped it, so that its
    // parent can still be asked.
    std::vector<SmartPtr<core::UiItemBase>> items;
    // The order counts further down, where items[1] is cast to the label and items[2] to the xy
    // item.
    ClassDefinition* const kinds[] = {core::KnobUiItemClass::getInstance(), core::LabelUiItemClass::getInstance(),
                                      core::XyUiItemClass::getInstance()};
    for (int i = 0; i < 3; ++i) {
        items.push_back(modeltest::withDefaults<core::UiItemBase>(kinds[i], 10 + i));
        ASSERT_TRUE(items.back());
        grid->doAddItem(items.back().get(), i);
    }
    EXPECT_FALSE(grid->getHasItems()) << "the flag is not computed from the list";
    EXPECT_EQ(items[1]->getParent(), grid.get());
    // Taking out index 0 moves the rest down by one in the grid, while the test's vector stays as
    // it was: grid index 0 is now items[1] and index 1 is items[2].
    grid->doRemoveItem(items[0].get(), 0, false);
    ASSERT_EQ(grid->getItemCount(), 2u);
    EXPECT_EQ(grid->getItemAt(0), items[1].get());
    EXPECT_EQ(grid->getItemAt(1), items[2].get());
    EXPECT_EQ(items[0]->getParentRelationship(), nullptr);
    // The answer 0 cannot be told from the position of a first item, so an index has a meaning
    // only for an item that the grid holds.
    EXPECT_EQ(otherGrid->getItemIndex(items[1].get()), 0u) << "an item of another grid is not found";
    // The opposite case to the first grid: there the flag was false with three items, here it is
    // true with none. Code that changes the list has to set the flag itself.
    otherGrid->doSetHasItems(true);
    EXPECT_TRUE(otherGrid->getHasItems());
    EXPECT_EQ(otherGrid->getItemCount(), 0u);

    auto* xy = dynamic_cast<core::XyUiItemBase*>(items[2].get());
    ASSERT_NE(xy, nullptr);
    // Held by the test as well as by the xy item, so the point survives doClearPoints and can show
    // that its parent link was cut and not just the list emptied.
    auto point = modeltest::withDefaults<core::XyUiItemPointBase>(core::XyUiItemPointClass::getInstance(), 20);
    xy->doAddPoint(point.get(), 0);
    EXPECT_EQ(point->getParent(), xy);
    xy->doClearPoints();
    EXPECT_EQ(xy->getPointCount(), 0u);
    EXPECT_EQ(point->getParentRelationship(), nullptr);

    auto* label = dynamic_cast<core::LabelUiItemBase*>(items[1].get());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(text(label->getText()), "");
    label->doSetText(String("Cutoff"));
    EXPECT_EQ(text(label->getText()), "Cutoff");
}

// The three ids differ in their last byte alone, so a comparison that stopped short of it would
// take a new id for the old one and drop the change. The bytes run from 0x10 to 0x1f; the last one
// becomes 0x1e after the first flip and 0x9e after the second.
TEST(SchemaFactsTest, AnAssignmentIdDifferingInItsLastByteIsStoredAndReported) {
    auto controller =
        modeltest::withDefaults<core::AssignedControllerBase>(core::AssignedControllerClass::getInstance(), 9);
    ASSERT_TRUE(controller);
    unsigned char bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<unsigned char>(0x10 + i);
    base::core::UUID const first(bytes);
    controller->doSetAssignmentId(first);
    EXPECT_EQ(controller->getAssignmentId(), first);
    bytes[15] ^= 0x01;
    base::core::UUID const second(bytes);
    // Shows first that the comparison of ids itself sees the last byte. The checks of the stored
    // id use that same comparison and would prove nothing if it did not.
    ASSERT_NE(second, first);
    controller->doSetAssignmentId(second);
    EXPECT_EQ(controller->getAssignmentId(), second);

    bytes[15] ^= 0x80;
    base::core::UUID const third(bytes);
    // The change goes through setAssignmentId here, not through doSetAssignmentId as above,
    // because this part is about what the controller sends. The expected message names property
    // 2795, the id that the member table gives for assignment_id.
    Lines const sent =
        documenttest::sentBy(controller.get(), [&](pindra::client::Client*) { controller->setAssignmentId(third); });
    // An ASSERT, because sent[0] is read next and would not exist if nothing had been sent.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("property_id=2795"), std::string::npos) << sent[0];
    EXPECT_EQ(controller->getAssignmentId(), third);
}

// Both the list of mappings and the value type are held by counting a reference, without making
// the action their parent. An object held in this way may have its parent elsewhere, so code that
// walks up through getParent does not arrive at the action.
TEST(SchemaFactsTest, AKnobActionTakesMappingsWithoutBecomingTheirParent) {
    auto action = modeltest::withDefaults<core::SetNumericAttributeToKnobValueMappingActionBase>(
        core::SetNumericAttributeToKnobValueMappingActionClass::getInstance(), 1);
    ASSERT_TRUE(action);
    auto mapping = modeltest::withDefaults<core::AbsoluteHardwareControlParameterMapping>(
        core::AbsoluteHardwareControlParameterMappingClass::getInstance(), 2);
    ASSERT_TRUE(mapping);
    // Looked up by name, with a cast that gives null if the member is not a one-to-many
    // relationship. The list is then changed through the definition and read back through the
    // action's own getters, so both have to work on the same storage.
    auto* list = dynamic_cast<pindra::core::OneToManyRelationshipDefinition*>(
        action->getDefinition()->getPropertyDefinition(String("hardware_control_parameter_mappings")));
    ASSERT_NE(list, nullptr);
    list->doAddItem(action.get(), mapping.get(), 0);
    EXPECT_EQ(action->getHardwareControlParameterMappingCount(), 1u);
    EXPECT_EQ(action->getHardwareControlParameterMappingAt(0), mapping.get());
    EXPECT_EQ(mapping->getParentRelationship(), nullptr);
    // At least the test's own reference and the one of the list. It is a lower bound, so that a
    // further holder does not fail the test.
    EXPECT_GE(mapping->getRefCount(), 2);

    // Its shared value type is held the same way: counted, with no parent.
    auto valueType = modeltest::withDefaults<core::ValueTypeBase>(core::DecimalValueTypeClass::getInstance(), 3);
    ASSERT_TRUE(valueType);
    action->doSetValueType(valueType.get());
    EXPECT_EQ(action->getValueType(), valueType.get());
    EXPECT_EQ(valueType->getParentRelationship(), nullptr);
    // Setting the object that is already held must leave it in place and must not clear the
    // member.
    action->doSetValueType(valueType.get());
    EXPECT_EQ(action->getValueType(), valueType.get());
}

// --- Atoms and the DSP language -------------------------------------------------------------------------

TEST(SchemaFactsTest, TheMultiplexerHoldsEveryInputCountOfItsRangeExactly) {
    auto atom = modeltest::withDefaults<mvr::common_atoms::MultiplexerAtomBase>(
        mvr::common_atoms::MultiplexerAtomClass::getInstance(), 3);
    ASSERT_TRUE(atom);
    // The default is the low end of the range, so the object is valid before anything is set.
    EXPECT_EQ(atom->getInputs(), 2);
    auto* inputs = mvr::common_atoms::MultiplexerAtomClass::getInstance()->getInputsAttributeDefinition();
    // Both ends of the range and one value between them, which shows that the limits 2 and 99
    // themselves are accepted and that the count is stored without rounding or clamping.
    for (int32_t count : {2, 57, 99}) {
        inputs->doSetValue(atom.get(), count);
        EXPECT_EQ(atom->getInputs(), count);
    }
    EXPECT_TRUE(inputs->isSettable());
    // Outside its range a change from the application is refused and the count kept.
    testing::internal::CaptureStderr();
    // One step outside each end. Both values are refused and not moved to the nearest limit, so
    // the count stays at 99 from the last pass of the loop. Unlike the refusal for fixed members
    // above, this message does name the value.
    inputs->doSetValue(atom.get(), 1);
    inputs->doSetValue(atom.get(), 100);
    // Both refusals fall into one capture, so their order and number are checked along with their
    // wording.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Refused a change from the application: 1 is outside the range 2 to 99 of inputs\n"
              "Refused a change from the application: 100 is outside the range 2 to 99 of inputs\n");
    EXPECT_EQ(atom->getInputs(), 99);
}

// A mute atom's setter is virtual, so that a behaviour class may send the change its own way.
class SetterProbe : public mvr::common_atoms::MuteAtom {
public:
    // Counts the call and passes it on. Without the call to MuteAtom's setter the stored value
    // would not change, and the check of getInvert below would fail.
    void setInvert(bool invert) override {
        ++calls;
        MuteAtom::setInvert(invert);
    }
    int calls = 0;
};

TEST(SchemaFactsTest, TheMuteAtomsInvertSetterIsVirtual) {
    modeltest::registeredModel();
    // Made with new, because the registered mute atom class knows nothing of this local subclass.
    // The second step, afterAllocation, then has to be called by hand, just as it follows allocate
    // in the next test.
    SmartPtr<SetterProbe> probe(new SetterProbe);
    probe->afterAllocation();
    // The call goes through the base class on purpose. On the probe itself it would reach the
    // override even if the base setter were not virtual, and the count would prove nothing.
    mvr::common_atoms::MuteAtomBase* base = probe.get();
    base->setInvert(true);
    EXPECT_EQ(probe->calls, 1);
    EXPECT_TRUE(probe->getInvert());
}

TEST(SchemaFactsTest, TheDspLanguageGettersAnswerTheStoredValues) {
    modeltest::registeredModel();
    // Uses allocate and afterAllocation directly and gives the object no defaults, so the test
    // reads back just the member that it has set with initValue.
    SmartPtr<ModelObject> property(vorta::VortaFloatPropertyClass::getInstance()->allocate());
    property->afterAllocation();
    auto* max = vorta::VortaFloatPropertyClass::getInstance()->getMaxAttributeDefinition();
    max->initValue(property.get(), 12.5);
    // The stored value is read in two ways, through the attribute definition and through the typed
    // getter below, and both have to give the same. 12.5 is exact in binary, so comparing for
    // equality is sound here.
    EXPECT_EQ(max->getDoubleValue(property.get()), 12.5);
    EXPECT_EQ(static_cast<vorta::VortaFloatPropertyBase*>(property.get())->getMax(), 12.5);

    SmartPtr<ModelObject> port(vorta_cache::PortInfoClass::getInstance()->allocate());
    port->afterAllocation();
    auto* kind = vorta_cache::PortInfoClass::getInstance()->getKindAttributeDefinition();
    // The same check for an enumeration member: the value object goes in through the definition
    // and must come back unchanged from the definition and from the typed getter.
    kind->initValue(port.get(), vorta_cache::PortKind::VALUE);
    EXPECT_EQ(kind->getValue(port.get()), vorta_cache::PortKind::VALUE);
    EXPECT_EQ(static_cast<vorta_cache::PortInfoBase*>(port.get())->getKind(), vorta_cache::PortKind::VALUE);
}

// --- Classes that two areas describe ---------------------------------------------------------------------

// For each class that the devices area and the modules-and-values area both describe: the class line and
// every member in order, written from both descriptions (where they differ, the settled reading is kept
// and named). The devices leave out the four members they inherit from "component"; otherwise every
// member is listed, inherited, own and re-declared.
TEST(SchemaFactsTest, ClassesDescribedTwiceAgreeWithBothDescriptions) {
    // The inherited component members, in listing order. The rows for modulator and modulator_grid
    // start with these lines and skip nothing, so it is there that the four lines are compared;
    // the device rows skip them.
    std::string const component =
        "14 managed_object_ID int32 transient default=none min=none max=none\n"
        "228 in_ports one_to_many transient target=mavro_core.port ownership=strong role=in_port count=0..*\n"
        "229 out_ports one_to_many transient target=mavro_core.port ownership=strong role=out_port count=0..*\n"
        "6194 settings one_to_one target=mavro_core.component_settings ownership=strong role=settings nullable\n";
    // The first of the four lines above by itself, for the rows whose class is not a component.
    std::string const objectId = "14 managed_object_ID int32 transient default=none min=none max=none\n";
    // "device_type" declares the value with id 0 as its default, as the modules area has it; "is_frozen"
    // is read with the device and changed only by the application, as the devices area has it.
    std::string const device =
        "7582 human_friendly_path string default=\"\" length=0..2147483647\n"
        "405 enabled one_to_one transient target=mavro_core.device_enabled_value_atom ownership=strong role=enabled "
        "required not-settable\n"
        "6815 is_frozen bool default=false not-settable\n"
        "6727 modulator_grid one_to_one transient target=mavro_core.modulator_grid ownership=strong "
        "role=modulator_grid required not-settable\n"
        "895 device_type enum type=mavro_core_enums.device_type default=0\n"
        "2031 output_meter one_to_one transient target=mavro_core.device_chain_meter ownership=strong "
        "role=output_meter required\n"
        "2107 has_note_input bool transient default=false\n"
        "2108 has_note_output bool transient default=false\n"
        "2109 has_audio_input bool transient default=false\n"
        "2110 has_audio_output bool transient default=false\n"
        "4848 suggest_for_note_input bool transient default=false\n"
        "4849 suggest_for_audio_input bool transient default=false\n"
        "3358 device_contents_delay int32 transient default=0 min=-2147483648 max=2147483647\n"
        "5343 effective_active bool default=true\n"
        "5044 device_output_source one_to_one transient target=mavro_core.engine_device_audio_source "
        "ownership=strong role=device_output_source required\n"
        "5655 device_note_output_source one_to_one transient target=mavro_core.engine_device_note_source "
        "ownership=strong role=device_note_output_source required\n"
        "5401 engine_shared_memory_helper one_to_one transient target=mavro_core.engine_shared_memory_helper "
        "ownership=strong role=engine_shared_memory_helper required not-settable\n";
    // Member 406 keeps its id and place down the device classes while its target narrows:
    // component in abstract_device, plugin_device_contents in plugin_device and
    // vst3_plugin_device_contents in the class below that. Only the target is filled in, so the
    // rest of the line has to stay the same for each of them.
    auto contents = [](char const* target) {
        return std::string("406 device_contents one_to_one transient target=mavro_core.") + target +
               " ownership=strong role=device_contents nullable not-settable\n";
    };
    // Shared by device_chain_preview_session and the two sessions derived from it, so the
    // inherited line is held to one text in all three. The sessions of the modulator grid have a
    // member of their own for this, 6628, in the next string.
    std::string const previewPlaybackDevice =
        "5441 preview_playback_device one_to_one movable transient target=mavro_core.device ownership=strong "
        "role=preview_playback_device nullable not-settable\n";
    std::string const previewDevice =
        "6628 preview_device one_to_one movable transient target=mavro_core.modulator ownership=strong "
        "role=preview_device nullable not-settable\n";
    struct Row {
        // The exact class line. Its first word is also the id by which the loop finds the class.
        char const* header;
        std::string members; // every member from the first of the class's description on
        size_t skipped;      // the inherited members left out at the start
    };
    // Members are put together with the parent's first. For vst3_plugin_device that means four
    // skipped lines, the narrowed member 406 and then the block of device, because neither plugin
    // class adds a line. Four rows contain that block, so a change to one device member shows up
    // in all four.
    Row const rows[] = {
        {"1738 mavro_core.abstract_device parent=mavro_core.component abstract=true newInstance=false",
         contents("component"), 4},
        {"419 mavro_core.device parent=mavro_core.abstract_device abstract=true newInstance=false",
         contents("component") + device, 4},
        {"163 mavro_core.native_device parent=mavro_core.device abstract=false newInstance=false",
         contents("device_contents") + device, 4},
        {"1834 mavro_core.plugin_device parent=mavro_core.device abstract=true newInstance=false",
         contents("plugin_device_contents") + device, 4},
        {"1833 mavro_core.vst3_plugin_device parent=mavro_core.plugin_device abstract=false newInstance=false",
         contents("vst3_plugin_device_contents") + device, 4},
        {"1739 mavro_core.modulator parent=mavro_core.auxiliary_device abstract=false newInstance=false",
         component + contents("modulator_contents") +
             "6672 is_polyphonic_mode bool default=false\n"
             "6978 effective_active bool default=true\n",
         0},
        {"1886 mavro_core.modulator_grid parent=mavro_core.auxiliary_device_grid abstract=false newInstance=false",
         component +
             "6729 has_auxiliary_devices bool default=false\n"
             "6428 auxiliary_devices one_to_many transient target=mavro_core.modulator ownership=strong "
             "role=auxiliary_device count=0..*\n"
             "6633 playback_auxiliary_devices one_to_many target=mavro_core.modulator ownership=shared "
             "role=playback_auxiliary_device count=0..*\n"
             "6723 preview_insert_auxiliary_devices one_to_many target=mavro_core.preview_insert_auxiliary_device "
             "ownership=shared role=preview_insert_auxiliary_device count=0..*\n"
             "6627 preview_session one_to_one target=mavro_core.modulator_grid_preview_session ownership=strong "
             "role=preview_session nullable\n",
         0},
        {"760 mavro_core.device_modulation_mapping parent=mavro_core.engine_object abstract=false newInstance=false",
         objectId +
             "3635 source one_to_one target=mavro_core.modulation_source_atom ownership=weak role=source required "
             "not-settable\n"
             "3611 amount double default=none min=none max=none\n"
             "3638 is_polyphonic bool default=none\n"
             "5338 relative_delay int32 transient default=0 min=-2147483648 max=2147483647\n",
         0},
        {"1658 mavro_core.preview_session parent=core.object abstract=true newInstance=false", objectId, 0},
        {"1483 mavro_core.device_chain_preview_session parent=mavro_core.preview_session abstract=true "
         "newInstance=false",
         objectId + previewPlaybackDevice, 0},
        {"1485 mavro_core.device_hot_swap_preview_session parent=mavro_core.device_chain_preview_session "
         "abstract=false newInstance=false",
         objectId + previewPlaybackDevice +
             "5443 device_being_hot_swapped one_to_one target=mavro_core.device ownership=shared "
             "role=device_being_hot_swapped required not-settable\n",
         0},
        {"1486 mavro_core.device_chain_insert_preview_session parent=mavro_core.device_chain_preview_session "
         "abstract=false newInstance=false",
         objectId + previewPlaybackDevice +
             "5449 insert_index int32 default=none min=-2147483648 max=2147483647 not-settable\n",
         0},
        {"1874 mavro_core.modulator_grid_preview_session parent=mavro_core.preview_session abstract=true "
         "newInstance=false",
         objectId + previewDevice, 0},
        {"1875 mavro_core.modulator_hot_swap_preview_session parent=mavro_core.modulator_grid_preview_session "
         "abstract=false newInstance=false",
         objectId + previewDevice +
             "6634 device_being_hot_swapped one_to_one target=mavro_core.modulator ownership=shared "
             "role=device_being_hot_swapped required not-settable\n",
         0},
        {"1873 mavro_core.modulator_grid_insert_preview_session parent=mavro_core.modulator_grid_preview_session "
         "abstract=false newInstance=false",
         objectId + previewDevice +
             "6626 grid_x int32 default=none min=-2147483648 max=2147483647 not-settable\n"
             "6690 grid_y int32 default=none min=-2147483648 max=2147483647 not-settable\n",
         0},
        {"1958 mavro_core.remote_controls_page_group parent=core.object abstract=false newInstance=false", objectId, 0},
        {"3492 mavro_core.plugin_remote_controls_page_group parent=mavro_core.remote_controls_page_group "
         "abstract=false newInstance=false",
         objectId, 0},
        {"1969 mavro_core.remote_controls_page_id parent=core.object abstract=false newInstance=false",
         objectId + "7026 page_name string default=none length=0..2147483647 not-settable\n"
                    "7027 page_index int32 default=none min=-2147483648 max=2147483647 not-settable\n"
                    "7028 is_preset_page bool default=none not-settable\n",
         0},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.header);
        // Takes the digits before the first blank, such as "1738". The class is found by this
        // number, and comparing the header then confirms the name, the parent and the two flags
        // that belong to it.
        std::string const id = std::string(row.header).substr(0, std::string(row.header).find(' '));
        ClassDefinition* definition = modeltest::registeredModel()->getClassDefinition(std::stoi(id));
        ASSERT_NE(definition, nullptr);
        Lines const listing = listingOf(definition);
        EXPECT_EQ(listing.front(), row.header);
        std::string members;
        // Starts behind the class line and the skipped members: at 5 for a device row and at 1 for
        // the modulator. Joining the lines again makes one comparison cover text, order and count,
        // so a member added to a class has to be added to its row too.
        for (size_t i = 1 + row.skipped; i < listing.size(); ++i)
            members += listing[i] + "\n";
        EXPECT_EQ(members, row.members);
    }

    // Classes whose tables name only some of their members: those, in their order, among the others.
    struct Partial {
        char const* owner;
        // Complete listing lines in the order in which the class lists them. Other members may
        // stand between them.
        Lines members;
    };
    // The first row reaches across classes: 5813, 4953, 6152, 10075 and 10383 are also checked for
    // plugin_device_contents in the member table above, and in this listing they come before 923
    // and 3165.
    Partial const partial[] = {
        {"mavro_core.vst2_plugin_device_contents",
         {"6539 plugin_root_generic_module one_to_one transient target=mavro_core.plugin_root_generic_module "
          "ownership=strong role=plugin_root_generic_module nullable",
          "5813 supports_mpe bool transient default=false",
          "6254 supports_vst3_note_expressions bool transient default=false",
          "3114 selected_program_index int32 default=0 min=-2147483648 max=2147483647",
          "4953 transport_time_alignment_delay int32 transient default=0 min=-2147483648 max=2147483647",
          "5428 auto_suspend enum type=mavro_core.auto_suspend_mode default=2", "6152 force_mpe bool default=false",
          "10075 mpe_pitch_bend_range int32 default=48 min=1 max=96",
          "7410 plugin_window_title string default=\"\" length=0..2147483647",
          "10383 ask_engine_to_unload_plugin operation (request_id)",
          "923 vst_device_id int32 default=none min=-2147483648 max=2147483647 not-settable",
          "3165 device_version int32 default=-1 min=-2147483648 max=2147483647"}},
        {"mavro_core.plugin_device_parameter_atom",
         {"702 value_type one_to_one target=mavro_core.decimal_value_type ownership=strong role=value_type required "
          "not-settable",
          "10483 plugin_param_index int32 default=-1 min=-2147483648 max=2147483647",
          "2952 gui_value double transient default=none min=none max=none",
          "2977 default_value double transient default=0 min=none max=none",
          "10414 is_obsolete bool default=false not-reducible",
          "5341 update_value_from_plugin operation reducible (value)",
          "2975 set_value_from_automation_playback operation reducible (value)",
          "10440 ask_engine_to_compute_text_from_normalized_value operation (request_id, normalize_value)",
          "10441 engine_computed_text_from_normalized_value operation (request_id, text)",
          "10442 engine_failed_to_computed_text_from_normalized_value operation (request_id, error_message)",
          "10375 ask_engine_to_compute_normalized_value_from_text operation (request_id, value)",
          "10376 engine_computed_normalized_value_from_text operation (request_id, value)",
          "10377 engine_failed_to_computed_normalized_value_from_text operation (request_id, error_message)",
          "10565 create_context_menu operation ()", "10567 created_context_menu operation (menu_info_data)",
          "10563 invoke_context_menu_item_action operation (action_id)",
          "10564 show_context_menu operation (screen_x, screen_y)",
          "10833 set_document_value_from_engine operation reducible (value, hardware_control)"}},
    };
    for (Partial const& row : partial) {
        SCOPED_TRACE(row.owner);
        ClassDefinition* definition = classNamed(row.owner);
        ASSERT_NE(definition, nullptr);
        Lines const listing = listingOf(definition);
        // One cursor runs through the listing for the whole row, starting behind the class line.
        // It is not set back between members, so a member that stands before its predecessor in
        // the listing is not found, while lines the row does not name are passed over.
        size_t at = 1;
        for (std::string const& member : row.members) {
            while (at < listing.size() && listing[at] != member)
                ++at;
            // When a member is not found the cursor stays at the end, so the members after it in
            // the row fail as well. The first message is the one to read.
            EXPECT_LT(at, listing.size()) << "missing or out of order: " << member;
        }
    }

    // The plug-in's root module declares nothing of its own: its members are the root module's.
    ClassDefinition* pluginRoot = classNamed("mavro_core.plugin_root_generic_module");
    ClassDefinition* root = classNamed("mavro_core.root_generic_module");
    ASSERT_NE(pluginRoot, nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(pluginRoot->getId(), 1818);
    // Compares pointers, which works because the model keeps a single definition for a class and
    // answers with that object.
    EXPECT_EQ(pluginRoot->getParentClass(), root);
    EXPECT_FALSE(pluginRoot->isAbstract());
    Lines rootMembers = listingOf(root);
    Lines pluginMembers = listingOf(pluginRoot);
    // The class lines go first, since id, name and parent differ between the two. What is left
    // must be equal as a whole, so a member declared on the plug-in's root module alone would fail
    // here.
    rootMembers.erase(rootMembers.begin());
    pluginMembers.erase(pluginMembers.begin());
    EXPECT_EQ(pluginMembers, rootMembers);
}

} // namespace
