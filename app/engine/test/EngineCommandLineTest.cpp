// The forms of the engine's command line, as the application writes them.
#include "app/engine/EngineCommandLine.h"
#include "base/core/Exception.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace {

using base::core::String;
using mvr::core::EngineCommandLine;

// Turns literals into the String list that parse takes, keeping their order, so a table row can
// spell out a command line as it would be typed.
std::vector<String> args(std::initializer_list<char const*> texts) {
    std::vector<String> out;
    for (char const* text : texts)
        out.emplace_back(text);
    return out;
}

// Each row is parsed on its own and checked against five fields; the values that follow --render
// are checked in the next test.
TEST(EngineCommandLineTest, FormsOfTheArguments) {
    struct Case {
        char const* name;
        std::vector<String> arguments;
        int32_t port;
        // Tells a port that was filled in from one that was given: true in the row without
        // arguments, where the port is 1234, and false once "4711" is passed.
        bool portIsDefault;
        // Empty when there is no second argument, and also in render mode, where --render takes
        // that place.
        std::optional<int32_t> midiService;
        bool dpiAware;
        // Needs both --render in second place and at least seven arguments; seven arguments with
        // "9" in second place stay in normal mode.
        bool render;
    };
    Case const cases[] = {
        {"none: the default port, the MIDI provider by name", {}, 1234, true, std::nullopt, false, false},
        {"a port", args({"4711"}), 4711, false, std::nullopt, false, false},
        {"a port and a service id", args({"4711", "9"}), 4711, false, 9, false, false},
        {"dpi-aware as the third", args({"4711", "9", "dpi-aware"}), 4711, false, 9, true, false},
        {"the flag compares exactly", args({"4711", "9", "DPI-aware"}), 4711, false, 9, false, false},
        {"arguments after the third are ignored", args({"4711", "9", "dpi-aware", "x", "y", "z"}), 4711, false, 9, true,
         false},
        {"seven without --render are normal mode", args({"4711", "9", "dpi-aware", "1", "2", "3", "4"}), 4711, false, 9,
         true, false},
        {"--render as the second of seven", args({"4711", "--render", "5", "48000", "256", "/p32", "/p64"}), 4711,
         false, std::nullopt, false, true},
        {"--render with more arguments", args({"4711", "--render", "5", "48000", "256", "/p32", "/p64", "more"}), 4711,
         false, std::nullopt, false, true},
    };
    for (Case const& c : cases) {
        // Adds the row's name to a failure message, since the expectations below share the same
        // lines for all rows.
        SCOPED_TRACE(c.name);
        EngineCommandLine line = EngineCommandLine::parse(c.arguments);
        EXPECT_EQ(line.serverPort, c.port);
        EXPECT_EQ(line.portIsDefault, c.portIsDefault);
        EXPECT_EQ(line.midiProviderServiceId, c.midiService);
        EXPECT_EQ(line.dpiAware, c.dpiAware);
        EXPECT_EQ(line.renderMode, c.render);
    }
}

// The values after --render go by position, and all five differ, so two swapped fields would show.
TEST(EngineCommandLineTest, RenderModeCarriesTheDocumentAndThePluginHostPaths) {
    EngineCommandLine line =
        EngineCommandLine::parse(args({"4711", "--render", "5", "48000", "256", "/opt/host32", "/opt/host64"}));
    EXPECT_EQ(line.documentServiceId, 5);
    EXPECT_EQ(line.sampleRate, 48000);
    EXPECT_EQ(line.blockSize, 256);
    EXPECT_EQ(line.pluginHost32Path, String("/opt/host32"));
    EXPECT_EQ(line.pluginHost64Path, String("/opt/host64"));
}

// The lists fail at different arguments: "port" as the port, and "x" as the document's service id,
// because seven arguments with --render select render mode.
TEST(EngineCommandLineTest, AnArgumentThatIsNotANumberThrows) {
    // "--render" with fewer than seven arguments is read as the MIDI provider's service id.
    for (auto const& arguments : {args({"port"}), args({"4711", "--render", "5"}),
                                  args({"4711", "--render", "x", "48000", "256", "/a", "/b"})}) {
        EXPECT_THROW(EngineCommandLine::parse(arguments), base::core::NumberFormatException);
    }
}

} // namespace
