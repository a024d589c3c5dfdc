// A knob on a MIDI controller moves a hardware control inside the engine: the stand-in application gives
// the document a controller with an absolute control and a direct MIDI input mapping container for input
// 5, makes the dummy input "D" port 5, sends it the expressions that recognise control change 7 on channel
// 1 and take its value, makes the first of them a direct input and publishes the matchers. A control
// change simulated on the port passes the input's dispatcher into the direct-mapping ring instead of
// going to the application; the document's root node hands it to the container's mapping, which moves
// the control, and the control's new value reaches the application as a value change.
#include "app/engine/test/EngineRunner.h"
#include "test/standin/StandIn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using enginetest::EngineRunner;
using standin::StandIn;

constexpr char CONNECTED[] = "REQUEST document:5 invoke_operation_request object=500001 member=engine_connected";

class EngineDirectMidiMappingTest : public enginetest::EngineUnderXvfbTest {};

TEST_F(EngineDirectMidiMappingTest, AControlChangeOnTheInputMovesTheMappedControlAndReachesOnlyTheControl) {
    std::string const script = std::string(enginetest::DUMMY_DEVICE_SCRIPT) +
                               "init root active_document_service_id -1\n" + enginetest::KNOB_ON_CC7_OF_INPUT_5 +
                               "wait ANSWERED config\n" +
                               enginetest::DUMMY_MIDI_INPUT_ON_PORT_5 + enginetest::CC7_EXPRESSIONS_ON_PORT_5 +
                               "set root active_document_service_id 5\n"
                               "wait " +
                               CONNECTED +
                               "\n"
                               "sleep 200\n"
                               "mark moving\n"
                               "midi 22 05000000 b0000000 07000000 40000000\n"
                               "sleep 500\n"
                               "mark moved\n"
                               "close config\n";
    StandIn standIn({"--document-id", "5"}, script);
    EngineRunner engine({std::to_string(standIn.getPort())});
    standIn.waitFor("MARK moved");
    EXPECT_EQ(engine.waitForExit(), 0) << engine.err();
    std::vector<std::string> const lines = standIn.getLines();
    std::vector<std::string> changes;
    for (std::string const& line : lines)
        if (line.rfind("REQUEST document:5", 0) == 0 && line.find("double_value_change_request") != std::string::npos &&
            line.find(" member=value ") != std::string::npos)
            changes.push_back(line);
    ASSERT_EQ(changes.size(), 1u) << standIn.report();
    EXPECT_NE(changes[0].find(" value=0.5039370078740157"), std::string::npos) << changes[0]; // 64 / 127
    // A short message for the application (type 1) would carry the packed message B0 07 40 (little-endian).
    bool afterMove = false;
    for (std::string const& line : lines) {
        afterMove = afterMove || line == "MARK moving";
        if (afterMove && line.rfind("MIDI ", 0) == 0) {
            EXPECT_NE(line.rfind("MIDI 01000000", 0), 0u) << line;
            EXPECT_EQ(line.find("b0074000"), std::string::npos)
                << "the control change reached the application: " << line;
        }
    }
}

} // namespace
