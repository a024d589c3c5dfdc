// What the preferences, engine-configuration and core-enumeration modules register, in their order.
#include "model-gen/mavro_core_enums/DeviceTypeDefinition.h"
#include "model-gen/mavro_core_enums/MavroCoreEnumsModule.h"
#include "model-gen/mavro_engine_configuration/MavroEngineConfigurationModule.h"
#include "model-gen/mavro_preferences/MavroPreferencesModule.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/ClassDefinition.h"
#include "pindra/core/EnumDefinition.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using base::core::String;
using modeltest::text;

// Pins what three modules put into the model's registry: classes with their ids, full names,
// parents and abstract flags, enumerations with their ids and full names, and the order in which
// they come. The first test turns a module's two definition lists into lines of text through
// describe and compares whole lists, so a missing, extra or moved entry fails just like a changed
// one. The second goes the other way and asks the model for definitions by name and by id, and a
// class for its subclasses. Both call modeltest::registeredModel before they read a definition.
struct Registered {
    int32_t id;
    char const* name;
    char const* parent;
    bool abstract;
};

// Gives one line per definition, classes first and enumerations after them, in the order the
// module returns them. Nothing is sorted here, so comparing the result also checks that order.
std::vector<std::string> describe(pindra::core::ModuleDefinition const* module) {
    std::vector<std::string> out;
    // A class needs a parent, because its name is read through the parent's pointer. The topmost
    // parent in the expected lists is core.object.
    for (auto const& c : module->getClassDefinitions())
        out.push_back(std::to_string(c->getId()) + " " + text(c->getFullName()) + " < " +
                      text(c->getParentClass()->getFullName()) + (c->isAbstract() ? " abstract" : ""));
    // An enumeration's line has no " < " part, which is what tells the two kinds apart in the
    // expected lists.
    for (auto const& e : module->getEnumDefinitions())
        out.push_back(std::to_string(e->getId()) + " " + text(e->getFullName()));
    return out;
}

// The expected order follows neither id nor name, and a child may stand before its parent: 1622
// names singleton_audio_host_api as its parent, which comes further down as 1495. A new definition
// therefore has to be entered at the place where its module registers it.
TEST(PreferencesRegistryTest, ClassesAndEnumerationsRegisterInTableOrderWithTheirParents) {
    modeltest::registeredModel();
    std::vector<std::string> const preferences = {
        "716 mavro_preferences.io_device < core.object abstract",
        "734 mavro_preferences.audio_preferences < core.object",
        "1622 mavro_preferences.connectable_audio_host_api < mavro_preferences.singleton_audio_host_api abstract",
        "3283 mavro_preferences.dummy_audio_host_api < mavro_preferences.combined_audio_host_api",
        "1646 mavro_preferences.alsa_audio_host_api < mavro_preferences.combined_audio_host_api",
        "1620 mavro_preferences.jack_audio_io_device < mavro_preferences.connectable_audio_io_device",
        "711 mavro_preferences.audio_bus < core.object abstract",
        "1618 mavro_preferences.connectable_audio_io_device < mavro_preferences.audio_io_device abstract",
        "742 mavro_preferences.audio_host_api < core.object abstract",
        "1617 mavro_preferences.audio_io_device_connection < core.object",
        "1860 mavro_preferences.pulse_audio_host_api < mavro_preferences.singleton_audio_host_api",
        "3350 mavro_preferences.selected_usb_device_info < mavro_preferences.selected_hardware_device_info",
        "1264 mavro_preferences.available_control_surface_note_input < core.object",
        "1495 mavro_preferences.singleton_audio_host_api < mavro_preferences.audio_host_api abstract",
        "733 mavro_preferences.midi_preferences < core.object",
        "1591 mavro_preferences.core_audio_host_api < mavro_preferences.separated_audio_host_api",
        "725 mavro_preferences.user_defined_audio_bus < mavro_preferences.audio_bus",
        "1548 mavro_preferences.selectable_audio_device_info < core.object",
        "722 mavro_preferences.preferences < core.object",
        "724 mavro_preferences.audio_io_device < mavro_preferences.io_device",
        "1956 mavro_preferences.midi_output_device_settings < core.object",
        "1496 mavro_preferences.jack_audio_host_api < mavro_preferences.connectable_audio_host_api",
        "3362 mavro_preferences.selected_hardware_device_info < core.object abstract",
        "741 mavro_preferences.combined_audio_host_api < mavro_preferences.audio_host_api abstract",
        "1494 mavro_preferences.asio_audio_host_api < mavro_preferences.combined_audio_host_api",
        "1244 mavro_preferences.wasapi_audio_host_api < mavro_preferences.separated_audio_host_api",
        "710 mavro_preferences.separated_audio_host_api < mavro_preferences.audio_host_api abstract",
        "1512 mavro_preferences.recording_quantization_grid",
        "924 mavro_preferences.bar_roll_count",
        "1558 mavro_preferences.selectable_audio_device_state",
        "1732 mavro_preferences.audio_io_device_connection_state",
        "1054 mavro_preferences.preferences_audio_bus_type",
        "2028 mavro_preferences.controller_take_over_mode",
        "1957 mavro_preferences.midi_preferences_timecode_rate",
    };
    // Compares 27 classes followed by 7 enumerations in one go.
    EXPECT_EQ(describe(mvr::preferences::MavroPreferencesModule::getInstance()), preferences);
    std::vector<std::string> const engineConfiguration = {
        "415 mavro_engine_configuration.engine_configuration < core.object",
        "622 mavro_engine_configuration.drevano_settings < core.object",
    };
    EXPECT_EQ(describe(mvr::engine_configuration::MavroEngineConfigurationModule::getInstance()), engineConfiguration);
    // The single line comes from the enumeration loop; a class added to this module would appear
    // before it and fail the comparison.
    EXPECT_EQ(describe(mvr::core_enums::MavroCoreEnumsModule::getInstance()),
              std::vector<std::string>{"944 mavro_core_enums.device_type"});
}

TEST(PreferencesRegistryTest, LookupsFindClassesEnumerationsAndSubclasses) {
    pindra::core::Model* model = modeltest::registeredModel();
    pindra::core::ClassDefinition* combined = model->getClassDefinition(String("mavro_preferences.combined_audio_host_api"));
    ASSERT_NE(combined, nullptr);
    std::vector<std::string> subclasses;
    for (pindra::core::ClassDefinition* c : combined->getSubClasses())
        subclasses.push_back(text(c->getName()));
    // The three come in the same relative order as in the table above (3283, 1646, 1494), and
    // getName gives them without the module's prefix.
    EXPECT_EQ(subclasses, (std::vector<std::string>{"dummy_audio_host_api", "alsa_audio_host_api", "asio_audio_host_api"}));

    pindra::core::ClassDefinition* bus = model->getClassDefinition(String("mavro_preferences.audio_bus"));
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(model->getClassDefinition(711), bus);
    // Classes and enumerations are looked up separately: 711 is the id of a class, so asking for
    // an enumeration with that id gives null.
    EXPECT_EQ(model->getEnumDefinition(711), nullptr);
    ASSERT_NE(model->getEnumDefinition(1054), nullptr);
    EXPECT_EQ(text(model->getEnumDefinition(1054)->getFullName()), "mavro_preferences.preferences_audio_bus_type");

    pindra::core::EnumDefinition* deviceType = mvr::core_enums::MavroCoreEnumsModule::getInstance()->getDeviceTypeEnum();
    ASSERT_NE(deviceType, nullptr);
    // The module's getter, the definition's own getInstance and the lookup by id 944 must lead to
    // one object. Pointers are compared, so a second instance with equal contents would fail.
    EXPECT_EQ(deviceType, mvr::core_enums::DeviceTypeDefinition::getInstance());
    EXPECT_EQ(text(deviceType->getFullName()), "mavro_core_enums.device_type");
    EXPECT_EQ(deviceType->getId(), 944);
    EXPECT_EQ(model->getEnumDefinition(944), deviceType);
}

} // namespace
