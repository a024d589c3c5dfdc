// Note routing: the note source, routing component and routing preset classes as the wire knows them,
// their hooks and node messages, the merging of note destination buses, the live note inputs, the
// note-to-MIDI output at the MIDI sender queue, and the routing components' nodes.
#include "model-gen/mavro_core/AnalysisAtomClass.h"
#include "model-gen/mavro_core/AudioDestinationPresetClass.h"
#include "model-gen/mavro_core/AudioInRoutingComponentClass.h"
#include "model-gen/mavro_core/AudioOutRoutingComponentClass.h"
#include "model-gen/mavro_core/AudioSidechainRoutingComponentClass.h"
#include "model-gen/mavro_core/ComputerKeyboardSourceClass.h"
#include "model-gen/mavro_core/ControlScriptNoteSourceClass.h"
#include "model-gen/mavro_core/DestinationRoutingComponentClass.h"
#include "model-gen/mavro_core/DeviceAudioSourceInDocumentPresetClass.h"
#include "model-gen/mavro_core/DeviceChainNoteSourceClass.h"
#include "model-gen/mavro_core/DeviceNoteSourceClass.h"
#include "model-gen/mavro_core/DeviceNoteSourceInDocumentPresetClass.h"
#include "model-gen/mavro_core/DirectMidiNoteSourceClass.h"
#include "model-gen/mavro_core/EngineAnalysisHelperClass.h"
#include "model-gen/mavro_core/EngineDeviceMidiNoteDestinationClass.h"
#include "model-gen/mavro_core/EngineDeviceNoteSourceClass.h"
#include "model-gen/mavro_core/EngineSharedMemoryHelperClass.h"
#include "model-gen/mavro_core/MidiOutRoutingComponentClass.h"
#include "model-gen/mavro_core/MonitoringRouterAudioDestinationPresetClass.h"
#include "model-gen/mavro_core/NoteLatchComponentClass.h"
#include "model-gen/mavro_core/NoteLedAtomClass.h"
#include "model-gen/mavro_core/NoteSidechainRoutingComponentClass.h"
#include "model-gen/mavro_core/NoteSourceArpeggiatorComponentClass.h"
#include "model-gen/mavro_core/NoteSourceArpeggiatorMode.h"
#include "model-gen/mavro_core/OmniNoteSourceClass.h"
#include "model-gen/mavro_core/OmniNoteSourcePresetClass.h"
#include "model-gen/mavro_core/OnscreenKeyboardSourceClass.h"
#include "model-gen/mavro_core/PluginAudioSidechainRoutingComponentClass.h"
#include "model-gen/mavro_core/SelectableNoteSourceClass.h"
#include "model-gen/mavro_core/SourceRoutingComponentClass.h"
#include "model-gen/mavro_core/TrackAudioDestinationPresetClass.h"
#include "model-gen/mavro_core/TrackNoteDestinationClass.h"
#include "model-gen/mavro_core/TrackNoteSourceClass.h"
#include "model-gen/mavro_core/TrackNoteSourcePresetClass.h"
#include "model-gen/mavro_core/TrackNoteSourceWithCompensationDelayClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/DocumentRootNodeTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "model-gen/test/SharedMemoryApplication.h"
#include "pindra/client/ClientUser.h"
#include "pindra/client/test/ReplicaClient.h"
#include "pindra/core/MissingPropertyException.h"
#include "pindra/core/OneToOneRelationshipDefinition.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/ValueOutOfRangeException.h"
#include "pindra/protocol/ProtocolModel.h"
#include "pindra/protocol/ProtocolReductionBuffer.h"
#include "pindra/test/ScriptedObjectInput.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/midiserver/LiveNoteQueues.h"
#include "src/main/cpp/midiserver/MidiProvider.h"
#include "src/main/cpp/midiserver/MidiProviderMessage.h"
#include "src/main/cpp/test/MidiProviderTestSupport.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/analysis/NoteLedAtom.h"
#include "src/main/model-cpp/analysis/NoteLedAtomNode.h"
#include "src/main/model-cpp/document/MavroDocumentNode.h"
#include "src/main/model-cpp/midi/NoteLatchComponent.h"
#include "src/main/model-cpp/midi/NoteLatchComponentNode.h"
#include "src/main/model-cpp/requests/CompositeRequest.h"
#include "src/main/model-cpp/requests/Int32ValueChangeRequest.h"
#include "src/main/model-cpp/routing/ComputerKeyboardSource.h"
#include "src/main/model-cpp/routing/ControlScriptNoteSource.h"
#include "src/main/model-cpp/routing/LiveNoteSourceNodes.h"
#include "src/main/model-cpp/routing/MidiOutRoutingComponent.h"
#include "src/main/model-cpp/routing/NoteRoutingNodes.h"
#include "src/main/model-cpp/routing/NoteSourceArpeggiatorComponent.h"
#include "src/main/model-cpp/routing/OmniNoteSource.h"
#include "src/main/model-cpp/routing/OnscreenKeyboardSource.h"
#include "src/main/model-cpp/routing/RoutingComponentNodes.h"
#include "src/main/model-cpp/routing/RoutingZones.h"
#include "src/main/model-cpp/routing/SelectableNoteSource.h"
#include "src/main/model-cpp/routing/SelectorNodes.h"
#include "src/main/model-cpp/routing/SourceRoutingComponent.h"
#include "src/main/model-cpp/routing/TrackNoteDestination.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using base::core::SmartPtr;
using base::core::String;
using engine::NoteEvent;
using pindra::io::ClassIdentifier;
using pindra::io::PropertyIdentifier;
using pindra::test::ScriptedObjectInput;
using pindra::test::Token;

// Chunk length in samples for the contexts made here. Event times in these tests stay below it,
// and the pressure ramp test depends on the exact value: a 99-sample ramp does not fit into one
// chunk of 64.
constexpr unsigned FRAMES = 64;

// Sets length and sample rate and nothing else. The MIDI output tests that expect a timestamp of 0
// depend on block time and device offset staying at their initial values; the timestamp test sets
// both itself.
engine::Context chunk(double sampleRate = 48000) {
    engine::Context context;
    context.setLen(FRAMES);
    context.setSampleRate(sampleRate);
    return context;
}

// Takes the time in whole samples and stores it with eight fractional bits, so sample 16 becomes
// 4096. The value doubles as velocity for note events and as ramp target for expression events;
// ramp is the transition length in samples, 0 when there is none.
NoteEvent note(int type, int time, int key, float value = 0.5f, int channel = 0, int ramp = 0) {
    NoteEvent event;
    event.time = time * 256;
    event.type = type;
    event.key = key;
    event.channel = channel;
    event.transition.value = value;
    event.transition.transitionTimeInSamples = ramp;
    return event;
}

// A note source whose outport the test fills.
struct FedSource {
    // The node has no model object and is told to read this struct's own port. It keeps the port's
    // address, so a FedSource must stay where it was built: a copy's node would still read the
    // port of the first one.
    explicit FedSource(int8_t channel = 0) : node(nullptr, channel, 0) { node.setNotePortToUse(&port); }
    // Replaces the port's content with these events, in the order given. Nothing empties the port
    // after a chunk, so a test that processes again must feed an empty list first, or the same
    // events are read a second time.
    void feed(std::vector<NoteEvent> const& events) {
        auto* buffer = mvr::core::noteBufferOf(&port);
        buffer->clear();
        for (NoteEvent const& e : events)
            buffer->addEvent(e);
    }
    // Declared before the node so that it is built first and destroyed last; the node holds a
    // pointer to it. It has room for 32 events.
    engine::EventOutport port{mvr::core::NOTE_EVENT_PORT_TYPE, 32};
    mvr::core::SelectableNoteSourceNode node;
};

// Renders each event as type@sample:channel/key and its value, separated by spaces. A note-on
// (type 0) for key 62 at sample 5 on channel 0 with value 0.5 reads "0@5:0/62 v0.50"; a note-off
// starts with 1. An empty buffer gives an empty string.
std::string describe(mvr::core::NoteEventBuffer const& events) {
    std::string out;
    for (unsigned i = 0; i < events.getCount(); ++i) {
        NoteEvent const& e = *events.getEvent(i);
        char line[64];
        // The shift drops the eight fractional bits that note() added. Two decimals keep float
        // rounding out of the comparison: a velocity byte of 64 arrives as 64/127, about 0.504,
        // and still prints as 0.50.
        std::snprintf(line, sizeof line, "%s%d@%d:%d/%d v%.2f", out.empty() ? "" : " ", e.type, e.time >> 8, e.channel,
                      e.key, double(e.transition.value));
        out += line;
    }
    return out;
}

// The factory hands over a raw pointer, which the result owns. Used as a temporary in a call to
// onMessage, the arguments live until that call has returned.
std::unique_ptr<engine::Arguments> intArgs(int value) {
    return std::unique_ptr<engine::Arguments>(engine::Arguments::createWithInt(value));
}

// The short messages waiting on the MIDI sender queue, as (port, packed message, time); other records
// (port openings and closings) are left out. Every record is freed.
struct Sent {
    int32_t port;
    // Status in the lowest byte, then the two data bytes: 0x403C90 is a note-on (0x90) on channel
    // 0, key 60 (0x3C), velocity 64 (0x40).
    int32_t message;
    int64_t time;
    // Lets whole vectors of sent messages be compared with one expectation, which checks count and
    // order as well as content.
    bool operator==(Sent const& o) const { return port == o.port && message == o.message && time == o.time; }
};
// Used by the test framework to print a failed comparison. The message is shown in hex because its
// bytes are separate fields; the stream goes back to decimal before the time, which would
// otherwise come out in hex too.
std::ostream& operator<<(std::ostream& out, Sent const& s) {
    return out << "{" << s.port << ", 0x" << std::hex << s.message << std::dec << ", " << s.time << "}";
}
// Empties the process-wide sender queue, so it also serves as the clean-up between tests: records
// left behind would turn up in the next test's result.
std::vector<Sent> takeSent() {
    std::vector<Sent> sent;
    void* entry;
    while (MIDI_SENDER_QUEUE.tryPop(entry)) {
        // The queue carries untyped pointers, and whoever pops a record owns it. Records of other
        // kinds are skipped in the result but still go through the release below.
        auto* record = static_cast<MidiProviderMessage*>(entry);
        if (record->type == MidiProviderMessage::SEND_SHORT)
            sent.push_back({record->port, record->value, record->time});
        // The record's data is released separately and has to go before the record itself, since
        // the call needs a live record.
        record->releaseData();
        delete record;
    }
    return sent;
}

// ---- member tables ----

TEST(NoteRoutingModelTest, MemberTablesFollowTheWire) {
    struct Case {
        pindra::core::ClassDefinition* definition;
        char const* name;
        int32_t id;
        bool isAbstract;
        // Each entry is the member's id and name. Only the tail is given, so members inherited
        // further up can be left out.
        std::vector<std::string> members; // the last ones, in definition order
    };
    // Must come before the table, whose initialisers already ask for the class definitions; those
    // need the registered model.
    modeltest::registeredModel();
    Case const cases[] = {
        {mvr::core::SelectableNoteSourceClass::getInstance(),
         "selectable_note_source",
         871,
         false,
         {"656 name", "5072 midi_channel", "7230 absolute_delay_for_recording_compensation"}},
        {mvr::core::TrackNoteSourceClass::getInstance(),
         "track_note_source",
         1328,
         false,
         {"656 name", "5072 midi_channel", "7230 absolute_delay_for_recording_compensation"}},
        {mvr::core::TrackNoteSourceWithCompensationDelayClass::getInstance(),
         "track_note_source_with_compensation_delay",
         1733,
         false,
         {"5072 midi_channel", "7230 absolute_delay_for_recording_compensation"}},
        {mvr::core::EngineDeviceNoteSourceClass::getInstance(),
         "engine_device_note_source",
         1380,
         false,
         {"5072 midi_channel", "7230 absolute_delay_for_recording_compensation"}},
        {mvr::core::DeviceChainNoteSourceClass::getInstance(),
         "device_chain_note_source",
         1555,
         false,
         {"7230 absolute_delay_for_recording_compensation", "5188 engine_source", "5189 device_item_reference"}},
        {mvr::core::DirectMidiNoteSourceClass::getInstance(),
         "direct_midi_note_source",
         2053,
         false,
         {"656 name", "7439 midi_device_name", "7059 midi_device_index"}},
        {mvr::core::OmniNoteSourceClass::getInstance(), "omni_note_source", 490, false, {"656 name", "10297 note_led"}},
        {mvr::core::ComputerKeyboardSourceClass::getInstance(),
         "computer_keyboard_source",
         489,
         false,
         {"656 name", "10298 note_led"}},
        {mvr::core::OnscreenKeyboardSourceClass::getInstance(),
         "onscreen_keyboard_source",
         1544,
         false,
         {"656 name", "10299 note_led"}},
        {mvr::core::ControlScriptNoteSourceClass::getInstance(),
         "control_script_note_source",
         205,
         false,
         {"656 name", "4294 control_surface_note_input_id", "10301 note_led", "10696 note_latch", "10604 arpeggiator",
          "10624 include_in_all_inputs"}},
        {mvr::core::NoteSourceArpeggiatorComponentClass::getInstance(),
         "note_source_arpeggiator_component",
         3497,
         false,
         {"10605 enabled", "10688 is_free_running", "10689 mode", "10690 octaves", "10607 shuffle", "10606 rate",
          "10609 gate_length", "10611 use_pressure_to_velocity", "10868 request_release_notes"}},
        {mvr::core::SourceRoutingComponentClass::getInstance(),
         "source_routing_component",
         867,
         true,
         {"4312 source", "10083 has_source"}},
        {mvr::core::AudioInRoutingComponentClass::getInstance(),
         "audio_in_routing_component",
         859,
         false,
         {"4312 source", "10083 has_source"}},
        {mvr::core::NoteSidechainRoutingComponentClass::getInstance(),
         "note_sidechain_routing_component",
         860,
         false,
         {"4312 source", "10083 has_source"}},
        {mvr::core::AudioSidechainRoutingComponentClass::getInstance(),
         "audio_sidechain_routing_component",
         857,
         false,
         {"4312 source", "10083 has_source"}},
        {mvr::core::PluginAudioSidechainRoutingComponentClass::getInstance(),
         "plugin_audio_sidechain_routing_component",
         3407,
         false,
         {"4312 source", "10083 has_source"}},
        {mvr::core::DestinationRoutingComponentClass::getInstance(),
         "destination_routing_component",
         868,
         true,
         {"4313 destination", "4321 source_to_pull"}},
        {mvr::core::AudioOutRoutingComponentClass::getInstance(),
         "audio_out_routing_component",
         858,
         false,
         {"4313 destination", "4321 source_to_pull"}},
        {mvr::core::MidiOutRoutingComponentClass::getInstance(),
         "midi_out_routing_component",
         863,
         false,
         {"4313 destination", "4321 source_to_pull"}},
        {mvr::core::TrackNoteSourcePresetClass::getInstance(),
         "track_note_source_preset",
         1427,
         false,
         {"5245 track_UUID"}},
        {mvr::core::DeviceAudioSourceInDocumentPresetClass::getInstance(),
         "device_audio_source_in_document_preset",
         1401,
         false,
         {"4497 audio_bus_type", "5202 top_level_device", "5190 path_to_source_in_device"}},
        {mvr::core::DeviceNoteSourceInDocumentPresetClass::getInstance(),
         "device_note_source_in_document_preset",
         1552,
         false,
         {"5656 top_level_device", "5657 path_to_source_in_device"}},
        {mvr::core::AudioDestinationPresetClass::getInstance(),
         "audio_destination_preset",
         1064,
         true,
         {"4494 audio_bus_type"}},
        {mvr::core::TrackAudioDestinationPresetClass::getInstance(),
         "track_audio_destination_preset",
         1065,
         false,
         {"4494 audio_bus_type", "4495 track_UUID"}},
        {mvr::core::MonitoringRouterAudioDestinationPresetClass::getInstance(),
         "monitoring_router_audio_destination_preset",
         1249,
         false,
         {"4494 audio_bus_type"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.name, modeltest::text(c.definition->getName()));
        EXPECT_EQ(c.id, c.definition->getId());
        EXPECT_EQ(c.isAbstract, c.definition->isAbstract());
        std::vector<std::string> const all = modeltest::memberList(c.definition);
        // Guards the next line, which steps back from the end by the number of expected members
        // and would start before the beginning if the class had fewer.
        ASSERT_GE(all.size(), c.members.size());
        // Compares the last members with the expected ones, order included. For the source with
        // compensation delay, two expected entries are held against the last two of its list, so a
        // member added at the end of a class fails here.
        EXPECT_EQ(c.members, std::vector<std::string>(all.end() - std::ptrdiff_t(c.members.size()), all.end()));
    }
    // An omni preset carries nothing but its object id.
    EXPECT_EQ(1u, modeltest::memberList(mvr::core::OmniNoteSourcePresetClass::getInstance()).size());
}

// All three classes answer to the same property name and id, yet the two concrete components allow
// a more specific target class than their abstract base. A lookup by id alone therefore does not
// tell which kind of source is accepted.
TEST(NoteRoutingModelTest, TheSourceToPullIsNarrowedByTheComponent) {
    modeltest::registeredModel();
    struct Case {
        pindra::core::ClassDefinition* definition;
        char const* target;
    } const cases[] = {
        {mvr::core::AudioOutRoutingComponentClass::getInstance(), "selectable_audio_source"},
        {mvr::core::MidiOutRoutingComponentClass::getInstance(), "selectable_note_source"},
        {mvr::core::DestinationRoutingComponentClass::getInstance(), "source_io_bus"},
    };
    for (auto const& c : cases) {
        // The cast gives null both when the class has no such property and when the property is
        // not a relationship; the assertion that follows covers both before the pointer is used.
        auto* relationship = dynamic_cast<pindra::core::RelationshipDefinition*>(
            c.definition->getPropertyDefinition(String("source_to_pull")));
        ASSERT_NE(nullptr, relationship) << c.target;
        EXPECT_EQ(4321, relationship->getId());
        EXPECT_EQ(c.target, modeltest::text(relationship->getToClass()->getName()));
    }
}

// Appends one complete integer property to a scripted object: the header with name, id and type,
// the value, then the end marker. It has to be called between the object's begin and end tokens,
// as the reader takes the tokens in order.
void int32Property(ScriptedObjectInput& in, char const* name, int32_t id, int32_t value) {
    in.property(PropertyIdentifier(String(name), id), &pindra::io::gInt32).add(Token::number(Token::INT32, value));
    in.add(Token::of(Token::PROPERTY_END));
}

TEST(NoteRoutingModelTest, AChannelPastFifteenFailsTheReadAndPresetsNeedTheirIdentity) {
    pindra::core::Model* model = modeltest::registeredModel();
    // The two sides of the upper limit: 15 is the last of the sixteen channels and reads normally,
    // 16 is the first to be refused. The refusal is an exception from the read itself, not a value
    // clamped to 15.
    for (int32_t channel : {15, 16}) {
        ScriptedObjectInput in;
        in.add(Token::objectBegin(ClassIdentifier(1328)));
        int32Property(in, "midi_channel", 5072, channel);
        in.add(Token::of(Token::OBJECT_END));
        if (channel == 15)
            EXPECT_NO_THROW(model->readObject(&in, pindra::core::ReadOptions::ALL_PROPERTIES));
        else
            EXPECT_THROW(model->readObject(&in, pindra::core::ReadOptions::ALL_PROPERTIES),
                         pindra::core::ValueOutOfRangeException);
    }
    // Without "track_UUID" or "top_level_device" a preset fails as missing.
    for (int32_t classId : {1427, 1065, 1401, 1552}) {
        SCOPED_TRACE(classId);
        ScriptedObjectInput in;
        // The object ends right after it begins, so no property is given. These four classes have
        // a required member and reject the object as a whole instead of filling in a default.
        in.add(Token::objectBegin(ClassIdentifier(classId)));
        in.add(Token::of(Token::OBJECT_END));
        EXPECT_THROW(model->readObject(&in), pindra::core::MissingPropertyException);
    }
}

TEST(NoteRoutingModelTest, ANewArpeggiatorAndScriptSourceHoldTheDefaults) {
    modeltest::registeredModel(); // before the first class definition is asked for
    auto arp = modeltest::withDefaults<mvr::core::NoteSourceArpeggiatorComponent>(
        mvr::core::NoteSourceArpeggiatorComponentClass::getInstance());
    ASSERT_TRUE(arp);
    EXPECT_FALSE(arp->getEnabled());
    EXPECT_FALSE(arp->getIsFreeRunning());
    // Asserted rather than expected because the next line calls a method on the mode.
    ASSERT_NE(nullptr, arp->getMode());
    EXPECT_EQ("up", modeltest::text(arp->getMode()->getName()));
    EXPECT_EQ(1, arp->getOctaves());
    EXPECT_TRUE(arp->getShuffle());
    // An exact comparison works here and for the gate length since 0.25 and 0.5 have exact binary
    // representations.
    EXPECT_EQ(0.25, arp->getRate());
    EXPECT_EQ(0.5, arp->getGateLength());
    EXPECT_TRUE(arp->getUsePressureToVelocity());
    auto script = modeltest::withDefaults<mvr::core::ControlScriptNoteSource>(
        mvr::core::ControlScriptNoteSourceClass::getInstance());
    EXPECT_TRUE(script->getIncludeInAllInputs());
}

// ---- hooks and node messages ----

class NoteRoutingChangeTest : public componenttest::NodeChangeFixture {};

// Two ways of changing a value are told apart here. The doSet methods stand for a change from the
// application and pass it on to the node; the plain setters stand for the engine's own change and
// leave the node alone, since the engine already knows.
TEST_F(NoteRoutingChangeTest, HooksSendEvenUnchangedValuesAndEngineChangesSendNone) {
    auto source =
        componenttest::make<mvr::core::SelectableNoteSource>(mvr::core::SelectableNoteSourceClass::getInstance());
    // The call returns a raw pointer that the caller must delete, hence the unique_ptr. The source
    // keeps its link to the node, which is how later changes on the source find it.
    std::unique_ptr<mvr::core::EngineObjectNode> owned(source->createEngineObjectNodeHierarchy());
    auto* node = static_cast<mvr::core::SelectableNoteSourceNode*>(owned.get());
    // Runs the changes through the fixture; by the time it returns, the messages they caused have
    // been handled, so the node can be checked directly.
    change([&] {
        source->doSetMidiChannel(5);
        source->doSetAbsoluteDelayForRecordingCompensation(40);
    });
    EXPECT_EQ(5, node->getMidiChannel());
    EXPECT_EQ(40, node->getNoteRecordingLatency(0, 0));
    // The node changed on the audio side; the same values from the application reach it again.
    node->setMidiChannel(1);
    // Puts the node out of step with the model object, which still holds 5 and 40. If the hooks
    // compared against the model's value and skipped equal ones, the node would stay at 1 after
    // the changes below.
    node->onMessage(mvr::core::SelectableNoteSourceNode::SET_RECORDING_DELAY, intArgs(1).get());
    change([&] {
        source->doSetMidiChannel(5);
        source->doSetAbsoluteDelayForRecordingCompensation(40);
    });
    EXPECT_EQ(5, node->getMidiChannel());
    EXPECT_EQ(40, node->getRecordingDelay());
    // A channel past the 16-channel mask is refused before it is stored or sent.
    change([&] { source->doSetMidiChannel(16); });
    // Both sides keep the previous channel. Storing 16 in the model while the node refused it
    // would leave the two disagreeing.
    EXPECT_EQ(5, source->getMidiChannel());
    EXPECT_EQ(5, node->getMidiChannel());
    // The engine's own change goes to the application only.
    change([&] { source->setMidiChannel(9); });
    EXPECT_EQ(9, source->getMidiChannel());
    EXPECT_EQ(5, node->getMidiChannel());

    auto script =
        componenttest::make<mvr::core::ControlScriptNoteSource>(mvr::core::ControlScriptNoteSourceClass::getInstance());
    std::unique_ptr<mvr::core::EngineObjectNode> scriptOwned(script->createEngineObjectNodeHierarchy());
    auto* scriptNode = static_cast<mvr::core::ControlScriptNoteSourceNode*>(scriptOwned.get());
    change([&] { script->doSetIncludeInAllInputs(false); });
    EXPECT_FALSE(scriptNode->includesInAllInputs());
    // Message 0 carries the flag as a bool. Sent straight to the node, it flips the node to true
    // while the model object still says false, so the following change is one the model sees as no
    // change at all.
    scriptNode->onMessage(0, std::unique_ptr<engine::Arguments>(engine::Arguments::createWithBool(true)).get());
    change([&] { script->doSetIncludeInAllInputs(false); });
    EXPECT_FALSE(scriptNode->includesInAllInputs()) << "message 0 also for an unchanged flag";

    // The component is created through the note sidechain's class because the source routing
    // component's own class is abstract; the base type is enough to use the flag.
    auto sidechain = componenttest::make<mvr::core::SourceRoutingComponent>(
        mvr::core::NoteSidechainRoutingComponentClass::getInstance());
    ASSERT_TRUE(sidechain);
    std::unique_ptr<mvr::core::EngineObjectNode> sidechainOwned(sidechain->createEngineObjectNodeHierarchy());
    auto* sidechainNode = static_cast<mvr::core::SourceRoutingComponentNode*>(sidechainOwned.get());
    EXPECT_FALSE(sidechainNode->hasSource());
    sidechainNode->onMessage(0, std::unique_ptr<engine::Arguments>(engine::Arguments::createWithBool(true)).get());
    change([&] { sidechain->doSetHasSource(false); });
    EXPECT_FALSE(sidechainNode->hasSource()) << "message 0 also for an unchanged flag";
    // The engine's setter again: the flag changes on the model object for the application to see,
    // and the node keeps its old answer.
    change([&] { sidechain->setHasSource(true); });
    EXPECT_FALSE(sidechainNode->hasSource());
    EXPECT_TRUE(sidechain->getHasSource());
}

// An arpeggiator whose node writes down the messages it gets.
class RecordingArpeggiatorNode : public mvr::core::NoteSourceArpeggiatorNode {
public:
    using NoteSourceArpeggiatorNode::NoteSourceArpeggiatorNode;
    // Notes the message number, then lets the real node handle it, so a test can check both the
    // order of messages and the settings they lead to.
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        messages.push_back(message);
        NoteSourceArpeggiatorNode::onMessage(message, arguments);
    }
    std::vector<unsigned int> messages;
};
class RecordingArpeggiator : public mvr::core::NoteSourceArpeggiatorComponent {
public:
    // Has the base class build its ordinary node and makes the recording node from that node's
    // settings. This way the translation from model properties to settings remains the real one
    // and is covered by the test.
    mvr::core::EngineObjectNode* doCreateNode() override {
        auto* base = static_cast<mvr::core::NoteSourceArpeggiatorNode*>(NoteSourceArpeggiatorComponent::doCreateNode());
        // The recording node must be built before base is deleted, because the settings are read
        // out of base.
        auto* node = new RecordingArpeggiatorNode(this, base->getSettings());
        delete base;
        return node;
    }
};

TEST_F(NoteRoutingChangeTest, TheArpeggiatorForwardsEverySettingButFreeRunning) {
    // Created with new, since allocating through the class definition would give the plain
    // component and not this subclass. The after-allocation step and the default values therefore
    // have to be done by hand here.
    SmartPtr<RecordingArpeggiator> arp(new RecordingArpeggiator);
    arp->afterAllocation();
    for (pindra::core::PropertyDefinition* property :
         mvr::core::NoteSourceArpeggiatorComponentClass::getInstance()->getPropertyDefinitions())
        property->initWithDefaultInitialValue(arp.get());
    // Settings the document holds before the node exists are the node's from the start.
    arp->doSetMode(mvr::core::NoteSourceArpeggiatorMode::DOWN);
    arp->doSetUsePressureToVelocity(false);
    arp->doSetOctaves(3);
    std::unique_ptr<mvr::core::EngineObjectNode> owned(arp->createEngineObjectNodeHierarchy());
    auto* node = static_cast<RecordingArpeggiatorNode*>(owned.get());
    // The node receives the mode as a number: DOWN arrives as 4, and PINKY_DOWN further down as
    // 16. These numbers are what the node works with, so changing the mapping changes which
    // pattern is played.
    EXPECT_EQ(4, node->getSettings().mode);
    EXPECT_FALSE(node->getSettings().usePressureToVelocity);
    EXPECT_EQ(3, node->getSettings().octaves);

    change([&] {
        arp->doSetMode(mvr::core::NoteSourceArpeggiatorMode::PINKY_DOWN);
        arp->doSetEnabled(true);
        arp->doSetRate(0.5);
        arp->doSetShuffle(false);
        arp->doSetGateLength(0.75);
        arp->doSetUsePressureToVelocity(true);
        arp->doSetOctaves(-2);
        arp->doSetIsFreeRunning(true);
        arp->requestReleaseNotes();
    });
    // The whole list is compared. It follows the order of the calls: mode 4, enabled 0, rate 1,
    // shuffle 2, gate length 3, pressure-to-velocity 5, octaves 6, release 7. It also shows that
    // the settings made before the node existed were not sent again as messages.
    EXPECT_EQ((std::vector<unsigned int>{4, 0, 1, 2, 3, 5, 6, 7}), node->messages) << "nothing for free running";
    auto const& s = node->getSettings();
    EXPECT_EQ(16, s.mode);
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(0.5, s.rate);
    EXPECT_FALSE(s.shuffle);
    EXPECT_EQ(0.75, s.gateLength);
    EXPECT_TRUE(s.usePressureToVelocity);
    EXPECT_EQ(-2, s.octaves);
    // The property is still stored on the model object, only the node hears nothing of it.
    EXPECT_TRUE(arp->getIsFreeRunning());
}

class NoteReplicaClient : public clienttest::ReplicaClient {
public:
    using clienttest::ReplicaClient::ReplicaClient;
    // Makes an object built in memory the client's replica directly, so that changes to it are
    // collected as requests for the other side.
    void install(pindra::core::ModelObject* root) {
        installReplica(root, new pindra::client::ClientUser(String("engine"), 3, this));
    }
};

// The counterpart of the hook test: it looks at what an engine-side change puts on the wire, which
// must be a single value update naming the object, the property and the new value.
TEST(NoteRoutingModelTest, AnEngineChannelChangeIsOneUpdateForTheApplication) {
    pindra::protocol::ProtocolModel::getInstance();
    pindra::core::Model* model = modeltest::registeredModel();
    // The object gets the id 21, which the update has to carry so that the receiver can find it.
    auto source = modeltest::withDefaults<mvr::core::SelectableNoteSource>(
        mvr::core::SelectableNoteSourceClass::getInstance(), 21);
    SmartPtr<NoteReplicaClient> client(new NoteReplicaClient(model));
    client->install(source.get());
    SmartPtr<pindra::core::ModelObject> sent;
    // The change and the emptying of the buffer run in one call on the manager thread, so the
    // request is collected right after the change that produced it.
    client->onManagerThread([&] {
        source->setMidiChannel(9);
        sent = client->getReductionBuffer()->empty(nullptr);
    });
    pindra::core::ModelObject* request = sent.get();
    // The buffer may hand out the update bare or wrapped in a composite. A wrapper is accepted
    // only if it holds exactly one request; a second one would mean that the change was reported
    // twice or caused another.
    if (auto* composite = dynamic_cast<pindra::protocol::CompositeRequest*>(request)) {
        ASSERT_EQ(1u, composite->getRequestCount());
        request = composite->getRequestAt(0);
    }
    auto* update = dynamic_cast<pindra::protocol::Int32ValueChangeRequest*>(request);
    ASSERT_NE(nullptr, update);
    EXPECT_EQ(21, update->getObjectId());
    EXPECT_EQ(5072, update->getPropertyId());
    EXPECT_EQ(9, update->getValue());
    EXPECT_EQ(9, source->getMidiChannel());
    client->stop();
}

// ---- note destination buses ----

TEST(NoteDestinationNodeTest, MergedStreamsAreInTimeOrderAndEqualTimesKeepSourceOrder) {
    mvr::core::NoteDestinationNode bus(nullptr);
    FedSource a, b;
    // The order of these two calls decides ties. Both sources play a note at sample 20, and key 61
    // from the first source comes out before key 63 from the second, although all earlier times
    // are sorted across sources.
    bus.addInitialSource(&a.node);
    bus.addInitialSource(&b.node);
    a.feed({note(NoteEvent::NOTE_ON, 10, 60), note(NoteEvent::NOTE_ON, 20, 61)});
    b.feed({note(NoteEvent::NOTE_ON, 5, 62), note(NoteEvent::NOTE_ON, 20, 63)});
    engine::Context const context = chunk();
    bus.processf(&context);
    EXPECT_EQ("0@5:0/62 v0.50 0@10:0/60 v0.50 0@20:0/61 v0.50 0@20:0/63 v0.50",
              describe(*mvr::core::noteBufferOf(bus.getBusOutport())));
}

// A removed source can no longer send its note-offs, so the bus has to keep track of what is
// sounding and end those notes itself. The release waits for the next chunk, as the removal is a
// message and produces no output of its own.
TEST(NoteDestinationNodeTest, RemovingASourceEndsTheNotesItLeftSoundingAtTheNextChunk) {
    engine::Context const context = chunk();
    {
        // The only source goes while its note is held.
        mvr::core::NoteDestinationNode bus(nullptr);
        FedSource a;
        bus.addInitialSource(&a.node);
        a.feed({note(NoteEvent::NOTE_ON, 3, 60, 0.8f, 2)});
        bus.processf(&context);
        std::unique_ptr<engine::Arguments> remove(engine::Arguments::createWithInt(0));
        remove->addNodePointer(&a.node);
        bus.onMessage(mvr::core::DestinationIoBusNode::REMOVE_SOURCE, remove.get());
        bus.processf(&context);
        // The release is at sample 0, on the note's own channel 2, and carries the neutral value
        // 0.5 instead of the note-on's 0.8. The source's port still holds the note-on, but it is
        // no longer read.
        EXPECT_EQ("1@0:2/60 v0.50", describe(*mvr::core::noteBufferOf(bus.getBusOutport())));
        bus.processf(&context);
        // The release is sent once; a further chunk with no sources stays empty.
        EXPECT_EQ("", describe(*mvr::core::noteBufferOf(bus.getBusOutport())));
    }
    {
        // One of three sources goes: its notes end at once, those another source holds stay.
        mvr::core::NoteDestinationNode bus(nullptr);
        FedSource a, b, c;
        bus.addInitialSource(&a.node);
        bus.addInitialSource(&b.node);
        bus.addInitialSource(&c.node);
        a.feed({note(NoteEvent::NOTE_ON, 0, 60), note(NoteEvent::NOTE_ON, 0, 64)});
        b.feed({note(NoteEvent::NOTE_ON, 1, 64)});
        c.feed({note(NoteEvent::NOTE_ON, 2, 67)});
        bus.processf(&context);
        // Without this the three ports would still hold their note-ons, and the next chunk would
        // start the notes of the remaining sources again.
        for (FedSource* s : {&a, &b, &c})
            s->feed({});
        c.feed({note(NoteEvent::NOTE_OFF, 7, 67)});
        std::unique_ptr<engine::Arguments> remove(engine::Arguments::createWithInt(0));
        remove->addNodePointer(&a.node);
        bus.onMessage(mvr::core::DestinationIoBusNode::REMOVE_SOURCE, remove.get());
        bus.processf(&context);
        // Key 60 was held by the removed source alone and ends at 0. Key 64 was held by two
        // sources, one of which remains, so no note-off is sent for it. Key 67 ends at 7 through
        // its source's own event, sorted in after the release.
        EXPECT_EQ("1@0:0/60 v0.50 1@7:0/67 v0.50", describe(*mvr::core::noteBufferOf(bus.getBusOutport())));
        EXPECT_TRUE(bus.getSoundingNotes().test(0, 64));
        EXPECT_FALSE(bus.getSoundingNotes().test(0, 60));
    }
}

// The device reads each channel's events directly from a source, so it has to learn which channels
// now lead elsewhere. The mask collects one bit per affected channel until it is reset.
TEST(NoteDestinationNodeTest, ADeviceDestinationMarksTheChannelsWhoseRoutingChanged) {
    mvr::core::EngineDeviceMidiNoteDestinationNode device(nullptr);
    FedSource two(2), seven(7), otherSeven(7);
    std::unique_ptr<engine::Arguments> add(engine::Arguments::createWithInt(0));
    add->addNodePointer(&two.node);
    device.onMessage(mvr::core::DestinationIoBusNode::ADD_SOURCE, add.get());
    EXPECT_EQ(1u << 2, device.getChannelChangeMask());
    // The source now knows its destination. That link lets a later channel change on the source
    // reach the device's mask, as the next step shows.
    EXPECT_EQ(&device, two.node.getRoutedDestination());
    two.node.onMessage(mvr::core::SelectableNoteSourceNode::SET_MIDI_CHANNEL, intArgs(4).get());
    // Moving from channel 2 to 4 marks both, since the old channel loses its source and the new
    // one gains it. Bit 2 was already set from adding the source, which gives 4 + 16 = 20.
    EXPECT_EQ((1u << 2) | (1u << 4), device.getChannelChangeMask());
    EXPECT_TRUE(device.hasRoutingForChannelChanged(4));
    device.resetChannelChangeMask();
    // The message is refused altogether: channel 4, which the source is on, is not marked either,
    // and the removal at the end marks bit 4, so the source is still there.
    two.node.onMessage(mvr::core::SelectableNoteSourceNode::SET_MIDI_CHANNEL, intArgs(16).get());
    EXPECT_EQ(0u, device.getChannelChangeMask()) << "a channel outside 0 to 15 marks nothing";

    device.addInitialSource(&seven.node);
    device.addInitialSource(&otherSeven.node);
    // Two sources share channel 7 and the one added first supplies the events. A channel without a
    // source gives null, so callers have to check.
    EXPECT_EQ(&seven.port, device.getEventsForChannel(7));
    EXPECT_EQ(nullptr, device.getEventsForChannel(3));
    std::unique_ptr<engine::Arguments> remove(engine::Arguments::createWithInt(0));
    remove->addNodePointer(&two.node);
    device.onMessage(mvr::core::DestinationIoBusNode::REMOVE_SOURCE, remove.get());
    // Only the removed source's channel is marked. The two sources on channel 7 left no bit, so
    // sources added as initial ones do not count as a routing change.
    EXPECT_EQ(1u << 4, device.getChannelChangeMask());
    EXPECT_EQ(nullptr, two.node.getRoutedDestination());
}

TEST_F(NoteRoutingChangeTest, ATrackNoteDestinationStartsWithItsSourcesNodes) {
    auto destination =
        componenttest::make<mvr::core::TrackNoteDestination>(mvr::core::TrackNoteDestinationClass::getInstance());
    auto source =
        componenttest::make<mvr::core::SelectableNoteSource>(mvr::core::SelectableNoteSourceClass::getInstance());
    // Added before any node exists; creating the destination's hierarchy then has to create the
    // source's node as well and hand it over as an initial source.
    destination->doAddSource(source.get(), 0);
    std::unique_ptr<mvr::core::EngineObjectNode> owned(destination->createEngineObjectNodeHierarchy());
    // The destination's node refers to its sources' nodes without owning them, so the test takes
    // this one over to free it. An output component's pulled source is different: its node goes
    // with the component.
    std::unique_ptr<mvr::core::EngineObjectNode> sourceNode(source->getNode());
    auto* node = static_cast<mvr::core::NoteDestinationNode*>(owned.get());
    ASSERT_EQ(1u, node->getSourceCount());
    EXPECT_EQ(source->getNode(), node->getSourceAt(0));
}

// ---- live inputs ----

class LiveNoteInputTest : public ::testing::Test {
protected:
    // The queues are one object for the whole process. Resetting them before and after each test
    // keeps events, dropped counts and omni flags from leaking into another test.
    void SetUp() override { mvr::core::LiveNoteQueues::get().reset(); }
    void TearDown() override { mvr::core::LiveNoteQueues::get().reset(); }
    mvr::core::LiveNoteQueues& queues() { return mvr::core::LiveNoteQueues::get(); }
};

TEST_F(LiveNoteInputTest, TheOnscreenKeyboardTakes128EventsAChunk) {
    // Queued as the application sends them, through the MIDI provider's reader: 24 note-on, 25 note-off.
    midi_test::Wire wire;
    // Alternates note-on and note-off for the same key, two hundred messages in all, which is more
    // than one chunk takes.
    for (int i = 0; i < 200; ++i)
        wire.byte(i % 2 ? 25 : 24).int32(60).float32(0.5f);
    MidiProviderConnection connection(nullptr);
    midi_test::performMessages(connection, wire);
    ASSERT_EQ(200u, queues().getOnscreenKeyboard().size());
    mvr::core::OnscreenKeyboardSourceNode node(nullptr);
    node.init();
    engine::Context const context = chunk();
    node.processf(&context);
    // The limit spreads a burst over several chunks without losing events: 128 in the first, the
    // remaining 72 in the second, none in the third. Each chunk starts from an empty output, so
    // the counts do not add up.
    EXPECT_EQ(128u, node.events().getCount());
    node.processf(&context);
    EXPECT_EQ(72u, node.events().getCount());
    node.processf(&context);
    EXPECT_EQ(0u, node.events().getCount());
}

TEST_F(LiveNoteInputTest, KeysAndChannelsFromTheApplicationAreCheckedAtTheBoundary) {
    // Keys run from 0 to 127 and channels from 0 to 15. The table has the highest valid pair and
    // then one step outside on each side, except for key and channel 0, which the accepted values
    // elsewhere cover.
    struct Case {
        NoteEvent event;
        bool accepted;
    } const cases[] = {
        {note(NoteEvent::NOTE_ON, 0, 127, 1, 15), true}, {note(NoteEvent::NOTE_ON, 0, 128), false},
        {note(NoteEvent::NOTE_OFF, 0, -1), false},       {note(NoteEvent::NOTE_ON, 0, 60, 1, 16), false},
        {note(NoteEvent::NOTE_ON, 0, 60, 1, -1), false},
    };
    for (auto const& c : cases)
        EXPECT_EQ(c.accepted, queues().queueComputerKeyboardEvent(c.event)) << c.event.key << "/" << c.event.channel;
    // Reading from the lowest byte, the status is 0x90 and the first data byte 0x80. Data bytes
    // have seven bits, so one with its top bit set makes the message invalid.
    EXPECT_FALSE(queues().queueNoteInputMessage(3, 0x8090, 0)) << "a data byte with its top bit";
    // The lowest byte is 0x3C, below 0x80, so it cannot be a status byte.
    EXPECT_FALSE(queues().queueNoteInputMessage(3, 0x403C, 0)) << "no status byte";
    EXPECT_FALSE(queues().queueNoteInputMessage(512, 0x403C90, 0)) << "no such note input";
    EXPECT_TRUE(queues().queueNoteInputMessage(3, 0x403C90, 0));
    // A full ring drops the newest event and counts it.
    uint64_t const dropped = queues().getComputerKeyboard().getDropped();
    // Starts from the current size because the accepted event from the table is still in the ring;
    // ROOM is the number of events the ring holds when full.
    for (size_t i = queues().getComputerKeyboard().size(); i < mvr::core::LiveNoteQueues::ROOM; ++i)
        ASSERT_TRUE(queues().queueComputerKeyboardEvent(note(NoteEvent::NOTE_ON, 0, 1)));
    EXPECT_FALSE(queues().queueComputerKeyboardEvent(note(NoteEvent::NOTE_ON, 0, 2)));
    EXPECT_EQ(dropped + 1, queues().getComputerKeyboard().getDropped());

    mvr::core::ComputerKeyboardSourceNode keyboard(nullptr);
    keyboard.init();
    engine::Context const context = chunk();
    keyboard.processf(&context);
    // Unlike the on-screen keyboard, this source takes the full ring in one chunk, so its event
    // buffer must have room for ROOM events.
    EXPECT_EQ(mvr::core::LiveNoteQueues::ROOM, keyboard.events().getCount());
    // The oldest event, key 127 from the table, comes first. It also confirms that the full ring
    // turned away the new event and did not overwrite an old one.
    EXPECT_EQ(127, keyboard.events().getEvent(0)->key);
    // This source's events stay readable after processing, so that the omni source can merge them,
    // and are emptied only by this call.
    keyboard.afterProcess();
    EXPECT_EQ(0u, keyboard.events().getCount());
}

TEST_F(LiveNoteInputTest, ScriptSourcesConvertTheirQueueAndJoinOmniOnlyWhenIncluded) {
    engine::Context const context = chunk();
    // Joining omni takes two things: the input is listed here and the source's own flag is set.
    // The four nodes below cover both conditions met, only the first, only the second, and no
    // input at all.
    queues().setNoteInputPartOfOmni(4, true);
    mvr::core::ControlScriptNoteSourceNode included(nullptr, 4, true);
    mvr::core::ControlScriptNoteSourceNode excluded(nullptr, 4, false);
    mvr::core::ControlScriptNoteSourceNode unlisted(nullptr, 5, true);
    mvr::core::ControlScriptNoteSourceNode none(nullptr, -1, true);
    for (auto* n : {&included, &excluded, &unlisted, &none})
        n->init();
    EXPECT_TRUE(included.shouldBePartOfOMNI());
    EXPECT_FALSE(excluded.shouldBePartOfOMNI());
    EXPECT_FALSE(unlisted.shouldBePartOfOMNI());
    EXPECT_FALSE(none.shouldBePartOfOMNI());

    ASSERT_TRUE(queues().queueNoteInputMessage(4, 0x7F3C90, 999)); // note-on 60, velocity 127
    included.processf(&context);
    auto const& events = *mvr::core::noteBufferOf(included.getNoteOutport());
    ASSERT_EQ(1u, events.getCount());
    EXPECT_EQ(NoteEvent::NOTE_ON, events.getEvent(0)->type);
    EXPECT_EQ(60, events.getEvent(0)->key);
    // The message was queued with time 999, yet the event starts at the beginning of the chunk.
    EXPECT_EQ(0, events.getEvent(0)->time) << "queued times are not used";
    // Id -1 reads no queue at all.
    for (int id = 0; id < 2; ++id)
        ASSERT_TRUE(queues().queueNoteInputMessage(id, 0x7F3C90, 0));
    // The inputs 0 and 1 each have a waiting message. A node that took id -1 for a real index
    // might drain one of them; the untouched size of input 0 shows that it does not.
    none.processf(&context);
    EXPECT_EQ(0u, mvr::core::noteBufferOf(none.getNoteOutport())->getCount());
    EXPECT_EQ(1u, queues().getNoteInput(0)->size());
}

TEST_F(LiveNoteInputTest, TheOmniSourceMergesItsBuffersByTime) {
    engine::Context const context = chunk();
    mvr::core::OmniNoteSourceNode omni(nullptr);
    omni.init();
    FedSource keyboard, script;
    keyboard.feed({note(NoteEvent::NOTE_ON, 40, 60)});
    script.feed({note(NoteEvent::NOTE_ON, 10, 62)});
    engine::EventOutport const* buffers[] = {&keyboard.port, &script.port};
    // The omni source owns no queue: the caller passes the ports to merge and how many of them to
    // read. The later event is in the first port, so the order of the result comes from the times.
    omni.processInports(&context, buffers, 2);
    EXPECT_EQ("0@10:0/62 v0.50 0@40:0/60 v0.50", describe(omni.events()));
    // The count decides, not the array, so only the first port is read. The output is rebuilt on
    // each call; key 62 from the call before is gone.
    omni.processInports(&context, buffers, 1);
    EXPECT_EQ("0@40:0/60 v0.50", describe(omni.events()));
    // With no ports the output must still be cleared, or the last merge would sound again in the
    // next chunk.
    omni.processInports(&context, buffers, 0);
    EXPECT_EQ("", describe(omni.events()));
}

TEST_F(LiveNoteInputTest, TheRootNodeRunsTheInputsAndMergesThemIntoTheOmniInput) {
    SmartPtr<rootnodetest::RecordingDevice> device(new rootnodetest::RecordingDevice(2));
    rootnodetest::TestEngine engine(device.get(), FRAMES);
    SmartPtr<mvr::core::MavroDocument> document = rootnodetest::newDocument(false);
    auto* definition = mvr::core::MavroDocumentClass::getInstance();
    struct Input {
        pindra::core::ClassDefinition* definition;
        char const* member;
    } const inputs[] = {{mvr::core::OmniNoteSourceClass::getInstance(), "MIDI_OMNI_source"},
                        {mvr::core::ComputerKeyboardSourceClass::getInstance(), "computer_keyboard_source"},
                        {mvr::core::OnscreenKeyboardSourceClass::getInstance(), "onscreen_keyboard_source"}};
    for (Input const& input : inputs) {
        // The object is made by hand, so its after-allocation step is called explicitly, and it is
        // placed in the document through the relationship's definition. The local pointer ends
        // with the loop body, after which the document's reference keeps the object alive.
        SmartPtr<pindra::core::ModelObject> object(input.definition->allocate());
        object->afterAllocation();
        static_cast<pindra::core::OneToOneRelationshipDefinition*>(
            definition->getPropertyDefinition(String(input.member)))
            ->initValue(document.get(), object.get());
    }
    // Built only after the three sources are in the document, because the root node creates its
    // input nodes from what the document holds.
    auto root = std::make_unique<mvr::core::MavroDocumentNode>(document.get());
    root->init();
    ASSERT_NE(nullptr, root->getOmniSource());
    // Inputs 2 and 5 are listed for omni, input 3 is not. Together with the flags below, only the
    // node on input 2 meets both conditions.
    queues().setNoteInputPartOfOmni(2, true);
    queues().setNoteInputPartOfOmni(5, true);
    // These nodes are created with new and handed to the root as children; the test does not
    // delete them.
    auto* joining = new mvr::core::ControlScriptNoteSourceNode(nullptr, 2, true);
    auto* apart = new mvr::core::ControlScriptNoteSourceNode(nullptr, 3, true);
    auto* excluded = new mvr::core::ControlScriptNoteSourceNode(nullptr, 5, false);
    for (auto* script : {joining, apart, excluded}) {
        script->init();
        // The current child count is used as the index, so each node goes to the end of the group.
        root->addChildNode(mvr::core::MavroDocumentNode::CONTROL_SCRIPT_NOTE_SOURCES, script,
                           root->getChildCount(mvr::core::MavroDocumentNode::CONTROL_SCRIPT_NOTE_SOURCES));
    }
    // The keyboard's event is at sample 40 while the script input's messages land at 0, so a
    // correct merge has to put the script note first although it was queued later.
    ASSERT_TRUE(queues().queueComputerKeyboardEvent(note(NoteEvent::NOTE_ON, 40, 60)));
    ASSERT_TRUE(queues().queueNoteInputMessage(2, 0x403E90, 0)); // note-on 62
    ASSERT_TRUE(queues().queueNoteInputMessage(3, 0x404090, 0)); // note-on 64, not in the omni set
    ASSERT_TRUE(queues().queueNoteInputMessage(5, 0x404190, 0)); // note-on 65, listed but not included
    engine.context()->setLen(FRAMES);
    root->processf(engine.context());
    // Only keys 62 and 60 arrive: 64 is kept out by the input list and 65 by the source's own
    // flag. Within one chunk the inputs must therefore run before the omni merge, or these notes
    // would come a chunk late.
    EXPECT_EQ("0@0:0/62 v0.50 0@40:0/60 v0.50", describe(root->getOmniSource()->events()));
    EXPECT_EQ(0u, root->getComputerKeyboardSource()->events().getCount()) << "emptied after the chunk";
    // Being left out of omni does not silence a source. Both nodes still processed their queues
    // and offer the note on their own port.
    EXPECT_EQ(1u, mvr::core::noteBufferOf(apart->getNoteOutport())->getCount());
    EXPECT_EQ(1u, mvr::core::noteBufferOf(excluded->getNoteOutport())->getCount());
}

// ---- the sources' LEDs and the script source's chain ----

// Live sources made from their model objects, each LED's record in a shared-memory block of its own that
// the application watches; the script sources' note inputs on the MIDI provider's input port 5.
class LiveNoteChainTest : public componenttest::NodeChangeFixture {
protected:
    // Blocks start at multiples of 256 bytes, so block 3 begins at 768. Each LED needs a block of
    // its own, or two sources would write to the same record.
    static constexpr int BLOCK_SIZE = 256, BLOCKS = 4;
    static constexpr int PORT = 5;

    // The segment has to exist before any LED is built on it, and the provider state is cleared
    // before the fake input is entered as the device for its port.
    void SetUp() override {
        NodeChangeFixture::SetUp();
        midi_test::resetProviderState();
        segment = std::make_unique<sharedmemorytest::SegmentWithClient>(name, BLOCK_SIZE, BLOCKS);
        MIDI_IN_DEVICES[PORT].store(&port);
    }
    // Runs in the reverse order of the set-up. The global device table must stop pointing at this
    // fixture's input before the fixture goes, and the model objects are dropped while the shared
    // memory is still there.
    void TearDown() override {
        MIDI_IN_DEVICES[PORT].store(nullptr);
        objects.clear();
        segment.reset();
        midi_test::resetProviderState();
        NodeChangeFixture::TearDown();
    }

    template <typename T>
    SmartPtr<T> make(pindra::core::ClassDefinition* definition) {
        auto object = modeltest::withDefaults<T>(definition);
        // Keeps a reference until the test is torn down. The nodes created from these objects, and
        // the raw pointers passed to initValue, therefore do not depend on a test's local
        // variables.
        objects.push_back(SmartPtr<pindra::core::ModelObject>(object.get()));
        return object;
    }
    // A note LED whose record is block `block`.
    SmartPtr<mvr::core::NoteLedAtom> led(int block) {
        // Three steps make a working LED: the atom, a helper that knows where in shared memory the
        // record is, and the link between them. This has to be complete before the source's node
        // is created, since the nodes are built from it.
        auto atom = make<mvr::core::NoteLedAtom>(mvr::core::NoteLedAtomClass::getInstance());
        auto helper =
            make<mvr::core::EngineSharedMemoryHelper>(mvr::core::EngineSharedMemoryHelperClass::getInstance());
        // The id is a byte offset into the segment, the same offset that lit() reads from.
        mvr::core::EngineSharedMemoryHelperClass::getInstance()->getSharedMemoryIdAttributeDefinition()->initValue(
            helper.get(), block * BLOCK_SIZE);
        // Turns on updating by the engine for this helper. The attribute is defined on the
        // helper's base class, hence the different class name.
        mvr::core::EngineAnalysisHelperClass::getInstance()->getShouldBeUpdatedByEngineAttributeDefinition()->initValue(
            helper.get(), true);
        mvr::core::AnalysisAtomClass::getInstance()->getEngineAnalysisHelperRelationshipDefinition()->initValue(
            atom.get(), helper.get());
        return atom;
    }
    // The source of the class with the LED of block `block`, and its node.
    template <typename Node, typename Class>
    std::unique_ptr<Node> source(Class* definition, int block) {
        auto object = make<pindra::core::ModelObject>(definition);
        // Each source class has its own LED member with its own id, for example 10297 for omni and
        // 10298 for the computer keyboard. The concrete class type is a template parameter so that
        // the right one is used.
        definition->getNoteLedRelationshipDefinition()->initValue(object.get(), led(block).get());
        auto* engineObject = dynamic_cast<mvr::core::EngineObject*>(object.get());
        // The hierarchy is created through the engine object base and cast to the node type asked
        // for. A wrong combination of node and class gives null, which the tests catch before
        // using the LED.
        return std::unique_ptr<Node>(dynamic_cast<Node*>(engineObject->createEngineObjectNodeHierarchy()));
    }
    // A script source on note input `id` of the port (which joins omni), with the arpeggiator and the
    // LED of block `block`, and, when `latch` is given, an enabled latch in chord mode put there.
    std::unique_ptr<mvr::core::ControlScriptNoteSourceNode> script(int id, int block,
                                                                   SmartPtr<mvr::core::NoteLatchComponent>* latch) {
        auto* definition = mvr::core::ControlScriptNoteSourceClass::getInstance();
        auto object = make<mvr::core::ControlScriptNoteSource>(definition);
        definition->getControlSurfaceNoteInputIdAttributeDefinition()->initValue(object.get(), id);
        definition->getNoteLedRelationshipDefinition()->initValue(object.get(), led(block).get());
        // The arpeggiator has its default values and is therefore disabled, so the notes pass
        // through it unchanged and the expected output is easy to read.
        definition->getArpeggiatorRelationshipDefinition()->initValue(
            object.get(), make<mvr::core::NoteSourceArpeggiatorComponent>(
                              mvr::core::NoteSourceArpeggiatorComponentClass::getInstance())
                              .get());
        // The latch is handed back to the test, which needs the model object later to request the
        // release. With a null pointer the source has no latch node, and the input goes straight
        // to the arpeggiator.
        if (latch != nullptr) {
            *latch = make<mvr::core::NoteLatchComponent>(mvr::core::NoteLatchComponentClass::getInstance());
            mvr::core::NoteLatchComponentClass::getInstance()->getEnabledAttributeDefinition()->initValue(latch->get(),
                                                                                                          true);
            definition->getNoteLatchRelationshipDefinition()->initValue(object.get(), latch->get());
        }
        // Message 9 with the omni flag, then a filter that takes every note message (10), consuming (13).
        midi_test::performMessages(connection, midi_test::Wire()
                                                   .byte(9)
                                                   .int32(PORT)
                                                   .int32(id)
                                                   .byte(1)
                                                   .byte(10)
                                                   .int32(PORT)
                                                   .int32(id)
                                                   .int32(1)
                                                   .int32(0xE0)
                                                   .int32(0x80)
                                                   .byte(13)
                                                   .int32(PORT)
                                                   .int32(id)
                                                   .byte(1));
        return std::unique_ptr<mvr::core::ControlScriptNoteSourceNode>(
            static_cast<mvr::core::ControlScriptNoteSourceNode*>(object->createEngineObjectNodeHierarchy()));
    }
    // A key on the port as the MIDI keyboard plays it: status, key, velocity.
    void play(int status, int key, int velocity) {
        // Packs the bytes as they are sent: 0x90, 60 and 127 become 0x7F3C90. The message goes
        // through the port's dispatcher, so the filters set up in script() decide which inputs get
        // it.
        port.getDispatcher().onShortMessage(status | key << 8 | velocity << 16, 0);
    }
    // Reads the record as the application does, through the client's view of the segment: 1 while
    // a note is held, 0 otherwise. The bytes are copied out, so the address needs no particular
    // type or alignment.
    int32_t lit(int block) {
        int32_t value;
        std::memcpy(&value, base::core::engineSharedMemoryClient->getSharedMemoryAddress(uint64_t(block) * BLOCK_SIZE),
                    sizeof value);
        return value;
    }

    // The process id keeps test runs at the same time on one machine from sharing a segment.
    std::string const name = "quenda-live-note-leds-" + std::to_string(getpid());
    std::unique_ptr<sharedmemorytest::SegmentWithClient> segment;
    std::vector<SmartPtr<pindra::core::ModelObject>> objects;
    midi_test::FakeInput port{PORT};
    MidiProviderConnection connection{nullptr};
    engine::Context const context = chunk();
};

TEST_F(LiveNoteChainTest, KeyboardsLightTheirLedsInTheBlockOfTheirNotes) {
    auto keyboard =
        source<mvr::core::ComputerKeyboardSourceNode>(mvr::core::ComputerKeyboardSourceClass::getInstance(), 1);
    auto onscreen =
        source<mvr::core::OnscreenKeyboardSourceNode>(mvr::core::OnscreenKeyboardSourceClass::getInstance(), 2);
    ASSERT_NE(nullptr, keyboard->getNoteLedNode());
    ASSERT_NE(nullptr, onscreen->getNoteLedNode());
    // The computer keyboard: 22 note-on, 23 note-off.
    midi_test::performMessages(connection, midi_test::Wire().byte(22).int32(60).float32(0.75f));
    keyboard->processf(&context);
    EXPECT_EQ("0@0:0/60 v0.75", describe(keyboard->events()));
    EXPECT_EQ(1, lit(1));
    // Empties the first chunk's events; the LED keeps its state, as it depends on the held note
    // and not on events in the buffer.
    keyboard->afterProcess();
    midi_test::performMessages(connection, midi_test::Wire().byte(23).int32(60).float32(0.0f));
    keyboard->processf(&context);
    EXPECT_EQ(0, lit(1));
    // The on-screen keyboard: 100 keys pressed, then released; the first block handles 128 events (every
    // press, 28 releases), the next the other 72.
    midi_test::Wire wire;
    // All presses are queued before the first release. After 128 events, 28 of the 100 keys have
    // been released and 72 are still down, so the LED must be lit between the two blocks and go
    // dark only after the second.
    for (int key = 0; key < 100; ++key)
        wire.byte(24).int32(key).float32(1.0f);
    for (int key = 0; key < 100; ++key)
        wire.byte(25).int32(key).float32(0.0f);
    midi_test::performMessages(connection, wire);
    onscreen->processf(&context);
    EXPECT_EQ(128u, onscreen->events().getCount());
    EXPECT_EQ(1, lit(2));
    onscreen->processf(&context);
    EXPECT_EQ(72u, onscreen->events().getCount());
    EXPECT_EQ(0, lit(2));
    EXPECT_EQ(0, lit(1)) << "each source its own LED";
}

TEST_F(LiveNoteChainTest, TheOmniLedShowsTheMergedNotesAfterTheChunk) {
    auto omni = source<mvr::core::OmniNoteSourceNode>(mvr::core::OmniNoteSourceClass::getInstance(), 1);
    FedSource keyboard, script;
    keyboard.feed({note(NoteEvent::NOTE_ON, 40, 60)});
    script.feed({note(NoteEvent::NOTE_ON, 10, 62)});
    engine::EventOutport const* buffers[] = {&keyboard.port, &script.port};
    // Merging only fills the omni source's events. The LED follows in afterProcess, so a caller
    // that leaves that call out gets the notes but a LED that does not move.
    omni->processInports(&context, buffers, 2);
    EXPECT_EQ("0@10:0/62 v0.50 0@40:0/60 v0.50", describe(omni->events()));
    EXPECT_EQ(0, lit(1)) << "not before afterProcess";
    omni->afterProcess(&context);
    EXPECT_EQ(1, lit(1));
    // Ends one of the two held notes. The script port is emptied so that its note-on for key 62 is
    // not read again.
    keyboard.feed({note(NoteEvent::NOTE_OFF, 0, 60)});
    script.feed({});
    omni->processInports(&context, buffers, 2);
    omni->afterProcess(&context);
    EXPECT_EQ(1, lit(1)) << "62 still held";
    // The keyboard port still holds its note-off for key 60 and is merged once more. That second
    // note-off changes nothing; the LED goes dark because key 62 ends.
    script.feed({note(NoteEvent::NOTE_OFF, 5, 62)});
    omni->processInports(&context, buffers, 2);
    omni->afterProcess(&context);
    EXPECT_EQ(0, lit(1));
}

TEST_F(LiveNoteChainTest, AScriptSourcesLatchHoldsAKeyUntilItIsReleased) {
    SmartPtr<mvr::core::NoteLatchComponent> latch;
    // Two sources listen to the same port and get the same keys. The one without a latch shows
    // what the player does, the other what the latch makes of it.
    auto latched = script(3, 1, &latch);
    auto plain = script(4, 2, nullptr);
    ASSERT_NE(nullptr, latched->getNoteLatchNode());
    ASSERT_EQ(nullptr, plain->getNoteLatchNode());
    for (auto* node : {latched.get(), plain.get()}) {
        ASSERT_NE(nullptr, node->getArpeggiatorNode());
        ASSERT_NE(nullptr, node->getNoteLedNode());
        // The source has no outport of its own at the end of the chain but gives out the
        // arpeggiator's, and the LED reads the same port. The LED therefore shows what is heard,
        // not what is pressed.
        EXPECT_EQ(node->getArpeggiatorNode()->getNoteOutport(), node->getNoteOutport());
        EXPECT_EQ(node->getNoteOutport(), node->getNoteLedNode()->getInput()) << "the LED reads the arpeggiator";
    }
    // The order of the chain is input, latch, arpeggiator, LED. Without a latch the arpeggiator
    // reads the input port directly.
    EXPECT_EQ(latched->getNoteLatchNode()->getOutport(0), latched->getArpeggiatorNode()->getInput());
    EXPECT_EQ(plain->getInputOutport(), plain->getArpeggiatorNode()->getInput());

    struct Step {
        char const* what;
        std::function<void()> act;
        char const* latchedOut;
        int32_t latchedLit;
        char const* plainOut;
        int32_t plainLit;
    };
    // Each row is one chunk. On the key's release the plain source ends its note, while the
    // latched one sends nothing and keeps its LED lit; only the request to the latch produces its
    // note-off. By then the plain source has nothing left to end.
    std::vector<Step> const steps = {
        {"key pressed", [&] { play(0x90, 60, 127); }, "0@0:0/60 v1.00", 1, "0@0:0/60 v1.00", 1},
        {"key released", [&] { play(0x80, 60, 0); }, "", 1, "1@0:0/60 v0.00", 0},
        {"latch released", [&] { change([&] { latch->requestReleaseNotes(); }); }, "1@0:0/60 v0.00", 0, "", 0},
    };
    for (Step const& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        latched->processf(&context);
        plain->processf(&context);
        EXPECT_EQ(step.latchedOut, describe(*mvr::core::noteBufferOf(latched->getNoteOutport())));
        EXPECT_EQ(step.latchedLit, lit(1));
        EXPECT_EQ(step.plainOut, describe(*mvr::core::noteBufferOf(plain->getNoteOutport())));
        EXPECT_EQ(step.plainLit, lit(2));
    }
    // Gives up the test's own reference only. The fixture's list has another one, so the latch
    // lives until the test is torn down.
    change([&] { latch = nullptr; });
}

// These calls run on the audio thread in use, where a memory allocation could block for an unknown
// time. The test covers the whole path of a chunk: reading the rings, the latch, the arpeggiator,
// the merge and the LEDs.
TEST_F(LiveNoteChainTest, TheSourcesReadTheRingsWithoutAllocating) {
    auto keyboard =
        source<mvr::core::ComputerKeyboardSourceNode>(mvr::core::ComputerKeyboardSourceClass::getInstance(), 1);
    auto onscreen =
        source<mvr::core::OnscreenKeyboardSourceNode>(mvr::core::OnscreenKeyboardSourceClass::getInstance(), 2);
    auto omni = source<mvr::core::OmniNoteSourceNode>(mvr::core::OmniNoteSourceClass::getInstance(), 3);
    SmartPtr<mvr::core::NoteLatchComponent> latch;
    auto scripted = script(3, 0, &latch);
    engine::EventOutport const* buffers[] = {keyboard->getNoteOutport(), onscreen->getNoteOutport(),
                                             scripted->getNoteOutport()};
    // The first round warms up; the second is counted. Eight new keys a round on each input.
    for (int round = 0; round < 2; ++round) {
        midi_test::Wire wire;
        // Keys 0 to 7 in the first round and 8 to 15 in the second. Using new keys makes the
        // second round do full work again; repeated ones would already be held by the latch.
        for (int key = 8 * round; key < 8 * round + 8; ++key) {
            wire.byte(22).int32(key).float32(1.0f).byte(24).int32(key).float32(1.0f);
            play(0x90, key, 100);
        }
        midi_test::performMessages(connection, wire);
        // Counting starts only once the messages are queued, because building and reading them
        // allocates and is not part of the audio work. The hook counts for this thread.
        if (round == 1)
            enginetest::startCountingAllocationsOnThisThread();
        // The order is that of a real chunk. The sources come before the omni merge that reads
        // their ports, and the keyboard is emptied last, since emptying it earlier would take its
        // notes out of the merge.
        keyboard->processf(&context);
        onscreen->processf(&context);
        scripted->processf(&context);
        omni->processInports(&context, buffers, 3);
        omni->afterProcess(&context);
        keyboard->afterProcess();
        if (round == 1) {
            EXPECT_EQ(0, enginetest::stopCountingAllocations());
            // Eight notes from each of the three inputs. Without this check, a chunk that did
            // nothing would also pass as free of allocations.
            EXPECT_EQ(24u, omni->events().getCount());
        }
    }
    change([&] { latch = nullptr; });
}

// ---- note-to-MIDI ----

class NoteToMidiTest : public ::testing::Test {
protected:
    static constexpr int PORT = 7;
    // Drains the shared queue first, as an earlier test may have left records that would otherwise
    // count as this test's output.
    void SetUp() override { takeSent(); }
    void TearDown() override { takeSent(); }
    // One conversion of events with the filter; the short messages it sent.
    std::vector<Sent> convert(std::vector<NoteEvent> const& events, int filter = -1) {
        mvr::core::NoteEventBuffer buffer(32);
        for (NoteEvent const& e : events)
            buffer.addEvent(e);
        // Set anew on each call, so a filter from an earlier conversion in the same test does not
        // carry over; -1 means no filter.
        converter.setChannelFilter(filter);
        converter.process(&context, &buffer);
        return takeSent();
    }
    // Not const, unlike in the other tests, because the timestamp test sets the block time and the
    // device offset on it.
    engine::Context context = chunk(48000);
    // One converter serves all conversions of a test, so sounding notes and pressure ramps carry
    // over from one call to the next. Each call counts as one chunk of 64 samples.
    mvr::core::NoteToMidiHardwareConverter converter{PORT};
};

TEST_F(NoteToMidiTest, NotesLeaveWithTheirVelocityBytesAndASecondNoteOnRetriggers) {
    // Velocity 0.5 gives 63.5, sent as 64. The second note-on first ends the sounding key with a
    // note-off of velocity 0, then starts it again. Its velocity 0 is sent as 1, because MIDI
    // receivers read a note-on with velocity 0 as a note-off.
    EXPECT_EQ(convert({note(NoteEvent::NOTE_ON, 0, 60, 0.5f), note(NoteEvent::NOTE_ON, 0, 60, 0.0f),
                       note(NoteEvent::NOTE_OFF, 0, 60, 1.0f)}),
              (std::vector<Sent>{{PORT, 0x403C90, 0}, {PORT, 0x003C80, 0}, {PORT, 0x013C90, 0}, {PORT, 0x7F3C80, 0}}));
    // The result is held between 1 and 127, also for values outside 0 to 1 and for infinities.
    // Not-a-number gives 1; it compares false with everything, so a plain range check could let it
    // through.
    struct {
        float velocity;
        int byte;
    } const cases[] = {{0.5f, 64},
                       {0.0f, 1},
                       {1.0f, 127},
                       {-0.5f, 1},
                       {2.0f, 127},
                       {std::numeric_limits<float>::quiet_NaN(), 1},
                       {std::numeric_limits<float>::infinity(), 127},
                       {-std::numeric_limits<float>::infinity(), 1}};
    for (auto const& c : cases)
        EXPECT_EQ(c.byte, mvr::core::NoteToMidiHardwareConverter::velocityByte(c.velocity)) << c.velocity;
}

TEST_F(NoteToMidiTest, TheFilterForcesTheChannelAndMinusOneKeepsEachEvents) {
    // The event is on channel 2, but the filter 9 makes the status 0x99.
    EXPECT_EQ(convert({note(NoteEvent::NOTE_ON, 0, 60, 0.5f, 2)}, 9), (std::vector<Sent>{{PORT, 0x403C99, 0}}));
    EXPECT_EQ(convert({note(NoteEvent::NOTE_ON, 0, 61, 0.5f, 2), note(NoteEvent::NOTE_ON, 0, 62, 0.5f, 5)}, -1),
              (std::vector<Sent>{{PORT, 0x403D92, 0}, {PORT, 0x403E95, 0}}));
}

TEST_F(NoteToMidiTest, AWrappedControllerLeavesBeforeANoteOnOfTheSameSample) {
    NoteEvent controller = note(NoteEvent::WRAPPED_MIDI, 12, 0, 0, 3);
    // The wrapped message has its own channel in the status, 0xBB for channel 11, while the event
    // says 3. The event's channel wins, which turns 0xBB into 0xB3 and leaves the two data bytes
    // alone.
    controller.midi = 0x4007BB; // controller 7 on channel 11 goes out on channel 3
    NoteEvent clock = note(NoteEvent::WRAPPED_MIDI, 12, 0, 0, 3);
    // A clock message has no channel in its low four bits, so it must go out unchanged; putting
    // channel 3 in there would make a different message of it.
    clock.midi = 0xF8;
    // Sample 12 at 48000 Hz is 250000 nanoseconds. The 64-bit constant matters, as the product
    // before the division is 12 billion and does not fit into 32 bits.
    int64_t const at12 = 12 * int64_t(1000000000) / 48000;
    EXPECT_EQ(convert({note(NoteEvent::NOTE_ON, 12, 60, 0.5f, 3), controller, clock}),
              (std::vector<Sent>{{PORT, 0x4007B3, at12}, {PORT, 0xF8, at12}, {PORT, 0x403C93, at12}}));
    // Transpose and timbre events have no message in this output and are dropped without a trace.
    EXPECT_EQ(convert({note(NoteEvent::TRANSPOSE, 0, 60, 0.3f), note(NoteEvent::TIMBRE, 0, 60, 0.3f)}),
              std::vector<Sent>{});
}

TEST_F(NoteToMidiTest, TimestampsFollowTheDeviceBufferAndTheChunkOffset) {
    context.setBlockTimeNanos(5000000000);
    context.setIoDeviceOffset(128);
    // The event is 128 + 16 = 144 samples after the block time, which is 3000000 nanoseconds at
    // 48000 Hz, so the message is due at 5003000000.
    EXPECT_EQ(convert({note(NoteEvent::NOTE_ON, 16, 60, 0.5f)}),
              (std::vector<Sent>{{PORT, 0x403C90, 5000000000 + (128 + 16) * int64_t(1000000000) / 48000}}));
}

TEST_F(NoteToMidiTest, APressureRampMovesAHundredthASampleAndEndsOnItsTarget) {
    // This call only starts the note and the ramp; its output is not checked. The ramp covers its
    // distance from 0 to 1 in 99 + 1 steps of 0.01, so the 64 samples of the next chunk leave 0.36
    // for the one after.
    convert({note(NoteEvent::NOTE_ON, 0, 60, 0.5f), note(NoteEvent::PRESSURE, 0, 60, 1.0f, 0, 99)});
    // 64 samples of the 99: 0.64, sent as 81.
    EXPECT_EQ(convert({}), (std::vector<Sent>{{PORT, 0x513CA0, 0}}));
    EXPECT_NEAR(0.64f, converter.getPressure(0, 60), 1e-5);
    // The rest of the ramp ends exactly on 1: 127.
    EXPECT_EQ(convert({}), (std::vector<Sent>{{PORT, 0x7F3CA0, 0}}));
    // Compared exactly: the ramp is set to its target at the end, so the rounding errors of the
    // single steps do not remain in the value.
    EXPECT_EQ(1.0f, converter.getPressure(0, 60));
    EXPECT_EQ(convert({}), std::vector<Sent>{}) << "nothing while the value stays";
}

TEST(DirectMidiNoteDestinationTest, ClosingAndRemovingSourcesEndTheSoundingKeys) {
    takeSent();
    engine::Context const context = chunk(48000);
    // The first source forces its notes to channel 3; -1 lets the second one's notes keep the
    // channel each event has. Both are declared outside the inner block so that they outlive the
    // node that reads them.
    FedSource a(3), b(-1);
    {
        mvr::core::DirectMidiNoteDestinationNode node(nullptr, String("Synth"), 9);
        EXPECT_TRUE(node.isOpen());
        node.addInitialSource(&a.node);
        node.addInitialSource(&b.node);
        a.feed({note(NoteEvent::NOTE_ON, 0, 60, 0.5f, 0)});
        b.feed({note(NoteEvent::NOTE_ON, 0, 62, 0.5f, 4)});
        node.processf(&context);
        // The first event was on channel 0 and leaves on 3 (0x93); the second stays on its own
        // channel 4 (0x94).
        EXPECT_EQ(takeSent(), (std::vector<Sent>{{9, 0x403C93, 0}, {9, 0x403E94, 0}}));
        // Both ports are emptied so that the next chunk contains nothing but the release caused by
        // the removal.
        a.feed({});
        b.feed({});
        std::unique_ptr<engine::Arguments> remove(engine::Arguments::createWithInt(0));
        remove->addNodePointer(&a.node);
        node.onMessage(mvr::core::DestinationIoBusNode::REMOVE_SOURCE, remove.get());
        node.processf(&context);
        // Only the removed source's key is ended, on channel 3, where it was sent, and not on the
        // event's original channel 0. Key 62 of the other source goes on sounding.
        EXPECT_EQ(takeSent(), (std::vector<Sent>{{9, 0x403C83, 0}}));
        node.close();
        EXPECT_FALSE(node.isOpen());
        // Closing ends the remaining key at once, without waiting for another chunk, since a
        // closed port will send nothing more. This note-off has velocity 0, whereas the one after
        // the removal had 64.
        EXPECT_EQ(takeSent(), (std::vector<Sent>{{9, 0x3E84, 0}}));
        node.processf(&context);
        EXPECT_EQ(takeSent(), std::vector<Sent>{}) << "a closed port sends nothing";
    }
    // The port was closed by hand and the node destroyed afterwards, yet its use is given back
    // just once: a second release would leave the count at -1.
    EXPECT_EQ(0, MIDI_OUT_PORT_USE_COUNTS[9].load());
    {
        // A direct MIDI input holds one use of its port for its whole life.
        mvr::core::DirectMidiNoteSourceNode input(nullptr, String("Keys"), 11);
        EXPECT_EQ(1, MIDI_IN_PORT_USE_COUNTS[11].load());
        EXPECT_TRUE(input.isLiveInput());
    }
    EXPECT_EQ(0, MIDI_IN_PORT_USE_COUNTS[11].load());
    // Removes the records that opening and closing the ports left on the queue.
    takeSent();
}

// ---- routing components ----

TEST_F(NoteRoutingChangeTest, AnOutputComponentsNodeIsBuiltAroundItsPulledSourcesNode) {
    auto component =
        componenttest::make<mvr::core::MidiOutRoutingComponent>(mvr::core::MidiOutRoutingComponentClass::getInstance());
    auto source =
        componenttest::make<mvr::core::SelectableNoteSource>(mvr::core::SelectableNoteSourceClass::getInstance());
    static_cast<pindra::core::OneToOneRelationshipDefinition*>(
        mvr::core::MidiOutRoutingComponentClass::getInstance()->getPropertyDefinition(String("source_to_pull")))
        ->initValue(component.get(), source.get());
    // The source has no node yet; the component's hierarchy has to create it, because the
    // component's node is constructed with the node it pulls.
    ASSERT_FALSE(source->hasNode());
    std::unique_ptr<mvr::core::EngineObjectNode> owned(component->createEngineObjectNodeHierarchy());
    ASSERT_TRUE(source->hasNode());
    auto* node = static_cast<mvr::core::NoteOutDestinationRoutingComponentNode*>(owned.get());
    EXPECT_EQ(source->getNode(), node->getPulledNode());
    owned.reset(); // the pulled source's node goes with the component's
    idle();

    // A plug-in sidechain without a plug-in instance only sends message 0.
    auto sidechain = componenttest::make<mvr::core::SourceRoutingComponent>(
        mvr::core::PluginAudioSidechainRoutingComponentClass::getInstance());
    std::unique_ptr<mvr::core::EngineObjectNode> sidechainOwned(sidechain->createEngineObjectNodeHierarchy());
    auto* sidechainNode = static_cast<mvr::core::SidechainAudioSourceRoutingComponentNode*>(sidechainOwned.get());
    // The change has to work with nothing connected on the plug-in side: the flag is stored and
    // the node is told, and no plug-in is needed for either.
    change([&] { sidechain->doSetHasSource(true); });
    EXPECT_TRUE(sidechainNode->hasSource());
    EXPECT_TRUE(sidechain->getHasSource());
}

TEST(RoutingComponentNodeTest, AnUnconnectedSidechainForwardsTheSilentStereoPort) {
    engine::Context const context = chunk();
    // Neither a model object nor a connected input. The node must still offer a valid port, so
    // that whatever reads it gets silence and not a null pointer.
    mvr::core::SidechainAudioSourceRoutingComponentNode node(nullptr, nullptr, false);
    node.processf(&context);
    EXPECT_EQ(&engine::NULLPORT_STEREO, node.getForwarded());
    engine::AudioOutport device(FRAMES, 2);
    node.connectInport(0, &device);
    // The port is passed on by address, without copying audio. The forwarded port is picked in
    // processf, so a new connection is seen once the node has been processed.
    node.processf(&context);
    EXPECT_EQ(&device, node.getForwarded());
}

TEST(RoutingComponentNodeTest, AReconnectedNoteSidechainReleasesItsNotesAtTheNextChunk) {
    engine::Context const context = chunk();
    mvr::core::NoteSourceRoutingComponentNode node(nullptr, nullptr, false);
    FedSource first, second;
    // The note started here is remembered with its channel and key, because after a reconnection
    // the first port is no longer read and its note-off would not arrive.
    node.connectInport(0, &first.port);
    first.feed({note(NoteEvent::NOTE_ON, 4, 60, 0.9f, 1)});
    node.processf(&context);
    EXPECT_EQ(1, node.getBufferCountToMerge());
    EXPECT_TRUE(node.getSoundingNotes().test(1, 60));
    node.connectInport(0, &second.port);
    second.feed({note(NoteEvent::NOTE_ON, 2, 64)});
    node.processf(&context);
    // The release for key 60 on channel 1 is placed at sample 0, ahead of the new input's first
    // note at 2. A device behind this node is thus not left with a hanging note from the old
    // input.
    EXPECT_EQ("1@0:1/60 v0.50 0@2:0/64 v0.50",
              describe(*mvr::core::noteBufferOf(static_cast<engine::EventOutport*>(node.getOutport(0)))));
}

TEST(RoutingComponentNodeTest, AMidiOutComponentTakesTheFirstChannelEventOfTheChunk) {
    engine::Context const context = chunk();
    // Created with new and not deleted here: the component's node takes over the node it pulls.
    auto* pulled = new mvr::core::SelectableNoteSourceNode(nullptr, 0, 0);
    mvr::core::NoteOutDestinationRoutingComponentNode node(nullptr, pulled);
    engine::EventOutport notes(mvr::core::NOTE_EVENT_PORT_TYPE, 8);
    engine::EventOutport channels(mvr::core::INT_EVENT_PORT_TYPE, 8);
    node.connectInport(0, &notes);
    node.connectInport(1, &channels);
    // Connecting the note input takes effect at once, as the pulled node is pointed to the new
    // port without a chunk being processed. The channel from the second input, by contrast, is
    // read during processing.
    EXPECT_EQ(&notes, pulled->getNoteOutport());
    auto* ints = static_cast<engine::EventBuffer<engine::IntEvent>*>(channels.getEventBuffer());
    // The first event asks for channel 3 at sample 0, the next for channel 7 at sample 1, since
    // times have eight fractional bits. The channel is set once per chunk, so the second request
    // has no effect.
    ints->addEvent(engine::IntEvent{0, 3});
    ints->addEvent(engine::IntEvent{256, 7});
    node.processf(&context);
    EXPECT_EQ(3, pulled->getMidiChannel());
    EXPECT_EQ(&mvr::core::DUMMY_TRIGGER_PORT, node.getOutport(0));
    EXPECT_EQ(mvr::core::INT_EVENT_PORT_TYPE, node.getInPortType(1));
}

TEST(RoutingComponentNodeTest, DestinationsAnswerTheEmptyTriggerPortAsTheirOnlyOutport) {
    auto* buffer = static_cast<engine::EventBufferBase*>(mvr::core::DUMMY_TRIGGER_PORT.getEventBuffer());
    ASSERT_NE(nullptr, buffer) << "made at process start";
    // The buffer has no type that could be asked for, so its record size stands in for the kind of
    // event it holds.
    EXPECT_EQ(sizeof(engine::NoteTriggerEvent), buffer->getRecordSize()) << "note-trigger events";
    EXPECT_EQ(32, buffer->getCapacity());
    EXPECT_EQ(0, buffer->getCount());
    // A port of its own is needed because readers expect trigger events in it; the engine's
    // general dummy port is a different object.
    EXPECT_NE(engine::EventOutport::getDummyOutport(), &mvr::core::DUMMY_TRIGGER_PORT);

    mvr::core::NoteOutDestinationRoutingComponentNode notes(nullptr,
                                                            new mvr::core::SelectableNoteSourceNode(nullptr, 0, 0));
    mvr::core::AudioOutDestinationRoutingComponentNode audio(nullptr, nullptr);
    // The two nodes have different types, so the list names the common base class explicitly.
    for (mvr::core::DestinationRoutingComponentNode* node :
         std::initializer_list<mvr::core::DestinationRoutingComponentNode*>{&notes, &audio}) {
        EXPECT_EQ(&mvr::core::DUMMY_TRIGGER_PORT, node->getOutport(0));
        // Asking for any further outport gives null, which callers have to expect.
        EXPECT_EQ(nullptr, node->getOutport(1));
    }
}

TEST(RoutingZonesTest, EdgesCrossfadesAndBitsetShiftsFollowTheirTables) {
    struct Zone {
        int value;
        int edge;
        float level;
    } const zones[] = {// low 10, fade-in 4, high 100, fade-out 9
                       {9, 0, 0},  {10, 1, 0.2f}, {13, 1, 0.8f},  {14, 3, 1},
                       {91, 3, 1}, {92, 2, 0.9f}, {100, 2, 0.1f}, {101, 0, 0}};
    for (Zone const& z : zones) {
        // The edge id is 0 outside the range, 1 in the fade-in, 2 in the fade-out and 3 at full
        // level. The fade-in covers 10 to 13, so 14 is the first full value; the fade-out covers
        // 92 to 100, so 91 is the last.
        EXPECT_EQ(z.edge, mvr::core::getRangeEdgeId(z.value, 10, 4, 100, 9)) << z.value;
        // Fades have one step more than their length, so no value inside the range is silent. With
        // a fade-in of 4, value 10 gives 1/5 and 13 gives 4/5; with a fade-out of 9, value 92
        // gives 9/10 and 100 gives 1/10.
        EXPECT_NEAR(z.level, mvr::core::getCrossfadeLevelForParameter(z.value, 10, 4, 100, 9), 1e-6) << z.value;
    }
    std::bitset<128> bits;
    bits.set(0).set(5).set(127);
    // Inserts a bit at index 3 and moves everything from there up by one: 0 stays, 5 becomes 6,
    // and 127 is pushed past the end and lost.
    std::bitset<128> added = mvr::core::addIndexToBitset(bits, 3, true);
    EXPECT_TRUE(added.test(0));
    EXPECT_TRUE(added.test(3));
    EXPECT_TRUE(added.test(6));
    EXPECT_FALSE(added.test(5));
    EXPECT_EQ(3u, added.count()) << "bit 127 falls out";
    // The reverse step: bit 3 is taken out and 6 moves back to 5. The last argument fills the
    // freed top position, here with false, so the lost bit 127 does not come back.
    std::bitset<128> removed = mvr::core::removeIndexFromBitset(added, 3, false);
    EXPECT_EQ(std::bitset<128>().set(0).set(5), removed);
    // Removing index 0 drops that bit and moves 5 to 4; with true as the fill value, bit 127 is
    // now set.
    EXPECT_TRUE(mvr::core::removeIndexFromBitset(removed, 0, true).test(127));
    EXPECT_TRUE(mvr::core::removeIndexFromBitset(removed, 0, true).test(4));
}

} // namespace
