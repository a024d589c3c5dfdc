// The plug-in device contents and their parameter atoms: their model tables, defaults and persistence,
// the conversation with a host proxy (the order of the reports after a load, requests without an
// instance, answers by request id), the reduction of the reports, the node messages of the hooks, and
// the bytes of the remote-control pages.
#include "base/core/BoxedValues.h"
#include "base/core/Vector.h"
#include "base/test/HangBound.h"
#include "base/test/ProcessState.h"
#include "model-gen/mavro_core/AbsoluteHardwareControlClass.h"
#include "model-gen/mavro_core/AutoSuspendMode.h"
#include "model-gen/mavro_core/DeviceChainClass.h"
#include "model-gen/mavro_core/MavroDocumentClass.h"
#include "model-gen/mavro_core/NestedDeviceChainSlotBase.h"
#include "model-gen/mavro_core/NestedDeviceChainSlotClass.h"
#include "model-gen/mavro_core/PluginAudioSidechainRoutingComponentBase.h"
#include "model-gen/mavro_core/PluginAudioSidechainRoutingComponentClass.h"
#include "model-gen/mavro_core/PluginDeviceContentsClass.h"
#include "model-gen/mavro_core/PluginDeviceParameterAtomClass.h"
#include "model-gen/mavro_core/PluginMultioutDeviceChainContainerBase.h"
#include "model-gen/mavro_core/PluginMultioutDeviceChainContainerClass.h"
#include "model-gen/mavro_core/PluginRootGenericModuleClass.h"
#include "model-gen/mavro_core/RootGenericModuleClass.h"
#include "model-gen/mavro_core/TrackClass.h"
#include "model-gen/mavro_core/TrackGroupClass.h"
#include "model-gen/mavro_core/TransportClass.h"
#include "model-gen/mavro_core/Vst2PluginDeviceClass.h"
#include "model-gen/mavro_core/Vst2PluginDeviceContentsClass.h"
#include "model-gen/mavro_core/Vst2PluginDeviceParameterAtomClass.h"
#include "model-gen/mavro_core/Vst3PluginDeviceContentsClass.h"
#include "model-gen/mavro_core/Vst3PluginDeviceParameterAtomClass.h"
#include "model-gen/mavro_core_enums/DeviceType.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/DocumentTestSupport.h"
#include "model-gen/test/PluginHostTestSupport.h"
#include "pindra/client/Client.h"
#include "pindra/core/ByteArrayType.h"
#include "pindra/core/OneToOneRelationshipDefinition.h"
#include "pindra/core/OperationDefinition.h"
#include "pindra/core/ParameterDefinition.h"
#include "pindra/core/RelationshipDefinition.h"
#include "pindra/protocol/ProtocolReductionBuffer.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/plugin/PluginHostProxyProvider.h"
#include "src/main/cpp/plugin/PluginManager.h"
#include "src/main/cpp/plugin/PluginNotifications.h"
#include "src/main/cpp/plugin/RemotePluginHostProxy.h"
#include "src/main/cpp/plugin/test/PluginHostTestSupport.h"
#include "src/main/cpp/plugin/test/PluginProtocolTestSupport.h"
#include "src/main/cpp/plugin/test/QueueingObjectManager.h"
#include "src/main/cpp/test/plugins/Vst2HoldControlFile.h"
#include "src/main/cpp/vst2/Vst2Interface.h"
#include "src/main/model-cpp/component/RootGenericModule.h"
#include "src/main/model-cpp/device/Device.h"
#include "src/main/model-cpp/device/DeviceChain.h"
#include "src/main/model-cpp/device/PluginDeviceContentsNode.h"
#include "src/main/model-cpp/device/PluginDeviceHostProxies.h"
#include "src/main/model-cpp/device/PluginDeviceParameterAtomNode.h"
#include "src/main/model-cpp/device/PluginRootGenericModule.h"
#include "src/main/model-cpp/device/PluginRootGenericModuleNode.h"
#include "src/main/model-cpp/device/Vst2PluginDeviceContents.h"
#include "src/main/model-cpp/device/Vst2PluginDeviceParameterAtom.h"
#include "src/main/model-cpp/device/Vst3PluginDeviceContents.h"
#include "src/main/model-cpp/device/Vst3PluginDeviceParameterAtom.h"
#include "src/main/model-cpp/document/MavroDocument.h"
#include "src/main/model-cpp/hardware/AbsoluteHardwareControl.h"
#include "src/main/model-cpp/hardware/AbsoluteHardwareControlNode.h"
#include "src/main/model-cpp/requests/CompositeRequest.h"
#include "src/main/model-cpp/requests/InvokeOperationRequest.h"
#include "src/main/model-cpp/routing/PluginAudioSidechainRoutingComponent.h"
#include "src/main/model-cpp/track/Track.h"
#include "src/main/model-cpp/track/TrackGroup.h"
#include "src/main/model-cpp/transport/Transport.h"
#include "src/main/model-cpp/values/ProtocolValue.h"

#include "base/core/NamedPipe.h"
#include "base/core/SharedResourceName.h"
#include "base/core/StringBuilder.h"
#include "base/test/HangBound.h"
#include "src/main/cpp/plugin/PluginAudioThreadContextManager.h"

#include <gtest/gtest.h>

#include <tuple>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

using base::core::Object;
using base::core::SmartPtr;
using base::core::String;
using componenttest::make;
using Lines = std::vector<std::string>;
using Boxes = std::vector<SmartPtr<Object>>;
namespace core = mvr::core;

SmartPtr<Object> i32(int32_t v) {
    return SmartPtr<Object>(new base::core::Int32(v));
}

std::vector<std::string> opNames(pindra::core::ClassDefinition const* definition) {
    std::vector<std::string> names;
    for (pindra::core::OperationDefinition const* op : definition->getOperationDefinitions())
        names.push_back(modeltest::text(op->getName()));
    return names;
}

pindra::core::OperationDefinition* operation(pindra::core::ClassDefinition const* definition, char const* name) {
    return dynamic_cast<pindra::core::OperationDefinition*>(definition->getMemberDefinition(String(name)));
}

TEST(PluginDeviceContentsTableTest, OperationsHaveTheirIdsParametersAndReduction) {
    modeltest::registeredModel();
    auto const* contents = core::PluginDeviceContentsClass::getInstance();
    EXPECT_EQ(43u, contents->getOperationDefinitions().size());
    struct Case {
        pindra::core::ClassDefinition const* definition;
        char const* name;
        int32_t id;
        uint64_t parameters;
        bool reducible;
    };
    auto const* atom = core::PluginDeviceParameterAtomClass::getInstance();
    Case const cases[] = {
        {contents, "ask_engine_to_load_plugin", 3138, 7, false},
        {contents, "ask_engine_to_show_plugin_window", 906, 14, false},
        {contents, "define_parameter", 2974, 14, false},
        {contents, "set_remote_controls", 10581, 1, false},
        {contents, "set_selected_remote_controls_page_index", 10583, 1, false},
        {contents, "ask_engine_to_restart_processing_after_parameters_updated", 10413, 0, false},
        {atom, "update_value_from_plugin", 5341, 1, true},
        {atom, "set_value_from_automation_playback", 2975, 1, true},
        {atom, "set_document_value_from_engine", 10833, 2, true},
        {atom, "show_context_menu", 10564, 2, false},
        {atom, "created_context_menu", 10567, 1, false},
        {atom, "engine_failed_to_computed_text_from_normalized_value", 10442, 2, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        pindra::core::OperationDefinition* op = operation(c.definition, c.name);
        ASSERT_NE(nullptr, op);
        EXPECT_EQ(c.id, op->getId());
        EXPECT_EQ(c.parameters, op->getParameterDefinitionCount());
        EXPECT_EQ(c.reducible, op->canBeReduced());
    }
    EXPECT_EQ(pindra::core::ByteArrayType::getInstance(),
              operation(contents, "set_remote_controls")->getParameterDefinitionAt(0)->getType());
    // The thirteen operations of the atom come last, in their order; exactly three reduce.
    std::vector<std::string> const names = opNames(atom);
    ASSERT_GE(names.size(), 13u);
    EXPECT_EQ(
        Lines(names.end() - 13, names.end()),
        (Lines{"update_value_from_plugin", "set_value_from_automation_playback",
               "ask_engine_to_compute_text_from_normalized_value", "engine_computed_text_from_normalized_value",
               "engine_failed_to_computed_text_from_normalized_value",
               "ask_engine_to_compute_normalized_value_from_text", "engine_computed_normalized_value_from_text",
               "engine_failed_to_computed_normalized_value_from_text", "create_context_menu", "created_context_menu",
               "invoke_context_menu_item_action", "show_context_menu", "set_document_value_from_engine"}));
    Lines reducible;
    for (auto it = atom->getOperationDefinitions().end() - 13; it != atom->getOperationDefinitions().end(); ++it)
        if ((*it)->canBeReduced())
            reducible.push_back(modeltest::text((*it)->getName()));
    EXPECT_EQ(reducible, (Lines{"update_value_from_plugin", "set_value_from_automation_playback",
                                "set_document_value_from_engine"}));
}

TEST(PluginDeviceContentsTableTest, Vst3NarrowsParametersAndTheRootModuleHasTheRootMembers) {
    modeltest::registeredModel();
    auto* vst3 = core::Vst3PluginDeviceContentsClass::getInstance()->getParametersRelationshipDefinition();
    EXPECT_EQ(2950, vst3->getId());
    EXPECT_EQ("vst3_plugin_device_parameter_atom", modeltest::text(vst3->getToClass()->getName()));
    auto* vst2 = core::Vst2PluginDeviceContentsClass::getInstance()->getParametersRelationshipDefinition();
    EXPECT_EQ("plugin_device_parameter_atom", modeltest::text(vst2->getToClass()->getName()));
    EXPECT_EQ(modeltest::memberList(core::RootGenericModuleClass::getInstance()),
              modeltest::memberList(core::PluginRootGenericModuleClass::getInstance()));
    EXPECT_EQ(nullptr,
              core::Vst2PluginDeviceParameterAtomClass::getInstance()->getMemberDefinition(String("param_id")));
    EXPECT_EQ(
        10408,
        core::Vst3PluginDeviceParameterAtomClass::getInstance()->getMemberDefinition(String("param_id"))->getId());
}

TEST(PluginDeviceContentsTableTest, NewContentsHoldTheirDefaults) {
    modeltest::registeredModel();
    auto vst2 =
        modeltest::withDefaults<core::Vst2PluginDeviceContents>(core::Vst2PluginDeviceContentsClass::getInstance());
    ASSERT_TRUE(vst2);
    EXPECT_EQ(core::AutoSuspendMode::FROM_PLUGIN, vst2->getAutoSuspend());
    EXPECT_EQ(48, vst2->getMpePitchBendRange());
    EXPECT_EQ(0, vst2->getSelectedProgramIndex());
    EXPECT_FALSE(vst2->getForceMpe());
    EXPECT_EQ("", vst2->getPluginWindowTitle().getStdString());
    EXPECT_EQ(0u, vst2->getParameterCount());
    EXPECT_EQ(mvr::core_enums::DeviceType::AUDIO_TO_AUDIO, vst2->getDeviceType());
    EXPECT_EQ(-1, vst2->getDeviceVersion());
    EXPECT_EQ(0, vst2->getVstDeviceId());
    auto vst3 =
        modeltest::withDefaults<core::Vst3PluginDeviceContents>(core::Vst3PluginDeviceContentsClass::getInstance());
    ASSERT_TRUE(vst3);
    EXPECT_EQ("", vst3->getVstDeviceId().getStdString());
    EXPECT_EQ("", vst3->getDeviceVersion().getStdString());
    EXPECT_EQ(vst3->getParameterIndex(nullptr), vst3->getParameterCount());
    auto atom = modeltest::withDefaults<core::Vst2PluginDeviceParameterAtom>(
        core::Vst2PluginDeviceParameterAtomClass::getInstance());
    ASSERT_TRUE(atom);
    EXPECT_EQ(-1, atom->getPluginParamIndex());
    EXPECT_EQ(0.0, atom->getDefaultValue());
    EXPECT_FALSE(atom->getIsObsolete());
    EXPECT_FALSE(atom->usesParameterIds());
}

TEST(PluginDeviceContentsTableTest, TransientMembersAreNotWritten) {
    modeltest::registeredModel();
    auto contents =
        modeltest::withDefaults<core::Vst2PluginDeviceContents>(core::Vst2PluginDeviceContentsClass::getInstance(), 5);
    contents->doSetForceMpe(true);
    contents->doSetMpePitchBendRange(24);
    contents->doSetSelectedProgramIndex(3);
    contents->doSetAutoSuspend(core::AutoSuspendMode::OFF);
    contents->doSetPluginWindowTitle(String("Reverb"));
    contents->doSetSupportsMpe(true);
    contents->doSetTransportTimeAlignmentDelay(64);
    contents->doSetDeviceVersion(7);
    auto atom = modeltest::withDefaults<core::Vst2PluginDeviceParameterAtom>(
        core::Vst2PluginDeviceParameterAtomClass::getInstance(), 6);
    contents->doAddParameter(atom.get(), 0);
    // Written: the kept members with their values; the transient ones not at all.
    std::string const json = modeltest::jsonOf(contents.get());
    for (char const* kept :
         {"\"selected_program_index(3114)\" : 3", "\"auto_suspend(5428)\" : 0", "\"force_mpe(6152)\" : true",
          "\"mpe_pitch_bend_range(10075)\" : 24", "\"plugin_window_title(7410)\" : \"Reverb\"",
          "\"device_version(3165)\" : 7", "\"vst_device_id(923)\" : 0", "\"audio_sidechain_routing_component(4985)\"",
          "\"output_chains(4987)\"", "\"output_fx_chain(5371)\"", "\"device_type(909)\" : 0"})
        EXPECT_NE(std::string::npos, json.find(kept)) << kept << "\n" << json;
    for (char const* transient : {"supports_mpe", "supports_vst3_note_expressions", "parameters", "transport_time",
                                  "plugin_root_generic_module", "midi_note_destination"})
        EXPECT_EQ(std::string::npos, json.find(transient)) << transient << "\n" << json;
}

// The values of an object's attributes, space-separated (an argument box of an invocation).
std::string valuesOf(pindra::core::ModelObject* object) {
    std::string text;
    if (object == nullptr)
        return "null";
    for (pindra::core::AttributeDefinition* attribute : object->getDefinition()->getAttributeDefinitions()) {
        if (modeltest::text(attribute->getName()) == "managed_object_ID")
            continue;
        SmartPtr<Object> value(attribute->getValue(object));
        std::string item = value ? modeltest::text(value->asString()) : std::string("null");
        if (auto* ints = dynamic_cast<base::core::Vector<int32_t>*>(value.get())) {
            item = "[";
            for (int32_t v : ints->getValue())
                item += (item.size() > 1 ? "," : "") + std::to_string(v);
            item += "]";
        } else if (auto* bytes = dynamic_cast<base::core::Vector<uint8_t>*>(value.get())) {
            item = "[";
            for (uint8_t v : bytes->getValue()) {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%02X", v);
                item += hex;
            }
            item += "]";
        } else if (auto* chars = dynamic_cast<base::core::Vector<int8_t>*>(value.get())) {
            item = "[";
            for (int8_t v : chars->getValue()) {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%02X", static_cast<uint8_t>(v));
                item += hex;
            }
            item += "]";
        }
        text += (text.empty() ? "" : ",") + item;
    }
    return text;
}

// One line per request: an invocation as the operation's name and its arguments, anything else as
// documenttest::describe writes it.
void describeInvocations(pindra::core::ModelObject* request, pindra::core::ClassDefinition const* definition,
                         Lines& out, pindra::core::ClassDefinition const* also = nullptr) {
    if (request == nullptr)
        return;
    if (auto* composite = dynamic_cast<pindra::protocol::CompositeRequest*>(request)) {
        for (uint64_t i = 0; i < composite->getRequestCount(); ++i)
            describeInvocations(composite->getRequestAt(i), definition, out, also);
        return;
    }
    auto* invocation = dynamic_cast<pindra::protocol::InvokeOperationRequest*>(request);
    if (invocation == nullptr) {
        documenttest::describe(request, out);
        return;
    }
    auto* op = definition->getMemberDefinition(invocation->getOperationId());
    if (op == nullptr && also != nullptr)
        op = also->getMemberDefinition(invocation->getOperationId());
    std::string line = op != nullptr ? modeltest::text(op->getName()) : std::to_string(invocation->getOperationId());
    for (uint64_t i = 0; i < invocation->getArgumentCount(); ++i)
        line += " " + valuesOf(invocation->getArgumentAt(i));
    out.push_back(line);
}

// What the application receives while `act` runs, as one flush of the client sends it; operations are
// named from `definition` (or from `also`, for those of the root's children).
Lines invocationsBy(pindra::core::ModelObject* root, pindra::core::ClassDefinition const* definition,
                    std::function<void()> const& act, pindra::core::ClassDefinition const* also = nullptr) {
    pindra::protocol::ProtocolModel::getInstance();
    SmartPtr<documenttest::ReplicaClient> client(new documenttest::ReplicaClient(modeltest::registeredModel()));
    client->install(root);
    Lines sent;
    client->onManagerThread([&] {
        act();
        describeInvocations(client->getReductionBuffer()->empty(nullptr).get(), definition, sent, also);
    });
    client->getObjectManager()->stop();
    return sent;
}

// A parameter atom whose node writes the messages it receives (message 2 with its three arguments).
class JournalingParameterNode : public core::PluginDeviceParameterAtomNode {
public:
    JournalingParameterNode(core::PluginDeviceParameterAtom const* atom, componenttest::Journal* journal)
        : PluginDeviceParameterAtomNode(atom), mJournal(journal) {}
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        char id[64];
        if (message == core::PluginDeviceParameterAtom::SET_GUI_VALUE && arguments != nullptr &&
            arguments->getCount() == 3)
            std::snprintf(id, sizeof id, "0x%X %g %s %s", message, arguments->getDouble(0),
                          arguments->getBool(1) ? "true" : "false", arguments->getBool(2) ? "true" : "false");
        else
            std::snprintf(id, sizeof id, "0x%X", message);
        mJournal->push_back(id);
        PluginDeviceParameterAtomNode::onMessage(message, arguments);
    }

private:
    componenttest::Journal* mJournal;
};

class JournalingParameter : public core::Vst3PluginDeviceParameterAtom {
public:
    explicit JournalingParameter(componenttest::Journal* journal) : mJournal(journal) {}
    core::EngineObjectNode* doCreateNode() override { return new JournalingParameterNode(this, mJournal); }

private:
    componenttest::Journal* mJournal;
};

// A contents in a plug-in device, a fake host and a node manager whose changes the test applies.
class PluginDeviceContentsTest : public componenttest::NodeChangeFixture {
protected:
    void SetUp() override {
        NodeChangeFixture::SetUp();
        contents = modeltest::withDefaults<core::Vst2PluginDeviceContents>(
            core::Vst2PluginDeviceContentsClass::getInstance(), 20);
        core::Vst2PluginDeviceContentsClass::getInstance()->getVstDeviceIdAttributeDefinition()->initValue(
            contents.get(), -5);
    }

    // What the contents send to the application while `act` runs.
    Lines sent(std::function<void()> const& act) {
        return invocationsBy(contents.get(), core::PluginDeviceContentsClass::getInstance(), act);
    }

    static SmartPtr<PluginParameterState> parameter(int32_t id, int32_t index, char const* name) {
        SmartPtr<PluginParameterInfo> p(new PluginParameterInfo(nullptr, index, static_cast<unsigned>(id)));
        p->setMetadata(String(name), String("Cut"), String("Filter"), String("Hz"), false, true, false, false, 0, 127,
                       0.25);
        return SmartPtr<PluginParameterState>(new PluginParameterState(0.5, String("1 kHz"), p.get()));
    }

    static core::PluginInstanceInfo instance() {
        core::PluginInstanceInfo info;
        info.instanceId = 7;
        info.hasEditor = true;
        info.io->addInputBus(new PluginAudioBus(String("In"), 1, 2));
        info.io->addOutputBus(new PluginAudioBus(String("Out"), 0, 0));
        info.io->setHasNoteInput(true);
        info.io->setLatency(64);
        info.parameters = {parameter(100, 0, "Cutoff")};
        info.programs = {String("Init"), String("Pad")};
        info.hasKeyNames = true;
        info.keyNames = String("C1=Kick");
        info.supportsMpe = true;
        return info;
    }

    void askToLoad() {
        contents->askEngineToLoadPlugin(11, String("/plugins/Fx.so"), true, false, String(), String(), true);
    }
    void load(core::PluginInstanceInfo const& info = instance()) {
        askToLoad();
        ASSERT_NE(nullptr, proxy.listener);
        proxy.listener->pluginInstanceCreated(11, info);
    }

    // The destroy requests the host has had.
    Lines destroys() const {
        Lines lines;
        for (auto const& call : proxy.calls)
            if (call.rfind("destroy", 0) == 0)
                lines.push_back(call);
        return lines;
    }

    plugintest::FakeHostProxy proxy;
    plugintest::FakeProvider provider{&proxy};
    SmartPtr<core::Vst2PluginDeviceContents> contents;
};

TEST_F(PluginDeviceContentsTest, ASuccessfulLoadReportsInTheOrderTheApplicationRelies) {
    testing::internal::CaptureStdout();
    Lines const lines = sent([&] { load(); });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Applying plugin IO state\nApplying plugin instance state\n");
    EXPECT_EQ(lines,
              (Lines{"set_has_editor true", "set_plugin_latency 64", "begin_define_io 1 1 1 0",
                     "define_audio_input_bus In [1,2]", "define_audio_output_bus Out []", "end_define_io",
                     "set_plugin_latency 64", "begin_define_parameters 11 1",
                     "define_parameter 100 0 Cutoff 0.5 1 kHz Hz true Filter Cut false false 0 127 0.25",
                     "end_define_parameters 11 false", "begin_define_programs 2", "set_program_name 0 Init",
                     "set_program_name 1 Pad", "end_define_programs", "set_key_names true C1=Kick",
                     "engine_loaded_plugin 11", "bool_value_change_request object_id=20 property_id=5813 value=true"}));
    EXPECT_EQ("create 11 /plugins/Fx.so -5", proxy.calls.at(0));
    EXPECT_TRUE(contents->isPluginLoaded());
    EXPECT_TRUE(provider.asked.is64Bit);
    EXPECT_TRUE(provider.asked.canHostInEngineProcess);
    EXPECT_EQ(core::PluginApiType::Vst2, provider.asked.apiType);
}

// The contents' node, writing down the id of every message it gets from the contents, in order.
class MessageNotingNode : public core::PluginDeviceContentsNode {
public:
    MessageNotingNode(core::PluginDeviceContents const* contents, std::vector<unsigned>* ids)
        : PluginDeviceContentsNode(contents), mIds(ids) {}
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        mIds->push_back(message);
        PluginDeviceContentsNode::onMessage(message, arguments);
    }

private:
    std::vector<unsigned>* mIds;
};

class MessageNotingContents : public core::Vst2PluginDeviceContents {
public:
    core::EngineObjectNode* doCreateNode() override { return new MessageNotingNode(this, &ids); }
    std::vector<unsigned> ids;
};

// The instance state's reports in the order of the load (first the buses, then the parameters, programs,
// key names and last the note support) on the first load and on a restart that brings a new state, as the
// application receives them: one flush each, whose bool attribute changes come after its invocations; and
// the node's messages in the order the contents send them: the buses' 0, 1, 2, then 6 and 7.
TEST_F(PluginDeviceContentsTest, TheInstanceStatesReportsFollowTheBusesOnTheFirstLoadAndOnARestart) {
    auto noting =
        modeltest::withDefaults(new MessageNotingContents, core::Vst2PluginDeviceContentsClass::getInstance(), 22);
    std::unique_ptr<core::EngineObjectNode> node;
    change([&] { node.reset(noting->createEngineObjectNode()); });
    auto names = [](Lines const& lines) {
        Lines first;
        for (std::string const& line : lines) {
            std::string name = line.substr(0, line.find(' '));
            if (name == "bool_value_change_request")
                name = line.find("property_id=5813") != std::string::npos ? "supports_mpe" : line;
            if (name.rfind("bool_value_change_request", 0) == 0 && line.find("property_id=6254") != std::string::npos)
                name = "supports_vst3_note_expressions";
            first.push_back(name);
        }
        return first;
    };
    auto reports = [&](std::function<void()> const& act) {
        noting->ids.clear();
        Lines const lines = invocationsBy(noting.get(), core::PluginDeviceContentsClass::getInstance(), [&] {
            testing::internal::CaptureStdout();
            change(act);
            testing::internal::GetCapturedStdout();
        });
        return names(lines);
    };
    core::PluginInstanceInfo first = instance();
    first.supportsVst3NoteExpressions = true;
    Lines const loaded = reports([&] {
        noting->askEngineToLoadPlugin(11, String("/plugins/Fx.so"), true, false, String(), String(), true);
        proxy.listener->pluginInstanceCreated(11, first);
    });
    EXPECT_EQ(loaded,
              (Lines{"set_has_editor", "set_plugin_latency", "begin_define_io", "define_audio_input_bus",
                     "define_audio_output_bus", "end_define_io", "set_plugin_latency", "begin_define_parameters",
                     "define_parameter", "end_define_parameters", "begin_define_programs", "set_program_name",
                     "set_program_name", "end_define_programs", "set_key_names", "engine_loaded_plugin", "supports_mpe",
                     "supports_vst3_note_expressions"}));
    EXPECT_EQ(noting->ids, (std::vector<unsigned>{0, 1, 2, 6, 7}));

    // The restart's new state: its reports, then the buses once the application has the parameters.
    core::PluginInstanceInfo restarted = instance();
    restarted.supportsMpe = false;
    SmartPtr<PluginIOState> layout(new PluginIOState);
    layout->addOutputBus(new PluginAudioBus(String("Main"), 1, 2));
    Lines const redefined =
        reports([&] { proxy.listener->readyToRestartProcessingAnswered(layout.get(), &restarted); });
    EXPECT_EQ(redefined, (Lines{"begin_define_parameters", "define_parameter", "end_define_parameters",
                                "begin_define_programs", "set_program_name", "set_program_name", "end_define_programs",
                                "set_key_names", "supports_mpe", "supports_vst3_note_expressions"}));
    EXPECT_EQ(noting->ids, (std::vector<unsigned>{6, 7}));
    Lines const resumed = reports([&] { noting->askEngineToRestartProcessingAfterParametersUpdated(); });
    EXPECT_EQ(resumed, (Lines{"begin_define_io", "define_audio_output_bus", "end_define_io", "set_plugin_latency"}));
    EXPECT_EQ(noting->ids, (std::vector<unsigned>{0, 1, 2}));
    node.reset();
    noting = nullptr;
    idle();
}

TEST_F(PluginDeviceContentsTest, EmptyListsStillComeAsBlocks) {
    core::PluginInstanceInfo info;
    info.instanceId = 3;
    Lines const lines = sent([&] { load(info); });
    EXPECT_EQ(lines, (Lines{"set_has_editor false", "set_plugin_latency 0", "begin_define_io 0 0 0 0", "end_define_io",
                            "set_plugin_latency 0", "begin_define_parameters 11 0", "end_define_parameters 11 false",
                            "begin_define_programs 0", "end_define_programs", "set_key_names false ",
                            "engine_loaded_plugin 11"}));
}

// The sidechain component of the contents switches the instance's audio input bus 1, and only while there
// is an instance; without one it only tells its node.
TEST_F(PluginDeviceContentsTest, TheSidechainSourceSwitchesTheInstancesInputBusOne) {
    auto sidechain = modeltest::withDefaults<core::PluginAudioSidechainRoutingComponent>(
        core::PluginAudioSidechainRoutingComponentClass::getInstance(), 21);
    ASSERT_NE(nullptr, sidechain.get());
    core::PluginDeviceContentsClass::getInstance()
        ->getAudioSidechainRoutingComponentRelationshipDefinition()
        ->initValue(contents.get(), sidechain.get());
    sidechain->doSetHasSource(true);
    EXPECT_TRUE(proxy.calls.empty());
    load();
    proxy.calls.clear();
    sidechain->doSetHasSource(true);
    sidechain->doSetHasSource(false);
    EXPECT_EQ(proxy.calls, (Lines{"input bus 7 1 on", "input bus 7 1 off"}));
}

TEST_F(PluginDeviceContentsTest, RequestsWithoutAnInstanceSendNothingButTheFailureOfTheOnesAwaitingAnAnswer) {
    auto ask = [&] {
        contents->askEngineToHidePluginWindow();
        contents->askEngineToLoadPluginPreset(5, String("/presets/a.fxp"));
        contents->askEngineToSavePluginState(6, String("/presets/b.fxp"));
        contents->askEngineToShowPluginWindow(99, true, String("Fx"), true, 10, 20, true, 300, 200, 2.0, 0, 0, 1920,
                                              1080);
        contents->askEngineToUpdateTrackInfo(String("Bass"), 0xFF0000, 2, String("uuid"));
        contents->askEngineToUpdateHardwareChannelMapping(1, 2);
        contents->askEngineToInvokeDebugAction(String("reverse-parameters"));
        contents->doSetSelectedProgramIndex(4);
    };
    // A preset request is answered with its failure, so that the application does not wait for ever.
    EXPECT_EQ(sent(ask), (Lines{"engine_failed_to_load_preset 5 No plugin instance",
                                "engine_failed_to_save_plugin_state 6 No plugin instance"}));
    EXPECT_TRUE(proxy.calls.empty());
    // With an instance they reach it, and the answers carry the request ids.
    load();
    proxy.calls.clear();
    Lines const lines = sent([&] {
        ask();
        proxy.listener->presetLoaded(5, String("/presets/a.fxp"));
        proxy.listener->stateNotSaved(6, String("Disk full"));
    });
    EXPECT_EQ(lines,
              (Lines{"engine_loaded_preset 5 /presets/a.fxp", "engine_failed_to_save_plugin_state 6 Disk full"}));
    Lines expected{"hide 7",
                   "preset 7 5 /presets/a.fxp",
                   "save 7 6 /presets/b.fxp",
                   "show 7 99 Fx 10,20 300x200 2.000000 1920x1080",
                   "track 7 Bass 16711680 2 uuid",
                   "inputs 7 1 2"};
#ifndef NDEBUG
    expected.push_back("debug 7 reverse-parameters");
#endif
    EXPECT_EQ(proxy.calls, expected) << "the program index did not change: no request";
    contents->doSetSelectedProgramIndex(1);
    contents->doSetPluginWindowTitle(String("Fx - Bass"));
    EXPECT_EQ(proxy.calls.back(), "title 7 Fx - Bass");
    EXPECT_EQ(proxy.calls.at(proxy.calls.size() - 2), "program 7 1");
}

TEST_F(PluginDeviceContentsTest, DebugActionsOffTheAllowListStayHere) {
    load();
    proxy.calls.clear();
    testing::internal::CaptureStderr();
    contents->askEngineToInvokeDebugAction(String("rm -rf /"));
    contents->askEngineToInvokeDebugAction(String(""));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Ignoring a debug action that is not allowed\n"
                                                      "Ignoring a debug action that is not allowed\n");
    EXPECT_TRUE(proxy.calls.empty());
    for (char const* name : {"print_plugin_info", "simulate-crashes", "Reverse-parameters"})
        EXPECT_FALSE(core::PluginDeviceContents::isAllowedDebugAction(String(name))) << name;
    for (char const* name :
         {"simulate-crash", "simulate-audio-crash", "simulate-parameter-values-changed",
          "simulate-parameter-list-changed", "reverse-parameters", "simulate-hang", "simulate-delete-first-param",
          "simulate-re-add-first-param", "enable-tracing", "disable-tracing", "simulate-missing-begin-end-edit",
          "simulate-remote-controls-for-all-params8", "simulate-remote-controls-for-all-params4",
          "simulate-select-first-remote-controls-page"}) {
#ifdef NDEBUG
        EXPECT_FALSE(core::PluginDeviceContents::isAllowedDebugAction(String(name))) << name;
#else
        EXPECT_TRUE(core::PluginDeviceContents::isAllowedDebugAction(String(name))) << name;
#endif
    }
}

TEST_F(PluginDeviceContentsTest, FailuresAndTheEndOfAnInstanceAnswerWithTheRequestId) {
    plugintest::FakeProvider none(nullptr);
    EXPECT_EQ(sent([&] { askToLoad(); }),
              (Lines{"engine_failed_to_load_plugin 11 Host provider did not create a plugin host proxy"}));
    plugintest::FakeProvider host(&proxy);
    EXPECT_EQ(sent([&] {
                  askToLoad();
                  proxy.listener->pluginInstanceFailed(11, String("No such file"));
                  proxy.listener->pluginInstanceFailed(11, String("twice"));
              }),
              (Lines{"engine_failed_to_load_plugin 11 No such file"}));
    EXPECT_FALSE(contents->isPluginLoaded());

    load();
    std::unique_ptr<core::EngineObjectNode> node;
    change([&] { node.reset(contents->createEngineObjectNode()); });
    auto* contentsNode = dynamic_cast<core::PluginDeviceContentsNode*>(node.get());
    ASSERT_NE(nullptr, contentsNode);
    Lines unloaded;
    change([&] { contents->askEngineToUnloadPlugin(12); });
    idle(); // the node has let go of the instance
    unloaded = sent([&] { proxy.listener->pluginInstanceDestroyed(12); });
    EXPECT_EQ(unloaded, (Lines{"engine_unloaded_plugin 12"}));
    EXPECT_EQ(proxy.calls.back(), "destroy 7 12");
    EXPECT_EQ(12, contentsNode->getUnloadRequestId());
    EXPECT_FALSE(contents->isPluginLoaded());

    load();
    EXPECT_EQ(sent([&] { proxy.listener->hostProxyDied(&proxy); }), (Lines{"plugin_host_crashed 11"}));
    EXPECT_FALSE(contents->isPluginLoaded());
    EXPECT_EQ(nullptr, contents->getHostProxy());
    node.reset();
}

// What a new instance says of MPE and note expressions reaches the node built before it was loaded, for
// a first load and for a reload with the other answer.
TEST_F(PluginDeviceContentsTest, TheInstancesMpeAndNoteExpressionSupportReachTheNode) {
    std::unique_ptr<core::EngineObjectNode> node;
    change([&] { node.reset(contents->createEngineObjectNode()); });
    auto* contentsNode = dynamic_cast<core::PluginDeviceContentsNode*>(node.get());
    ASSERT_NE(nullptr, contentsNode);
    ASSERT_FALSE(contentsNode->getSupportsNoteExpressions());
    struct Case {
        bool mpe;
        bool noteExpressions;
    };
    int32_t request = 20;
    for (Case c : {Case{true, true}, Case{false, false}, Case{false, true}}) {
        SCOPED_TRACE(testing::Message() << "mpe " << c.mpe << " note expressions " << c.noteExpressions);
        core::PluginInstanceInfo info = instance();
        info.supportsMpe = c.mpe;
        info.supportsVst3NoteExpressions = c.noteExpressions;
        change([&] { load(info); });
        EXPECT_TRUE(contents->getSupportsVst3NoteExpressions() == c.noteExpressions);
        EXPECT_TRUE(contentsNode->getSupportsMpe() == c.mpe);
        EXPECT_TRUE(contentsNode->getSupportsNoteExpressions() == c.noteExpressions);
        change([&] { contents->askEngineToUnloadPlugin(++request); });
        idle();
        proxy.listener->pluginInstanceDestroyed(request);
        ASSERT_FALSE(contents->isPluginLoaded());
    }
    node.reset();
}

TEST_F(PluginDeviceContentsTest, HooksReachTheContentsNode) {
    std::unique_ptr<core::EngineObjectNode> node;
    change([&] { node.reset(contents->createEngineObjectNode()); });
    auto* contentsNode = dynamic_cast<core::PluginDeviceContentsNode*>(node.get());
    ASSERT_NE(nullptr, contentsNode);
    change([&] {
        contents->doSetForceMpe(true);
        contents->doSetSupportsMpe(true);
        contents->doSetMpePitchBendRange(96);
        contents->doSetTransportTimeAlignmentDelay(128);
        contents->doSetAutoSuspend(core::AutoSuspendMode::OFF);
    });
    EXPECT_TRUE(contentsNode->getForceMpe());
    EXPECT_TRUE(contentsNode->getSupportsMpe());
    EXPECT_EQ(96, contentsNode->getMpePitchBendRange());
    EXPECT_EQ(128, contentsNode->getTransportTimeAlignmentDelay());
    EXPECT_EQ(0, contentsNode->getAutoSuspend());
    // The pitch-bend range from the application is checked against 1 to 96.
    testing::internal::CaptureStderr();
    change([&] {
        contents->doSetMpePitchBendRange(0);
        contents->doSetMpePitchBendRange(97);
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Refused a change from the application: mpe_pitch_bend_range 0 is outside 1 to 96\n"
              "Refused a change from the application: mpe_pitch_bend_range 97 is outside 1 to 96\n");
    EXPECT_EQ(96, contents->getMpePitchBendRange());
    EXPECT_EQ(96, contentsNode->getMpePitchBendRange());
    // An application change of the note-expression flag or of the version is stored only.
    contents->doSetSupportsVst3NoteExpressions(true);
    contents->doSetDeviceVersion(3);
    EXPECT_TRUE(contents->getSupportsVst3NoteExpressions());
    EXPECT_TRUE(proxy.calls.empty());
    node.reset();
    expectPoolsBack();
}

TEST_F(PluginDeviceContentsTest, InvocationsWithWrongArgumentsAreRefused) {
    auto* definition = core::PluginDeviceContentsClass::getInstance();
    testing::internal::CaptureStderr();
    definition->getAskEngineToLoadPluginOperationDefinition()->invoke(contents.get(), Boxes{i32(1)});
    definition->getAskEngineToUnloadPluginOperationDefinition()->invoke(
        contents.get(), Boxes{SmartPtr<Object>(new base::core::Double(1.0))});
    core::PluginDeviceParameterAtomClass::getInstance()->getCreatedContextMenuOperationDefinition()->invoke(
        contents.get(), Boxes{i32(1)});
    std::string const refused = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, refused.find("Refused an invocation from the application: ask_engine_to_load_plugin "
                                              "takes 7 arguments, not 1\n"))
        << refused;
    EXPECT_NE(
        std::string::npos,
        refused.find(
            "Refused an invocation from the application: argument 0 of ask_engine_to_unload_plugin is not an int32\n"))
        << refused;
    EXPECT_EQ(3, std::count(refused.begin(), refused.end(), '\n')) << refused;
    EXPECT_TRUE(proxy.calls.empty());
}

TEST_F(PluginDeviceContentsTest, ParameterReportsReduceOnlyWhereTheyMay) {
    auto atom = modeltest::withDefaults<core::Vst2PluginDeviceParameterAtom>(
        core::Vst2PluginDeviceParameterAtomClass::getInstance(), 30);
    Lines const lines = invocationsBy(atom.get(), core::PluginDeviceParameterAtomClass::getInstance(), [&] {
        atom->updateValueFromPlugin(0.1);
        atom->updateValueFromPlugin(0.2);
        atom->showContextMenu(1, 2);
        atom->showContextMenu(3, 4);
        atom->setIsObsolete(true);
        atom->setIsObsolete(false);
        atom->setDocumentValueFromEngine(0.7, nullptr);
    });
    // Reducible invocations wait in the buffer's reducing queue, which is sent after the others; a null
    // hardware control is an argument without a value.
    EXPECT_EQ(lines, (Lines{"show_context_menu 1 2", "show_context_menu 3 4",
                            "bool_value_change_request object_id=30 property_id=10414 value=true",
                            "bool_value_change_request object_id=30 property_id=10414 value=false",
                            "update_value_from_plugin 0.2", "set_document_value_from_engine 0.7 "}));
    EXPECT_EQ(0.2, atom->getGuiValue());
}

TEST_F(PluginDeviceContentsTest, AGuiValueReachesTheNodeEveryTimeAndItsProcessorsWhenItChanged) {
    componenttest::Journal journal;
    auto atom = componenttest::makeJournaling<JournalingParameter>(&journal);
    std::unique_ptr<core::EngineObjectNode> node;
    change([&] { node.reset(atom->createEngineObjectNode()); });
    auto* parameterNode = dynamic_cast<JournalingParameterNode*>(node.get());
    ASSERT_NE(nullptr, parameterNode);
    EXPECT_TRUE(parameterNode->usesParameterIds());
    change([&] { atom->doSetGuiValue(0.3); });
    EXPECT_EQ(journal, (componenttest::Journal{"0x40000B88", "0x2 0.3 false false"}));
    journal.clear();
    // An equal value still reaches the node; NaN is refused.
    change([&] {
        atom->doSetGuiValue(0.3);
        atom->doSetGuiValue(std::nan(""));
    });
    EXPECT_EQ(journal, (componenttest::Journal{"0x2 0.3 false false"}));
    EXPECT_EQ(0.3, atom->getGuiValue());
    EXPECT_FALSE(parameterNode->isGuiValueFromPlugin());
    journal.clear();
    // The plug-in's own value, equal to the stored one, outside an edit in its editor: marked as a
    // preset's, which the node never records.
    change([&] { atom->updateValueFromPlugin(0.3); });
    EXPECT_EQ(journal, (componenttest::Journal{"0x2 0.3 true true"}));
    EXPECT_TRUE(parameterNode->isGuiValueFromPlugin());
    EXPECT_EQ(0.3, parameterNode->getPendingPluginValue());
    journal.clear();
    change([&] {
        atom->updateValueFromPlugin(0.6);
        atom->doSetPluginParamIndex(4);
        atom->doSetIsObsolete(true);
    });
    EXPECT_EQ(journal, (componenttest::Journal{"0x40000B88", "0x2 0.6 true true", "0x1A", "0x19"}));
    EXPECT_EQ(0.6, parameterNode->getGuiValue());
    EXPECT_TRUE(parameterNode->isGuiValueFromPlugin());
    EXPECT_EQ(4, parameterNode->getPluginParamIndex());
    EXPECT_TRUE(parameterNode->isObsolete());
    node.reset();
    expectPoolsBack();
}

// Message 2's flags over the document's flag P (a preset being assigned to a plug-in device) and an edit
// in the plug-in's editor: a value from the application gives (P, P); the plug-in's own value outside an
// edit (true, true) whatever P is; the plug-in's value during an edit (P, true).
TEST_F(PluginDeviceContentsTest, AGuiValuesFlagsFollowThePresetFlagAndAnEditInThePluginsEditor) {
    componenttest::Journal journal;
    auto atom = componenttest::makeJournaling<JournalingParameter>(&journal);
    std::unique_ptr<core::EngineObjectNode> node;
    change([&] { node.reset(atom->createEngineObjectNode()); });
    auto document = modeltest::withDefaults<core::MavroDocument>(core::MavroDocumentClass::getInstance(), 1);
    struct Case {
        char const* what;
        bool preset;
        bool editing;
        bool fromPlugin;
        char const* message;
    };
    Case const cases[] = {
        {"the application's value", false, false, false, "0x2 0.25 false false"},
        {"the application's value while a preset is assigned", true, false, false, "0x2 0.25 true true"},
        {"the application's value during an edit", false, true, false, "0x2 0.25 false false"},
        {"the application's value during an edit while a preset is assigned", true, true, false, "0x2 0.25 true true"},
        {"the plug-in's value outside an edit", false, false, true, "0x2 0.25 true true"},
        {"the plug-in's value outside an edit while a preset is assigned", true, false, true, "0x2 0.25 true true"},
        {"the plug-in's value during an edit", false, true, true, "0x2 0.25 false true"},
        {"the plug-in's value during an edit while a preset is assigned", true, true, true, "0x2 0.25 true true"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        document->doSetIsAssigningPluginPreset(c.preset);
        if (c.editing)
            change([&] { atom->beginEditInPluginGUI(); });
        journal.clear();
        change([&] {
            if (c.fromPlugin)
                atom->updateValueFromPlugin(0.25);
            else
                atom->doSetGuiValue(0.25);
        });
        ASSERT_FALSE(journal.empty());
        EXPECT_EQ(c.message, journal.back());
        if (c.editing)
            change([&] { atom->endEditInPluginGUI(); });
    }
    document->doSetIsAssigningPluginPreset(false);
    node.reset();
}

TEST_F(PluginDeviceContentsTest, ConversionsAnswerTheAtomThatStillMatches) {
    auto atom = modeltest::withDefaults<core::Vst2PluginDeviceParameterAtom>(
        core::Vst2PluginDeviceParameterAtomClass::getInstance(), 31);
    atom->doSetPluginParamIndex(0);
    atom->askEngineToComputeTextFromNormalizedValue(1, 0.5);
    contents->doAddParameter(atom.get(), 0);
    EXPECT_EQ(invocationsBy(contents.get(), core::PluginDeviceParameterAtomClass::getInstance(),
                            [&] {
                                atom->askEngineToComputeTextFromNormalizedValue(2, 0.5);
                                atom->askEngineToComputeNormalizedValueFromText(2, String("1"));
                            }),
              (Lines{"engine_failed_to_computed_text_from_normalized_value 2 No plugin instance",
                     "engine_failed_to_computed_normalized_value_from_text 2 No plugin instance"}))
        << "without an instance the request is answered with its failure";
    EXPECT_TRUE(proxy.calls.empty()) << "no parent, then no instance: nothing asked";
    load();
    atom->askEngineToComputeTextFromNormalizedValue(3, 0.5);
    atom->askEngineToComputeNormalizedValueFromText(4, String("2 kHz"));
    EXPECT_EQ(proxy.calls.at(proxy.calls.size() - 2), "text 7 0 3 0.500000");
    EXPECT_EQ(proxy.calls.back(), "value 7 0 4 2 kHz");
    testing::internal::CaptureStderr();
    Lines const lines = invocationsBy(contents.get(), core::PluginDeviceParameterAtomClass::getInstance(), [&] {
        proxy.listener->textComputed(0, 3, String("1 kHz"));
        proxy.listener->valueNotComputed(0, 4, String("Not a number"));
        proxy.listener->textNotComputed(0, 5, String("Out of range"));
        proxy.listener->textComputed(5, 3, String("elsewhere"));
    });
    EXPECT_EQ(lines, (Lines{"engine_computed_text_from_normalized_value 3 1 kHz",
                            "engine_failed_to_computed_normalized_value_from_text 4 Not a number",
                            "engine_failed_to_computed_text_from_normalized_value 5 Out of range"}));
    // The host's reasons are on standard error as well.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Could not compute parameter normalized value from text: Not a number\n"
              "Could not compute parameter text from normalized value: Out of range\n");
    // The plug-in's own changes and its context menus reach the atom.
    size_t const before = proxy.calls.size();
    Lines const fromPlugin = invocationsBy(contents.get(), core::PluginDeviceParameterAtomClass::getInstance(), [&] {
        proxy.listener->onParameterValueChanged(0, 0.9);
        proxy.listener->onCreateContextMenu(0);
        proxy.listener->onShowContextMenu(0, 5, 6);
        proxy.listener->onInvokeContextMenuItem(0, 8);
        proxy.listener->onCreateContextMenu(9);
    });
    EXPECT_EQ(fromPlugin, (Lines{"create_context_menu", "show_context_menu 5 6", "invoke_context_menu_item_action 8",
                                 "update_value_from_plugin 0.9"}));
    // The host waits for an answer to every question: one about a parameter that is not here gets an
    // empty menu at once.
    ASSERT_EQ(proxy.calls.size(), before + 1);
    EXPECT_EQ(proxy.calls.back(), "menu 7 00000000");
    contents->doClearParameters();
}

// The application's menu data, as it writes it: an item count, then each item's kind code and fields.
TEST_F(PluginDeviceContentsTest, TheApplicationsMenuReachesTheHostAndUnreadableDataGivesAnEmptyMenu) {
    auto atom = modeltest::withDefaults<core::Vst2PluginDeviceParameterAtom>(
        core::Vst2PluginDeviceParameterAtomClass::getInstance(), 31);
    atom->doSetPluginParamIndex(0);
    // Without an owner, then without an instance, the data goes nowhere.
    atom->createdContextMenu(plugin_protocol_test::hex("00000000"));
    contents->doAddParameter(atom.get(), 0);
    atom->createdContextMenu(plugin_protocol_test::hex("00000000"));
    EXPECT_TRUE(proxy.calls.empty());
    load();
    proxy.calls.clear();

    // A title, an enabled action, a separator and a disabled, checked toggle; every field is kept.
    std::string const menu = "00000004"
                             "00000003 00000005 506172616D"
                             "00000000 00000004 556E646F 01 00000005"
                             "00000002"
                             "00000001 00000004 4C6F636B 00 00000009 01";
    testing::internal::CaptureStderr();
    atom->createdContextMenu(plugin_protocol_test::hex(menu));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(proxy.calls.size(), 1u);
    EXPECT_EQ(proxy.calls.back(), "menu 7 " + plugin_protocol_test::norm(menu));

    struct Case {
        char const* what;
        std::string bytes;
        char const* reason;
    };
    std::vector<Case> const cases{
        {"no data", "", "End of stream"},
        {"a record cut short", menu.substr(0, menu.size() - 2), "End of stream"},
        {"a text longer than the data", "00000001 00000003 0000000A 556E646F", "End of stream"},
        {"a text length no peer sends", "00000001 00000003 7FFFFFFF 41",
         "Could not allocate 2147483647 bytes for reading a string"},
        {"more items than the data holds", "7FFFFFFF 00000002 00000002", "End of stream"},
        {"an unknown kind", "00000001 00000004", "Unknown context menu item info kind"},
        {"a flag that is neither 0 nor 1", "00000001 00000000 00000001 41 02 00000001", "Unexpected value for bool"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        proxy.calls.clear();
        testing::internal::CaptureStderr();
        atom->createdContextMenu(plugin_protocol_test::hex(c.bytes));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("Could not read context menu info from application: ") + c.reason + "\n");
        // The plug-in still gets its answer: an empty menu.
        EXPECT_EQ(proxy.calls, (std::vector<std::string>{"menu 7 00000000"}));
    }
    contents->doClearParameters();
}

TEST_F(PluginDeviceContentsTest, NotificationsOfEditsRenamesRestartsAndValues) {
    auto atom = modeltest::withDefaults<core::Vst2PluginDeviceParameterAtom>(
        core::Vst2PluginDeviceParameterAtomClass::getInstance(), 32);
    atom->doSetPluginParamIndex(0);
    contents->doAddParameter(atom.get(), 0);
    load();
    // -1 is no value; begin and end of an edit reach the application also for a position that is gone.
    Lines const values = invocationsBy(contents.get(), core::PluginDeviceParameterAtomClass::getInstance(), [&] {
        proxy.listener->onParameterValueChanged(0, -1.0);
        proxy.listener->onParameterValueChanged(0, 0.25);
    });
    EXPECT_EQ(values, (Lines{"update_value_from_plugin 0.25"}));
    EXPECT_EQ(
        sent([&] {
            proxy.listener->onBeginParameterEdit(0);
            EXPECT_TRUE(atom->isEditingInPluginGUI());
            proxy.listener->onBeginParameterEdit(9);
            proxy.listener->onEndParameterEdit(0);
            proxy.listener->onEndParameterEdit(-1);
        }),
        (Lines{"begin_parameter_edit 0", "begin_parameter_edit 9", "end_parameter_edit 0", "end_parameter_edit -1"}));
    EXPECT_FALSE(atom->isEditingInPluginGUI());

    // Every bus index below the count is renamed, the last one too; others are ignored.
    using Names = std::vector<std::pair<int32_t, String>>;
    EXPECT_EQ(sent([&] {
                  proxy.listener->onBusNamesChanged(Names{{0, String("Main")}, {1, String("None")}},
                                                    Names{{0, String("Wet")}, {-1, String("x")}});
              }),
              (Lines{"begin_define_io 1 1 1 0", "define_audio_input_bus Main [1,2]", "define_audio_output_bus Wet []",
                     "end_define_io"}));

    // A restart request goes to the node; without an instance it is ignored.
    testing::internal::CaptureStdout();
    proxy.listener->onRequestRestartProcessing();
    contents->askEngineToUnloadPlugin(12);
    proxy.listener->onRequestRestartProcessing();
    proxy.listener->onTransportPlayRequest(); // outside a document: nothing happens
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Requesting restart of processing because IO buses or latency have changed\n"
              "Requesting restart of processing because IO buses or latency have changed\n"
              "Plugin is being unloaded so request restart processing will be ignored\n");
    EXPECT_EQ(sent([&] {
                  proxy.listener->onBusNamesChanged(Names{{0, String("Gone")}}, Names{});
              }),
              Lines{})
        << "no buses without an instance";
    contents->doClearParameters();
}

TEST_F(PluginDeviceContentsTest, TheHostUnloadsAnInstanceOnlyOnceTheNodeHasLetGoOfIt) {
    load();
    std::unique_ptr<core::EngineObjectNode> node;
    change([&] { node.reset(contents->createEngineObjectNode()); });
    auto* contentsNode = dynamic_cast<core::PluginDeviceContentsNode*>(node.get());
    ASSERT_NE(nullptr, contentsNode);
    change([&] { contents->askEngineToUnloadPlugin(12); });
    EXPECT_EQ(12, contentsNode->getUnloadRequestId()) << "the node has stopped and let go";
    EXPECT_EQ(destroys(), Lines{}) << "not while the node may still call the plug-in";
    EXPECT_FALSE(contents->isPluginLoaded());
    // A release of an unload that is not waiting changes nothing.
    std::unique_ptr<engine::Arguments> stale(engine::Arguments::createWithInt(99));
    contents->onMessage(core::PluginDeviceContents::PLUGIN_RELEASED, stale.get());
    EXPECT_EQ(destroys(), Lines{});
    idle();
    EXPECT_EQ(destroys(), Lines{"destroy 7 12"});
    EXPECT_EQ(sent([&] { proxy.listener->pluginInstanceDestroyed(12); }), Lines{"engine_unloaded_plugin 12"});
    idle();
    EXPECT_EQ(destroys(), Lines{"destroy 7 12"}) << "once";
    node.reset();
}

// The host dies after the node was told to let go of the instance for an unload and before it has: the
// crash is reported once, and the unload gets its one answer when the node has let go (the instance went
// with its host, so nothing is sent to it).
TEST_F(PluginDeviceContentsTest, AHostThatDiesWhileAnUnloadWaitsForTheNodeIsReportedAndTheUnloadAnswered) {
    std::unique_ptr<core::EngineObjectNode> node;
    change([&] { node.reset(contents->createEngineObjectNode()); });
    load();
    change([&] { contents->askEngineToUnloadPlugin(12); });
    EXPECT_EQ(sent([&] { proxy.listener->hostProxyDied(&proxy); }), (Lines{"plugin_host_crashed 11"}));
    EXPECT_EQ(sent([&] { idle(); }), (Lines{"engine_unloaded_plugin 12"}));
    EXPECT_EQ(sent([&] { idle(); }), Lines{});
    EXPECT_EQ(destroys(), Lines{}) << "nothing reaches a dead host";
    node.reset();
}

// A second load while an instance is loaded, or while its unload waits for the node, with a new proxy for
// each load (as the plug-in manager hands them out): the old instance stays in its host until the node has
// let go of it, and then goes once, without an answer of its own; a waiting unload gets the host's answer
// and no other; the old proxy is forgotten once it owes nothing.
TEST_F(PluginDeviceContentsTest, ASecondLoadLetsTheNodeGoOfTheOldInstanceBeforeItsHostDestroysIt) {
    struct Case {
        char const* what;
        bool unloading;
        char const* destroy;
    };
    for (Case const c :
         {Case{"loaded", false, "destroy 7 -1"}, Case{"unload waiting for the node", true, "destroy 7 12"}}) {
        SCOPED_TRACE(c.what);
        plugintest::FakeProvider perLoad([] { return std::make_unique<plugintest::FakeHostProxy>(); });
        auto contents = modeltest::withDefaults<core::Vst2PluginDeviceContents>(
            core::Vst2PluginDeviceContentsClass::getInstance(), 40);
        auto ask = [&](int32_t id) {
            contents->askEngineToLoadPlugin(id, String("/plugins/Fx.so"), true, false, String(), String(), true);
        };
        auto answers = [&](std::function<void()> const& act) {
            return invocationsBy(contents.get(), core::PluginDeviceContentsClass::getInstance(), act);
        };
        ask(11);
        ASSERT_EQ(1u, perLoad.handedOut.size());
        plugintest::FakeHostProxy& first = *perLoad.handedOut[0];
        first.listener->pluginInstanceCreated(11, instance());
        std::unique_ptr<core::EngineObjectNode> node;
        change([&] { node.reset(contents->createEngineObjectNode()); });
        auto* contentsNode = dynamic_cast<core::PluginDeviceContentsNode*>(node.get());
        ASSERT_NE(nullptr, contentsNode);
        if (c.unloading)
            change([&] { contents->askEngineToUnloadPlugin(12); });
        EXPECT_EQ(answers([&] { change([&] { ask(21); }); }), Lines{});
        ASSERT_EQ(2u, perLoad.handedOut.size());
        plugintest::FakeHostProxy& second = *perLoad.handedOut[1];
        EXPECT_EQ(second.calls, Lines{"create 21 /plugins/Fx.so 0"});
        EXPECT_EQ(contents->getHostProxy(), &second);
        EXPECT_FALSE(contents->isPluginLoaded()) << "nothing goes to the old instance any more";
        EXPECT_EQ(c.unloading ? 12 : 11, contentsNode->getUnloadRequestId()) << "the node has let go";
        for (auto const& call : first.calls)
            EXPECT_NE(0u, call.rfind("destroy", 0)) << "not while the node may still call the old instance";
        EXPECT_EQ(answers([&] { idle(); }), Lines{}) << "no answer for an unload that did not happen";
        EXPECT_EQ(first.calls.back(), c.destroy);
        if (c.unloading) {
            ASSERT_NE(nullptr, first.listener) << "the old proxy still owes the unload's answer";
            EXPECT_EQ(answers([&] { first.listener->pluginInstanceDestroyed(12); }),
                      Lines{"engine_unloaded_plugin 12"});
        } else {
            EXPECT_EQ("stop answering", first.calls[first.calls.size() - 2]);
        }
        EXPECT_EQ(nullptr, first.listener) << "the old proxy is forgotten once it owes nothing";
        Lines const loaded = answers([&] { second.listener->pluginInstanceCreated(21, instance()); });
        ASSERT_FALSE(loaded.empty());
        EXPECT_EQ("engine_loaded_plugin 21", loaded.back());
        idle();
        size_t destroys = 0;
        for (auto const& call : first.calls)
            destroys += call.rfind("destroy", 0) == 0 ? 1 : 0;
        EXPECT_EQ(1u, destroys) << "once";
        for (auto const& call : second.calls)
            EXPECT_NE(0u, call.rfind("destroy", 0)) << call;
        node.reset();
        contents = nullptr;
        EXPECT_EQ("destroy 7 -1", second.calls.back()) << "the new instance goes with the contents";
    }
}

// The host of an earlier load that dies while its instance waits for the node ends only what it owed:
// the current load is not reported as crashed, and a waiting unload is answered once.
TEST_F(PluginDeviceContentsTest, TheDeathOfAnEarlierLoadsHostEndsOnlyWhatItOwed) {
    plugintest::FakeProvider perLoad([] { return std::make_unique<plugintest::FakeHostProxy>(); });
    std::unique_ptr<core::EngineObjectNode> node;
    change([&] { node.reset(contents->createEngineObjectNode()); });
    askToLoad();
    perLoad.handedOut[0]->listener->pluginInstanceCreated(11, instance());
    change([&] { contents->askEngineToUnloadPlugin(12); });
    change(
        [&] { contents->askEngineToLoadPlugin(21, String("/plugins/Fx.so"), true, false, String(), String(), true); });
    plugintest::FakeHostProxy& first = *perLoad.handedOut[0];
    EXPECT_EQ(sent([&] { first.listener->hostProxyDied(&first); }), Lines{});
    EXPECT_EQ(sent([&] { idle(); }), Lines{"engine_unloaded_plugin 12"}) << "the instance went with its host";
    for (auto const& call : first.calls)
        EXPECT_NE(0u, call.rfind("destroy", 0)) << "nothing reaches a dead host";
    EXPECT_EQ(contents->getHostProxy(), perLoad.handedOut[1].get());
    EXPECT_EQ(sent([&] { perLoad.handedOut[1]->listener->pluginInstanceCreated(21, instance()); }).back(),
              "engine_loaded_plugin 21");
    node.reset();
    contents = nullptr;
}

// Removed from the document, the contents keep the instance (and an unload still waiting for the node)
// until they are destroyed, which waits for the node to come back from the audio thread; then the host
// gets one destroy request. A release of the node arriving after the removal unloads nothing.
TEST_F(PluginDeviceContentsTest, ARemovedContentsDestroysItsInstanceOnceItsNodeCameBack) {
    struct Case {
        char const* what;
        bool unloading;
    };
    for (Case const c : {Case{"loaded", false}, Case{"unload waiting for the node", true}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        proxy.calls.clear();
        load();
        // The node belongs to the contents from here on: the node manager retires it.
        change([&] { contents->createEngineObjectNode(); });
        if (c.unloading)
            change([&] { contents->askEngineToUnloadPlugin(13); });
        auto document = modeltest::withDefaults<core::MavroDocument>(core::MavroDocumentClass::getInstance(), 1);
        EXPECT_EQ(sent([&] { contents->aboutToRemoveFromAncestor(document.get(), true); }), Lines{});
        EXPECT_EQ("stop answering", proxy.calls.back());
        EXPECT_FALSE(contents->isPluginLoaded());
        idle();
        EXPECT_EQ(destroys(), Lines{}) << "the node may still be inside the instance";
        commit([&] { contents = nullptr; });
        EXPECT_EQ(destroys(), Lines{}) << "the node's deletion is only queued";
        manager.processQueue();
        EXPECT_EQ(destroys(), Lines{}) << "the node is let go on the audio thread, then comes back";
        idle();
        EXPECT_EQ(destroys(), Lines{"destroy 7 -1"});
        idle();
        EXPECT_EQ(destroys(), Lines{"destroy 7 -1"}) << "once";
        EXPECT_EQ(nullptr, proxy.listener);
    }
}

TEST_F(PluginDeviceContentsTest, AStoppedNodeTellsTheHostAndItsAnswerRestartsTheBuses) {
    std::unique_ptr<core::EngineObjectNode> node;
    change([&] { node.reset(contents->createEngineObjectNode()); });
    SmartPtr<PluginIOState> layout(new PluginIOState);
    layout->addOutputBus(new PluginAudioBus(String("Main"), 1, 2));
    layout->setLatency(32);
    core::PluginInstanceInfo redefined = instance();
    redefined.parameters = {parameter(7, 0, "Mix")};
    redefined.programs = {String("One")};
    redefined.hasKeyNames = false;
    struct Case {
        char const* what;
        core::PluginInstanceInfo const* state;
        Lines answer;
        Lines afterParametersUpdated;
    };
    Lines const buses{"begin_define_io 0 1 0 0", "define_audio_output_bus Main [1,2]", "end_define_io",
                      "set_plugin_latency 32"};
    Case const cases[] = {
        {"no new state: the buses at once", nullptr, buses, {}},
        {"a new state: the parameters again, the buses once the application has them",
         &redefined,
         {"begin_define_parameters 11 1",
          "define_parameter 7 0 Mix 0.5 1 kHz Hz true Filter Cut false false 0 127 0.25",
          "end_define_parameters 11 true", "begin_define_programs 1", "set_program_name 0 One", "end_define_programs",
          "set_key_names false "},
         buses},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        change([&] { load(); });
        proxy.calls.clear();
        // The plug-in was never started: the node answers the restart request at once.
        testing::internal::CaptureStdout();
        change([&] { proxy.listener->onRequestRestartProcessing(); });
        idle();
        std::string const out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("PluginDeviceContents ready to restart processing\n"), std::string::npos) << out;
        // The second case's load replaced the first case's instance: it goes once the node let go of it.
        EXPECT_EQ(proxy.calls,
                  (c.state == nullptr ? Lines{"ready to restart 7"} : Lines{"destroy 7 -1", "ready to restart 7"}));
        testing::internal::CaptureStdout();
        Lines answered;
        change(
            [&] { answered = sent([&] { proxy.listener->readyToRestartProcessingAnswered(layout.get(), c.state); }); });
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  c.state == nullptr ? "Ready to restart processing\nApplying plugin IO state\n"
                                     : "Ready to restart processing\nApplying plugin instance state\n");
        // The MPE flag change request comes last with a new state; only the reports are compared.
        answered.resize(std::min(answered.size(), c.answer.size()));
        EXPECT_EQ(answered, c.answer);
        testing::internal::CaptureStdout();
        EXPECT_EQ(sent([&] { contents->askEngineToRestartProcessingAfterParametersUpdated(); }),
                  c.afterParametersUpdated);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  c.state == nullptr ? "Restarting processing after parameters updated\n"
                                     : "Restarting processing after parameters updated\nApplying plugin IO state\n");
    }
    // An answer that arrives while the instance is being unloaded changes nothing.
    change([&] { contents->askEngineToUnloadPlugin(12); });
    idle();
    testing::internal::CaptureStdout();
    EXPECT_EQ(sent([&] { proxy.listener->readyToRestartProcessingAnswered(layout.get(), nullptr); }), Lines{});
    testing::internal::GetCapturedStdout();
    node.reset();
}

// A transport that notes its start requests instead of asking the audio device.
class StartNotingTransport : public core::Transport {
public:
    void requestTransportStart() override { ++starts; }
    int starts = 0;
};

TEST_F(PluginDeviceContentsTest, APluginsTransportPlayRequestStartsTheDocumentsTransport) {
    auto document = modeltest::withDefaults<core::MavroDocument>(core::MavroDocumentClass::getInstance(), 1);
    auto transport = modeltest::withDefaults(new StartNotingTransport, core::TransportClass::getInstance(), 2);
    auto group = modeltest::withDefaults<core::TrackGroup>(core::TrackGroupClass::getInstance(), 3);
    auto track = modeltest::withDefaults<core::Track>(core::TrackClass::getInstance(), 4);
    auto chain = modeltest::withDefaults<core::DeviceChain>(core::DeviceChainClass::getInstance(), 5);
    auto device = modeltest::withDefaults<core::Device>(core::Vst2PluginDeviceClass::getInstance(), 6);
    load();
    proxy.listener->onTransportPlayRequest();
    EXPECT_EQ(transport->starts, 0) << "outside a document nothing happens";

    core::MavroDocumentClass::getInstance()->getTransportRelationshipDefinition()->initValue(document.get(),
                                                                                             transport.get());
    core::MavroDocumentClass::getInstance()->getTrackGroupRelationshipDefinition()->initValue(document.get(),
                                                                                              group.get());
    core::TrackGroupClass::getInstance()->getMasterTrackRelationshipDefinition()->initValue(group.get(), track.get());
    core::TrackClass::getInstance()->getDeviceChainRelationshipDefinition()->initValue(track.get(), chain.get());
    auto* devices = core::DeviceChainClass::getInstance()->getDevicesRelationshipDefinition();
    devices->addInitItem(chain.get(), devices->getFieldPointer(chain.get()), device.get());
    device->doSetDeviceContents(contents.get());
    ASSERT_EQ(document.get(), contents->getAncestorOfType(core::MavroDocumentClass::getInstance()));
    proxy.listener->onTransportPlayRequest();
    EXPECT_EQ(transport->starts, 1);
}

TEST_F(PluginDeviceContentsTest, TheWindowCountsAsOpenFromShowingUntilThePluginReportsItClosed) {
    load();
    std::unique_ptr<core::EngineObjectNode> node;
    change([&] { node.reset(contents->createEngineObjectNode()); });
    auto* contentsNode = dynamic_cast<core::PluginDeviceContentsNode*>(node.get());
    ASSERT_NE(nullptr, contentsNode);
    change([&] {
        contents->askEngineToShowPluginWindow(99, true, String("Fx"), true, 10, 20, true, 300, 200, 2.0, 0, 0, 1920,
                                              1080);
    });
    EXPECT_TRUE(contentsNode->isWindowOpen());
    change([&] { contents->askEngineToHidePluginWindow(); });
    EXPECT_TRUE(contentsNode->isWindowOpen()) << "hiding alone does not let the plug-in suspend";
    change([&] { proxy.listener->onPluginWindowClosed(); });
    EXPECT_FALSE(contentsNode->isWindowOpen());
    node.reset();
}

TEST_F(PluginDeviceContentsTest, RemoteControlPagesLeaveAsBytes) {
    auto control = [](uint32_t slot, uint32_t parameterId, char const* name) {
        auto* made = new RemoteControl(slot, parameterId);
        made->setName(String(name));
        return made;
    };
    SmartPtr<RemoteControlsPage> page(new RemoteControlsPage(String("A")));
    page->addTag(String("t"));
    page->addRemoteControl(control(0, 100, "Cut"));
    page->addRemoteControl(control(1, 999, "Gone"));
    testing::internal::CaptureStderr();
    page->addRemoteControl(control(9, 100, "Late"));
    page->addRemoteControl(control(0, 100, "Twice"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Ignoring remote control in slot >= 9\n"
                                                      "Ignoring multiple remote controls in the same slot\n");
    SmartPtr<RemoteControlsPage> unknown(new RemoteControlsPage(String("B")));
    unknown->addRemoteControl(control(0, 555, ""));
    SmartPtr<RemoteControls> pages(new RemoteControls);
    pages->addPage(page.get());
    pages->addPage(unknown.get());
    SmartPtr<SetRemoteControlsNotification> notification(new SetRemoteControlsNotification(pages.get()));
    // Pages that come while the load is pending follow its answer.
    Lines const lines = sent([&] {
        askToLoad();
        proxy.listener->onSetRemoteControls(notification.get());
        proxy.listener->pluginInstanceCreated(11, instance());
    });
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.at(lines.size() - 3), "engine_loaded_plugin 11");
    std::string const bytes = "set_remote_controls [00000001" // one page: the unknown one's is gone
                              "0000000141"                    // "A"
                              "00000001"
                              "0000000174" // one tag "t"
                              "00000001"   // one control left
                              "00000000"
                              "00000064"
                              "00000000"         // slot 0, id 100, position 0
                              "00000003437574]"; // "Cut"
    EXPECT_EQ(lines.at(lines.size() - 2), bytes);
    EXPECT_EQ(sent([&] { proxy.listener->onSelectRemoteControlsPage(2); }),
              (Lines{"set_selected_remote_controls_page_index 2"}));
    SmartPtr<RemoteControls> onePage(new RemoteControls);
    onePage->addPage(new RemoteControlsPage);
    EXPECT_EQ(core::PluginDeviceContents::encodeRemoteControls(onePage.get()),
              (std::vector<unsigned char>{0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(PluginDeviceContentsTest, APluginDevicesPatchIsItsContentsRootModule) {
    auto device = make<core::Device>(core::Vst2PluginDeviceClass::getInstance());
    auto root =
        modeltest::withDefaults<core::PluginRootGenericModule>(core::PluginRootGenericModuleClass::getInstance());
    ASSERT_TRUE(device && root);
    contents->doSetPluginRootGenericModule(root.get());
    contents->doSetDeviceType(mvr::core_enums::DeviceType::NOTE_TO_AUDIO);
    device->doSetDeviceContents(contents.get());
    EXPECT_EQ(root.get(), core::RootGenericModule::findRootForObject(contents.get()));
    EXPECT_EQ(2, root->getDeviceType());
    std::unique_ptr<core::EngineObjectNode> node(root->doCreateNode());
    auto* rootNode = dynamic_cast<core::PluginRootGenericModuleNode*>(node.get());
    ASSERT_NE(nullptr, rootNode);
    EXPECT_EQ(2, rootNode->getDeviceType());
    EXPECT_FALSE(rootNode->shouldAutoSleepBasedOnThreshold());
    node.reset();
    // The contents' node builds the patch's node in place and processes it first in every chunk.
    std::unique_ptr<core::EngineObjectNode> contentsNode;
    change([&] { contentsNode.reset(contents->createEngineObjectNodeHierarchy()); });
    auto* pluginNode = dynamic_cast<core::PluginDeviceContentsNode*>(contentsNode.get());
    ASSERT_NE(nullptr, pluginNode);
    ASSERT_NE(nullptr, pluginNode->getRootModuleNode());
    EXPECT_EQ(root->getNode(), pluginNode->getRootModuleNode());
    EXPECT_EQ(pluginNode, pluginNode->getRootModuleNode()->getParentProcessable());
    EXPECT_EQ(2, pluginNode->getRootModuleNode()->getDeviceType());
    contentsNode.reset();
    EXPECT_FALSE(root->hasNode()) << "built in place, it went with the contents' node";
    device->doSetDeviceContents(nullptr);
}

TEST_F(PluginDeviceContentsTest, ARestartRedefinesParametersAndHoldsTheLayoutBackUntilAsked) {
    load();
    SmartPtr<PluginIOState> layout(new PluginIOState);
    layout->addOutputBus(new PluginAudioBus(String("Main"), 1, 2));
    layout->setLatency(32);
    Lines const restarted =
        sent([&] { proxy.listener->onProcessingRestarted({parameter(7, 0, "Mix")}, layout.get()); });
    EXPECT_EQ(restarted, (Lines{"begin_define_parameters 11 1",
                                "define_parameter 7 0 Mix 0.5 1 kHz Hz true Filter Cut false false 0 127 0.25",
                                "end_define_parameters 11 true"}));
    testing::internal::CaptureStdout();
    Lines const resumed = sent([&] { contents->askEngineToRestartProcessingAfterParametersUpdated(); });
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Restarting processing after parameters updated\nApplying plugin IO state\n");
    EXPECT_EQ(resumed, (Lines{"begin_define_io 0 1 0 0", "define_audio_output_bus Main [1,2]", "end_define_io",
                              "set_plugin_latency 32"}));
    // Nothing is kept back any more.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(sent([&] { contents->askEngineToRestartProcessingAfterParametersUpdated(); }).empty());
    testing::internal::GetCapturedStdout();
}

TEST_F(PluginDeviceContentsTest, NodeReportsOfAParameterReachTheApplication) {
    auto atom = modeltest::withDefaults<core::Vst2PluginDeviceParameterAtom>(
        core::Vst2PluginDeviceParameterAtomClass::getInstance(), 32);
    std::unique_ptr<engine::Arguments> automation(engine::Arguments::createWithDouble(0.4));
    std::unique_ptr<engine::Arguments> document(engine::Arguments::createWithDouble(0.6));
    std::unique_ptr<engine::Arguments> wrong(engine::Arguments::createWithInt(1));
    // A value a hardware control set: slot 1 is the control's node, whose model object the application hears of.
    auto control =
        modeltest::withDefaults<core::AbsoluteHardwareControl>(core::AbsoluteHardwareControlClass::getInstance(), 40);
    core::AbsoluteHardwareControlNode controlNode(control.get(), 0.0, false);
    std::unique_ptr<engine::Arguments> fromControl(
        engine::Arguments::createWithDouble(0.7)->addNodePointer(&controlNode));
    Lines const lines = invocationsBy(atom.get(), core::PluginDeviceParameterAtomClass::getInstance(), [&] {
        atom->onMessage(core::PluginDeviceParameterAtom::REPORT_AUTOMATION_VALUE, automation.get());
        atom->onMessage(core::PluginDeviceParameterAtom::REPORT_DOCUMENT_VALUE, document.get());
        atom->onMessage(core::PluginDeviceParameterAtom::REPORT_DOCUMENT_VALUE, wrong.get());
        atom->doSetIsObsolete(true);
        atom->onMessage(core::PluginDeviceParameterAtom::REPORT_AUTOMATION_VALUE, automation.get());
    });
    EXPECT_EQ(lines, (Lines{"set_value_from_automation_playback 0.4", "set_document_value_from_engine 0.6 "}));
    EXPECT_EQ(0.6, atom->getGuiValue());
    // Reports of one parameter reduce to the last: the control's on its own.
    EXPECT_EQ(invocationsBy(
                  atom.get(), core::PluginDeviceParameterAtomClass::getInstance(),
                  [&] { atom->onMessage(core::PluginDeviceParameterAtom::REPORT_DOCUMENT_VALUE, fromControl.get()); }),
              (Lines{"set_document_value_from_engine 0.7 40"}));
}

} // namespace

namespace {

// A provider whose host cannot be started.
class FailingProvider : public plugintest::FakeProvider {
public:
    FailingProvider() : FakeProvider(nullptr) {}
    core::PluginHostProxy* getHostProxy(core::PluginLoadRequest const&) override {
        throw base::core::IOException(String("Could not create named pipe /tmp/pipes-x/main-to-client"));
    }
};

std::string tabs(int count) {
    return std::string(static_cast<size_t>(count), '\t');
}

} // namespace

TEST_F(PluginDeviceContentsTest, AHostThatCannotStartFailsTheLoadWithItsReason) {
    FailingProvider failing;
    EXPECT_EQ(sent([&] { askToLoad(); }),
              (Lines{"engine_failed_to_load_plugin 11 Error obtaining plugin host proxy: Could not create named pipe "
                     "/tmp/pipes-x/main-to-client"}));
    EXPECT_FALSE(contents->isPluginLoaded());
    EXPECT_EQ(nullptr, contents->getHostProxy());
}

TEST_F(PluginDeviceContentsTest, AfterRemovalNoAnswerIsAppliedAndNoCrashIsReported) {
    // A load answered only after the removal: its instance is not applied, and goes with the contents.
    askToLoad();
    SmartPtr<core::MavroDocument> document(new core::MavroDocument);
    EXPECT_EQ(sent([&] { contents->aboutToRemoveFromAncestor(document.get(), true); }), Lines{});
    EXPECT_TRUE(contents->isRemoved());
    EXPECT_EQ("stop answering", proxy.calls.back()) << "answers after the removal go nowhere";
    EXPECT_EQ(sent([&] { proxy.listener->pluginInstanceCreated(11, instance()); }), Lines{});
    EXPECT_FALSE(contents->isPluginLoaded());
    EXPECT_EQ("stop answering", proxy.calls.back()) << "nothing goes to the host before the destruction";
    contents = nullptr;
    EXPECT_EQ("destroy 7 -1", proxy.calls.back()) << "the instance does not stay behind in the host";

    SetUp();
    load();
    contents->aboutToRemoveFromAncestor(document.get(), true);
    EXPECT_EQ(sent([&] { contents->hostProxyDied(&proxy); }), Lines{}) << "a host ending during a removal";
    contents = nullptr;
    EXPECT_EQ("stop answering", proxy.calls.back()) << "a dead host's instance is not destroyed";
}

TEST_F(PluginDeviceContentsTest, MovingInsideTheDocumentKeepsTheInstance) {
    load();
    SmartPtr<core::MavroDocument> document(new core::MavroDocument);
    contents->aboutToRemoveFromAncestor(document.get(), false);
    EXPECT_FALSE(contents->isRemoved());
    EXPECT_TRUE(contents->isPluginLoaded());
}

TEST(PluginKeyNamesTest, EqualChannelsGoOnceAndAnyDifferenceSendsAllSixteen) {
    struct Case {
        char const* what;
        std::vector<std::tuple<int, int, char const*>> names;
        std::string expected;
    };
    std::string sixteenOf;
    for (int channel = 0; channel < 16; ++channel)
        sixteenOf += (channel == 0 ? tabs(36) + "Kick\t" + tabs(91) : tabs(128));
    std::vector<std::tuple<int, int, char const*>> everywhere;
    for (int channel = 0; channel < 16; ++channel)
        everywhere.emplace_back(channel, 36, "Kick");
    std::vector<std::tuple<int, int, char const*>> lastDiffers = everywhere;
    std::get<2>(lastDiffers.back()) = "Snare";
    std::string lastDiffersText;
    for (int channel = 0; channel < 16; ++channel)
        lastDiffersText += tabs(36) + (channel == 15 ? "Snare\t" : "Kick\t") + tabs(91);
    Case const cases[] = {
        {"the same on every channel", everywhere, tabs(36) + "Kick\t" + tabs(91)},
        {"channel 0 only: the others are 128 tabs", {{0, 36, "Kick"}}, sixteenOf},
        {"the last channel differs", lastDiffers, lastDiffersText},
        {"the first and the last key", {{0, 0, "Lo"}, {0, 127, "Hi"}}, ""},
    };
    for (Case const& c : cases) {
        SmartPtr<PluginInstanceState> state(new PluginInstanceState);
        for (auto const& [channel, key, name] : c.names)
            state->setKeyName(channel, key, String(name));
        std::string expected = c.expected;
        if (expected.empty()) {
            expected = "Lo\t" + tabs(126) + "Hi\t";
            for (int channel = 1; channel < 16; ++channel)
                expected += tabs(128);
        }
        EXPECT_EQ(expected, core::buildPluginKeyNamesText(*state).getStdString()) << c.what;
    }
}

namespace {

// The shared proxy of the engine's own host as the manager's in-process provider hands it out: it keeps
// every request with its reply handler, and cancels as a host proxy does.
class RecordingSharedProxy : public ::PluginHostProxy {
public:
    void cancelAsyncReplies(int32_t instanceId) override {
        for (auto& request : requests)
            if (request->isForPluginInstance(instanceId) && request->getAsyncReplyHandler() != nullptr) {
                request->getAsyncReplyHandler()->replyCanceled();
                canceled.push_back(request);
            }
    }
    SmartPtr<PluginHostReply> sendRequest(PluginHostRequest* request, PluginHostAsyncReplyHandler* handler) override {
        request->setAsyncReplyHandler(handler);
        requests.emplace_back(request);
        return nullptr;
    }
    // The handler of the last request of that type, as it was when sent.
    PluginHostAsyncReplyHandler* handlerOf(uint8_t type) {
        for (auto it = requests.rbegin(); it != requests.rend(); ++it)
            if ((*it)->getType() == type)
                return (*it)->getAsyncReplyHandler();
        return nullptr;
    }
    std::vector<SmartPtr<PluginHostRequest>> requests;
    std::vector<SmartPtr<PluginHostRequest>> canceled;
};

// The contents through the manager's providers, with the in-process provider's proxy recorded and the
// object-manager thread played by the test.
class ManagedPluginDeviceContentsTest : public PluginDeviceContentsTest {
protected:
    void SetUp() override {
        PluginDeviceContentsTest::SetUp();
        mShared = new RecordingSharedProxy;
        SmartPtr<RecordingSharedProxy> shared = mShared;
        LocalPluginHostProxyProvider::setProxyFactory(
            [shared](PluginHost*) { return SmartPtr<::PluginHostProxy>(shared); });
        mQueue.incrementRefCount();
        mRoute = std::make_unique<core::NodeManager>(nullptr, &mQueue);
        core::PluginManagerHostProxyProvider::install();
    }
    void TearDown() override {
        core::PluginDeviceContents::setHostProxyProvider(nullptr);
        PluginManager::setObjectManagerLookup(nullptr);
        contents = nullptr;
        // The in-process provider keeps its proxy for the process: the next case gets its own.
        PluginManager::getInstance()->getLocalProvider()->shutdown();
        mRoute.reset();
        LocalPluginHostProxyProvider::setProxyFactory(nullptr);
        PluginDeviceContentsTest::TearDown();
    }

    void askInEngine() {
        // 64-bit, allowed in the engine, of the engine host's DPI mode (no host here: not DPI-aware).
        contents->askEngineToLoadPlugin(11, String("/plugins/Fx.so"), true, false, String(), String("g"), true);
    }
    static SmartPtr<PluginHostReply> created() {
        SmartPtr<PluginInstanceState> state(new PluginInstanceState);
        state->addParameterState(parameter(100, 0, "Cutoff").get());
        state->addProgram(new Program(String("Init")));
        for (int channel = 0; channel < 16; ++channel)
            state->setKeyName(channel, 36, String("Kick"));
        SmartPtr<PluginIOState> io(new PluginIOState);
        io->addOutputBus(new PluginAudioBus(String("Out"), 0, 1));
        return SmartPtr<PluginHostReply>(new CreatePluginInstanceReply(1, 0, false, state.get(), io.get()));
    }
    size_t users() {
        return static_cast<MultiDevicePluginHostProxyProvider*>(PluginManager::getInstance()->getLocalProvider())
            ->getUserCount();
    }

    SmartPtr<RecordingSharedProxy> mShared;
    plugin_host_test::QueueingObjectManager mQueue;
    std::unique_ptr<core::NodeManager> mRoute;
};

} // namespace

TEST_F(ManagedPluginDeviceContentsTest, RepliesArriveAsActionsAndKeyNamesGoOnce) {
    askInEngine();
    ASSERT_EQ(1u, mShared->requests.size());
    EXPECT_EQ(1u, users());
    PluginHostAsyncReplyHandler* handler = mShared->handlerOf(PluginHostRequest::CREATE_PLUGIN_INSTANCE);
    ASSERT_NE(nullptr, handler);
    // The reply thread only posts.
    EXPECT_EQ(sent([&] { handler->handleReply(created().get()); }), Lines{});
    Lines const lines = sent([&] { EXPECT_EQ(1u, mQueue.runAll()); });
    EXPECT_NE(lines.end(),
              std::find(lines.begin(), lines.end(), "set_key_names true " + tabs(36) + "Kick\t" + tabs(91)));
    EXPECT_EQ("engine_loaded_plugin 11", lines.back());
    EXPECT_TRUE(contents->isPluginLoaded());
    EXPECT_EQ(1, contents->getInstanceId());

    // Unloading gives the shared proxy back once the host has answered.
    contents->askEngineToUnloadPlugin(12);
    EXPECT_EQ(PluginHostRequest::UNLOAD_PLUGIN, mShared->requests.back()->getType());
    mShared->handlerOf(PluginHostRequest::UNLOAD_PLUGIN)->handleReply(nullptr);
    EXPECT_EQ(sent([&] { mQueue.runAll(); }), (Lines{"engine_unloaded_plugin 12"}));
    EXPECT_EQ(0u, users());
}

TEST_F(ManagedPluginDeviceContentsTest, AFailedLoadHoldsNoProviderAndALateReplyIsNotApplied) {
    askInEngine();
    mShared->handlerOf(PluginHostRequest::CREATE_PLUGIN_INSTANCE)
        ->handleError(String("Could not create plugin instance: x"));
    EXPECT_EQ(sent([&] { mQueue.runAll(); }),
              (Lines{"engine_failed_to_load_plugin 11 Could not create plugin instance: x"}));
    EXPECT_EQ(0u, users()) << "no provider is held after a failed load";

    askInEngine();
    SmartPtr<PluginHostAsyncReplyHandler> handler(mShared->handlerOf(PluginHostRequest::CREATE_PLUGIN_INSTANCE));
    SmartPtr<core::MavroDocument> document(new core::MavroDocument);
    contents->aboutToRemoveFromAncestor(document.get(), true);
    EXPECT_EQ(1u, mShared->canceled.size()) << "the pending create is cancelled";
    EXPECT_EQ(PluginHostRequest::CREATE_PLUGIN_INSTANCE, mShared->requests.back()->getType());
    EXPECT_EQ(1u, users()) << "the host is held until the contents are destroyed";
    handler->handleReply(created().get());
    EXPECT_EQ(sent([&] { mQueue.runAll(); }), Lines{});
    EXPECT_FALSE(contents->isPluginLoaded());
    contents = nullptr;
    EXPECT_EQ(PluginHostRequest::DESTROY_PLUGIN_INSTANCE, mShared->requests.back()->getType());
    EXPECT_EQ(0u, users());
}

// Replies and batches already posted when the device is removed are not applied; the host's death during
// the removal reaches the contents, which report no crash; the contents' destruction then sends nothing.
TEST_F(ManagedPluginDeviceContentsTest, AHostEndingDuringARemovalIsNotReportedAsACrash) {
    askInEngine();
    mShared->handlerOf(PluginHostRequest::CREATE_PLUGIN_INSTANCE)->handleReply(created().get());
    mQueue.runAll();
    ASSERT_TRUE(contents->isPluginLoaded());
    contents->askEngineToLoadPluginPreset(3, String("/tmp/p.fxp"));
    mShared->handlerOf(PluginHostRequest::LOAD_PRESET)->handleReply(nullptr);
    SmartPtr<core::MavroDocument> document(new core::MavroDocument);
    EXPECT_EQ(sent([&] {
                  contents->aboutToRemoveFromAncestor(document.get(), true);
                  mQueue.runAll();
              }),
              Lines{});
    auto* provider = PluginManager::getInstance()->getLocalProvider();
    EXPECT_EQ(sent([&] { provider->proxyDiedOnObjectManagerThread(mShared.get()); }), Lines{});
    EXPECT_EQ(0u, users());
    size_t const before = mShared->requests.size();
    contents = nullptr;
    EXPECT_EQ(before, mShared->requests.size()) << "nothing goes to a dead host";
}

// The host names a changed parameter by its place in the instance's list (the plug-in's own list may be
// reversed or have gaps); the contents hear the plug-in's index. Here place 1 is the plug-in's index 3,
// the one parameter of the device, and place 2 is none.
TEST_F(ManagedPluginDeviceContentsTest, AValueChangeByListPlaceReachesTheParameterOfThePluginsIndex) {
    auto atom = modeltest::withDefaults<core::Vst2PluginDeviceParameterAtom>(
        core::Vst2PluginDeviceParameterAtomClass::getInstance(), 31);
    atom->doSetPluginParamIndex(3);
    contents->doAddParameter(atom.get(), 0);
    askInEngine();
    SmartPtr<PluginInstanceState> state(new PluginInstanceState);
    state->addParameterState(parameter(100, 0, "Cutoff").get());
    state->addParameterState(parameter(101, 3, "Resonance").get());
    SmartPtr<PluginIOState> io(new PluginIOState);
    mShared->handlerOf(PluginHostRequest::CREATE_PLUGIN_INSTANCE)
        ->handleReply(
            SmartPtr<PluginHostReply>(new CreatePluginInstanceReply(1, 0, false, state.get(), io.get())).get());
    mQueue.runAll();
    ASSERT_TRUE(contents->isPluginLoaded());
    PluginHostRequest* create = nullptr;
    for (auto const& request : mShared->requests)
        if (request->getType() == PluginHostRequest::CREATE_PLUGIN_INSTANCE)
            create = request.get();
    ASSERT_NE(nullptr, create);
    SmartPtr<PluginNotifications> batch(
        new PluginNotifications(1, {SmartPtr<PluginHostNotification>(new UpdateParameterNotification(1, 0.25)),
                                    SmartPtr<PluginHostNotification>(new UpdateParameterNotification(2, 0.75))}));
    static_cast<CreatePluginInstanceRequest*>(create)->getNotificationsHandler()->handleNotifications(batch.get());
    Lines const lines =
        invocationsBy(contents.get(), core::PluginDeviceParameterAtomClass::getInstance(), [&] { mQueue.runAll(); });
    EXPECT_EQ(lines, Lines{"update_value_from_plugin 0.25"});
}

// The application's menu (big-endian) leaves for the host as request 21 in the pipe's byte order; a
// question about a place the instance's list does not have is answered with an empty menu at once.
TEST_F(ManagedPluginDeviceContentsTest, ParameterMenusGoToTheHostAsCreatedContextMenuRequests) {
    auto atom = modeltest::withDefaults<core::Vst2PluginDeviceParameterAtom>(
        core::Vst2PluginDeviceParameterAtomClass::getInstance(), 31);
    atom->doSetPluginParamIndex(0);
    contents->doAddParameter(atom.get(), 0);
    askInEngine();
    mShared->handlerOf(PluginHostRequest::CREATE_PLUGIN_INSTANCE)->handleReply(created().get());
    mQueue.runAll();
    ASSERT_TRUE(contents->isPluginLoaded());
    auto lastMenuRequest = [&] {
        PluginHostRequest* request = mShared->requests.back().get();
        EXPECT_EQ(PluginHostRequest::CREATED_CONTEXT_MENU, request->getType());
        return plugin_protocol_test::written([&](auto* out) { writePluginHostRequest(out, request); });
    };

    atom->createdContextMenu(plugin_protocol_test::hex("00000002"
                                                       "00000000 80000002 004800E9 01 00000007"
                                                       "00000002"));
    EXPECT_EQ(lastMenuRequest(), plugin_protocol_test::norm("15 01000000 02000000"
                                                            "00000000 02000080 004800E9 01 07000000"
                                                            "02000000"));

    PluginHostRequest* create = nullptr;
    for (auto const& request : mShared->requests)
        if (request->getType() == PluginHostRequest::CREATE_PLUGIN_INSTANCE)
            create = request.get();
    ASSERT_NE(nullptr, create);
    size_t const before = mShared->requests.size();
    SmartPtr<PluginNotifications> batch(
        new PluginNotifications(1, {SmartPtr<PluginHostNotification>(new CreateParameterContextMenuNotification(5))}));
    static_cast<CreatePluginInstanceRequest*>(create)->getNotificationsHandler()->handleNotifications(batch.get());
    mQueue.runAll();
    ASSERT_EQ(before + 1, mShared->requests.size());
    EXPECT_EQ(lastMenuRequest(), plugin_protocol_test::norm("15 01000000 00000000"));
}

TEST_F(ManagedPluginDeviceContentsTest, TheReadyToRestartAnswerOfTheHostReachesTheContents) {
    askInEngine();
    mShared->handlerOf(PluginHostRequest::CREATE_PLUGIN_INSTANCE)->handleReply(created().get());
    mQueue.runAll();
    ASSERT_TRUE(contents->isPluginLoaded());
    testing::internal::CaptureStdout();
    contents->onMessage(core::PluginDeviceContents::READY_TO_RESTART_PROCESSING, nullptr);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(PluginHostRequest::READY_TO_RESTART_PROCESSING, mShared->requests.back()->getType());
    SmartPtr<PluginIOState> io(new PluginIOState);
    io->addOutputBus(new PluginAudioBus(String("Wide"), 0, 4));
    mShared->handlerOf(PluginHostRequest::READY_TO_RESTART_PROCESSING)
        ->handleReply(SmartPtr<PluginHostReply>(new ReadyToRestartProcessingReply(1, nullptr, io.get())).get());
    testing::internal::CaptureStdout();
    Lines const lines = sent([&] { mQueue.runAll(); });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Ready to restart processing\nApplying plugin IO state\n");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "begin_define_io 0 1 0 0");
    EXPECT_EQ(lines[1], "define_audio_output_bus Wide [0,1,2,3]");
    // An error answer is ignored.
    contents->onMessage(core::PluginDeviceContents::READY_TO_RESTART_PROCESSING, nullptr);
    mShared->handlerOf(PluginHostRequest::READY_TO_RESTART_PROCESSING)->handleError(String("busy"));
    EXPECT_EQ(sent([&] { mQueue.runAll(); }), Lines{});
}

TEST_F(ManagedPluginDeviceContentsTest, TheHostsDeathReachesTheContentsOnceAndForgetsThem) {
    askInEngine();
    mShared->handlerOf(PluginHostRequest::CREATE_PLUGIN_INSTANCE)->handleReply(created().get());
    mQueue.runAll();
    ASSERT_TRUE(contents->isPluginLoaded());
    auto* provider = PluginManager::getInstance()->getLocalProvider();
    EXPECT_EQ(sent([&] { provider->proxyDiedOnObjectManagerThread(mShared.get()); }),
              (Lines{"plugin_host_crashed 11"}));
    EXPECT_EQ(0u, users());
    EXPECT_EQ(nullptr, contents->getHostProxy());
    size_t const before = mShared->requests.size();
    contents->askEngineToLoadPluginPreset(3, String("/tmp/p.fxp"));
    EXPECT_EQ(before, mShared->requests.size()) << "nothing goes out after the death";
}

namespace {

// The contents through the plug-in manager with the plug-in (the echo test plug-in) in a host process of
// our host program; the object-manager thread is played by the test. Skipped when the program or the
// plug-in is not built, or there is no X server for the host.
class HostProcessPluginDeviceContentsTest : public PluginDeviceContentsTest {
protected:
    static void SetUpTestSuite() {
        PluginDeviceContentsTest::SetUpTestSuite();
        server = new plugin_host_test::Xvfb;
        serverStarted = server->start();
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        PluginDeviceContentsTest::SetUp();
        char const* dir = std::getenv("QUENDA_TEST_BINARY_DIR");
        mProgram = dir != nullptr ? std::string(dir) + "/app/plugin-host/plugin-host64" : std::string();
        mPlugin = dir != nullptr ? std::string(dir) + "/test-plugins/vst2_echo.so" : std::string();
        if (mProgram.empty() || !std::filesystem::exists(mProgram) || !std::filesystem::exists(mPlugin))
            GTEST_SKIP() << "the plug-in host program or the echo test plug-in is not built";
        if (!serverStarted)
            GTEST_SKIP() << "no X server for the host program";
        mName = std::make_unique<plugin_host_test::PrivateAudioMemoryName>("contents");
        PluginAudioThreadContextManager::init(2, true);
        PluginManager::getInstance()->setPluginHostExecutable(String(mProgram.c_str()), String(mProgram.c_str()));
        mQueue.incrementRefCount();
        mRoute = std::make_unique<core::NodeManager>(nullptr, &mQueue);
        core::PluginManagerHostProxyProvider::install();
    }
    void TearDown() override {
        if (mRoute) {
            if (mKeptOpen >= 0)
                ::close(mKeptOpen);
            if (mKeptRequestsOpen >= 0)
                ::close(mKeptRequestsOpen);
            contents = nullptr;
            for (int i = 0; i < 3; ++i) {
                runActions();
                settle();
            }
            core::PluginDeviceContents::setHostProxyProvider(nullptr);
            PluginManager::setObjectManagerLookup(nullptr);
            mRoute.reset();
            EXPECT_EQ(0u, PluginManager::getInstance()->getRemoteProviderCount());
            // The hosts whose last device went are ended before the next test.
            RemotePluginHostProxy::waitForEndsElsewhere();
        }
        if (mName) {
            PluginAudioThreadContextManager::shutdown();
            std::error_code ignored;
            std::filesystem::remove(base::core::NamedPipe::getPipeDirectory().getStdString(), ignored);
        }
        mName.reset();
        PluginDeviceContentsTest::TearDown();
    }

    // The answers as the object-manager thread applies them, with the node manager of the test current.
    void runActions() {
        change([&] { mQueue.runAll(); });
    }
    // The idle tick: the nodes' messages (which go through the engine's node manager, the one with the
    // object manager) reach the contents.
    void settle() {
        idle();
        mRoute->processNodeToComponentQueue();
    }
    // Loads the echo plug-in into a host process and waits for the host's answer.
    void loadEcho() {
        contents->askEngineToLoadPlugin(11, String(mPlugin.c_str()), true, false, String(), String("contents"), false);
        testsupport::eventually(
            [&] {
                runActions();
                return contents->isPluginLoaded();
            },
            std::chrono::milliseconds(10));
    }
    RemotePluginHostProxy* host() const { return hostOf(contents.get()); }
    static RemotePluginHostProxy* hostOf(core::PluginDeviceContents const* device) {
        auto* hosted = dynamic_cast<core::HostedPluginHostProxy*>(device->getHostProxy());
        return hosted != nullptr ? dynamic_cast<RemotePluginHostProxy*>(hosted->getSharedProxy()) : nullptr;
    }
    // Opens the engine's end of the host's "async-replies" once more, for writing: while it is open the
    // reply reader does not see the host end, so only a request that cannot be written finds the death.
    void keepTheRepliesPipeOpen(RemotePluginHostProxy const* remote) {
        mKeptOpen = reopenEngineEnd(remote, "/async-replies", "-from-client", O_WRONLY);
    }
    // Opens the host's end of "main" once more, for reading: while it is open a request can still be
    // written after the host has ended.
    void keepTheRequestsPipeOpen(RemotePluginHostProxy const* remote) {
        mKeptRequestsOpen = reopenEngineEnd(remote, "/main", "-to-client", O_RDONLY);
    }
    static int reopenEngineEnd(RemotePluginHostProxy const* remote, char const* pipe, char const* end, int mode) {
        std::string const name =
            base::core::getSharedResourceName(String(base::core::StringBuilder(RemotePluginHostProxy::getPipePrefix()) +
                                                     remote->getBaseName() + pipe)) +
            end;
        for (auto const& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            std::string const target = std::filesystem::read_symlink(entry.path(), error).string();
            if (!error && target.find(name) != std::string::npos)
                return ::open(entry.path().c_str(), mode | O_NONBLOCK | O_CLOEXEC);
        }
        return -1;
    }
    // Until the process has ended: its first thread a zombie and no other thread left (the others hold the
    // process's descriptors, and so its pipe ends, until they are gone too).
    static void waitUntilEnded(pid_t pid) {
        std::string const proc = "/proc/" + std::to_string(pid);
        for (auto const deadline = testsupport::hangDeadline(); std::chrono::steady_clock::now() < deadline;) {
            bool const zombie = testsupport::hasEnded(pid);
            std::error_code error;
            size_t threads = 0;
            for (auto it = std::filesystem::directory_iterator(proc + "/task", error);
                 !error && it != std::filesystem::directory_iterator(); it.increment(error))
                ++threads;
            if (zombie && threads <= 1)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Until the reply reader has posted the death.
    void waitForAnAction() {
        testsupport::eventually([&] { return mQueue.count() != 0; }, std::chrono::milliseconds(10));
    }

    static inline plugin_host_test::Xvfb* server = nullptr;
    static inline bool serverStarted = false;
    std::string mProgram;
    std::string mPlugin;
    std::unique_ptr<plugin_host_test::PrivateAudioMemoryName> mName;
    plugin_host_test::QueueingObjectManager mQueue;
    std::unique_ptr<core::NodeManager> mRoute;
    int mKeptOpen = -1;
    int mKeptRequestsOpen = -1;
};

// Until the condition holds, polling; false when it has not after the hang bound.
bool waitUntil(std::function<bool()> const& condition) {
    auto const end = std::chrono::steady_clock::now() + std::chrono::duration<double>(testsupport::HANG_SECONDS);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The answers to the application's requests among the lines (the rest of a load's reports left out).
Lines requestAnswers(Lines const& lines) {
    Lines answers;
    for (std::string const& line : lines)
        for (char const* name :
             {"engine_loaded_preset ", "engine_failed_to_load_preset ", "engine_saved_plugin_state ",
              "engine_failed_to_save_plugin_state ", "engine_loaded_plugin ", "engine_failed_to_load_plugin ",
              "engine_unloaded_plugin ", "engine_failed_to_unload_plugin ", "plugin_host_crashed "})
            if (line.rfind(name, 0) == 0)
                answers.push_back(line);
    return answers;
}

// Until the process is stopped by a signal (at most the hang bound).
bool waitUntilStopped(pid_t pid) {
    return waitUntil([pid] { return testsupport::processState(pid) == 'T'; });
}

// Two plug-in devices' loads into one host process, of the holding test plug-in: the second device's
// contents beside the fixture's, and the lines each sends to the application.
class TwoLoadsInOneHostTest : public HostProcessPluginDeviceContentsTest {
protected:
    void SetUp() override {
        HostProcessPluginDeviceContentsTest::SetUp();
        if (IsSkipped())
            return;
        mHoldPlugin = std::string(std::getenv("QUENDA_TEST_BINARY_DIR")) + "/test-plugins/vst2_hold.so";
        if (!std::filesystem::exists(mHoldPlugin))
            GTEST_SKIP() << "the holding test plug-in is not built";
        ASSERT_NE(nullptr, mControl.get());
        second = modeltest::withDefaults<core::Vst2PluginDeviceContents>(
            core::Vst2PluginDeviceContentsClass::getInstance(), 21);
    }
    void TearDown() override {
        if (mControl.get() != nullptr)
            mControl->loadHold.store(0);
        second = nullptr;
        runActions();
        HostProcessPluginDeviceContentsTest::TearDown();
    }

    void askToLoad(core::PluginDeviceContents* device, int32_t requestId) {
        device->askEngineToLoadPlugin(requestId, String(mHoldPlugin.c_str()), true, false, String(), String("contents"),
                                      false);
    }
    // The lines of the fixture's contents and of the second while `act` runs.
    std::pair<Lines, Lines> sentByBoth(std::function<void()> const& act) {
        Lines ofSecond;
        Lines const ofFirst =
            sent([&] { ofSecond = invocationsBy(second.get(), core::PluginDeviceContentsClass::getInstance(), act); });
        return {requestAnswers(ofFirst), requestAnswers(ofSecond)};
    }

    // One request or more of the application, and how many answers each device then sends.
    struct Step {
        std::vector<size_t> counts;
        std::function<void()> act;
    };
    // Runs each step's `act`, then the host's answers as they come, until each device has sent the step's
    // count of answers to the application's requests; those answers, in the order of `devices`. The steps
    // run on one thread, which starts the host process and must outlive it (the host ends with the thread
    // that started it).
    std::vector<Lines> answered(std::vector<core::PluginDeviceContents*> const& devices,
                                std::vector<Step> const& steps) {
        pindra::protocol::ProtocolModel::getInstance();
        std::vector<SmartPtr<documenttest::ReplicaClient>> clients;
        for (core::PluginDeviceContents* device : devices) {
            clients.emplace_back(new documenttest::ReplicaClient(modeltest::registeredModel()));
            clients.back()->install(device);
        }
        std::vector<Lines> answers(devices.size());
        auto drain = [&] {
            for (size_t i = 0; i < clients.size(); ++i) {
                Lines sent;
                describeInvocations(clients[i]->getReductionBuffer()->empty(nullptr).get(),
                                    core::PluginDeviceContentsClass::getInstance(), sent);
                for (std::string const& line : requestAnswers(sent))
                    answers[i].push_back(line);
            }
        };
        std::function<void(size_t)> nest = [&](size_t i) {
            if (i < clients.size()) {
                clients[i]->onManagerThread([&] { nest(i + 1); });
                return;
            }
            std::vector<size_t> counts(devices.size(), 0);
            for (Step const& step : steps) {
                for (size_t d = 0; d < counts.size(); ++d)
                    counts[d] += step.counts[d];
                step.act();
                EXPECT_TRUE(waitUntil([&] {
                    runActions();
                    drain();
                    for (size_t d = 0; d < answers.size(); ++d)
                        if (answers[d].size() < counts[d])
                            return false;
                    return true;
                })) << "an answer did not come";
            }
            runActions();
            drain();
        };
        nest(0);
        for (auto const& client : clients)
            client->getObjectManager()->stop();
        return answers;
    }
    // The fixture's contents' load (request 11), held in its plug-in's open; its host's process id (0: none).
    pid_t holdAFirstLoad() {
        mControl->loadHold.store(1);
        askToLoad(contents.get(), 11);
        if (!waitUntil([&] { return mControl->loadHeld.load() != 0; }) || host() == nullptr)
            return 0;
        return host()->getProcessId();
    }
    // The answers of the fixture's contents until the load asked before is in.
    Lines answersUntilLoaded() {
        return requestAnswers(sent([&] {
            EXPECT_TRUE(waitUntil([&] {
                runActions();
                return contents->isPluginLoaded();
            }));
        }));
    }
    void askToLoad(core::PluginDeviceContents* device, int32_t requestId, std::string const& location,
                   std::string const& state) {
        device->askEngineToLoadPlugin(requestId, String(location.c_str()), true, false, String(state.c_str()),
                                      String("contents"), false);
    }

    Vst2HoldControlFile mControl;
    std::string mHoldPlugin;
    SmartPtr<core::Vst2PluginDeviceContents> second;
};

} // namespace

// The host dies with a preset load and a conversion pending, and the object-manager thread finds it first:
// the next request cannot be written. Each pending request gets one error answer, "Plugin host died: " and
// the cause, before the crash is reported, once.
TEST_F(HostProcessPluginDeviceContentsTest, ADeathFoundByAFailedWriteAnswersEveryPendingRequestOnceWithItsCause) {
    auto atom = modeltest::withDefaults<core::Vst2PluginDeviceParameterAtom>(
        core::Vst2PluginDeviceParameterAtomClass::getInstance(), 31);
    atom->doSetPluginParamIndex(0);
    contents->doAddParameter(atom.get(), 0);
    loadEcho();
    ASSERT_TRUE(contents->isPluginLoaded());
    RemotePluginHostProxy* remote = host();
    ASSERT_NE(nullptr, remote);
    // Held across the death, which lets go of the contents' references.
    SmartPtr<RemotePluginHostProxy> held(remote);
    pid_t const pid = remote->getProcessId();
    keepTheRepliesPipeOpen(remote);
    ASSERT_GE(mKeptOpen, 0);
    // Stopped, the host reads nothing more: both requests stay pending.
    ::kill(pid, SIGSTOP);
    EXPECT_EQ(invocationsBy(
                  contents.get(), core::PluginDeviceContentsClass::getInstance(),
                  [&] {
                      contents->askEngineToLoadPluginPreset(3, String("/tmp/none.fxp"));
                      atom->askEngineToComputeTextFromNormalizedValue(4, 0.5);
                  },
                  core::PluginDeviceParameterAtomClass::getInstance()),
              Lines{});
    EXPECT_EQ(2u, remote->getAsyncReplyTables().getPendingCount());
    ::kill(pid, SIGKILL);
    waitUntilEnded(pid);
    EXPECT_FALSE(remote->isDead()) << "the reply reader cannot have seen it";

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Lines const answers = invocationsBy(
        contents.get(), core::PluginDeviceContentsClass::getInstance(),
        [&] {
            // The write that fails.
            change([&] { contents->askEngineToUpdateTrackInfo(String("Bass"), 1, 2, String("track")); });
            runActions();
        },
        core::PluginDeviceParameterAtomClass::getInstance());
    std::string const out = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    // Now the reader sees the end, and the proxy may go (its destruction waits for the reader).
    ::close(std::exchange(mKeptOpen, -1));
    EXPECT_TRUE(remote->isDead());
    held = nullptr;
    // The proxy writes the death's message on its first line.
    std::string const cause = out.substr(0, out.find('\n'));
    EXPECT_EQ(0u, cause.rfind("Error sending request to plug-in host: ", 0)) << out;
    EXPECT_EQ(answers, (Lines{"engine_failed_to_load_preset 3 Plugin host died: " + cause,
                              "engine_failed_to_computed_text_from_normalized_value 4 Plugin host died: " + cause,
                              "plugin_host_crashed 11"}));
    EXPECT_EQ(invocationsBy(
                  contents.get(), core::PluginDeviceContentsClass::getInstance(), [&] { runActions(); },
                  core::PluginDeviceParameterAtomClass::getInstance()),
              Lines{})
        << "each answer went once";
    contents->doClearParameters();
}

// The same death with no reference to the proxy but the loaded device's and its provider's, which the
// death's report lets go of while the proxy still reports it: the proxy keeps itself for the report.
TEST_F(HostProcessPluginDeviceContentsTest, ADeathFoundByAFailedWriteWithNoOtherReferenceOutlivesItsReport) {
    loadEcho();
    ASSERT_TRUE(contents->isPluginLoaded());
    RemotePluginHostProxy* remote = host();
    ASSERT_NE(nullptr, remote);
    pid_t const pid = remote->getProcessId();
    keepTheRepliesPipeOpen(remote);
    ASSERT_GE(mKeptOpen, 0);
    remote = nullptr;
    ::kill(pid, SIGKILL);
    waitUntilEnded(pid);

    testing::internal::CaptureStdout();
    Lines const answers = sent([&] {
        // The write that fails.
        change([&] { contents->askEngineToUpdateTrackInfo(String("Bass"), 1, 2, String("track")); });
        runActions();
    });
    std::string const out = testing::internal::GetCapturedStdout();
    ::close(std::exchange(mKeptOpen, -1));
    EXPECT_EQ(0u, out.rfind("Error sending request to plug-in host: ", 0)) << out;
    EXPECT_EQ(requestAnswers(answers), (Lines{"plugin_host_crashed 11"}));
    EXPECT_EQ(nullptr, host());
    EXPECT_EQ(0u, PluginManager::getInstance()->getRemoteProviderCount());
}

// The host process is killed after the node was told to let go of the instance for an unload and before
// it has: "plugin_host_crashed" once, and the unload's one answer once the node has let go.
TEST_F(HostProcessPluginDeviceContentsTest, AHostKilledWhileAnUnloadWaitsIsReportedOnceAndTheUnloadAnsweredOnce) {
    std::unique_ptr<core::EngineObjectNode> node;
    change([&] { node.reset(contents->createEngineObjectNode()); });
    loadEcho();
    ASSERT_TRUE(contents->isPluginLoaded());
    ASSERT_NE(nullptr, host());
    pid_t const pid = host()->getProcessId();
    change([&] { contents->askEngineToUnloadPlugin(12); });
    ::kill(pid, SIGKILL);
    waitForAnAction();
    EXPECT_EQ(sent([&] { runActions(); }), (Lines{"plugin_host_crashed 11"}));
    EXPECT_EQ(sent([&] { settle(); }), (Lines{"engine_unloaded_plugin 12"}));
    EXPECT_EQ(sent([&] {
                  runActions();
                  settle();
              }),
              Lines{});
    node.reset();
}

// The first of two plug-ins of one host process is held in its load, and the second load waits for its
// worker pipe, which the host opens only when it begins the second create. The host ends: killed while the
// second load waits for that pipe (found by the thread that waits for it, which posts the answers); ended
// before the second load, whose worker pipe is then given up at once; or ended before a second load whose
// request cannot be written (both found by the object-manager thread). With no instance of that host loaded,
// the loads' references to its proxy are the last ones: the proxy outlives its own death's handling, and
// each load gets its one answer with the death's cause.
TEST_F(TwoLoadsInOneHostTest, AHostEndingDuringASecondLoadAnswersEachLoadOnceWithTheCause) {
    enum class Ending { WHILE_WAITING, BEFORE, BEFORE_UNWRITABLE };
    struct Case {
        char const* name;
        Ending ending;
        // The death's message, after the worker pipe's name when empty.
        char const* cause;
    };
    Case const cases[] = {
        {"killed while the second load waits for its worker pipe", Ending::WHILE_WAITING, ""},
        {"ended before the second load", Ending::BEFORE, ""},
        {"ended before a second load whose request cannot be written", Ending::BEFORE_UNWRITABLE,
         "Error sending request to plug-in host: Error writing to named pipe: Broken pipe"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's host was killed holding its load, which it never cleared.
        mControl->loadHeld.store(0);
        mControl->loadHold.store(1);
        askToLoad(contents.get(), 11);
        ASSERT_TRUE(waitUntil([&] { return mControl->loadHeld.load() != 0; }));
        RemotePluginHostProxy* remote = host();
        ASSERT_NE(nullptr, remote);
        pid_t const pid = remote->getProcessId();
        String const worker(base::core::StringBuilder(RemotePluginHostProxy::getPipePrefix()) + remote->getBaseName() +
                            "/worker1");
        std::string const workerPath = base::core::NamedPipe::getServerToClientPath(worker).getStdString();
        // The reply reader does not see the end; the second create can still be written, unless that is
        // the case.
        keepTheRepliesPipeOpen(remote);
        ASSERT_GE(mKeptOpen, 0);
        if (c.ending != Ending::BEFORE_UNWRITABLE) {
            keepTheRequestsPipeOpen(remote);
            ASSERT_GE(mKeptRequestsOpen, 0);
        }
        remote = nullptr;
        runActions();
        ASSERT_EQ(0u, mQueue.count());
        if (c.ending != Ending::WHILE_WAITING) {
            ::kill(pid, SIGKILL);
            waitUntilEnded(pid);
        }
        std::thread killer([&] {
            if (c.ending == Ending::WHILE_WAITING && waitUntil([&] { return std::filesystem::exists(workerPath); }))
                ::kill(pid, SIGKILL);
        });
        testing::internal::CaptureStdout();
        auto const [first, next] = sentByBoth([&] {
            askToLoad(second.get(), 12);
            // Once the death's two answers are posted, the reader may see the end too: the proxy's end waits
            // for the reader. Then the answers posted off this thread are applied.
            EXPECT_TRUE(waitUntil([&] { return mQueue.count() >= 2; }));
            ::close(std::exchange(mKeptOpen, -1));
            if (c.ending == Ending::WHILE_WAITING)
                runActions();
        });
        testing::internal::GetCapturedStdout();
        killer.join();
        if (mKeptRequestsOpen >= 0)
            ::close(std::exchange(mKeptRequestsOpen, -1));
        std::string const died =
            " Plugin host died: " +
            (*c.cause != 0 ? std::string(c.cause)
                           : "Error creating plugin audio thread proxy: Plugin host process exited before it "
                             "connected to pipe " +
                                 worker.getStdString());
        EXPECT_EQ(first, (Lines{"engine_failed_to_load_plugin 11" + died}));
        EXPECT_EQ(next, (Lines{"engine_failed_to_load_plugin 12" + died}));
        EXPECT_EQ(sentByBoth([&] { runActions(); }), (std::pair<Lines, Lines>{})) << "each answer went once";
        EXPECT_EQ(0u, PluginManager::getInstance()->getRemoteProviderCount());
    }
}

// The first of two plug-ins of one host process takes 11 s to load, longer than the host is given to open
// "main" and "async-replies"; the host opens the second's worker pipe only when it begins that load. Both
// load, and no death is reported.
TEST_F(TwoLoadsInOneHostTest, ASecondLoadWaitsForItsWorkerPipeHoweverLongTheFirstLoadTakes) {
    mControl->loadHold.store(1);
    askToLoad(contents.get(), 11);
    ASSERT_TRUE(waitUntil([&] { return mControl->loadHeld.load() != 0; }));
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::seconds(11));
        mControl->loadHold.store(0);
    });
    auto const [first, next] = sentByBoth([&] {
        askToLoad(second.get(), 12);
        EXPECT_TRUE(waitUntil([&] {
            runActions();
            // Loaded, or failed (which lets go of the host).
            auto const answered = [](core::PluginDeviceContents const* device) {
                return device->isPluginLoaded() || device->getHostProxy() == nullptr;
            };
            return answered(contents.get()) && answered(second.get());
        }));
    });
    release.join();
    EXPECT_EQ(first, (Lines{"engine_loaded_plugin 11"}));
    EXPECT_EQ(next, (Lines{"engine_loaded_plugin 12"}));
}

// The numbers in the lines of both ends' workers ("Creating plugin audio thread proxy k" on the engine,
// "PluginHost: Starting new audio thread for processing plugin k" in the host), in their order.
std::pair<std::vector<int>, std::vector<int>> workersOfBothEnds(std::string const& out) {
    std::pair<std::vector<int>, std::vector<int>> workers;
    std::istringstream lines(out);
    std::string const engine = "Creating plugin audio thread proxy ";
    std::string const host = "PluginHost: Starting new audio thread for processing plugin ";
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(engine, 0) == 0)
            workers.first.push_back(std::stoi(line.substr(engine.size())));
        else if (line.rfind(host, 0) == 0)
            workers.second.push_back(std::stoi(line.substr(host.size())));
    }
    return workers;
}

// Both ends count the creates less the destroying requests, whatever became of a create, so that they make
// worker k for the same create. Two loads are sent together into one host, the first of which creates its
// instance, cannot create it, or has its saved state refused (a damaged preset file); a third load, an
// unload, a second load of the first device and the last unloads follow into the same host. With more audio
// workers than instances, each load makes a worker while the counts are above the workers made: the third
// load makes one, and the second load of the first device none, since the unload before it lowered both
// counts. Every load and unload gets its one answer, and the workers the engine makes are those the host
// starts.
TEST_F(TwoLoadsInOneHostTest, BothEndsCountEveryCreateAlikeSoEachLoadAndUnloadIsAnswered) {
    // Before any host starts: a host is given the engine's worker count.
    PluginAudioThreadContextManager::init(4, true);
    std::string const broken =
        (std::filesystem::temp_directory_path() / ("quenda-broken-" + std::to_string(getpid()) + ".fxp")).string();
    {
        std::ofstream file(broken, std::ios::binary);
        file << "this is no preset";
    }
    std::string const noEntry = std::string(std::getenv("QUENDA_TEST_BINARY_DIR")) + "/test-plugins/vst2_no_entry.so";
    ASSERT_TRUE(std::filesystem::exists(noEntry));
    struct Case {
        char const* name;
        std::string location;
        std::string state;
        std::string first;
    };
    Case const cases[] = {
        {"created", mHoldPlugin, "", "engine_loaded_plugin 11"},
        {"create refused", noEntry, "",
         "engine_failed_to_load_plugin 11 Could not create plugin instance: Not a plug-in file"},
        {"state refused", mHoldPlugin, broken,
         "engine_failed_to_load_plugin 11 Could not load initial plugin state: Invalid format id: 1952999795"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        contents = modeltest::withDefaults<core::Vst2PluginDeviceContents>(
            core::Vst2PluginDeviceContentsClass::getInstance(), 20);
        second = modeltest::withDefaults<core::Vst2PluginDeviceContents>(
            core::Vst2PluginDeviceContentsClass::getInstance(), 21);
        auto third = modeltest::withDefaults<core::Vst2PluginDeviceContents>(
            core::Vst2PluginDeviceContentsClass::getInstance(), 22);
        std::vector<core::PluginDeviceContents*> const devices{contents.get(), second.get(), third.get()};
        testing::internal::CaptureStdout();
        std::vector<Lines> const answers =
            answered(devices, {{{1, 1, 0},
                                [&] {
                                    askToLoad(contents.get(), 11, c.location, c.state);
                                    askToLoad(second.get(), 12);
                                }},
                               {{0, 0, 1}, [&] { askToLoad(third.get(), 13); }},
                               {{0, 1, 0}, [&] { second->askEngineToUnloadPlugin(14); }},
                               {{1, 0, 0}, [&] { askToLoad(contents.get(), 15); }},
                               {{0, 0, 1}, [&] { third->askEngineToUnloadPlugin(16); }},
                               {{1, 0, 0}, [&] { contents->askEngineToUnloadPlugin(17); }}});
        std::string const out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(answers, (std::vector<Lines>{{c.first, "engine_loaded_plugin 15", "engine_unloaded_plugin 17"},
                                               {"engine_loaded_plugin 12", "engine_unloaded_plugin 14"},
                                               {"engine_loaded_plugin 13", "engine_unloaded_plugin 16"}}))
            << out;
        auto const [engine, host] = workersOfBothEnds(out);
        EXPECT_EQ(engine, (std::vector<int>{0, 1, 2})) << out;
        EXPECT_EQ(host, engine) << out;
        size_t starts = 0;
        for (size_t at = out.find("About to start the following process"); at != std::string::npos;
             at = out.find("About to start the following process", at + 1))
            ++starts;
        EXPECT_EQ(1u, starts) << "one host process served every load\n" << out;
        EXPECT_EQ(0u, PluginManager::getInstance()->getRemoteProviderCount()) << "the host ended with its last device";
        contents = nullptr;
        second = nullptr;
        third = nullptr;
        runActions();
    }
    std::filesystem::remove(broken);
}

// A load that needs a new worker pipe (the second device of a host that held one plug-in) comes while the
// host's main thread is in a plug-in's call that never returns (the first device's program change, which has the
// watch's long bound: the tests' build of the host program, where it is short): the engine waits off the
// object-manager thread, with no bound of its own (a load may take long), until the host opens the pipe. The
// host's watch ends the host (status 1) and the wait finds its end, which the reply reader is kept from seeing
// here: the load gets its one answer with that cause and the first device's crash is reported once. The
// object-manager thread serves the document on: a further load is answered, by a new host.
TEST_F(TwoLoadsInOneHostTest, ALoadWaitingForItsWorkerPipeFromAHostWhoseCallNeverReturnsIsAnsweredOnce) {
    std::string const program = mProgram + "-test";
    PluginManager::getInstance()->setPluginHostExecutable(String(program.c_str()), String(program.c_str()));
    // Each host starts on this thread, which outlives it (a host ends with the thread that started it).
    askToLoad(contents.get(), 11);
    auto const [loaded, none] = sentByBoth([&] {
        EXPECT_TRUE(waitUntil([&] {
            runActions();
            return contents->isPluginLoaded();
        }));
    });
    EXPECT_EQ(loaded, (Lines{"engine_loaded_plugin 11"}));
    EXPECT_EQ(none, Lines{});
    RemotePluginHostProxy* remote = host();
    ASSERT_NE(nullptr, remote);
    // Held, so that its end (which joins the reply reader) comes after the reader has seen the host's end.
    SmartPtr<RemotePluginHostProxy> held(remote);
    pid_t const pid = remote->getProcessId();
    String const worker(base::core::StringBuilder(RemotePluginHostProxy::getPipePrefix()) + remote->getBaseName() +
                        "/worker1");
    mControl->holdOpcode.store(1 + effSetProgram);
    change([&] { contents->doSetSelectedProgramIndex(1); });
    ASSERT_TRUE(waitUntil([&] { return mControl->dispatchHeld.load() != 0; })) << "the program change holds";
    keepTheRepliesPipeOpen(remote);
    ASSERT_GE(mKeptOpen, 0);
    remote = nullptr;
    std::thread ending([&] {
        // A host that never ends would hold the wait for ever: it goes after the hang bound.
        if (!waitUntil([&] { return testsupport::hasEnded(pid); }))
            ::kill(pid, SIGKILL);
        // Now the reader may see the end too.
        waitUntil([&] { return held->isDead(); });
        ::close(std::exchange(mKeptOpen, -1));
    });
    testing::internal::CaptureStdout();
    auto const [first, next] = sentByBoth([&] {
        askToLoad(second.get(), 12);
        // The wait posts the load's answer, then the death's report, which the first device hears last.
        EXPECT_TRUE(waitUntil([&] {
            runActions();
            return contents->getHostProxy() == nullptr;
        }));
    });
    std::string const out = testing::internal::GetCapturedStdout();
    ending.join();
    mControl->holdOpcode.store(0);
    held = nullptr;
    EXPECT_EQ(first, (Lines{"plugin_host_crashed 11"}));
    EXPECT_EQ(next, (Lines{"engine_failed_to_load_plugin 12 Plugin host died: Error creating plugin audio thread "
                           "proxy: Plugin host process exited before it connected to pipe " +
                           worker.getStdString()}));
    EXPECT_NE(std::string::npos, out.find("Creating plugin audio thread proxy 1\n")) << "a new worker\n" << out;
    EXPECT_NE(std::string::npos, out.find("\nPlugin host process exited with code: 1\n")) << out;
    EXPECT_EQ(sentByBoth([&] { runActions(); }), (std::pair<Lines, Lines>{})) << "each answer went once";
    askToLoad(second.get(), 13);
    auto const [nothing, again] = sentByBoth([&] {
        EXPECT_TRUE(waitUntil([&] {
            runActions();
            return second->isPluginLoaded();
        }));
    });
    EXPECT_EQ(nothing, Lines{});
    EXPECT_EQ(again, (Lines{"engine_loaded_plugin 13"}));
    RemotePluginHostProxy const* another = hostOf(second.get());
    ASSERT_NE(nullptr, another);
    EXPECT_NE(pid, another->getProcessId()) << "a new host process";
}

// The thread that first waited for a host's exit since the test cleared it.
std::atomic<bool> exitAwaited{false};
std::thread::id exitAwaitedOn;

void noteTheExitWait(RemotePluginHostProxy*, RemotePluginHostProxy::PausePoint point) {
    if (point == RemotePluginHostProxy::PausePoint::BEFORE_EXIT_WAIT && !exitAwaited.exchange(true))
        exitAwaitedOn = std::this_thread::get_id();
}

// The first of two loads into one host holds in its plug-in's open and never returns, and the second waits
// for its worker pipe, which the host would open only when it begins that load. Both devices go: the last
// one's release ends the host, which stops that wait (no pipe is coming) rather than wait for the load, and
// hands the wait for the host's exit to another thread. The removal comes back with the first load still
// held and without having waited for the exit itself; the host is gone once that end has finished, and
// neither load is answered.
TEST_F(TwoLoadsInOneHostTest, RemovingTheDevicesOfALoadThatNeverReturnsEndsItsHostWithoutWaitingForTheLoad) {
    pid_t const pid = holdAFirstLoad();
    ASSERT_NE(0, pid) << "the first load holds in its host";
    // Should the second load or the removal wait for the first load, that goes on at the hang bound, so that
    // the test ends.
    std::atomic<bool> removed{false};
    std::thread release([&] {
        waitUntil([&] { return removed.load(); });
        mControl->loadHold.store(0);
    });
    auto const [none, nothing] = sentByBoth([&] {
        askToLoad(second.get(), 12);
        runActions();
    });
    EXPECT_EQ(none, Lines{});
    EXPECT_EQ(nothing, Lines{});
    exitAwaited = false;
    RemotePluginHostProxy::setTestPause(noteTheExitWait);
    testing::internal::CaptureStdout();
    contents = nullptr;
    second = nullptr;
    runActions();
    bool const stillHeld = mControl->loadHold.load() != 0 && mControl->loadHeld.load() != 0;
    EXPECT_EQ(0u, PluginManager::getInstance()->getRemoteProviderCount());
    RemotePluginHostProxy::waitForEndsElsewhere();
    std::string const out = testing::internal::GetCapturedStdout();
    RemotePluginHostProxy::setTestPause(nullptr);
    removed = true;
    release.join();
    EXPECT_TRUE(stillHeld) << "the removal waited for the load\n" << out;
    ASSERT_TRUE(exitAwaited.load()) << out;
    EXPECT_NE(exitAwaitedOn, std::this_thread::get_id()) << "the removal waited for the host's exit";
    EXPECT_TRUE(testsupport::hasEnded(pid)) << "the host is gone";
    // The host's own end of a shutdown its main thread cannot run, or the kill after the engine's bound.
    EXPECT_TRUE(out.find("\nPlugin host process exited with code: 1\n") != std::string::npos ||
                out.find("\nPlugin host process was killed by signal SIGKILL (9)\n") != std::string::npos)
        << out;
}

// A load that never returns, alone in its host, unloaded: the unload is answered at once, and the host, which
// holds nothing else, is ended (its exit awaited off the unload's thread), however long its main thread stays
// in that load. The next load of that sandbox group goes to a new host process and is answered.
TEST_F(TwoLoadsInOneHostTest, UnloadingALoadThatNeverReturnsEndsItsHostAndTheNextLoadGetsANewOne) {
    pid_t const pid = holdAFirstLoad();
    ASSERT_NE(0, pid) << "the first load holds in its host";
    exitAwaited = false;
    RemotePluginHostProxy::setTestPause(noteTheExitWait);
    testing::internal::CaptureStdout();
    std::thread::id unloadedOn;
    Lines const unloaded = sent([&] {
        unloadedOn = std::this_thread::get_id();
        contents->askEngineToUnloadPlugin(12);
        runActions();
    });
    EXPECT_EQ(0u, PluginManager::getInstance()->getRemoteProviderCount()) << "the host is let go";
    RemotePluginHostProxy::waitForEndsElsewhere();
    std::string const out = testing::internal::GetCapturedStdout();
    RemotePluginHostProxy::setTestPause(nullptr);
    EXPECT_EQ(requestAnswers(unloaded), (Lines{"engine_unloaded_plugin 12"}));
    ASSERT_TRUE(exitAwaited.load()) << out;
    EXPECT_NE(exitAwaitedOn, unloadedOn) << "the unload waited for the host's exit";
    EXPECT_TRUE(testsupport::hasEnded(pid)) << "the host is gone\n" << out;
    EXPECT_NE(0, mControl->loadHeld.load()) << "the load never returned";
    // The echo plug-in, as vst2_hold's load-hold would hold it too.
    askToLoad(contents.get(), 13, mPlugin, "");
    EXPECT_EQ(answersUntilLoaded(), (Lines{"engine_loaded_plugin 13"}));
    RemotePluginHostProxy const* another = host();
    ASSERT_NE(nullptr, another);
    EXPECT_NE(pid, another->getProcessId()) << "a new host process";
}

// The same load replaced by another load into its device, without an unload: the host, which holds nothing
// else, is ended all the same, and the new load goes to a new host process and is answered.
TEST_F(TwoLoadsInOneHostTest, ALoadThatNeverReturnsReplacedByAnotherEndsItsHostAndTheNewLoadGetsANewOne) {
    mControl->loadHold.store(1);
    askToLoad(contents.get(), 11);
    ASSERT_TRUE(waitUntil([&] { return mControl->loadHeld.load() != 0; }));
    RemotePluginHostProxy const* remote = host();
    ASSERT_NE(nullptr, remote);
    pid_t const pid = remote->getProcessId();
    remote = nullptr;
    Lines const loaded = sent([&] {
        askToLoad(contents.get(), 13, mPlugin, "");
        EXPECT_TRUE(waitUntil([&] {
            runActions();
            return contents->isPluginLoaded();
        }));
    });
    EXPECT_EQ(requestAnswers(loaded), (Lines{"engine_loaded_plugin 13"}));
    RemotePluginHostProxy::waitForEndsElsewhere();
    EXPECT_TRUE(testsupport::hasEnded(pid)) << "the stuck host is gone";
    EXPECT_NE(0, mControl->loadHeld.load()) << "the first load never returned";
    RemotePluginHostProxy const* another = host();
    ASSERT_NE(nullptr, another);
    EXPECT_NE(pid, another->getProcessId()) << "a new host process";
    EXPECT_EQ(1u, PluginManager::getInstance()->getRemoteProviderCount());
}

// The pauses that force a host's own end into its proxy's last release: the release's end waits until the
// reply reader has found the host gone, and the reader tells of the death only once the proxy's count has
// reached 0 (its last release is joining the reader). Counts the deaths told so.
std::atomic<int> deathsToldAtTheLastRelease{0};

void forceTheDeathIntoTheLastRelease(RemotePluginHostProxy* proxy, RemotePluginHostProxy::PausePoint point) {
    if (point == RemotePluginHostProxy::PausePoint::BEFORE_SHUTDOWN)
        waitUntil([proxy] { return proxy->isDead(); });
    else if (point == RemotePluginHostProxy::PausePoint::BEFORE_DEATH_IS_TOLD &&
             waitUntil([proxy] { return proxy->getRefCount() == 0; }))
        deathsToldAtTheLastRelease.fetch_add(1);
}

// A plug-in that ends its host in its close, its device removed, round after round: the reply reader finds
// the host gone while the removal's release ends the proxy, and reports the death when the proxy's count has
// reached 0. The report holds no reference to the proxy (which goes once its last release has joined the
// reader) and finds no provider to tell; the load was answered once, the host ended with the plug-in's
// status, and no provider is left.
TEST_F(TwoLoadsInOneHostTest, AHostThatEndsAsItsLastDeviceIsRemovedIsReportedWithoutAReferenceToItsProxy) {
    constexpr int ROUNDS = 20;
    mControl->exitInClose.store(3);
    deathsToldAtTheLastRelease = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        SCOPED_TRACE(round);
        if (!contents)
            contents = modeltest::withDefaults<core::Vst2PluginDeviceContents>(
                core::Vst2PluginDeviceContentsClass::getInstance(), 20);
        // Started on this thread, which outlives the host (a host ends with the thread that started it).
        askToLoad(contents.get(), 11);
        EXPECT_EQ(answersUntilLoaded(), (Lines{"engine_loaded_plugin 11"}));
        RemotePluginHostProxy const* remote = host();
        ASSERT_NE(nullptr, remote);
        pid_t const pid = remote->getProcessId();
        remote = nullptr;
        RemotePluginHostProxy::setTestPause(forceTheDeathIntoTheLastRelease);
        testing::internal::CaptureStdout();
        contents = nullptr;
        RemotePluginHostProxy::waitForEndsElsewhere();
        // The death's action, posted before the reader ended.
        runActions();
        std::string const out = testing::internal::GetCapturedStdout();
        RemotePluginHostProxy::setTestPause(nullptr);
        EXPECT_TRUE(testsupport::hasEnded(pid)) << "the host is gone";
        EXPECT_NE(std::string::npos, out.find("\nPlugin host process exited with code: 3\n")) << out;
        EXPECT_EQ(0u, PluginManager::getInstance()->getRemoteProviderCount());
    }
    EXPECT_EQ(deathsToldAtTheLastRelease.load(), ROUNDS) << "each death was told at its proxy's last release";
}

// Should the two counts ever part (here a destroy of no instance, sent to the host past the engine's count),
// the host does not start the worker the engine makes for the next create, and answers that create: the load
// fails with that cause, the instance the host made for it goes, and the host lives on for the loaded device.
TEST_F(TwoLoadsInOneHostTest, ACreateAnsweredWithoutItsWorkerPipeFailsItsLoadAndKeepsTheHost) {
    std::vector<core::PluginDeviceContents*> const devices{contents.get(), second.get()};
    RemotePluginHostProxy* remote = nullptr;
    pid_t pid = 0;
    String worker;
    testing::internal::CaptureStdout();
    std::vector<Lines> const answers =
        answered(devices, {{{1, 0}, [&] { askToLoad(contents.get(), 11); }},
                           {{0, 1},
                            [&] {
                                remote = host();
                                ASSERT_NE(nullptr, remote);
                                pid = remote->getProcessId();
                                worker = String(base::core::StringBuilder(RemotePluginHostProxy::getPipePrefix()) +
                                                remote->getBaseName() + "/worker1");
                                change([&] {
                                    SmartPtr<PluginHostRequest> stray(new DestroyPluginInstanceRequest(99));
                                    remote->sendRequest(stray.get(), nullptr);
                                });
                                askToLoad(second.get(), 12);
                            }},
                           {{1, 0}, [&] {
                                EXPECT_EQ(remote, host()) << "the same host";
                                EXPECT_FALSE(remote->isDead());
                                EXPECT_EQ(0, ::kill(pid, 0));
                                contents->askEngineToUnloadPlugin(13);
                            }}});
    std::string const out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(answers, (std::vector<Lines>{
                           {"engine_loaded_plugin 11", "engine_unloaded_plugin 13"},
                           {"engine_failed_to_load_plugin 12 Plugin host process answered without connecting to pipe " +
                            worker.getStdString()}}))
        << out;
    EXPECT_NE(std::string::npos, out.find("PluginHost: Destroying plugin with id 2")) << out;
}

// A preset load or a state save is pending, its reply held by the host (stopped), when the instance goes:
// an unload, a second load (into another host process), or the device's removal. Each request gets its one
// answer, its failure, before the unload's or the new load's answer; the host's reply, released afterwards,
// adds nothing; a removed device answers nothing.
TEST_F(HostProcessPluginDeviceContentsTest, APresetOrStateRequestPendingWhenItsInstanceGoesGetsItsOneAnswer) {
    enum class End { UNLOAD, SECOND_LOAD, REMOVAL };
    std::string const savePath =
        (std::filesystem::temp_directory_path() / ("quenda-contents-state-" + std::to_string(getpid()) + ".fxp"))
            .string();
    struct Case {
        char const* name;
        End end;
        bool save;
        Lines answers;
    };
    Case const cases[] = {
        {"unload, preset load",
         End::UNLOAD,
         false,
         {"engine_failed_to_load_preset 3 No plugin instance", "engine_unloaded_plugin 12"}},
        {"unload, state save",
         End::UNLOAD,
         true,
         {"engine_failed_to_save_plugin_state 3 No plugin instance", "engine_unloaded_plugin 12"}},
        {"second load, preset load",
         End::SECOND_LOAD,
         false,
         {"engine_failed_to_load_preset 3 No plugin instance", "engine_loaded_plugin 13"}},
        {"second load, state save",
         End::SECOND_LOAD,
         true,
         {"engine_failed_to_save_plugin_state 3 No plugin instance", "engine_loaded_plugin 13"}},
        {"removal, preset load", End::REMOVAL, false, {}},
        {"removal, state save", End::REMOVAL, true, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        contents = modeltest::withDefaults<core::Vst2PluginDeviceContents>(
            core::Vst2PluginDeviceContentsClass::getInstance(), 20);
        std::unique_ptr<core::EngineObjectNode> node;
        change([&] { node.reset(contents->createEngineObjectNode()); });
        loadEcho();
        ASSERT_TRUE(contents->isPluginLoaded());
        SmartPtr<RemotePluginHostProxy> const first(host());
        ASSERT_NE(nullptr, first.get());
        pid_t const pid = first->getProcessId();
        ::kill(pid, SIGSTOP);
        ASSERT_TRUE(waitUntilStopped(pid));
        SmartPtr<core::MavroDocument> document(new core::MavroDocument);
        testing::internal::CaptureStdout();
        Lines const answers = requestAnswers(sent([&] {
            if (c.save)
                contents->askEngineToSavePluginState(3, String(savePath.c_str()));
            else
                contents->askEngineToLoadPluginPreset(3, String("/tmp/none.fxp"));
            // The node may be inside the instance: it goes once the node has let go of it.
            change([&] {
                switch (c.end) {
                case End::UNLOAD:
                    contents->askEngineToUnloadPlugin(12);
                    break;
                case End::SECOND_LOAD:
                    contents->askEngineToLoadPlugin(13, String(mPlugin.c_str()), true, false, String(),
                                                    String("contents-b"), false);
                    break;
                case End::REMOVAL:
                    contents->aboutToRemoveFromAncestor(document.get(), true);
                    break;
                }
            });
            // The node lets go of the instance: the unload goes to the host, still stopped.
            if (c.end == End::UNLOAD)
                settle();
            ::kill(pid, SIGCONT);
            // The host's replies (to the request, and to the unload) are read.
            EXPECT_TRUE(waitUntil([&] {
                runActions();
                return first->getAsyncReplyTables().getPendingCount() == 0;
            }));
            EXPECT_TRUE(waitUntil([&] {
                runActions();
                settle();
                return (c.end != End::UNLOAD || first->isDead()) &&
                       (c.end != End::SECOND_LOAD || contents->isPluginLoaded());
            }));
            runActions();
            settle();
        }));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(answers, c.answers);
        node.reset();
        contents = nullptr;
        runActions();
        std::filesystem::remove(savePath);
    }
}

TEST_F(PluginDeviceContentsTest, TheBusesChannelsReachTheNodeAndOnlyASecondInputBusTouchesTheSidechain) {
    std::unique_ptr<core::EngineObjectNode> node;
    change([&] { node.reset(contents->createEngineObjectNode()); });
    auto* contentsNode = dynamic_cast<core::PluginDeviceContentsNode*>(node.get());
    ASSERT_NE(nullptr, contentsNode);
    struct Case {
        char const* what;
        std::vector<std::pair<int, int>> inputs; // first channel, channel count
        int main0, main1, side0, side1;
        bool sidechainCall;
    } const cases[] = {
        {"one stereo input", {{1, 2}}, 1, 2, -1, -1, false},
        {"one mono input", {{4, 1}}, 4, -1, -1, -1, false},
        {"no input", {}, -1, -1, -1, -1, false},
        {"main and sidechain", {{0, 2}, {2, 2}}, 0, 1, 2, 3, true},
    };
    for (Case const& c : cases) {
        core::PluginInstanceInfo info = instance();
        info.io = new PluginIOState;
        for (auto const& [first, count] : c.inputs)
            info.io->addInputBus(new PluginAudioBus(String("In"), first, count));
        proxy.calls.clear();
        change([&] { load(info); });
        EXPECT_EQ(c.main0, contentsNode->getMainInputChannel(0)) << c.what;
        EXPECT_EQ(c.main1, contentsNode->getMainInputChannel(1)) << c.what;
        EXPECT_EQ(c.side0, contentsNode->getSidechainInputChannel(0)) << c.what;
        EXPECT_EQ(c.side1, contentsNode->getSidechainInputChannel(1)) << c.what;
        bool const called = std::find(proxy.calls.begin(), proxy.calls.end(), "input bus 7 1 off") != proxy.calls.end();
        EXPECT_EQ(c.sidechainCall, called) << c.what;
        EXPECT_EQ(nullptr, contentsNode->getHostProxy()) << "the fake proxy has no host behind it";
        change([&] {
            contents->askEngineToUnloadPlugin(12);
            proxy.listener->pluginInstanceDestroyed(12);
        });
    }
    node.reset();
}

TEST_F(PluginDeviceContentsTest, NotAutomatableValuesKeepTheLaterOneAndReachTheNodeAfterABatch) {
    std::unique_ptr<core::EngineObjectNode> node;
    change([&] { node.reset(contents->createEngineObjectNode()); });
    auto* contentsNode = dynamic_cast<core::PluginDeviceContentsNode*>(node.get());
    ASSERT_NE(nullptr, contentsNode);
    core::PluginInstanceInfo info = instance();
    info.notAutomatable = {{3, 0.25f}, {5, 0.5f}};
    change([&] { load(info); });
    EXPECT_EQ(nullptr, contentsNode->getNotAutomatableValues()) << "they wait for the end of a batch";
    change([&] {
        proxy.listener->onNotAutomatableParameterValue(3, 0.75f);
        proxy.listener->onNotAutomatableParameterValue(3, 1.0f);
        proxy.listener->onEndNotifications();
    });
    ASSERT_NE(nullptr, contentsNode->getNotAutomatableValues());
    EXPECT_EQ((core::PluginDeviceContents::NotAutomatableValues{{3, 1.0f}, {5, 0.5f}}),
              *contentsNode->getNotAutomatableValues());
    EXPECT_EQ(nullptr, contents->getNotAutomatableValues()) << "the list changed owner";
    // A second list replaces the first, which goes back to the contents to be freed there.
    change([&] {
        proxy.listener->onNotAutomatableParameterValue(9, 0.0f);
        proxy.listener->onEndNotifications();
    });
    EXPECT_EQ((core::PluginDeviceContents::NotAutomatableValues{{9, 0.0f}}), *contentsNode->getNotAutomatableValues());
    idle();
    node.reset();
}
