// x11windowing's keyboard and mouse input in a real JVM on a private Xvfb, driven by xdotool: typed text
// against key events, auto-repeat, click counting and the wheel. Each case ends with a resize of the
// window, whose event comes after everything the input caused, so that "nothing else came" needs no
// waiting.
#include "jni/test/X11TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

namespace jni_test {
namespace {

using ::testing::ElementsAre;

// Sends real key and mouse input through xdotool to one active window and compares the callbacks
// the JVM reports. SetUp waits until the window is shown and activated, since keys go to the
// focused window. After each action a test calls inputEvents, which resizes the window and
// collects the input lines printed before that resize's event. Calling it also drops what was
// gathered so far, so tests use it to discard a preparatory mouse move.
struct InputTest : testing::Test {
    X11Jvm jvm;
    int sentinels = 0;

    void SetUp() override {
        jvm.openAndRun();
        jvm.createWindow("titled main 0 0 400 300 false false");
        jvm.command("show main");
        jvm.next("event main handleWindowShownEvent");
        jvm.command("activate main");
        jvm.next("event main handleWindowActivatedEvent");
    }

    void xdotool(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "/usr/bin/xdotool");
        jvm.run(arguments);
    }

    // The input callbacks since the last call, without their time stamps (the first argument).
    std::vector<std::string> inputEvents() {
        // A new width each time (501, 502, ...) makes sure the resize is a real change that
        // produces an event, and that the event can't be mistaken for an earlier call's.
        std::string size = std::to_string(500 + ++sentinels);
        jvm.command("resize main " + size + " 300");
        std::vector<std::string> events;
        for (std::string const& line : jvm.linesUntil("event main handleWindowResizedEvent " + size)) {
            std::istringstream words(line);
            std::string kind, window, method, time, rest;
            words >> kind >> window >> method;
            // Typed text is reported on the display and has no time stamp, so the line is kept
            // whole after its prefix: "display handleTextTyped a" becomes "handleTextTyped a".
            if (kind == "display" && window == "handleTextTyped") {
                events.push_back(line.substr(std::string("display ").size()));
                continue;
            }
            if (method.find("Key") == std::string::npos && method.find("Mouse") == std::string::npos)
                continue;
            // Takes the time stamp out of the stream. getline then keeps the space in front of the
            // next argument, so method + rest needs no separator: "event main
            // handleKeyReleasedEvent 734 0 false 0 38 1 1" ends as "handleKeyReleasedEvent 0 false
            // 0 38 1 1".
            words >> time;
            std::getline(words, rest);
            events.push_back(method + rest);
        }
        return events;
    }
};

TEST_F(InputTest, TextInputTurnsLettersIntoTextButKeepsControlKeysAsKeys) {
    jvm.command("text true");
    xdotool({"key", "a"});
    EXPECT_THAT(inputEvents(), ElementsAre("handleTextTyped a"));
    // X key codes of the "us" layout: 37 Control_L, 38 a, 36 Return, 9 Escape. xdotool lets the
    // modifier go first.
    xdotool({"key", "ctrl+a", "Return", "Escape"});
    // X reports the modifier state from just before an event. So Ctrl's own press shows 0 and its
    // release 2, while the a released after it shows 0 again.
    EXPECT_THAT(inputEvents(), ElementsAre("handleKeyPressedEvent 0 false 0 37 98 98 false",
                                           "handleKeyPressedEvent 2 false 0 38 1 1 false",
                                           "handleKeyReleasedEvent 2 false 0 37 98 98",
                                           "handleKeyReleasedEvent 0 false 0 38 1 1",
                                           "handleKeyPressedEvent 0 false 0 36 105 105 false",
                                           "handleKeyReleasedEvent 0 false 0 36 105 105",
                                           "handleKeyPressedEvent 0 false 0 9 111 111 false",
                                           "handleKeyReleasedEvent 0 false 0 9 111 111"));
}

TEST_F(InputTest, AKeyPressedWithTextWantedAndReleasedWithoutGivesNoRelease) {
    jvm.command("text true");
    xdotool({"keydown", "b"});
    EXPECT_THAT(inputEvents(), ElementsAre("handleTextTyped b"));
    // The mode changes while b is held. Its press went out as text, so a release now would have no
    // matching press and must be left out.
    jvm.command("text false");
    xdotool({"keyup", "b"});
    // A complete press and release with text off shows that later releases of the same key are
    // reported again.
    xdotool({"key", "shift+b"});
    EXPECT_THAT(inputEvents(), ElementsAre("handleKeyPressedEvent 0 false 0 50 96 96 false",
                                           "handleKeyPressedEvent 1 false 0 56 2 2 false",
                                           "handleKeyReleasedEvent 1 false 0 50 96 96",
                                           "handleKeyReleasedEvent 0 false 0 56 2 2"));
}

TEST_F(InputTest, HeldKeyGivesOnePressRepeatsAndOneRelease) {
    xdotool({"keydown", "c"});
    // Long enough for the server's auto-repeat to start.
    xdotool({"sleep", "0.8"});
    xdotool({"keyup", "c"});
    std::vector<std::string> events = inputEvents();
    // One press, at least one repeat and one release. The loop skips the first and last entries,
    // so a release reported between repeats would fail there.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front(), "handleKeyPressedEvent 0 false 0 54 3 3 false");
    for (size_t i = 1; i + 1 < events.size(); ++i)
        EXPECT_EQ(events[i], "handleKeyPressedEvent 0 false 0 54 3 3 true");
    EXPECT_EQ(events.back(), "handleKeyReleasedEvent 0 false 0 54 3 3");
}

TEST_F(InputTest, ClicksAtOnePlaceCountUpAndAMoveInBetweenStartsAgain) {
    xdotool({"mousemove", "100", "100"});
    inputEvents();
    xdotool({"click", "--repeat", "2", "--delay", "100", "1"});
    // The last number counts clicks: a press carries those completed before it, and a release
    // includes its own, giving 0, 1, 1, 2 for a double click.
    EXPECT_THAT(inputEvents(), ElementsAre("handleMouseButtonPressedEvent 0 false 0 1 100 100 100 100 0",
                                           "handleMouseButtonReleasedEvent 0 false 1 1 100 100 100 100 1",
                                           "handleMouseButtonPressedEvent 0 false 0 1 100 100 100 100 1",
                                           "handleMouseButtonReleasedEvent 0 false 1 1 100 100 100 100 2"));
    // The pause lets the count run out, so the next press at the same place starts from 0 again
    // and the later reset is due to the move alone.
    xdotool({"sleep", "0.6"});
    // A move of one pixel, from x = 100 to 101, is enough to start a new count.
    xdotool({"click", "1", "mousemove", "101", "100", "click", "1"});
    EXPECT_THAT(inputEvents(), ElementsAre("handleMouseButtonPressedEvent 0 false 0 1 100 100 100 100 0",
                                           "handleMouseButtonReleasedEvent 0 false 1 1 100 100 100 100 1",
                                           "handleMouseMovedEvent 0 false 0 101 100 101 100",
                                           "handleMouseButtonPressedEvent 0 false 0 1 101 100 101 100 0",
                                           "handleMouseButtonReleasedEvent 0 false 1 1 101 100 101 100 1"));
}

TEST_F(InputTest, WheelReportsOnReleaseOnly) {
    xdotool({"mousemove", "50", "60"});
    inputEvents();
    // X sends wheel steps as buttons 4 and 5, each with a press and a release. Each click must
    // give a single wheel event, -1 for button 4 and 1 for button 5, and no button events.
    xdotool({"click", "4", "click", "5"});
    EXPECT_THAT(inputEvents(), ElementsAre("handleMouseWheelEvent 0 false 0 50 60 50 60 -1",
                                           "handleMouseWheelEvent 0 false 0 50 60 50 60 1"));
}

} // namespace
} // namespace jni_test
