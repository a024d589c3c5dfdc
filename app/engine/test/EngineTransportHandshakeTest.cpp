// The start and stop of the document's transport through the audio device, against the stand-in
// application: the application asks for the start, the device announces it ("transport_starting"), the
// application answers that it is ready, and the engine reports "transport_started"; a stop request comes
// back as "transport_stopped". On the dummy device the start is announced at once; on a JACK server (jackd
// with its dummy driver, started by the test) the device starts JACK's transport and follows it, so a
// start and stop made by another JACK client (jack_transport) take the same road.
#include "app/engine/test/EngineRunner.h"
#include "src/main/model-cpp/preferences/test/JackServerTestSupport.h"
#include "test/standin/StandIn.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using enginetest::EngineRunner;
using enginetest::transportId;
using standin::StandIn;

constexpr char CONNECTED[] = "REQUEST document:5 invoke_operation_request object=500001 member=engine_connected";

// The transport calls in the report, in order: the application's (SENT) and the engine's (REQUEST).
std::vector<std::string> transportCalls(std::vector<std::string> const& lines, std::string const& transport) {
    std::vector<std::string> calls;
    std::string const object = "invoke_operation_request object=" + transport + " ";
    for (std::string const& line : lines)
        if ((line.rfind("SENT document:5 ", 0) == 0 || line.rfind("REQUEST document:5 ", 0) == 0) &&
            line.find(object) != std::string::npos)
            calls.push_back(line);
    return calls;
}

class EngineTransportHandshakeTest : public enginetest::EngineUnderXvfbTest {};

TEST_F(EngineTransportHandshakeTest, OnTheDummyDeviceTheStartIsAnnouncedAtOnceAndStartsOnReady) {
    std::string const transport = transportId();
    std::string const call = "invoke_operation_request object=" + transport + " member=";
    std::string const engine = "REQUEST document:5 " + call;
    std::string script = std::string(enginetest::DUMMY_DEVICE_SCRIPT) +
                         "init root active_document_service_id -1\n"
                         "wait ANSWERED config\n"
                         "set root active_document_service_id 5\n"
                         "wait " + CONNECTED + "\n"
                         "invoke document:5.transport request_transport_start\n"
                         "wait " + engine + "transport_starting\n"
                         "invoke document:5.transport transport_ready_to_start\n"
                         "wait " + engine + "transport_started\n"
                         "invoke document:5.transport request_transport_stop\n"
                         "wait " + engine + "transport_stopped\n"
                         "close config\n";
    StandIn standIn({"--document-id", "5"}, script);
    EngineRunner runner({std::to_string(standIn.getPort())});

    standIn.waitFor(engine + "transport_stopped");
    EXPECT_EQ(runner.waitForExit(), 0) << runner.err();

    std::string const app = "SENT document:5 " + call;
    EXPECT_EQ(transportCalls(standIn.getLines(), transport),
              (std::vector<std::string>{app + "request_transport_start arguments=[]",
                                        engine + "transport_starting arguments=[]",
                                        app + "transport_ready_to_start arguments=[]",
                                        engine + "transport_started arguments=[]",
                                        app + "request_transport_stop arguments=[]",
                                        engine + "transport_stopped arguments=[]"}));
}

// jack_transport, as a user types its commands, against the test's server.
int jackTransport(std::string const& command) {
    return std::system(("echo '" + command + "' | jack_transport >/dev/null 2>&1").c_str());
}

TEST_F(EngineTransportHandshakeTest, OnJackTheDeviceFollowsJacksTransportWhoeverRollsAndStopsIt) {
    std::string const transport = transportId();
    std::string const call = "invoke_operation_request object=" + transport + " member=";
    std::string const engine = "REQUEST document:5 " + call;
    // The engine and jack_transport find the server through the environment the test sets.
    jacktest::JackServer server;
    ASSERT_TRUE(server.isReady()) << "jackd did not start";
    // The JACK audio system holds its one device from the start.
    std::string script = "add preferences.audio_preferences configured_audio_host_apis jack_audio_host_api jack\n"
                         "init @jack name JACK\n"
                         "init preferences.audio_preferences selected_audio_host_api @jack\n"
                         "init root active_document_service_id -1\n"
                         "wait ANSWERED config\n"
                         "set root active_document_service_id 5\n"
                         "wait " + std::string(CONNECTED) + "\n"
                         // The application rolls and stops the transport.
                         "invoke document:5.transport request_transport_start\n"
                         "wait " + engine + "transport_starting\n"
                         "invoke document:5.transport transport_ready_to_start\n"
                         "wait " + engine + "transport_started\n"
                         "invoke document:5.transport request_transport_stop\n"
                         "wait " + engine + "transport_stopped\n"
                         "mark outside\n"
                         // Another JACK client rolls it: JACK waits until the application is ready.
                         "wait " + engine + "transport_starting\n"
                         "invoke document:5.transport transport_ready_to_start\n"
                         "wait " + engine + "transport_started\n"
                         "wait " + engine + "transport_stopped\n"
                         "close config\n";
    StandIn standIn({"--document-id", "5"}, script);
    EngineRunner runner({std::to_string(standIn.getPort())});

    standIn.waitFor("MARK outside");
    EXPECT_EQ(jackTransport("play"), 0);
    standIn.waitFor(engine + "transport_started");
    standIn.waitFor(engine + "transport_started");
    EXPECT_EQ(jackTransport("stop"), 0);
    standIn.waitFor(engine + "transport_stopped");
    standIn.waitFor(engine + "transport_stopped");
    EXPECT_EQ(runner.waitForExit(), 0) << runner.err();

    std::string const app = "SENT document:5 " + call;
    std::vector<std::string> const handshake = {app + "request_transport_start arguments=[]",
                                                engine + "transport_starting arguments=[]",
                                                app + "transport_ready_to_start arguments=[]",
                                                engine + "transport_started arguments=[]"};
    std::vector<std::string> expected = handshake;
    expected.push_back(app + "request_transport_stop arguments=[]");
    expected.push_back(engine + "transport_stopped arguments=[]");
    expected.insert(expected.end(), handshake.begin() + 1, handshake.end());
    expected.push_back(engine + "transport_stopped arguments=[]");
    EXPECT_EQ(transportCalls(standIn.getLines(), transport), expected);
}

} // namespace
