// User-defined buses of an audio device: their defaults, the rename that reaches the running device
// through the list that holds the bus, and the channel mapping the device reads for its ports.
#include "model-gen/mavro_preferences/AudioBusClass.h"
#include "model-gen/mavro_preferences/AudioIoDeviceClass.h"
#include "model-gen/mavro_preferences/AudioIoDeviceConnectionClass.h"
#include "model-gen/mavro_preferences/JackAudioIoDeviceClass.h"
#include "model-gen/mavro_preferences/PreferencesAudioBusType.h"
#include "model-gen/mavro_preferences/UserDefinedAudioBusClass.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/client/ClientUser.h"
#include "pindra/client/test/ReplicaClient.h"
#include "pindra/protocol/ProtocolModel.h"
#include "pindra/protocol/ProtocolReductionBuffer.h"
#include "src/main/model-cpp/requests/ByteArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/CompositeRequest.h"
#include "src/main/model-cpp/preferences/AudioIoDeviceConnection.h"
#include "src/main/model-cpp/preferences/dummy/DummyAudioHostApiIoDevice.h"
#include "src/main/model-cpp/preferences/jack/JackAudioIoDevice.h"
#include "src/main/model-cpp/preferences/UserDefinedAudioBus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using base::core::String;
using modeltest::text;
using namespace mvr::preferences;
using pindra::core::ModelObject;

// Stands in for the runtime's running device: records each notification with the bus's name.
class RecordingEngineDevice : public DummyAudioHostApiIoDevice {
public:
    RecordingEngineDevice() : DummyAudioHostApiIoDevice(44100, 256) {}
    void userDefinedAudioOutputBusAdded(UserDefinedAudioBus* bus) override { note("output added", bus); }
    void userDefinedAudioOutputBusRemoved(UserDefinedAudioBus* bus) override { note("output removed", bus); }
    void userDefinedAudioInputBusAdded(UserDefinedAudioBus* bus) override { note("input added", bus); }
    void userDefinedAudioInputBusRemoved(UserDefinedAudioBus* bus) override { note("input removed", bus); }
    void audioOutputConnectionAdded(AudioIoDeviceConnection*) override { calls.push_back("output connection added"); }
    void audioOutputConnectionRemoved(AudioIoDeviceConnection*) override {
        calls.push_back("output connection removed");
    }
    void audioInputConnectionAdded(AudioIoDeviceConnection*) override { calls.push_back("input connection added"); }
    void audioInputConnectionRemoved(AudioIoDeviceConnection*) override { calls.push_back("input connection removed"); }
    void audioInputBusRenamed(AudioBus* bus) override { note("input renamed", bus); }
    void audioOutputBusRenamed(AudioBus* bus) override { note("output renamed", bus); }

    // Holds one entry per notification, in the order the calls came in. Tests compare the whole
    // vector, so a missing, extra or reordered call fails the same check.
    std::vector<std::string> calls;

private:
    // The name is read while the notification runs, so an entry shows what a device would see at
    // that moment. After a rename from "out" to "main" the entry reads "output renamed main",
    // which proves that the new name is in place before the device is told.
    void note(char const* what, AudioBus* bus) { calls.push_back(std::string(what) + " " + text(bus->getName())); }
};

// The order matters: the object is allocated, afterAllocation runs, and then the definition's
// properties get their defaults. T has to be a type the allocated object can be cast to; otherwise
// the result is an empty pointer, which the first test checks for.
template <typename T>
SmartPtr<T> allocated(pindra::core::ClassDefinition* definition) {
    SmartPtr<ModelObject> object(definition->allocate());
    object->afterAllocation();
    for (pindra::core::PropertyDefinition* property : definition->getPropertyDefinitions())
        property->initWithDefaultInitialValue(object.get());
    // The returned pointer takes its own hold on the object before `object` gives up its hold at
    // the end of the function, so the object survives the return.
    return SmartPtr<T>(dynamic_cast<T*>(object.get()));
}

// Names the bus while it is in no device's list, so this naming leaves no entry in a recorder.
SmartPtr<UserDefinedAudioBus> bus(char const* name) {
    SmartPtr<UserDefinedAudioBus> made = allocated<UserDefinedAudioBus>(UserDefinedAudioBusClass::getInstance());
    made->setName(String(name));
    return made;
}

// Goes through doSetValue of the attribute definition, the route of a change made by the
// application, instead of calling setName. The rename test gets its notifications by this route.
void renameFromApplication(AudioBus* target, char const* name) {
    AudioBusClass::getInstance()->getNameAttributeDefinition()->doSetValue(target, String(name));
}

TEST(AudioBusTest, ANewBusIsAnUnnamedMonoBusWithoutMapping) {
    modeltest::registeredModel();
    SmartPtr<UserDefinedAudioBus> made = allocated<UserDefinedAudioBus>(UserDefinedAudioBusClass::getInstance());
    ASSERT_NE(made.get(), nullptr);
    EXPECT_EQ(made->getName(), String(""));
    EXPECT_EQ(made->getBusType(), PreferencesAudioBusType::MONO);
    EXPECT_TRUE(made->getChannelMapping().empty());
    EXPECT_FALSE(made->getUseForMonitoring());
    // The type cannot be set afterwards, which is why the mapping test below gives its buses their
    // type with initValue.
    EXPECT_FALSE(AudioBusClass::getInstance()->getBusTypeAttributeDefinition()->isSettable());
}

TEST(AudioBusTest, ARenameReachesTheRunningDeviceThroughTheListThatHoldsTheBus) {
    modeltest::registeredModel();
    SmartPtr<JackAudioIoDevice> device = allocated<JackAudioIoDevice>(JackAudioIoDeviceClass::getInstance());
    auto* definition = AudioIoDeviceClass::getInstance();
    SmartPtr<UserDefinedAudioBus> in = bus("in");
    SmartPtr<UserDefinedAudioBus> out = bus("out");
    SmartPtr<UserDefinedAudioBus> loose = bus("loose");

    // Without a running device the lists change and nobody is told.
    definition->getUserDefinedAudioInputBusesRelationshipDefinition()->doAddItem(device.get(), in.get(), 0);
    // `in` joins the list and is renamed before a running device is set, so the expected calls
    // hold no "input added" entry.
    renameFromApplication(in.get(), "in");

    RecordingEngineDevice engine;
    // The device is given the address of a local object. `engine` is declared after `device` and
    // is therefore destroyed first, so the test sets the running device back to null before it
    // ends.
    device->setRunningDevice(&engine);
    definition->getUserDefinedAudioOutputBusesRelationshipDefinition()->doAddItem(device.get(), out.get(), 0);
    renameFromApplication(in.get(), "capture");
    renameFromApplication(out.get(), "main");
    // The same name again still tells the device.
    renameFromApplication(out.get(), "main");
    // `loose` is in no list, so no device can be found through it: its name changes and the
    // recorder gets no entry.
    renameFromApplication(loose.get(), "free");
    definition->getUserDefinedAudioOutputBusesRelationshipDefinition()->doRemoveItem(device.get(), out.get(), 0, false);

    // The add still shows the old name "out", while the removal shows "main" because the renames
    // came first. The two equal "output renamed main" entries come from setting the same name
    // twice.
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"output added out", "input renamed capture", "output renamed main",
                                                      "output renamed main", "output removed main"}));
    EXPECT_EQ(in->getName(), String("capture"));
    EXPECT_EQ(loose->getName(), String("free"));
    device->setRunningDevice(nullptr);
}

TEST(AudioBusTest, ConnectionChangesReachTheRunningDevice) {
    modeltest::registeredModel();
    SmartPtr<JackAudioIoDevice> device = allocated<JackAudioIoDevice>(JackAudioIoDeviceClass::getInstance());
    SmartPtr<AudioIoDeviceConnection> input =
        allocated<AudioIoDeviceConnection>(AudioIoDeviceConnectionClass::getInstance());
    SmartPtr<AudioIoDeviceConnection> output =
        allocated<AudioIoDeviceConnection>(AudioIoDeviceConnectionClass::getInstance());
    RecordingEngineDevice engine;
    device->setRunningDevice(&engine);
    // The connection lists are asked of the JACK class; the bus lists in the test above are asked
    // of AudioIoDeviceClass.
    auto* definition = JackAudioIoDeviceClass::getInstance();
    definition->getAudioInputConnectionsRelationshipDefinition()->doAddItem(device.get(), input.get(), 0);
    definition->getAudioOutputConnectionsRelationshipDefinition()->doAddItem(device.get(), output.get(), 0);
    definition->getAudioInputConnectionsRelationshipDefinition()->doRemoveItem(device.get(), input.get(), 0, false);
    definition->getAudioOutputConnectionsRelationshipDefinition()->doRemoveItem(device.get(), output.get(), 0, false);
    // The recorder notes the side but not which connection was passed, so this comparison fixes
    // the direction and order of the calls.
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"input connection added", "output connection added",
                                                      "input connection removed", "output connection removed"}));
    // Being added to a device and removed again leaves the connection's state at its default.
    EXPECT_EQ(input->getConnectionState(), AudioIoDeviceConnectionState::NOT_CONNECTED);
    device->setRunningDevice(nullptr);
}

TEST(AudioBusTest, AMappingShorterThanTheBusGivesNoDeviceChannel) {
    modeltest::registeredModel();
    auto* definition = AudioBusClass::getInstance();
    // `left` and `right` are the device channels expected for bus channels 0 and 1, with -1 for
    // none. A mapping is complete once it has an entry for each channel of the bus. Mono with {7,
    // 8} is complete, and its second entry is ignored because a mono bus has no channel 1. Stereo
    // with {3} still answers 3 for the left channel although it is incomplete.
    struct {
        PreferencesAudioBusType* type;
        std::vector<unsigned char> mapping;
        bool complete;
        int32_t left;
        int32_t right;
    } const cases[] = {
        {PreferencesAudioBusType::MONO, {}, false, -1, -1},
        {PreferencesAudioBusType::MONO, {7}, true, 7, -1},
        {PreferencesAudioBusType::MONO, {7, 8}, true, 7, -1},
        {PreferencesAudioBusType::STEREO, {}, false, -1, -1},
        {PreferencesAudioBusType::STEREO, {3}, false, 3, -1},
        {PreferencesAudioBusType::STEREO, {3, 200}, true, 3, 200},
    };
    for (auto const& c : cases) {
        SmartPtr<UserDefinedAudioBus> made = bus("b");
        definition->getBusTypeAttributeDefinition()->initValue(made.get(), c.type);
        made->doSetChannelMapping(c.mapping);
        EXPECT_EQ(made->hasCompleteChannelMapping(), c.complete);
        // The value 200 in the last row checks that a mapping byte above 127 comes back as a
        // positive channel number and cannot be mistaken for the negative "no channel" answer.
        EXPECT_EQ(made->getDeviceChannel(0), c.left);
        EXPECT_EQ(made->getDeviceChannel(1), c.right);
        // Channel 2 lies past both mono and stereo, so the answer is -1 whatever the mapping
        // holds.
        EXPECT_EQ(made->getDeviceChannel(2), -1);
    }
}

} // namespace

namespace {

class BusReplicaClient : public clienttest::ReplicaClient {
public:
    using clienttest::ReplicaClient::ReplicaClient;
    void install(ModelObject* root) { installReplica(root, new pindra::client::ClientUser(String("engine"), 3, this)); }
};

// The engine's own mapping change is a request of its own for the application; the stored mapping waits
// for the answer.
TEST(AudioBusTest, TheEnginesMappingChangeIsSentAsItsOwnRequestAndNotStored) {
    pindra::protocol::ProtocolModel::getInstance();
    pindra::core::Model* model = modeltest::registeredModel();
    SmartPtr<UserDefinedAudioBus> root = bus("Main");
    root->initId(17);
    SmartPtr<BusReplicaClient> client(new BusReplicaClient(model));
    client->install(root.get());
    SmartPtr<ModelObject> sent;
    // The lambda writes `sent` through a reference and the test reads it directly afterwards, so
    // the call has to finish the lambda before it returns. Both changes are made before the buffer
    // is emptied, so they come out together in one composite.
    client->onManagerThread([&] {
        root->setChannelMapping({2, 3});
        root->setChannelMapping({2, 3});
        sent = client->getReductionBuffer()->empty(nullptr);
    });
    auto* composite = dynamic_cast<pindra::protocol::CompositeRequest*>(sent.get());
    ASSERT_NE(composite, nullptr);
    // Two equal changes stay two requests. The first one did not alter the stored mapping, and the
    // buffer does not merge the second into it.
    ASSERT_EQ(composite->getRequestCount(), 2u);
    for (uint64_t i = 0; i < 2; ++i) {
        auto* request = dynamic_cast<pindra::protocol::ByteArrayValueChangeRequest*>(composite->getRequestAt(i));
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->getObjectId(), 17);
        EXPECT_EQ(request->getPropertyId(), 3419);
        EXPECT_EQ(request->getValue(), (std::vector<unsigned char>{2, 3}));
    }
    EXPECT_TRUE(root->getChannelMapping().empty());
    client->stop();
}

} // namespace
