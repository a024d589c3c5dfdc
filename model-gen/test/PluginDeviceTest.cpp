// Plug-in devices get their node from the outputs they have when it is made; later changes arrive as
// messages. The contents name their plug-in by an id string (VST 2: "%d" of the unique id; VST 3: the
// class id verbatim) that goes to the host proxy as data, next to the plug-in standard.
#include "model-gen/mavro_core/AbstractDeviceClass.h"
#include "model-gen/mavro_core/DeviceContentsClass.h"
#include "model-gen/mavro_core/NativeDeviceClass.h"
#include "model-gen/mavro_core/Vst2PluginDeviceClass.h"
#include "model-gen/mavro_core/Vst2PluginDeviceContentsClass.h"
#include "model-gen/mavro_core/Vst3PluginDeviceClass.h"
#include "model-gen/mavro_core/Vst3PluginDeviceContentsClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/PluginHostTestSupport.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "src/main/model-cpp/device/Device.h"
#include "src/main/model-cpp/device/DeviceNode.h"
#include "src/main/model-cpp/device/PluginDeviceContentsNode.h"
#include "src/main/model-cpp/device/PluginDeviceNode.h"
#include "src/main/model-cpp/device/Vst2PluginDeviceContents.h"
#include "src/main/model-cpp/device/Vst3PluginDeviceContents.h"

#include <memory>

namespace {

using base::core::SmartPtr;
using base::core::String;
using componenttest::make;
using mvr::core::PluginApiType;

// Device nodes build their switchers and delays for an engine.
class PluginDeviceTest : public componenttest::NodeChangeFixture {
protected:
    // As a fixture member it is built before a test body runs and outlives the nodes, which are
    // locals of the bodies.
    engine::test::TestEngine engine;
};

// Each kind is taken through both ways a node can learn of an output: read from the device when
// the node is made, and sent as a message afterwards. One flag goes from off to on and the other
// from on to off, so a node that ignored later changes would fail either way.
TEST_F(PluginDeviceTest, EveryDeviceKindGetsItsNodeFromTheOutputsItHasThen) {
    struct Case {
        char const* name;
        pindra::core::ClassDefinition* definition;
        // True expects a plug-in device node, false a native one. Both casts are checked for every
        // row, so a node that is neither, or both, fails.
        bool plugin;
    };
    Case const cases[] = {{"vst2", mvr::core::Vst2PluginDeviceClass::getInstance(), true},
                          {"vst3", mvr::core::Vst3PluginDeviceClass::getInstance(), true},
                          {"native", mvr::core::NativeDeviceClass::getInstance(), false}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = make<mvr::core::Device>(c.definition);
        ASSERT_NE(nullptr, device.get());
        // Set before the node exists, so no message can carry it: the node can only know of it by
        // reading the device.
        device->doSetHasNoteOutput(true);
        std::unique_ptr<mvr::core::EngineObjectNode> node(device->createEngineObjectNode());
        auto const* deviceNode = dynamic_cast<mvr::core::DeviceNode const*>(node.get());
        ASSERT_NE(nullptr, deviceNode);
        EXPECT_EQ(c.plugin, dynamic_cast<mvr::core::PluginDeviceNode const*>(node.get()) != nullptr);
        EXPECT_EQ(!c.plugin, dynamic_cast<mvr::core::NativeDeviceNode const*>(node.get()) != nullptr);
        EXPECT_TRUE(deviceNode->producesNotes());
        EXPECT_FALSE(deviceNode->producesAudio());
        // Until message 3 reports audio output.
        change([&] { device->doSetHasAudioOutput(true); });
        EXPECT_TRUE(deviceNode->producesAudio());
        change([&] { device->doSetHasNoteOutput(false); });
        EXPECT_FALSE(deviceNode->producesNotes());
    }
    // Checked after the loop, when the device and node of every round have gone out of scope.
    expectPoolsBack();
}

// For each row the device is switched on, off and on again, and every switch is looked at twice:
// after sending, when the old state must still hold, and after the queue is processed, when device
// and contents must agree.
TEST_F(PluginDeviceTest, APlugInDevicesActivityReachesItsContentsNodeAtTheNextChunk) {
    struct Case {
        char const* name;
        pindra::core::ClassDefinition* device;
        pindra::core::ClassDefinition* contents; // null: none
        // False covers two rows, the native contents and no contents at all; whether the contents
        // class is null tells them apart.
        bool pluginContents;
    };
    Case const cases[] = {
        {"vst2", mvr::core::Vst2PluginDeviceClass::getInstance(),
         mvr::core::Vst2PluginDeviceContentsClass::getInstance(), true},
        {"vst3", mvr::core::Vst3PluginDeviceClass::getInstance(),
         mvr::core::Vst3PluginDeviceContentsClass::getInstance(), true},
        {"native", mvr::core::NativeDeviceClass::getInstance(), mvr::core::DeviceContentsClass::getInstance(), false},
        {"plug-in device without contents", mvr::core::Vst2PluginDeviceClass::getInstance(), nullptr, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = make<mvr::core::Device>(c.device);
        SmartPtr<pindra::core::ModelObject> contents;
        if (c.contents != nullptr) {
            contents = make<pindra::core::ModelObject>(c.contents);
            mvr::core::AbstractDeviceClass::getInstance()->getDeviceContentsRelationshipDefinition()->initValue(
                device.get(), contents.get());
        }
        std::unique_ptr<mvr::core::EngineObjectNode> node;
        change([&] { node.reset(device->createEngineObjectNode()); });
        auto* deviceNode = dynamic_cast<mvr::core::DeviceNode*>(node.get());
        ASSERT_NE(nullptr, deviceNode);
        // The test takes ownership of the contents node here and deletes it itself at the end of
        // the round.
        std::unique_ptr<mvr::core::EngineObjectNode> contentsNode(deviceNode->getContentsNode());
        EXPECT_EQ(c.contents != nullptr, contentsNode != nullptr);
        // A cast of a null pointer gives null, so the row without contents needs no case of its
        // own.
        auto* pluginContents = dynamic_cast<mvr::core::PluginDeviceContentsNode*>(contentsNode.get());
        EXPECT_EQ(c.pluginContents, pluginContents != nullptr);
        // The old state is expected to be the opposite of the new one, so the node must start
        // inactive. Ending on true leaves it active, which gives the direct message below
        // something to switch off.
        for (bool active : {true, false, true}) {
            SCOPED_TRACE(active);
            // Sent now, applied when the chunk's changes are.
            mvr::core::NodeManager::setCurrent(&manager);
            // Written out instead of using change(), after which the effect is already visible, so
            // that the state between sending and applying can be checked.
            manager.beginChange();
            device->doSetEffectiveActive(active);
            manager.endChange();
            mvr::core::NodeManager::setCurrent(nullptr);
            // In the first step true has been sent but the device still reads false.
            EXPECT_EQ(!active, deviceNode->isActive());
            if (pluginContents != nullptr) {
                EXPECT_EQ(!active, pluginContents->isDeviceActive());
            }
            manager.processQueue();
            EXPECT_EQ(active, deviceNode->isActive());
            EXPECT_EQ(active, deviceNode->isProcessing());
            if (pluginContents != nullptr) {
                EXPECT_EQ(active, pluginContents->isDeviceActive());
            } else if (contentsNode != nullptr) {
                EXPECT_EQ(active, contentsNode->isProcessing()) << "a native device's patch starts and stops with it";
            }
        }
        // The hand-over on the audio thread allocates nothing.
        std::unique_ptr<engine::Arguments> off(engine::Arguments::createWithBool(false));
        // The arguments are built before counting starts, so their own allocation is not counted.
        enginetest::startCountingAllocations();
        // Handed straight to the node, past the queue, so the count covers the handling of the
        // message and not its transport.
        deviceNode->onMessage(mvr::core::DeviceNode::EFFECTIVE_ACTIVE_MESSAGE, off.get());
        EXPECT_EQ(0, enginetest::stopCountingAllocations());
        if (pluginContents != nullptr) {
            // Shows that the message took effect; a handler that did nothing would allocate
            // nothing as well.
            EXPECT_FALSE(pluginContents->isDeviceActive());
        }
        // The device node goes first because it passes its activity on to the contents node.
        // Leaving this to the end of the scope would reverse the order, as the contents pointer is
        // declared later.
        node.reset();
        contentsNode.reset();
    }
    idle();
}

TEST_F(PluginDeviceTest, Vst2IdsPrintAsSignedDecimal) {
    struct Case {
        int32_t id;
        char const* text;
    };
    // The rows hold zero, a negative value and both ends of the 32-bit range; an unsigned
    // conversion would print -1 as 4294967295. The lowest value is written as a subtraction
    // because 2147483648 does not fit an int.
    Case const cases[] = {
        {0, "0"}, {-1, "-1"}, {2147483647, "2147483647"}, {-2147483647 - 1, "-2147483648"}, {1450403954, "1450403954"}};
    for (Case const& c : cases) {
        auto contents =
            make<mvr::core::Vst2PluginDeviceContents>(mvr::core::Vst2PluginDeviceContentsClass::getInstance());
        mvr::core::Vst2PluginDeviceContentsClass::getInstance()->getVstDeviceIdAttributeDefinition()->initValue(
            contents.get(), c.id);
        EXPECT_EQ(c.text, contents->getDeviceIdAsString().getStdString());
        EXPECT_EQ(PluginApiType::Vst2, contents->getPluginApiType());
    }
}

TEST_F(PluginDeviceTest, Vst3IdsAreReturnedVerbatimAndTravelToTheProxyAsData) {
    // Empty, mixed case, outer spaces, slashes and quotes: trimming, case folding or escaping
    // would change at least one of them.
    char const* const ids[] = {"", "ABCDEF0123456789abcdef0123456789", "  spaced id ", "../../../bin/sh -c 'x'"};
    plugintest::FakeHostProxy proxy;
    // Declared after the proxy it points to, so it is destroyed first and unregisters itself while
    // the proxy still exists.
    plugintest::FakeProvider provider(&proxy);
    int32_t request = 0;
    for (char const* id : ids) {
        SCOPED_TRACE(id);
        auto contents =
            make<mvr::core::Vst3PluginDeviceContents>(mvr::core::Vst3PluginDeviceContentsClass::getInstance());
        EXPECT_EQ("", contents->getDeviceIdAsString().getStdString());
        mvr::core::Vst3PluginDeviceContentsClass::getInstance()->getVstDeviceIdAttributeDefinition()->initValue(
            contents.get(), String(id));
        EXPECT_EQ(id, contents->getDeviceIdAsString().getStdString());
        // New contents have no request yet and report -1; the ids used here run from 1 to 4, so
        // the two cannot be confused.
        EXPECT_EQ(-1, contents->getRequestId());
        contents->askEngineToLoadPlugin(++request, String("/plugins/Synth.vst3"), true, false, String(), String(),
                                        false);
        EXPECT_EQ(PluginApiType::Vst3, proxy.lastLoad.apiType);
        // The id must arrive in its own field, unchanged, and not as part of the location.
        EXPECT_EQ(id, proxy.lastLoad.deviceId.getStdString());
        EXPECT_EQ("/plugins/Synth.vst3", proxy.lastLoad.location.getStdString());
        EXPECT_EQ(request, contents->getRequestId());
    }
}

} // namespace
