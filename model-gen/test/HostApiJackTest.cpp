// The JACK host API's model side against a stand-in for the runtime: which ports it reports, what
// connecting writes into "error_message", and when the transport-master hook touches JACK at all.
#include "base/core/Exception.h"
#include "model-gen/mavro_preferences/JackAudioHostApiClass.h"
#include "model-gen/test/ModelTestSupport.h"
#include "src/main/model-cpp/preferences/jack/JackAudioHostApi.h"
#include "src/main/model-cpp/preferences/jack/JackHostApiRuntime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using base::core::String;
using modeltest::text;
using namespace mvr::preferences;

// Drives the real host API model against an in-memory runtime, so the tests need no JACK server. A
// test gets its api from hostApi(), sets the runtime's public fields to the JACK state it wants,
// calls the api, and then looks at what came out: the runtime's call log, the messages meant for
// the application, or the error text. The runtime is passed as a raw pointer to a local that is
// declared before the api, so the api is destroyed first and never outlives it.
class FakeJackRuntime : public JackHostApiRuntime {
public:
    void openClient() override {
        calls.push_back("open");
        // An empty openFailure means the open succeeds. On failure the throw comes before
        // clientOpen is set, so the client stays closed although "open" is already in the log.
        if (!openFailure.empty())
            throw base::core::IOException(String(openFailure));
        clientOpen = true;
    }
    bool hasOpenClient() const override { return clientOpen; }
    std::vector<String> getOutputPortNames() const override { return outputs; }
    std::vector<String> getInputPortNames() const override { return inputs; }
    bool hasJackDevice() const override { return device; }
    bool isJackDeviceRunning() const override { return running; }
    void reapplyJackDeviceConnections() override { calls.push_back("reapply"); }
    bool isJackDeviceTransportMaster() const override { return master; }
    void setJackDeviceTransportMaster(bool value) override {
        master = value;
        calls.push_back(value ? "master=true" : "master=false");
    }
    // The timebase result is chosen by the test: 0 stands for success, and the table below uses -1
    // for a refused registration.
    int registerTimebaseMaster() override {
        calls.push_back("register");
        return registerResult;
    }
    void releaseTimebaseMaster() override { calls.push_back("release"); }

    bool clientOpen = false;
    bool device = false;
    bool running = false;
    bool master = false;
    int registerResult = 0;
    std::string openFailure;
    std::vector<String> outputs;
    std::vector<String> inputs;
    // Holds, in order, the calls that act on JACK. The const queries leave no entry, so a test can
    // require an empty log even after the api has read the ports.
    std::vector<std::string> calls;
};

// Records what would be sent to the application.
class RecordingJackAudioHostApi : public JackAudioHostApi {
public:
    void beginDefineClientsAndPorts() override { sent.push_back("begin"); }
    void addAudioInputPort(String const& client, String const& port) override {
        sent.push_back("in " + text(client) + " " + text(port));
    }
    void addAudioOutputPort(String const& client, String const& port) override {
        sent.push_back("out " + text(client) + " " + text(port));
    }
    void endDefineClientsAndPorts() override { sent.push_back("end"); }
    // One entry per message, with client and port separated by a space, so a port name that
    // contains a colon stays readable in the expected lists.
    std::vector<std::string> sent;
};

// Writes the default of each property before the runtime is attached, so preparing the object
// cannot add entries to the log a test compares later.
SmartPtr<RecordingJackAudioHostApi> hostApi(FakeJackRuntime* runtime) {
    modeltest::registeredModel();
    SmartPtr<RecordingJackAudioHostApi> api(new RecordingJackAudioHostApi);
    api->afterAllocation();
    for (pindra::core::PropertyDefinition* property : JackAudioHostApiClass::getInstance()->getPropertyDefinitions())
        property->initWithDefaultInitialValue(api.get());
    api->setRuntime(runtime);
    return api;
}

TEST(HostApiJackTest, OtherClientsPortsAreReportedOutputsFirstWithoutTheEnginesOwn) {
    FakeJackRuntime runtime;
    SmartPtr<RecordingJackAudioHostApi> api = hostApi(&runtime);
    // Names are split at the first colon: "synth:out:left" becomes client "synth" and port
    // "out:left". "noColon" has no client part and is left out of the report.
    runtime.outputs = {String("system:capture_1"), String("Quenda Studio:out_1"), String("noColon"),
                       String("synth:out:left")};
    // The engine's own client is recognised by its whole name. The last input belongs to a client
    // whose name merely begins with the same words, and it must still be reported.
    runtime.inputs = {String("system:playback_1"), String("Quenda Studio:in_1"), String("Quenda Studio2:in")};

    // Without an open client nothing at all is sent.
    api->updateClientsAndPorts();
    EXPECT_TRUE(api->sent.empty());

    runtime.clientOpen = true;
    api->updateClientsAndPorts();
    EXPECT_EQ(api->sent, (std::vector<std::string>{"begin", "out system capture_1", "out synth out:left",
                                                   "in system playback_1", "in Quenda Studio2 in", "end"}));
    // Without a device the update only reports ports; the device's connections are reapplied once
    // it exists and runs.
    EXPECT_TRUE(runtime.calls.empty());

    runtime.device = true;
    runtime.running = true;
    api->updateClientsAndPorts();
    EXPECT_EQ(runtime.calls, std::vector<std::string>{"reapply"});
}

TEST(HostApiJackTest, ConnectingReportsOnlyThroughTheErrorMessage) {
    FakeJackRuntime runtime;
    SmartPtr<RecordingJackAudioHostApi> api = hostApi(&runtime);
    runtime.openFailure = "Could not connect to JACK server";
    // The runtime throws an IOException here. connectToJack() must catch it and keep its text
    // unchanged as the error message.
    EXPECT_NO_THROW(api->connectToJack());
    EXPECT_EQ(api->getErrorMessage(), String("Could not connect to JACK server"));
    // The second attempt uses the same api, so it also shows that a success wipes the message left
    // by the earlier failure.
    runtime.openFailure.clear();
    api->connectToJack();
    EXPECT_EQ(api->getErrorMessage(), String(""));
    EXPECT_TRUE(runtime.clientOpen);
}

TEST(HostApiJackTest, TheTransportMasterHookCallsJackOnlyForARunningDeviceThatDiffers) {
    // In the second row the device is not running, so nothing is registered but the wish is
    // stored. In the third it is already master, so registering is skipped and the wish is still
    // written. Giving up the role releases it before the flag changes.
    struct {
        bool device;
        bool running;
        bool master;
        bool wanted;
        int registerResult;
        std::vector<std::string> calls;
    } const cases[] = {
        {false, false, false, true, 0, {}},
        {true, false, false, true, 0, {"master=true"}},
        {true, true, true, true, 0, {"master=true"}},
        {true, true, false, true, 0, {"register", "master=true"}},
        // A failed registration is only written to standard error; the device still records the wish.
        {true, true, false, true, -1, {"register", "master=true"}},
        {true, true, true, false, 0, {"release", "master=false"}},
    };
    // The capture spans the whole loop, so the final comparison proves that the one refused
    // registration writes its line once and the other cases write nothing.
    testing::internal::CaptureStderr();
    for (auto const& c : cases) {
        FakeJackRuntime runtime;
        SmartPtr<RecordingJackAudioHostApi> api = hostApi(&runtime);
        runtime.device = c.device;
        runtime.running = c.running;
        // Set directly rather than through the setter, which would log a call of its own.
        runtime.master = c.master;
        runtime.registerResult = c.registerResult;
        // The attribute already defaults to true, so the cases that want true set an unchanged
        // value. The hook must run for them as well, since the device may still differ from the
        // attribute.
        JackAudioHostApiClass::getInstance()->getShouldBeTransportSyncMasterAttributeDefinition()->doSetValue(
            api.get(), c.wanted);
        EXPECT_EQ(runtime.calls, c.calls);
        EXPECT_EQ(api->getShouldBeTransportSyncMaster(), c.wanted);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not register as JACK transport master\n");
}

} // namespace
