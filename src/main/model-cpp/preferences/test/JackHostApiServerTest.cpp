// The JACK host API and device against a real JACK server that each test starts and stops: the ports a
// bus becomes, the listing of the other clients' ports, the connections and what they report, the audio
// of every bus channel in both directions, the transport handshake and position as timebase master, the
// restart rule of buffer-size changes and the server going away.
#include "base/core/Exception.h"
#include "model-gen/mavro_preferences/AudioBusClass.h"
#include "model-gen/mavro_preferences/AudioIoDeviceClass.h"
#include "model-gen/mavro_preferences/AudioIoDeviceConnectionClass.h"
#include "model-gen/mavro_preferences/AudioIoDeviceConnectionState.h"
#include "model-gen/mavro_preferences/JackAudioHostApiClass.h"
#include "model-gen/mavro_preferences/JackAudioIoDeviceClass.h"
#include "model-gen/mavro_preferences/PreferencesAudioBusType.h"
#include "model-gen/mavro_preferences/UserDefinedAudioBusClass.h"
#include "src/main/model-cpp/preferences/test/AudioHostApiTestSupport.h"
#include "src/main/model-cpp/preferences/test/DummyDeviceTestSupport.h"
#include "src/main/model-cpp/preferences/test/JackServerTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/OneToManyRelationshipDefinition.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/core/EngineNode.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/model-cpp/preferences/AudioIoDeviceConnection.h"
#include "src/main/model-cpp/preferences/jack/JackAudioHostApi.h"
#include "src/main/model-cpp/preferences/jack/JackAudioIoDevice.h"
#include "src/main/model-cpp/preferences/jack/JackIoDevice.h"
#include "src/main/model-cpp/preferences/jack/JackRuntime.h"
#include "src/main/model-cpp/preferences/UserDefinedAudioBus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using base::core::SmartPtr;
using base::core::String;
using hostapitest::allocated;
using jacktest::contains;
using jacktest::eventually;
using jacktest::jack;
using jacktest::jackLsp;
using jacktest::JackServer;
using jacktest::ProbeClient;
using modeltest::text;
using namespace mvr::preferences;

// Records the listing that would go to the application.
class RecordingJackAudioHostApi : public JackAudioHostApi {
public:
    void beginDefineClientsAndPorts() override { sent.push_back("begin"); }
    void addAudioInputPort(String const& client, String const& port) override {
        sent.push_back("in " + text(client) + ":" + text(port));
    }
    void addAudioOutputPort(String const& client, String const& port) override {
        sent.push_back("out " + text(client) + ":" + text(port));
    }
    void endDefineClientsAndPorts() override { sent.push_back("end"); }
    std::vector<std::string> sent;
};

// Runs a function per chunk; the engine's context is what the device hands the engine.
class CallbackRoot : public engine::EngineNode {
public:
    engine::Outport* getOutport(unsigned int) override { return nullptr; }
    void connectInport(unsigned int, engine::Outport const*) override {}
    void onMessage(unsigned int, engine::Arguments const*) override {}
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &CallbackRoot::run);
    }
    void run(engine::Context const* context) {
        if (onChunk)
            onChunk(context);
    }
    std::function<void(engine::Context const*)> onChunk;
};

class TestEngine : public dummytest::DeviceSizedEngine {
public:
    explicit TestEngine(engine::IoDevice* device) : TestEngine(device, new CallbackRoot) {}
    CallbackRoot* root() const { return mRoot; }

private:
    TestEngine(engine::IoDevice* device, CallbackRoot* root) : DeviceSizedEngine(device, root), mRoot(root) {}
    CallbackRoot* mRoot;
};

// A server, a host API whose "audio_device" is a JACK model device, and the device once created. The
// destructor stops and closes the device before the server goes.
class JackRig {
public:
    // withServer false: the rig shares the server of a rig made before it.
    explicit JackRig(bool withServer = true) : server(withServer) {
        modeltest::registeredModel();
        api = SmartPtr<RecordingJackAudioHostApi>(new RecordingJackAudioHostApi);
        api->afterAllocation();
        for (pindra::core::PropertyDefinition* p : JackAudioHostApiClass::getInstance()->getPropertyDefinitions())
            p->initWithDefaultInitialValue(api.get());
        model = allocated<JackAudioIoDevice>(JackAudioIoDeviceClass::getInstance());
        JackAudioHostApiClass::getInstance()->getAudioDeviceRelationshipDefinition()->initValue(api.get(),
                                                                                                model.get());
    }
    ~JackRig() {
        if (device) {
            if (engine)
                engine->stop();
            device->stopProcessing();
            device->close();
        }
        engine.reset();
        device = nullptr;
        api->unloadApi();
    }

    UserDefinedAudioBus* addBus(bool input, char const* name, PreferencesAudioBusType* type,
                                std::vector<unsigned char> mapping) {
        SmartPtr<UserDefinedAudioBus> bus = allocated<UserDefinedAudioBus>(UserDefinedAudioBusClass::getInstance());
        AudioBusClass::getInstance()->getNameAttributeDefinition()->initValue(bus.get(), String(name));
        AudioBusClass::getInstance()->getBusTypeAttributeDefinition()->initValue(bus.get(), type);
        bus->doSetChannelMapping(mapping);
        auto* definition = AudioIoDeviceClass::getInstance();
        pindra::core::OneToManyRelationshipDefinition* list =
            input ? static_cast<pindra::core::OneToManyRelationshipDefinition*>(
                        definition->getUserDefinedAudioInputBusesRelationshipDefinition())
                  : definition->getUserDefinedAudioOutputBusesRelationshipDefinition();
        uint64_t const index = input ? model->getUserDefinedAudioInputBusCount() : model->getUserDefinedAudioOutputBusCount();
        list->doAddItem(model.get(), bus.get(), index);
        return bus.get();
    }

    void removeBus(bool input, UserDefinedAudioBus* bus) {
        auto* definition = AudioIoDeviceClass::getInstance();
        pindra::core::OneToManyRelationshipDefinition* list =
            input ? static_cast<pindra::core::OneToManyRelationshipDefinition*>(
                        definition->getUserDefinedAudioInputBusesRelationshipDefinition())
                  : definition->getUserDefinedAudioOutputBusesRelationshipDefinition();
        uint64_t const index =
            input ? model->getUserDefinedAudioInputBusIndex(bus) : model->getUserDefinedAudioOutputBusIndex(bus);
        list->doRemoveItem(model.get(), bus, index, false);
    }

    AudioIoDeviceConnection* addConnection(bool input, int32_t channel, char const* client, char const* port) {
        SmartPtr<AudioIoDeviceConnection> connection =
            allocated<AudioIoDeviceConnection>(AudioIoDeviceConnectionClass::getInstance());
        auto* c = AudioIoDeviceConnectionClass::getInstance();
        c->getChannelAttributeDefinition()->initValue(connection.get(), channel);
        c->getClientNameAttributeDefinition()->initValue(connection.get(), String(client));
        c->getPortNameAttributeDefinition()->initValue(connection.get(), String(port));
        auto* d = JackAudioIoDeviceClass::getInstance();
        pindra::core::OneToManyRelationshipDefinition* list =
            input ? static_cast<pindra::core::OneToManyRelationshipDefinition*>(
                        d->getAudioInputConnectionsRelationshipDefinition())
                  : d->getAudioOutputConnectionsRelationshipDefinition();
        uint64_t const index = input ? model->getAudioInputConnectionCount() : model->getAudioOutputConnectionCount();
        list->doAddItem(model.get(), connection.get(), index);
        return connection.get();
    }

    // loadApi, a failure reported with its message.
    bool load() {
        try {
            api->loadApi();
            return true;
        } catch (base::core::Exception const& e) {
            ADD_FAILURE() << "loadApi: " << e.getMessage().getStdString();
            return false;
        }
    }

    // createDeviceInstance and open; start as well when asked. Null (and a failure) when that fails.
    JackIoDevice* openDevice(bool start) {
        device = api->createDeviceInstance(0);
        auto* jack = dynamic_cast<JackIoDevice*>(device.get());
        if (!jack)
            return nullptr;
        try {
            device->open();
            if (start)
                device->startProcessing();
        } catch (base::core::Exception const& e) {
            ADD_FAILURE() << "open: " << e.getMessage().getStdString();
            return nullptr;
        }
        return jack;
    }

    // The chunk function is in place before the device thread can run the engine.
    TestEngine* startEngine(std::function<void(engine::Context const*)> onChunk = {}) {
        engine = std::make_unique<TestEngine>(device.get());
        engine->root()->onChunk = std::move(onChunk);
        engine->start();
        return engine.get();
    }

    JackRuntime* runtime() const { return dynamic_cast<JackRuntime*>(api->getRuntime()); }

    JackServer server;
    SmartPtr<RecordingJackAudioHostApi> api;
    SmartPtr<JackAudioIoDevice> model;
    SmartPtr<engine::IoDevice> device;
    std::unique_ptr<TestEngine> engine;
};

std::string portsOf(std::vector<std::string> const& names, std::string const& client) {
    std::string joined;
    for (std::string const& name : names) {
        if (name.rfind(client + ":", 0) == 0)
            joined += (joined.empty() ? "" : " ") + name.substr(client.size() + 1);
    }
    return joined;
}

#define REQUIRE_SERVER(rig) ASSERT_TRUE((rig).server.isReady()) << "jackd did not start"

TEST(JackHostApiServerTest, WithoutAServerLoadingFailsAndConnectingShowsWhy) {
    modeltest::registeredModel();
    jacktest::JackTestLock lock;
    jacktest::useServer(jacktest::uniqueServerName());
    SmartPtr<RecordingJackAudioHostApi> api(new RecordingJackAudioHostApi);
    api->afterAllocation();
    for (pindra::core::PropertyDefinition* p : JackAudioHostApiClass::getInstance()->getPropertyDefinitions())
        p->initWithDefaultInitialValue(api.get());

    std::string message;
    try {
        api->loadApi();
    } catch (base::core::IOException const& e) {
        message = e.getMessage().getStdString();
    }
    EXPECT_EQ(message, "Unable to connect to the JACK server");
    EXPECT_TRUE(api->getIsJackInstalled());
    EXPECT_FALSE(api->getIsConnectedToJack());
    EXPECT_FALSE(api->isApiLoaded());
    EXPECT_TRUE(api->sent.empty());

    api->connectToJack();
    EXPECT_EQ(api->getErrorMessage(), String("Unable to connect to the JACK server"));
}

TEST(JackHostApiServerTest, TheListingShowsOtherClientsPortsOutputsFirstAndNeverTheEnginesOwn) {
    JackRig rig;
    REQUIRE_SERVER(rig);
    rig.addBus(false, "Main", PreferencesAudioBusType::STEREO, {0, 1});
    rig.addBus(true, "Mic", PreferencesAudioBusType::MONO, {0});
    ASSERT_TRUE(rig.load());
    EXPECT_TRUE(rig.api->isApiLoaded());
    EXPECT_TRUE(rig.api->getIsConnectedToJack());
    std::vector<std::string> const system = {"begin",
                                             "out system:capture_1",
                                             "out system:capture_2",
                                             "in system:playback_1",
                                             "in system:playback_2",
                                             "end"};
    EXPECT_EQ(rig.api->sent, system);

    // The device's own ports exist now and are still left out.
    ASSERT_NE(rig.openDevice(true), nullptr);
    rig.api->sent.clear();
    rig.api->updateClientsAndPorts();
    EXPECT_EQ(rig.api->sent, system);

    // A second engine gets another client name from JACK; it leaves out its own ports by that name and
    // lists the first engine's.
    JackRig second(false);
    ASSERT_TRUE(second.load());
    String const secondName = second.runtime()->getClientName();
    EXPECT_NE(secondName, String("Quenda Studio"));
    second.addBus(false, "Aux", PreferencesAudioBusType::MONO, {4});
    ASSERT_NE(second.openDevice(true), nullptr);
    second.api->sent.clear();
    second.api->updateClientsAndPorts();
    EXPECT_EQ(second.api->sent,
              (std::vector<std::string>{"begin", "out system:capture_1", "out system:capture_2",
                                        "out Quenda Studio:Main-L", "out Quenda Studio:Main-R",
                                        "in system:playback_1", "in system:playback_2", "in Quenda Studio:Mic",
                                        "end"}));
    // The first engine sees the second's port.
    rig.api->sent.clear();
    rig.api->updateClientsAndPorts();
    EXPECT_TRUE(contains(rig.api->sent, "out " + text(secondName) + ":Aux"));
}

TEST(JackHostApiServerTest, BusesBecomePortsThatFollowRenamesAndRemovals) {
    JackRig rig;
    REQUIRE_SERVER(rig);
    rig.addBus(false, "Main", PreferencesAudioBusType::STEREO, {0, 1});
    UserDefinedAudioBus* mic = rig.addBus(true, "Mic", PreferencesAudioBusType::MONO, {3});
    // Its mapping names one channel of two: no port at all.
    rig.addBus(false, "Short", PreferencesAudioBusType::STEREO, {5});
    ASSERT_TRUE(rig.load());
    JackIoDevice* device = rig.openDevice(false);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->isOpen());
    EXPECT_EQ(device->getUsedSampleRate(), 48000.0);
    EXPECT_EQ(device->getUsedBlockSize(), 256);
    EXPECT_EQ(device->getIoDeviceType(), 8);
    EXPECT_EQ(device->getIoDeviceId(), String("jack"));
    EXPECT_EQ(device->getInputChannelCount(), 256);
    EXPECT_TRUE(device->isInputPhysical(17));
    EXPECT_EQ(portsOf(jackLsp(), "Quenda Studio"), "Mic Main-L Main-R");

    UserDefinedAudioBus* main = rig.model->getUserDefinedAudioOutputBusAt(0);
    AudioBusClass::getInstance()->getNameAttributeDefinition()->doSetValue(main, String("Mix"));
    AudioBusClass::getInstance()->getNameAttributeDefinition()->doSetValue(mic, String("Voice"));
    EXPECT_EQ(portsOf(jackLsp(), "Quenda Studio"), "Voice Mix-L Mix-R");

    rig.removeBus(false, main);
    rig.addBus(false, "Late", PreferencesAudioBusType::MONO, {7});
    EXPECT_EQ(portsOf(jackLsp(), "Quenda Studio"), "Voice Late");

    // Closing unregisters every port; the client stays with the host API.
    rig.device->close();
    EXPECT_FALSE(device->isOpen());
    EXPECT_EQ(portsOf(jackLsp(), "Quenda Studio"), "");
    EXPECT_TRUE(rig.api->getIsConnectedToJack());
    rig.device = nullptr;
    EXPECT_EQ(rig.model->getRunningDevice(), nullptr);
}

TEST(JackHostApiServerTest, ConnectionsReportWhetherAndToWhatKindOfPortTheyLead) {
    JackRig rig;
    REQUIRE_SERVER(rig);
    ProbeClient probe("probe");
    ASSERT_TRUE(probe.isOpen());
    probe.addInput("in");
    ASSERT_TRUE(probe.activate());
    rig.addBus(false, "Main", PreferencesAudioBusType::STEREO, {0, 1});
    rig.addBus(true, "Mic", PreferencesAudioBusType::MONO, {3});
    rig.addBus(true, "Short", PreferencesAudioBusType::STEREO, {4});

    struct {
        bool input;
        int32_t channel;
        char const* client;
        char const* port;
        AudioIoDeviceConnectionState* state;
    } const cases[] = {
        {true, 3, "system", "capture_1", AudioIoDeviceConnectionState::CONNECTED_TO_PHYSICAL_PORT},
        {false, 0, "system", "playback_1", AudioIoDeviceConnectionState::CONNECTED_TO_PHYSICAL_PORT},
        {false, 1, "probe", "in", AudioIoDeviceConnectionState::CONNECTED_TO_VIRTUAL_PORT},
        // No own port: a channel without a bus, a bus whose mapping is too short, a channel out of range.
        {false, 9, "system", "playback_2", AudioIoDeviceConnectionState::NOT_CONNECTED},
        {true, 4, "system", "capture_2", AudioIoDeviceConnectionState::NOT_CONNECTED},
        {true, 300, "system", "capture_2", AudioIoDeviceConnectionState::NOT_CONNECTED},
        // No peer, and a peer of the wrong direction that JACK refuses.
        {false, 1, "nobody", "nothing", AudioIoDeviceConnectionState::NOT_CONNECTED},
        {false, 0, "system", "capture_1", AudioIoDeviceConnectionState::NOT_CONNECTED},
    };
    std::vector<AudioIoDeviceConnection*> connections;
    for (auto const& c : cases)
        connections.push_back(rig.addConnection(c.input, c.channel, c.client, c.port));

    ASSERT_TRUE(rig.load());
    JackIoDevice* device = rig.openDevice(true);
    ASSERT_NE(device, nullptr);
    for (size_t i = 0; i < connections.size(); ++i)
        EXPECT_EQ(connections[i]->getConnectionState(), cases[i].state) << i;
    // Made again after a listing: connected already counts as connected. Each connection to a physical
    // port reads its own port's latency again, which the server computes a little after a graph change:
    // the dummy driver's capture latency of one period reaches the model device.
    EXPECT_TRUE(eventually([&] {
        rig.api->updateClientsAndPorts();
        return device->getInputLatencyInSamples(3) == 256;
    }));
    for (size_t i = 0; i < connections.size(); ++i)
        EXPECT_EQ(connections[i]->getConnectionState(), cases[i].state) << i;
    EXPECT_EQ(rig.model->getActiveInputLatency(), 256);
    EXPECT_EQ(rig.model->getActiveOutputLatency(), device->getOutputLatencyInSamples());

    // A connection added while running is made at once, a removed one is undone.
    AudioIoDeviceConnection* late = rig.addConnection(false, 1, "system", "playback_2");
    EXPECT_EQ(late->getConnectionState(), AudioIoDeviceConnectionState::CONNECTED_TO_PHYSICAL_PORT);
    EXPECT_EQ(jacktest::jackConnectionsOf("Quenda Studio:Main-R"),
              (std::vector<std::string>{"probe:in", "system:playback_2"}));
    JackAudioIoDeviceClass::getInstance()->getAudioOutputConnectionsRelationshipDefinition()->doRemoveItem(
        rig.model.get(), late, rig.model->getAudioOutputConnectionCount() - 1, false);
    EXPECT_EQ(jacktest::jackConnectionsOf("Quenda Studio:Main-R"), std::vector<std::string>{"probe:in"});
    EXPECT_EQ(jacktest::jackConnectionsOf("Quenda Studio:Mic"), std::vector<std::string>{"system:capture_1"});
}

TEST(JackHostApiServerTest, EveryChannelOfABufferTravelsBetweenTheEngineAndItsPorts) {
    JackRig rig;
    REQUIRE_SERVER(rig);
    ProbeClient probe("probe");
    ASSERT_TRUE(probe.isOpen());
    probe.addOutput("left", 0.25f);
    probe.addOutput("right", -0.5f);
    for (char const* name : {"a", "b", "c", "d"})
        probe.addInput(name);
    ASSERT_TRUE(probe.activate());
    rig.addBus(true, "In", PreferencesAudioBusType::STEREO, {0, 1});
    rig.addBus(false, "A", PreferencesAudioBusType::STEREO, {0, 1});
    rig.addBus(false, "B", PreferencesAudioBusType::STEREO, {2, 3});
    rig.addConnection(true, 0, "probe", "left");
    rig.addConnection(true, 1, "probe", "right");
    char const* inputs[] = {"a", "b", "c", "d"};
    for (int32_t channel = 0; channel < 4; ++channel)
        rig.addConnection(false, channel, "probe", inputs[channel]);
    ASSERT_TRUE(rig.load());
    JackIoDevice* device = rig.openDevice(true);
    ASSERT_NE(device, nullptr);

    // Per chunk: four inputs pulled (two with ports, one channel without, one beyond the list), four
    // outputs pushed from one buffer, or from a compressed one once the phase says so.
    engine::AudioBuffer* in = engine::AudioBuffer::create(256, 4);
    engine::AudioBuffer* out = engine::AudioBuffer::create(256, 4);
    engine::AudioBuffer* constant = engine::AudioBuffer::create(256, 4);
    for (uint32_t f = 0; f < 256; ++f)
        for (uint32_t c = 0; c < 4; ++c)
            out->data()[f * 4 + c] = 0.1f * float(c + 1);
    out->afterWrite(false);
    float const pattern[4] = {-0.1f, -0.2f, -0.3f, -0.4f};
    for (int i = 0; i < 8; ++i)
        constant->data()[i] = pattern[i % 4];
    constant->afterWrite(true);
    std::atomic<float> pulled[4];
    for (auto& p : pulled)
        p.store(99.0f);
    std::atomic<bool> compressedPhase{false};
    rig.startEngine([&](engine::Context const* context) {
        int const listed[] = {0, 1, 2};
        in->setUncompressedValue(7.0f, 256);
        device->pullInput(in, listed, 3, context->getLen(), context->getIoDeviceOffset());
        for (uint32_t c = 0; c < 4; ++c)
            pulled[c].store(in->data()[255 * 4 + c]);
        int const all[] = {0, 1, 2, 3};
        device->pushOutput(compressedPhase.load() ? constant : out, all, 4, context->getLen(),
                           context->getIoDeviceOffset());
    });

    float const full[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    EXPECT_TRUE(eventually([&] {
        for (int i = 0; i < 4; ++i)
            if (probe.firstSampleOf(i) != full[i] || probe.lastSampleOf(i) != full[i])
                return false;
        return true;
    }));
    EXPECT_TRUE(eventually([&] { return pulled[0].load() == 0.25f && pulled[1].load() == -0.5f; }));
    EXPECT_EQ(pulled[2].load(), 0.0f);
    EXPECT_EQ(pulled[3].load(), 0.0f);
    compressedPhase.store(true);
    EXPECT_TRUE(eventually([&] {
        for (int i = 0; i < 4; ++i)
            if (probe.firstSampleOf(i) != pattern[i] || probe.lastSampleOf(i) != pattern[i])
                return false;
        return true;
    }));

    rig.engine->stop();
    // Without an engine the ports play silence.
    EXPECT_TRUE(eventually([&] { return probe.firstSampleOf(0) == 0.0f && probe.lastSampleOf(3) == 0.0f; }));
    std::free(in);
    std::free(out);
    std::free(constant);
}

// A running device removes a bus's ports with its client deactivated for a moment (JACK's library walks
// the client's port list on its own thread while the client is active): the buses that stay keep their
// connections, the model device's and those another client made, and play again, the periods go on, and
// the bus's ports are gone.
TEST(JackHostApiServerTest, RemovingABusWhileRunningKeepsTheOtherBusesConnectedAndPlaying) {
    JackRig rig;
    REQUIRE_SERVER(rig);
    ProbeClient probe("probe");
    ASSERT_TRUE(probe.isOpen());
    probe.addOutput("left", 0.25f);
    probe.addInput("a");
    probe.addInput("b");
    ASSERT_TRUE(probe.activate());
    rig.addBus(true, "In", PreferencesAudioBusType::MONO, {0});
    rig.addBus(false, "Out", PreferencesAudioBusType::MONO, {0});
    rig.addBus(false, "Gone", PreferencesAudioBusType::STEREO, {2, 3});
    AudioIoDeviceConnection* in = rig.addConnection(true, 0, "probe", "left");
    AudioIoDeviceConnection* out = rig.addConnection(false, 0, "probe", "a");
    rig.addConnection(false, 2, "system", "playback_1");
    ASSERT_TRUE(rig.load());
    JackIoDevice* device = rig.openDevice(true);
    ASSERT_NE(device, nullptr);
    engine::AudioBuffer* pulledBuffer = engine::AudioBuffer::create(256, 1);
    engine::AudioBuffer* pushed = engine::AudioBuffer::create(256, 1);
    std::atomic<float> value{0.5f};
    std::atomic<float> pulled{99.0f};
    std::atomic<int> chunks{0};
    rig.startEngine([&](engine::Context const* context) {
        int const channel[] = {0};
        device->pullInput(pulledBuffer, channel, 1, context->getLen(), context->getIoDeviceOffset());
        pulled.store(pulledBuffer->data()[context->getLen() - 1]);
        pushed->setUncompressedValue(value.load(), 256);
        device->pushOutput(pushed, channel, 1, context->getLen(), context->getIoDeviceOffset());
        chunks.fetch_add(1);
    });
    EXPECT_TRUE(eventually([&] { return probe.lastSampleOf(0) == 0.5f && pulled.load() == 0.25f; }));
    EXPECT_EQ(jacktest::jackConnectionsOf("Quenda Studio:Gone-L"), std::vector<std::string>{"system:playback_1"});
    // What the probe patches itself, as a patchbay would: none of it is the model device's.
    for (auto const& [source, destination] :
         {std::pair{"Quenda Studio:Out", "probe:b"}, std::pair{"system:capture_2", "Quenda Studio:In"},
          std::pair{"Quenda Studio:Out", "system:playback_2"}, std::pair{"Quenda Studio:Gone-R", "probe:b"}})
        ASSERT_EQ(jack().jack_connect(probe.client(), source, destination), 0) << source << " " << destination;
    // A connection shows from the server's next cycle on; one made later than that before the removal
    // would be lost with the deactivation.
    auto const connections = [&](char const* port) { return jacktest::allConnectionsOf(probe.client(), port); };
    ASSERT_TRUE(eventually([&] { return connections("Quenda Studio:Out").size() == 3; }));
    ASSERT_TRUE(eventually([&] { return connections("Quenda Studio:In").size() == 2; }));

    rig.removeBus(false, rig.model->getUserDefinedAudioOutputBusAt(1));
    EXPECT_TRUE(device->isRunning());
    EXPECT_EQ(portsOf(jackLsp(), "Quenda Studio"), "In Out");
    std::vector<std::string> const intoIn = {"probe:left", "system:capture_2"};
    std::vector<std::string> const fromOut = {"probe:a", "probe:b", "system:playback_2"};
    EXPECT_TRUE(eventually([&] {
        return connections("Quenda Studio:In") == intoIn && connections("Quenda Studio:Out") == fromOut &&
               connections("probe:b") == std::vector<std::string>{"Quenda Studio:Out"};
    }));
    EXPECT_EQ(connections("Quenda Studio:In"), intoIn);
    EXPECT_EQ(connections("Quenda Studio:Out"), fromOut);
    EXPECT_EQ(in->getConnectionState(), AudioIoDeviceConnectionState::CONNECTED_TO_VIRTUAL_PORT);
    EXPECT_EQ(out->getConnectionState(), AudioIoDeviceConnectionState::CONNECTED_TO_VIRTUAL_PORT);
    // The engine runs on: a value pushed after the removal reaches the probe, and the probe's reaches it.
    int const before = chunks.load();
    value.store(0.75f);
    pulled.store(99.0f);
    EXPECT_TRUE(eventually(
        [&] { return chunks.load() > before + 4 && probe.lastSampleOf(0) == 0.75f && pulled.load() == 0.25f; }));
    rig.engine->stop();
    std::free(pulledBuffer);
    std::free(pushed);
}

int refuseActivation(JackClientHandle*) {
    return -1;
}

// A client that JACK refuses to activate again after a bus's ports were removed calls the engine no more:
// the device stops running and the watchdog's recovery answers no (the application is told that the device
// stopped responding). The process-wide library's jack_activate is swapped for the refusal meanwhile.
TEST(JackHostApiServerTest, AClientThatCannotBeActivatedAgainAfterARemovalIsNotRecovered) {
    JackRig rig;
    REQUIRE_SERVER(rig);
    rig.addBus(false, "Out", PreferencesAudioBusType::MONO, {0});
    rig.addBus(false, "Gone", PreferencesAudioBusType::MONO, {1});
    ASSERT_TRUE(rig.load());
    JackIoDevice* device = rig.openDevice(true);
    ASSERT_NE(device, nullptr);
    std::atomic<int> chunks{0};
    rig.startEngine([&](engine::Context const*) { chunks.fetch_add(1); });
    EXPECT_TRUE(eventually([&] { return chunks.load() > 4; }));
    EXPECT_TRUE(device->recoverDueToDeviceNotResponding());

    JackDynamicLibrary& library = jack();
    auto* const activate = library.jack_activate;
    library.jack_activate = &refuseActivation;
    rig.removeBus(false, rig.model->getUserDefinedAudioOutputBusAt(1));
    library.jack_activate = activate;
    EXPECT_FALSE(device->isRunning());
    EXPECT_FALSE(device->recoverDueToDeviceNotResponding());
    EXPECT_EQ(portsOf(jackLsp(), "Quenda Studio"), "Out");
    rig.engine->stop();

    // Started again, the device recovers as before.
    device->stopProcessing();
    device->startProcessing();
    EXPECT_TRUE(device->isRunning());
    EXPECT_TRUE(device->recoverDueToDeviceNotResponding());
}

TEST(JackHostApiServerTest, AsTransportMasterTheEngineHoldsTheStartUntilReadyAndTellsJackTheBar) {
    JackRig rig;
    REQUIRE_SERVER(rig);
    ProbeClient probe("probe");
    ASSERT_TRUE(probe.isOpen());
    ASSERT_TRUE(probe.activate());
    ASSERT_TRUE(rig.api->getShouldBeTransportSyncMaster());
    ASSERT_TRUE(rig.load());
    JackIoDevice* device = rig.openDevice(true);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->isTransportMaster());

    engine::Context position;
    double const tempo[1] = {120.0};
    position.setSampleRate(48000);
    position.setTempoArray(tempo);
    position.setBeatTime(engine::BeatTime(5.5 * double(engine::BEAT_TIME_ONE_QUARTER)), 0);
    std::atomic<bool> ready{false};
    rig.startEngine([&](engine::Context const*) {
        device->updateContext(&position);
        if (ready.load())
            device->transportReadyToStart(nullptr);
    });

    jack().jack_transport_start(probe.client());
    JackPosition seen{};
    EXPECT_TRUE(eventually([&] { return jack().jack_transport_query(probe.client(), &seen) == JACK_TRANSPORT_STARTING; }));
    // JACK waits for the engine: many periods later it still starts.
    int const periods = probe.periods();
    EXPECT_TRUE(eventually([&] { return probe.periods() > periods + 20; }));
    EXPECT_EQ(jack().jack_transport_query(probe.client(), &seen), JACK_TRANSPORT_STARTING);

    ready.store(true);
    EXPECT_TRUE(eventually([&] {
        return jack().jack_transport_query(probe.client(), &seen) == JACK_TRANSPORT_ROLLING &&
               (seen.valid & JACK_POSITION_BBT) != 0;
    }));
    EXPECT_EQ(seen.bar, 2);
    EXPECT_EQ(seen.beat, 2);
    EXPECT_EQ(seen.tick, 480);
    EXPECT_EQ(seen.barStartTick, 3840.0);
    EXPECT_EQ(seen.ticksPerBeat, 960.0);
    EXPECT_EQ(seen.beatsPerBar, 4.0f);
    EXPECT_EQ(seen.beatType, 4.0f);
    EXPECT_EQ(seen.beatsPerMinute, 120.0);

    // The engine's own stop request reaches JACK.
    device->requestTransportStop(nullptr);
    EXPECT_TRUE(eventually([&] { return jack().jack_transport_query(probe.client(), &seen) == JACK_TRANSPORT_STOPPED; }));
}

TEST(JackHostApiServerTest, OnlyALaterChangeOfTheServersBufferSizeAsksForARestart) {
    JackRig rig;
    REQUIRE_SERVER(rig);
    std::atomic<int> restarts{0};
    rig.runtime()->setRestartRequest([&] { restarts.fetch_add(1); });
    rig.addBus(false, "Main", PreferencesAudioBusType::STEREO, {0, 1});
    ASSERT_TRUE(rig.load());
    JackIoDevice* device = rig.openDevice(true);
    ASSERT_NE(device, nullptr);
    // The engine keeps writing 256 frames; periods of another size stay silent instead.
    engine::AudioBuffer* out = engine::AudioBuffer::create(256, 2);
    out->setUncompressedValue(0.5f, 256);
    rig.startEngine([&](engine::Context const* context) {
        int const channels[] = {0, 1};
        device->pushOutput(out, channels, 2, context->getLen(), context->getIoDeviceOffset());
    });

    ASSERT_EQ(std::system("jack_bufsize 128 >/dev/null 2>&1"), 0);
    EXPECT_TRUE(eventually([&] { return restarts.load() == 1; }));
    ASSERT_EQ(std::system("jack_bufsize 512 >/dev/null 2>&1"), 0);
    EXPECT_TRUE(eventually([&] { return restarts.load() == 2; }));
    rig.engine->stop();
    std::free(out);
}

TEST(JackHostApiServerTest, AServerThatGoesAwayIsReportedAsADeadBackend) {
    JackRig rig;
    REQUIRE_SERVER(rig);
    pindra::protocol::ProtocolModel::getInstance();
    rig.api->initId(17);
    SmartPtr<hostapitest::ReplicaClient> client(new hostapitest::ReplicaClient(modeltest::registeredModel()));
    client->install(rig.api.get());
    client->onManagerThread([&] { rig.api->loadApi(); });
    ASSERT_TRUE(rig.api->getIsConnectedToJack());
    // The runtime leaves its client behind once the server is gone (see the close below).
    JackClientHandle* const forgotten = rig.runtime()->getClient();
    client->onManagerThread([&] { client->getReductionBuffer()->empty(nullptr); });

    rig.server.stop();
    std::vector<std::string> sent;
    EXPECT_TRUE(eventually([&] {
        bool gone = false;
        client->onManagerThread([&] {
            gone = !rig.api->getIsConnectedToJack();
            if (gone)
                hostapitest::describe(client->getReductionBuffer()->empty(nullptr).get(), sent);
        });
        return gone;
    }));
    client->onManagerThread([&] {
        EXPECT_EQ(rig.api->getErrorMessage(), String("Jack client was shutdown"));
        EXPECT_FALSE(rig.runtime()->hasOpenClient());
    });
    client->getObjectManager()->stop();
    // The client library's thread made with the client ended with the connection; only a close joins it,
    // and the ThreadSanitizer stage reports every thread left unjoined at exit. This server's process has
    // ended, so the close is refused at once instead of waiting for an answer.
    jack().jack_client_close(forgotten);
    bool died = false;
    for (std::string const& line : sent)
        died = died || line.find("\"Jack client was shutdown\"") != std::string::npos;
    EXPECT_TRUE(died) << ::testing::PrintToString(sent);
}

// A device opened, run and ended and its host API unloaded leave no client behind: every thread that the
// JACK library started for the client has been joined by its close.
TEST(JackHostApiServerTest, ADeviceEndedNormallyLeavesNoThreadOfItsClientBehind) {
    JackRig rig;
    REQUIRE_SERVER(rig);
    size_t const threads = jacktest::threadCount();
    rig.addBus(false, "Main", PreferencesAudioBusType::STEREO, {0, 1});
    ASSERT_TRUE(rig.load());
    ASSERT_NE(rig.openDevice(true), nullptr);
    std::atomic<int> chunks{0};
    rig.startEngine([&](engine::Context const*) { chunks.fetch_add(1); });
    EXPECT_TRUE(eventually([&] { return chunks.load() > 4; }));
    rig.engine->stop();
    rig.device->stopProcessing();
    rig.device->close();
    rig.device = nullptr;
    rig.api->unloadApi();
    EXPECT_FALSE(rig.api->getIsConnectedToJack());
    size_t const left = jacktest::threadCount();
    EXPECT_LE(left, threads);

    // A client left open ends its connection's thread only when the server goes, and nothing joins it.
    // The server goes while the host API is still there (so that such a client's shutdown notification
    // finds it), and the test ends only after that thread did, so that ThreadSanitizer reports it as
    // leaked at exit.
    rig.server.stop();
    if (left > threads) {
        EXPECT_TRUE(eventually([&] { return jacktest::threadCount() < left; }));
    }
}

// Bus edits and engine changes on the object-manager side while JACK's process thread runs periods that
// pull and push every port: the port tables and the engine binding are handed over under their locks,
// and the two ports of a removed stereo bus and the mono bus removed right after it are unregistered
// while JACK's library handles the graph changes the edits cause (which crashed inside the library
// before the device deactivated its client around the removal). Between bus edits the graph settles
// (see GraphSettling), so that periods run between them.
TEST(JackHostApiServerTest, StressBusEditsAndEngineChangesDuringPeriods) {
    JackRig rig;
    REQUIRE_SERVER(rig);
    rig.addBus(true, "In", PreferencesAudioBusType::STEREO, {0, 1});
    ASSERT_TRUE(rig.load());
    jacktest::GraphSettling graph(rig.runtime()->getClient());
    ASSERT_TRUE(graph.isInstalled());
    JackIoDevice* device = rig.openDevice(true);
    ASSERT_NE(device, nullptr);
    engine::AudioBuffer* in = engine::AudioBuffer::create(256, 8);
    engine::AudioBuffer* out = engine::AudioBuffer::create(256, 8);
    out->setUncompressedValue(0.125f, 256);
    std::atomic<int> chunks{0};
    TestEngine* engine = rig.startEngine([&](engine::Context const* context) {
        int const channels[] = {0, 1, 2, 3, 4, 5, 6, 7};
        device->pullInput(in, channels, 8, context->getLen(), context->getIoDeviceOffset());
        device->pushOutput(out, channels, 8, context->getLen(), context->getIoDeviceOffset());
        chunks.fetch_add(1);
    });
    auto const periods = [&] { return chunks.load(); };
    ASSERT_TRUE(graph.awaitSettled(-1, periods));
    for (int round = 0; round < 40; ++round) {
        int before = graph.changes();
        UserDefinedAudioBus* bus = rig.addBus(false, "Flicker", PreferencesAudioBusType::STEREO,
                                              {static_cast<unsigned char>(round % 8), 7});
        UserDefinedAudioBus* mono = rig.addBus(true, "Blink", PreferencesAudioBusType::MONO,
                                               {static_cast<unsigned char>(2 + round % 6)});
        ASSERT_TRUE(graph.awaitSettled(before, periods));
        if (round % 4 == 0) {
            engine->stop();
            engine->start();
        }
        before = graph.changes();
        rig.removeBus(false, bus);
        rig.removeBus(true, mono);
        ASSERT_TRUE(graph.awaitSettled(before, periods));
    }
    rig.engine->stop();
    EXPECT_EQ(portsOf(jackLsp(), "Quenda Studio"), "In-L In-R");
    std::free(in);
    std::free(out);
}

} // namespace
