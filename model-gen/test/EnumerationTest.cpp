// Enumeration values and definitions: names, ordinals, type names and ids, lookups, and the int32 that
// stands for a value on the model connections.
#include "base/core/InputStream.h"
#include "base/core/OutputStream.h"
#include "model-gen/mavro_common_atoms/ArpeggiatorMode.h"
#include "model-gen/mavro_common_atoms/Comparison.h"
#include "model-gen/mavro_common_atoms/SvfFilterResonanceMode.h"
#include "model-gen/mavro_core_enums/DeviceType.h"
#include "model-gen/mavro_preferences/ControllerTakeOverMode.h"
#include "model-gen/mavro_preferences/ControllerTakeOverModeDefinition.h"
#include "model-gen/mavro_preferences/PreferencesAudioBusType.h"
#include "model-gen/mavro_preferences/PreferencesAudioBusTypeDefinition.h"
#include "model-gen/model_gen_test/GadgetClass.h"
#include "model-gen/model_gen_test/Tone.h"
#include "model-gen/model_gen_test/ToneDefinition.h"
#include "model-gen/model_gen_test/WidgetClass.h"
#include "model-gen/test/ModelTestSupport.h"
#include "model-gen/test/hand/gentest/Gadget.h"
#include "model-gen/vorta_cache/PortKind.h"
#include "pindra/core/CompactBinaryObjectInput.h"
#include "pindra/core/CompactBinaryObjectOutput.h"
#include "pindra/core/EnumDefinition.h"
#include "pindra/core/EnumValueDefinition.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/UnknownEnumValueException.h"
#include "pindra/io/TypeIdentifier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using base::core::String;
using modeltest::text;
using pindra::core::EnumValue;

TEST(EnumerationTest, ValuesKnowTheirNameOrdinalAndEnumeration) {
    // No module is needed for the values themselves.
    struct Expected {
        EnumValue* value;
        int32_t ordinal;
        char const* name;
        char const* enumeration;
        // Identifies the enumeration, not the value: both port kinds carry 2431.
        int32_t id;
    };
    // The rows include a negative ordinal, -1 for the unsupported tone, and a name with a capital
    // letter, "R2", which must come back unchanged.
    Expected const cases[] = {
        {vorta_cache::PortKind::AUDIO, 1, "audio", "vorta_cache.port_kind", 2431},
        {vorta_cache::PortKind::VALUE, 3, "value", "vorta_cache.port_kind", 2431},
        {mvr::core_enums::DeviceType::NOTE_TO_AUDIO, 2, "note_to_audio", "mavro_core_enums.device_type", 944},
        {mvr::preferences::ControllerTakeOverMode::VALUE_SCALING, 3, "value_scaling",
         "mavro_preferences.controller_take_over_mode", 2028},
        {mvr::preferences::PreferencesAudioBusType::STEREO, 1, "stereo", "mavro_preferences.preferences_audio_bus_type",
         1054},
        {mvr::common_atoms::SvfFilterResonanceMode::R2, 1, "R2", "mavro_common_atoms.svf_filter_resonance_mode", 982},
        {mvr::common_atoms::Comparison::NOT_EQUAL, 5, "not_equal", "mavro_common_atoms.comparison", 975},
        {mvr::model_gen_test::Tone::UNSUPPORTED, -1, "unsupported", "model_gen_test.tone", 5090},
    };
    for (Expected const& c : cases) {
        SCOPED_TRACE(c.name);
        // On a value, getId() means the ordinal; the id of its enumeration comes from getEnumId().
        EXPECT_EQ(c.value->getId(), c.ordinal);
        EXPECT_EQ(text(c.value->getName()), c.name);
        EXPECT_EQ(text(c.value->asString()), c.name);
        EXPECT_EQ(text(c.value->getEnumName()), c.enumeration);
        EXPECT_EQ(c.value->getEnumId(), c.id);
    }
    EXPECT_EQ(vorta_cache::PortKind::AUDIO->get(), 1);
    // The constant is a pointer to one static object, so values can be compared by address, as the
    // tests below do.
    EXPECT_EQ(vorta_cache::PortKind::AUDIO, &vorta_cache::PortKind::AUDIO_VALUE);
    // The plain C++ enums must use the same numbers as the value objects, or a cast between the
    // two would pick another value.
    EXPECT_EQ(static_cast<int32_t>(mvr::core_enums::DeviceTypeEnum::AUDIO_TO_NOTE), 3);
    EXPECT_EQ(static_cast<int32_t>(mvr::common_atoms::ArpeggiatorModeEnum::RANDOM),
              mvr::common_atoms::ArpeggiatorMode::RANDOM->get());
}

TEST(EnumerationTest, DefinitionsListTheValuesInDefinitionOrderAndFindThemByOrdinalAndName) {
    // The definitions are looked up through getInstance(), so the model is registered first,
    // unlike in the test of the bare values.
    modeltest::registeredModel();
    auto* tone = mvr::model_gen_test::ToneDefinition::getInstance();
    ASSERT_EQ(tone->getValueDefinitionCount(), 3u);
    // Position and ordinal are different keys: the unsupported tone is third in the list, at index
    // 2, but is found by id under -1.
    EXPECT_EQ(tone->getValueDefinitionAt(2)->getEnumValue(), mvr::model_gen_test::Tone::UNSUPPORTED);
    EXPECT_EQ(tone->getValueDefinitionWithId(-1)->getEnumValue(), mvr::model_gen_test::Tone::UNSUPPORTED);
    EXPECT_EQ(tone->getValueDefinitionWithName(String("bright"))->getId(), 3);
    // Names are matched with case, and a miss is answered with null.
    EXPECT_EQ(tone->getValueDefinitionWithName(String("Bright")), nullptr);
    auto* mode = mvr::preferences::ControllerTakeOverModeDefinition::getInstance();
    // Ordinals may have gaps. Nothing is defined for 2 although 3 exists, so the lookup must not
    // treat the id as an index.
    EXPECT_EQ(mode->getValueDefinitionWithId(2), nullptr);
    EXPECT_EQ(mode->getValueDefinitionWithId(3)->getEnumValue(), mvr::preferences::ControllerTakeOverMode::VALUE_SCALING);
    auto* bus = mvr::preferences::PreferencesAudioBusTypeDefinition::getInstance();
    EXPECT_EQ(text(bus->getFullName()), "mavro_preferences.preferences_audio_bus_type");
    // The definition and its values each report the full name, and the two have to agree.
    EXPECT_EQ(bus->getFullName(), mvr::preferences::PreferencesAudioBusType::MONO->getEnumName());
}

class EnumerationWireTest : public ::testing::Test {
protected:
    void SetUp() override {
        modeltest::registeredModel();
        // A Widget is used with the tone attribute that GadgetClass defines, so the attribute is
        // exercised on an object of another class than the one declaring it.
        object = mvr::model_gen_test::WidgetClass::getInstance()->allocate();
        object->afterAllocation();
        tone = mvr::model_gen_test::GadgetClass::getInstance()->getToneAttributeDefinition();
        // Gives the tone its default, which the wire test finds to be BRIGHT before it sets
        // anything.
        tone->initWithDefaultInitialValue(object.get());
    }

    // Writes the current tone through the attribute definition and returns the raw bytes.
    std::vector<unsigned char> written() {
        std::vector<unsigned char> bytes;
        SmartPtr<base::core::VectorOutputStream> stream(new base::core::VectorOutputStream(&bytes));
        SmartPtr<pindra::core::CompactBinaryObjectOutput> output(new pindra::core::CompactBinaryObjectOutput(stream.get()));
        tone->writeValue(object.get(), nullptr, output.get(), nullptr);
        // Must come before the return: bytes still held by the output would be missing from the
        // vector.
        output->flush();
        return bytes;
    }

    // Takes the bytes by value because the stream wants a pointer to a vector it may modify, while
    // the callers pass constant ones.
    void read(std::vector<unsigned char> bytes) {
        // Big-endian, matching what written() yields: 00 00 00 03 reads as 3.
        SmartPtr<base::core::VectorInputStream> stream(new base::core::VectorInputStream(&bytes, base::core::BIG));
        SmartPtr<pindra::core::CompactBinaryObjectInput> input(new pindra::core::CompactBinaryObjectInput(
            stream.get(), modeltest::registeredModel(), pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES));
        // The type identifier announces the form of the incoming value, here a four-byte integer,
        // which the attribute turns back into a tone.
        tone->readIntoObject(input.get(), nullptr, nullptr, pindra::io::TypeIdentifier::INT32, object.get());
    }

    // The static_cast is unchecked and relies on SetUp() having allocated a Widget, which is a
    // Gadget.
    mvr::model_gen_test::Tone* current() const { return static_cast<mvr::model_gen_test::Gadget*>(object.get())->getTone(); }

    SmartPtr<pindra::core::ModelObject> object;
    mvr::model_gen_test::GadgetClass::ToneAttributeDefinition* tone = nullptr;
};

TEST_F(EnumerationWireTest, AValueTravelsAsItsOrdinalAndUnknownOrdinalsAreRefused) {
    using mvr::model_gen_test::Tone;
    struct Case {
        Tone* value;
        std::vector<unsigned char> bytes;
    };
    // Each value is its ordinal as a 32-bit two's complement number, high byte first, so -1
    // becomes four FF bytes.
    Case const cases[] = {
        {Tone::UNSUPPORTED, {0xFF, 0xFF, 0xFF, 0xFF}},
        {Tone::PLAIN, {0x00, 0x00, 0x00, 0x00}},
        {Tone::BRIGHT, {0x00, 0x00, 0x00, 0x03}},
    };
    EXPECT_EQ(current(), Tone::BRIGHT);
    for (Case const& c : cases) {
        SCOPED_TRACE(text(c.value->getName()));
        tone->initValue(object.get(), c.value);
        EXPECT_EQ(written(), c.bytes);
        // Moves the object to a different tone first, so that the check after read() cannot pass
        // on the value left from writing. BRIGHT is replaced by PLAIN, the other two by BRIGHT.
        tone->initValue(object.get(), Tone::BRIGHT == c.value ? Tone::PLAIN : Tone::BRIGHT);
        read(c.bytes);
        EXPECT_EQ(current(), c.value);
    }
    // The ordinals are 1, which falls in the gap between 0 and 3, then -2, just below the lowest
    // defined one, and 2147483647, the largest that fits.
    std::vector<unsigned char> const refused[] = {{0x00, 0x00, 0x00, 0x01}, {0xFF, 0xFF, 0xFF, 0xFE}, {0x7F, 0xFF, 0xFF, 0xFF}};
    for (auto const& bytes : refused) {
        // A known starting value, so that the last check of the loop can show that a refused read
        // leaves the tone as it was.
        tone->initValue(object.get(), Tone::PLAIN);
        try {
            read(bytes);
            // Reached only if read() returns normally; without it a silently accepted ordinal
            // would skip the checks in the handler.
            ADD_FAILURE() << "no exception";
        } catch (pindra::core::UnknownEnumValueException const& e) {
            EXPECT_EQ(text(e.getMessage()), "Unknown enum value");
            // The exception names the attribute being read, so a caller can tell which property
            // held the unknown ordinal.
            EXPECT_EQ(e.getPropertyDefinition(), tone);
        }
        EXPECT_EQ(current(), Tone::PLAIN);
    }
}

} // namespace
