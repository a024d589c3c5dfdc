// The engine program on a JACK server (jackd with its dummy driver, started here, its output kept in a
// file): the engine opens its client on the server, connects the document and plays the metronome, and
// when the application goes away it ends with status 0 without the server counting an xrun. A client that
// is still active when its process ends leaves the server waiting for it in the middle of a cycle, which
// every other client of the server hears as a glitch.
#include "app/engine/test/EngineRunner.h"
#include "src/main/model-cpp/preferences/test/JackServerTestSupport.h"
#include "test/standin/StandIn.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <unistd.h>

namespace {

using enginetest::EngineRunner;
using standin::StandIn;

constexpr char CONNECTED[] = "REQUEST document:5 invoke_operation_request object=500001 member=engine_connected";

class EngineJackTest : public enginetest::EngineUnderXvfbTest {};

TEST_F(EngineJackTest, TheEngineEndsWithoutAnXrunOfTheServer) {
    std::string const log = "/tmp/quenda-jack-exit-" + std::to_string(getpid()) + ".log";
    auto server = std::make_unique<jacktest::JackServer>(true, 1024, 48000, log);
    ASSERT_TRUE(server->isReady()) << "jackd did not start";
    std::string const transport = enginetest::transportId();
    std::string const script =
        "add preferences.audio_preferences configured_audio_host_apis jack_audio_host_api jack\n"
        "init @jack name JACK\n"
        "init preferences.audio_preferences selected_audio_host_api @jack\n"
        "init root active_document_service_id -1\n"
        "add document:5 engine_hardware_audio_destinations engine_hardware_audio_destination bus\n"
        "init @bus audio_bus_type stereo\n"
        "init @bus channel_routing 0001\n"
        "init document:5.metronome.output audio_bus_type stereo\n"
        "init document:5.metronome metronome_enabled true\n"
        "init @bus sources document:5.metronome.output\n"
        "wait ANSWERED config\n"
        "set root active_document_service_id 5\n"
        "wait " +
        std::string(CONNECTED) +
        "\n"
        "invoke document:5.transport request_transport_start\n"
        "wait REQUEST document:5 invoke_operation_request object=" +
        transport +
        " member=transport_started\n"
        "sleep 500\n"
        "mark played\n"
        "close config\n";
    {
        StandIn standIn({"--document-id", "5"}, script);
        EngineRunner engine({std::to_string(standIn.getPort())});
        standIn.waitFor("MARK played");
        EXPECT_EQ(engine.waitForExit(), 0) << engine.err();
    }
    server->stop();
    std::string const output = enginetest::readFile(log);
    unlink(log.c_str());
    // The server wrote its output; it names no client that did not finish a cycle ("JackEngine::XRun:
    // client = Quenda Studio was not finished"). The dummy driver's own lateness on a loaded machine
    // ("JackTimedDriver::Process XRun") is no client's doing: 1,024 frames a cycle keep it rare.
    EXPECT_NE(output.find("jackdmp"), std::string::npos) << output;
    EXPECT_EQ(output.find("JackEngine::XRun"), std::string::npos) << output;
    EXPECT_EQ(output.find("was not finished"), std::string::npos) << output;
}

} // namespace
