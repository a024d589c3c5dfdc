// The device classes as the engine mirrors them: their members in wire order, what a change from either
// side does, which node messages and child changes the hand-written halves send, which node a proxy port
// gets, and how a previewed device changes hands.
#include "model-gen/mavro_core/AbstractDeviceClass.h"
#include "model-gen/mavro_core/AuxiliaryDeviceGridClass.h"
#include "model-gen/mavro_core/BooleanValueAtomClass.h"
#include "model-gen/mavro_core/ComponentClass.h"
#include "model-gen/mavro_core/ComponentSettingsClass.h"
#include "model-gen/mavro_core/DeviceChainMeterClass.h"
#include "model-gen/mavro_core/DeviceClass.h"
#include "model-gen/mavro_core/DeviceContentsClass.h"
#include "model-gen/mavro_core/DeviceEnabledValueAtomClass.h"
#include "model-gen/mavro_core/DeviceHotSwapPreviewSessionClass.h"
#include "model-gen/mavro_core/DeviceInputProxyAtomClass.h"
#include "model-gen/mavro_core/DeviceModulationMappingClass.h"
#include "model-gen/mavro_core/DeviceOutputCollectorAtomClass.h"
#include "model-gen/mavro_core/DeviceOutputProxyAtomClass.h"
#include "model-gen/mavro_core/GenericModuleClass.h"
#include "model-gen/mavro_core/GroupModuleClass.h"
#include "model-gen/mavro_core/ModulatorBase.h"
#include "model-gen/mavro_core/ModulatorClass.h"
#include "model-gen/mavro_core/ModulatorContentsClass.h"
#include "model-gen/mavro_core/ModulatorGridBase.h"
#include "model-gen/mavro_core/ModulatorGridClass.h"
#include "model-gen/mavro_core/ModulatorGridInsertPreviewSessionClass.h"
#include "model-gen/mavro_core/ModulatorGridPreviewSessionBase.h"
#include "model-gen/mavro_core/ModuleBase.h"
#include "model-gen/mavro_core/ModuleClass.h"
#include "model-gen/mavro_core/ModuleContentsClass.h"
#include "model-gen/mavro_core/ModuleGridClass.h"
#include "model-gen/mavro_core/NativeDeviceClass.h"
#include "model-gen/mavro_core/PluginDeviceClass.h"
#include "model-gen/mavro_core/PluginDeviceContentsClass.h"
#include "model-gen/mavro_core/PluginRootGenericModuleClass.h"
#include "model-gen/mavro_core/PreviewInsertAuxiliaryDeviceClass.h"
#include "model-gen/mavro_core/ProxyInPortComponentClass.h"
#include "model-gen/mavro_core/ProxyOutPortComponentClass.h"
#include "model-gen/mavro_core/RootGenericModuleClass.h"
#include "model-gen/mavro_core/RootGenericModuleProcessingStrategy.h"
#include "model-gen/mavro_core/SignalPortBase.h"
#include "model-gen/mavro_core/SumAtomClass.h"
#include "model-gen/mavro_core/Vst3PluginDeviceClass.h"
#include "model-gen/mavro_core/Vst3PluginDeviceContentsClass.h"
#include "model-gen/mavro_core_enums/DeviceType.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/DocumentTestSupport.h"
#include "pindra/core/Int32AttributeDefinition.h"
#include "pindra/json_io/JSONSerializationFormat.h"
#include "pindra/json_io/JSONStreamingObjectInput.h"
#include "src/main/cpp/core/PortList.h"
#include "src/main/cpp/core/ProcessorSpecification.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/model-cpp/atoms/audio-utility/SumAtom.h"
#include "src/main/model-cpp/atoms/audio-utility/SumProcessor.h"
#include "src/main/model-cpp/atoms/values/BooleanValueAtom.h"
#include "src/main/model-cpp/atoms/values/BooleanValueAtomNode.h"
#include "src/main/model-cpp/component/ComponentSettings.h"
#include "src/main/model-cpp/component/GroupModule.h"
#include "src/main/model-cpp/component/ProxyInPortComponent.h"
#include "src/main/model-cpp/component/ProxyOutPortComponent.h"
#include "src/main/model-cpp/component/ProxyPortComponentNodes.h"
#include "src/main/model-cpp/component/RootGenericModule.h"
#include "src/main/model-cpp/device/AudioDestinationAtom.h"
#include "src/main/model-cpp/device/AudioSourceAtom.h"
#include "src/main/model-cpp/device/AuxiliaryDevice.h"
#include "src/main/model-cpp/device/AuxiliaryDeviceContents.h"
#include "src/main/model-cpp/device/AuxiliaryDeviceGridNode.h"
#include "src/main/model-cpp/device/AuxiliaryDeviceNode.h"
#include "src/main/model-cpp/device/DestinationAtom.h"
#include "src/main/model-cpp/device/DeviceChainMeter.h"
#include "src/main/model-cpp/device/DeviceChainPreviewSession.h"
#include "src/main/model-cpp/device/DeviceContents.h"
#include "src/main/model-cpp/device/DeviceContentsNode.h"
#include "src/main/model-cpp/device/DeviceInputProxyAtom.h"
#include "src/main/model-cpp/device/DeviceModulationMapping.h"
#include "src/main/model-cpp/device/DeviceModulationMappingNode.h"
#include "src/main/model-cpp/device/DeviceNode.h"
#include "src/main/model-cpp/device/DeviceOutputCollectorAtom.h"
#include "src/main/model-cpp/device/DeviceOutputCollectorAtomNode.h"
#include "src/main/model-cpp/device/DeviceOutputProxyAtom.h"
#include "src/main/model-cpp/device/NativeDevice.h"
#include "src/main/model-cpp/device/NoteDestinationAtom.h"
#include "src/main/model-cpp/device/NoteSourceAtom.h"
#include "src/main/model-cpp/device/PluginDevice.h"
#include "src/main/model-cpp/device/PluginDeviceContents.h"
#include "src/main/model-cpp/device/PluginRootGenericModule.h"
#include "src/main/model-cpp/device/SourceAtom.h"
#include "src/main/model-cpp/device/SourceOrDestinationAtom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using base::core::String;
using componenttest::Journal;
using modeltest::memberList;
using modeltest::text;

// The members a class declares itself (after those of its parent), as "id name".
std::vector<std::string> ownMembers(pindra::core::ClassDefinition const* definition) {
    // The cut works because a class's member list begins with all its parent's members. A
    // redeclared relationship keeps its inherited place, so it is not counted as the class's own:
    // native_device narrows device_contents and its list of own members is still empty.
    return memberList(definition, definition->getParentClass()->getMemberDefinitions().size());
}

// Finds a relationship by its name among the class's members, inherited ones included. The result
// is null both when no member has the name and when the member is an attribute, since the cast
// then fails, so callers assert on it before use. The class definition keeps ownership of what is
// returned.
pindra::core::RelationshipDefinition* relationship(pindra::core::ClassDefinition const* definition, char const* name) {
    for (auto const& member : definition->getMemberDefinitions()) {
        if (text(member->getName()) == name)
            return dynamic_cast<pindra::core::RelationshipDefinition*>(member.get());
    }
    // Reached when no member has the name. Tests built on this then fail with a plain assertion,
    // which points at a renamed or dropped member instead of crashing on a null pointer.
    return nullptr;
}

TEST(DeviceSchemaTest, EveryClassHasItsIdParentAndOwnMembersInOrder) {
    // The model has to be registered before the table below is built, because its initialisers
    // already call getInstance() on the class definitions.
    modeltest::registeredModel();
    struct Case {
        pindra::core::ClassDefinition* definition;
        char const* name;
        int id;
        char const* parent;
        bool abstract;
        // Expected "id name" strings in declaration order, without anything inherited. A member
        // that is declared by a parent belongs in the parent's row, so it is checked once there.
        std::vector<std::string> members;
    };
    // Empty lists are meaningful here. The module_grid row expects no members of its own although
    // the class redeclares both device lists with a narrower target; if a redeclaration appended a
    // new member instead of replacing the inherited one, the row would fail.
    Case const cases[] = {
        {mvr::core::AbstractDeviceClass::getInstance(),
         "abstract_device",
         1738,
         "component",
         true,
         {"406 device_contents"}},
        {mvr::core::DeviceClass::getInstance(),
         "device",
         419,
         "abstract_device",
         true,
         {"7582 human_friendly_path", "405 enabled", "6815 is_frozen", "6727 modulator_grid", "895 device_type",
          "2031 output_meter", "2107 has_note_input", "2108 has_note_output", "2109 has_audio_input",
          "2110 has_audio_output", "4848 suggest_for_note_input", "4849 suggest_for_audio_input",
          "3358 device_contents_delay", "5343 effective_active", "5044 device_output_source",
          "5655 device_note_output_source", "5401 engine_shared_memory_helper"}},
        {mvr::core::PluginDeviceClass::getInstance(), "plugin_device", 1834, "device", true, {}},
        {mvr::core::NativeDeviceClass::getInstance(), "native_device", 163, "device", false, {}},
        {mvr::core::DeviceContentsClass::getInstance(),
         "device_contents",
         151,
         "root_generic_module",
         false,
         {"179 allocated_voices", "10513 true_mono", "385 device_UUID", "386 device_name", "391 device_type",
          "4846 suggest_for_note_input", "4847 suggest_for_audio_input", "392 has_been_modified",
          "6195 audio_proxy_in_port", "6196 audio_proxy_out_port", "6197 note_proxy_in_port",
          "6198 note_proxy_out_port"}},
        {mvr::core::AuxiliaryDeviceGridClass::getInstance(),
         "auxiliary_device_grid",
         1888,
         "component",
         true,
         {"6729 has_auxiliary_devices", "6428 auxiliary_devices", "6633 playback_auxiliary_devices",
          "6723 preview_insert_auxiliary_devices"}},
        {mvr::core::ModulatorClass::getInstance(), "modulator", 1739, "auxiliary_device", false, {}},
        {mvr::core::ModulatorGridClass::getInstance(),
         "modulator_grid",
         1886,
         "auxiliary_device_grid",
         false,
         {"6627 preview_session"}},
        {mvr::core::ModuleClass::getInstance(),
         "module",
         1902,
         "auxiliary_device",
         false,
         {"7048 is_visible_in_device_chain", "7049 is_previewed_in_device_chain"}},
        {mvr::core::ModuleGridClass::getInstance(), "module_grid", 1901, "auxiliary_device_grid", false, {}},
        {mvr::core::PreviewInsertAuxiliaryDeviceClass::getInstance(),
         "preview_insert_auxiliary_device",
         1884,
         "object",
         false,
         {"6720 auxiliary_device", "6721 grid_x", "6722 grid_y"}},
        {mvr::core::DeviceInputProxyAtomClass::getInstance(),
         "device_input_proxy_atom",
         3300,
         "atom",
         false,
         {"9794 device_source_ID", "10295 is_note_proxy"}},
        {mvr::core::DeviceOutputProxyAtomClass::getInstance(),
         "device_output_proxy_atom",
         3335,
         "atom",
         false,
         {"9817 device_destination_ID"}},
        {mvr::core::DeviceOutputCollectorAtomClass::getInstance(),
         "device_output_collector_atom",
         3336,
         "atom",
         false,
         {"9818 destination_ID", "10532 sum_atom"}},
    };
    // The trace names the class of the failing row, which the plain comparisons of ids and flags
    // below would not reveal.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.name, text(c.definition->getName()));
        EXPECT_EQ(c.id, c.definition->getId());
        EXPECT_EQ(c.parent, text(c.definition->getParentClass()->getName()));
        EXPECT_EQ(c.abstract, c.definition->isAbstract());
        // The vectors are compared element by element, so a missing, added or swapped member fails
        // as well as a changed id. Order counts because the members are written in this order.
        EXPECT_EQ(c.members, ownMembers(c.definition));
    }
}

// Redeclaring a relationship in a subclass must change the class it points to and nothing else:
// readers find it under the same id and the same flags whichever device class they meet.
TEST(DeviceSchemaTest, RedeclaredRelationshipsKeepNameIdAndFlagsAndNarrowTheTarget) {
    modeltest::registeredModel();
    struct Case {
        pindra::core::ClassDefinition* definition;
        char const* member;
        int id;
        // The class the relationship must point to once it is narrowed. For device_contents that
        // is component at the abstract device, device_contents at the native device and
        // module_contents at the module, under id 406 each time.
        pindra::core::ClassDefinition* target;
    };
    Case const cases[] = {
        {mvr::core::AbstractDeviceClass::getInstance(), "device_contents", 406,
         mvr::core::ComponentClass::getInstance()},
        {mvr::core::NativeDeviceClass::getInstance(), "device_contents", 406,
         mvr::core::DeviceContentsClass::getInstance()},
        {mvr::core::PluginDeviceClass::getInstance(), "device_contents", 406,
         mvr::core::PluginDeviceContentsClass::getInstance()},
        {mvr::core::Vst3PluginDeviceClass::getInstance(), "device_contents", 406,
         mvr::core::Vst3PluginDeviceContentsClass::getInstance()},
        {mvr::core::ModuleClass::getInstance(), "device_contents", 406, mvr::core::ModuleContentsClass::getInstance()},
        {mvr::core::ModuleGridClass::getInstance(), "auxiliary_devices", 6428, mvr::core::ModuleClass::getInstance()},
        {mvr::core::ModuleGridClass::getInstance(), "playback_auxiliary_devices", 6633,
         mvr::core::ModuleClass::getInstance()},
        {mvr::core::ModulatorGridClass::getInstance(), "playback_auxiliary_devices", 6633,
         mvr::core::ModulatorClass::getInstance()},
        {mvr::core::ModulatorClass::getInstance(), "device_contents", 406,
         mvr::core::ModulatorContentsClass::getInstance()},
        {mvr::core::ModulatorGridClass::getInstance(), "auxiliary_devices", 6428,
         mvr::core::ModulatorClass::getInstance()},
    };
    // The abstract device's own definition is the yardstick for the device_contents rows, however
    // many classes lie between it and the redeclaring class. The first row therefore compares this
    // definition with itself, and checks just the id and the target in earnest.
    auto* inherited = relationship(mvr::core::AbstractDeviceClass::getInstance(), "device_contents");
    for (Case const& c : cases) {
        SCOPED_TRACE(text(c.definition->getName()) + " " + c.member);
        // The lookup goes through the subclass's member list, so it yields the redeclared
        // definition if that took the inherited one's place. A leftover inherited definition would
        // show up as the wrong target class.
        auto* definition = relationship(c.definition, c.member);
        ASSERT_NE(nullptr, definition);
        EXPECT_EQ(c.id, definition->getId());
        EXPECT_EQ(c.target, definition->getToClass());
        // Everything but the target is the inherited definition's.
        auto* parent = std::string(c.member) == "device_contents"
                           ? inherited
                           : relationship(mvr::core::AuxiliaryDeviceGridClass::getInstance(), c.member);
        // A null here means that the name in the row exists neither at the abstract device nor at
        // the auxiliary device grid, the two classes that first declare the relationships in this
        // table.
        ASSERT_NE(nullptr, parent);
        EXPECT_EQ(text(parent->getName()), text(definition->getName()));
        EXPECT_EQ(parent->getOwnership(), definition->getOwnership());
        EXPECT_EQ(text(parent->getRole()), text(definition->getRole()));
        EXPECT_EQ(parent->isTransient(), definition->isTransient());
        EXPECT_EQ(parent->isRequired(), definition->isRequired());
        EXPECT_EQ(parent->getMinCount(), definition->getMinCount());
        // This compares whether an upper limit exists, not the limit itself, while the lower limit
        // above is compared by value.
        EXPECT_EQ(parent->hasMaxCount(), definition->hasMaxCount());
    }
    // The module's contents relationship comes right after the members of "component".
    auto const modulator = memberList(mvr::core::ModulatorClass::getInstance(),
                                      mvr::core::ComponentClass::getInstance()->getMemberDefinitions().size());
    // Skipping as many entries as component has members leaves exactly three. That device_contents
    // stands first, ahead of the auxiliary device's two attributes, shows that narrowing it in the
    // modulator did not move it to the end of the list. Moving it would change the order in which
    // members are written.
    EXPECT_EQ((std::vector<std::string>{"406 device_contents", "6672 is_polyphonic_mode", "6978 effective_active"}),
              modulator);
}

// An abstract class can be described by its definition but not instantiated through it. The
// attempt ends the process with a message instead of returning null, so no caller gets a chance to
// carry on with a missing object.
TEST(DeviceSchemaDeathTest, AbstractDeviceClassesRefuseAllocation) {
    modeltest::registeredModel();
    // The casts give the three differently typed definitions one common pointer type, without
    // which the braced list has no element type to deduce.
    for (pindra::core::ClassDefinition* definition :
         {static_cast<pindra::core::ClassDefinition*>(mvr::core::DeviceClass::getInstance()),
          static_cast<pindra::core::ClassDefinition*>(mvr::core::AbstractDeviceClass::getInstance()),
          static_cast<pindra::core::ClassDefinition*>(mvr::core::PluginDeviceClass::getInstance())}) {
        // EXPECT_DEATH runs the statement in a child process, so the loop goes on to the next
        // class after each expected abort.
        EXPECT_DEATH(definition->allocate(), "Cannot allocate an instance of a class that is abstract");
    }
}

// Pins the values of objects initialised by their class definitions. These defaults matter beyond
// new objects, since a changed default also changes what such an object sends and stores.
TEST(DeviceDefaultsTest, NewObjectsStartAtTheirDefaults) {
    modeltest::registeredModel(); // before the first class definition is asked for
    auto input =
        modeltest::withDefaults<mvr::core::DeviceInputProxyAtom>(mvr::core::DeviceInputProxyAtomClass::getInstance());
    EXPECT_EQ("IN", text(input->getDeviceSourceID()));
    EXPECT_FALSE(input->getIsNoteProxy());
    auto output =
        modeltest::withDefaults<mvr::core::DeviceOutputProxyAtom>(mvr::core::DeviceOutputProxyAtomClass::getInstance());
    EXPECT_EQ("OUT", text(output->getDeviceDestinationID()));
    auto collector = modeltest::withDefaults<mvr::core::DeviceOutputCollectorAtom>(
        mvr::core::DeviceOutputCollectorAtomClass::getInstance());
    EXPECT_EQ("OUT", text(collector->getDestinationID()));
    auto settings =
        modeltest::withDefaults<mvr::core::ComponentSettings>(mvr::core::ComponentSettingsClass::getInstance());
    // The two flags are separate members with different defaults: polyphony is asked for from the
    // start, but the effective flag stays false until something sets it.
    EXPECT_TRUE(settings->getIsPolyphonic());
    EXPECT_FALSE(settings->getIsEffectivelyPolyphonic());
    auto contents = modeltest::withDefaults<mvr::core::DeviceContents>(mvr::core::DeviceContentsClass::getInstance());
    EXPECT_EQ(1, contents->getAllocatedVoices());
    EXPECT_TRUE(contents->getTrueMono());
    EXPECT_TRUE(contents->getHasBeenModified());
    // The effective count is derived, not stored as given. With one allocated voice and mono mode
    // on it is 1; once voices are 8 and mono mode is off, it is 8, as the test of the voice
    // messages shows.
    EXPECT_EQ(1, contents->getEffectiveVoices());
    auto device = modeltest::withDefaults<mvr::core::NativeDevice>(mvr::core::NativeDeviceClass::getInstance());
    EXPECT_TRUE(device->getEffectiveActive());
    EXPECT_FALSE(device->getIsFrozen());
    EXPECT_EQ(0, device->getDeviceContentsDelay());
}

// Changes the engine makes go to the application; relationship changes wait for its answer.
TEST(DeviceChangeTest, EngineChangesAreReportedAndRelationshipChangesOnlyAsked) {
    modeltest::registeredModel(); // before the first class definition is asked for
    // Ids 40 and 41 are chosen so that the two objects can be told apart in the text of the change
    // requests below: 40 appears as object_id, 41 as to_object_id.
    auto device = modeltest::withDefaults<mvr::core::NativeDevice>(mvr::core::NativeDeviceClass::getInstance(), 40);
    auto meter =
        modeltest::withDefaults<mvr::core::DeviceChainMeter>(mvr::core::DeviceChainMeterClass::getInstance(), 41);
    // Compared with the value still stored: an unchanged value sends nothing.
    EXPECT_TRUE(
        documenttest::sentBy(device.get(), [&](pindra::client::Client*) { device->setIsFrozen(false); }).empty());
    // An attribute takes effect locally and is reported in one step. From the default false to
    // true gives exactly one request, naming the object by id 40 and the attribute by id 6815.
    auto const frozen = documenttest::sentBy(device.get(), [&](pindra::client::Client*) { device->setIsFrozen(true); });
    EXPECT_EQ((std::vector<std::string>{"bool_value_change_request object_id=40 property_id=6815 value=true"}), frozen);
    EXPECT_TRUE(device->getIsFrozen());
    auto const asked =
        documenttest::sentBy(device.get(), [&](pindra::client::Client*) { device->setOutputMeter(meter.get()); });
    EXPECT_EQ((std::vector<std::string>{
                  "set_pointer_value_to_object_change_request object_id=40 property_id=2031 to_object_id=41"}),
              asked);
    // Still null although the request has gone out: the setter of a relationship leaves the model
    // alone. Engine code that sets the meter and reads it back at once gets the old value.
    EXPECT_EQ(nullptr, device->getOutputMeter());
}

// The doSetValue calls stand for changes that arrive from the application. A refused one is
// reported on stderr and otherwise ignored: the call returns normally, so the stored value is the
// sole proof that nothing changed.
TEST(DeviceChangeTest, TheApplicationCannotChangeFixedMembers) {
    modeltest::registeredModel(); // before the first class definition is asked for
    auto device = modeltest::withDefaults<mvr::core::NativeDevice>(mvr::core::NativeDeviceClass::getInstance());
    auto contents = modeltest::withDefaults<mvr::core::DeviceContents>(mvr::core::DeviceContentsClass::getInstance());
    auto grid = modeltest::withDefaults<pindra::core::ModelObject>(mvr::core::ModulatorGridClass::getInstance());
    // Taken before the refused change, because the test has no default to compare with. Device
    // types are compared by pointer, so the same value means the same object.
    auto const* type = contents->getDeviceType();
    // Everything from here to GetCapturedStderr is swallowed by the capture, so the assertions
    // come after it has ended and the refusals are checked together.
    testing::internal::CaptureStderr();
    mvr::core::DeviceClass::getInstance()->getModulatorGridRelationshipDefinition()->doSetValue(device.get(),
                                                                                                grid.get());
    // Null is refused as well. The check is on the member being settable, not on the value
    // offered, so a fixed relationship cannot be emptied either.
    mvr::core::DeviceClass::getInstance()->getEnabledRelationshipDefinition()->doSetValue(device.get(), nullptr);
    mvr::core::DeviceContentsClass::getInstance()->getDeviceTypeAttributeDefinition()->doSetValue(
        contents.get(), mvr::core_enums::DeviceType::NOTE_TO_NOTE);
    // One above the upper bound of 666, and below it one under the lower bound of 1. Out of range
    // values are refused outright, not clamped: the count is still 1 afterwards.
    mvr::core::DeviceContentsClass::getInstance()->getAllocatedVoicesAttributeDefinition()->doSetValue(contents.get(),
                                                                                                       667);
    mvr::core::DeviceContentsClass::getInstance()->getAllocatedVoicesAttributeDefinition()->doSetValue(contents.get(),
                                                                                                       0);
    std::string const refused = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, refused.find("Refused a change from the application: modulator_grid is not settable"));
    EXPECT_NE(std::string::npos, refused.find("Refused a change from the application: enabled is not settable"));
    EXPECT_NE(std::string::npos, refused.find("The value of the device_type attribute cannot be changed"));
    EXPECT_NE(std::string::npos, refused.find("allocated_voices 667 is outside 1 to 666"));
    EXPECT_NE(std::string::npos, refused.find("allocated_voices 0 is outside 1 to 666"));
    EXPECT_EQ(nullptr, device->getModulatorGrid());
    EXPECT_EQ(type, contents->getDeviceType());
    EXPECT_EQ(1, contents->getAllocatedVoices());
    // The bound itself is accepted. Together with the refused 667 this fixes the upper limit as
    // inclusive, and it shows that the earlier refusals did not leave the attribute locked.
    mvr::core::DeviceContentsClass::getInstance()->getAllocatedVoicesAttributeDefinition()->doSetValue(contents.get(),
                                                                                                       666);
    EXPECT_EQ(666, contents->getAllocatedVoices());
}

// Device and contents nodes that write every message they get.
class JournalingDeviceNode : public mvr::core::DeviceNode {
public:
    // The start flags are fixed here and not read from the device, so a test that uses this node
    // learns about activity and outputs from the messages it journals, not from the node's first
    // state.
    JournalingDeviceNode(mvr::core::Device const* device, Journal* journal)
        : DeviceNode(device, false, false), mJournal(journal) {}
    // Writes the message before handing it on, so the journal has the order of arrival, and the
    // real node still acts on it. Leaving out the forwarding would make the node's state checks
    // fail.
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        mJournal->push_back("device message " + std::to_string(message));
        DeviceNode::onMessage(message, arguments);
    }

private:
    Journal* const mJournal;
};

class JournalingDevice : public mvr::core::NativeDevice {
public:
    explicit JournalingDevice(Journal* journal) : mJournal(journal) {}
    // Called when the model object needs a node, this is the hook that swaps the journaling node
    // in for the real one. The new node is returned as a raw pointer, and the tests decide who
    // deletes it.
    mvr::core::EngineObjectNode* doCreateNode() override { return new JournalingDeviceNode(this, mJournal); }

private:
    Journal* const mJournal;
};

class JournalingContentsNode final : public mvr::core::DeviceContentsNode {
public:
    // Unlike the device node above, this one takes its mono mode from the contents at the time it
    // is made. Later changes of the mode reach it as messages.
    JournalingContentsNode(mvr::core::DeviceContents const* contents, Journal* journal)
        : DeviceContentsNode(contents, contents->getTrueMono()), mJournal(journal) {}
    // Journals the message number with its first argument, then lets the real node handle it.
    // Messages numbered 0x10000000 and up are forwarded but not written, which keeps them out of
    // the exact journal comparisons.
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        // Messages 2 and 3 carry a double and the others are read as an integer. std::to_string
        // prints doubles with six decimals, so a timeout of 0.05 appears as "contents message 3
        // 0.050000". A message without arguments is written as -1.
        if (message < 0x10000000)
            mJournal->push_back("contents message " + std::to_string(message) + " " +
                                (message == 2 || message == 3 ? std::to_string(arguments->getDouble(0))
                                                              : std::to_string(arguments ? arguments->getInt(0) : -1)));
        DeviceContentsNode::onMessage(message, arguments);
    }
    // Child changes are told apart by a type number: for these contents 3 is the list of
    // components to execute and 0 the child components. The entry is written before the real node
    // changes its list, so the index is the one that was sent.
    void doAddChildNode(unsigned int type, mvr::core::EngineObjectNode* child, size_t index) override {
        mJournal->push_back("contents add " + std::to_string(type) + " at " + std::to_string(index));
        DeviceContentsNode::doAddChildNode(type, child, index);
    }
    void doRemoveChildNode(unsigned int type, mvr::core::EngineObjectNode* child, size_t index) override {
        mJournal->push_back("contents remove " + std::to_string(type) + " at " + std::to_string(index));
        DeviceContentsNode::doRemoveChildNode(type, child, index);
    }
    // Clearing is one operation of its own and not a series of removals, so a cleared list shows
    // up as a single line whatever its length was.
    void doClearChildNodes(unsigned int type) override {
        mJournal->push_back("contents clear " + std::to_string(type));
        DeviceContentsNode::doClearChildNodes(type);
    }

private:
    Journal* const mJournal;
};

class JournalingContents : public mvr::core::DeviceContents {
public:
    explicit JournalingContents(Journal* journal) : mJournal(journal) {}
    mvr::core::EngineObjectNode* doCreateNode() override { return new JournalingContentsNode(this, mJournal); }

private:
    Journal* const mJournal;
};

// Writes the grid's child changes in the same form as the contents node above. Playback devices
// are this grid's children of type 0.
class JournalingGridNode final : public mvr::core::AuxiliaryDeviceGridNode {
public:
    JournalingGridNode(mvr::core::AuxiliaryDeviceGrid const* grid, Journal* journal)
        : AuxiliaryDeviceGridNode(grid), mJournal(journal) {}
    void doAddChildNode(unsigned int type, mvr::core::EngineObjectNode* child, size_t index) override {
        mJournal->push_back("grid add " + std::to_string(type) + " at " + std::to_string(index));
        AuxiliaryDeviceGridNode::doAddChildNode(type, child, index);
    }
    void doRemoveChildNode(unsigned int type, mvr::core::EngineObjectNode* child, size_t index) override {
        mJournal->push_back("grid remove " + std::to_string(type) + " at " + std::to_string(index));
        AuxiliaryDeviceGridNode::doRemoveChildNode(type, child, index);
    }
    void doClearChildNodes(unsigned int type) override {
        mJournal->push_back("grid clear " + std::to_string(type));
        AuxiliaryDeviceGridNode::doClearChildNodes(type);
    }

private:
    Journal* const mJournal;
};

class JournalingGrid : public mvr::core::ModulatorGridBase {
public:
    explicit JournalingGrid(Journal* journal) : mJournal(journal) {}
    // The journaling node replaces the one the grid would otherwise make. It is built from the
    // grid itself, so the grid must exist for as long as its node uses it.
    mvr::core::EngineObjectNode* doCreateNode() override { return new JournalingGridNode(this, mJournal); }

private:
    Journal* const mJournal;
};

// Shared by the tests that build device nodes. Tests make model objects and nodes in their bodies,
// and the fixture's members outlive those, so the raw journal pointers held by the nodes stay
// valid until the last node is gone.
class DeviceNodeTest : public componenttest::NodeChangeFixture {
protected:
    // Device nodes build their switchers and delays for an engine.
    engine::test::TestEngine engine;
    Journal journal;
};

// The doSet hooks are the path for values that the application has decided. They pass the value on
// without comparing it with the stored one, in contrast to the engine's own setters, where an
// unchanged value sends nothing.
TEST_F(DeviceNodeTest, DeviceHooksSendTheirMessagesAlsoForUnchangedValues) {
    auto device = componenttest::makeJournaling<JournalingDevice>(&journal);
    auto contents = componenttest::make<mvr::core::DeviceContents>(mvr::core::DeviceContentsClass::getInstance());
    // The unique_ptr takes over the node, while the device keeps a plain pointer to it. Making the
    // node before the changes matters: the hooks send their messages to an existing node.
    std::unique_ptr<mvr::core::EngineObjectNode> node(device->createEngineObjectNode());
    auto* deviceNode = static_cast<mvr::core::DeviceNode*>(node.get());
    change([&] {
        device->doSetEffectiveActive(false);
        device->doSetDeviceContentsDelay(0);
        device->doSetHasAudioOutput(true);
        device->doSetHasNoteOutput(false);
    });
    // Read against the calls above, message 2 is the activity, 1 the delay, 3 the audio output and
    // 4 the note output. A contents delay of 0 is also its default, and it is sent all the same.
    EXPECT_EQ((Journal{"device message 2", "device message 1", "device message 3", "device message 4"}), journal);
    change([&] { device->doSetDeviceContents(contents.get()); });
    // The contents came without a node. Placing them in a device that has one builds theirs and
    // hands it to the device's node within the same change.
    ASSERT_TRUE(contents->hasNode());
    EXPECT_EQ(contents->getNode(), deviceNode->getContentsNode());
    EXPECT_NE(nullptr, dynamic_cast<mvr::core::DeviceContentsNode*>(contents->getNode()));
    // What the device holds finds its patch through the device.
    auto meter = componenttest::make<mvr::core::DeviceChainMeter>(mvr::core::DeviceChainMeterClass::getInstance());
    device->doSetOutputMeter(meter.get());
    // The meter is not a child of the contents, it hangs beside them on the device. Climbing from
    // the meter reaches the device, and from there the search turns to the device's contents.
    EXPECT_EQ(contents.get(), mvr::core::RootGenericModule::findRootForObject(meter.get()));
    // No contents: the node hears of none.
    change([&] { device->doSetDeviceContents(nullptr); });
    EXPECT_EQ(nullptr, deviceNode->getContentsNode());
    EXPECT_EQ(nullptr, contents->getParent());
    // The device's node goes first. The contents' node was let go of when the contents were set to
    // null, so nobody else deletes it and the test has to.
    node.reset();
    delete contents->getNode();
}

// A new node starts from the device's effective activity and audio output, and later changes of either
// reach the node it already has.
TEST_F(DeviceNodeTest, TheNodeStartsFromTheDevicesActivityAndAudioOutputAndFollowsTheirChanges) {
    auto device = componenttest::make<mvr::core::NativeDevice>(mvr::core::NativeDeviceClass::getInstance());
    change([&] {
        device->doSetEffectiveActive(true);
        device->doSetHasAudioOutput(true);
        // The node is made after the two values are set, so what it shows next must come from its
        // construction. Making it first would test the messages, which is the job of the second
        // half.
        device->createEngineObjectNodeHierarchy();
    });
    auto* deviceNode = dynamic_cast<mvr::core::DeviceNode*>(device->getNode());
    ASSERT_NE(nullptr, deviceNode);
    EXPECT_TRUE(deviceNode->isActive());
    EXPECT_TRUE(deviceNode->producesAudio());
    change([&] {
        device->doSetEffectiveActive(false);
        device->doSetHasAudioOutput(false);
    });
    EXPECT_FALSE(deviceNode->isActive());
    EXPECT_FALSE(deviceNode->producesAudio());
    // This test has no unique_ptr for the node and leaves the node's end to the release of the
    // device. The call to idle() then lets the work that the release left behind run before the
    // fixture goes.
    change([&] { device = nullptr; });
    idle();
}

// Covers the reverse order of the first test: contents first, node later. Nothing is built while
// the device has no node, and building the device's node then brings the contents' node along and
// connects the two.
TEST_F(DeviceNodeTest, ADeviceWithoutANodeLeavesItsContentsWithoutOneUntilItsNodeIsBuilt) {
    auto device = componenttest::make<mvr::core::NativeDevice>(mvr::core::NativeDeviceClass::getInstance());
    auto contents = componenttest::make<mvr::core::DeviceContents>(mvr::core::DeviceContentsClass::getInstance());
    change([&] { device->doSetDeviceContents(contents.get()); });
    EXPECT_FALSE(contents->hasNode());
    std::unique_ptr<mvr::core::EngineObjectNode> node(device->createEngineObjectNodeHierarchy());
    ASSERT_TRUE(contents->hasNode());
    EXPECT_EQ(contents->getNode(), static_cast<mvr::core::DeviceNode*>(node.get())->getContentsNode());
    node.reset();
    // The contents' node is still there after the device's node has been deleted, which shows that
    // the device's node refers to it without owning it. The test therefore deletes it through the
    // contents.
    delete contents->getNode();
}

TEST_F(DeviceNodeTest, ContentsSendVoicesMonoModeAndRootSettings) {
    auto contents = componenttest::makeJournaling<JournalingContents>(&journal);
    std::unique_ptr<mvr::core::EngineObjectNode> node(contents->createEngineObjectNode());
    auto* contentsNode = static_cast<mvr::core::DeviceContentsNode*>(node.get());
    change([&] {
        contents->doSetAllocatedVoices(1);
        contents->doSetAllocatedVoices(1);
        contents->doSetAllocatedVoices(8);
        contents->doSetTrueMono(false);
        contents->doSetProcessingStrategy(mvr::core::RootGenericModuleProcessingStrategy::PARALLEL_COMPONENTS);
        // The stored timeout is sent back unchanged. It is 0 here and not the default 0.05,
        // because this way of making the contents does not apply the attribute defaults, hence
        // "0.000000" in the journal.
        contents->doSetSleepLevelTimeout(contents->getSleepLevelTimeout());
    });
    // Six calls give six lines, also for the repeated voice count of 1. Message 5 carries the
    // voices, 4 the mono mode as 0 or 1, 6 the strategy, where parallel components is 2, and 3 the
    // timeout.
    EXPECT_EQ((Journal{"contents message 5 1", "contents message 5 1", "contents message 5 8", "contents message 4 0",
                       "contents message 6 2", "contents message 3 0.000000"}),
              journal);
    EXPECT_EQ(8, contentsNode->getAllocatedVoices());
    EXPECT_FALSE(contentsNode->isTrueMono());
    // Both conditions are met at this point, eight allocated voices and mono mode off, so the
    // effective count equals the allocated one.
    EXPECT_EQ(8, contents->getEffectiveVoices());
    node.reset();
}

// The list of components to execute refers to components that live elsewhere. It holds no
// reference on them and does not own their nodes, so taking one out must leave its reference count
// and its node alone.
TEST_F(DeviceNodeTest, ComponentsToExecuteMirrorTheirRealIndicesAndAreNotReleased) {
    auto contents = componenttest::makeJournaling<JournalingContents>(&journal);
    std::unique_ptr<mvr::core::EngineObjectNode> node(contents->createEngineObjectNode());
    std::vector<SmartPtr<componenttest::JournalingGroup>> groups;
    for (char const* name : {"a", "b", "c"}) {
        groups.push_back(componenttest::makeJournaling<componenttest::JournalingGroup>(name, &journal));
        // Each group gets its own node in advance, as a list entry needs one before it can be
        // passed to the contents' node. The returned pointer is dropped here, since the group
        // remembers its node and the loop at the end deletes it.
        groups.back()->createEngineObjectNode();
    }
    change([&] {
        for (uint64_t i = 0; i < groups.size(); ++i)
            contents->doAddComponentToExecute(groups[i].get(), i);
    });
    journal.clear();
    // Counted while the group is in the list. If the list held a reference, removing the group
    // would lower the number and the comparison below would fail.
    int const references = groups[0]->getRefCount();
    // The application names a stale index: the record and the list both use the component's real one.
    change([&] { contents->doRemoveComponentToExecute(groups[0].get(), 2, false); });
    // Group a sits at 0 although index 2 was named. Trusting the 2 would have removed c, and the
    // engine's list would no longer match the model's; instead b and c move up to 0 and 1.
    EXPECT_EQ((Journal{"contents remove 3 at 0"}), journal);
    ASSERT_EQ(2u, contents->getComponentToExecuteCount());
    EXPECT_EQ(groups[1].get(), contents->getComponentToExecuteAt(0));
    EXPECT_EQ(groups[2].get(), contents->getComponentToExecuteAt(1));
    EXPECT_EQ(references, groups[0]->getRefCount());
    journal.clear();
    change([&] {
        // The second call finds an empty list and still queues a clear. The engine side is told to
        // be empty without anyone checking whether it already was.
        contents->doClearComponentsToExecute();
        contents->doClearComponentsToExecute();
    });
    Journal cleared;
    for (std::string const& line : journal) {
        // With a start position of 0, rfind matches at the very beginning or not at all, so this
        // is a test for a prefix. It drops the lines that the groups themselves write to the
        // shared journal.
        if (line.rfind("contents", 0) == 0)
            cleared.push_back(line);
    }
    EXPECT_EQ((Journal{"contents clear 3", "contents clear 3"}), cleared);
    node.reset();
    // The contents' node went first and left these nodes alone, as they were just listed in it.
    // Each is deleted once, through the group it belongs to.
    for (auto const& group : groups)
        delete group->getNode();
}

// Playback devices, unlike components to execute, do belong to the list: the grid's node builds
// and owns their nodes, and removal ends the device's tie to the grid.
TEST_F(DeviceNodeTest, PlaybackDevicesOfAGridFollowItsNode) {
    auto grid = componenttest::makeJournaling<JournalingGrid>(&journal);
    auto modulator = componenttest::make<mvr::core::AuxiliaryDevice>(mvr::core::ModulatorClass::getInstance());
    auto other = componenttest::make<mvr::core::AuxiliaryDevice>(mvr::core::ModulatorClass::getInstance());
    // Without a node the grid queues nothing and makes no nodes.
    change([&] { grid->doAddPlaybackAuxiliaryDevice(modulator.get(), 0); });
    EXPECT_FALSE(modulator->hasNode());
    EXPECT_TRUE(journal.empty());
    // Empties the list again before the grid gets its node, so that the node starts without
    // children and the journal below has nothing left over from the part without a node.
    change([&] { grid->doClearPlaybackAuxiliaryDevices(); });
    std::unique_ptr<mvr::core::EngineObjectNode> node(grid->createEngineObjectNode());
    change([&] {
        grid->doClearPlaybackAuxiliaryDevices();
        grid->doAddPlaybackAuxiliaryDevice(modulator.get(), 0);
        grid->doAddPlaybackAuxiliaryDevice(other.get(), 1);
        // The modulator is at 0 but is named with index 1. The journal has "grid remove 0 at 0",
        // so the real position is used; taking index 1 literally would have removed the other
        // device.
        grid->doRemovePlaybackAuxiliaryDevice(modulator.get(), 1, false);
    });
    EXPECT_EQ((Journal{"grid clear 0", "grid add 0 at 0", "grid add 0 at 1", "grid remove 0 at 0"}), journal);
    auto const& children = static_cast<mvr::core::AuxiliaryDeviceGridNode*>(node.get())->getPlaybackDevices();
    ASSERT_EQ(1u, children.getChildCount());
    // One child is left, and it has moved up from 1 to 0. Comparing node pointers proves that the
    // node kept the right device, which the count alone would not.
    EXPECT_EQ(other->getNode(), children.getChildAt(0));
    EXPECT_EQ(nullptr, modulator->getParent());
    node.reset();
    EXPECT_FALSE(other->hasNode()) << "the node the grid's node held went with it, and its device forgot it";
    // The node the grid let go of is the test's to delete.
    delete modulator->getNode();
}

TEST_F(DeviceNodeTest, ClearingAnEmptyPlaybackListQueuesAClearAndAnnouncesNothing) {
    auto grid = componenttest::makeJournaling<JournalingGrid>(&journal);
    std::unique_ptr<mvr::core::EngineObjectNode> node(grid->createEngineObjectNode());
    // The announcements go to the same journal as the node's child changes. One line in it
    // therefore proves both halves at once: the clear was queued, and listeners heard nothing
    // because the model did not change.
    componenttest::AnnouncementLog announcements{&journal};
    grid->addModelChangeListener(&announcements);
    change([&] { grid->doClearPlaybackAuxiliaryDevices(); });
    // The listener is a local object registered by address, so it has to be taken out before it
    // ends, and before later changes could reach it.
    grid->removeModelChangeListener(&announcements);
    EXPECT_EQ((Journal{"grid clear 0"}), journal);
    node.reset();
}

// An auxiliary device's node is tied to the contents it was made with. Replacing the contents
// changes the model alone, whereas the node of a native device follows such a change at once.
TEST_F(DeviceNodeTest, ReplacingAnAuxiliaryDevicesContentsKeepsItsNode) {
    auto modulator = componenttest::make<mvr::core::AuxiliaryDevice>(mvr::core::ModulatorClass::getInstance());
    auto first =
        componenttest::make<mvr::core::AuxiliaryDeviceContents>(mvr::core::ModulatorContentsClass::getInstance());
    auto second =
        componenttest::make<mvr::core::AuxiliaryDeviceContents>(mvr::core::ModulatorContentsClass::getInstance());
    change([&] { modulator->doSetDeviceContents(first.get()); });
    // The contents are already in place when the node is made, and creating it also gives the
    // contents their node. The device's node receives that node here and keeps it from then on.
    std::unique_ptr<mvr::core::EngineObjectNode> node(modulator->createEngineObjectNode());
    auto* deviceNode = static_cast<mvr::core::AuxiliaryDeviceNode*>(node.get());
    ASSERT_NE(nullptr, first->getNode());
    EXPECT_EQ(first->getNode(), deviceNode->getContentsNode());
    change([&] { modulator->doSetDeviceContents(second.get()); });
    EXPECT_EQ(second.get(), modulator->getDeviceContents());
    EXPECT_EQ(node.get(), modulator->getNode());
    EXPECT_EQ(first->getNode(), deviceNode->getContentsNode()) << "the node keeps the contents it was made with";
    // The second contents get no node, since the device's node would have no use for one. Code
    // that replaces contents cannot expect the new ones to be heard through the existing node.
    EXPECT_FALSE(second->hasNode());
    node.reset();
    // The first contents are still alive and still have their node after the device's node is
    // gone, so the test deletes it. In the next test the contents go first and the device's node
    // does the freeing.
    delete first->getNode();
}

// The node keeps the contents' node it was made with after the contents are replaced: it holds that
// node, so that contents destroyed meanwhile do not free it under the node, and frees it once itself.
TEST_F(DeviceNodeTest, AnAuxiliaryDevicesNodeHoldsItsContentsNodeAfterTheContentsGo) {
    auto modulator = componenttest::make<mvr::core::AuxiliaryDevice>(mvr::core::ModulatorClass::getInstance());
    auto first =
        componenttest::make<mvr::core::AuxiliaryDeviceContents>(mvr::core::ModulatorContentsClass::getInstance());
    auto second =
        componenttest::make<mvr::core::AuxiliaryDeviceContents>(mvr::core::ModulatorContentsClass::getInstance());
    change([&] {
        modulator->doSetDeviceContents(first.get());
        modulator->createEngineObjectNode();
    });
    // Fetched before the contents are replaced. The later checks go through this pointer, because
    // after the replacement the model no longer leads to the first contents' node.
    auto* deviceNode = dynamic_cast<mvr::core::AuxiliaryDeviceNode*>(modulator->getNode());
    ASSERT_NE(nullptr, deviceNode);
    ASSERT_NE(nullptr, deviceNode->getContentsNode());
    EXPECT_EQ(first->getNode(), deviceNode->getContentsNode());
    change([&] {
        modulator->doSetDeviceContents(second.get());
        // Drops the test's own reference after the modulator has let go of these contents, so they
        // are destroyed here while the modulator's node still uses their node.
        first = nullptr;
    });
    idle();
    // The cast has to read the object, so it is a stronger test than comparing with null, which a
    // pointer to a freed node would also pass. The idle() before it gives any postponed deletion
    // its chance to happen first.
    EXPECT_NE(nullptr, dynamic_cast<mvr::core::ComponentNode*>(deviceNode->getContentsNode()));
    change([&] { modulator = nullptr; });
    idle();
    second = nullptr;
}

// A port of a fixed engine type.
class TypedPort : public mvr::core::SignalPortBase {
public:
    explicit TypedPort(engine::PortType type) : mType(type) {}
    // The proxies choose the kind of node from this value. Returning a fixed one lets the tests
    // offer any port type without building a real port for it.
    engine::PortType getEnginePort() const override { return mType; }

private:
    engine::PortType const mType;
};

TEST_F(DeviceNodeTest, ProxyPortsGetTheNodeOfTheirPortType) {
    enum Kind { NONE, AUDIO, NOTES };
    struct Case {
        engine::PortType type;
        Kind in;
        Kind out;
    };
    // Each row gives a port type with the node expected on the in and on the out side. Type 14 is
    // the uneven one: it gives a notes node as an in-port and no node as an out-port. Types
    // without a node must give null, not some default.
    Case const cases[] = {{0, AUDIO, AUDIO},  {1, AUDIO, AUDIO}, {2, NONE, NONE},  {3, NONE, NONE},
                          {12, NOTES, NOTES}, {14, NOTES, NONE}, {13, NONE, NONE}, {29, NONE, NONE}};
    // Sorts a node by its dynamic type. Anything that is neither null nor audio has to be a notes
    // node; the expectation reports it if not, and the lambda still returns a value so that the
    // comparison can run.
    auto kind = [](mvr::core::EngineObjectNode* node, bool in) {
        if (node == nullptr)
            return NONE;
        if (in ? dynamic_cast<mvr::core::AudioProxyInPortComponentNode*>(node) != nullptr
               : dynamic_cast<mvr::core::AudioProxyOutPortComponentNode*>(node) != nullptr)
            return AUDIO;
        // The two branches yield pointers to unrelated classes, and a conditional needs one common
        // type. Casting the second to void pointer lets the first convert to it, which is enough
        // for a comparison with null.
        EXPECT_NE(nullptr, in ? dynamic_cast<mvr::core::NotesProxyInPortComponentNode*>(node)
                              : static_cast<void*>(dynamic_cast<mvr::core::NotesProxyOutPortComponentNode*>(node)));
        return NOTES;
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.type);
        auto in =
            componenttest::make<mvr::core::ProxyInPortComponent>(mvr::core::ProxyInPortComponentClass::getInstance());
        auto out =
            componenttest::make<mvr::core::ProxyOutPortComponent>(mvr::core::ProxyOutPortComponentClass::getInstance());
        SmartPtr<TypedPort> inPort(new TypedPort(c.type)), outPort(new TypedPort(c.type));
        // The ports are made with plain new and not through a class definition, so the step that
        // follows allocation has to be run by hand, before a proxy uses them.
        inPort->afterAllocation();
        outPort->afterAllocation();
        in->doSetPort(inPort.get());
        out->doSetPort(outPort.get());
        // The creation hook is called directly, so the test owns both nodes. They are declared
        // after the proxies and ports and are destroyed before them.
        std::unique_ptr<mvr::core::EngineObjectNode> inNode(in->doCreateNode()), outNode(out->doCreateNode());
        EXPECT_EQ(c.in, kind(inNode.get(), true));
        EXPECT_EQ(c.out, kind(outNode.get(), false));
        if (auto* notes = dynamic_cast<mvr::core::NotesProxyInPortComponentNode*>(inNode.get())) {
            // Types 12 and 14 share one node class on the in side, so the class alone does not
            // tell them apart. The node must also remember which of the two it was made for.
            EXPECT_EQ(c.type, notes->getPortType());
        }
    }
}

// Inside the module an in-port proxy is a source and an out-port proxy a sink, whatever index is asked.
TEST_F(DeviceNodeTest, ProxyNodesShowTheModuleOneSideOfTheirPortType) {
    struct Case {
        engine::PortType type;
        bool in;
        unsigned inports, outports;
        engine::PortType inType, outType;
    };
    // A row reads: port type, side, number of inports and outports, then the types of each. Type 1
    // as an in-port has 0 inports and 1 outport, answers 29 for an inport type and 1 for an
    // outport type. The out-port rows are the mirror image.
    Case const cases[] = {{1, true, 0, 1, 29, 1},   {0, true, 0, 1, 29, 0},  {12, true, 0, 1, 29, 12},
                          {14, true, 0, 1, 29, 14}, {1, false, 1, 0, 1, 29}, {12, false, 1, 0, 12, 29}};
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + (c.in ? " in" : " out"));
        SmartPtr<TypedPort> port(new TypedPort(c.type));
        port->afterAllocation();
        std::unique_ptr<mvr::core::EngineObjectNode> made;
        if (c.in) {
            auto proxy = componenttest::make<mvr::core::ProxyInPortComponent>(
                mvr::core::ProxyInPortComponentClass::getInstance());
            proxy->doSetPort(port.get());
            made.reset(proxy->doCreateNode());
        } else {
            auto proxy = componenttest::make<mvr::core::ProxyOutPortComponent>(
                mvr::core::ProxyOutPortComponentClass::getInstance());
            proxy->doSetPort(port.get());
            made.reset(proxy->doCreateNode());
        }
        auto* node = dynamic_cast<mvr::core::ComponentNode*>(made.get());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getNumInPorts(), c.inports);
        EXPECT_EQ(node->getNumOutPorts(), c.outports);
        // Index 7 lies far beyond the single port a proxy has, and 0 is beyond the ports on the
        // side that has none. The type queries answer the same for each, so they do not check the
        // index against the port counts.
        for (unsigned index : {0u, 1u, 7u}) {
            EXPECT_EQ(node->getInPortType(index), c.inType) << index;
            EXPECT_EQ(node->getOutPortType(index), c.outType) << index;
        }
    }
}

// Connected, a proxy forwards what it is connected to without a copy; disconnected, silence or no events.
TEST_F(DeviceNodeTest, ADisconnectedProxyForwardsSilenceOrAnEmptyStream) {
    SmartPtr<TypedPort> stereo(new TypedPort(1)), notes(new TypedPort(12));
    stereo->afterAllocation();
    notes->afterAllocation();
    auto audioProxy =
        componenttest::make<mvr::core::ProxyInPortComponent>(mvr::core::ProxyInPortComponentClass::getInstance());
    auto noteProxy =
        componenttest::make<mvr::core::ProxyOutPortComponent>(mvr::core::ProxyOutPortComponentClass::getInstance());
    audioProxy->doSetPort(stereo.get());
    noteProxy->doSetPort(notes.get());
    std::unique_ptr<mvr::core::EngineObjectNode> audioMade(audioProxy->doCreateNode()),
        noteMade(noteProxy->doCreateNode());
    auto* audio = static_cast<mvr::core::ComponentNode*>(audioMade.get());
    auto* note = static_cast<mvr::core::ComponentNode*>(noteMade.get());
    // Both outports are fetched once, before anything is connected, and used to the end. They stay
    // the same objects while what they forward changes, so a consumer does not have to ask for
    // them again after each new connection.
    auto* audioOut = static_cast<engine::AudioOutport*>(audio->getOutport(0));
    auto* noteOut = static_cast<engine::EventOutport*>(note->getOutport(0));
    EXPECT_EQ(audio->getOutport(1), nullptr);

    engine::AudioOutport signal{256, 2};
    signal.getBuffer()->clear();
    // Clearing and then adding 0.5 gives a buffer that is not silent. Without a signal, the
    // forwarded buffer and the silent fallback could not be told apart by their contents.
    signal.getBuffer()->add(0.5f, 256);
    engine::EventOutport events(12, 8);
    engine::NoteEvent on;
    on.key = 60;
    static_cast<engine::EventBuffer<engine::NoteEvent>*>(events.getEventBuffer())->addEvent(on);
    audio->connectInport(0, &signal);
    note->connectInport(0, &events);
    EXPECT_EQ(audioOut->getBuffer(), signal.getBuffer()) << "the same buffer, not a copy";
    EXPECT_EQ(noteOut->getEventBuffer(), events.getEventBuffer());
    EXPECT_EQ(noteOut->getEventBuffer()->getCount(), 1);

    // Other inport indices are ignored.
    audio->connectInport(1, nullptr);
    // Inport 1 does not exist on the proxy. Connecting null to it must not be mistaken for
    // disconnecting inport 0.
    EXPECT_EQ(audioOut->getBuffer(), signal.getBuffer());

    // Two ways of losing a connection with one expected outcome. The steps run in order on the
    // same two nodes, and the lambdas work on the local signal and events by reference.
    struct Step {
        char const* what;
        std::function<void()> disconnect;
    };
    Step const steps[] = {{"connected to nothing",
                           [&] {
                               audio->connectInport(0, nullptr);
                               note->connectInport(0, nullptr);
                           }},
                          {"connections queued for an update", [&] {
                               // Connects both again first, because the previous step left them
                               // disconnected. Without this the step would pass even if queueing
                               // an update did nothing.
                               audio->connectInport(0, &signal);
                               note->connectInport(0, &events);
                               audio->onQueueUpdateConnections();
                               note->onQueueUpdateConnections();
                           }}};
    for (Step const& step : steps) {
        SCOPED_TRACE(step.what);
        step.disconnect();
        // Compared by address: a disconnected proxy shows the shared silent stereo buffer and, for
        // notes, the buffer of the shared dummy outport. A stale pointer to the old source would
        // fail here, even if that source happened to be silent.
        EXPECT_EQ(audioOut->getBuffer(), engine::NULLPORT_STEREO.getBuffer());
        EXPECT_TRUE(audioOut->getBuffer()->isSilent());
        EXPECT_EQ(noteOut->getEventBuffer(), engine::EventOutport::getDummyOutport()->getEventBuffer());
        EXPECT_EQ(noteOut->getEventBuffer()->getCount(), 0);
    }
}

TEST_F(DeviceNodeTest, APreviewedDeviceGetsOneNodeAndCanBeReleasedForAMove) {
    auto session = componenttest::make<mvr::core::DeviceChainPreviewSession>(
        mvr::core::DeviceHotSwapPreviewSessionClass::getInstance());
    auto device = componenttest::make<mvr::core::NativeDevice>(mvr::core::NativeDeviceClass::getInstance());
    // The cast proves that the relationship is of the movable kind. That kind offers the release
    // for a move used below, which hands the object out without treating it as removed for good.
    auto definition = dynamic_cast<pindra::core::MovableOneToOneRelationshipDefinition*>(
        relationship(mvr::core::DeviceHotSwapPreviewSessionClass::getInstance(), "preview_playback_device"));
    ASSERT_NE(nullptr, definition);
    // Releasing an empty relationship does nothing.
    definition->doReleaseObjectForMove(session.get());
    // Nobody made a node for the device before, so the session's relationship builds one when the
    // device is placed. The pointer is kept below to prove that no later step replaces it.
    change([&] { definition->doSetValue(session.get(), device.get()); });
    ASSERT_TRUE(device->hasNode());
    mvr::core::EngineObjectNode* first = device->getNode();
    // A device that had its node before the session keeps it.
    auto built = componenttest::make<mvr::core::NativeDevice>(mvr::core::NativeDeviceClass::getInstance());
    std::unique_ptr<mvr::core::EngineObjectNode> builtNode(built->createEngineObjectNodeHierarchy());
    change([&] { definition->doSetValue(session.get(), built.get()); });
    EXPECT_EQ(builtNode.get(), built->getNode());
    change([&] { definition->doSetValue(session.get(), device.get()); });
    // By now the session holds the first device again, so the node of the other one is no longer
    // needed and can be deleted. Doing this while that device was still in the session would pull
    // its node away.
    builtNode.reset();
    EXPECT_EQ(session->getPreviewPlaybackDeviceRelationship(), device->getParentRelationship());
    // Placing the device that is already there must not build a second node, which would leave the
    // first one without an owner.
    change([&] { definition->doSetValue(session.get(), device.get()); });
    EXPECT_EQ(first, device->getNode());
    // The release undoes the link on both sides: the session has no device and the device no
    // parent. The node stays, so a device moved to another place goes on with the same node.
    change([&] { definition->doReleaseObjectForMove(session.get()); });
    EXPECT_EQ(nullptr, session->getPreviewPlaybackDevice());
    EXPECT_EQ(nullptr, device->getParent());
    EXPECT_EQ(first, device->getNode());
    // Placed again and cleared without a release: the session lets go of it.
    change([&] { definition->doSetValue(session.get(), device.get()); });
    change([&] { definition->doSetValue(session.get(), nullptr); });
    EXPECT_EQ(nullptr, session->getPreviewPlaybackDevice());
    // One reference is left, the test's own. Setting null after a second placement gives back
    // exactly what the placement took.
    EXPECT_EQ(1, device->getRefCount());
    // The node outlived its time in the session and belongs to nobody else at this point, so the
    // test deletes it.
    delete device->getNode();
}

} // namespace

namespace {

// Gives the object as UTF-8 JSON text. The round trip below compares these texts and feeds them
// back to the reader.
std::string json(pindra::core::ModelObject const* object) {
    return object->asText(pindra::json_io::JSONSerializationFormat::getUTF8Format()).getStdString();
}

// One object of every concrete class of the device area, with one persistent and, where the class has
// one, one transient member away from its default; both codecs bring the first back and drop the second.
TEST(DevicePersistenceTest, EveryConcreteClassRoundTripsThroughBothCodecsAndClones) {
    pindra::core::Model* model = modeltest::registeredModel();
    using Edit = std::function<void(pindra::core::ModelObject*)>;
    struct Case {
        // The definition decides which object is made, and the edits of the same row cast to the
        // matching class without a check. Pairing an edit with another class's definition would be
        // undefined behaviour.
        pindra::core::ClassDefinition* definition;
        Edit persistent;
        Edit transient;
        // Asked of each object that was read back, to show that the transient edit was not carried
        // over. Rows without a transient member use an edit that does nothing and a check that
        // holds for any object.
        std::function<bool(pindra::core::ModelObject const*)> transientAtDefault;
    };
    auto native = [](pindra::core::ModelObject* o) { return static_cast<mvr::core::NativeDevice*>(o); };
    auto contents = [](pindra::core::ModelObject* o) { return static_cast<mvr::core::DeviceContents*>(o); };
    auto aux = [](pindra::core::ModelObject* o) { return static_cast<mvr::core::AuxiliaryDevice*>(o); };
    auto none = [](pindra::core::ModelObject*) {};
    auto always = [](pindra::core::ModelObject const*) { return true; };
    Case const cases[] = {
        {mvr::core::NativeDeviceClass::getInstance(),
         [&](pindra::core::ModelObject* o) {
             native(o)->doSetHumanFriendlyPath(String("Chain/Device 2"));
             native(o)->doSetEffectiveActive(false);
         },
         [&](pindra::core::ModelObject* o) { native(o)->doSetDeviceContentsDelay(64); },
         [](pindra::core::ModelObject const* o) {
             return static_cast<mvr::core::NativeDevice const*>(o)->getDeviceContentsDelay() == 0;
         }},
        {mvr::core::DeviceContentsClass::getInstance(),
         [&](pindra::core::ModelObject* o) {
             // The qualified call goes to the generated base setter and bypasses the hand-written
             // one, which also sends messages. Here a value is to be stored, and nothing is to be
             // told to an engine.
             contents(o)->DeviceContentsBase::doSetAllocatedVoices(12);
             // The accented letter is one character but two bytes in UTF-8, so a codec that
             // confused characters with bytes would not bring the name back.
             contents(o)->doSetDeviceName(String("Poly \u00e9"));
         },
         none, always},
        {mvr::core::ModulatorClass::getInstance(),
         [&](pindra::core::ModelObject* o) { aux(o)->doSetIsPolyphonicMode(true); }, none, always},
        {mvr::core::ModuleClass::getInstance(),
         [](pindra::core::ModelObject* o) {
             static_cast<mvr::core::ModuleBase*>(o)->doSetIsVisibleInDeviceChain(true);
         },
         [](pindra::core::ModelObject* o) {
             static_cast<mvr::core::ModuleBase*>(o)->doSetIsPreviewedInDeviceChain(true);
         },
         [](pindra::core::ModelObject const* o) {
             return !static_cast<mvr::core::ModuleBase const*>(o)->getIsPreviewedInDeviceChain();
         }},
        {mvr::core::ModuleContentsClass::getInstance(),
         [](pindra::core::ModelObject* o) {
             static_cast<mvr::core::AuxiliaryDeviceContents*>(o)->doSetCategory(String("LFO"));
         },
         none, always},
        {mvr::core::ModulatorGridClass::getInstance(),
         [](pindra::core::ModelObject* o) {
             static_cast<mvr::core::AuxiliaryDeviceGrid*>(o)->doSetHasAuxiliaryDevices(true);
         },
         none, always},
        {mvr::core::ModuleGridClass::getInstance(),
         [](pindra::core::ModelObject* o) {
             static_cast<mvr::core::AuxiliaryDeviceGrid*>(o)->doSetHasAuxiliaryDevices(true);
         },
         none, always},
        {mvr::core::DeviceInputProxyAtomClass::getInstance(),
         [](pindra::core::ModelObject* o) {
             static_cast<mvr::core::DeviceInputProxyAtom*>(o)->doSetDeviceSourceID(String("SIDECHAIN"));
             static_cast<mvr::core::DeviceInputProxyAtom*>(o)->doSetIsNoteProxy(true);
         },
         none, always},
        {mvr::core::DeviceOutputProxyAtomClass::getInstance(),
         [](pindra::core::ModelObject* o) {
             static_cast<mvr::core::DeviceOutputProxyAtom*>(o)->doSetDeviceDestinationID(String("OUT 2"));
         },
         none, always},
        {mvr::core::ComponentSettingsClass::getInstance(),
         [](pindra::core::ModelObject* o) {
             // Again the base setter by its qualified name, so that the flag is stored without
             // running the hand-written class's own version of it.
             static_cast<mvr::core::ComponentSettings*>(o)->ComponentSettingsBase::doSetIsPolyphonic(false);
         },
         none, always},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(text(c.definition->getName()));
        auto object = modeltest::withDefaults<pindra::core::ModelObject>(c.definition, 7);
        ASSERT_NE(nullptr, object.get());
        c.persistent(object.get());
        c.transient(object.get());
        // Taken after both edits. The bytes serve as the reference for all that follows: the
        // binary copy, the JSON copy and the clone are each encoded again and compared with them.
        std::vector<unsigned char> const bytes = modeltest::bytesOf(object.get());
        SmartPtr<pindra::core::ModelObject> read = model->readObject(bytes);
        ASSERT_NE(nullptr, read.get());
        // The binary reader is given no class, it finds the class from the bytes. The JSON reader
        // below is asked through the class definition and so needs no such check.
        EXPECT_EQ(c.definition, read->getDefinition());
        // Comparing encodings covers each persistent member without listing them. The transient
        // member is not part of the bytes, so it needs the separate check that follows.
        EXPECT_EQ(bytes, modeltest::bytesOf(read.get()));
        EXPECT_TRUE(c.transientAtDefault(read.get()));
        // This local hides the helper function of the same name for the rest of the loop body,
        // which is why the trace above, which calls that function, has to come before it.
        std::string const text = json(object.get());
        SmartPtr<pindra::json_io::JSONStreamingObjectInput> input(
            pindra::json_io::JSONStreamingObjectInput::create(String(text.c_str())));
        SmartPtr<pindra::core::ModelObject> fromJson = c.definition->readObject(input.get());
        ASSERT_NE(nullptr, fromJson.get());
        EXPECT_EQ(text, json(fromJson.get()));
        // Joins the two codecs: an object that came through JSON must give the same bytes as the
        // original. A member that JSON dropped and the binary form keeps would show up here.
        EXPECT_EQ(bytes, modeltest::bytesOf(fromJson.get()));
        EXPECT_TRUE(c.transientAtDefault(fromJson.get()));
        // A clone has the same members, in the same order.
        SmartPtr<pindra::core::ModelObject> copy = object->clone();
        ASSERT_NE(nullptr, copy.get());
        // The clone is compared through its encoding, so this says nothing about whether a clone
        // takes over transient members.
        EXPECT_EQ(bytes, modeltest::bytesOf(copy.get()));
    }
}

} // namespace

namespace {

class DeviceContentsLifeTest : public componenttest::NodeChangeFixture {
protected:
    Journal journal;
};

// Lists that refer to components without holding them must drop an entry when its object is
// deleted, or they would keep a pointer to freed memory. A component taken out for a move is not
// deleted, so it stays listed.
TEST_F(DeviceContentsLifeTest, DeletedComponentsAndPortsLeaveTheWeakLists) {
    auto contents = componenttest::makeJournaling<JournalingContents>(&journal);
    std::unique_ptr<mvr::core::EngineObjectNode> node(contents->createEngineObjectNode());
    auto kept = componenttest::makeJournaling<componenttest::JournalingGroup>("kept", &journal);
    auto moved = componenttest::makeJournaling<componenttest::JournalingGroup>("moved", &journal);
    auto deleted = componenttest::makeJournaling<componenttest::JournalingGroup>("deleted", &journal);
    auto inner = componenttest::makeJournaling<componenttest::JournalingGroup>("inner", &journal);
    auto port =
        componenttest::make<mvr::core::ProxyInPortComponent>(mvr::core::ProxyInPortComponentClass::getInstance());
    change([&] {
        contents->doAddChildComponent(kept.get(), 0);
        contents->doAddChildComponent(moved.get(), 1);
        contents->doAddChildComponent(deleted.get(), 2);
        // This component is in the contents only through its parent group. Deleting the group has
        // to reach it as well, although it was never a direct child of the contents.
        deleted->doAddChildComponent(inner.get(), 0);
        contents->doAddProxyInPort(port.get(), 0);
        contents->doSetAudioProxyInPort(port.get());
        // Using the current count as the index appends, so the list becomes kept at 0, inner at 1
        // and moved at 2. The order differs from that of the children on purpose: the expected
        // removal at 1 can then only mean inner.
        for (auto* component : {kept.get(), inner.get(), moved.get()})
            contents->doAddComponentToExecute(component, contents->getComponentToExecuteCount());
    });
    journal.clear();
    // Taken out for a move: still listed. Deleted: it and what it holds leave the list first.
    change([&] { contents->doRemoveChildComponent(moved.get(), 1, false); });
    EXPECT_EQ(3u, contents->getComponentToExecuteCount());
    // The group was added at 2 and is at 1 since the moved component left the child list.
    change([&] { contents->doRemoveChildComponent(deleted.get(), 1, true); });
    ASSERT_EQ(2u, contents->getComponentToExecuteCount());
    EXPECT_EQ(kept.get(), contents->getComponentToExecuteAt(0));
    EXPECT_EQ(moved.get(), contents->getComponentToExecuteAt(1));
    Journal removals;
    for (std::string const& line : journal) {
        if (line.rfind("contents remove 3", 0) == 0)
            removals.push_back(line);
    }
    // One removal was sent, for the inner group at 1. The deleted group was never in the list
    // itself, and the moved component slid from 2 to 1 without a message of its own.
    EXPECT_EQ((Journal{"contents remove 3 at 1"}), removals);
    // Deleting the port also has to clear the separate pointer to the audio in-port proxy, which
    // refers to the same object.
    change([&] { contents->doRemoveProxyInPort(port.get(), 0, true); });
    EXPECT_EQ(nullptr, contents->getAudioProxyInPort());
    // The module's node deletes what it still holds; the nodes taken out are the test's (with theirs).
    node.reset();
    delete moved->getNode();
    delete deleted->getNode();
}

TEST_F(DeviceContentsLifeTest, AComponentToExecuteGetsThePolyphonyMessageAndKeepsItsOwnNodeAndPlace) {
    auto contents = componenttest::makeJournaling<JournalingContents>(&journal);
    std::unique_ptr<mvr::core::EngineObjectNode> node(contents->createEngineObjectNode());
    auto group = componenttest::makeJournaling<componenttest::JournalingGroup>("a", &journal);
    change([&] { contents->doAddChildComponent(group.get(), 0); });
    ASSERT_TRUE(group->hasNode());
    journal.clear();
    change([&] { contents->doAddComponentToExecute(group.get(), 0); });
    // The number is taken from the constant, so the test follows the message if it is renumbered.
    std::string const voices = std::to_string(mvr::core::ComponentNode::SET_VOICE_COUNT_MESSAGE);
    // The voice message comes before the add, so the component knows its voices when it joins the
    // list. Two lines in all also show that no second add was sent for the child list it is in
    // already.
    EXPECT_EQ((Journal{"a message " + voices, "contents add 3 at 0"}), journal);
    EXPECT_EQ(contents->getNode(), group->getNode()->getParent()) << "still the child of type 0's parent";

    // Taking it out of one list leaves it in the other.
    change([&] { contents->doRemoveComponentToExecute(group.get(), 0, false); });
    EXPECT_EQ(1u, contents->getChildComponentCount());
    EXPECT_TRUE(group->hasNode());
    change([&] { contents->doAddComponentToExecute(group.get(), 0); });
    // The reverse of the step above: leaving the child list does not take the component out of the
    // list to execute, since the last argument says it is not deleted.
    change([&] { contents->doRemoveChildComponent(group.get(), 0, false); });
    EXPECT_EQ(1u, contents->getComponentToExecuteCount());
    EXPECT_EQ(group.get(), contents->getComponentToExecuteAt(0));

    // A component without a node: listed and told of its voices, nothing built, nothing queued.
    auto bare = componenttest::makeJournaling<componenttest::JournalingGroup>("bare", &journal);
    journal.clear();
    // Listing a component that has no node is reported on stderr, so the output is captured to
    // check the message.
    testing::internal::CaptureStderr();
    change([&] { contents->doAddComponentToExecute(bare.get(), 1); });
    std::string const said = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, said.find("only the list changed")) << said;
    EXPECT_FALSE(bare->hasNode());
    // The model's list grows to two but the contents' node hears nothing, as there is no node to
    // pass to it. The two sides differ from here until the list is cleared, which happens next.
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(2u, contents->getComponentToExecuteCount());
    change([&] { contents->doClearComponentsToExecute(); });
    node.reset();
    delete group->getNode();
}

TEST_F(DeviceContentsLifeTest, ANewRootStartsAtItsDefaultsAndSendsOnlyWhatTheApplicationSets) {
    auto contents = componenttest::makeJournaling<JournalingContents>(&journal);
    std::unique_ptr<mvr::core::EngineObjectNode> node(contents->createEngineObjectNode());
    journal.clear();
    // The framework's initialisation of a new object runs no hook.
    change([&] {
        // Runs over all attributes, inherited ones included, as the framework does for a new
        // object. The defaults are stored directly, which is why the journal stays empty although
        // a node is there to hear them.
        for (pindra::core::AttributeDefinition* attribute :
             mvr::core::DeviceContentsClass::getInstance()->getAttributeDefinitions())
            attribute->initWithDefaultInitialValue(contents.get());
    });
    EXPECT_DOUBLE_EQ(-96.0, contents->getSleepLevelThreshold());
    EXPECT_DOUBLE_EQ(0.05, contents->getSleepLevelTimeout());
    EXPECT_EQ(mvr::core::RootGenericModuleProcessingStrategy::STRAIGHT, contents->getProcessingStrategy());
    EXPECT_TRUE(journal.empty());
    // The same values from the application are sent all the same.
    change([&] {
        contents->doSetSleepLevelThreshold(-96.0);
        contents->doSetSleepLevelTimeout(0.05);
        contents->doSetProcessingStrategy(mvr::core::RootGenericModuleProcessingStrategy::PARALLEL_COMPONENTS);
    });
    // The threshold and the timeout equal the defaults just stored and are still sent. The
    // strategy differs from its default, straight, and arrives as 2.
    EXPECT_EQ((Journal{"contents message 2 -96.000000", "contents message 3 0.050000", "contents message 6 2"}),
              journal);
    node.reset();
}

// The search starts at the object's parent and goes up until it meets a root. Devices need a turn
// on the way, because their root is not above the object but in the contents beside it.
TEST(DeviceRootTest, TheRootOfAnObjectIsFoundByClimbing) {
    modeltest::registeredModel();
    using mvr::core::RootGenericModule;
    // A plug-in root with a group and an atom in it.
    auto root =
        componenttest::make<mvr::core::PluginRootGenericModule>(mvr::core::PluginRootGenericModuleClass::getInstance());
    auto group = componenttest::make<mvr::core::GroupModule>(mvr::core::GroupModuleClass::getInstance());
    auto atom = componenttest::make<mvr::core::SumAtom>(mvr::core::SumAtomClass::getInstance());
    auto nested = componenttest::make<mvr::core::SumAtom>(mvr::core::SumAtomClass::getInstance());
    root->doAddChildComponent(atom.get(), 0);
    root->doAddChildComponent(group.get(), 1);
    group->doAddChildComponent(nested.get(), 0);
    // A native device and a plug-in device, each with a meter below it.
    auto native = componenttest::make<mvr::core::NativeDevice>(mvr::core::NativeDeviceClass::getInstance());
    auto contents = componenttest::make<mvr::core::DeviceContents>(mvr::core::DeviceContentsClass::getInstance());
    auto nativeMeter =
        componenttest::make<mvr::core::DeviceChainMeter>(mvr::core::DeviceChainMeterClass::getInstance());
    native->doSetDeviceContents(contents.get());
    native->doSetOutputMeter(nativeMeter.get());
    auto plugin = componenttest::make<mvr::core::PluginDevice>(mvr::core::Vst3PluginDeviceClass::getInstance());
    auto pluginContents =
        componenttest::make<mvr::core::PluginDeviceContents>(mvr::core::Vst3PluginDeviceContentsClass::getInstance());
    auto pluginRoot =
        componenttest::make<mvr::core::PluginRootGenericModule>(mvr::core::PluginRootGenericModuleClass::getInstance());
    auto pluginMeter =
        componenttest::make<mvr::core::DeviceChainMeter>(mvr::core::DeviceChainMeterClass::getInstance());
    // For a plug-in the root lies one step deeper than for a native device: the device holds its
    // contents, and those hold the root module. The search from the plug-in's meter must end at
    // that module, not at the contents.
    pluginContents->doSetPluginRootGenericModule(pluginRoot.get());
    plugin->doSetDeviceContents(pluginContents.get());
    plugin->doSetOutputMeter(pluginMeter.get());
    auto loose = componenttest::make<mvr::core::SumAtom>(mvr::core::SumAtomClass::getInstance());
    struct Case {
        char const* name;
        pindra::core::ModelObject const* object;
        RootGenericModule const* expected;
    };
    // Two rows expect null for different reasons: the top is a root itself but has nothing above
    // it, and the loose atom has no parent at all. An object is not its own root.
    Case const cases[] = {
        {"an atom of the root", atom.get(), root.get()},
        {"an atom of a group in the root", nested.get(), root.get()},
        {"below a native device", nativeMeter.get(), contents.get()},
        {"below a plug-in device", pluginMeter.get(), pluginRoot.get()},
        {"the top", root.get(), nullptr},
        {"an object without a parent", loose.get(), nullptr},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, RootGenericModule::findRootForObject(c.object));
    }
}

TEST(DeviceSchemaTest, TheModulesFlagAndTheGridsSessionCloseTheirPropertyLists) {
    modeltest::registeredModel();
    // The loop overwrites the id each time, so the last property that counts wins. With
    // skipTransient set, transient ones are passed over, and a class without a matching property
    // gives 0.
    auto lastPropertyId = [](pindra::core::ClassDefinition const* definition, bool skipTransient) {
        int32_t id = 0;
        for (pindra::core::PropertyDefinition const* property : definition->getPropertyDefinitions()) {
            if (!skipTransient || !property->isTransient())
                id = property->getId();
        }
        return id;
    };
    // The two results differ because the module's last property is transient: 7049 closes the full
    // list, while 7048 is the last one that gets stored.
    EXPECT_EQ(7048, lastPropertyId(mvr::core::ModuleClass::getInstance(), true));
    EXPECT_EQ(7049, lastPropertyId(mvr::core::ModuleClass::getInstance(), false));
    EXPECT_TRUE(mvr::core::ModuleClass::getInstance()->getPropertyDefinition(7049)->isTransient());
    EXPECT_EQ(6627, lastPropertyId(mvr::core::ModulatorGridClass::getInstance(), false));
    // A grid without a session ends with the null marker; with one, the session follows in full.
    auto grid = modeltest::withDefaults<mvr::core::ModulatorGridBase>(mvr::core::ModulatorGridClass::getInstance());
    std::vector<unsigned char> const bytes = modeltest::bytesOf(grid.get());
    // Guards the step back by four bytes in the next line, which would leave the vector if the
    // encoding were shorter.
    ASSERT_LE(4u, bytes.size());
    // The preview session is the grid's last property, so its null marker of four zero bytes ends
    // the encoding. A property added after it would make this fail.
    EXPECT_EQ((std::vector<unsigned char>{0, 0, 0, 0}), std::vector<unsigned char>(bytes.end() - 4, bytes.end()));
    auto session = modeltest::withDefaults<mvr::core::ModulatorGridPreviewSessionBase>(
        mvr::core::ModulatorGridInsertPreviewSessionClass::getInstance());
    grid->doSetPreviewSession(session.get());
    std::vector<unsigned char> const withSession = modeltest::bytesOf(grid.get());
    ASSERT_LT(bytes.size(), withSession.size());
    // The part before the marker must be unchanged, so the session takes the marker's place and
    // disturbs nothing that was written before it. Its own bytes are not examined.
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end() - 4, withSession.begin()));
}

TEST_F(DeviceContentsLifeTest, ANewVoiceCountReachesTheComponentsItExecutes) {
    auto contents = componenttest::makeJournaling<JournalingContents>(&journal);
    std::unique_ptr<mvr::core::EngineObjectNode> node(contents->createEngineObjectNode());
    auto group = componenttest::makeJournaling<componenttest::JournalingGroup>("a", &journal);
    group->createEngineObjectNode();
    change([&] { contents->doAddComponentToExecute(group.get(), 0); });
    // Adding the component has already sent it a voice message. Without clearing, the journal
    // would hold two and the expected single one would not prove anything.
    journal.clear();
    change([&] { contents->doSetAllocatedVoices(1); });
    Journal heard;
    for (std::string const& line : journal) {
        // Keeps the lines of the component named "a". The contents' own line about the new voice
        // count starts with another word and is dropped.
        if (line.rfind("a message", 0) == 0)
            heard.push_back(line);
    }
    // Setting the voices on the contents sends one message to the listed component, although the
    // component is not their child. The value is not in the line, just the message number.
    EXPECT_EQ((Journal{"a message " + std::to_string(mvr::core::ComponentNode::SET_VOICE_COUNT_MESSAGE)}), heard);
    node.reset();
    delete group->getNode();
}

} // namespace

namespace {

// The atoms whose processors only show ports: each class has its own processor, which leaves its
// outports as they were.
TEST(PortsOnlyAtomTest, EachAtomHasItsOwnProcessorThatComputesNothing) {
    engine::test::TestEngine engine(64);
    std::vector<SmartPtr<mvr::core::Atom>> atoms;
    // These atoms are made with plain new, since the test asks them for their processor creators
    // and needs no node or stored members.
    atoms.emplace_back(new mvr::core::SourceOrDestinationAtom);
    atoms.emplace_back(new mvr::core::SourceAtom);
    atoms.emplace_back(new mvr::core::DestinationAtom);
    atoms.emplace_back(new mvr::core::AudioSourceAtom);
    atoms.emplace_back(new mvr::core::NoteSourceAtom);
    atoms.emplace_back(new mvr::core::AudioDestinationAtom);
    atoms.emplace_back(new mvr::core::NoteDestinationAtom);
    atoms.emplace_back(new mvr::core::DeviceInputProxyAtom);
    atoms.emplace_back(new mvr::core::DeviceOutputProxyAtom);
    std::vector<std::string> names;
    for (auto const& atom : atoms) {
        engine::ProcessorCreator const creator = atom->getProcessorCreator();
        ASSERT_NE(nullptr, creator.getSingleton());
        EXPECT_TRUE(atom->shouldCreateProcessors());
        // The debug name stands for the processor class. The names are collected here and compared
        // once all atoms have been seen.
        names.emplace_back(creator.debugName());
        engine::ProcessorSpecification specification(creator, engine::portList(0), engine::portList(0), 0);
        std::unique_ptr<engine::Processor> processor(specification.createInstance(engine::ProcessorEnvironment()));
        ASSERT_EQ(1u, processor->numOutports());
        engine::AudioBuffer* buffer = static_cast<engine::AudioOutport*>(processor->getOutport(0))->getBuffer();
        // A ramp from 0 up to 15.75 in steps of 0.25 has a different value in each frame, so a
        // processor that cleared, filled or shifted the buffer would be noticed. A constant could
        // hide some of that.
        for (unsigned i = 0; i < 64; ++i)
            buffer->data()[i] = float(i) * 0.25f;
        buffer->afterWrite(false);
        engine::ProcessableAndProcessFunc const function = processor->chooseProcessFunc(nullptr);
        // A processor that computes nothing still has to supply a function, as the test calls
        // whatever it chooses without a special case for none.
        ASSERT_TRUE(function.hasFunction());
        function.call(engine.context());
        for (unsigned i = 0; i < 64; ++i)
            ASSERT_EQ(float(i) * 0.25f, buffer->data()[i]) << names.back() << " " << i;
    }
    std::sort(names.begin(), names.end());
    // After sorting, equal names are neighbours, so adjacent_find reaches the end only if all nine
    // names differ. Two atoms sharing one processor class would be found here.
    EXPECT_EQ(names.end(), std::adjacent_find(names.begin(), names.end()));
    // The collector makes none of its own.
    mvr::core::DeviceOutputCollectorAtom collector;
    EXPECT_FALSE(collector.shouldCreateProcessors());
    EXPECT_EQ(nullptr, collector.getProcessorCreator().getSingleton());
}

class CollectorNodeTest : public componenttest::NodeChangeFixture {};

TEST_F(CollectorNodeTest, TheCollectorsNodeHoldsTheSumAtomsNodeAndDeletesItWithItself) {
    engine::test::TestEngine engine(64); // the sum atom's node gets its processor
    auto collector = componenttest::make<mvr::core::DeviceOutputCollectorAtom>(
        mvr::core::DeviceOutputCollectorAtomClass::getInstance());
    auto sum = componenttest::make<mvr::core::SumAtom>(mvr::core::SumAtomClass::getInstance());
    collector->doSetSumAtom(sum.get());
    // Building the hierarchy makes the sum atom's node too, because the sum atom was set before.
    // The raw pointer is deliberate, as the test deletes the node midway and goes on to check the
    // sum atom.
    auto* node = static_cast<mvr::core::DeviceOutputCollectorAtomNode*>(collector->createEngineObjectNodeHierarchy());
    ASSERT_NE(nullptr, node);
    ASSERT_TRUE(sum->hasNode());
    EXPECT_EQ(sum->getNode(), node->getSumAtomNode());
    // The collector mixes nothing itself and shows the sum atom's outport as its own. The pointers
    // are equal, so there is no copy between the two.
    EXPECT_EQ(static_cast<mvr::core::ComponentNode*>(sum->getNode())->getOutport(0), node->getOutport(0));
    delete node;
    EXPECT_FALSE(sum->hasNode()) << "a sum atom outliving the collector's node hands no freed node on";
    EXPECT_EQ(nullptr, sum->getNode());
    expectPoolsBack();
}

TEST_F(CollectorNodeTest, ACollectorWithoutASumAtomGetsANodeWithoutOneThatIsSilent) {
    auto collector = componenttest::make<mvr::core::DeviceOutputCollectorAtom>(
        mvr::core::DeviceOutputCollectorAtomClass::getInstance());
    std::unique_ptr<mvr::core::EngineObjectNode> node(collector->createEngineObjectNodeHierarchy());
    auto* collectorNode = dynamic_cast<mvr::core::DeviceOutputCollectorAtomNode*>(node.get());
    ASSERT_NE(nullptr, collectorNode);
    EXPECT_EQ(nullptr, collectorNode->getSumAtomNode());
    EXPECT_TRUE(collectorNode->getProcessors().empty()) << "no processor of its own";
    // Without a sum atom there is no outport to pass on, so the shared null port takes its place.
    // Callers get a usable pointer and not null.
    EXPECT_EQ(engine::AudioOutport::getNullPort(2), collectorNode->getOutport(0)) << "silence";
    // The sum atom is transient: a collector read without transient properties has none either.
    auto const* sumAtom = relationship(mvr::core::DeviceOutputCollectorAtomClass::getInstance(), "sum_atom");
    ASSERT_NE(nullptr, sumAtom);
    EXPECT_EQ(10532, sumAtom->getId());
    EXPECT_TRUE(sumAtom->isTransient());
    // The node has to be gone before the pools are checked, as what it took from them is given
    // back when it is deleted.
    node.reset();
    expectPoolsBack();
}

TEST(SumAtomTest, ANewSumHasOneInputAndTakesZeroToNinetyNine) {
    modeltest::registeredModel();
    auto sum = modeltest::withDefaults<mvr::core::SumAtom>(mvr::core::SumAtomClass::getInstance());
    EXPECT_EQ(1, sum->getInputs());
    // Fetched by its id, 725, and cast to the integer type. A null therefore means either that the
    // id is gone or that the attribute has another type.
    auto const* inputs = dynamic_cast<pindra::core::Int32AttributeDefinition const*>(
        mvr::core::SumAtomClass::getInstance()->getAttributeDefinition(725));
    ASSERT_NE(nullptr, inputs);
    EXPECT_EQ("inputs", text(inputs->getName()));
    EXPECT_FALSE(inputs->isTransient());
    // Both ends of the range, then back to the default of 1. Zero inputs is a valid setting, and
    // the processor test below covers what comes out then.
    for (int32_t value : {0, 99, 1}) {
        sum->getInputsAttribute()->doSetValue(value);
        EXPECT_EQ(value, sum->getInputs());
    }
    engine::ProcessorCreator const creator = sum->getProcessorCreator();
    // The creators are compared by the text of their debug names, so this holds even if the two
    // names are stored at different addresses.
    EXPECT_STREQ(engine::processorCreator<mvr::core::SumProcessor>().debugName(), creator.debugName());
    EXPECT_TRUE(sum->shouldCreateProcessors());
}

TEST(SumAtomTest, TheProcessorAddsTheConnectedInputsAndIsSilentWithoutAny) {
    engine::test::TestEngine engine(64);
    engine::AudioOutport quarter(64, 1), half(64, 1);
    // The buffers are filled with a full value per frame, and not stored compressed as one value.
    // The numbers add up exactly in binary: 0.25 + 0.5 = 0.75.
    quarter.getBuffer()->setUncompressedValue(0.25f, 64);
    half.getBuffer()->setUncompressedValue(0.5f, 64);
    struct Case {
        char const* name;
        std::vector<engine::AudioOutport const*> connected; // one mono input each, null: unconnected
        float expected;
    };
    Case const cases[] = {
        {"two of three connected", {&quarter, nullptr, &half}, 0.75f},
        {"none connected", {nullptr, nullptr}, 0.0f},
        {"no inputs", {}, 0.0f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The port list takes one argument per port, so the number of inports has to be written
        // out for each size that the table uses. A row with another number of inputs needs a
        // branch of its own here, or it falls into the empty list.
        engine::ProcessorSpecification specification(engine::processorCreator<mvr::core::SumProcessor>(),
                                                     c.connected.size() == 3   ? engine::portList(0, 0, 0)
                                                     : c.connected.size() == 2 ? engine::portList(0, 0)
                                                                               : engine::portList(),
                                                     engine::portList(0), 0);
        std::unique_ptr<engine::Processor> processor(specification.createInstance(engine::ProcessorEnvironment()));
        ASSERT_EQ(c.connected.size(), processor->numInports());
        for (size_t i = 0; i < c.connected.size(); ++i) {
            // A null entry is skipped, so that inport is left as the processor made it. This is
            // the unconnected case, which must count as 0 and not stop the inputs after it.
            if (c.connected[i] != nullptr)
                processor->connect(c.connected[i], unsigned(i));
        }
        engine::AudioBuffer* out = static_cast<engine::AudioOutport*>(processor->getOutport(0))->getBuffer();
        // Filled with 9, an output that the processor forgot to write would show up. This matters
        // most for the rows that expect silence, which a fresh buffer might pass by accident.
        out->setUncompressedValue(9.0f, 64); // whatever the last chunk left
        engine::ProcessableAndProcessFunc const function = processor->chooseProcessFunc(nullptr);
        ASSERT_TRUE(function.hasFunction());
        function.call(engine.context());
        EXPECT_FLOAT_EQ(c.expected, out->min(64));
        // If the smallest and the largest of the 64 samples both equal the expected value, then
        // all samples do.
        EXPECT_FLOAT_EQ(c.expected, out->max(64));
    }
}

} // namespace

namespace {

// A device's on/off value turns with the faintest modulation; a plain switch needs half the range.
TEST(DeviceEnabledValueTest, TheOnOffValueFollowsSmallModulation) {
    modeltest::registeredModel();
    auto enabled =
        componenttest::make<mvr::core::BooleanValueAtom>(mvr::core::DeviceEnabledValueAtomClass::getInstance());
    auto plain = componenttest::make<mvr::core::BooleanValueAtom>(mvr::core::BooleanValueAtomClass::getInstance());
    // The two nodes are made from atoms of the same C++ type but of different model classes, so
    // the class definition is what separates their thresholds. They are declared after the atoms
    // and go before them.
    mvr::core::BooleanValueAtomNode small(enabled.get()), large(plain.get());
    struct Case {
        bool value;
        float modulation;
        bool small;
        bool large;
    };
    // The rows sit on both sides of each threshold. At 0.0001 the device's value turns, at 0.00009
    // it does not; the plain switch turns at 0.5 and not at 0.49. The threshold itself counts as
    // enough, for switching on as well as off, and modulation of 0 leaves both at their value.
    Case const cases[] = {{true, 0.0f, true, true},      {true, -0.0001f, false, true},   {true, -0.00009f, true, true},
                          {true, -0.5f, false, false},   {true, -0.49f, false, true},     {false, 0.0f, false, false},
                          {false, 0.0001f, true, false}, {false, 0.00009f, false, false}, {false, 0.5f, true, true}};
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " " + std::to_string(c.modulation));
        EXPECT_EQ(c.small, small.getResultWithModulation(c.value, c.modulation));
        EXPECT_EQ(c.large, large.getResultWithModulation(c.value, c.modulation));
    }
}

class ModulationMappingTest : public componenttest::NodeChangeFixture {};

TEST_F(ModulationMappingTest, AmountDelayAndPolyphonyReachTheNode) {
    auto mapping =
        componenttest::make<mvr::core::DeviceModulationMapping>(mvr::core::DeviceModulationMappingClass::getInstance());
    std::unique_ptr<mvr::core::EngineObjectNode> node(mapping->createEngineObjectNode());
    auto* mappingNode = dynamic_cast<mvr::core::DeviceModulationMappingNode*>(node.get());
    ASSERT_NE(nullptr, mappingNode);
    // The three values are set inside one change and read from the node afterwards, so the
    // comparison sees what arrived in the engine and not just what the model stores.
    change([&] {
        mapping->doSetAmount(0.75);
        mapping->doSetRelativeDelay(-32);
        mapping->doSetIsPolyphonic(true);
    });
    EXPECT_EQ(0.75, mappingNode->getAmount());
    // A negative delay arrives with its sign, so it must not pass through an unsigned type on the
    // way.
    EXPECT_EQ(-32, mappingNode->getRelativeDelay());
    EXPECT_TRUE(mappingNode->isPolyphonic());
    EXPECT_EQ(0.75, mapping->getAmount());
    node.reset();
    expectPoolsBack();
}

TEST(ModulatorPreviewTest, AModulatorReleasedForAMoveLeavesTheSessionAlive) {
    modeltest::registeredModel();
    auto session = componenttest::make<mvr::core::ModulatorGridPreviewSessionBase>(
        mvr::core::ModulatorGridInsertPreviewSessionClass::getInstance());
    auto modulator = componenttest::make<mvr::core::ModulatorBase>(mvr::core::ModulatorClass::getInstance());
    // As with the device session, the relationship has to be of the movable kind, since the
    // release for a move is a method of that kind alone.
    auto* definition = dynamic_cast<pindra::core::MovableOneToOneRelationshipDefinition*>(
        relationship(mvr::core::ModulatorGridInsertPreviewSessionClass::getInstance(), "preview_device"));
    ASSERT_NE(nullptr, definition);
    definition->doSetValue(session.get(), modulator.get());
    EXPECT_EQ(session->getPreviewDeviceRelationship(), modulator->getParentRelationship());
    definition->doReleaseObjectForMove(session.get());
    EXPECT_EQ(nullptr, session->getPreviewDevice());
    EXPECT_EQ(nullptr, modulator->getParent());
    // The release gave back the session's reference and left the test's. One too many would leak
    // the modulator, one too few would destroy it under the test.
    EXPECT_EQ(1, modulator->getRefCount());
    // The grid's session itself is a plain strong relationship.
    auto grid = componenttest::make<mvr::core::ModulatorGridBase>(mvr::core::ModulatorGridClass::getInstance());
    grid->doSetPreviewSession(session.get());
    EXPECT_EQ(grid.get(), session->getParent());
    grid->doSetPreviewSession(nullptr);
    // Setting null cuts the session's tie to the grid. The object itself lives on, because the
    // test still holds a reference to it.
    EXPECT_EQ(nullptr, session->getParent());
}

} // namespace

namespace {

// A member's flags as "transient required default settable observable", each word only when it holds
// (lists are never settable as a whole).
std::string flagsOf(pindra::core::PropertyDefinition const* property) {
    std::string flags;
    // Joins words with single spaces and puts none in front of the first, so the result can be
    // compared with the table's text as it stands.
    auto add = [&flags](bool on, char const* word) {
        if (on)
            flags += flags.empty() ? word : std::string(" ") + word;
    };
    bool settable = true, observable = true;
    // Settable and observable are asked on two unrelated classes, attributes and to-one
    // relationships, so each needs its own cast. Whatever fits neither is taken for a list.
    if (auto const* attribute = dynamic_cast<pindra::core::AttributeDefinition const*>(property)) {
        settable = attribute->isSettable();
        observable = attribute->isObservable();
    } else if (auto const* one = dynamic_cast<pindra::core::OneToOneRelationshipDefinition const*>(property)) {
        settable = one->isSettable();
        observable = one->isObservable();
    } else {
        // A list: changed through its items, never set as a whole.
        settable = observable = false;
    }
    // The order of these calls fixes the order of the words. The table below has to use the same
    // order, since whole strings are compared.
    add(property->isTransient(), "transient");
    add(property->isRequired(), "required");
    add(property->hasADefaultValue(), "default");
    add(settable, "settable");
    add(observable, "observable");
    return flags;
}

TEST(DeviceSchemaTest, MembersCarryTheFlagsOfTheTables) {
    modeltest::registeredModel();
    struct Row {
        pindra::core::ClassDefinition* definition;
        char const* member;
        char const* flags;
    };
    // What a row leaves out is checked too: "default" for is_frozen means that it is neither
    // transient nor settable. No row has the word observable, so a member of this table that
    // became observable would fail. The missing settable on enabled and modulator_grid fits the
    // refusals tested earlier.
    Row const rows[] = {
        {mvr::core::AbstractDeviceClass::getInstance(), "device_contents", "transient default"},
        {mvr::core::DeviceClass::getInstance(), "human_friendly_path", "default settable"},
        {mvr::core::DeviceClass::getInstance(), "enabled", "transient required"},
        {mvr::core::DeviceClass::getInstance(), "is_frozen", "default"},
        {mvr::core::DeviceClass::getInstance(), "modulator_grid", "transient required"},
        {mvr::core::DeviceClass::getInstance(), "device_type", "default settable"},
        {mvr::core::DeviceClass::getInstance(), "output_meter", "transient required settable"},
        {mvr::core::DeviceClass::getInstance(), "has_note_output", "transient default settable"},
        {mvr::core::DeviceClass::getInstance(), "device_contents_delay", "transient default settable"},
        {mvr::core::DeviceClass::getInstance(), "effective_active", "default settable"},
        {mvr::core::DeviceClass::getInstance(), "engine_shared_memory_helper", "transient required"},
        {mvr::core::DeviceContentsClass::getInstance(), "allocated_voices", "default settable"},
        {mvr::core::DeviceContentsClass::getInstance(), "device_UUID", "required settable"},
        {mvr::core::DeviceContentsClass::getInstance(), "device_type", "required"},
        {mvr::core::DeviceContentsClass::getInstance(), "suggest_for_note_input", "required settable"},
        {mvr::core::DeviceContentsClass::getInstance(), "audio_proxy_in_port", "transient default settable"},
        {mvr::core::AuxiliaryDeviceGridClass::getInstance(), "auxiliary_devices", "transient default"},
        {mvr::core::AuxiliaryDeviceGridClass::getInstance(), "playback_auxiliary_devices", "default"},
        {mvr::core::ModulatorGridClass::getInstance(), "preview_session", "default settable"},
        {mvr::core::ModuleClass::getInstance(), "is_previewed_in_device_chain", "transient default settable"},
        {mvr::core::PreviewInsertAuxiliaryDeviceClass::getInstance(), "auxiliary_device", "required"},
        {mvr::core::PreviewInsertAuxiliaryDeviceClass::getInstance(), "grid_x", "required"},
        {mvr::core::DeviceHotSwapPreviewSessionClass::getInstance(), "preview_playback_device", "transient default"},
        {mvr::core::DeviceHotSwapPreviewSessionClass::getInstance(), "device_being_hot_swapped", "required"},
        {mvr::core::DeviceInputProxyAtomClass::getInstance(), "device_source_ID", "default settable"},
        {mvr::core::DeviceOutputCollectorAtomClass::getInstance(), "sum_atom", "transient required settable"},
        {mvr::core::DeviceModulationMappingClass::getInstance(), "source", "required"},
        {mvr::core::DeviceModulationMappingClass::getInstance(), "amount", "required settable"},
        {mvr::core::DeviceModulationMappingClass::getInstance(), "relative_delay", "transient default settable"},
        {mvr::core::ComponentSettingsClass::getInstance(), "is_polyphonic", "default settable"},
        {mvr::core::ProxyInPortComponentClass::getInstance(), "name", "transient"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(text(row.definition->getName()) + " " + row.member);
        pindra::core::PropertyDefinition* property = row.definition->getPropertyDefinition(String(row.member));
        ASSERT_NE(nullptr, property);
        // One side is a std::string, so this compares text and not addresses. The members are
        // looked up by name, and a misspelt one stops at the assertion above.
        EXPECT_EQ(row.flags, flagsOf(property));
    }
    // Bounds of the voice count.
    auto* voices = mvr::core::DeviceContentsClass::getInstance()->getAllocatedVoicesAttributeDefinition();
    // The bounds are optional objects, so a missing minimum is null and has to be ruled out before
    // its value is read. They are the same 1 and 666 that the refused changes were measured
    // against.
    ASSERT_NE(nullptr, voices->getMinValue());
    EXPECT_EQ(1, voices->getMinValue()->getDoubleValue());
    EXPECT_EQ(666, voices->getMaxValue()->getDoubleValue());
}

} // namespace
