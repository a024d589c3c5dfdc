// Plug-in editor windows on a real X server (Xvfb): properties read with xprop, moves and sizes made with
// xdotool, the embedding of the plug-in's own window (made on a connection of its own, as a plug-in's
// toolkit would), centring, hiding and showing, and a plug-in that never embeds.
#include "src/main/cpp/plugin/XcbPluginWindow.h"
#include "src/main/cpp/plugin/test/PluginHostTestSupport.h"
#include "src/main/cpp/plugin/test/TestPluginInstance.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using base::core::SmartPtr;
using base::core::String;
using plugin_host_test::RecordingProxyHandler;
using plugin_host_test::TestPluginInstance;
using Texts = std::vector<std::string>;

namespace {

std::string run(std::string const& command) {
    FILE* child = popen((command + " 2>&1").c_str(), "r");
    if (child == nullptr)
        return "popen failed";
    std::string output;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, child) != nullptr)
        output += buffer;
    pclose(child);
    return output;
}

std::string hexId(uint32_t window) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", window);
    return text;
}

// The plug-in's side: its own connection, on which it makes its view inside the host's window and
// receives what the host sends to that view.
class PluginSide {
public:
    PluginSide() : mConnection(xcb_connect(nullptr, nullptr)) {}
    ~PluginSide() { xcb_disconnect(mConnection); }

    void embedInto(uint32_t parent, int width, int height) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(mConnection)).data;
        child = xcb_generate_id(mConnection);
        xcb_create_window(mConnection, XCB_COPY_FROM_PARENT, child, parent, 5, 7, static_cast<uint16_t>(width),
                          static_cast<uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0,
                          nullptr);
        xcb_map_window(mConnection, child);
        free(xcb_get_input_focus_reply(mConnection, xcb_get_input_focus(mConnection), nullptr));
    }

    // The data words 1 of the client messages of that type that have arrived.
    std::vector<uint32_t> messages(xcb_atom_t type) {
        free(xcb_get_input_focus_reply(mConnection, xcb_get_input_focus(mConnection), nullptr));
        std::vector<uint32_t> result;
        while (xcb_generic_event_t* event = xcb_poll_for_event(mConnection)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                if (message->type == type && message->window == child)
                    result.push_back(message->data.data32[1]);
            }
            free(event);
        }
        return result;
    }

    std::pair<int, int> childPosition() {
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(mConnection, xcb_get_geometry(mConnection, child), nullptr);
        std::pair<int, int> position{geometry->x, geometry->y};
        free(geometry);
        return position;
    }

    uint32_t child = 0;

private:
    xcb_connection_t* mConnection;
};

class PluginWindowTest : public plugin_host_test::XServerTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(serverStarted) << "Xvfb did not come up";
        host = new PluginHost(false);
        handler = new RecordingProxyHandler;
        instance = new TestPluginInstance(host.get(), 1);
        instance->pluginWidth = 300;
        instance->pluginHeight = 200;
        instance->onAttach = [this](TestPluginInstance& self) {
            if (embeds)
                plugin.embedInto(self.getWindow()->getWindowHandle(), self.pluginWidth, self.pluginHeight);
        };
        instance->open();
        instance->init();
        instance->setPluginHostProxyHandler(handler.get());
        host->getPluginInstanceRegistry().putObject(1, instance.get());
        event([&] { instance->afterSendingCreatePluginInstanceReply(); });
        handler->batches.clear();
    }
    void TearDown() override {
        if (host)
            host->destroyPluginInstance(instance.get());
        instance = nullptr;
        host = nullptr;
    }

    template <typename F>
    void event(F work) {
        host->beginEvent();
        work();
        host->endEvent();
    }

    void open(bool hasPosition = true, int x = 100, int y = 80) {
        event([&] {
            instance->openGUI(0, true, String("Editor"), hasPosition, x, y, false, 0, 0, 1.0, 0, 0, 1280, 1024);
        });
        host->processPendingXEvents();
        handler->batches.clear();
    }

    // The sized notifications alone (configure events after the first one also report the position).
    Texts sized() const {
        Texts result;
        for (std::string const& text : handler->texts()) {
            if (text.rfind("PluginWindowSized", 0) == 0)
                result.push_back(text);
        }
        return result;
    }

    uint32_t window() const { return instance->getWindow()->getWindowHandle(); }

    std::pair<int, int> position() {
        int x = 0;
        int y = 0;
        instance->getWindow()->getPosition(x, y);
        return {x, y};
    }

    SmartPtr<PluginHost> host;
    SmartPtr<RecordingProxyHandler> handler;
    SmartPtr<TestPluginInstance> instance;
    PluginSide plugin;
    bool embeds = true;
};

TEST_F(PluginWindowTest, TheWindowCarriesTheEmbeddingAndWindowManagerProperties) {
    open();
    ASSERT_NE(instance->getWindow(), nullptr);
    std::string id = hexId(window());
    EXPECT_EQ(run("xprop -id " + id + " _XEMBED_INFO"), "_XEMBED_INFO(_XEMBED_INFO) = 0x1, 0x1\n");
    EXPECT_EQ(run("xprop -id " + id + " WM_PROTOCOLS"),
              "WM_PROTOCOLS(ATOM): protocols  WM_DELETE_WINDOW, _NET_WM_PING\n");
    EXPECT_EQ(run("xprop -id " + id + " WM_NAME"), "WM_NAME(UTF8_STRING) = \"Editor\"\n");
    EXPECT_EQ(run("xprop -id " + id + " WM_NORMAL_HINTS"), "WM_NORMAL_HINTS(WM_SIZE_HINTS):\n"
                                                           "\t\tuser specified location: 100, 80\n"
                                                           "\t\tuser specified size: 300 by 200\n"
                                                           "\t\tprogram specified minimum size: 300 by 200\n"
                                                           "\t\tprogram specified maximum size: 300 by 200\n"
                                                           "\t\twindow gravity: Static\n");
}

TEST_F(PluginWindowTest, AResizableEditorHasNoFixedSize) {
    instance->resizable = true;
    open();
    EXPECT_EQ(run("xprop -id " + hexId(window()) + " WM_NORMAL_HINTS"), "WM_NORMAL_HINTS(WM_SIZE_HINTS):\n"
                                                                        "\t\tuser specified location: 100, 80\n"
                                                                        "\t\tuser specified size: 300 by 200\n"
                                                                        "\t\twindow gravity: Static\n");
}

TEST_F(PluginWindowTest, ThePluginsWindowIsMovedToTheOriginAndGetsTheEmbeddingMessagesInOrder) {
    open();
    EXPECT_EQ(plugin.childPosition(), (std::pair<int, int>{0, 0}));
    EXPECT_EQ(plugin.messages(host->getAtom(PluginHost::XEMBED)), (std::vector<uint32_t>{0, 4, 1, 10}));
    EXPECT_EQ(static_cast<XcbPluginWindow*>(instance->getWindow())->getChildWindow(), plugin.child);
}

TEST_F(PluginWindowTest, OnlyMovesTheHostDidNotMakeAreReported) {
    open();
    event([&] { instance->getWindow()->move(150, 120); });
    host->processPendingXEvents();
    EXPECT_TRUE(handler->texts().empty());
    run("xdotool windowmove " + std::to_string(window()) + " 200 160");
    host->processPendingXEvents();
    EXPECT_EQ(handler->texts(), (Texts{"PluginWindowMovedNotification(200, 160)"}));
    // A host move near the edge keeps the window on the screen.
    event([&] { instance->getWindow()->move(1200, -50); });
    EXPECT_EQ(position(), (std::pair<int, int>{980, 0}));
}

TEST_F(PluginWindowTest, SizesOutsideTenTo16000AreNotReported) {
    instance->resizable = true;
    open();
    std::string id = std::to_string(window());
    for (char const* size : {"9 200", "300 16001", "500 400"}) {
        run("xdotool windowsize " + id + " " + size);
        host->processPendingXEvents();
    }
    EXPECT_EQ(sized(), (Texts{"PluginWindowSizedNotification(500, 400, true)"}));
    EXPECT_EQ(instance->log, (Texts{"userResizedWindow 500x400"}));

    // A size the plug-in asks for is not the user's.
    handler->batches.clear();
    instance->log.clear();
    event([&] { instance->resizeWindow(640, 480); });
    host->processPendingXEvents();
    EXPECT_EQ(sized(), (Texts{"PluginWindowSizedNotification(640, 480, false)"}));
    EXPECT_TRUE(instance->log.empty());
}

TEST_F(PluginWindowTest, HidingAndShowingReturnsToTheLastPosition) {
    open();
    run("xdotool windowmove " + std::to_string(window()) + " 210 170");
    host->processPendingXEvents();
    handler->batches.clear();
    event([&] { instance->hideGUI(); });
    host->processPendingXEvents();
    EXPECT_TRUE(instance->isGUIHidden());
    event([&] { instance->showGUI(); });
    host->processPendingXEvents();
    EXPECT_FALSE(instance->isGUIHidden());
    EXPECT_EQ(position(), (std::pair<int, int>{210, 170}));
    // Nothing of that is the user's move.
    for (std::string const& text : handler->texts())
        EXPECT_EQ(text, "PluginWindowMovedNotification(210, 170)");
}

TEST_F(PluginWindowTest, AnEditorWithoutAPositionIsCentredInItsAreaButNeverLeftOfIt) {
    struct Case {
        int areaX, areaY, areaWidth, areaHeight;
        std::pair<int, int> position;
    };
    for (Case c : {Case{50, 60, 200, 1000, {50, 460}}, Case{0, 0, 1280, 1024, {490, 412}}}) {
        if (instance->getWindow() != nullptr)
            event([&] { instance->closeGUI(); });
        event([&] {
            instance->openGUI(0, false, String("Editor"), false, 0, 0, false, 0, 0, 1.0, c.areaX, c.areaY, c.areaWidth,
                              c.areaHeight);
        });
        ASSERT_NE(instance->getWindow(), nullptr);
        EXPECT_EQ(position(), c.position) << c.areaWidth;
    }
}

TEST_F(PluginWindowTest, APluginThatNeverEmbedsLeavesNoWindowAndOneClosedNotification) {
    embeds = false;
    testing::internal::CaptureStderr();
    event([&] { instance->openGUI(0, true, String("Editor"), true, 10, 10, false, 0, 0, 1.0, 0, 0, 1280, 1024); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "VST plugin did not create it's window inside the plugin window\n");
    EXPECT_EQ(instance->getWindow(), nullptr);
    EXPECT_EQ(handler->texts(), (Texts{"PluginWindowClosedNotification"}));
}

TEST_F(PluginWindowTest, AWindowManagersCloseRequestClosesTheEditor) {
    open();
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window();
    message.type = host->getAtom(PluginHost::WM_PROTOCOLS);
    message.data.data32[0] = host->getAtom(PluginHost::WM_DELETE_WINDOW);
    xcb_send_event(host->getConnection(), 0, window(), XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<char const*>(&message));
    host->processPendingXEvents();
    EXPECT_EQ(instance->getWindow(), nullptr);
    EXPECT_EQ(handler->texts(), (Texts{"PluginWindowClosedNotification"}));
}

} // namespace
