// x11windowing's windows in a real JVM on a private Xvfb: the properties of titled windows (read back
// with xprop and an XCB connection of the test's own), the window-manager messages of state changes and
// moves, the answer to pings, and the window events that reach the Java handles.
#include "jni/test/X11TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <xcb/xfixes.h>

namespace jni_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Gives an id in the form xprop prints, lower-case and without leading zeros, so the result can
// also be compared with its output. The longest text, "0x" and eight digits plus the null, takes
// 11 of the 16 characters.
std::string hex(uint32_t window) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", window);
    return text;
}

// Gives each test its own X server, JVM and observer. The observer is declared last and so
// destroyed first, which disconnects it while the server it talks to is still running.
struct WindowsTest : testing::Test {
    X11Jvm jvm;
    std::optional<XcbObserver> x;

    // The observer connects only once the loop runs, so messages sent to the root window before
    // that are not recorded.
    void SetUp() override {
        jvm.openAndRun("QuendaStudio");
        x.emplace(jvm.display());
    }

    std::string xprop(uint32_t window, std::string const& property) {
        return jvm.run({"/usr/bin/xprop", "-id", hex(window), property});
    }

    // Copies all five data words, so a comparison also covers the trailing words a sender should
    // leave at zero.
    std::vector<uint32_t> words(XcbObserver::Message const& m) { return {m.data, m.data + 5}; }
};

TEST_F(WindowsTest, TitledWindowCarriesClassProtocolsXdndAndGravity) {
    uint32_t window = jvm.createWindow("titled main 10 20 300 200 false false");
    EXPECT_EQ(xprop(window, "WM_CLASS"), "WM_CLASS(STRING) = \"\", \"QuendaStudio\"\n");
    // WM_CLASS holds the instance name, a null and the class name. The instance is empty here, so
    // the 13 bytes are one null and the twelve letters of QuendaStudio; the explicit length keeps
    // the string from ending at that null.
    EXPECT_EQ(x->property8(window, "WM_CLASS"), std::string("\0QuendaStudio", 13));
    EXPECT_EQ(xprop(window, "WM_PROTOCOLS"), "WM_PROTOCOLS(ATOM): protocols  WM_DELETE_WINDOW, _NET_WM_PING\n");
    EXPECT_THAT(x->property32(window, "XdndAware"), ElementsAre(5));
    EXPECT_THAT(xprop(window, "WM_NORMAL_HINTS"), HasSubstr("window gravity: SouthWest"));
    EXPECT_THAT(xprop(window, "WM_NORMAL_HINTS"), HasSubstr("user specified location: 10, 20"));
    EXPECT_THAT(xprop(window, "WM_NORMAL_HINTS"), HasSubstr("user specified size: 300 by 200"));
    // The process id differs from run to run, so only its presence and a value other than zero are
    // checked.
    EXPECT_THAT(x->property32(window, "_NET_WM_PID"), ElementsAre(Not(0u)));
    // property32 returns an empty list for a property that is not set, so these two checks show
    // that a decorated window without an owner gets neither property.
    EXPECT_THAT(x->property32(window, "_MOTIF_WM_HINTS"), IsEmpty());
    EXPECT_THAT(x->property32(window, "WM_TRANSIENT_FOR"), IsEmpty());
}

TEST_F(WindowsTest, UndecoratedWindowWithOwnerCarriesMotifHintsAndTransientFor) {
    uint32_t owner = jvm.createWindow("titled owner 0 0 300 200 false false");
    uint32_t dialog = jvm.createWindow("titled dialog 50 50 100 100 false true owner");
    // In the Motif hints the first word says which fields count, and 2 selects the decorations
    // field. That field is the third word, and 0 there asks for no decorations.
    EXPECT_THAT(x->property32(dialog, "_MOTIF_WM_HINTS"), ElementsAre(2, 0, 0, 0, 0));
    EXPECT_THAT(x->property32(dialog, "WM_TRANSIENT_FOR"), ElementsAre(owner));
    EXPECT_EQ(xprop(dialog, "WM_TRANSIENT_FOR"), "WM_TRANSIENT_FOR(WINDOW): window id # " + hex(owner) + "\n");
}

// An override-redirect window is placed and mapped without the window manager, so the properties
// meant for the manager are expected to be absent.
TEST_F(WindowsTest, PopupWindowIsOverrideRedirectWithoutWindowManagerProperties) {
    uint32_t popup = jvm.createWindow("popup menu 40 50 120 80 false");
    std::string info = jvm.run({"/usr/bin/xwininfo", "-id", hex(popup)});
    EXPECT_THAT(info, HasSubstr("Override Redirect State: yes"));
    EXPECT_THAT(info, HasSubstr("Width: 120"));
    EXPECT_EQ(x->property8(popup, "WM_CLASS"), std::nullopt);
    jvm.command("show menu");
    EXPECT_EQ(jvm.next("event menu handleWindowShownEvent"), "event menu handleWindowShownEvent");
}

// The title has spaces and characters outside ASCII. It is read as raw bytes through the observer,
// so the UTF-8 is compared exactly, without xprop's formatting in between.
TEST_F(WindowsTest, TitleAndSizeHintsAreWritten) {
    uint32_t window = jvm.createWindow("titled main 0 0 300 200 false false");
    jvm.command("title main Überblick ♪ 2");
    jvm.command("sizeHints main 100 80 900 700");
    EXPECT_EQ(x->property8(window, "WM_NAME"), "Überblick ♪ 2");
    std::string hints = xprop(window, "WM_NORMAL_HINTS");
    EXPECT_THAT(hints, HasSubstr("program specified minimum size: 100 by 80"));
    EXPECT_THAT(hints, HasSubstr("program specified maximum size: 900 by 700"));
    // Writing the size limits replaces the whole hints property, so the gravity given at creation
    // has to be written again with them.
    EXPECT_THAT(hints, HasSubstr("window gravity: SouthWest"));
}

TEST_F(WindowsTest, StateChangesSendTheWindowManagerMessages) {
    uint32_t window = jvm.createWindow("titled main 0 0 300 200 false false");
    xcb_atom_t horz = x->atom("_NET_WM_STATE_MAXIMIZED_HORZ"), vert = x->atom("_NET_WM_STATE_MAXIMIZED_VERT"),
               full = x->atom("_NET_WM_STATE_FULLSCREEN");
    struct Case {
        int previous, next;
        std::vector<std::string> types;
        std::vector<std::vector<uint32_t>> data;
    };
    // In _NET_WM_STATE messages the first word is 0 to remove and 1 to add, the next two are the
    // states, and the fourth, 1, names an ordinary application as the source. So 0 to 1 adds both
    // maximized states and then removes fullscreen. The MapNotify row has to come first: the
    // window is still unmapped there, and mapping a mapped window produces no event.
    std::vector<Case> const cases{
        {2, 0, {"_NET_WM_STATE", "_NET_WM_STATE", "MapNotify"}, {{0, horz, vert, 1, 0}, {0, full, 0, 1, 0}, {0, 0, 0, 0, 0}}},
        {0, 2, {"WM_CHANGE_STATE"}, {{3, 0, 0, 0, 0}}},
        {0, 1, {"_NET_WM_STATE", "_NET_WM_STATE"}, {{1, horz, vert, 1, 0}, {0, full, 0, 1, 0}}},
        {1, 3, {"_NET_WM_STATE", "_NET_WM_STATE"}, {{1, full, 0, 1, 0}, {0, horz, vert, 1, 0}}},
        {0, 5, {}, {}},
    };
    for (Case const& c : cases) {
        jvm.command("state main " + std::to_string(c.previous) + " " + std::to_string(c.next));
        // The sentinel marks the end of this case's messages, so the case that expects none can be
        // checked without waiting for a timeout.
        x->sendToRoot("QUENDA_TEST_SENTINEL");
        std::vector<XcbObserver::Message> messages = x->messagesUntil("QUENDA_TEST_SENTINEL");
        // A mismatch has to end the test here, because the loop below indexes the expected lists
        // by the number of messages received.
        ASSERT_EQ(messages.size(), c.types.size()) << c.previous << " to " << c.next;
        for (size_t i = 0; i < messages.size(); ++i) {
            EXPECT_EQ(messages[i].type, c.types[i]);
            EXPECT_EQ(messages[i].window, window);
            EXPECT_EQ(words(messages[i]), c.data[i]) << c.previous << " to " << c.next << ", message " << i;
        }
    }
}

TEST_F(WindowsTest, WindowManagerMoveAndResizeSendTheButtonLessOne) {
    uint32_t window = jvm.createWindow("titled main 0 0 300 200 false false");
    jvm.command("wmMove main 1 400 300");
    XcbObserver::Message m = x->nextMessage("_NET_WM_MOVERESIZE");
    EXPECT_EQ(m.window, window);
    // The words are the root position, the direction, the button and a zero. Direction 8 means a
    // move, and button 1 is sent as 0.
    EXPECT_THAT(words(m), ElementsAre(400, 300, 8, 0, 0));
    // A resize from the bottom-right corner (direction 4) with the middle button.
    jvm.command("wmResize main 2 500 350 4");
    EXPECT_THAT(words(x->nextMessage("_NET_WM_MOVERESIZE")), ElementsAre(500, 350, 4, 1, 0));
}

TEST_F(WindowsTest, PingIsAnsweredToTheRootWindow) {
    uint32_t window = jvm.createWindow("titled main 0 0 300 200 false false");
    // With an empty event mask the server delivers the message to the client that created the
    // window, here the probe. The observer does not receive its own ping, so the next WM_PROTOCOLS
    // message it sees is the answer.
    x->sendMessage(window, window, "WM_PROTOCOLS", {x->atom("_NET_WM_PING"), 4242, window}, 0);
    XcbObserver::Message m = x->nextMessage("WM_PROTOCOLS");
    // The ping protocol wants the same message back with only the window replaced by the root; the
    // pinged window stays in the third word.
    EXPECT_EQ(m.window, x->root());
    EXPECT_THAT(words(m), ElementsAre(x->atom("_NET_WM_PING"), 4242, window, 0, 0));
}

TEST_F(WindowsTest, WindowEventsReachTheHandle) {
    uint32_t window = jvm.createWindow("titled main 0 0 300 200 false false");
    jvm.command("show main");
    EXPECT_EQ(jvm.next("event main handleWindowShownEvent"), "event main handleWindowShownEvent");
    jvm.command("resize main 320 240");
    // The prefix leaves out the size, so the first resize reported after the window was shown must
    // already be 320 by 240.
    EXPECT_EQ(jvm.next("event main handleWindowResizedEvent"), "event main handleWindowResizedEvent 320 240");
    jvm.command("move main 33 44");
    // Here the prefix includes the x position, so that moves reported for other positions are
    // skipped.
    EXPECT_EQ(jvm.next("event main handleWindowMovedEvent 33"), "event main handleWindowMovedEvent 33 44");
    x->sendMessage(window, window, "WM_PROTOCOLS", {x->atom("WM_DELETE_WINDOW"), 0}, 0);
    EXPECT_EQ(jvm.next("event main handleWindowCloseRequestEvent"), "event main handleWindowCloseRequestEvent");

    // The window manager's states, as property changes on the window.
    struct Case {
        std::string property;
        std::vector<std::string> atoms;
        uint32_t value;
        std::string event;
    };
    // Maximized needs both directions, so the vertical state alone counts as normal, and
    // fullscreen wins over a maximized state beside it. For WM_STATE, 3 is iconic, 0 withdrawn and
    // 1 normal.
    std::vector<Case> const cases{
        {"_NET_WM_STATE", {"_NET_WM_STATE_MAXIMIZED_VERT"}, 0, "handleWindowInNormalStateEvent"},
        {"_NET_WM_STATE", {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}, 0, "handleWindowMaximizedEvent"},
        {"_NET_WM_STATE", {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_FULLSCREEN"}, 0, "handleWindowMadeFullscreenEvent"},
        {"_NET_WM_STATE", {}, 0, "handleWindowInNormalStateEvent"},
        {"WM_STATE", {}, 3, "handleWindowMinimizedEvent"},
        {"WM_STATE", {}, 0, "handleWindowHiddenEvent"},
        {"WM_STATE", {}, 1, "handleWindowShownEvent"},
    };
    for (Case const& c : cases) {
        std::vector<uint32_t> values;
        // WM_STATE consists of the state and an icon window, 0 for none. Its rows name no atoms,
        // so the loop below adds nothing to these two values.
        if (c.property == "WM_STATE")
            values = {c.value, 0};
        for (std::string const& name : c.atoms)
            values.push_back(x->atom(name));
        xcb_change_property(x->connection(), XCB_PROP_MODE_REPLACE, window, x->atom(c.property),
                            c.property == "WM_STATE" ? x->atom("WM_STATE") : uint32_t(XCB_ATOM_ATOM), 32, uint32_t(values.size()),
                            values.data());
        // XCB buffers requests, and the next step waits for the JVM and not for an X reply, so
        // without this the change could stay unsent.
        xcb_flush(x->connection());
        jvm.linesUntil("event main " + c.event);
    }
}

// The cursor the server shows now: width, height, hot spot and pixels.
struct CursorImage {
    int width = 0, height = 0, hotX = 0, hotY = 0;
    // One 32-bit ARGB value per pixel, row by row, with the colours premultiplied by alpha.
    std::vector<uint32_t> pixels;
};

// Reads whichever cursor the pointer shows at the moment, so the pointer has to be over the window
// under test. Without a reply the image stays empty.
CursorImage currentCursor(xcb_connection_t* connection) {
    // XFixes requires a client to announce its version before it makes other requests; the answer
    // itself is not needed.
    free(xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 4, 0), nullptr));
    CursorImage image;
    xcb_xfixes_get_cursor_image_reply_t* reply =
        xcb_xfixes_get_cursor_image_reply(connection, xcb_xfixes_get_cursor_image(connection), nullptr);
    if (reply) {
        image = {reply->width, reply->height, reply->xhot, reply->yhot, {}};
        uint32_t* data = xcb_xfixes_get_cursor_image_cursor_image(reply);
        image.pixels.assign(data, data + xcb_xfixes_get_cursor_image_cursor_image_length(reply));
        free(reply);
    }
    return image;
}

TEST_F(WindowsTest, RegisteredAndInvisibleCursorsAreShownOverTheWindow) {
    quenda_test::TemporaryDirectory files;
    std::string png = files.file("red.png");
    // A 2 by 2 opaque red RGBA image, written by python3's zlib.
    std::string script = "import zlib,struct,sys\n"
                         "raw=b''.join(b'\\0'+b'\\xff\\x00\\x00\\xff'*2 for _ in range(2))\n"
                         "c=lambda t,d: struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d))\n"
                         "open(sys.argv[1],'wb').write(b'\\x89PNG\\r\\n\\x1a\\n'+c(b'IHDR',struct.pack('>IIBBBBB',2,2,8,6,0,0,0))"
                         "+c(b'IDAT',zlib.compress(raw))+c(b'IEND',b''))\n";
    ASSERT_TRUE(quenda_test::runProgram({"/usr/bin/python3", "-c", script, png}, "/").exitedWith(0));
    jvm.createWindow("titled main 0 0 300 200 false false");
    jvm.command("show main");
    jvm.next("event main handleWindowShownEvent");
    // The window covers 300 by 200 from the origin, so this point lies inside it.
    jvm.run({"/usr/bin/xdotool", "mousemove", "100", "100"});
    jvm.command("registerCursor 5 " + png + " 1 0");
    jvm.command("cursor main 5");
    CursorImage red = currentCursor(x->connection());
    EXPECT_EQ(red.width, 2);
    EXPECT_EQ(red.height, 2);
    EXPECT_EQ(red.hotX, 1);
    EXPECT_EQ(red.hotY, 0);
    // Two by two pixels, each with alpha 0xFF and red 0xFF.
    EXPECT_EQ(red.pixels, std::vector<uint32_t>(4, 0xFFFF0000u));
    jvm.command("cursor main 2");
    jvm.command("cursor main 600");
    CursorImage invisible = currentCursor(x->connection());
    // Style 600 is never registered by this test, yet it shows an image of its own: 8 by 8, which
    // makes 64 fully transparent pixels.
    EXPECT_EQ(invisible.width, 8);
    EXPECT_EQ(invisible.pixels, std::vector<uint32_t>(64, 0u));
}

// An ignored call leaves nothing to look at, so the proof is that each command is still answered
// and the loop still delivers the shown event.
TEST_F(WindowsTest, CursorStylesOutsideTheTableAreIgnored) {
    jvm.createWindow("titled main 0 0 300 200 false false");
    jvm.command("registerCursor 700 /nonexistent.png 0 0");
    jvm.command("registerCursor -3 /nonexistent.png 0 0");
    jvm.command("cursor main 512");
    jvm.command("cursor main -1");
    jvm.command("cursor main 2");
    jvm.command("show main");
    EXPECT_EQ(jvm.next("event main handleWindowShownEvent"), "event main handleWindowShownEvent");
}

} // namespace
} // namespace jni_test
