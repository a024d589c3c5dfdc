// x11windowing's clipboard and drag and drop in a real JVM on a private Xvfb: pastes into xclip, reads
// from xclip (large, queued, refused), losing the clipboard to another program, and drags between our
// own windows and onto the bare root window.
#include "jni/test/X11TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace jni_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The checksum the probe's stream reports: checksum * 31 + byte over the bytes in order (Java's long).
int64_t checksumOf(std::string const& bytes) {
    // Unsigned arithmetic wraps modulo 2^64 just as Java's long does, while signed overflow would
    // be undefined in C++. Bytes are taken as 0 to 255, since a signed char would subtract for
    // non-ASCII bytes. The single byte "x" gives 0 * 31 + 120 = 120.
    uint64_t checksum = 0;
    for (unsigned char b : bytes)
        checksum = checksum * 31 + b;
    // Read as signed, so that a sum with the top bit set prints as the same negative number as in
    // Java.
    return int64_t(checksum);
}

// The probe's pattern data.
std::string pattern(size_t size) {
    std::string bytes(size, '\0');
    // i * 7 alone would repeat every 26 bytes. The i / 251 term shifts the sequence by one letter
    // after each 251 bytes: at i = 251 it gives (1757 + 1) % 26 = 16, 'q', instead of 'p'. Lost or
    // swapped blocks are thus likely to show up in the comparison.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char('a' + (i * 7 + i / 251) % 26);
    return bytes;
}

// The probe JVM is one clipboard party and xclip, started on the same private display, is the
// other. Commands to the probe are answered by lines that the tests wait for by prefix; xclip's
// own output and exit status show the other side.
struct ClipboardTest : testing::Test {
    X11Jvm jvm;
    quenda_test::TemporaryDirectory files;

    void SetUp() override { jvm.openAndRun(); }

    std::string xclipOut(std::string const& target) {
        return jvm.run({"/usr/bin/xclip", "-o", "-selection", "clipboard", "-t", target});
    }

    // xclip owning the clipboard with `data` as `target`, until the test ends.
    std::unique_ptr<BackgroundProgram> xclipIn(std::string const& target, std::string const& data) {
        // Each call gets its own file (in-0, in-1, ...), so a second owner doesn't overwrite the
        // data of the first.
        std::string file = files.file("in-" + std::to_string(mServed++));
        quenda_test::writeWholeFile(file, data);
        // -quiet keeps xclip in the foreground, so the program object stands for the process that
        // owns the selection and not for a parent that has already forked and exited.
        auto program = std::make_unique<BackgroundProgram>(
            std::vector<std::string>{"/usr/bin/xclip", "-quiet", "-i", "-selection", "clipboard", "-t", target}, jvm.display(),
            file);
        // xclip owns the selection once it answers a paste.
        for (int i = 0; i < 200; ++i) {
            // Another xclip asks for the data until it matches, which paces the loop by program
            // starts instead of sleeps. After 200 tries the owner is returned without an error,
            // and the calling test has to notice through its own expectations.
            if (jvm.runResult({"/usr/bin/xclip", "-o", "-selection", "clipboard", "-t", target}).out == data)
                break;
        }
        return program;
    }

    int mServed = 0;
};

TEST_F(ClipboardTest, PasteIntoAnotherProgramGetsTargetsAndData) {
    // The arguments alternate between type and value: two types are offered here, and TARGETS must
    // list them in that order after TARGETS and MULTIPLE.
    jvm.command("offer UTF8_STRING grüße text/x-quenda clip");
    EXPECT_EQ(xclipOut("TARGETS"), "TARGETS\nMULTIPLE\nUTF8_STRING\ntext/x-quenda\n");
    EXPECT_EQ(xclipOut("UTF8_STRING"), "grüße");
    EXPECT_EQ(xclipOut("text/x-quenda"), "clip");
    // MULTIPLE is advertised, but a request for it has to bring a property listing target pairs. A
    // plain request for that type is expected to fail with no output. runResult is used because
    // the exit status matters here.
    quenda_test::ChildResult multiple = jvm.runResult({"/usr/bin/xclip", "-o", "-selection", "clipboard", "-t", "MULTIPLE"});
    EXPECT_FALSE(multiple.exitedWith(0));
    EXPECT_EQ(multiple.out, "");
    quenda_test::ChildResult absent = jvm.runResult({"/usr/bin/xclip", "-o", "-selection", "clipboard", "-t", "image/png"});
    EXPECT_FALSE(absent.exitedWith(0));
}

TEST_F(ClipboardTest, DataLargerThanOneRequestGoesOutIncrementally) {
    jvm.command("offerPattern application/x-big 17000000");
    // The probe prints the size and checksum of what it offers, and the test builds the same line
    // from the bytes xclip received, so the 17000000 bytes needn't be generated a second time
    // here.
    std::string expected = jvm.next("pattern ");
    std::string data = xclipOut("application/x-big");
    EXPECT_EQ("pattern " + std::to_string(data.size()) + " " + std::to_string(checksumOf(data)), expected);
    EXPECT_EQ(data.size(), 17000000u);
    // The connection is still good.
    EXPECT_EQ(xclipOut("TARGETS"), "TARGETS\nMULTIPLE\napplication/x-big\n");
}

TEST_F(ClipboardTest, ReadsArriveWholeAndInTheOrderQueued) {
    std::string big = pattern(200 * 1024);
    auto owner = xclipIn("text/x-big", big);
    // xclip answers every type but TARGETS with its data.
    jvm.command("read text/x-big");
    // Sent without waiting for the first answer, so both reads are outstanding together. The data
    // is the same for both, so the type name in each answer is what proves the order.
    jvm.command("read text/x-second");
    // The size is 200 * 1024 = 204800. An answer for data this large has only length and checksum,
    // while short data is followed by its text, as in "1 120 x".
    std::string const whole = " 204800 " + std::to_string(checksumOf(big));
    EXPECT_EQ(jvm.next("read "), "read text/x-big" + whole);
    EXPECT_EQ(jvm.next("read "), "read text/x-second" + whole);
}

TEST_F(ClipboardTest, AReadOfATypeTheOwnerRefusesClosesWithoutData) {
    jvm.command("offer UTF8_STRING x");
    // The probe reads from itself as owner, and image/png isn't offered. The refused read must
    // still finish, with length 0, checksum 0 and an empty text (hence the trailing space), or the
    // two reads queued behind it would never be answered.
    jvm.command("read image/png");
    jvm.command("read UTF8_STRING");
    jvm.command("read UTF8_STRING");
    EXPECT_EQ(jvm.next("read "), "read image/png 0 0 ");
    EXPECT_EQ(jvm.next("read "), "read UTF8_STRING 1 120 x");
    EXPECT_EQ(jvm.next("read "), "read UTF8_STRING 1 120 x");
}

TEST_F(ClipboardTest, AnotherProgramTakingTheClipboardClearsItAndTellsItsTypes) {
    jvm.command("offer UTF8_STRING ours");
    auto owner = xclipIn("text/x-theirs", "theirs");
    // Waiting for the clear first means that the updates read below come after the loss of the
    // clipboard.
    jvm.linesUntil("display clearClipboard");
    // An answer about our own types, asked for when the loop started, may still come first.
    std::string update = jvm.next("display updateClipboardContents");
    if (update.find("text/x-theirs") == std::string::npos)
        update = jvm.next("display updateClipboardContents");
    EXPECT_THAT(update, HasSubstr("text/x-theirs"));
}

// SetUp leaves a drag already running: the pointer is at (50, 50) in the source window with button
// 1 held down. A test only has to move, press keys or release. The pointer is driven by xdotool,
// and the observer's own X connection plays window manager or foreign application.
struct DragTest : testing::Test {
    X11Jvm jvm;
    // Optional because the display isn't available to connect to until the JVM fixture is running.
    // Declared after jvm, it is destroyed before it.
    std::optional<XcbObserver> x;
    uint32_t source = 0, target = 0;

    void SetUp() override {
        jvm.openAndRun();
        x.emplace(jvm.display());
        // The source covers x 0 to 199 and the target 300 to 499, both y 0 to 199. So (350, 50) is
        // over the target, and x = 650 or 900 is over neither.
        source = jvm.createWindow("titled source 0 0 200 200 false false");
        target = jvm.createWindow("titled target 300 0 200 200 false false");
        for (std::string name : {"source", "target"}) {
            jvm.command("show " + name);
            jvm.next("event " + name + " handleWindowShownEvent");
        }
        // The test plays the window manager: managed windows carry WM_STATE.
        for (uint32_t window : {source, target}) {
            // WM_STATE holds the state and the icon window: 1 is NormalState, 0 is no icon.
            uint32_t const normal[2] = {1, 0};
            xcb_change_property(x->connection(), XCB_PROP_MODE_REPLACE, window, x->atom("WM_STATE"), x->atom("WM_STATE"), 32, 2,
                                normal);
        }
        // xcb only buffers requests. Without the flush, the pointer events from xdotool's separate
        // connection could reach the server before the property changes.
        xcb_flush(x->connection());
        jvm.command("activate source");
        jvm.next("event source handleWindowActivatedEvent");
        xdotool({"mousemove", "50", "50", "mousedown", "1"});
        // The press must have been reported before the drag is asked for, since the drag continues
        // from that held button.
        jvm.next("event source handleMouseButtonPressedEvent");
        jvm.command("drag text/plain");
    }

    void xdotool(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "/usr/bin/xdotool");
        jvm.run(arguments);
    }

    // The drag callbacks up to `last`, without time stamps.
    std::vector<std::string> dragEventsUntil(std::string const& last) {
        std::vector<std::string> lines = jvm.linesUntil(last);
        // linesUntil leaves out the line it stops at, so the end marker is added back in the form
        // the caller gave.
        lines.push_back(last);
        std::vector<std::string> events;
        for (std::string const& line : lines) {
            if (line.find("Drag") == std::string::npos && line.find("Drop") == std::string::npos &&
                line.find("dropped") == std::string::npos)
                continue;
            std::string text = line;
            size_t method = text.find("handle");
            // Cuts the first argument after the method name: "event target
            // handleInternalDragOverEvent 812 0 false 1 350 50 3" becomes "event target
            // handleInternalDragOverEvent 0 false 1 350 50 3". If it is the only argument, the
            // text is cut to its end. Exit callbacks and lines without arguments stay whole.
            if (method != std::string::npos && text.find(' ', method) != std::string::npos &&
                text.find("Exit") == std::string::npos) {
                size_t time = text.find(' ', method);
                size_t end = text.find(' ', time + 1);
                text.erase(time, end == std::string::npos ? std::string::npos : end - time);
            }
            events.push_back(text);
        }
        return events;
    }
};

TEST_F(DragTest, DragOntoOurOwnWindowIsReportedWithoutXdnd) {
    xdotool({"mousemove", "350", "50"});
    // Ctrl changes the drag without a pointer move: the first field goes from 0 to 2 and the last
    // from 3 to 2, and both return on release. Each change is reported as another drag-over.
    xdotool({"keydown", "ctrl"});
    xdotool({"keyup", "ctrl"});
    xdotool({"mouseup", "1"});
    EXPECT_THAT(dragEventsUntil("event target handleInternalDropEvent"),
                ElementsAre("event target handleInternalDragEnterEvent 0 false 1 350 50",
                            "event target handleInternalDragOverEvent 0 false 1 350 50 3",
                            "event target handleInternalDragOverEvent 2 false 1 350 50 2",
                            "event target handleInternalDragOverEvent 0 false 1 350 50 3",
                            "event target handleInternalDropEvent"));
    // Answers the drop as the Java side would. The second number is the foreign source window in a
    // drag from another application; it is 0 here because the drag is our own. The test then waits
    // for the drag to end.
    jvm.command("droppedInternally " + std::to_string(target) + " 0 3");
    std::vector<std::string> rest = dragEventsUntil("display stopDragAndDrop");
    for (std::string const& line : jvm.skipped())
        EXPECT_EQ(line.find("External"), std::string::npos) << line;
    EXPECT_THAT(rest.back(), "display stopDragAndDrop");
}

TEST_F(DragTest, AltDuringADragIsModifierEightAndRightAltSixteen) {
    xdotool({"mousemove", "350", "50"});
    xdotool({"keydown", "Alt_L"});
    xdotool({"keyup", "Alt_L"});
    xdotool({"keydown", "Alt_R"});
    xdotool({"keyup", "Alt_R"});
    xdotool({"mouseup", "1"});
    std::vector<std::string> events = dragEventsUntil("event target handleInternalDropEvent");
    // Enter, the first over, left Alt down and up, at least one event for right Alt, and the drop
    // make six; the indexing below relies on that.
    ASSERT_GE(events.size(), 6u);
    EXPECT_EQ(events[2], "event target handleInternalDragOverEvent 8 false 1 350 50 3");
    EXPECT_EQ(events[3], "event target handleInternalDragOverEvent 0 false 1 350 50 3");
    // xdotool's right Alt may pass through more than one state change; 16 must show, and its release
    // must end it.
    EXPECT_THAT(std::vector<std::string>(events.begin() + 4, events.end()),
                testing::Contains("event target handleInternalDragOverEvent 16 false 1 350 50 3"));
    EXPECT_EQ(events[events.size() - 2], "event target handleInternalDragOverEvent 0 false 1 350 50 3");
}

TEST_F(DragTest, EscapeCancelsTheDrag) {
    xdotool({"mousemove", "350", "50"});
    // The mouse button is still held, so the end of the drag comes from the key alone.
    xdotool({"key", "Escape"});
    std::vector<std::string> events = jvm.linesUntil("display stopDragAndDrop");
    EXPECT_THAT(events, testing::Contains("event target handleInternalDragExitEvent"));
    EXPECT_THAT(events, testing::Contains("display dragAndDropCancelled"));
}

TEST_F(DragTest, DragOntoAnotherApplicationSpeaksXdnd) {
    uint32_t const wmNormal = 1;
    // The foreign window covers x 600 to 799 and announces XDND version 5, so the pointer at (650,
    // 50) is over a window that takes part in the protocol.
    xcb_window_t other = x->createWindow(600, 0, 200, 200, {{"WM_STATE", {wmNormal, 0}}, {"XdndAware", {5}}});
    xdotool({"mousemove", "650", "50"});
    // Returns what came before the position message, which itself is fetched with lastMessage. The
    // last of those has to be XdndEnter, as the protocol wants it before any position.
    std::vector<XcbObserver::Message> enter = x->messagesUntil("XdndPosition");
    XcbObserver::Message position = x->lastMessage();
    ASSERT_FALSE(enter.empty());
    XcbObserver::Message const& e = enter.back();
    EXPECT_EQ(e.type, "XdndEnter");
    EXPECT_EQ(e.window, other);
    // The sender names its own source window, which need not be the visible source window. The
    // replies below have to go to it.
    uint32_t const hidden = e.data[0];
    // The version sits in the top byte, giving 0x05000000. Bit 0 is clear because the single type
    // fits into the three slots of the message.
    EXPECT_EQ(e.data[1], 5u << 24);
    EXPECT_EQ(x->atomName(e.data[2]), "text/plain");
    EXPECT_EQ(e.data[3], 0u);
    // The root position is packed as x in the high and y in the low 16 bits: (650, 50) is
    // 0x028A0032.
    EXPECT_THAT(std::vector<uint32_t>(position.data, position.data + 5),
                ElementsAre(hidden, 0, (650u << 16) | 50u, 0, x->atom("XdndActionCopy")));
    // The 1 accepts the drop. It is sent before the button goes up because an XDND source drops
    // only on a target that has accepted.
    x->sendMessage(hidden, hidden, "XdndStatus", {other, 1, 0, 0, x->atom("XdndActionCopy")}, 0);
    xdotool({"mouseup", "1"});
    XcbObserver::Message drop = x->nextMessage("XdndDrop");
    EXPECT_EQ(drop.data[0], hidden);
    // Reports an accepted drop with the copy action, which the probe then shows as action 2.
    x->sendMessage(hidden, hidden, "XdndFinished", {other, 1, x->atom("XdndActionCopy"), 0, 0}, 0);
    std::vector<std::string> events = jvm.linesUntil("display stopDragAndDrop");
    EXPECT_EQ(events.back(), "display droppedExternally 2");
}

TEST_F(DragTest, DropOnTheBareRootIsADropOutsideWithNoAction) {
    // (900, 900) is on the 1280 by 1024 screen but over none of the windows, so no target can
    // accept and the reported action is 0.
    xdotool({"mousemove", "900", "900"});
    xdotool({"mouseup", "1"});
    std::vector<std::string> events = jvm.linesUntil("display stopDragAndDrop");
    EXPECT_THAT(events.back(), "display droppedExternally 0");
}

TEST_F(ClipboardTest, DragFromAnotherApplicationReachesTheHandleAndIsAnswered) {
    // The roles are reversed here: the observer is the drag source and our window the target. The
    // test uses ClipboardTest because DragTest would already have a drag of our own running.
    XcbObserver x(jvm.display());
    uint32_t window = jvm.createWindow("titled main 0 0 200 200 false false");
    xcb_window_t source = x.createWindow(600, 0, 50, 50, {});
    std::vector<std::string> types{"text/plain", "text/uri-list", "image/png", "application/x-a", "application/x-b"};
    std::vector<uint32_t> typeAtoms;
    for (std::string const& type : types)
        typeAtoms.push_back(x.atom(type));
    // Has to be in place before XdndEnter is sent, because our side looks up the property when it
    // handles that message.
    x.setProperty32(source, "XdndTypeList", XCB_ATOM_ATOM, typeAtoms);
    // Bit 0 says there are more than three types: the message carries three, and the full list of
    // five comes from XdndTypeList.
    x.sendMessage(window, window, "XdndEnter", {source, (5u << 24) | 1u, typeAtoms[0], typeAtoms[1], typeAtoms[2]}, 0);
    EXPECT_EQ(jvm.next("event main handleExternalDragEnterEvent"),
              "event main handleExternalDragEnterEvent text/plain,text/uri-list,image/png,application/x-a,application/x-b");
    x.sendMessage(window, window, "XdndPosition", {source, 0, (10u << 16) | 20u, 0, x.atom("XdndActionMove")}, 0);
    EXPECT_EQ(jvm.next("event main handleExternalDragOverEvent"),
              "event main handleExternalDragOverEvent 0 10 20 " + std::to_string(source) + " 3");
    x.sendMessage(window, window, "XdndLeave", {source, 0, 0, 0, 0}, 0);
    EXPECT_EQ(jvm.next("event main handleExternalDragExitEvent"), "event main handleExternalDragExitEvent");
    // A second drag after the leave. Bit 0 is clear now, so only the type in the message counts,
    // although the source still has the list of five.
    x.sendMessage(window, window, "XdndEnter", {source, 5u << 24, typeAtoms[0], 0, 0}, 0);
    EXPECT_EQ(jvm.next("event main handleExternalDragEnterEvent"), "event main handleExternalDragEnterEvent text/plain");
    // The Java side's choice, action 2, has to go back to the source as an accepting XdndStatus
    // with XdndActionCopy.
    jvm.command("dropAction " + std::to_string(window) + " " + std::to_string(source) + " 2");
    XcbObserver::Message status = x.nextMessage("XdndStatus");
    EXPECT_EQ(status.window, source);
    EXPECT_THAT(std::vector<uint32_t>(status.data, status.data + 5), ElementsAre(window, 1, 0, 0, x.atom("XdndActionCopy")));
    x.sendMessage(window, window, "XdndDrop", {source, 0, 0, 0, 0}, 0);
    EXPECT_EQ(jvm.next("event main handleExternalDropEvent"), "event main handleExternalDropEvent " + std::to_string(source));
    // XdndFinished goes out as the answer to this command, with the accepted flag and the action.
    // The source waits for it to end the drag.
    jvm.command("droppedInternally " + std::to_string(window) + " " + std::to_string(source) + " 2");
    XcbObserver::Message finished = x.nextMessage("XdndFinished");
    EXPECT_THAT(std::vector<uint32_t>(finished.data, finished.data + 5), ElementsAre(window, 1, x.atom("XdndActionCopy"), 0, 0));
}

} // namespace
} // namespace jni_test
