// Audio routing: the bus, source, destination, selector and monitoring-router classes as the wire
// knows them, the list and hook messages their nodes follow, and the nodes' summing, input pulling,
// delay compensation, note filtering, send muting and mono fold.
#include "model-gen/mavro_core/AudioBusType.h"
#include "model-gen/mavro_core/AudioDestinationClass.h"
#include "model-gen/mavro_core/AudioSourceClass.h"
#include "model-gen/mavro_core/ControlScriptNoteSourceBusConfigurationClass.h"
#include "model-gen/mavro_core/DestinationIoBusClass.h"
#include "model-gen/mavro_core/DestinationSelectorClass.h"
#include "model-gen/mavro_core/DeviceChainAudioSourceClass.h"
#include "model-gen/mavro_core/DeviceMidiNoteDestinationClass.h"
#include "model-gen/mavro_core/DeviceRelatedAudioSourceClass.h"
#include "model-gen/mavro_core/DirectMidiNoteDestinationClass.h"
#include "model-gen/mavro_core/EngineDeviceAudioSourceClass.h"
#include "model-gen/mavro_core/EngineDeviceChainAudioSourceClass.h"
#include "model-gen/mavro_core/EngineDeviceChainAudioSourceWithCompensationDelayClass.h"
#include "model-gen/mavro_core/EngineDeviceChainNoteSourceClass.h"
#include "model-gen/mavro_core/EngineDeviceMidiNoteDestinationClass.h"
#include "model-gen/mavro_core/EngineHardwareAudioDestinationClass.h"
#include "model-gen/mavro_core/EngineHardwareAudioSourceClass.h"
#include "model-gen/mavro_core/EngineHardwareNoteDestinationClass.h"
#include "model-gen/mavro_core/HardwareAudioDestinationClass.h"
#include "model-gen/mavro_core/HardwareAudioSourceClass.h"
#include "model-gen/mavro_core/HardwareNoteBusConfigurationClass.h"
#include "model-gen/mavro_core/HardwareNoteDestinationClass.h"
#include "model-gen/mavro_core/HardwareNoteSourceBusConfigurationClass.h"
#include "model-gen/mavro_core/IoBusClass.h"
#include "model-gen/mavro_core/IoBusSelectorClass.h"
#include "model-gen/mavro_core/MonitoringAudioDestinationClass.h"
#include "model-gen/mavro_core/MonitoringRouterAudioDestinationClass.h"
#include "model-gen/mavro_core/MonitoringRouterClass.h"
#include "model-gen/mavro_core/NoteDestinationClass.h"
#include "model-gen/mavro_core/SelectableAudioSourceClass.h"
#include "model-gen/mavro_core/SendAudioSourceClass.h"
#include "model-gen/mavro_core/SourceIoBusClass.h"
#include "model-gen/mavro_core/SourceSelectorClass.h"
#include "model-gen/mavro_core/TrackAudioDestinationClass.h"
#include "model-gen/mavro_core/TrackAudioSourceClass.h"
#include "model-gen/mavro_core/TrackMixerModuleBase.h"
#include "model-gen/mavro_core/TrackMixerModuleClass.h"
#include "model-gen/mavro_core/TrackNoteDestinationClass.h"
#include "model-gen/mavro_core/TrackPostFaderAudioSourceClass.h"
#include "model-gen/mavro_core/TrackPreFaderAudioSourceClass.h"
#include "model-gen/mavro_core/VuMeterAtomClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/DocumentRootNodeTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/MissingPropertyException.h"
#include "pindra/core/OneToOneRelationshipDefinition.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/test/ScriptedObjectInput.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/include/engine/event/EventBuffer.h"
#include "src/main/model-cpp/analysis/VuMeterAtom.h"
#include "src/main/model-cpp/analysis/VuMeterNode.h"
#include "src/main/model-cpp/routing/EngineHardwareAudioDestination.h"
#include "src/main/model-cpp/routing/EngineHardwareAudioSource.h"
#include "src/main/model-cpp/routing/IoBusNodes.h"
#include "src/main/model-cpp/routing/MonitoringRouter.h"
#include "src/main/model-cpp/routing/MonitoringRouterAudioDestination.h"
#include "src/main/model-cpp/routing/MonitoringRouterNode.h"
#include "src/main/model-cpp/routing/SelectableAudioSource.h"
#include "src/main/model-cpp/routing/SelectorNodes.h"
#include "src/main/model-cpp/routing/SendAudioSource.h"
#include "src/main/model-cpp/routing/SourceSelector.h"
#include "src/main/model-cpp/routing/TrackAudioDestination.h"
#include "src/main/model-cpp/track/TrackMixerModule.h"
#include "src/main/model-cpp/track/TrackNodes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using mvr::core::AudioBusType;
using rootnodetest::ConstantSource;

// The chunk length of the contexts in this file. The expected positions in the note delay test
// depend on it: a note at frame 60 delayed by 10 passes the end of a 64-frame chunk.
constexpr uint32_t FRAMES = 64;

// ---- member tables ----

TEST(AudioRoutingModelTest, MemberTablesFollowTheWire) {
    // `ownMembers` holds "id name" strings and is compared with the end of the class's full member
    // list, so inherited members need not be repeated in a row.
    struct Case {
        pindra::core::ClassDefinition* definition;
        char const* name;
        int32_t id;
        bool isAbstract;
        std::vector<std::string> ownMembers; // after the parent's
    };
    // Has to run before the table below is filled, because the rows already ask for class
    // definitions.
    modeltest::registeredModel();
    // A row with an empty member list compares nothing with nothing, so it checks the name, the id
    // and whether the class is abstract. The same member id can stand in several rows: 4950, for
    // example, is listed for several kinds of source, and 2197 for several destinations.
    Case const cases[] = {
            {mvr::core::IoBusClass::getInstance(), "io_bus", 267, true, {"656 name"}},
            {mvr::core::DestinationIoBusClass::getInstance(), "destination_io_bus", 232, true, {"2197 sources"}},
            {mvr::core::SourceIoBusClass::getInstance(), "source_io_bus", 49, true, {}},
            {mvr::core::IoBusSelectorClass::getInstance(), "io_bus_selector", 575, true, {}},
            {mvr::core::AudioSourceClass::getInstance(), "audio_source", 83, true, {"208 audio_bus_type"}},
            {mvr::core::SelectableAudioSourceClass::getInstance(), "selectable_audio_source", 574, false,
             {"4950 absolute_delay_for_recording_compensation"}},
            {mvr::core::TrackAudioSourceClass::getInstance(), "track_audio_source", 1078, true, {}},
            {mvr::core::SendAudioSourceClass::getInstance(), "send_audio_source", 637, false,
             {"5970 track_mixers_to_mute_from"}},
            {mvr::core::HardwareAudioSourceClass::getInstance(), "hardware_audio_source", 1108, true, {}},
            {mvr::core::EngineHardwareAudioSourceClass::getInstance(), "engine_hardware_audio_source", 1072, false,
             {"686 channel_routing", "10296 vu_meter"}},
            {mvr::core::AudioDestinationClass::getInstance(), "audio_destination", 117, true,
             {"269 audio_bus_type", "7193 unconnected_value"}},
            {mvr::core::TrackAudioDestinationClass::getInstance(), "track_audio_destination", 16, false, {}},
            {mvr::core::EngineHardwareAudioDestinationClass::getInstance(), "engine_hardware_audio_destination", 1020,
             false, {"653 channel_routing", "4524 should_be_used_for_cue_and_preview"}},
            {mvr::core::MonitoringRouterAudioDestinationClass::getInstance(), "monitoring_router_audio_destination",
             1057, false, {}},
            {mvr::core::SourceSelectorClass::getInstance(), "source_selector", 576, false,
             {"4501 engine_source", "6399 compensation_delay", "7160 should_compensate_delay"}},
            {mvr::core::DestinationSelectorClass::getInstance(), "destination_selector", 577, false,
             {"4477 engine_destination", "2204 audio_source_to_pull", "5064 note_source_to_pull",
              "5074 selected_destination_has_midi_channel", "5075 midi_channel"}},
            {mvr::core::MonitoringRouterClass::getInstance(), "monitoring_router", 1058, false,
             {"4488 destination", "4490 source_to_pull", "4669 solo_as_cue", "4670 mono_preview"}},
            {mvr::core::TrackPreFaderAudioSourceClass::getInstance(), "track_pre_fader_audio_source", 1077, false,
             {"656 name", "208 audio_bus_type", "4950 absolute_delay_for_recording_compensation"}},
            {mvr::core::TrackPostFaderAudioSourceClass::getInstance(), "track_post_fader_audio_source", 1075, false,
             {"208 audio_bus_type", "4950 absolute_delay_for_recording_compensation"}},
            {mvr::core::DeviceRelatedAudioSourceClass::getInstance(), "device_related_audio_source", 1424, true,
             {"4950 absolute_delay_for_recording_compensation", "5186 engine_source", "5187 device_item_reference"}},
            {mvr::core::DeviceChainAudioSourceClass::getInstance(), "device_chain_audio_source", 1399, false,
             {"5186 engine_source", "5187 device_item_reference"}},
            {mvr::core::EngineDeviceChainAudioSourceClass::getInstance(), "engine_device_chain_audio_source", 1381,
             false, {"656 name", "208 audio_bus_type", "4950 absolute_delay_for_recording_compensation"}},
            {mvr::core::EngineDeviceChainAudioSourceWithCompensationDelayClass::getInstance(),
             "engine_device_chain_audio_source_with_compensation_delay", 1794, false,
             {"4950 absolute_delay_for_recording_compensation"}},
            {mvr::core::EngineDeviceAudioSourceClass::getInstance(), "engine_device_audio_source", 1316, false,
             {"4950 absolute_delay_for_recording_compensation"}},
            {mvr::core::EngineDeviceChainNoteSourceClass::getInstance(), "engine_device_chain_note_source", 1549,
             false, {}},
            {mvr::core::HardwareAudioDestinationClass::getInstance(), "hardware_audio_destination", 262, true,
             {"2197 sources", "269 audio_bus_type", "7193 unconnected_value"}},
            {mvr::core::MonitoringAudioDestinationClass::getInstance(), "monitoring_audio_destination", 639, false,
             {"656 name", "2197 sources", "269 audio_bus_type", "7193 unconnected_value"}},
            {mvr::core::NoteDestinationClass::getInstance(), "note_destination", 59, true, {"656 name", "2197 sources"}},
            {mvr::core::TrackNoteDestinationClass::getInstance(), "track_note_destination", 1325, false, {}},
            {mvr::core::HardwareNoteDestinationClass::getInstance(), "hardware_note_destination", 170, true, {}},
            {mvr::core::EngineHardwareNoteDestinationClass::getInstance(), "engine_hardware_note_destination", 1096,
             true, {}},
            {mvr::core::DirectMidiNoteDestinationClass::getInstance(), "direct_midi_note_destination", 2055, false,
             {"7441 midi_device_name", "7442 midi_device_index"}},
            {mvr::core::EngineDeviceMidiNoteDestinationClass::getInstance(), "engine_device_midi_note_destination",
             1326, false, {"2197 sources"}},
            {mvr::core::DeviceMidiNoteDestinationClass::getInstance(), "device_midi_note_destination", 1398, false,
             {"2197 sources", "5192 engine_destination", "5193 device_item_reference"}},
            {mvr::core::HardwareNoteBusConfigurationClass::getInstance(), "hardware_note_bus_configuration", 1121,
             false, {"4517 user_name", "4518 machine_id", "4519 midi_bus_name"}},
            {mvr::core::HardwareNoteSourceBusConfigurationClass::getInstance(),
             "hardware_note_source_bus_configuration", 1259, true, {"4963 user_name", "4964 machine_id"}},
            {mvr::core::ControlScriptNoteSourceBusConfigurationClass::getInstance(),
             "control_script_note_source_bus_configuration", 1258, false,
             {"4963 user_name", "4964 machine_id", "7436 script_name"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.name, modeltest::text(c.definition->getName()));
        EXPECT_EQ(c.id, c.definition->getId());
        EXPECT_EQ(c.isAbstract, c.definition->isAbstract());
        std::vector<std::string> const all = modeltest::memberList(c.definition);
        // Guards the next line, which steps back from the end of the list by the number of
        // expected members and would start before its beginning if the list were shorter.
        ASSERT_GE(all.size(), c.ownMembers.size());
        // Takes the last members of the full list. With two expected members and a full list of
        // seven, entries 5 and 6 are compared, so a member added at the end of a class makes its
        // row fail.
        EXPECT_EQ(c.ownMembers, std::vector<std::string>(all.end() - std::ptrdiff_t(c.ownMembers.size()), all.end()));
    }
}

TEST(AudioRoutingModelTest, MemberFlagsFollowTheWire) {
    modeltest::registeredModel();
    // One row names one member of one class with the three flags it should have. No row has both a
    // default and the required flag; the name of "io_bus" has neither.
    struct Case {
        pindra::core::ClassDefinition* definition;
        char const* member;
        bool isTransient;
        bool hasDefault; // an optional relationship's default is empty
        bool isRequired;
    };
    Case const cases[] = {
            {mvr::core::IoBusClass::getInstance(), "name", true, false, false},
            {mvr::core::AudioSourceClass::getInstance(), "audio_bus_type", false, false, true},
            {mvr::core::SelectableAudioSourceClass::getInstance(), "absolute_delay_for_recording_compensation", true,
             true, false},
            {mvr::core::SendAudioSourceClass::getInstance(), "track_mixers_to_mute_from", true, true, false},
            {mvr::core::AudioDestinationClass::getInstance(), "audio_bus_type", false, false, true},
            {mvr::core::AudioDestinationClass::getInstance(), "unconnected_value", false, true, false},
            {mvr::core::EngineHardwareAudioDestinationClass::getInstance(), "should_be_used_for_cue_and_preview", false,
             true, false},
            {mvr::core::SourceSelectorClass::getInstance(), "compensation_delay", true, true, false},
            {mvr::core::SourceSelectorClass::getInstance(), "should_compensate_delay", true, true, false},
            {mvr::core::DestinationSelectorClass::getInstance(), "audio_source_to_pull", true, true, false},
            {mvr::core::DestinationSelectorClass::getInstance(), "note_source_to_pull", true, true, false},
            {mvr::core::DestinationSelectorClass::getInstance(), "selected_destination_has_midi_channel", true, true,
             false},
            {mvr::core::DestinationSelectorClass::getInstance(), "midi_channel", false, true, false},
            {mvr::core::MonitoringRouterClass::getInstance(), "destination", true, false, true},
            {mvr::core::MonitoringRouterClass::getInstance(), "source_to_pull", true, false, true},
            {mvr::core::MonitoringRouterClass::getInstance(), "solo_as_cue", false, true, false},
            {mvr::core::MonitoringRouterClass::getInstance(), "mono_preview", false, true, false},
            {mvr::core::DeviceMidiNoteDestinationClass::getInstance(), "engine_destination", true, true, false},
            {mvr::core::DeviceMidiNoteDestinationClass::getInstance(), "device_item_reference", false, false, true},
            {mvr::core::HardwareNoteBusConfigurationClass::getInstance(), "midi_bus_name", false, false, true},
            {mvr::core::ControlScriptNoteSourceBusConfigurationClass::getInstance(), "script_name", false, true, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(modeltest::text(c.definition->getName()) + "." + c.member);
        // The member is looked up by its wire name, so a renamed member comes back as null and
        // stops the test at the next line instead of being dereferenced.
        pindra::core::PropertyDefinition* property = c.definition->getPropertyDefinition(base::core::String(c.member));
        ASSERT_NE(nullptr, property);
        EXPECT_EQ(c.isTransient, property->isTransient());
        EXPECT_EQ(c.hasDefault, property->hasADefaultValue());
        EXPECT_EQ(c.isRequired, property->isRequired());
    }
}

TEST(AudioRoutingModelTest, NewSelectorsCompensateAndHoldNothing) {
    modeltest::registeredModel(); // before the first class definition is asked for
    // The defaults are applied without setting anything else, so the checks below see a selector
    // as it is before the application has given it a source.
    auto source = modeltest::withDefaults<mvr::core::SourceSelector>(mvr::core::SourceSelectorClass::getInstance());
    ASSERT_TRUE(source);
    EXPECT_EQ(nullptr, source->getEngineSource());
    EXPECT_EQ(0, source->getCompensationDelay());
    // Compensation is on from the start, but it has no effect while the delay is 0; the selector
    // node test below shows that an actual delay line needs both.
    EXPECT_TRUE(source->getShouldCompensateDelay());
    auto router = modeltest::withDefaults<mvr::core::MonitoringRouter>(mvr::core::MonitoringRouterClass::getInstance());
    ASSERT_TRUE(router);
    EXPECT_FALSE(router->getMonoPreview());
    EXPECT_FALSE(router->getSoloAsCue());
}

TEST(AudioRoutingModelTest, OneObjectOfEachConcreteClassTravelsBothWays) {
    pindra::core::Model* model = modeltest::registeredModel();
    // The classes in this list are marked as concrete in the member table above, so an object can
    // be made from each of them.
    pindra::core::ClassDefinition* const classes[] = {
            mvr::core::SelectableAudioSourceClass::getInstance(),
            mvr::core::TrackPreFaderAudioSourceClass::getInstance(),
            mvr::core::TrackPostFaderAudioSourceClass::getInstance(),
            mvr::core::EngineDeviceChainAudioSourceClass::getInstance(),
            mvr::core::EngineDeviceChainAudioSourceWithCompensationDelayClass::getInstance(),
            mvr::core::SendAudioSourceClass::getInstance(),
            mvr::core::EngineHardwareAudioSourceClass::getInstance(),
            mvr::core::TrackAudioDestinationClass::getInstance(),
            mvr::core::MonitoringAudioDestinationClass::getInstance(),
            mvr::core::MonitoringRouterAudioDestinationClass::getInstance(),
            mvr::core::EngineHardwareAudioDestinationClass::getInstance(),
            mvr::core::SourceSelectorClass::getInstance(),
            mvr::core::DestinationSelectorClass::getInstance(),
            mvr::core::MonitoringRouterClass::getInstance(),
    };
    // The objects get consecutive ids from 300 on, so no two of them share one.
    int32_t id = 300;
    for (pindra::core::ClassDefinition* definition : classes) {
        SCOPED_TRACE(modeltest::text(definition->getName()));
        auto object = modeltest::withDefaults<pindra::core::ModelObject>(definition, id++);
        // Sources and destinations are given a bus type other than the default, so the trip is
        // made with a value that has to be read back. An object that is neither fails both casts
        // and travels with its defaults.
        if (auto* source = dynamic_cast<mvr::core::AudioSourceBase*>(object.get()))
            source->doSetAudioBusType(AudioBusType::STEREO);
        if (auto* destination = dynamic_cast<mvr::core::AudioDestinationBase*>(object.get()))
            destination->doSetAudioBusType(AudioBusType::MONO);
        std::vector<unsigned char> const bytes = modeltest::bytesOf(object.get());
        SmartPtr<pindra::core::ModelObject> read =
                model->readObject(bytes, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
        ASSERT_NE(nullptr, read.get());
        EXPECT_EQ(definition, read->getDefinition());
        // Comparing bytes covers all members that travel without naming them. Transient members
        // are outside this check, as they are not written.
        EXPECT_EQ(bytes, modeltest::bytesOf(read.get()));
    }
}

TEST(AudioRoutingModelTest, ASourceReadWithoutItsBusTypeFailsAndUnsupportedGivesNoChannels) {
    pindra::core::Model* model = modeltest::registeredModel();
    pindra::test::ScriptedObjectInput in;
    // The object begins and ends without a property, so the required bus type is absent. Class id
    // 574 is "selectable_audio_source" in the table above.
    in.add(pindra::test::Token::objectBegin(pindra::io::ClassIdentifier(574)));
    in.add(pindra::test::Token::of(pindra::test::Token::OBJECT_END));
    EXPECT_THROW(model->readObject(&in), pindra::core::MissingPropertyException);

    auto unsupported =
            modeltest::withDefaults<mvr::core::SelectableAudioSource>(mvr::core::SelectableAudioSourceClass::getInstance());
    // The type is left at its default here. That value is written like another type and can be
    // read again, so "unsupported" on the wire is something different from a type that is absent,
    // which throws.
    ASSERT_EQ(AudioBusType::UNSUPPORTED, unsupported->getAudioBusType());
    SmartPtr<pindra::core::ModelObject> read =
            model->readObject(modeltest::bytesOf(unsupported.get()), pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
    auto* source = dynamic_cast<mvr::core::SelectableAudioSource*>(read.get());
    ASSERT_NE(nullptr, source);
    EXPECT_EQ(AudioBusType::UNSUPPORTED, source->getAudioBusType());
    EXPECT_EQ(0, source->getAbsoluteDelayForRecordingCompensation());
    // The node is made straight from the object that was read, which has the bus type from the
    // bytes and the transient delay at its default of 0.
    std::unique_ptr<mvr::core::EngineObjectNode> node(source->doCreateNode());
    EXPECT_EQ(0u, static_cast<mvr::core::AudioSourceNode*>(node.get())->getChannelCount());
    // The two arguments do not enter the result: this kind of source answers with its own delay,
    // which is 0 here.
    EXPECT_EQ(0, static_cast<mvr::core::AudioSourceNode*>(node.get())->getAudioRecordingLatency(9, 9));
}

// ---- lists and hooks, through the node manager ----

class AudioRoutingChangeTest : public componenttest::NodeChangeFixture {
protected:
    // Sets the bus type before the caller makes a node. The node's channel count follows the type,
    // so a node made afterwards already fits it.
    template <typename T, typename Definition>
    SmartPtr<T> bus(Definition* definition, AudioBusType* type) {
        auto object = componenttest::make<T>(definition);
        object->doSetAudioBusType(type);
        return object;
    }
    SmartPtr<mvr::core::SelectableAudioSource> stereoSource() {
        auto source = bus<mvr::core::SelectableAudioSource>(mvr::core::SelectableAudioSourceClass::getInstance(),
                                                           AudioBusType::STEREO);
        // The node goes into `nodes`, which keeps it until TearDown. The source itself merely
        // hands out a pointer to it through getNode().
        nodes.emplace_back(source->createEngineObjectNodeHierarchy());
        return source;
    }
    void TearDown() override {
        // The nodes have to go while the base fixture is still in working order, so they are
        // cleared before its own TearDown runs.
        nodes.clear();
        NodeChangeFixture::TearDown();
    }

    // Owns the nodes of sources and mixers. The node of the destination or send source under test
    // is owned by a local pointer in its own test, so that it can go at a chosen moment.
    std::vector<std::unique_ptr<mvr::core::EngineObjectNode>> nodes;
};

TEST_F(AudioRoutingChangeTest, TheNodesSourceListFollowsInsertRemoveAndClear) {
    auto destination = bus<mvr::core::TrackAudioDestination>(mvr::core::TrackAudioDestinationClass::getInstance(),
                                                             AudioBusType::STEREO);
    auto a = stereoSource();
    auto b = stereoSource();
    // `node` is the typed view the checks use and `owned` decides how long it lives, so `node`
    // must not be used after owned.reset().
    auto* node = static_cast<mvr::core::AudioDestinationNode*>(destination->createEngineObjectNodeHierarchy());
    std::unique_ptr<mvr::core::EngineObjectNode> owned(node);
    EXPECT_EQ(2u, node->getChannelCount());
    // `change` carries out the model edits and the resulting messages. When it returns, the node's
    // list can be compared directly, as the checks below do.
    change([&] {
        destination->doAddSource(a.get(), 0);
        destination->doAddSource(b.get(), 1);
    });
    // A source nobody asked a node of gets one when it is inserted.
    auto c = bus<mvr::core::SelectableAudioSource>(mvr::core::SelectableAudioSourceClass::getInstance(),
                                                   AudioBusType::MONO);
    ASSERT_FALSE(c->hasNode());
    change([&] { destination->doAddSource(c.get(), 0); });
    ASSERT_TRUE(c->hasNode());
    // The insertion made this node, and the test now takes ownership of it, so it is freed
    // together with the others in TearDown.
    nodes.emplace_back(c->getNode());
    ASSERT_EQ(3u, node->getSourceCount());
    // Inserting `c` at index 0 moves the other two up. The node's list has to show the same order
    // as the model's, because sources are added up in list order.
    EXPECT_EQ(c->getNode(), node->getSourceAt(0));
    EXPECT_EQ(a->getNode(), node->getSourceAt(1));
    EXPECT_EQ(b->getNode(), node->getSourceAt(2));
    // An absent source is answered with the size of the list, here 3, and not with a negative
    // number. Callers have to compare the result with the count.
    EXPECT_EQ(destination->getSourceCount(), destination->getSourceIndex(nullptr)) << "absent: the count";

    // A wrong index from the application removes the source where it really is, in both lists.
    change([&] { destination->doRemoveSource(b.get(), 0, false); });
    // `b` was at index 2 but index 0 was given. If the index were trusted, `c` would have been
    // removed; instead `c` and `a` are left.
    ASSERT_EQ(2u, node->getSourceCount());
    EXPECT_EQ(c->getNode(), node->getSourceAt(0));
    EXPECT_EQ(a->getNode(), node->getSourceAt(1));

    change([&] { destination->doClearSources(); });
    EXPECT_EQ(0u, node->getSourceCount());
    EXPECT_EQ(0u, destination->getSourceCount());
    change([&] { destination->doClearSources(); }); // an empty list: still sent, nothing changes
    EXPECT_EQ(0u, node->getSourceCount());
    // The destination's node is released before the pools are checked, so that nothing it still
    // holds is counted as outstanding.
    owned.reset();
    expectPoolsBack();
}

TEST_F(AudioRoutingChangeTest, ASourceListPastTheReservedRoomGrowsOffTheAudioThread) {
    auto destination = bus<mvr::core::TrackAudioDestination>(mvr::core::TrackAudioDestinationClass::getInstance(),
                                                             AudioBusType::STEREO);
    std::unique_ptr<mvr::core::EngineObjectNode> owned(destination->createEngineObjectNodeHierarchy());
    auto* node = static_cast<mvr::core::AudioDestinationNode*>(owned.get());
    std::vector<SmartPtr<mvr::core::SelectableAudioSource>> sources;
    // Three more than the reserved room, so the node's list has to grow at least once while the
    // sources are being added.
    size_t const count = mvr::core::DestinationIoBusNode::RESERVED_SOURCES + 3;
    // All insertions are made within one change. The growth therefore happens in the middle of a
    // series of messages, and the order of the list has to survive it.
    change([&] {
        for (size_t i = 0; i < count; ++i) {
            sources.push_back(stereoSource());
            destination->doAddSource(sources.back().get(), i);
        }
    });
    ASSERT_EQ(count, node->getSourceCount());
    // Checks every position, because a list that grew wrongly could have the right size and still
    // hold lost or exchanged entries.
    for (size_t i = 0; i < count; ++i)
        ASSERT_EQ(sources[i]->getNode(), node->getSourceAt(i));
    idle();
}

TEST_F(AudioRoutingChangeTest, HooksSendEvenUnchangedValuesAndEngineChangesSendNone) {
    auto source = stereoSource();
    auto* node = static_cast<mvr::core::SelectableAudioSourceNode*>(source->getNode());
    change([&] { source->doSetAbsoluteDelayForRecordingCompensation(40); });
    // Both arguments are 0, so the 40 can come from nowhere but the delay that the message has
    // just set in the node.
    EXPECT_EQ(40, node->getAudioRecordingLatency(0, 0));
    // The node changes on the audio side; the same value from the application reaches it again.
    node->onMessage(mvr::core::SelectableAudioSourceNode::SET_RECORDING_DELAY,
                    std::unique_ptr<engine::Arguments>(engine::Arguments::createWithInt(1)).get());
    // The model already holds 40 while the node holds 1. If the hook skipped values that are equal
    // to the stored one, no message would go out and the node would stay at 1.
    change([&] { source->doSetAbsoluteDelayForRecordingCompensation(40); });
    EXPECT_EQ(40, node->getRecordingDelay());
    // The engine's own change goes to the application only.
    change([&] { source->setAbsoluteDelayForRecordingCompensation(7); });
    // The model takes the new value and the node does not. After a change made on the engine's
    // side, the two differ until the application sets a value.
    EXPECT_EQ(7, source->getAbsoluteDelayForRecordingCompensation());
    EXPECT_EQ(40, node->getRecordingDelay());

    auto hardware = componenttest::make<mvr::core::EngineHardwareAudioDestination>(
            mvr::core::EngineHardwareAudioDestinationClass::getInstance());
    hardware->doSetAudioBusType(AudioBusType::STEREO);
    std::unique_ptr<mvr::core::EngineObjectNode> hardwareNode(hardware->createEngineObjectNodeHierarchy());
    auto* output = static_cast<mvr::core::EngineHardwareAudioDestinationNode*>(hardwareNode.get());
    change([&] { hardware->doSetShouldBeUsedForCueAndPreview(true); });
    EXPECT_TRUE(output->isUsedForCueAndPreview());
    // Puts the node out of step with the model, as the direct message did for the delay above, so
    // that the next change has something to put right.
    output->setShouldBeUsedForCueAndPreview(false);
    change([&] { hardware->doSetShouldBeUsedForCueAndPreview(true); });
    EXPECT_TRUE(output->isUsedForCueAndPreview()) << "message 3 also for an unchanged flag";
}

// A track mixer module whose node the send source can list.
class ListedMixer : public mvr::core::TrackMixerModule {
public:
    // Returns a plain node, so that the mixer can be listed without building the node of a real
    // mixer module. This node has no mute state; the muting tests use MutingMixer below.
    mvr::core::EngineObjectNode* doCreateNode() override { return new mvr::core::EngineObjectNode(this); }
};

TEST_F(AudioRoutingChangeTest, TheSendSourcesMixerChildrenFollowTheModelList) {
    auto source = bus<mvr::core::SendAudioSource>(mvr::core::SendAudioSourceClass::getInstance(), AudioBusType::STEREO);
    std::unique_ptr<mvr::core::EngineObjectNode> owned(source->createEngineObjectNodeHierarchy());
    auto* node = static_cast<mvr::core::SendAudioSourceNode*>(owned.get());
    SmartPtr<ListedMixer> a(new ListedMixer);
    SmartPtr<ListedMixer> b(new ListedMixer);
    // The mixers come from plain `new` and not from one of the helpers, so the step after
    // allocation has to be called by hand.
    a->afterAllocation();
    b->afterAllocation();
    change([&] {
        source->doAddTrackMixersToMuteFrom(a.get(), 0);
        source->doAddTrackMixersToMuteFrom(b.get(), 1);
    });
    // Adding the mixers to the list gave them nodes. The test owns those nodes from here on, while
    // the send source's node lists them without freeing them.
    nodes.emplace_back(a->getNode());
    nodes.emplace_back(b->getNode());
    ASSERT_EQ(2u, node->getMixerCount());
    EXPECT_EQ(a->getNode(), node->getMixerAt(0));
    EXPECT_EQ(b->getNode(), node->getMixerAt(1));
    // The removal reaches the node too, at the mixer's real position.
    change([&] { source->doRemoveTrackMixersToMuteFrom(a.get(), 1, false); });
    ASSERT_EQ(1u, source->getTrackMixersToMuteFromCount());
    // `a` was at index 0 and the removal was given index 1. Both the model's list and the node's
    // list have to lose `a` and keep `b`.
    ASSERT_EQ(1u, node->getMixerCount());
    EXPECT_EQ(b->getNode(), node->getMixerAt(0));
    // For a mixer that is not in the list the index equals the count, here 1, as with the sources
    // of a destination.
    EXPECT_EQ(source->getTrackMixersToMuteFromCount(), source->getTrackMixersToMuteFromIndex(a.get()));
    change([&] { source->doClearTrackMixersToMuteFrom(); });
    EXPECT_EQ(0u, node->getMixerCount());
    EXPECT_EQ(0u, source->getTrackMixersToMuteFromCount());
    // Clearing a list that is already empty has to be accepted by the model and the node alike,
    // and leaves both of them empty.
    change([&] { source->doClearTrackMixersToMuteFrom(); });
    EXPECT_EQ(0u, node->getMixerCount());
}

TEST_F(AudioRoutingChangeTest, TheRouterTakesItsSourceAndDestinationAndFollowsItsSwitches) {
    auto router = componenttest::make<mvr::core::MonitoringRouter>(mvr::core::MonitoringRouterClass::getInstance());
    auto destination = bus<mvr::core::MonitoringRouterAudioDestination>(
            mvr::core::MonitoringRouterAudioDestinationClass::getInstance(), AudioBusType::STEREO);
    auto source = bus<mvr::core::SendAudioSource>(mvr::core::SendAudioSourceClass::getInstance(), AudioBusType::STEREO);
    auto* definition = mvr::core::MonitoringRouterClass::getInstance();
    // Destination and source are required members of the router, and its node is built from them,
    // so they are set with initValue before the node hierarchy is created.
    definition->getDestinationRelationshipDefinition()->initValue(router.get(), destination.get());
    definition->getSourceToPullRelationshipDefinition()->initValue(router.get(), source.get());
    std::unique_ptr<mvr::core::EngineObjectNode> owned(router->createEngineObjectNodeHierarchy());
    auto* node = static_cast<mvr::core::MonitoringRouterNode*>(owned.get());
    // Making the router's node also made the nodes of its source and its destination. Neither of
    // them was asked for a node before.
    ASSERT_TRUE(source->hasNode());
    ASSERT_TRUE(destination->hasNode());
    EXPECT_EQ(source->getNode(), node->getSource());
    // The send source represents the router's own outport, so whoever pulls from that source hears
    // what the router has put out.
    EXPECT_EQ(node->getOutport(0), node->getSource()->getBusOutport());

    change([&] { router->doSetMonoPreview(true); });
    EXPECT_TRUE(node->isMonoPreview());
    node->onMessage(mvr::core::MonitoringRouterNode::SET_MONO_PREVIEW,
                    std::unique_ptr<engine::Arguments>(engine::Arguments::createWithBool(false)).get());
    // The message above switched the node off behind the model's back. Setting true again has to
    // reach the node although the model's value does not change.
    change([&] { router->doSetMonoPreview(true); });
    EXPECT_TRUE(node->isMonoPreview()) << "true twice: message 0 twice";
    change([&] { router->setSoloAsCue(true); });
    EXPECT_TRUE(router->getSoloAsCue());
    EXPECT_FALSE(node->isSoloAsCue()) << "the engine's own change sends no message";
    change([&] { router->doSetSoloAsCue(true); });
    // After the engine's own change the model already says true and the node still false. The
    // application's change to the same value brings them together.
    EXPECT_TRUE(node->isSoloAsCue());
}

TEST_F(AudioRoutingChangeTest, BusTypesGiveChannelCountsAndUnsupportedIsSilentNotFatal) {
    struct Case {
        AudioBusType* type;
        uint32_t channels;
    };
    // The three types are run through a plain source, a send source and a destination, so all
    // three kinds have to agree on the channel count: 0, 1 or 2.
    for (Case c : {Case{AudioBusType::UNSUPPORTED, 0}, Case{AudioBusType::MONO, 1}, Case{AudioBusType::STEREO, 2}}) {
        SCOPED_TRACE(modeltest::text(c.type->getName()));
        auto source = bus<mvr::core::SelectableAudioSource>(mvr::core::SelectableAudioSourceClass::getInstance(),
                                                            c.type);
        std::unique_ptr<mvr::core::EngineObjectNode> sourceNode(source->createEngineObjectNodeHierarchy());
        EXPECT_EQ(c.channels, static_cast<mvr::core::AudioSourceNode*>(sourceNode.get())->getChannelCount());
        auto send = bus<mvr::core::SendAudioSource>(mvr::core::SendAudioSourceClass::getInstance(), c.type);
        std::unique_ptr<mvr::core::EngineObjectNode> sendNode(send->createEngineObjectNodeHierarchy());
        auto* sendSource = dynamic_cast<mvr::core::SendAudioSourceNode*>(sendNode.get());
        ASSERT_NE(sendSource, nullptr);
        EXPECT_EQ(c.channels, sendSource->getChannelCount()) << "a send source";
        EXPECT_EQ(nullptr, sendSource->getBusOutport()) << "a free-standing send source represents nothing";
        auto destination = bus<mvr::core::TrackAudioDestination>(
                mvr::core::TrackAudioDestinationClass::getInstance(), c.type);
        std::unique_ptr<mvr::core::EngineObjectNode> node(destination->createEngineObjectNodeHierarchy());
        auto* audio = static_cast<mvr::core::AudioDestinationNode*>(node.get());
        EXPECT_EQ(c.channels, audio->getChannelCount());
        // The source has a signal on both channels, so a silent output can only be due to the
        // destination's channel count and not to its input.
        ConstantSource feed({0.5f, 0.5f});
        rootnodetest::addSource(*audio, &feed, 0);
        engine::Context context;
        context.setLen(FRAMES);
        audio->processf(&context);
        // Silence is expected exactly when there are no channels. Processing such a destination
        // has to work without a crash and still leave a buffer that can be asked.
        EXPECT_EQ(c.channels == 0, audio->getOutputBuffer()->isSilent());
    }
}

TEST_F(AudioRoutingChangeTest, AHardwareSourcesMeterIsPartOfItsNode) {
    auto source = componenttest::make<mvr::core::EngineHardwareAudioSource>(
            mvr::core::EngineHardwareAudioSourceClass::getInstance());
    source->doSetAudioBusType(AudioBusType::MONO);
    auto meter = componenttest::make<mvr::core::VuMeterAtom>(mvr::core::VuMeterAtomClass::getInstance());
    // The meter is attached before the node hierarchy is made, so its node is built together with
    // the source's node.
    source->doSetVuMeter(meter.get());
    std::unique_ptr<mvr::core::EngineObjectNode> node(source->createEngineObjectNodeHierarchy());
    auto* hardware = static_cast<mvr::core::EngineHardwareAudioSourceNode*>(node.get());
    EXPECT_EQ(1u, hardware->getChannelCount());
    ASSERT_NE(nullptr, hardware->getVuMeterNode());
    EXPECT_EQ(meter->getNode(), hardware->getVuMeterNode());
    // The meter listens to the source's first outport. That is why it needs no source list of its
    // own and has to run after the source has filled its buffer.
    EXPECT_EQ(static_cast<mvr::core::VuMeterNode*>(hardware->getVuMeterNode())->getInput(), hardware->getOutport(0));
    // The lambda is called at once so that the context can be set up and still be const
    // afterwards.
    engine::Context const context = [] {
        engine::Context c;
        c.setLen(FRAMES);
        return c;
    }();
    hardware->processf(&context); // no device: silence, then the meter
    EXPECT_TRUE(hardware->getBuffer()->isSilent());
    node.reset(); // the meter's node goes with it
    // The meter object is let go inside a change and after its node is gone, so the node does not
    // outlive the object it belongs to.
    change([&] { meter = nullptr; });
}

// ---- nodes ----

engine::Context chunkContext() {
    // Nothing but the length is set. The nodes tested below are processed with the other members
    // of the context at their defaults.
    engine::Context context;
    context.setLen(FRAMES);
    return context;
}

// Reads a sample whichever way the buffer is stored. A compressed buffer holds one value per
// channel in a repeating pattern, so the frame plays no part. Otherwise the samples are
// interleaved: frame 5, channel 1 of a stereo buffer is at index 5 * 2 + 1 = 11.
float sampleAt(engine::AudioBuffer const* buffer, uint32_t frame, uint32_t channel) {
    if (buffer->isCompressed())
        return buffer->data()[channel % engine::AudioBuffer::PATTERN_SLOTS];
    return buffer->data()[size_t(frame) * buffer->getChannels() + channel];
}

TEST(AudioRoutingNodeTest, AMonoDestinationAddsMonoSourcesAndTheMeanOfStereoOnes) {
    engine::Context const context = chunkContext();
    // The nodes in this group are built without a model object and used directly, so no messages
    // or threads are involved.
    mvr::core::AudioDestinationNode mono(nullptr, 1);
    mono.processf(&context);
    EXPECT_TRUE(mono.getOutputBuffer()->isSilent()) << "no source";

    ConstantSource m({0.25f});
    ConstantSource stereo({0.5f, -0.1f});
    rootnodetest::addSource(mono, &stereo, 0);
    mono.processf(&context);
    // (0.5 + -0.1) / 2 = 0.2. Halving the sum keeps a signal that is equal on both sides at its
    // level when it is folded to mono.
    EXPECT_FLOAT_EQ(0.2f, sampleAt(mono.getOutputBuffer(), 5, 0)) << "(L + R) / 2 alone";
    rootnodetest::addSource(mono, &m, 0);
    mono.processf(&context);
    // The mono source is added at its full level of 0.25, not halved, which gives 0.45. Reading
    // the last frame shows that the sum covers the entire chunk.
    EXPECT_FLOAT_EQ(0.25f + 0.2f, sampleAt(mono.getOutputBuffer(), FRAMES - 1, 0));

    m.stopProcessing();
    stereo.stopProcessing();
    // The stopped sources are still in the list. They have to be passed over while summing, and
    // when none is left the output must not keep the samples of the previous chunk.
    mono.processf(&context);
    EXPECT_TRUE(mono.getOutputBuffer()->isSilent()) << "only stopped sources";

    mvr::core::AudioDestinationNode empty(nullptr, 2);
    // This message takes no arguments, so a null pointer has to be accepted, and clearing a list
    // that was empty from the start does nothing.
    empty.onMessage(mvr::core::DestinationIoBusNode::CLEAR_SOURCES, nullptr);
    EXPECT_EQ(0u, empty.getSourceCount());
}

// A source whose every frame and channel holds its own value, or one value per channel (compressed:
// the buffer says so).
std::unique_ptr<ConstantSource> patternSource(uint32_t channels, int seed, bool compressed) {
    // `seed` is the source's place in the layout, so the sources differ from one another. The
    // uncompressed values have many significant bits, so adding them in another order would show
    // in the last bit of the sum.
    auto source = std::make_unique<ConstantSource>(std::vector<float>(channels, 0.0f));
    engine::AudioBuffer* buffer = source->getBusOutport()->getBuffer();
    for (uint32_t f = 0; f < 1024; ++f)
        for (uint32_t c = 0; c < channels; ++c)
            buffer->data()[size_t(f) * channels + c] =
                compressed ? 0.01f * float(seed + int(c))
                           : float((f * 37 + c * 11 + uint32_t(seed) * 101) % 200) / 173.0f - 0.55f;
    // Has to follow the writing: it tells the buffer whether the data is one value per channel or
    // a full set of frames. A wrong flag would make readers take every frame for the first one.
    buffer->afterWrite(compressed);
    return source;
}

// The fold takes stereo sources several to a pass: every frame must be exactly what one pass per source
// in the sources' order gives, whatever the count and wherever a mono, a compressed or a stopped source
// breaks the run.
TEST(AudioRoutingNodeTest, AMonoFoldOfManySourcesEqualsOnePassPerSourceInOrder) {
    engine::Context const context = chunkContext();
    // 's' stereo, 'm' mono, 'c' compressed stereo, 'x' stopped stereo.
    for (std::string const layout :
         {"s", "ss", "sss", "ssss", "sssss", "sssssssss", "smsss", "sscsssss", "ssxss", "msssm", "cs", "xxxx"}) {
        std::vector<std::unique_ptr<ConstantSource>> sources;
        mvr::core::AudioDestinationNode mono(nullptr, 1);
        for (size_t i = 0; i < layout.size(); ++i) {
            char const kind = layout[i];
            // Kind 'm' has one channel and the others have two. Kind 'c' alone is marked as
            // compressed, so the fold meets each storage form next to the others.
            sources.push_back(patternSource(kind == 'm' ? 1u : 2u, int(i), kind == 'c'));
            if (kind == 'x')
                sources.back()->stopProcessing();
            // Adds the source at the end, so the node's list has the same order as the letters of
            // the layout.
            rootnodetest::addSource(mono, sources.back().get(), int(i));
        }
        mono.processf(&context);
        std::vector<float> expected(FRAMES, 0.0f);
        bool any = false;
        for (size_t i = 0; i < layout.size(); ++i) {
            if (layout[i] == 'x')
                continue;
            engine::AudioBuffer const* in = sources[i]->getBuffer();
            for (uint32_t f = 0; f < FRAMES; ++f) {
                // Repeats the fold in the same float steps, left plus right and then times 0.5.
                // The comparison below is exact, so a different grouping here could make it fail.
                float const v =
                    in->getChannels() == 1 ? sampleAt(in, f, 0) : (sampleAt(in, f, 0) + sampleAt(in, f, 1)) * 0.5f;
                // The first running source is copied and later ones are added one at a time. Float
                // addition depends on grouping: ((a + b) + c) + d can differ in its last bit from
                // (a + b) + (c + d).
                expected[f] = any ? expected[f] + v : v;
            }
            any = true;
        }
        engine::AudioBuffer const* out = mono.getOutputBuffer();
        // Only the layout "xxxx" gets here. With no running source there are no samples worth
        // comparing, so the silent flag is checked instead.
        if (!any) {
            EXPECT_TRUE(out->isSilent()) << layout;
            continue;
        }
        for (uint32_t f = 0; f < FRAMES; ++f)
            ASSERT_EQ(expected[f], sampleAt(out, f, 0)) << layout << " frame " << f;
    }
}

// Sources are added in their order, stopped ones left out, whether they fit one pass over the output or
// several: the sum's bits are those of adding them one by one.
TEST(AudioRoutingNodeTest, AStereoDestinationAddsItsRunningSourcesInTheirOrder) {
    engine::Context const context = chunkContext();
    // Every source with i % 3 == 1 is stopped, so 1, 3, 4, 5, 8 and 9 sources leave 1, 2, 3, 3, 5
    // and 6 running. The sizes vary so that short and long runs are both summed.
    for (int count : {1, 3, 4, 5, 8, 9}) {
        SCOPED_TRACE(count);
        mvr::core::AudioDestinationNode stereo(nullptr, 2);
        std::vector<std::unique_ptr<ConstantSource>> sources;
        float expected[2] = {0.0f, 0.0f};
        bool any = false;
        for (int i = 0; i < count; ++i) {
            // Left and right differ in value and in the way they change with i, so exchanged
            // channels or a source taken twice give a different sum.
            float const left = 0.1f * float(i + 1), right = -0.07f * float(i + 1) + 0.3f;
            sources.push_back(std::make_unique<ConstantSource>(std::vector<float>{left, right}));
            rootnodetest::addSource(stereo, sources.back().get(), i);
            if (i % 3 == 1) {
                sources.back()->stopProcessing();
                // A stopped source stays in the node's list but must not enter the expected sum.
                continue;
            }
            // The first running source is taken as it is and the rest are added in list order,
            // with the same float rounding the node has to produce.
            expected[0] = any ? expected[0] + left : left;
            expected[1] = any ? expected[1] + right : right;
            any = true;
        }
        stereo.processf(&context);
        // The sources are constant, so the first and the last frame are enough to show that the
        // sum reaches from one end of the chunk to the other.
        for (uint32_t frame : {0u, FRAMES - 1})
            for (uint32_t c = 0; c < 2; ++c)
                EXPECT_EQ(sampleAt(stereo.getOutputBuffer(), frame, c), expected[c]) << frame << " " << c;
    }
}

// A device whose input channel c carries the value c + 1 on every frame.
class InputDevice : public rootnodetest::RecordingDevice {
public:
    // `inputs` decides which routed channels exist, and `physical` which latency rule applies to
    // them. The number of outputs is fixed at two, since these tests look at the inputs.
    InputDevice(int inputs, bool physical) : RecordingDevice(2), mInputs(inputs), mPhysical(physical) {}
    void pullInput(engine::AudioBuffer* dst, int const* channels, int count, unsigned int frames,
                   unsigned int) override {
        ++pulls;
        // The destination's own channel count is the step from frame to frame, and it may be
        // larger than `count`. The k-th requested input lands in channel k; channels past `count`
        // are not written. With inputs {1, 2} every frame becomes 2.0, 3.0.
        uint32_t const n = dst->getChannels();
        for (unsigned int f = 0; f < frames; ++f)
            for (int k = 0; k < count; ++k)
                dst->data()[size_t(f) * n + size_t(k)] = float(channels[k] + 1);
        // The data was written frame by frame, so the buffer is marked as not compressed.
        dst->afterWrite(false);
    }
    int getInputChannelCount() const override { return mInputs; }
    bool isInputPhysical(int) const override { return mPhysical; }
    // Each channel has a latency of its own, 102 for channel 2 and 103 for channel 3, so a result
    // shows which of them was used.
    int getInputLatencyInSamples(int channel) const override { return 100 + channel; }
    int getOutputLatencyInSamples() const override { return 30; }

    int pulls = 0;

private:
    int mInputs;
    bool mPhysical;
};

TEST(AudioRoutingNodeTest, HardwareSourcesPullTheirRoutedInputsAndDropChannelsTheDeviceLacks) {
    // `left` and `right` are the values expected in the source's buffer. The device gives input c
    // the value c + 1, so 0 can only mean that nothing was pulled, even for input 0.
    struct Case {
        char const* what;
        uint32_t channels;
        std::vector<uint8_t> routing;
        float left, right;
    };
    // The device has inputs 0 to 3, so 9 does not exist. The position in the routing counts: with
    // [1, 9] the right side is silent, with [9, 0] the left side, and the valid input keeps its
    // place instead of moving up.
    Case const cases[] = {
            {"mono [3]: input 3 on both", 1, {3}, 4.0f, 4.0f},
            {"stereo [1, 2]", 2, {1, 2}, 2.0f, 3.0f},
            {"stereo [1, 9]: 9 is past the device", 2, {1, 9}, 2.0f, 0.0f},
            {"stereo [9, 0]", 2, {9, 0}, 0.0f, 1.0f},
            {"mono [9]: unrouted", 1, {9}, 0.0f, 0.0f},
            {"no routing", 2, {}, 0.0f, 0.0f},
    };
    engine::Context const context = chunkContext();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        InputDevice device(4, false);
        mvr::core::EngineHardwareAudioSourceNode source(nullptr, c.channels);
        // The routing and the device are both in place before init() and the first chunk, so the
        // source knows by then which of its channels the device has.
        source.setChannelRouting(c.routing.data(), c.routing.size());
        source.setDevice(&device);
        source.init();
        source.processf(&context);
        EXPECT_FLOAT_EQ(c.left, sampleAt(source.getBuffer(), 7, 0));
        EXPECT_FLOAT_EQ(c.right, sampleAt(source.getBuffer(), 7, 1));
    }
}

TEST(AudioRoutingNodeTest, HardwareRecordingLatencyFollowsTheDocumentsSetting) {
    InputDevice physical(4, true);
    InputDevice virtualInputs(4, false);
    uint8_t const routing[] = {2, 3};
    mvr::core::EngineHardwareAudioSourceNode source(nullptr, 2);
    source.setChannelRouting(routing, 2);
    source.setDevice(&physical);
    // With the setting off, the first argument, the total delay, comes back as it is. Neither the
    // second argument nor the device's latencies enter the result.
    EXPECT_EQ(512, source.getAudioRecordingLatency(512, 9)) << "off: the total delay unchanged";
    source.setCompensateLatencyForAudioRecording(true);
    // For a physical input the sum is the second argument 9, the latency 102 of routed channel 2,
    // the output latency 30 and the total delay 512, which makes 653.
    EXPECT_EQ(9 + 102 + 30 + 512, source.getAudioRecordingLatency(512, 9));
    source.setDevice(&virtualInputs);
    // For an input that is not physical, the output latency and the total delay are left out: 9 +
    // 102 = 111. The device was exchanged on the same source, so the answer has to follow the
    // current one.
    EXPECT_EQ(9 + 102, source.getAudioRecordingLatency(512, 9));
    // Ten entries are passed in and the first eight of them may stay, so that a longer routing
    // cannot run past the room for eight.
    uint8_t const eight[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    source.setChannelRouting(eight, sizeof eight);
    EXPECT_EQ(8, source.getRoutedCount()) << "routing cut to eight";
}

// A note source whose outport holds the given events.
class FixedNoteSource : public mvr::core::NoteSourceNode {
public:
    // The base class is given the address of the port member in the constructor's body, when the
    // port has already been constructed. The port lives as long as the source.
    explicit FixedNoteSource(bool live) : NoteSourceNode(nullptr), mLive(live), mPort(12, 16) {
        setNotePortToUse(&mPort);
    }
    // Times count in 1/256 of a frame, as the tests use them: 5 * 256 is frame 5. Without a time
    // the note falls on the start of the chunk.
    void add(int channel, int key, engine::time_fx1616 time = 0) {
        engine::NoteEvent event;
        event.time = time;
        event.channel = channel;
        event.key = key;
        static_cast<engine::EventBuffer<engine::NoteEvent>*>(mPort.getEventBuffer())->addEvent(event);
    }
    // A test calls this between chunks. The port keeps its events until then, so without it the
    // same notes would enter the selector again.
    void clear() { mPort.getEventBuffer()->clear(); }
    bool isLiveInput() const override { return mLive; }

private:
    bool mLive;
    engine::EventOutport mPort;
};

// Three cases cover the two conditions: compensation off with a delay, compensation on without
// one, and both together. The delay line runs in the last case alone.
TEST(AudioRoutingNodeTest, TheSelectorDelaysOnlyWhenCompensatingAPositiveDelay) {
    engine::Context const context = chunkContext();
    ConstantSource input({0.5f, 0.5f});
    struct Case {
        bool compensate;
        int delay;
        bool delayed;
    };
    for (Case c : {Case{false, 10, false}, Case{true, 0, false}, Case{true, 10, true}}) {
        SCOPED_TRACE(std::to_string(c.compensate) + " " + std::to_string(c.delay));
        mvr::core::SourceSelectorNode selector(nullptr, &input, c.delay, c.compensate);
        EXPECT_EQ(c.delayed, selector.isDelayRunning());
        // The effective delay is what really happens to the signal. A delay of 10 with
        // compensation switched off therefore counts as 0.
        EXPECT_EQ(c.delayed ? c.delay : 0, selector.getEffectivePDC());
        engine::AudioOutport* out = selector.getDelayCompensatedAudioOutport();
        // Without a delay the selector hands on the input's own outport and makes no copy; with
        // one it has an outport of its own. Comparing the pointers tells the two apart.
        EXPECT_EQ(c.delayed, out != input.getBusOutport());
        selector.processf(&context);
        if (c.delayed) {
            // With a delay of 10, frames 0 to 9 are still empty and the input's first sample comes
            // out at frame 10.
            EXPECT_FLOAT_EQ(0.0f, sampleAt(out->getBuffer(), 9, 0)) << "before the delay";
            EXPECT_FLOAT_EQ(0.5f, sampleAt(out->getBuffer(), 10, 1)) << "from the delay on";
        }
    }
    // A selector with no source still has to be usable: its ports are null, and those who ask for
    // them have to check.
    mvr::core::SourceSelectorNode none(nullptr, nullptr, 0, true);
    EXPECT_EQ(nullptr, none.getDelayCompensatedAudioOutport());
    EXPECT_EQ(nullptr, none.getNoteSourcePort());
}

TEST(AudioRoutingNodeTest, CompensatedNotesArriveTheDelayLaterAcrossChunks) {
    engine::Context const context = chunkContext();
    FixedNoteSource keyboard(true);
    mvr::core::SourceSelectorNode selector(nullptr, &keyboard, 10, true);
    engine::EventOutport* delayed = selector.getDelayCompensatedNoteOutport();
    ASSERT_NE(keyboard.getNoteOutport(), delayed);
    // Two notes at frames 5 and 60. With a delay of 10 the first lands at frame 15 of the same
    // chunk, the second at frame 70, past the chunk's 64 frames.
    keyboard.add(0, 60, 5 * 256);
    keyboard.add(0, 61, 60 * 256);
    selector.processf(&context);
    // The second note has to be held back and must not be squeezed into this chunk or dropped, so
    // one event is expected and not two.
    ASSERT_EQ(1, delayed->getNumEvents());
    EXPECT_EQ(60, delayed->getEventAt<engine::NoteEvent>(0)->key);
    EXPECT_EQ(15 * 256, delayed->getEventAt<engine::NoteEvent>(0)->time);
    // Without this the next chunk would take in both notes a second time.
    keyboard.clear();
    selector.processf(&context);
    ASSERT_EQ(1, delayed->getNumEvents()) << "frame 70 is frame 6 of the next chunk";
    EXPECT_EQ(61, delayed->getEventAt<engine::NoteEvent>(0)->key);
    EXPECT_EQ(6 * 256, delayed->getEventAt<engine::NoteEvent>(0)->time);

    mvr::core::SourceSelectorNode direct(nullptr, &keyboard, 10, false);
    // With compensation off the keyboard's own port is handed on, although a delay of 10 is
    // configured. It is the note counterpart of the audio case above.
    EXPECT_EQ(keyboard.getNoteOutport(), direct.getDelayCompensatedNoteOutport());
}

TEST(AudioRoutingNodeTest, TheTracksInputChannelFilterDropsOtherChannelsNotes) {
    engine::Context const context = chunkContext();
    FixedNoteSource keyboard(true);
    // Two notes on different channels. The filter below lets channel 5 through, so key 62 has to
    // arrive and key 60 has to be dropped.
    keyboard.add(3, 60);
    keyboard.add(5, 62);
    mvr::core::SourceSelectorNode selector(nullptr, &keyboard, 0, true);
    engine::ChannelNoteModifierSettings settings;
    settings.filterNoteChannel = 5;
    mvr::core::TrackNode track(nullptr, true, true);
    // The selector is given the addresses of the track and the settings, both of them locals of
    // this test, so the filter's value has to be set before the chunk is processed.
    selector.setTrack(&track, &settings);
    EXPECT_TRUE(selector.canMonitorNoteSource());
    selector.processf(&context);
    // Asked for after processing, and the result differs from the keyboard's own list: the port
    // holds the events that are left after filtering.
    engine::EventOutport* out = selector.getNoteSourcePort();
    ASSERT_NE(nullptr, out);
    ASSERT_EQ(1, out->getNumEvents());
    EXPECT_EQ(62, out->getEventAt<engine::NoteEvent>(0)->key);

    // Another track's output is converted only when the recorder asks.
    FixedNoteSource notLive(false);
    // The note is on the channel the filter accepts, so if it is missing below, the cause is the
    // missing conversion and not the filter.
    notLive.add(5, 64);
    selector.updateSource(&notLive, true);
    EXPECT_TRUE(selector.shouldProcessBeforeRecording());
    // For a source that is not live, processf is followed by processBeforeRecording, the step the
    // recorder asks for. The checks below look at the port after both.
    selector.processf(&context);
    selector.processBeforeRecording(&context);
    // One event is expected, the new source's key 64. Key 62 from the earlier chunk must no longer
    // be in the port.
    ASSERT_EQ(1, selector.getNoteSourcePort()->getNumEvents());
    EXPECT_EQ(64, selector.getNoteSourcePort()->getEventAt<engine::NoteEvent>(0)->key);
}

// A track mixer's node as the send source sees it.
class MutingMixer : public mvr::core::EngineObjectNode, public mvr::core::SendMuteState {
public:
    // It is a node, so that it can be listed as a child, and a SendMuteState, so that the source
    // can ask it whether its sends are muted.
    MutingMixer() : EngineObjectNode(nullptr) {}
    bool isSendMuted() const override { return muted; }
    // Public, so that a test can change the answer at any time without sending a message.
    bool muted = false;
};

TEST(AudioRoutingNodeTest, ASendSourceFallsSilentWhileAListedMixerMutesItsSends) {
    ConstantSource send({0.5f, 0.5f});
    mvr::core::SendAudioSourceNode source(nullptr, 2);
    // The source makes no sound of its own. It hands on the outport it is given here until one of
    // its listed mixers mutes its sends.
    source.setOutportToRepresent(send.getBusOutport());
    MutingMixer open;
    MutingMixer muting;
    source.addChildNode(mvr::core::SendAudioSourceNode::TRACK_MIXERS_TO_MUTE_FROM, &open, 0);
    source.addChildNode(mvr::core::SendAudioSourceNode::TRACK_MIXERS_TO_MUTE_FROM, &muting, 1);
    EXPECT_FALSE(source.getBuffer()->isSilent());
    muting.muted = true;
    // Nothing was processed or sent after the flag changed, so the source has to ask its mixers
    // when the buffer is requested and may not keep an earlier answer.
    EXPECT_TRUE(source.getBuffer()->isSilent());
    source.removeChildNode(mvr::core::SendAudioSourceNode::TRACK_MIXERS_TO_MUTE_FROM, &muting, 1);
    // The removed mixer still says muted. Since it is no longer listed, its answer does not count
    // any more and the signal is back.
    EXPECT_FALSE(source.getBuffer()->isSilent());
}

TEST(AudioRoutingNodeTest, ASendSourceHandsOnItsOutportUntilTheFirstMutingMixer) {
    // The three possible answers: the buffer of the represented outport, the shared silent stereo
    // buffer, or no buffer at all.
    enum Answer { REPRESENTED, SILENT_STEREO, NONE };
    struct Case {
        char const* what;
        uint32_t channels;
        bool represented;
        std::vector<bool> mixersMuted;
        Answer answer;
    };
    // A single muting mixer is enough, at whatever position it stands. Muting is decided before
    // the outport is looked at: without an outport the answer is null, but with a muting mixer it
    // is the silent stereo buffer.
    Case const cases[] = {
        {"no mixers listed", 2, true, {}, REPRESENTED},
        {"no listed mixer mutes", 2, true, {false, false}, REPRESENTED},
        {"only the second of two mutes", 2, true, {false, true}, SILENT_STEREO},
        {"the first of two mutes", 2, true, {true, false}, SILENT_STEREO},
        {"a muted mono send", 1, true, {true}, SILENT_STEREO},
        {"an unmuted mono send", 1, true, {false}, REPRESENTED},
        {"no outport ever set", 2, false, {false}, NONE},
        {"no outport ever set, muted", 2, false, {true}, SILENT_STEREO},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        ConstantSource send(std::vector<float>(c.channels, 0.5f));
        mvr::core::SendAudioSourceNode source(nullptr, c.channels);
        if (c.represented)
            source.setOutportToRepresent(send.getBusOutport());
        // The vector holds pointers, so the mixers keep their addresses while it grows. The
        // source's child list depends on that, because it stores those addresses.
        std::vector<std::unique_ptr<MutingMixer>> mixers;
        for (bool muted : c.mixersMuted) {
            mixers.push_back(std::make_unique<MutingMixer>());
            mixers.back()->muted = muted;
            source.addChildNode(mvr::core::SendAudioSourceNode::TRACK_MIXERS_TO_MUTE_FROM, mixers.back().get(),
                                mixers.size() - 1);
        }
        engine::AudioBuffer const* buffer = source.getBuffer();
        switch (c.answer) {
        case REPRESENTED:
            // The pointers are compared, not the samples: an open send hands on the very buffer of
            // its outport and copies nothing.
            EXPECT_EQ(send.getBusOutport()->getBuffer(), buffer);
            break;
        case SILENT_STEREO:
            // Stops the test on a wrong buffer, since the answer could also be null and the next
            // two checks use it.
            ASSERT_EQ(engine::NULLPORT_STEREO.getBuffer(), buffer);
            EXPECT_EQ(2u, buffer->getChannels()) << "stereo whatever the send's channel count";
            EXPECT_TRUE(buffer->isSilent());
            break;
        case NONE:
            EXPECT_EQ(nullptr, buffer);
            break;
        }
        // A destination pulling from the source hears its answer, and nothing where there is none.
        engine::Context const context = chunkContext();
        mvr::core::AudioDestinationNode destination(nullptr, 2);
        rootnodetest::addSource(destination, &source, 0);
        destination.processf(&context);
        // Two of the answers lead to silence, the silent buffer and the missing one, so the
        // destination has to cope with a source that gives it a null buffer.
        EXPECT_EQ(c.answer != REPRESENTED, destination.getOutputBuffer()->isSilent());
        // `mixers` is declared after `source` and is therefore destroyed first. Clearing the
        // children here keeps the source from listing nodes that are already gone.
        source.clearChildNodes(mvr::core::SendAudioSourceNode::TRACK_MIXERS_TO_MUTE_FROM);
    }
}

// The hardware destination's messages, each on a destination whose sources and flag are given first.
TEST(AudioRoutingNodeTest, TheHardwareDestinationsMessagesEditItsSourcesAndItsCueFlag) {
    // These nodes are never processed. They serve as distinct addresses, so that the order of a
    // source list can be compared.
    mvr::core::EngineObjectNode a(nullptr), b(nullptr), c(nullptr);
    using Sources = std::vector<mvr::core::EngineObjectNode*>;
    // Builds the two slots that messages 0 and 1 take, in the order they are read: first the
    // index, then the node.
    auto slotsOf = [](int index, mvr::core::EngineObjectNode* node) {
        auto* arguments = new engine::Arguments();
        arguments->addInt(index)->addNodePointer(node);
        return std::unique_ptr<engine::Arguments>(arguments);
    };
    // `arguments` is a function, so each case builds a fresh set of its own when its turn comes.
    // For message 2 it gives a null pointer, because that message has no arguments.
    struct Case {
        char const* what;
        Sources before;
        bool flagBefore;
        unsigned int id;
        std::function<std::unique_ptr<engine::Arguments>()> arguments;
        Sources after;
        bool flagAfter;
    };
    // The cases with ids 4, 5 and 9 carry arguments that fit another message. If id 4 were handled
    // like 0, `c` would be inserted, and if id 5 were handled like 3, the flag would become true,
    // so a wrong branch cannot go unnoticed.
    Case const cases[] = {
        {"0 with the count as index appends", {&a, &b}, false, 0, [&] { return slotsOf(2, &c); }, {&a, &b, &c}, false},
        {"0 with index 0 puts first", {&a, &b}, false, 0, [&] { return slotsOf(0, &c); }, {&c, &a, &b}, false},
        {"0 into an empty list", {}, false, 0, [&] { return slotsOf(0, &c); }, {&c}, false},
        {"1 with the last index removes the last",
         {&a, &b, &c},
         false,
         1,
         [&] { return slotsOf(2, &c); },
         {&a, &b},
         false},
        {"1 with index 0 moves the rest down", {&a, &b, &c}, false, 1, [&] { return slotsOf(0, &a); }, {&b, &c}, false},
        {"2 empties the list", {&a, &b}, true, 2, [] { return std::unique_ptr<engine::Arguments>(); }, {}, true},
        {"2 on an empty list leaves it empty",
         {},
         false,
         2,
         [] { return std::unique_ptr<engine::Arguments>(); },
         {},
         false},
        {"3 with false clears the flag",
         {&a},
         true,
         3,
         [] { return std::unique_ptr<engine::Arguments>(engine::Arguments::createWithBool(false)); },
         {&a},
         false},
        {"3 with true sets the flag",
         {},
         false,
         3,
         [] { return std::unique_ptr<engine::Arguments>(engine::Arguments::createWithBool(true)); },
         {},
         true},
        {"4 changes nothing", {&a, &b}, true, 4, [&] { return slotsOf(0, &c); }, {&a, &b}, true},
        {"5 changes nothing",
         {&a},
         false,
         5,
         [] { return std::unique_ptr<engine::Arguments>(engine::Arguments::createWithBool(true)); },
         {&a},
         false},
        {"9 changes nothing", {&a, &b}, true, 9, [&] { return slotsOf(1, &c); }, {&a, &b}, true},
    };
    for (Case const& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case gets a new node, so no list or flag is carried over from the one before.
        mvr::core::EngineHardwareAudioDestinationNode node(nullptr, 2);
        for (size_t i = 0; i < k.before.size(); ++i)
            rootnodetest::addSource(node, k.before[i], int(i));
        node.setShouldBeUsedForCueAndPreview(k.flagBefore);
        std::unique_ptr<engine::Arguments> arguments = k.arguments();
        node.onMessage(k.id, arguments.get());
        Sources after;
        for (size_t i = 0; i < node.getSourceCount(); ++i)
            after.push_back(node.getSourceAt(i));
        // Compares the whole list in order, so a source at the wrong place fails just like one
        // that is missing.
        EXPECT_EQ(k.after, after);
        // The flag is checked for the list messages too: emptying the list with message 2 has to
        // leave a flag that was true as it is.
        EXPECT_EQ(k.flagAfter, node.isUsedForCueAndPreview());
    }
}

TEST(AudioRoutingNodeTest, MonoPreviewFoldsTheRoutersOutput) {
    engine::Context const context = chunkContext();
    // The two nodes are handed to the router node, which pulls its input through the destination
    // and gives its output out through the source.
    auto* destination = new mvr::core::MonitoringRouterAudioDestinationNode(nullptr, 2);
    auto* source = new mvr::core::SendAudioSourceNode(nullptr, 2);
    mvr::core::MonitoringRouterNode router(nullptr, false, false, source, destination);
    router.processf(&context);
    EXPECT_TRUE(router.getOutputBuffer()->isSilent()) << "no source on the destination";

    ConstantSource leftOnly({1.0f, 0.0f});
    rootnodetest::addSource(*destination, &leftOnly, 0);
    router.processf(&context);
    // The router's result is read through the send source, because that is where the rest of the
    // engine gets it. With mono preview off, both channels pass unchanged.
    EXPECT_FLOAT_EQ(1.0f, sampleAt(source->getBuffer(), 3, 0));
    EXPECT_FLOAT_EQ(0.0f, sampleAt(source->getBuffer(), 3, 1));
    // The switch is thrown by a message between two chunks, and the next processf already has to
    // use it.
    router.onMessage(mvr::core::MonitoringRouterNode::SET_MONO_PREVIEW,
                     std::unique_ptr<engine::Arguments>(engine::Arguments::createWithBool(true)).get());
    router.processf(&context);
    for (uint32_t f : {0u, 3u, FRAMES - 1}) {
        // Both channels carry the mean, (1.0 + 0.0) / 2 = 0.5. The output stays stereo, so a
        // signal on one side alone is heard on both.
        EXPECT_FLOAT_EQ(0.5f, sampleAt(source->getBuffer(), f, 0));
        EXPECT_FLOAT_EQ(0.5f, sampleAt(source->getBuffer(), f, 1));
    }
    mvr::core::MonitoringAudioDestinationNode cue(nullptr, 2);
    // A cue destination counts as monitoring as soon as it has a source; no chunk has to be
    // processed first.
    EXPECT_FALSE(cue.isMonitoring());
    rootnodetest::addSource(cue, &leftOnly, 0);
    EXPECT_TRUE(cue.isMonitoring());
}

// ---- the root node's output stage ----

TEST(AudioRoutingRootNodeTest, ATestRenderingHearsTheMonitoringRouterOnTheFirstTwoOutputs) {
    // The document and the signal are the same in both runs. The test rendering flag is the one
    // thing that differs, so the difference in output comes from it.
    for (bool testRendering : {false, true}) {
        SCOPED_TRACE(testRendering ? "test rendering" : "playing");
        // Four outputs, so that there are some beyond the first two on which an unwanted signal
        // could show up.
        base::core::SmartPtr<rootnodetest::RecordingDevice> device(new rootnodetest::RecordingDevice(4));
        rootnodetest::TestEngine engine(device.get(), FRAMES);
        auto document = rootnodetest::newDocument(false);
        auto router = componenttest::make<mvr::core::MonitoringRouter>(mvr::core::MonitoringRouterClass::getInstance());
        auto destination = componenttest::make<mvr::core::MonitoringRouterAudioDestination>(
                mvr::core::MonitoringRouterAudioDestinationClass::getInstance());
        destination->doSetAudioBusType(AudioBusType::STEREO);
        auto send = componenttest::make<mvr::core::SendAudioSource>(mvr::core::SendAudioSourceClass::getInstance());
        send->doSetAudioBusType(AudioBusType::STEREO);
        auto* routerClass = mvr::core::MonitoringRouterClass::getInstance();
        // The router needs both members before its node can be made, and root->init() below is
        // where the router's node has to exist.
        routerClass->getDestinationRelationshipDefinition()->initValue(router.get(), destination.get());
        routerClass->getSourceToPullRelationshipDefinition()->initValue(router.get(), send.get());
        // The member is looked up by name and comes back as a general property definition. The
        // cast gives access to initValue for a relationship, so the name has to belong to a
        // one-to-one relationship.
        static_cast<pindra::core::OneToOneRelationshipDefinition*>(
                mvr::core::MavroDocumentClass::getInstance()->getPropertyDefinition(
                        base::core::String("monitoring_router")))
                ->initValue(document.get(), router.get());
        std::unique_ptr<mvr::core::MavroDocumentNode> root(new mvr::core::MavroDocumentNode(document.get()));
        root->init();
        ASSERT_NE(nullptr, root->getMonitoringRouter());
        ConstantSource cue({0.25f, -0.75f});
        // The signal is fed into the router's destination and not into a hardware output, so it
        // can reach the device by no way other than the router.
        rootnodetest::addSource(*root->getMonitoringRouter()->getDestination(), &cue, 0);
        if (testRendering)
            root->setIsTestRendering();
        engine.context()->setLen(FRAMES);
        root->processf(engine.context());
        // In normal playing the router is heard through a hardware output that pulls it. This
        // document has none, so the device must not be called at all, and the checks on its
        // samples are skipped.
        if (!testRendering) {
            EXPECT_EQ(0, device->calls) << "no hardware output routes the router";
            continue;
        }
        std::vector<float> const left = device->only(0);
        std::vector<float> const right = device->only(1);
        // The sizes are checked first, because the lines below read the last and the first sample.
        ASSERT_EQ(FRAMES, left.size());
        ASSERT_EQ(FRAMES, right.size());
        // The two sides have different values, so exchanged channels would fail. One side is
        // checked at the end of the chunk and the other at its start.
        EXPECT_FLOAT_EQ(0.25f, left[FRAMES - 1]);
        EXPECT_FLOAT_EQ(-0.75f, right[0]);
        // The third output has to get nothing, so the router's stereo signal is not repeated on
        // it.
        EXPECT_EQ(0u, device->pushCount(2));
    }
}

} // namespace
