// The common-atoms module's registry: its place among the modules, every class at its registration
// position with its id, parent and abstractness, then its enumerations, and the lookups the application's
// objects go through (by qualified name, by id, class and enumeration kept apart).
#include "model-gen/mavro_common_atoms/LfoAtomClass.h"
#include "model-gen/mavro_common_atoms/LfoShapeDefinition.h"
#include "model-gen/mavro_common_atoms/MavroCommonAtomsModule.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/CannotReadAbstractObjectException.h"
#include "pindra/core/ClassDefinition.h"
#include "pindra/core/CoreModuleDefinition.h"
#include "pindra/core/EnumDefinition.h"
#include "pindra/core/Model.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/ReadOptions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using base::core::String;
using modeltest::registeredModel;
using modeltest::text;
using mvr::common_atoms::MavroCommonAtomsModule;
using pindra::core::ClassDefinition;
using pindra::core::EnumDefinition;
using pindra::core::Model;

// One expected class. The name is without its module, because the tests add the prefix, while the
// parent is written in full, because it can belong to mavro_common_atoms, mavro_core or core.
struct ClassRow {
    // Counts from 1, so the class is found at index position - 1 of the module's list.
    uint64_t position;
    char const* name;
    int32_t id;
    char const* parent; // qualified
    bool isAbstract;
};

// The registration order of the module, written out by hand: position, name, id, parent, abstract.
ClassRow const CLASSES[] = {
    {1, "int_delay_compensation_atom", 2016, "mavro_core.atom", false},
    {2, "svf_filter_atom", 578, "mavro_core.atom", false},
    {3, "last_voice_int_event_atom", 2076, "mavro_common_atoms.last_voice_atom", false},
    {4, "max_atom", 352, "mavro_common_atoms.scalar_capable_two_op_atom", false},
    {5, "last_voice_atom", 2078, "mavro_core.component_with_channel_count", true},
    {6, "note_delay_compensation_atom", 1435, "mavro_core.atom", false},
    {7, "sine_atom", 375, "mavro_common_atoms.identical_ports_atom", false},
    {8, "vibrato_delaytime_modulation_atom", 412, "mavro_core.atom", false},
    {9, "bipolar_toggleable_decimal_value_atom", 1763, "mavro_core.decimal_value_atom", false},
    {10, "held_impulse_atom", 405, "mavro_core.atom", false},
    {11, "feedback_compressor_atom", 547, "mavro_core.atom", false},
    {12, "clock_atom", 1171, "mavro_core.atom", false},
    {13, "continuous_lookup_table_atom", 371, "mavro_common_atoms.lookup_table_atom", false},
    {14, "event_switch_atom", 321, "mavro_core.atom", false},
    {15, "arpeggiator_atom", 1232, "mavro_core.atom", false},
    {16, "pulse_oscillator_atom", 366, "mavro_core.atom", false},
    {17, "low_or_high_cut_atom", 601, "mavro_core.atom", true},
    {18, "last_voice_audio_atom", 2077, "mavro_common_atoms.last_voice_atom", false},
    {19, "phasemod_oscillator_atom", 396, "mavro_core.atom", false},
    {20, "allpass_filter_atom", 363, "mavro_core.atom", false},
    {21, "string_panel_value", 1754, "mavro_common_atoms.panel_value", false},
    {22, "mix_atom", 301, "mavro_core.atom", false},
    {23, "polyphonic_note_voice_atom", 350, "mavro_common_atoms.polyphonic_voice_atom", false},
    {24, "nameable_modulation_source_atom", 1929, "mavro_core.modulation_source_atom", false},
    {25, "polyphonic_voice_atom", 334, "mavro_common_atoms.voice_atom", true},
    {26, "fft_atom", 1847, "mavro_common_atoms.abstract_fft_atom", false},
    {27, "user_configurable_processing_delay_placeholder_component", 1438,
     "mavro_common_atoms.processing_delay_placeholder_component", false},
    {28, "diatonic_note_transpose_atom", 1159, "mavro_core.atom", false},
    {29, "audio_delay_atom", 339, "mavro_core.atom", false},
    {30, "sine_oscillator_atom", 324, "mavro_core.atom", false},
    {31, "biquad_filter_atom", 353, "mavro_core.atom", false},
    {32, "bool_delay_compensation_atom", 2017, "mavro_core.atom", false},
    {33, "velocity_amp_multiplier_atom", 471, "mavro_core.atom", false},
    {34, "monophonic_voice_atom", 408, "mavro_common_atoms.voice_atom", true},
    {35, "transport_component", 1839, "mavro_core.component", false},
    {36, "constant_value_atom", 314, "mavro_common_atoms.constant_atom", false},
    {37, "audio_switcher_atom", 401, "mavro_core.atom", false},
    {38, "triangle_lfo_atom", 307, "mavro_core.atom", false},
    {39, "limiter_gain_computer_atom", 566, "mavro_core.atom", false},
    {40, "pitch_class_mapping_atom", 1153, "mavro_core.atom", false},
    {41, "amp_and_pan_atom", 431, "mavro_core.atom", false},
    {42, "boolean_panel_value", 1751, "mavro_common_atoms.panel_value", false},
    {43, "sampler_resource_preview_session", 1538, "mavro_core.preview_session", false},
    {44, "note_to_mpe_midi_component", 3391, "mavro_core.component", false},
    {45, "surge_classic_oscillator_atom", 491, "mavro_core.atom", false},
    {46, "divide_atom", 1634, "mavro_common_atoms.scalar_capable_two_op_atom", false},
    {47, "transfer_function_atom", 333, "mavro_core.atom", true},
    {48, "stereo_width_atom", 297, "mavro_core.atom", false},
    {49, "add_atom", 337, "mavro_common_atoms.scalar_capable_two_op_atom", false},
    {50, "phasemod_oscillator_bank_atom", 778, "mavro_core.atom", false},
    {51, "constant_multiply_atom", 303, "mavro_common_atoms.constant_atom", false},
    {52, "int_event_atom", 359, "mavro_core.atom", false},
    {53, "scalar_capable_two_op_atom", 690, "mavro_core.atom", true},
    {54, "indexed_lookup_table_atom", 344, "mavro_common_atoms.lookup_table_atom", false},
    {55, "reciprocal_atom", 1633, "mavro_core.atom", false},
    {56, "bool_and_atom", 1238, "mavro_core.atom", false},
    {57, "processing_delay_placeholder_component", 1437, "mavro_core.component", false},
    {58, "moving_average_filter_atom", 565, "mavro_core.atom", false},
    {59, "pan_atom", 369, "mavro_core.atom", false},
    {60, "domain_converter_atom", 320, "mavro_core.atom", false},
    {61, "min_atom", 348, "mavro_common_atoms.scalar_capable_two_op_atom", false},
    {62, "interleave_atom", 306, "mavro_core.atom", false},
    {63, "decimal_event_filter_atom", 400, "mavro_core.atom", false},
    {64, "analog_adsr_atom", 372, "mavro_core.atom", false},
    {65, "linear_to_ranged_log_atom", 325, "mavro_core.atom", false},
    {66, "select_atom", 347, "mavro_common_atoms.identical_ports_atom", false},
    {67, "panel_value", 1752, "mavro_common_atoms.panel_only_component", true},
    {68, "note_generator_atom", 1236, "mavro_core.atom", false},
    {69, "multimode_filter_atom", 312, "mavro_core.atom", false},
    {70, "biquad_coefficient_atom", 365, "mavro_core.atom", false},
    {71, "ahdsr_atom", 466, "mavro_core.atom", false},
    {72, "beattime_to_time_atom", 327, "mavro_core.atom", false},
    {73, "sample_player_atom", 330, "mavro_core.atom", false},
    {74, "note_trigger_atom", 1146, "mavro_core.atom", false},
    {75, "multiply_add_atom", 304, "mavro_core.atom", false},
    {76, "lookup_table_atom", 342, "mavro_core.atom", true},
    {77, "bend_curve_atom", 542, "mavro_core.atom", false},
    {78, "monophonic_note_voice_atom", 402, "mavro_common_atoms.monophonic_voice_atom", false},
    {79, "buffer_reader_atom", 331, "mavro_core.atom", false},
    {80, "impulse_atom", 355, "mavro_core.atom", false},
    {81, "tanh_atom", 345, "mavro_common_atoms.identical_ports_atom", false},
    {82, "voice_atom", 403, "mavro_core.atom", true},
    {83, "noise_atom", 294, "mavro_core.atom", false},
    {84, "int_to_bool_atom", 769, "mavro_core.atom", false},
    {85, "subtract_atom", 343, "mavro_common_atoms.scalar_capable_two_op_atom", false},
    {86, "mute_atom", 395, "mavro_core.atom", false},
    {87, "lfo_atom", 410, "mavro_core.atom", false},
    {88, "lookup_table_cell", 338, "core.object", false},
    {89, "constant_atom", 362, "mavro_core.atom", true},
    {90, "panel_only_component", 328, "mavro_core.component", true},
    {91, "gate_detector_atom", 1235, "mavro_core.atom", false},
    {92, "abstract_fft_atom", 1848, "mavro_core.atom", true},
    {93, "exponential_atom", 357, "mavro_common_atoms.identical_ports_atom", false},
    {94, "envelope_follower_atom", 300, "mavro_core.atom", false},
    {95, "int_to_audio_atom", 404, "mavro_core.atom", false},
    {96, "moog_lpf_atom", 356, "mavro_core.atom", false},
    {97, "logarithm_atom", 310, "mavro_common_atoms.identical_ports_atom", false},
    {98, "delay_compensation_atom", 1371, "mavro_core.atom", false},
    {99, "constant_add_atom", 308, "mavro_common_atoms.constant_atom", false},
    {100, "key_to_frequency_atom", 317, "mavro_core.atom", false},
    {101, "buffer_writer_atom", 364, "mavro_core.shared_resource_atom", false},
    {102, "slew_rate_atom", 316, "mavro_core.atom", false},
    {103, "exponential_decay_atom", 398, "mavro_core.atom", false},
    {104, "constant_boolean_value_atom", 635, "mavro_core.atom", false},
    {105, "multiplexer_atom", 1188, "mavro_core.atom", false},
    {106, "note_event_to_decimal_event_atom", 787, "mavro_core.atom", false},
    {107, "note_pitch_atom", 1158, "mavro_core.atom", false},
    {108, "step_sequencer_atom", 1170, "mavro_core.atom", false},
    {109, "deinterleave_atom", 368, "mavro_core.atom", false},
    {110, "ifft_atom", 1849, "mavro_common_atoms.abstract_fft_atom", false},
    {111, "audio_voice_sum_atom", 3469, "mavro_core.atom", false},
    {112, "compare_atom", 340, "mavro_common_atoms.scalar_capable_two_op_atom", false},
    {113, "dynamics_gain_computer_atom", 335, "mavro_common_atoms.gain_computer_atom", false},
    {114, "button_boolean_value_atom", 3380, "mavro_core.boolean_value_atom", false},
    {115, "limit_range_atom", 311, "mavro_common_atoms.identical_ports_atom", false},
    {116, "pitch_bend_input_atom", 322, "mavro_core.atom", false},
    {117, "sampler_resource_component", 529, "mavro_core.component", false},
    {118, "not_atom", 341, "mavro_common_atoms.identical_ports_atom", false},
    {119, "data_array_component", 1870, "mavro_core.component", false},
    {120, "event_repeater_atom", 414, "mavro_core.atom", false},
    {121, "high_cut_atom", 600, "mavro_common_atoms.low_or_high_cut_atom", false},
    {122, "note_processing_delay_placeholder_component", 2050,
     "mavro_common_atoms.processing_delay_placeholder_component", false},
    {123, "note_range_filter_atom", 407, "mavro_core.atom", false},
    {124, "int_counter_atom", 326, "mavro_core.atom", false},
    {125, "multiply_atom", 367, "mavro_common_atoms.scalar_capable_two_op_atom", false},
    {126, "vorta_atom", 1721, "mavro_core.atom", false},
    {127, "nested_allpass_filter_atom", 336, "mavro_core.atom", false},
    {128, "audio_voice_combiner_atom", 313, "mavro_core.atom", false},
    {129, "moving_maximum_filter_atom", 567, "mavro_core.atom", false},
    {130, "abs_atom", 319, "mavro_common_atoms.identical_ports_atom", false},
    {131, "xor_atom", 299, "mavro_common_atoms.scalar_capable_two_op_atom", false},
    {132, "constant_integer_value_atom", 298, "mavro_core.atom", false},
    {133, "sine_resonator_atom", 413, "mavro_core.atom", false},
    {134, "or_atom", 349, "mavro_common_atoms.scalar_capable_two_op_atom", false},
    {135, "multiphase_lfo_atom", 406, "mavro_core.atom", false},
    {136, "gate_gain_computer_atom", 332, "mavro_common_atoms.gain_computer_atom", false},
    {137, "frequency_shifter_atom", 409, "mavro_core.atom", false},
    {138, "bool_or_atom", 1239, "mavro_core.atom", false},
    {139, "discrete_lookup_table_atom", 360, "mavro_common_atoms.lookup_table_atom", false},
    {140, "fixed_delay_atom", 564, "mavro_core.atom", false},
    {141, "identical_ports_atom", 346, "mavro_core.atom", true},
    {142, "gain_detector_atom", 545, "mavro_core.atom", false},
    {143, "gain_computer_atom", 323, "mavro_common_atoms.transfer_function_atom", true},
    {144, "timer_atom", 358, "mavro_core.atom", false},
    {145, "low_cut_atom", 599, "mavro_common_atoms.low_or_high_cut_atom", false},
    {146, "and_atom", 354, "mavro_common_atoms.scalar_capable_two_op_atom", false},
    {147, "lookup_table_row", 318, "core.object", false},
};

// One expected enumeration. It has no parent or abstract column, since the tests check only its
// place, name and id.
struct EnumRow {
    // The count begins again at 1 for the enumerations, which the module keeps in a list of their
    // own: position 1 is index 0 of getEnumDefinitions.
    uint64_t position; // after the 147 classes
    char const* name;
    int32_t id;
};

// As with the classes, the order is the registration order and not that of the ids:
// interpolation_mode comes first with 970, while out_of_bounds_mode has 969 and stands ninth.
EnumRow const ENUMERATIONS[] = {
    {1, "interpolation_mode", 970},  {2, "svf_filter_resonance_mode", 982},
    {3, "comparison", 975},          {4, "buffer_writer_mode", 971},
    {5, "polyphony_mode", 980},      {6, "mix_mode", 973},
    {7, "dynamics_domain", 972},     {8, "placeholder_delay_unit", 1439},
    {9, "out_of_bounds_mode", 969},  {10, "buffer_reader_mode", 977},
    {11, "noise_color", 983},        {12, "svf_filter_nonlinearity", 981},
    {13, "mono_mode", 3495},         {14, "arpeggiator_mode", 1233},
    {15, "biquad_filter_type", 976}, {16, "lfo_shape", 978},
};

// Writes the id as four bytes with the highest first, which is how readObject is handed a class id
// below. For 403, which is 0x193, the bytes are 00, 00, 01 and 93 in hexadecimal. The conversion
// to unsigned keeps the shifts free of sign extension.
std::vector<unsigned char> classIdBytes(int32_t id) {
    auto v = static_cast<uint32_t>(id);
    return {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
            static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
}

// Looks a class up by its qualified name, adding the module's prefix. Some callers use the result
// without a check, so pass names that stand in CLASSES.
ClassDefinition* classNamed(char const* name) {
    return registeredModel()->getClassDefinition(String((std::string("mavro_common_atoms.") + name).c_str()));
}

} // namespace

TEST(CommonAtomsRegistry, EveryClassSitsAtItsPositionWithItsIdParentAndAbstractness) {
    // Called for its effect: the module instance used in the next line comes from registration.
    // The returned model is fetched again where it is needed.
    registeredModel();
    MavroCommonAtomsModule* module = MavroCommonAtomsModule::getInstance();
    ASSERT_NE(module, nullptr);
    auto const& classes = module->getClassDefinitions();
    // The sizes are asserted before the loop because the rows index into the list; with fewer
    // classes than rows, at() would throw instead of giving a readable failure.
    ASSERT_EQ(classes.size(), std::size(CLASSES));
    // The literal number pins the table as well. If a class vanished from the module and its row
    // from CLASSES together, the comparison above would still hold and this one would fail.
    ASSERT_EQ(classes.size(), 147u);
    for (ClassRow const& row : CLASSES) {
        // Adds the class name to failures inside the loop, which would otherwise look alike for
        // all the rows.
        SCOPED_TRACE(row.name);
        // The index comes from the row and not from a loop counter, so a mistyped position finds
        // another class and fails on the name. Position 87, for example, reads index 86 and has to
        // give lfo_atom.
        ClassDefinition* definition = classes.at(row.position - 1).get();
        EXPECT_EQ(text(definition->getName()), row.name);
        EXPECT_EQ(text(definition->getFullName()), std::string("mavro_common_atoms.") + row.name);
        EXPECT_EQ(definition->getId(), row.id);
        EXPECT_EQ(definition->isAbstract(), row.isAbstract);
        EXPECT_EQ(definition->getModuleDefinition(), module);
        ClassDefinition* parent = definition->getParentClass();
        // Asserted, because the next line dereferences the parent. It holds for every row, since
        // even the two classes without an atom or component parent, lookup_table_cell and
        // lookup_table_row, derive from core.object.
        ASSERT_NE(parent, nullptr);
        EXPECT_EQ(text(parent->getFullName()), row.parent);
        // Compares pointers: the model's lookup by id has to return the very object in the
        // module's list, not an equal one.
        EXPECT_EQ(registeredModel()->getClassDefinition(row.id), definition);
    }
    // A bool adds 0 or 1, so the sum is the number of abstract rows. The loop above has tied each
    // row's flag to the registered class, which makes 14 the number for the module too.
    int abstractCount = 0;
    for (ClassRow const& row : CLASSES)
        abstractCount += row.isAbstract;
    EXPECT_EQ(abstractCount, 14);

    auto const& enums = module->getEnumDefinitions();
    // As for the classes, the size is asserted first because the rows index into the list.
    ASSERT_EQ(enums.size(), std::size(ENUMERATIONS));
    for (EnumRow const& row : ENUMERATIONS) {
        SCOPED_TRACE(row.name);
        EnumDefinition* definition = enums.at(row.position - 1).get();
        EXPECT_EQ(text(definition->getName()), row.name);
        EXPECT_EQ(text(definition->getFullName()), std::string("mavro_common_atoms.") + row.name);
        EXPECT_EQ(definition->getId(), row.id);
        // Enumerations are looked up through getEnumDefinition, which is separate from the class
        // lookup, and again the same object has to come back.
        EXPECT_EQ(registeredModel()->getEnumDefinition(row.id), definition);
    }
}

TEST(CommonAtomsRegistry, TheModuleDependsOnTheCoreModuleThenTheDspLanguage) {
    std::vector<std::string> names;
    // Collects the names in the order the module lists them. The comparison is between vectors, so
    // swapping the two dependencies fails just as a missing one does.
    for (auto const& dependency : MavroCommonAtomsModule::getInstance()->getDependencies())
        names.push_back(text(dependency->getName()));
    EXPECT_EQ(names, (std::vector<std::string>{"mavro_core", "vorta"}));
}

TEST(CommonAtomsRegistry, NamesAndIdsFindOneDefinitionAndClassesAndEnumerationsStayApart) {
    Model* model = registeredModel();
    // The same class is reached in four ways: by qualified name, by id 410, through its own class
    // singleton and through the module's getter. All have to give one pointer, because definitions
    // are compared by address.
    ClassDefinition* lfo = model->getClassDefinition(String("mavro_common_atoms.lfo_atom"));
    ASSERT_NE(lfo, nullptr);
    EXPECT_EQ(model->getClassDefinition(410), lfo);
    EXPECT_EQ(mvr::common_atoms::LfoAtomClass::getInstance(), lfo);
    EXPECT_EQ(MavroCommonAtomsModule::getInstance()->getLfoAtomClass(), lfo);
    EXPECT_EQ(text(lfo->getParentClass()->getFullName()), "mavro_core.atom");

    // The parent of this class lies outside both mavro modules. It is compared with the object
    // class that the model's core module holds, so the link has to reach the shared root and not a
    // class of the same name.
    EXPECT_EQ(classNamed("lookup_table_row")->getParentClass(),
              model->getCoreModuleDefinition()->getObjectClassDefinition());
    std::vector<std::string> chain;
    // Follows the parent links until there is none. The loop ends only because core.object has no
    // parent, so the expected list fixes both the length of the chain, seven classes, and its
    // root.
    for (ClassDefinition* c = classNamed("add_atom"); c; c = c->getParentClass())
        chain.push_back(text(c->getFullName()));
    std::vector<std::string> const expected = {"mavro_common_atoms.add_atom",
                                               "mavro_common_atoms.scalar_capable_two_op_atom",
                                               "mavro_core.atom",
                                               "mavro_core.component_with_channel_count",
                                               "mavro_core.component",
                                               "mavro_core.engine_object",
                                               "core.object"};
    EXPECT_EQ(chain, expected);

    // The enumeration's turn: id 978 has to lead to lfo_shape and to the singleton of its
    // definition class.
    EnumDefinition* shape = model->getEnumDefinition(978);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(text(shape->getName()), "lfo_shape");
    EXPECT_EQ(shape, mvr::common_atoms::LfoShapeDefinition::getInstance());
    // An id of the other kind gives null and no exception. 978 belongs to an enumeration and 410
    // to a class, so neither is found through the wrong lookup, although both are valid ids.
    EXPECT_EQ(model->getClassDefinition(978), nullptr);
    EXPECT_EQ(model->getEnumDefinition(410), nullptr);
}

TEST(CommonAtomsRegistry, ConcreteClassesAreAllocatedAndAbstractOnesRefused) {
    Model* model = registeredModel();
    // Id and name are given side by side so that the two lookups can be checked against each
    // other.
    struct Case {
        int32_t id;
        char const* name;
    };
    Case const concrete[] = {
        {491, "surge_classic_oscillator_atom"}, {578, "svf_filter_atom"}, {330, "sample_player_atom"}};
    for (Case const& c : concrete) {
        SCOPED_TRACE(c.name);
        ClassDefinition* definition = model->getClassDefinition(c.id);
        ASSERT_NE(definition, nullptr);
        EXPECT_EQ(classNamed(c.name), definition);
        EXPECT_FALSE(definition->isAbstract());
        // The smart pointer takes over the newly allocated object, which is released at the end of
        // each turn of the loop.
        SmartPtr<pindra::core::ModelObject> object =
            SmartPtr<pindra::core::ModelObject>::adoptUnshared(definition->allocate());
        ASSERT_NE(object.get(), nullptr);
        // The object has to report the definition that allocated it; a mismatch would mean that
        // the class creates objects of another type.
        EXPECT_EQ(object->getDefinition(), definition);
    }
    // Abstract classes that other classes of the module extend: three of the voice family and the
    // base of the two-operand atoms.
    Case const refused[] = {{403, "voice_atom"},
                            {408, "monophonic_voice_atom"},
                            {334, "polyphonic_voice_atom"},
                            {690, "scalar_capable_two_op_atom"}};
    for (Case const& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(model->getClassDefinition(c.id)->isAbstract());
        try {
            // The input is nothing but the four bytes of the class id. That is enough, because the
            // refusal is expected on the strength of the class alone, before any property would
            // have to be read.
            model->readObject(classIdBytes(c.id), pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
            // Reached only if the read returns. The failure is recorded without leaving the test,
            // so the remaining classes are still tried.
            ADD_FAILURE() << c.id << " was read";
        } catch (pindra::core::CannotReadAbstractObjectException const& e) {
            // The message names the type in full. For id 403 it reads "Cannot read an object of
            // abstract type mavro_common_atoms.voice_atom." An exception of another type is not
            // caught here and fails the test.
            EXPECT_EQ(text(e.getMessage()),
                      std::string("Cannot read an object of abstract type mavro_common_atoms.") + c.name + ".");
        }
    }
    // A concrete subclass of an abstract voice class is allocated as that subclass.
    EXPECT_EQ(classNamed("polyphonic_note_voice_atom")->getParentClass(), model->getClassDefinition(334));
    // The parent, id 334, is among the refused classes above, so abstractness is a property of the
    // class itself and does not pass to its subclasses.
    EXPECT_FALSE(classNamed("polyphonic_note_voice_atom")->isAbstract());
}

TEST(CommonAtomsRegistry, NoIdIsZeroOrTakenByAnotherModule) {
    Model* model = registeredModel();
    // Classes and enumerations of every registered module share one number space.
    std::map<int32_t, std::vector<std::string>> owners;
    // Goes through every module of the model and notes under each id the name of the module that
    // uses it, once for each use.
    for (auto const& module : model->getModuleDefinitions()) {
        std::string const name = text(module->getName());
        // Classes and enumerations are entered into the same map, so an id used by a class and an
        // enumeration gets two entries, even when both belong to one module.
        for (auto const& definition : module->getClassDefinitions())
            owners[definition->getId()].push_back(name);
        for (auto const& definition : module->getEnumDefinitions())
            owners[definition->getId()].push_back(name);
    }
    // The expected owner list has exactly one entry, which catches three cases: an id shared with
    // another module, an id used twice inside this module, which would list its name twice, and an
    // id nobody registered, for which the map returns an empty list.
    std::vector<std::string> const here = {"mavro_common_atoms"};
    for (ClassRow const& row : CLASSES) {
        // Zero is checked on its own, because a class registered with id 0 and sharing it with
        // nothing would pass the owner check.
        EXPECT_NE(row.id, 0);
        EXPECT_EQ(owners[row.id], here) << row.name;
    }
    for (EnumRow const& row : ENUMERATIONS) {
        EXPECT_NE(row.id, 0);
        EXPECT_EQ(owners[row.id], here) << row.name;
    }
}

namespace {

// Registration is once per process: a child of its own registers the module on a fresh model.
std::string registerCommonAtomsOnAFreshModel() {
    // Problems are gathered as text and not checked with EXPECT macros, because this runs in a
    // child process whose recorded failures would not reach the parent. An empty result means that
    // everything was as expected.
    std::string problems;
    // Has to be asked before registerModule is called below. It also shows whether the child
    // really started without the registration that the other tests rely on.
    if (MavroCommonAtomsModule::hasBeenRegistered())
        problems += "registered before\n";
    SmartPtr<Model> model(new Model);
    // Only this module is registered explicitly; the others in the expected list have to come in
    // through it or with the model.
    MavroCommonAtomsModule::registerModule(model.get());
    std::vector<std::string> names;
    for (auto const& module : model->getModuleDefinitions())
        names.push_back(text(module->getName()));
    // Each module stands after those it needs, with this one last. mavro_core_enums appears
    // although the module's own dependency list names only mavro_core and vorta.
    std::vector<std::string> const expected = {"core", "mavro_core_enums", "mavro_core", "vorta", "mavro_common_atoms"};
    // The actual order is written out in full, since the exit code alone would not show which
    // module is missing or misplaced.
    if (names != expected) {
        problems += "modules:";
        for (auto const& name : names)
            problems += " " + name;
        problems += "\n";
    }
    return problems;
}

} // namespace

TEST(CommonAtomsRegistryDeathTest, AFreshModelGetsTheCoreModulesAndTheDspLanguageFirst) {
    // In this style the child starts the test program anew and runs only this test, so it has none
    // of the registrations made by earlier tests. A plain fork would copy them, and the
    // hasBeenRegistered check would report a problem.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code: 0 when no problem was found, otherwise 1 with the
    // text on the error output. It leaves through _Exit, which skips exit handlers and static
    // destructors, so nothing in shutdown can change the result.
    EXPECT_EXIT(
        {
            std::string problems = registerCommonAtomsOnAFreshModel();
            std::fputs(problems.c_str(), stderr);
            std::_Exit(problems.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
