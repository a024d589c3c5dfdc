// The engine program on a JACK server (jackd with its dummy driver, started here, its output kept in a
// file): the engine opens its client on the server, connects the document and plays the metronome, and
// when the application goes away it ends with status 0 without the server counting an xrun. A client that
// is still active when its process ends leaves the server waiting for it in the middle of a cycle, which
// every other client of the server hears as a glitch. A bus removed while the device plays leaves every
// connection of the ports that stay as it was, whoever made it; a client that JACK then refuses to
// activate again is reported to the application as a device that stopped responding.
#include "app/engine/test/EngineRunner.h"
#include "app/engine/test/JackCapture.h"
#include "src/main/model-cpp/preferences/test/JackServerTestSupport.h"
#include "test/standin/StandIn.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using enginetest::EngineRunner;
using standin::StandIn;

constexpr char CONNECTED[] = "REQUEST document:5 invoke_operation_request object=500001 member=engine_connected";
// The document of both scripts: the metronome on a stereo destination of the device's first two channels,
// logged in to once the configuration is answered.
constexpr char METRONOME_DOCUMENT[] =
    "init root active_document_service_id -1\n"
    "add document:5 engine_hardware_audio_destinations engine_hardware_audio_destination bus\n"
    "init @bus audio_bus_type stereo\n"
    "init @bus channel_routing 0001\n"
    "init document:5.metronome.output audio_bus_type stereo\n"
    "init document:5.metronome metronome_enabled true\n"
    "init @bus sources document:5.metronome.output\n"
    "wait ANSWERED config\n"
    "set root active_document_service_id 5\n";

void touch(std::string const& path) {
    int const fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << path;
    close(fd);
}

// How often the server's output names a client that did not finish a cycle.
size_t unfinishedCycles(std::string const& output) {
    size_t count = 0;
    for (size_t at = output.find("was not finished"); at != std::string::npos; at = output.find("was not finished", at + 1))
        ++count;
    return count;
}

class EngineJackTest : public enginetest::EngineUnderXvfbWithDirectoryTest {};

TEST_F(EngineJackTest, TheEngineEndsWithoutAnXrunOfTheServer) {
    std::string const log = "/tmp/quenda-jack-exit-" + std::to_string(getpid()) + ".log";
    auto server = std::make_unique<jacktest::JackServer>(true, 1024, 48000, log);
    ASSERT_TRUE(server->isReady()) << "jackd did not start";
    std::string const transport = enginetest::transportId();
    std::string const script = "add preferences.audio_preferences configured_audio_host_apis jack_audio_host_api jack\n"
                               "init @jack name JACK\n"
                               "init preferences.audio_preferences selected_audio_host_api @jack\n" +
                               std::string(METRONOME_DOCUMENT) + "wait " + std::string(CONNECTED) +
                               "\n"
                               "invoke document:5.transport request_transport_start\n"
                               "wait REQUEST document:5 invoke_operation_request object=" +
                               transport +
                               " member=transport_started\n"
                               "sleep 500\n"
                               "mark played\n"
                               "await " +
                               mDirectory +
                               "/counted\n"
                               "close config\n";
    size_t whilePlaying = 0;
    {
        StandIn standIn({"--document-id", "5"}, script);
        EngineRunner engine({std::to_string(standIn.getPort())});
        standIn.waitFor("MARK played");
        // The server writes a late client's line at once (standard error). What a machine that other work
        // keeps busy makes the engine miss while it plays is not what this test is about; the engine's
        // exit must add none.
        whilePlaying = unfinishedCycles(enginetest::readFile(log));
        touch(mDirectory + "/counted");
        EXPECT_EQ(engine.waitForExit(), 0) << engine.err();
    }
    server->stop();
    std::string const output = enginetest::readFile(log);
    unlink(log.c_str());
    // The server wrote its output; from the close of the configuration on it names no client that did not
    // finish a cycle ("JackEngine::XRun: client = Quenda Studio was not finished"), as it would for a client
    // that ends while it is still active. The dummy driver's own lateness ("JackTimedDriver::Process XRun")
    // is no client's doing.
    EXPECT_NE(output.find("jackdmp"), std::string::npos) << output;
    EXPECT_EQ(unfinishedCycles(output), whilePlaying) << output;
    std::printf("[ figures  ] cycles the engine did not finish while it played: %zu\n", whilePlaying);
}

// The JACK model device and the document of the bus tests: output buses Main (channels 0 and 1, where the
// metronome plays) and Aux (2 and 3), input bus In (0); the model device connects Main-R to
// system:playback_2 and system:capture_1 to In. Once the transport rolls the script marks "playing",
// waits for the file `go`, removes Aux and marks "removed"; `after` follows.
std::string busScript(std::string const& go, std::string const& after) {
    std::string script = "add preferences.audio_preferences configured_audio_host_apis jack_audio_host_api jack\n"
                         "init @jack name JACK\n"
                         "init preferences.audio_preferences selected_audio_host_api @jack\n"
                         "add DEVICE user_defined_audio_output_buses user_defined_audio_bus main\n"
                         "init @main name Main\n"
                         "init @main bus_type stereo\n"
                         "init @main channel_mapping 0001\n"
                         "add DEVICE user_defined_audio_output_buses user_defined_audio_bus aux\n"
                         "init @aux name Aux\n"
                         "init @aux bus_type stereo\n"
                         "init @aux channel_mapping 0203\n"
                         "add DEVICE user_defined_audio_input_buses user_defined_audio_bus in\n"
                         "init @in name In\n"
                         "init @in bus_type mono\n"
                         "init @in channel_mapping 00\n"
                         "add DEVICE audio_output_connections audio_io_device_connection playback\n"
                         "init @playback channel 1\n"
                         "init @playback client_name system\n"
                         "init @playback port_name playback_2\n"
                         "add DEVICE audio_input_connections audio_io_device_connection capture\n"
                         "init @capture channel 0\n"
                         "init @capture client_name system\n"
                         "init @capture port_name capture_1\n" +
                         std::string(METRONOME_DOCUMENT) +
                         "wait CONNECTED\n"
                         "invoke document:5.transport request_transport_start\n"
                         "wait REQUEST document:5 invoke_operation_request object=TRANSPORT member=transport_started\n"
                         "mark playing\n"
                         "await GO\n"
                         "delete DEVICE user_defined_audio_output_buses 1\n"
                         "mark removed\n";
    std::pair<std::string, std::string> const names[] = {
        {"DEVICE", "preferences.audio_preferences.configured_audio_host_apis[0].audio_device"},
        {"CONNECTED", CONNECTED},
        {"TRANSPORT", enginetest::transportId()},
        {"GO", go},
    };
    for (auto const& [name, value] : names) {
        for (size_t at = script.find(name); at != std::string::npos; at = script.find(name, at + value.size()))
            script.replace(at, name.size(), value);
    }
    return script + after;
}

using Connections = std::map<std::string, std::vector<std::string>>;

// The connections of each port, as the client sees them.
Connections connectionsOf(mvr::preferences::JackClientHandle* client, std::vector<std::string> const& ports) {
    Connections connections;
    for (std::string const& port : ports)
        connections[port] = jacktest::allConnectionsOf(client, port);
    return connections;
}

// The test's client patches the engine's ports as another program or a patchbay would: its inputs to both
// ports of Main and one of Aux, its output to In, and Main-L on to system:playback_1. After Aux went, every
// connection to a port that stays is there again, the model device's too, and Main plays on.
TEST_F(EngineJackTest, ABusRemovedWhileRunningLeavesEveryConnectionOfThePortsThatStay) {
    jacktest::JackServer server(true, 256, 48000);
    ASSERT_TRUE(server.isReady()) << "jackd did not start";
    std::string const go = mDirectory + "/go";
    StandIn standIn({"--document-id", "5"}, busScript(go, "await " + mDirectory + "/done\nclose config\n"));
    EngineRunner engine({std::to_string(standIn.getPort())});
    standIn.waitFor("MARK playing");

    enginetest::Capture capture(2, 0, 1);
    ASSERT_TRUE(capture.isActive());
    auto* const client = capture.client();
    for (auto const& [source, destination] :
         {std::pair{"Quenda Studio:Main-L", "capture:in-L"}, std::pair{"Quenda Studio:Main-R", "capture:in-R"},
          std::pair{"Quenda Studio:Aux-L", "capture:in-L"}, std::pair{"capture:out-1", "Quenda Studio:In"},
          std::pair{"Quenda Studio:Main-L", "system:playback_1"}})
        ASSERT_EQ(jacktest::jack().jack_connect(client, source, destination), 0) << source << " " << destination;
    std::vector<std::string> const ports = {"Quenda Studio:Main-L", "Quenda Studio:Main-R", "Quenda Studio:In",
                                            "capture:in-L"};
    Connections const kept = {
        {"Quenda Studio:Main-L", {"capture:in-L", "system:playback_1"}},
        {"Quenda Studio:Main-R", {"capture:in-R", "system:playback_2"}},
        {"Quenda Studio:In", {"capture:out-1", "system:capture_1"}},
        {"capture:in-L", {"Quenda Studio:Main-L"}},
    };
    Connections before = kept;
    before["capture:in-L"] = {"Quenda Studio:Aux-L", "Quenda Studio:Main-L"};
    // A connection shows from the server's next cycle on; the metronome sounds on Main.
    ASSERT_TRUE(jacktest::eventually([&] { return connectionsOf(client, ports) == before; }))
        << ::testing::PrintToString(connectionsOf(client, ports));
    ASSERT_TRUE(jacktest::eventually([&] { return capture.firstAtLeast(0, capture.periods(), 0.1f) >= 0; }));

    touch(go);
    standIn.waitFor("MARK removed");
    EXPECT_TRUE(jacktest::eventually([&] {
        return jacktest::jack().jack_port_by_name(client, "Quenda Studio:Aux-L") == nullptr &&
               jacktest::jack().jack_port_by_name(client, "Quenda Studio:Aux-R") == nullptr;
    }));
    EXPECT_TRUE(jacktest::eventually([&] { return connectionsOf(client, ports) == kept; }));
    EXPECT_EQ(connectionsOf(client, ports), kept);
    // Main plays on: a click after the connections came back.
    int const from = capture.periods();
    EXPECT_TRUE(jacktest::eventually([&] { return capture.firstAtLeast(from, capture.periods(), 0.1f) >= 0; }));

    touch(mDirectory + "/done");
    EXPECT_EQ(engine.waitForExit(), 0) << engine.err();
}

// JACK refuses to activate the engine's client again after Aux's ports were taken out (the client library
// that the engine loads here passes every call to the real one but refuses activations while a file
// exists: test/jack-activation-shim): no period calls the engine any more, and the watchdog tells the
// application "device_stopped_responding".
TEST_F(EngineJackTest, AClientThatCannotBeActivatedAgainIsReportedAsADeviceThatStoppedResponding) {
    jacktest::JackServer server(true, 256, 48000);
    ASSERT_TRUE(server.isReady()) << "jackd did not start";
    // The library the test's own clients use is the one the engine takes as the real one.
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(jacktest::jack().jack_client_open), &info), 0);
    std::string const libraries = mDirectory + "/libraries";
    ASSERT_EQ(mkdir(libraries.c_str(), 0700), 0);
    ASSERT_EQ(symlink(QUENDA_JACK_ACTIVATION_SHIM, (libraries + "/libjack.so.0").c_str()), 0);
    ASSERT_EQ(symlink(info.dli_fname, (libraries + "/libquenda-jack-real.so.0").c_str()), 0);
    char const* const inherited = std::getenv("LD_LIBRARY_PATH");
    std::string const refuse = mDirectory + "/refuse";

    std::string const stopped = "REQUEST document:5 invoke_operation_request object=500001 "
                                "member=device_stopped_responding";
    StandIn standIn({"--document-id", "5"}, busScript(refuse, "wait " + stopped + "\nmark stopped\nclose config\n"));
    EngineRunner engine({std::to_string(standIn.getPort())}, "",
                        {"LD_LIBRARY_PATH=" + libraries + (inherited ? ":" + std::string(inherited) : ""),
                         "QUENDA_TEST_JACK_REFUSE_ACTIVATION=" + refuse});
    standIn.waitFor("MARK playing");
    touch(refuse);
    standIn.waitFor("MARK removed");
    // The watchdog waits six seconds without a chunk.
    EXPECT_EQ(standIn.waitFor(stopped), stopped + " arguments=[]");
    EXPECT_EQ(standIn.waitFor("MARK stopped"), "MARK stopped");
    EXPECT_EQ(engine.waitForExit(), 0) << engine.err();
    EXPECT_NE(engine.err().find("jack_activate returned: -1"), std::string::npos) << engine.err();
}

} // namespace
