// The engine program against the stand-in application: start-up order, the bytes of the handshakes, the
// exit statuses, render mode, and the failures of start-up. The engine runs under a private Xvfb (its
// main thread holds an X connection).
#include "app/engine/test/EngineRunner.h"
#include "test/standin/StandIn.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <string>
#include <vector>

namespace {

using enginetest::EngineRunner;
using standin::StandIn;

// 69 62 E3 44, kind 2, then the binary strings "pindra/mavro_engine_configuration.engine_configuration"
// (54 bytes) and "engine_configuration" (20 bytes).
constexpr char CONFIGURATION_HANDSHAKE[] =
    "6962e34402"
    "00000036"
    "70696e6472612f6d6176726f5f656e67696e655f636f6e66696775726174696f6e2e656e67696e655f636f6e66696775726174696f6e"
    "00000014"
    "656e67696e655f636f6e66696775726174696f6e";
// Kind 2 with "ControlSurfaceService" twice (21 bytes each).
constexpr char MIDI_HANDSHAKE_BY_NAME[] = "6962e34402"
                                          "00000015"
                                          "436f6e74726f6c5375726661636553657276696365"
                                          "00000015"
                                          "436f6e74726f6c5375726661636553657276696365";

class EngineProgramTest : public enginetest::EngineUnderXvfbTest {};

std::string portText(StandIn const& standIn) {
    return std::to_string(standIn.getPort());
}

// Whether a listener could take the port now (another program may take it before the test does).
bool portIsFree(unsigned int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool const bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return bound;
}

bool somethingListensOn(unsigned int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool const connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

TEST_F(EngineProgramTest, StartsInOrderAndEndsWithZeroWhenTheApplicationClosesTheConfiguration) {
    StandIn standIn({}, "wait ANSWERED config\nsleep 300\nclose config\n");
    ASSERT_NE(standIn.getPort(), 0u);
    EngineRunner engine({portText(standIn)});

    // The MIDI provider's connection comes first, then the configuration's.
    EXPECT_EQ(standIn.waitFor("HANDSHAKE "), std::string("HANDSHAKE name ") + MIDI_HANDSHAKE_BY_NAME);
    EXPECT_EQ(standIn.waitFor("HANDSHAKE "), std::string("HANDSHAKE name ") + CONFIGURATION_HANDSHAKE);
    EXPECT_EQ(standIn.waitFor("KIND config"), "KIND config 1");
    standIn.waitFor("ANSWERED config engine_configuration id=1");

    EXPECT_EQ(engine.waitForExit(), 0);
    std::vector<std::string> out = enginetest::lines(engine.out());
    ASSERT_GE(out.size(), 3u) << engine.out();
    EXPECT_EQ(out[0].rfind("Detected instruction set: ", 0), 0u) << out[0];
    EXPECT_EQ(out[1], "Registering modules...");
    EXPECT_EQ(out[2], "Connecting to server :" + portText(standIn));
    EXPECT_EQ(engine.err(), "");
}

TEST_F(EngineProgramTest, TwoArgumentsChooseTheMidiProviderServiceById) {
    StandIn standIn({"--midi-id", "7"}, "wait ANSWERED config\nsleep 300\nclose config\n");
    EngineRunner engine({portText(standIn), "7"});
    // Kind 3 and the 32-bit id.
    EXPECT_EQ(standIn.waitFor("HANDSHAKE "), "HANDSHAKE id 6962e3440300000007");
    EXPECT_EQ(standIn.waitFor("ACCEPTED "), "ACCEPTED midi");
    EXPECT_EQ(engine.waitForExit(), 0);
}

TEST_F(EngineProgramTest, SimulatedMidiInputReachesTheApplicationWithNoDocumentOpen) {
    // A dummy input "D" used as port 5; once its port list has gone out, input simulated on it comes back
    // as the application's messages: the configuration's idle turns alone drive the MIDI threads. Each
    // step waits for its line, so every line holds one message; the clock byte writes nothing, so the
    // song position is the next line.
    StandIn standIn({}, "wait ANSWERED config\n"
                        "midi 20 01000000 01000000 44 00000000\n"
                        "midi 02 05000000 01000000 44\n"
                        "wait MIDI 03\n"
                        "midi 22 05000000 91000000 40000000 7f000000\n"
                        "wait MIDI 01\n"
                        "midi 11 05000000 40000000 01000000 01\n"
                        "midi 22 05000000 91000000 40000000 7f000000\n"
                        "wait MIDI 04\n"
                        "midi 22 05000000 91000000 40000000 00000000\n"
                        "wait MIDI 05\n"
                        "midi 22 05000000 f8000000 00000000 00000000\n"
                        "midi 22 05000000 f2000000 10000000 02000000\n"
                        "wait MIDI 01\n"
                        "midi 13 01\n"
                        "midi 22 05000000 b0000000 07000000 64000000\n"
                        "wait MIDI 01\n"
                        "close config\n");
    EngineRunner engine({portText(standIn)});
    // The port list: its bytes depend on the machine's ALSA ports, the connection tests pin them down.
    EXPECT_EQ(standIn.waitFor("MIDI ").rfind("MIDI 03000000", 0), 0u);
    std::vector<std::string> const expected = {
        "MIDI 01000000050000000100000091407f00",         // a short message
        "MIDI 040000000500000001000000400000007f000000", // the flagged key's press
        "MIDI 05000000050000000100000040000000",         // its release: velocity 0
        "MIDI 010000000500000001000000f2100200",         // the song position goes on
        "MIDI 010000000500000001000000b0076400",         // learning: a controller as a short message
    };
    for (std::string const& line : expected)
        EXPECT_EQ(standIn.waitFor("MIDI "), line);
    EXPECT_EQ(engine.waitForExit(), 0);
}

TEST_F(EngineProgramTest, ARefusedConfigurationLoginEndsWithOne) {
    StandIn standIn({"--refuse-config-login", "No engine wanted here"});
    EngineRunner engine({portText(standIn)});
    EXPECT_EQ(engine.waitForExit(), 1);
    EXPECT_EQ(engine.err(), "Failed to log into engine configuration: No engine wanted here\n");
}

TEST_F(EngineProgramTest, StartUpFailuresAreReportedAndEndWithOne) {
    struct Case {
        char const* name;
        std::vector<std::string> extraStandInArguments;
        std::string midiId;
        std::string expectedErrorStart;
    };
    // A port nobody listens on: the stand-in is started and stopped to find one.
    unsigned int deadPort = 0;
    {
        StandIn probe({});
        deadPort = probe.getPort();
    }
    {
        EngineRunner engine({std::to_string(deadPort)});
        EXPECT_EQ(engine.waitForExit(), 1);
        EXPECT_EQ(engine.err().rfind(
                      "Exception throw: Could not create local client socket for port " + std::to_string(deadPort), 0),
                  0u)
            << engine.err();
    }
    std::vector<Case> const cases = {
        // A MIDI provider id the application does not serve: its refusal text reaches standard error.
        {"refused handshake", {}, "99", "Exception throw: No such service"},
        // "--render" with fewer than seven arguments is read as a service id, which is no number.
        {"render without its arguments", {}, "--render", "Exception throw: "},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        StandIn standIn(c.extraStandInArguments);
        EngineRunner engine({portText(standIn), c.midiId});
        EXPECT_EQ(engine.waitForExit(), 1);
        EXPECT_EQ(engine.err().rfind(c.expectedErrorStart, 0), 0u) << engine.err();
    }
}

TEST_F(EngineProgramTest, WithoutArgumentsAConnectionRefusedOn1234IsRetriedOnceOn1235) {
    if (somethingListensOn(1234) || !portIsFree(1235))
        GTEST_SKIP() << "port 1234 or 1235 is in use on this machine";
    StandIn standIn({"--port", "1235"}, "wait ANSWERED config\nsleep 300\nclose config\n");
    ASSERT_EQ(standIn.getPort(), 1235u);
    EngineRunner engine({});
    EXPECT_EQ(standIn.waitFor("HANDSHAKE "), std::string("HANDSHAKE name ") + MIDI_HANDSHAKE_BY_NAME);
    EXPECT_EQ(engine.waitForExit(), 0);
    EXPECT_NE(engine.out().find("Connecting to server :1235\n"), std::string::npos) << engine.out();
}

TEST_F(EngineProgramTest, WithoutADisplayTheMainThreadLoopEndsTheProcessWithOne) {
    StandIn standIn({});
    EngineRunner engine({portText(standIn)}, nullptr);
    EXPECT_EQ(engine.waitForExit(), 1);
    EXPECT_NE(engine.err().find("Could not open display"), std::string::npos) << engine.err();
}

TEST_F(EngineProgramTest, RenderModeConnectsTheDocumentOnlyAndTellsTheRateAndBlockSizeItUses) {
    StandIn standIn({"--document-id", "5", "--refuse-document-login", "Not now"});
    EngineRunner engine({portText(standIn), "--render", "5", "22050", "8", "/opt/host32", "/opt/host64"});
    // No MIDI provider in render mode: the document's handshake by id is the first.
    EXPECT_EQ(standIn.waitFor("HANDSHAKE "), "HANDSHAKE id 6962e3440300000005");
    EXPECT_EQ(standIn.waitFor("KIND document:5"), "KIND document:5 1");
    // The dummy device renders at 44100 Hz in blocks of 256 frames, which the application must know.
    EXPECT_EQ(standIn.waitFor("DOCUMENT 5"), "DOCUMENT 5 rate=44100 block=256");
    standIn.waitFor("REFUSED document:5 Not now");
    // A refused render login leaves the engine running until the application ends it.
    testsupport::eventually([&] { return engine.err().find("Login failed: Not now") != std::string::npos; },
                            std::chrono::milliseconds(20));
    EXPECT_EQ(engine.err(), "Login failed: Not now\n");
    EXPECT_TRUE(engine.isRunning());
    engine.kill();
    std::vector<std::string> out = enginetest::lines(engine.out());
    ASSERT_GE(out.size(), 3u) << engine.out();
    EXPECT_EQ(out[1], "Registering modules...");
    EXPECT_EQ(out[2], "Connecting to server :" + portText(standIn));
}

} // namespace
