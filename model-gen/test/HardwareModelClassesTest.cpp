// The parameter mappings, mapping actions and remote-controls classes as the application and the engine
// share them: their registration with every member's kind, bounds and flags, how they travel in compact
// binary, what reading refuses, which changes stop the process, and the data-only behaviour of the actions.
#include "base/core/BoxedValues.h"
#include "base/core/Value.h"
#include "model-gen/mavro_core/AbsoluteHardwareControlClass.h"
#include "model-gen/mavro_core/AbsoluteHardwareControlParameterMappingClass.h"
#include "model-gen/mavro_core/BooleanValueAtomClass.h"
#include "model-gen/mavro_core/BooleanValueTypeClass.h"
#include "model-gen/mavro_core/DecimalValueTypeClass.h"
#include "model-gen/mavro_core/EngineSharedMemoryHelperClass.h"
#include "model-gen/mavro_core/HardwareControlParameterMappingClass.h"
#include "model-gen/mavro_core/HardwareControllerClass.h"
#include "model-gen/mavro_core/IndexedValueTypeClass.h"
#include "model-gen/mavro_core/RelativeHardwareControlBase.h"
#include "model-gen/mavro_core/RelativeHardwareControlClass.h"
#include "model-gen/mavro_core/RelativeHardwareControlParameterMappingBase.h"
#include "model-gen/mavro_core/RelativeHardwareControlParameterMappingClass.h"
#include "model-gen/mavro_core/RemoteControlsDocumentBase.h"
#include "model-gen/mavro_core/RemoteControlsPageIdBase.h"
#include "model-gen/mavro_core/RemoteControlsPageIdClass.h"
#include "model-gen/mavro_core/RemoteControlsPresetBase.h"
#include "model-gen/mavro_core/SetAttributeToKnobValueMappingActionBase.h"
#include "model-gen/mavro_core/SetAttributeToKnobValueMappingActionClass.h"
#include "model-gen/mavro_core/SetAttributeToValueMappingActionClass.h"
#include "model-gen/mavro_core/SetBoolAttributeToKnobValueMappingActionBase.h"
#include "model-gen/mavro_core/SetBoolAttributeToKnobValueMappingActionClass.h"
#include "model-gen/mavro_core/SetEnumAttributeToKnobValueMappingActionClass.h"
#include "model-gen/mavro_core/SetNumericAttributeToKnobValueMappingActionBase.h"
#include "model-gen/mavro_core/SetNumericAttributeToKnobValueMappingActionClass.h"
#include "model-gen/mavro_core/ValueTypeBase.h"
#include "model-gen/test/DocumentTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/CannotReadAbstractObjectException.h"
#include "pindra/core/NullValueNotAllowedException.h"
#include "pindra/core/UnexpectedObjectTypeException.h"
#include "pindra/core/ValueOutOfRangeException.h"
#include "pindra/protocol/test/RegistryListing.h"
#include "src/main/model-cpp/component/EngineObject.h"
#include "src/main/model-cpp/hardware/HardwareControlParameterMapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace core = mvr::core;
using base::core::SmartPtr;
using base::core::String;
using pindra::core::ClassDefinition;
using pindra::core::ModelObject;
using Bytes = std::vector<unsigned char>;
using Lines = std::vector<std::string>;

// The lookup goes through the registered model, so a test can name a class by its number without
// including that class's header.
ClassDefinition* classWithId(int32_t id) {
    return modeltest::registeredModel()->getClassDefinition(id);
}

// The object starts from its definition's defaults. The id matters only where a test reads it
// back, as in a sent message or in the transient managed_object_ID; elsewhere it just keeps the
// objects of one test apart.
SmartPtr<ModelObject> object(int32_t classId, int32_t id = 0) {
    return modeltest::withDefaults<ModelObject>(classWithId(classId), id);
}

// The search starts at the object's own class and also finds inherited members:
// max_normalized_value is found on a relative mapping although its abstract parent already has it.
pindra::core::PropertyDefinition* member(ModelObject* owner, char const* name) {
    return owner->getDefinition()->getPropertyDefinition(String(name));
}

// The name must be that of a double attribute of the owner's class, because the result of the cast
// is used directly. initValue is the way tests fill members, including those whose setValue stops
// the process.
void initDouble(ModelObject* owner, char const* name, double value) {
    dynamic_cast<pindra::core::DoubleAttributeDefinition*>(member(owner, name))->initValue(owner, value);
}

// A value atom as the application sends it: with its value type and its shared-memory helper, which
// travels on the model connection.
SmartPtr<ModelObject> booleanAtom(int32_t id) {
    // The helper and the type take ids 100 and 200 above the atom's, so atoms 40 and 41 bring 140
    // and 240, and 141 and 241, without a clash. Keep the ids passed in less than 100 apart for
    // the same reason.
    SmartPtr<ModelObject> atom = object(core::BooleanValueAtomClass::getInstance()->getId(), id);
    SmartPtr<ModelObject> helper = object(core::EngineSharedMemoryHelperClass::getInstance()->getId(), id + 100);
    SmartPtr<ModelObject> type = object(core::BooleanValueTypeClass::getInstance()->getId(), id + 200);
    modeltest::setOne(atom.get(), "engine_shared_memory_helper", helper.get());
    modeltest::setOne(atom.get(), "value_type", type.get());
    return atom;
}

// A mapping of the given class to the atom over 0..1.
SmartPtr<ModelObject> mapping(int32_t classId, int32_t id, ModelObject* parameter) {
    // max_normalized_value has no default in its definition, so it has to be set here for the
    // range to reach 1. The minimum is left as it is, and tests that need another range overwrite
    // either end.
    SmartPtr<ModelObject> m = object(classId, id);
    // Null leaves the required parameter unset. Such a mapping can still be built and written;
    // reading it back is what fails, and the refusal rows depend on that.
    if (parameter != nullptr)
        modeltest::setOne(m.get(), "parameter", parameter);
    initDouble(m.get(), "max_normalized_value", 1.0);
    return m;
}

// The options must match the ones the bytes were written with. The compact form carries values in
// member order without names, so a reader that expects a transient member the writer left out
// would take the following bytes for it.
SmartPtr<ModelObject> readBack(Bytes const& bytes,
                               pindra::core::ReadOptions* options = pindra::core::ReadOptions::ALL_PROPERTIES) {
    return modeltest::registeredModel()->readObject(bytes, options);
}

// This form includes the transient members, such as the object id and a controller's hardware
// controls, which a plain bytesOf call leaves out.
Bytes allBytesOf(ModelObject const* o) {
    return modeltest::bytesOf(o, pindra::core::WriteOptions::ALL_PROPERTIES);
}

// The object's JSON with one text replaced (which must occur).
std::string replaced(std::string json, std::string const& from, std::string const& to) {
    // Only the first occurrence is replaced, so the text to replace must not appear earlier in the
    // JSON than the member that is meant. If it is absent, the failure is recorded and the JSON
    // comes back unchanged; a fatal assertion cannot be used in a function that returns a value.
    size_t const at = json.find(from);
    EXPECT_NE(at, std::string::npos) << from << " in " << json;
    return at == std::string::npos ? json : json.replace(at, from.size(), to);
}

// --- Registration -----------------------------------------------------------------------------------

TEST(HardwareModelClassesTest, EveryClassHasItsIdParentAndMembersWithTheirKindsBoundsAndFlags) {
    // Every class inherits this member from the framework, so it opens each expected member list
    // below.
    std::string const objectId = "14 managed_object_ID int32 transient default=none min=none max=none\n";
    // All three mapping classes share these members. The two concrete ones append one member of
    // their own, which keeps the inherited part first in the listing.
    std::string const mappingMembers =
        objectId + "10672 parameter one_to_one target=mavro_core.value_atom ownership=shared role=parameter required "
                   "not-settable\n"
                   "10673 min_normalized_value double default=none min=0 max=1\n"
                   "10674 max_normalized_value double default=none min=0 max=1\n";
    // The subclasses keep the member number 5745 but narrow its target, so the target is a
    // parameter: the double action takes decimal_value_type where the base action takes
    // value_type. The narrowed target decides which value types reading accepts.
    auto toValue = [&](char const* valueType) {
        return objectId + "5744 attribute_id int32 default=none min=-2147483648 max=2147483647 not-settable\n" +
               "5745 value_type one_to_one target=mavro_core." + valueType +
               " ownership=shared role=value_type nullable\n";
    };
    // The knob actions have their own member numbers, apart from those of the button actions. The
    // mapping list is transient and allows a count of zero, so it is missing from bytes written
    // with the default options.
    auto toKnob = [&](char const* valueType) {
        return objectId + "5748 attribute_id int32 default=none min=-2147483648 max=2147483647 not-settable\n" +
               "5749 value_type one_to_one target=mavro_core." + valueType +
               " ownership=shared role=value_type nullable\n" +
               "5767 relative_adjustment_scale double default=1 min=-10 max=10\n"
               "10862 hardware_control_parameter_mappings one_to_many transient "
               "target=mavro_core.hardware_control_parameter_mapping ownership=shared "
               "role=hardware_control_parameter_mapping count=0..*\n";
    };
    std::string const int32Range = "int32 default=none min=-2147483648 max=2147483647";
    struct Row {
        int32_t id;
        char const* name;
        char const* parent;
        bool abstract;
        std::string members;
    };
    // Members stand in listing order, not sorted by number: in the document class 7022 comes
    // before 7021. The compact binary follows the same order, with the device id string ahead of
    // the preset, so changing the order of members changes the format.
    Row const rows[] = {
        {3556, "hardware_control_parameter_mapping", "mavro_core.engine_object", true, mappingMembers},
        {3578, "relative_hardware_control_parameter_mapping", "mavro_core.hardware_control_parameter_mapping", false,
         mappingMembers + "10792 sensitivity double default=none min=none max=none\n"},
        {3557, "absolute_hardware_control_parameter_mapping", "mavro_core.hardware_control_parameter_mapping", false,
         mappingMembers + "10754 has_been_caught bool default=false\n"},
        {1595, "mapping_action", "core.object", true, objectId},
        {1597, "button_mapping_action", "mavro_core.mapping_action", true, objectId},
        {1598, "knob_mapping_action", "mavro_core.mapping_action", true, objectId},
        {1602, "invoke_operation_mapping_action", "mavro_core.button_mapping_action", false,
         objectId + "5698 operation_id_to_invoke " + int32Range + " not-settable\n"},
        {1604, "set_attribute_to_value_mapping_action", "mavro_core.button_mapping_action", true,
         toValue("value_type")},
        {1625, "set_numeric_attribute_to_value_mapping_action", "mavro_core.set_attribute_to_value_mapping_action",
         true, toValue("numeric_value_type")},
        {1607, "set_int32_attribute_to_value_mapping_action",
         "mavro_core.set_numeric_attribute_to_value_mapping_action", false,
         toValue("numeric_value_type") + "5750 value " + int32Range + "\n"},
        {1609, "set_double_attribute_to_value_mapping_action",
         "mavro_core.set_numeric_attribute_to_value_mapping_action", false,
         toValue("decimal_value_type") + "5752 value double default=none min=none max=none\n"},
        {1608, "set_bool_attribute_to_value_mapping_action", "mavro_core.set_attribute_to_value_mapping_action", false,
         toValue("value_type")},
        {1626, "set_indexed_attribute_to_value_mapping_action", "mavro_core.set_attribute_to_value_mapping_action",
         false, toValue("indexed_value_type") + "5846 value " + int32Range + "\n"},
        {1606, "set_attribute_to_knob_value_mapping_action", "mavro_core.knob_mapping_action", true,
         toKnob("value_type")},
        {1605, "set_numeric_attribute_to_knob_value_mapping_action",
         "mavro_core.set_attribute_to_knob_value_mapping_action", false,
         toKnob("numeric_value_type") + "5746 min_value double default=none min=none max=none\n" +
             "5747 max_value double default=none min=none max=none\n"},
        {1627, "set_enum_attribute_to_knob_value_mapping_action",
         "mavro_core.set_attribute_to_knob_value_mapping_action", false,
         toKnob("indexed_value_type") + "5847 min_id " + int32Range + "\n5848 max_id " + int32Range + "\n"},
        {1664, "set_bool_attribute_to_knob_value_mapping_action",
         "mavro_core.set_attribute_to_knob_value_mapping_action", false,
         toKnob("boolean_value_type") + "6095 range_defines_on_state bool default=true\n" +
             "6096 min_value double default=none min=0 max=1\n6097 max_value double default=none min=0 max=1\n"},
        {1967, "remote_controls_document", "core.object", false,
         objectId + "7022 device_id_string string default=none length=0..2147483647 not-settable\n" +
             "7021 remote_controls one_to_one target=mavro_core.remote_controls_preset ownership=strong "
             "role=remote_controls required not-settable\n"},
        {1959, "remote_controls_preset", "core.object", true, objectId},
        {1966, "device_remote_controls_preset", "mavro_core.remote_controls_preset", false, objectId},
        {1965, "auxiliary_device_remote_controls_preset", "mavro_core.remote_controls_preset", false, objectId},
        {1958, "remote_controls_page_group", "core.object", false, objectId},
        {3492, "plugin_remote_controls_page_group", "mavro_core.remote_controls_page_group", false, objectId},
        {1964, "remote_controls_preset_page_group", "mavro_core.remote_controls_page_group", false, objectId},
        {1969, "remote_controls_page_id", "core.object", false,
         objectId + "7026 page_name string default=none length=0..2147483647 not-settable\n" + "7027 page_index " +
             int32Range + " not-settable\n7028 is_preset_page bool default=none not-settable\n"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        ClassDefinition* definition = classWithId(row.id);
        ASSERT_NE(definition, nullptr);
        // The listing is text with one header line followed by one line for each member. Comparing
        // it whole makes an added, missing or reordered member show up as well as a changed one.
        std::istringstream listing(protocoltest::classListing(definition));
        std::string header;
        std::getline(listing, header);
        EXPECT_EQ(header, "class " + std::to_string(row.id) + " mavro_core." + row.name + " parent=" + row.parent +
                              " abstract=" + (row.abstract ? "true" : "false") + " newInstance=false");
        std::string members;
        // The prefix of nine characters is cut only when a line starts with it. Any other line
        // stays whole, so it appears as a difference in the comparison below instead of being
        // dropped.
        for (std::string line; std::getline(listing, line);)
            members += line.substr(line.rfind("  member ", 0) == 0 ? 9 : 0) + "\n";
        EXPECT_EQ(members, row.members);
        // The flag is also asked of the definition itself, because the skip below and the
        // allocation rule rest on it and not on the listing's text.
        EXPECT_EQ(definition->isAbstract(), row.abstract);
        // No member of these classes takes a listener (the framework's object id aside).
        for (pindra::core::AttributeDefinition* attribute : definition->getAttributeDefinitions()) {
            // Member 14 is the object id that comes from the framework, so its setting is not
            // decided by these classes.
            if (attribute->getId() != 14) {
                EXPECT_FALSE(attribute->isObservable()) << modeltest::text(attribute->getName());
            }
        }
        // Allocating an abstract class stops the process, which would end the whole test run here.
        // The death test further down covers that case.
        if (row.abstract)
            continue;
        // The smart pointer takes the new object before afterAllocation is called on it, so the
        // object is already held while that step runs.
        SmartPtr<ModelObject> allocated(definition->allocate());
        ASSERT_TRUE(allocated);
        allocated->afterAllocation();
        EXPECT_EQ(allocated->getDefinition(), definition);
        // Only the mappings have engine nodes; the actions and remote controls are data.
        EXPECT_EQ(dynamic_cast<core::EngineObject*>(allocated.get()) != nullptr, row.id == 3578 || row.id == 3557);
    }
}

// --- Travelling ---------------------------------------------------------------------------------------

TEST(HardwareModelClassesTest, ARelativeControlWithTwoMappingsComesBackByteForByte) {
    modeltest::registeredModel();
    // The two mappings are given different values in different members, so a swap of the list's
    // entries or a value read into the wrong member changes the result.
    SmartPtr<ModelObject> control = object(core::RelativeHardwareControlClass::getInstance()->getId(), 21);
    initDouble(control.get(), "sensitivity", 0.5);
    initDouble(control.get(), "step_size", 0.25);
    SmartPtr<ModelObject> first = booleanAtom(40);
    SmartPtr<ModelObject> second = booleanAtom(41);
    SmartPtr<ModelObject> a = mapping(3578, 22, first.get());
    SmartPtr<ModelObject> b = mapping(3578, 23, second.get());
    // Only the first mapping gets this sensitivity and only the second gets a raised minimum. The
    // range of the second is therefore 0.75 to 1, which is how it is recognised at position 1
    // after reading.
    initDouble(a.get(), "sensitivity", 2.0);
    initDouble(b.get(), "min_normalized_value", 0.75);
    modeltest::addToList(control.get(), "parameter_mappings", a.get());
    modeltest::addToList(control.get(), "parameter_mappings", b.get());

    // Each write option is paired with the read option that expects the same members. The first
    // pass carries the transient ones, among them the atoms' shared-memory helpers; the second
    // leaves them out on both sides.
    for (auto [options, readOptions] :
         {std::pair{pindra::core::WriteOptions::ALL_PROPERTIES, pindra::core::ReadOptions::ALL_PROPERTIES},
          std::pair{pindra::core::WriteOptions::DEFAULT, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES}}) {
        Bytes const bytes = modeltest::bytesOf(control.get(), options);
        SmartPtr<ModelObject> read = readBack(bytes, readOptions);
        ASSERT_TRUE(read);
        // Writing the copy again and comparing the bytes covers every written member at once,
        // including those that no line below asks for by name.
        EXPECT_EQ(modeltest::bytesOf(read.get(), options), bytes);
        auto* copy = dynamic_cast<core::RelativeHardwareControlBase*>(read.get());
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(copy->getParameterMappingCount(), 2u);
        // This name hides the atom called second outside the loop; here it is the second mapping
        // of the copy. The cast also shows that the entry came back as a relative mapping and not
        // just as some mapping.
        auto* second = dynamic_cast<core::RelativeHardwareControlParameterMappingBase*>(copy->getParameterMappingAt(1));
        ASSERT_NE(second, nullptr);
        // 0.75 has an exact binary form, so the value can be compared with plain equality. The
        // same holds for the other fractions written in these tests.
        EXPECT_EQ(second->getMinNormalizedValue(), 0.75);
        EXPECT_NE(second->getParameter(), nullptr);
    }
}

TEST(HardwareModelClassesTest, TheNonTransientFilterLeavesOutTheControlsAndTheKnobActionsMappings) {
    modeltest::registeredModel();
    SmartPtr<ModelObject> controller = object(core::HardwareControllerClass::getInstance()->getId(), 20);
    SmartPtr<ModelObject> button = object(3571, 24);
    modeltest::addToList(controller.get(), "hardware_controls", button.get());
    // The class id alone.
    EXPECT_EQ(modeltest::bytesOf(controller.get()), (Bytes{0x00, 0x00, 0x0D, 0xF2}));
    // The same controller takes more than four bytes when everything is written, so the short form
    // above is the work of the filter and not of an empty object.
    EXPECT_GT(allBytesOf(controller.get()).size(), 4u);

    SmartPtr<ModelObject> knob = object(1605, 30);
    // attribute_id is not settable, so the value goes in through initValue; setValue on it would
    // stop the process.
    dynamic_cast<pindra::core::Int32AttributeDefinition*>(member(knob.get(), "attribute_id"))->initValue(knob.get(), 7);
    initDouble(knob.get(), "min_value", 0.25);
    initDouble(knob.get(), "max_value", 0.75);
    // The atom is a temporary that lives to the end of this statement, so the mapping has to hold
    // it by then. The same pattern is used wherever an atom is built inside a call.
    SmartPtr<ModelObject> listed = mapping(3557, 31, booleanAtom(42).get());
    modeltest::addToList(knob.get(), "hardware_control_parameter_mappings", listed.get());
    // Class 1605, "attribute_id" 7, no value type, "relative_adjustment_scale" 1.0, "min_value" 0.25 and
    // "max_value" 0.75: the listed mapping is not there.
    Bytes const expected = {0x00, 0x00, 0x06, 0x45, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00,
                            0x3F, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3F, 0xD0, 0x00, 0x00,
                            0x00, 0x00, 0x00, 0x00, 0x3F, 0xE8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // The class id, the attribute id and the absent value type take 4 bytes each and the three
    // doubles 8 each, 36 in all. An absent object is four zero bytes in the place where a class id
    // would stand.
    EXPECT_EQ(modeltest::bytesOf(knob.get()), expected);
    // Reading starts from the bytes written out by hand, so the reader is held to the format
    // itself and not merely to agreement with the writer.
    SmartPtr<ModelObject> read = readBack(expected, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
    auto* copy = dynamic_cast<core::SetNumericAttributeToKnobValueMappingActionBase*>(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getAttributeId(), 7);
    EXPECT_EQ(copy->getMaxValue(), 0.75);
    // After reading, the list is empty and not an error: the mappings are not restored from this
    // form, so whoever needs them has to add them again.
    EXPECT_EQ(copy->getHardwareControlParameterMappingCount(), 0u);
}

TEST(HardwareModelClassesTest, RemoteControlsDocumentsAndPageIdsComeBackUnchanged) {
    modeltest::registeredModel();
    SmartPtr<ModelObject> document = object(1967, 1);
    SmartPtr<ModelObject> preset = object(1966, 2);
    modeltest::setOne(document.get(), "remote_controls", preset.get());
    SmartPtr<ModelObject> page = object(1969, 3);
    // Neither the page index nor the preset flag can be set by the engine, so both are given
    // through initValue. The index -1 shows that negative numbers are kept; it is written as four
    // bytes of 0xFF.
    core::RemoteControlsPageIdClass::getInstance()->getPageIndexAttributeDefinition()->initValue(page.get(), -1);
    core::RemoteControlsPageIdClass::getInstance()->getIsPresetPageAttributeDefinition()->initValue(page.get(), true);
    // The loop uses plain pointers, and the smart pointers above keep both objects alive while it
    // runs.
    for (ModelObject* o : {document.get(), page.get()}) {
        SCOPED_TRACE(modeltest::text(o->getDefinition()->getName()));
        for (auto [options, readOptions] :
             {std::pair{pindra::core::WriteOptions::ALL_PROPERTIES, pindra::core::ReadOptions::ALL_PROPERTIES},
              std::pair{pindra::core::WriteOptions::DEFAULT, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES}}) {
            Bytes const bytes = modeltest::bytesOf(o, options);
            SmartPtr<ModelObject> read = readBack(bytes, readOptions);
            ASSERT_TRUE(read);
            EXPECT_EQ(read->getDefinition(), o->getDefinition());
            // Class and bytes are both compared, because equal bytes are what the next reader sees
            // while the definition decides which members the copy has.
            EXPECT_EQ(modeltest::bytesOf(read.get(), options), bytes);
        }
    }
    // Class 1967, the empty "device_id_string", then the preset: class 1966.
    Bytes const bytes = {0x00, 0x00, 0x07, 0xAF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0xAE};
    // The preset ends after its class id because its only member, the object id, is transient.
    // With 4 bytes for the class, 4 for the length of the empty string and 4 for the preset, the
    // document takes 12.
    EXPECT_EQ(modeltest::bytesOf(document.get()), bytes);
    SmartPtr<ModelObject> read = readBack(bytes, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
    auto* copy = dynamic_cast<core::RemoteControlsDocumentBase*>(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(modeltest::text(copy->getDeviceIdString()), "");
    ASSERT_NE(copy->getRemoteControls(), nullptr);
    EXPECT_EQ(copy->getRemoteControls()->getDefinition()->getId(), 1966);
    // The document owns its preset strongly, so reading must also set the parent link back to the
    // document that was read.
    EXPECT_EQ(copy->getRemoteControls()->getParent(), read.get());
    // Class 1969, the empty "page_name", "page_index" -1, "is_preset_page" true.
    Bytes const pageBytes = {0x00, 0x00, 0x07, 0xB1, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01};
    // Three fields of 4 bytes and a single byte for the bool make 13 bytes; the empty name is only
    // its length of zero.
    EXPECT_EQ(modeltest::bytesOf(page.get()), pageBytes);
    SmartPtr<ModelObject> pageRead = readBack(pageBytes, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
    auto* pageCopy = dynamic_cast<core::RemoteControlsPageIdBase*>(pageRead.get());
    ASSERT_NE(pageCopy, nullptr);
    EXPECT_EQ(pageCopy->getPageIndex(), -1);
    EXPECT_TRUE(pageCopy->getIsPresetPage());
    EXPECT_EQ(modeltest::text(pageCopy->getPageName()), "");
}

// --- Refusals when reading ----------------------------------------------------------------------------

TEST(HardwareModelClassesTest, ReadingTakesTheBoundsAndRefusesWhatLiesBeyond) {
    modeltest::registeredModel();
    SmartPtr<ModelObject> control = object(core::AbsoluteHardwareControlClass::getInstance()->getId(), 21);
    // The values here also serve as search texts in the JSON. They have an exact short decimal
    // form, and within one object the first place where the text occurs must be the member under
    // test.
    initDouble(control.get(), "value", 0.125);
    SmartPtr<ModelObject> fader = mapping(3557, 22, booleanAtom(40).get());
    // The two ends differ so that 0.125 finds the minimum and 0.375 the maximum in the same JSON
    // text.
    initDouble(fader.get(), "min_normalized_value", 0.125);
    initDouble(fader.get(), "max_normalized_value", 0.375);
    SmartPtr<ModelObject> knob = object(1605, 30);
    initDouble(knob.get(), "relative_adjustment_scale", 0.125);
    SmartPtr<ModelObject> toggle = object(1664, 31);
    initDouble(toggle.get(), "min_value", 0.125);
    struct Row {
        char const* name;
        ModelObject* owner;
        char const* written;
        std::vector<char const*> accepted;
        std::vector<char const*> refused;
    };
    // Both bounds belong to the allowed range: 1.0 is read while 1.0000001 is refused, and a scale
    // of -10.0 is read while -10.5 is refused. Numbers just past the edge also show that reading
    // does not round or clamp them into range.
    Row const rows[] = {
        {"value", control.get(), "0.125", {"0.0", "1.0"}, {"1.0000001", "-0.0000001"}},
        {"min_normalized_value", fader.get(), "0.125", {"0.0", "1.0"}, {"1.0000001", "-0.5"}},
        {"max_normalized_value", fader.get(), "0.375", {"0.0", "1.0"}, {"1.0000001"}},
        {"relative_adjustment_scale", knob.get(), "0.125", {"-10.0", "10.0"}, {"10.5", "-10.5"}},
        {"min_value", toggle.get(), "0.125", {"0.0", "1.0"}, {"1.5"}},
    };
    // The JSON codec leaves the transient members out (the atom's shared-memory helper).
    auto* transientsLeftOut = pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES;
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        // The JSON is taken once from the unchanged object, and each number is put into a fresh
        // copy of that text, so one try does not affect the next.
        std::string const json = modeltest::jsonOf(row.owner);
        ClassDefinition* definition = row.owner->getDefinition();
        auto* attribute = dynamic_cast<pindra::core::DoubleAttributeDefinition*>(member(row.owner, row.name));
        for (char const* number : row.accepted) {
            SmartPtr<ModelObject> read =
                modeltest::readJson(definition, replaced(json, row.written, number), transientsLeftOut);
            ASSERT_TRUE(read) << number;
            // The expected number comes from the same text that was put into the JSON, and the
            // comparison is exact.
            EXPECT_EQ(attribute->getDoubleValue(read.get()), std::stod(number));
        }
        // An out-of-range number must end the read with an exception. It must not give an object
        // that holds a corrected value.
        for (char const* number : row.refused)
            EXPECT_THROW(modeltest::readJson(definition, replaced(json, row.written, number), transientsLeftOut),
                         pindra::core::ValueOutOfRangeException)
                << number;
    }
}

TEST(HardwareModelClassesTest, ReadingRefusesMissingRequiredObjectsAndObjectsOfTheWrongClass) {
    modeltest::registeredModel();
    struct Row {
        char const* name;
        // Each row builds its objects only when its turn comes, so rows can reuse ids such as 21
        // and 22 and a failure while building is reported under that row's name.
        std::function<SmartPtr<ModelObject>()> make;
        enum { ACCEPTED, NULL_VALUE, WRONG_TYPE } outcome;
    };
    // A reader can refuse in two ways here: a required object is missing, or an object has a class
    // outside the member's target. A member that is nullable, like an action's value_type, is
    // accepted when absent.
    Row const rows[] = {
        {"an absolute control with an absolute mapping",
         [] {
             SmartPtr<ModelObject> control = object(3555, 21);
             modeltest::addToList(control.get(), "parameter_mappings", mapping(3557, 22, booleanAtom(40).get()).get());
             return control;
         },
         Row::ACCEPTED},
        {"an absolute control with a relative mapping",
         [] {
             // The list of an absolute control takes absolute mappings only. Building and writing
             // this object works all the same, so the class check that matters here is the one
             // made by the reader.
             SmartPtr<ModelObject> control = object(3555, 21);
             modeltest::addToList(control.get(), "parameter_mappings", mapping(3578, 22, booleanAtom(40).get()).get());
             return control;
         },
         Row::WRONG_TYPE},
        // Kept by the model; the relative control's node does not move it.
        {"a relative control with an absolute mapping",
         [] {
             // The relative control's list is wider than the absolute control's: it takes an
             // absolute mapping too, and the copy must write the same bytes again.
             SmartPtr<ModelObject> control = object(3554, 21);
             modeltest::addToList(control.get(), "parameter_mappings", mapping(3557, 22, booleanAtom(40).get()).get());
             return control;
         },
         Row::ACCEPTED},
        {"a mapping without a parameter", [] { return mapping(3578, 22, nullptr); }, Row::NULL_VALUE},
        {"a mapping whose parameter is no value atom",
         [] {
             // The mapping is first made without a parameter and then given a remote-controls
             // preset, which is an object but no value atom. The outcome must therefore be the
             // wrong type and not the missing value.
             SmartPtr<ModelObject> m = mapping(3578, 22, nullptr);
             modeltest::setOne(m.get(), "parameter", object(1966, 2).get());
             return m;
         },
         Row::WRONG_TYPE},
        {"a remote-controls document without its preset", [] { return object(1967, 1); }, Row::NULL_VALUE},
        {"a remote-controls document with a page group for a preset",
         [] {
             // A page group and a preset both descend directly from the general object class, so
             // sharing that parent is not enough to pass the check.
             SmartPtr<ModelObject> document = object(1967, 1);
             modeltest::setOne(document.get(), "remote_controls", object(1958, 2).get());
             return document;
         },
         Row::WRONG_TYPE},
        {"an enum knob action with a numeric (decimal) value type",
         [] {
             // The enum action narrows its value type to the indexed kind. A decimal type would
             // pass for the numeric action but must be refused here.
             SmartPtr<ModelObject> action = object(1627, 30);
             modeltest::setOne(action.get(), "value_type",
                               object(core::DecimalValueTypeClass::getInstance()->getId(), 31).get());
             return action;
         },
         Row::WRONG_TYPE},
        {"an enum knob action with an indexed value type",
         [] {
             SmartPtr<ModelObject> action = object(1627, 30);
             modeltest::setOne(action.get(), "value_type",
                               object(core::IndexedValueTypeClass::getInstance()->getId(), 31).get());
             return action;
         },
         Row::ACCEPTED},
        {"an enum knob action without a value type", [] { return object(1627, 30); }, Row::ACCEPTED},
        {"a boolean knob action with a boolean value type",
         [] {
             // The boolean action narrows the same member to the boolean kind, so this row shows
             // the matching class getting through.
             SmartPtr<ModelObject> action = object(1664, 30);
             modeltest::setOne(action.get(), "value_type",
                               object(core::BooleanValueTypeClass::getInstance()->getId(), 31).get());
             return action;
         },
         Row::ACCEPTED},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        SmartPtr<ModelObject> written = row.make();
        for (auto [options, readOptions] :
             {std::pair{pindra::core::WriteOptions::ALL_PROPERTIES, pindra::core::ReadOptions::ALL_PROPERTIES},
              std::pair{pindra::core::WriteOptions::DEFAULT, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES}}) {
            // Writing stands outside the expected exceptions, so an exception raised here fails
            // the test. The refusals below can come only from reading.
            Bytes const bytes = modeltest::bytesOf(written.get(), options);
            switch (row.outcome) {
            case Row::ACCEPTED: {
                SmartPtr<ModelObject> read = readBack(bytes, readOptions);
                ASSERT_TRUE(read);
                EXPECT_EQ(modeltest::bytesOf(read.get(), options), bytes);
                break;
            }
            case Row::NULL_VALUE:
                // Both passes must give the same exception, since neither the required parameter
                // nor the required preset is transient.
                EXPECT_THROW(readBack(bytes, readOptions), pindra::core::NullValueNotAllowedException);
                break;
            case Row::WRONG_TYPE:
                EXPECT_THROW(readBack(bytes, readOptions), pindra::core::UnexpectedObjectTypeException);
                break;
            }
        }
    }

    // A preset that names the abstract "remote_controls_preset" itself: class 1967, "device_id_string"
    // empty, then the preset of class 1959.
    SmartPtr<ModelObject> document = object(1967, 1);
    modeltest::setOne(document.get(), "remote_controls", object(1966, 2).get());
    Bytes bytes = modeltest::bytesOf(document.get());
    // The tail comparison steps back four bytes from the end, so the size is checked first. The
    // eight bytes in front of the preset are the class id and the length of the empty string.
    ASSERT_GE(bytes.size(), 8u);
    Bytes const presetClass = {0x00, 0x00, 0x07, 0xAE};
    ASSERT_EQ(Bytes(bytes.end() - 4, bytes.end()), presetClass);
    // Changing the last byte turns 0x07AE, which is 1966, into 0x07A7, which is 1959. The check
    // above makes sure that this byte belongs to the preset's class id, so nothing else in the
    // document changes.
    bytes[bytes.size() - 1] = 0xA7;
    // The exception is caught by hand because its text is checked as well as its type. If the read
    // returns, the failure line reports it.
    try {
        readBack(bytes, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
        ADD_FAILURE() << "read";
    } catch (pindra::core::CannotReadAbstractObjectException const& e) {
        EXPECT_EQ(modeltest::text(e.getMessage()),
                  "Cannot read an object of abstract type mavro_core.remote_controls_preset.");
    }
}

// --- Mapping actions ----------------------------------------------------------------------------------

TEST(HardwareModelClassesTest, MappingActionsHoldTheirDataChangeOnlyWhenTheValueDiffersAndAskForAValueType) {
    modeltest::registeredModel();
    // From its definitions' defaults.
    auto toggle = modeltest::withDefaults<core::SetBoolAttributeToKnobValueMappingActionBase>(
        core::SetBoolAttributeToKnobValueMappingActionClass::getInstance(), 30);
    ASSERT_TRUE(toggle);
    // The flag and the scale have defaults in their definitions, true and 1. The two range ends
    // have none and start at 0, and the value type starts as null.
    EXPECT_TRUE(toggle->getRangeDefinesOnState());
    EXPECT_EQ(toggle->getRelativeAdjustmentScale(), 1.0);
    EXPECT_EQ(toggle->getMinValue(), 0.0);
    EXPECT_EQ(toggle->getMaxValue(), 0.0);
    EXPECT_EQ(toggle->getValueType(), nullptr);

    auto knob = modeltest::withDefaults<core::SetNumericAttributeToKnobValueMappingActionBase>(
        core::SetNumericAttributeToKnobValueMappingActionClass::getInstance(), 31);
    ASSERT_TRUE(knob);
    knob->doSetMinValue(0.25);
    double const NaN = std::numeric_limits<double>::quiet_NaN();
    // The steps run in order on one object, so each held value is the starting point of the next.
    // A number that differs from the held one replaces it, while NaN leaves it: 0.25 stays, 0.5
    // and then -0.0 are taken, and the last NaN changes nothing.
    struct Step {
        double set;
        double held;
    } const steps[] = {{0.25, 0.25}, {NaN, 0.25}, {0.5, 0.5}, {-0.0, -0.0}, {NaN, -0.0}};
    for (Step const& s : steps) {
        knob->doSetMinValue(s.set);
        EXPECT_EQ(knob->getMinValue(), s.held) << s.set;
    }
    // A NaN held is not replaced either.
    knob->doSetMaxValue(NaN);
    // The maximum was never set before, so it still had its starting value of 0.0, and the NaN did
    // not replace it.
    EXPECT_EQ(knob->getMaxValue(), 0.0);

    // The index of a mapping that is not listed is the count.
    SmartPtr<ModelObject> listed = mapping(3578, 40, booleanAtom(41).get());
    // This mapping is deliberately not added to the knob, so that it can be used to ask for an
    // entry that is not there.
    SmartPtr<ModelObject> other = mapping(3557, 42, booleanAtom(43).get());
    knob->doAddHardwareControlParameterMapping(dynamic_cast<core::HardwareControlParameterMapping*>(listed.get()), 0);
    EXPECT_EQ(knob->getHardwareControlParameterMappingCount(), 1u);
    EXPECT_EQ(knob->getHardwareControlParameterMappingIndex(
                  dynamic_cast<core::HardwareControlParameterMapping*>(listed.get())),
              0u);
    // One mapping is listed, so an unlisted one gets 1, the first position past the end.
    EXPECT_EQ(knob->getHardwareControlParameterMappingIndex(
                  dynamic_cast<core::HardwareControlParameterMapping*>(other.get())),
              1u);
    knob->doClearHardwareControlParameterMappings();
    // With the list cleared the count is 0, so the answer 0 now means not found, although the same
    // call gave 0 as a real position before. The index has meaning only together with the count.
    EXPECT_EQ(knob->getHardwareControlParameterMappingIndex(
                  dynamic_cast<core::HardwareControlParameterMapping*>(listed.get())),
              0u);

    // Setting a value type asks the application and keeps the stored one.
    auto type = modeltest::withDefaults<core::ValueTypeBase>(core::BooleanValueTypeClass::getInstance(), 32);
    ASSERT_TRUE(type);
    // The set runs inside the recording, and the stored value is checked there too, right after
    // the call: the request alone must not change what the getter returns.
    Lines const sent = documenttest::sentBy(toggle.get(), [&](pindra::client::Client*) {
        toggle->setValueType(type.get());
        EXPECT_EQ(toggle->getValueType(), nullptr);
    });
    // The message names the action by its id 30, the member by its number 5749 and the new type by
    // its id 32. That is why these objects were given ids of their own.
    EXPECT_EQ(sent,
              (Lines{"set_pointer_value_to_object_change_request object_id=30 property_id=5749 to_object_id=32"}));
    // The application's answer runs the hook, which holds the type.
    toggle->doSetValueType(type.get());
    // Unlike the request, the do form changes the stored value at once, and this is the only step
    // in the test that does so.
    EXPECT_EQ(toggle->getValueType(), type.get());
}

} // namespace

namespace {

// --- Changes that stop the process --------------------------------------------------------------------

// Each refusal forks a test process, so the abstract classes of the families stand for the others (the
// registration test shows every abstract class as such).
TEST(HardwareModelClassesDeathTest, AbstractClassesRefuseAllocation) {
    // Each death check starts the test program again and repeats this test up to that check, so
    // the cost grows with the number of ids in the loop.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    modeltest::registeredModel();
    // These are the general mapping action, the knob action that sets an attribute, the parameter
    // mapping and the remote-controls preset, as numbered in the registration rows.
    for (int32_t id : {1595, 1606, 3556, 1959}) {
        SCOPED_TRACE(id);
        ClassDefinition* definition = classWithId(id);
        // The class must be known as abstract before the check, so a lookup that returned some
        // other class is reported here by itself.
        ASSERT_TRUE(definition->isAbstract());
        EXPECT_DEATH(definition->allocate(), "Illegal state: Cannot allocate an instance of a class that is abstract");
    }
}

TEST(HardwareModelClassesDeathTest, TheEnginesSetOfAMemberThatIsNotSettableStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    modeltest::registeredModel();
    base::core::Object* yes = base::core::BoolObject::get(true);
    // The rows below keep plain pointers to these boxed values, so the smart pointers have to live
    // until the loop is done.
    SmartPtr<base::core::Object> seven(new base::core::Int32(7));
    SmartPtr<base::core::Object> name(new base::core::Value<String>(String("Filter")));
    // The rows use a bool, an int32 and a string, each on another class, so the refusal is seen
    // with different kinds of boxed value.
    struct Row {
        int32_t classId;
        char const* member;
        base::core::Object* value;
    } const rows[] = {
        {3555, "should_take_over_immediately", yes},
        {1627, "attribute_id", seven.get()},
        {1969, "page_name", name.get()},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.member);
        SmartPtr<ModelObject> owner = object(row.classId, 5);
        // The cast goes to the general attribute definition, whose setter takes a boxed value, so
        // one call serves all the rows whatever the kind of the member.
        auto* attribute = dynamic_cast<pindra::core::AttributeDefinition*>(member(owner.get(), row.member));
        ASSERT_NE(attribute, nullptr);
        // The expected text contains the row's member name, so a stop for some other reason or
        // about another member does not satisfy the check.
        EXPECT_DEATH(attribute->setValue(owner.get(), row.value),
                     std::string("Illegal state: The value of the ") + row.member + " attribute cannot be changed");
    }
}

TEST(HardwareModelClassesDeathTest, TheParameterCannotBeSetNorASensitivityObserved) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    modeltest::registeredModel();
    // The mapping has its parameter, so the object itself is complete, and the stop below concerns
    // the attempt to change it.
    SmartPtr<ModelObject> m = mapping(3578, 22, booleanAtom(40).get());
    // The definition is taken from the abstract mapping class and applied to a relative mapping,
    // so the rule holds for inherited use. A relationship words its refusal differently from an
    // attribute, which is why this text does not match the one in the test above.
    EXPECT_DEATH(
        core::HardwareControlParameterMappingClass::getInstance()->getParameterRelationshipDefinition()->setValue(
            m.get(), nullptr),
        "Illegal state: parameter is not settable");
    SmartPtr<ModelObject> control = object(3554, 21);
    // The expected text is about the attribute and not about the null listener: sensitivity takes
    // no listener at all, so the call must stop whatever is passed.
    EXPECT_DEATH(core::RelativeHardwareControlClass::getInstance()->getSensitivityAttributeDefinition()->addListener(
                     control.get(), nullptr),
                 "Illegal state: attribute sensitivity is not observable");
}

} // namespace
