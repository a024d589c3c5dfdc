// The engine configuration at run time, against the stand-in application: the device it opens for the
// application's settings, what it reports when that fails, and how it treats a document that refuses the
// login. The engine runs under a private Xvfb.
#include "app/engine/test/EngineRunner.h"
#include "test/standin/StandIn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using enginetest::EngineRunner;
using standin::StandIn;

constexpr char OPENED[] = "REQUEST config invoke_operation_request object=1 member=engine_opened_audio_device";
constexpr char FAILED[] = "REQUEST config invoke_operation_request object=1 member=engine_failed_to_open_audio_device";

class EngineConfigurationRuntimeTest : public enginetest::EngineUnderXvfbTest {};

size_t count(std::vector<std::string> const& lines, std::string const& prefix) {
    size_t n = 0;
    for (std::string const& line : lines)
        n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

TEST_F(EngineConfigurationRuntimeTest, AnUnsupportedRateIsReportedAndALaterOpenTriesAgain) {
    std::string script = std::string(enginetest::DUMMY_DEVICE_SCRIPT) +
                         "init @device selected_sample_rate 50000\n"
                         "init root active_document_service_id -1\n"
                         "wait " + FAILED + "\n"
                         "set @device selected_sample_rate 48000\n"
                         "set root active_document_service_id 0\n"
                         "set root active_document_service_id -1\n"
                         "wait " + OPENED + "\n"
                         "close config\n";
    StandIn standIn({}, script);
    EngineRunner engine({std::to_string(standIn.getPort())});

    EXPECT_EQ(standIn.waitFor(FAILED), std::string(FAILED) +
                                            " arguments=[string:\"Unsupported sample rate: 50000 must be a multiple of "
                                            "44100Hz or 48000Hz\"]");
    // The device the engine could not use was closed again, so the next open really opens one.
    EXPECT_EQ(standIn.waitFor(OPENED), std::string(OPENED) + " arguments=[int32:48000,int32:256]");
    EXPECT_EQ(engine.waitForExit(), 0);
    EXPECT_NE(engine.err().find("Error opening audio io device: Unsupported sample rate: 50000 must be a multiple of "
                                "44100Hz or 48000Hz\n"),
              std::string::npos)
        << engine.err();
    std::vector<std::string> out = enginetest::lines(engine.out());
    EXPECT_EQ(count(out, "Opening audio device ..."), 2u) << engine.out();
    // Taking back a device that failed to open is no close the application hears of: it was told of the failure.
    EXPECT_EQ(count(out, "Closing audio device ..."), 0u) << engine.out();
    EXPECT_EQ(count(standIn.getLines(), "REQUEST config invoke_operation_request object=1 member=engine_closed_audio_device"), 0u);
}

TEST_F(EngineConfigurationRuntimeTest, ARefusedDocumentIsAskedAgainOnlyWhenTheApplicationNamesItAgain) {
    std::string script = std::string(enginetest::DUMMY_DEVICE_SCRIPT) +
                         "init root active_document_service_id 5\n"
                         "wait REFUSED document:5\n"
                         "sleep 500\n"
                         "mark named again\n"
                         "set root active_document_service_id 5\n"
                         "wait REFUSED document:5\n"
                         "sleep 200\n"
                         "close config\n";
    StandIn standIn({"--document-id", "5", "--refuse-document-login", "The project is closed"}, script);
    EngineRunner engine({std::to_string(standIn.getPort())});
    standIn.waitFor("MARK named again");
    EXPECT_EQ(engine.waitForExit(), 0);
    standIn.waitFor("CLOSED config");

    // One connection per naming: the refusal is not answered with a new login at once.
    std::vector<std::string> const& report = standIn.getLines();
    EXPECT_EQ(count(report, "HANDSHAKE id 6962e3440300000005"), 2u);
    EXPECT_EQ(count(report, "REFUSED document:5 The project is closed"), 2u);
    std::vector<std::string> err = enginetest::lines(engine.err());
    EXPECT_EQ(count(err, "Login refused for project 5"), 2u) << engine.err();
    // The device stays open for the application in the meantime.
    EXPECT_EQ(count(enginetest::lines(engine.out()), "Opening audio device ..."), 1u) << engine.out();
}

// The lines of the engine's output that start with one of the expected texts, in the order they came.
std::vector<std::string> transcript(std::string const& out, std::vector<std::string> const& expected) {
    std::vector<std::string> seen;
    for (std::string const& line : enginetest::lines(out)) {
        for (std::string const& text : expected) {
            if (line == text) {
                seen.push_back(line);
                break;
            }
        }
    }
    return seen;
}

TEST_F(EngineConfigurationRuntimeTest, SwitchingDocumentsDisconnectsTheOldOneAndConnectsTheNewOneOnceTheOldIsDeleted) {
    std::string script = std::string(enginetest::DUMMY_DEVICE_SCRIPT) +
                         "init root active_document_service_id 5\n"
                         "wait REQUEST document:5 invoke_operation_request object=500001 member=engine_connected\n"
                         "set root active_document_service_id 7\n"
                         "wait REQUEST document:7 invoke_operation_request object=700001 member=engine_connected\n"
                         "sleep 200\n"
                         "close config\n";
    StandIn standIn({"--document-id", "5", "--document-id", "7"}, script);
    EngineRunner engine({std::to_string(standIn.getPort())});
    EXPECT_EQ(standIn.waitFor("REQUEST document:5 invoke_operation_request object=500001 member=engine_connected"),
              "REQUEST document:5 invoke_operation_request object=500001 member=engine_connected arguments=[]");
    standIn.waitFor("CLOSED document:5");
    EXPECT_EQ(standIn.waitFor("DOCUMENT 7"), "DOCUMENT 7 rate=44100 block=256");
    standIn.waitFor("REQUEST document:7 invoke_operation_request object=700001 member=engine_connected");
    EXPECT_EQ(engine.waitForExit(), 0);

    std::vector<std::string> const expected = {"Connecting to active project 5...",
                                               "Connected to project 5",
                                               "Set active project to 7",
                                               "Disconnecting from project 5...",
                                               "Stopped project client",
                                               "Scheduling project delete",
                                               "Deleting project",
                                               "Project deleted",
                                               "Project disconnecting from has been deleted",
                                               "Disconnected from project 5",
                                               "Connecting to active project 7...",
                                               "Connected to project 7"};
    EXPECT_EQ(transcript(engine.out(), expected), expected) << engine.out();
    // The old document's connection ended before the new one was made.
    std::vector<std::string> const& report = standIn.getLines();
    auto position = [&](std::string const& prefix) {
        for (size_t i = 0; i < report.size(); ++i)
            if (report[i].rfind(prefix, 0) == 0)
                return i;
        return report.size();
    };
    EXPECT_LT(position("CLOSED document:5"), position("HANDSHAKE id 6962e3440300000007"));
    EXPECT_EQ(engine.err(), "");
}

} // namespace
