// The JACK host API's parts that need no server: binding the client library, the texts of the client
// status bits, the restart rule of buffer-size reports and the position the transport master writes.
#include "base/core/Exception.h"
#include "src/main/cpp/core/TimeSignature.h"
#include "src/main/model-cpp/preferences/jack/JackDynamicLibrary.h"
#include "src/main/model-cpp/preferences/jack/JackIoDevice.h"
#include "src/main/model-cpp/preferences/jack/JackRuntime.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using base::core::String;
using mvr::preferences::JackDynamicLibrary;
using mvr::preferences::JackIoDevice;
using mvr::preferences::JackRuntime;

// Runs the action and returns the text of the base exception it throws, or an empty string if it
// throws nothing, which then fails the prefix checks of the callers. Exceptions of other types
// pass through and fail the test.
std::string messageOf(std::function<void()> const& action) {
    try {
        action();
    } catch (base::core::Exception const& e) {
        return e.getMessage().getStdString();
    }
    return "";
}

TEST(JackHostApiLibraryTest, TheClientLibraryBindsEveryFunctionByName) {
    JackDynamicLibrary library;
    library.bind();
    // An ASSERT, since looking at the slots makes no sense once binding has failed.
    ASSERT_TRUE(library.isBound());
    // The functions have different types, so they are cast to void* to be checked in one loop. A
    // slot that is still null was not filled by the lookup.
    void* const slots[] = {
        reinterpret_cast<void*>(library.jack_get_version_string),
        reinterpret_cast<void*>(library.jack_client_open),
        reinterpret_cast<void*>(library.jack_port_get_total_latency),
        reinterpret_cast<void*>(library.jack_get_ports),
        reinterpret_cast<void*>(library.jack_set_timebase_callback),
        reinterpret_cast<void*>(library.jack_transport_query),
        reinterpret_cast<void*>(library.jack_on_shutdown),
        reinterpret_cast<void*>(library.jack_port_get_latency_range),
        reinterpret_cast<void*>(library.jack_set_latency_callback),
        reinterpret_cast<void*>(library.jack_get_client_name),
        reinterpret_cast<void*>(library.jack_port_get_all_connections),
        reinterpret_cast<void*>(library.jack_free),
    };
    for (void* slot : slots)
        EXPECT_NE(slot, nullptr);
    // Binding again is a no-op.
    library.bind();
}

// Both ways to fail are covered, each with two attempts on the same object: the second must fail
// like the first and must not pass for a bound library.
TEST(JackHostApiLibraryTest, ALibraryThatCannotBeBoundFailsTheSameWayEveryTime) {
    // Missing altogether: nothing was loaded, so each attempt looks again.
    JackDynamicLibrary missing(String("libquenda-no-such-library.so.0"));
    std::string const first = messageOf([&] { missing.bind(); });
    // rfind with position 0 matches only at the start of the text. What follows the prefix is left
    // open.
    EXPECT_EQ(first.rfind("Could not load dynamic library \"libquenda-no-such-library.so.0\"", 0), 0u) << first;
    EXPECT_THROW(missing.bind(), base::core::DynamicLibraryNotFoundException);
    EXPECT_FALSE(missing.isBound());

    // Loaded but without the functions: it stays unusable, and no later attempt resolves the rest.
    JackDynamicLibrary partial(String("libm.so.6"));
    // libm can be loaded but exports no JACK functions, so binding gets past the load and fails at
    // the first name it looks up.
    std::string const symbol = messageOf([&] { partial.bind(); });
    EXPECT_EQ(symbol.rfind("Could not find symbol with name jack_get_version_string", 0), 0u) << symbol;
    // Here the whole text is compared: the second attempt must report the same symbol and not move
    // on to the next one.
    EXPECT_EQ(messageOf([&] { partial.bind(); }), symbol);
    EXPECT_FALSE(partial.isBound());
    // A slot that comes after the failing one stays null, so callers have to check isBound()
    // before they use a function.
    EXPECT_EQ(partial.jack_client_open, nullptr);
}

// The bits are tried in a fixed order that is not their numeric one. The general failure bit 0x01
// gives way to 0x10, 0x20 and 0x400, which name a cause, but wins over 0x04. With no known bit
// set, as in 0 and 0x2000, the text for an unknown status is returned.
TEST(JackHostApiLibraryTest, TheFirstStatusBitInTheUsersOrderNamesTheFailure) {
    struct {
        int status;
        char const* message;
    } const cases[] = {
        {0x01 | 0x10, "Unable to connect to the JACK server"},
        {0x02 | 0x10, "Invalid option used"},
        {0x20 | 0x01, "Communication error with the JACK server"},
        {0x80, "Unable to load internal client"},
        {0x100 | 0x400, "Unable to initialize client"},
        {0x400 | 0x01, "Client's protocol version does not match"},
        {0x01 | 0x04, "Overall operation failed"},
        {0x04 | 0x08, "Client name is not unique"},
        {0x800, "Jack Backend Error"},
        {0x1000 | 0x08, "Jack Client Zombie"},
        {0x08 | 0x200, "Jack Server Started"},
        {0x200, "Jack SHM failure"},
        {0, "Unknown Jack status"},
        {0x2000, "Unknown Jack status"},
    };
    for (auto const& c : cases)
        EXPECT_STREQ(JackRuntime::statusMessage(c.status), c.message) << c.status;
}

// The reports build on each other, so their order matters: each size is compared with the one
// reported before it. The first 256 only makes the size known, its repeat changes nothing, and
// 512, 128 and 1024 each ask for a restart, three in all.
TEST(JackHostApiLibraryTest, OnlyAChangeOfAKnownBufferSizeAsksForARestart) {
    // The runtime is built without a client library, which the buffer-size rule does not need.
    JackRuntime runtime(nullptr);
    int restarts = 0;
    runtime.setRestartRequest([&] { ++restarts; });
    struct {
        uint32_t frames;
        bool restart;
    } const reports[] = {{256, false}, {256, false}, {512, true}, {512, false}, {128, true}, {1024, true}};
    int expected = 0;
    for (auto const& r : reports) {
        EXPECT_EQ(runtime.bufferSizeChanged(r.frames), r.restart) << r.frames;
        expected += r.restart ? 1 : 0;
    }
    // The return value and the callback have to agree: a restart that is answered but not
    // requested, or requested twice, shows up here.
    EXPECT_EQ(restarts, expected);
}

// A beat is one unit of the denominator and has 960 ticks. 5.5 quarters in 4/4 are beat index 5
// and a half: one full bar has passed, so bar 2, beat 5 % 4 + 1 = 2, tick 480, and the bar starts
// at 1 * 4 * 960 = 3840. In 3/2, 7 quarters are 3.5 halves, which is the first beat of bar 2.
TEST(JackHostApiLibraryTest, TheMastersPositionCountsBarsAndBeatsOfTheSignatureFromOne) {
    constexpr engine::BeatTime QUARTER = engine::BEAT_TIME_ONE_QUARTER;
    struct {
        double quarters;
        int32_t numerator;
        int32_t denominator;
        int32_t bar;
        int32_t beat;
        int32_t tick;
        double barStartTick;
    } const cases[] = {
        {5.5, 4, 4, 2, 2, 480, 3840},
        {0.0, 4, 4, 1, 1, 0, 0},
        {3.999, 4, 4, 1, 4, 959, 0},
        {4.0, 4, 4, 2, 1, 0, 3840},
        // Eighths: 3.25 quarters are 6.5 eighths, beat 1 of the second 6/8 bar.
        {3.25, 6, 8, 2, 1, 480, 5760},
        {7.0, 3, 2, 2, 1, 480, 2880},
        // Before the start the beat stays inside its bar.
        {-1.0, 4, 4, 0, 4, 0, -3840},
    };
    for (auto const& c : cases) {
        engine::TimeSignature const signature(engine::TimeSignature::getTimeSignatureValue(c.numerator, c.denominator, 16));
        // The division into bars rounds down and not towards zero. At -1 quarter the beat index is
        // -1, which lies in bar 0 as its fourth beat, and that bar starts at -3840.
        JackIoDevice::BarBeatTick const p =
            JackIoDevice::barBeatTickOf(engine::BeatTime(c.quarters * double(QUARTER)), signature);
        EXPECT_EQ(p.bar, c.bar) << c.quarters;
        EXPECT_EQ(p.beat, c.beat) << c.quarters;
        EXPECT_EQ(p.tick, c.tick) << c.quarters;
        EXPECT_EQ(p.barStartTick, c.barStartTick) << c.quarters;
        EXPECT_EQ(p.beatsPerBar, float(c.numerator));
        EXPECT_EQ(p.beatType, float(c.denominator));
    }
    // A signature without a numerator would divide by zero: the default 4/4 stands in.
    JackIoDevice::BarBeatTick const fallback = JackIoDevice::barBeatTickOf(5 * QUARTER, engine::TimeSignature(0));
    // Five quarters in 4/4 are one full bar and one beat, hence bar 2, beat 2. The position also
    // reports four beats per bar and not the zero it was given.
    EXPECT_EQ(fallback.bar, 2);
    EXPECT_EQ(fallback.beat, 2);
    EXPECT_EQ(fallback.beatsPerBar, 4.0f);
}

} // namespace
