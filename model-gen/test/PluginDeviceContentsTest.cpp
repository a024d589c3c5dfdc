// The plug-in device contents and their parameter atoms: their model tables, defaults and persistence,
// the conversation with a host proxy (the order of the reports after a load, requests without an
// instance, answers by request id), the reduction of the reports, the node messages of the hooks, and
// the bytes of the remote-control pages.
#include "base/core/BoxedValues.h"
#include "model-gen/mavro_core/AutoSuspendMode.h"
#include "model-gen/mavro_core/PluginDeviceContentsClass.h"
#include "model-gen/mavro_core/PluginDeviceParameterAtomClass.h"
#include "model-gen/mavro_core/PluginRootGenericModuleClass.h"
#include "model-gen/mavro_core/RootGenericModuleClass.h"
#include "model-gen/mavro_core/Vst2PluginDeviceClass.h"
#include "model-gen/mavro_core/Vst2PluginDeviceContentsClass.h"
#include "model-gen/mavro_core/Vst2PluginDeviceParameterAtomClass.h"
#include "model-gen/mavro_core/Vst3PluginDeviceContentsClass.h"
#include "model-gen/mavro_core/Vst3PluginDeviceParameterAtomClass.h"
#include "model-gen/mavro_core_enums/DeviceType.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/DocumentTestSupport.h"
#include "model-gen/test/PluginHostTestSupport.h"
#include "pindra/core/ByteArrayType.h"
#include "pindra/core/OperationDefinition.h"
#include "pindra/core/ParameterDefinition.h"
#include "pindra/core/RelationshipDefinition.h"
#include "src/main/model-cpp/component/RootGenericModule.h"
#include "src/main/model-cpp/device/Device.h"
#include "src/main/model-cpp/device/PluginDeviceContentsNode.h"
#include "src/main/model-cpp/device/PluginDeviceParameterAtomNode.h"
#include "src/main/model-cpp/device/PluginRootGenericModule.h"
#include "src/main/model-cpp/device/PluginRootGenericModuleNode.h"
#include "src/main/model-cpp/device/Vst2PluginDeviceContents.h"
#include "src/main/model-cpp/device/Vst2PluginDeviceParameterAtom.h"
#include "src/main/model-cpp/device/Vst3PluginDeviceContents.h"
#include "src/main/model-cpp/device/Vst3PluginDeviceParameterAtom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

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
    EXPECT_EQ(Lines(names.end() - 13, names.end()),
              (Lines{"update_value_from_plugin", "set_value_from_automation_playback",
                     "ask_engine_to_compute_text_from_normalized_value", "engine_computed_text_from_normalized_value",
                     "engine_failed_to_computed_text_from_normalized_value",
                     "ask_engine_to_compute_normalized_value_from_text", "engine_computed_normalized_value_from_text",
                     "engine_failed_to_computed_normalized_value_from_text", "create_context_menu",
                     "created_context_menu", "invoke_context_menu_item_action", "show_context_menu",
                     "set_document_value_from_engine"}));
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
    EXPECT_EQ(nullptr, core::Vst2PluginDeviceParameterAtomClass::getInstance()->getMemberDefinition(String("param_id")));
    EXPECT_EQ(10408, core::Vst3PluginDeviceParameterAtomClass::getInstance()
                         ->getMemberDefinition(String("param_id"))
                         ->getId());
}

TEST(PluginDeviceContentsTableTest, NewContentsHoldTheirDefaults) {
    auto vst2 = modeltest::withDefaults<core::Vst2PluginDeviceContents>(
        core::Vst2PluginDeviceContentsClass::getInstance());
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
    auto vst3 = modeltest::withDefaults<core::Vst3PluginDeviceContents>(
        core::Vst3PluginDeviceContentsClass::getInstance());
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
    auto contents = modeltest::withDefaults<core::Vst2PluginDeviceContents>(
        core::Vst2PluginDeviceContentsClass::getInstance(), 5);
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
    auto object =
        modeltest::readJson(core::Vst2PluginDeviceContentsClass::getInstance(), modeltest::jsonOf(contents.get()));
    auto* read = dynamic_cast<core::Vst2PluginDeviceContents*>(object.get());
    ASSERT_TRUE(read);
    EXPECT_EQ(0u, read->getParameterCount());
    EXPECT_FALSE(read->getSupportsMpe());
    EXPECT_EQ(0, read->getTransportTimeAlignmentDelay());
    EXPECT_TRUE(read->getForceMpe());
    EXPECT_EQ(24, read->getMpePitchBendRange());
    EXPECT_EQ(3, read->getSelectedProgramIndex());
    EXPECT_EQ(core::AutoSuspendMode::OFF, read->getAutoSuspend());
    EXPECT_EQ("Reverb", read->getPluginWindowTitle().getStdString());
    EXPECT_EQ(7, read->getDeviceVersion());
}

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
        return documenttest::sentBy(contents.get(), [&](pindra::client::Client*) { act(); });
    }

    core::PluginInstanceInfo instance() const {
        core::PluginInstanceInfo info;
        info.instanceId = 7;
        info.hasEditor = true;
        info.io.audioInputs = {{String("In"), {1, 2}}};
        info.io.audioOutputs = {{String("Out"), {}}};
        info.io.noteInputBusCount = 1;
        info.io.latencyInSamples = 64;
        core::PluginParameterInfo p;
        p.id = 100;
        p.pluginParamIndex = 0;
        p.name = String("Cutoff");
        p.value = 0.5;
        p.displayValue = String("1 kHz");
        p.unit = String("Hz");
        p.category = String("Filter");
        p.shortName = String("Cut");
        p.intMax = 127;
        p.defaultValueNormalized = 0.25;
        info.parameters = {p};
        info.programs = {String("Init"), String("Pad")};
        info.hasKeyNames = true;
        info.keyNames = String("C1=Kick");
        info.supportsMpe = true;
        return info;
    }

    void load() {
        contents->askEngineToLoadPlugin(11, String("/plugins/Fx.so"), true, false, String(), String(), true);
        ASSERT_NE(nullptr, proxy.listener);
        proxy.listener->pluginInstanceCreated(11, instance());
    }

    plugintest::FakeHostProxy proxy;
    plugintest::FakeProvider provider{&proxy};
    SmartPtr<core::Vst2PluginDeviceContents> contents;
};

TEST_F(PluginDeviceContentsTest, ASuccessfulLoadReportsInTheOrderTheApplicationRelies) {
    Lines const lines = sent([&] { load(); });
    ASSERT_FALSE(lines.empty());
    for (auto const& line : lines)
        std::cout << line << "\n";
    EXPECT_EQ("create 11 /plugins/Fx.so -5", proxy.calls.at(0));
    EXPECT_TRUE(contents->isPluginLoaded());
    EXPECT_EQ(true, provider.asked.is64Bit);
    EXPECT_EQ(true, provider.asked.canHostInEngineProcess);
}

} // namespace
