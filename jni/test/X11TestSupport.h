// Test support for x11windowing: each test runs its own Xvfb, a JVM with the X11 probe on it
// (quenda.test.X11Probe, driven by command lines), and an XCB observer of its own that reads
// properties, watches the messages sent to the root window and plays the window manager where needed.
#pragma once

#include "base/test/HangBound.h"
#include "base/test/XvfbTestSupport.h"
#include "jni/test/JvmTestSupport.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <poll.h>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace jni_test {

// A JVM running the X11 probe on a private X server.
class X11Jvm {
public:
    explicit X11Jvm(std::map<std::string, std::string> environment = {}, std::string classPathPrefix = "") {
        if (!mServer.start()) {
            ADD_FAILURE() << "Xvfb did not come up";
            return;
        }
        if (!environment.count("DISPLAY"))
            environment["DISPLAY"] = mServer.displayName();
        mJava.emplace("quenda.test.X11Probe", std::vector<std::string>{}, environment, classPathPrefix);
    }

    JavaProcess& java() { return *mJava; }
    quenda_test::Xvfb& server() { return mServer; }
    std::string display() const { return mServer.displayName(); }

    // Sends a command and waits for its "ok"; the lines before it are kept for next().
    void command(std::string const& line) {
        mJava->writeLine(line);
        std::vector<std::string> before;
        bool done = mJava->waitForLine("ok " + line, &before);
        mPending.insert(mPending.end(), before.begin(), before.end());
        ASSERT_TRUE(done) << "no answer to " << line << "\n" << mJava->errorOutput();
    }

    // Opens the display with the class name and starts the event loop.
    void openAndRun(std::string const& className = "QuendaStudio") {
        command("open - " + className);
        ASSERT_EQ(next("opened"), "opened true") << mJava->errorOutput();
        command("loop");
    }

    // The next line that starts with `prefix` (skipping others, which are kept in skipped()); empty when
    // none comes.
    std::string next(std::string const& prefix) {
        while (true) {
            std::optional<std::string> line;
            if (!mPending.empty()) {
                line = mPending.front();
                mPending.pop_front();
            } else {
                line = mJava->readLine();
            }
            if (!line)
                return std::string();
            if (line->rfind(prefix, 0) == 0)
                return *line;
            mSkipped.push_back(*line);
        }
    }

    // Every line up to (not including) the first that starts with `prefix`, which is consumed.
    std::vector<std::string> linesUntil(std::string const& prefix) {
        size_t const start = mSkipped.size();
        std::string last = next(prefix);
        EXPECT_FALSE(last.empty()) << "no line " << prefix << "\n" << mJava->errorOutput();
        std::vector<std::string> lines(mSkipped.begin() + long(start), mSkipped.end());
        mSkipped.resize(start);
        return lines;
    }

    // The X window id the probe reported for a window it created.
    uint32_t createWindow(std::string const& commandLine) {
        command(commandLine);
        std::string name = commandLine.substr(commandLine.find(' ') + 1);
        name = name.substr(0, name.find(' '));
        std::string line = next("window " + name + " ");
        return line.empty() ? 0 : uint32_t(std::stoul(line.substr(line.rfind(' ') + 1)));
    }

    std::vector<std::string> const& skipped() const { return mSkipped; }

    // The same, with the exit status and both outputs.
    quenda_test::ChildResult runResult(std::vector<std::string> const& arguments, std::string const& input = std::string()) {
        return quenda_test::runProgram(arguments, "/", {{"DISPLAY", display()}}, input);
    }

    // Runs an X client program (xprop, xdotool, xclip) on this server; its standard output.
    std::string run(std::vector<std::string> const& arguments, std::string const& input = std::string()) {
        quenda_test::ChildResult result = quenda_test::runProgram(arguments, "/", {{"DISPLAY", display()}}, input);
        EXPECT_TRUE(result.exitedWith(0)) << arguments[0] << ": " << result.err;
        return result.out;
    }

private:
    quenda_test::Xvfb mServer{"1280x1024x24", false};
    std::optional<JavaProcess> mJava;
    std::deque<std::string> mPending;
    std::vector<std::string> mSkipped;
};

// A program left running (xclip serving a selection), its standard input from a file; killed when the
// test ends.
class BackgroundProgram {
public:
    BackgroundProgram(std::vector<std::string> arguments, std::string const& display, std::string const& inputFile) {
        std::vector<std::string> environment = quenda_test::environmentWith({{"DISPLAY", display}});
        std::vector<char*> argv, envp;
        for (auto& text : arguments)
            argv.push_back(text.data());
        argv.push_back(nullptr);
        for (auto& text : environment)
            envp.push_back(text.data());
        envp.push_back(nullptr);
        mPid = fork();
        if (mPid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            int in = open(inputFile.c_str(), O_RDONLY);
            int null = open("/dev/null", O_WRONLY);
            dup2(in, 0);
            dup2(null, 1);
            dup2(null, 2);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
    }
    ~BackgroundProgram() {
        if (mPid > 0) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
    }
    BackgroundProgram(BackgroundProgram const&) = delete;
    BackgroundProgram& operator=(BackgroundProgram const&) = delete;

private:
    pid_t mPid = -1;
};

// An XCB connection of the test's own: reads properties, and records the client messages sent to the
// root window (selecting SubstructureNotify on it, as a window manager would).
class XcbObserver {
public:
    explicit XcbObserver(std::string const& display) {
        mConnection = xcb_connect(display.c_str(), nullptr);
        mRoot = xcb_setup_roots_iterator(xcb_get_setup(mConnection)).data->root;
        // StructureNotify too: the answer to a ping is sent with that mask (and SubstructureRedirect, which a
        // window manager would hold).
        uint32_t const mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(mConnection, mRoot, XCB_CW_EVENT_MASK, &mask);
        xcb_aux_sync();
    }
    ~XcbObserver() { xcb_disconnect(mConnection); }
    XcbObserver(XcbObserver const&) = delete;
    XcbObserver& operator=(XcbObserver const&) = delete;

    xcb_connection_t* connection() const { return mConnection; }
    xcb_window_t root() const { return mRoot; }

    xcb_atom_t atom(std::string const& name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(mConnection, xcb_intern_atom(mConnection, 0, uint16_t(name.size()), name.data()), nullptr);
        xcb_atom_t atom = reply ? reply->atom : 0;
        free(reply);
        return atom;
    }

    // A 32-bit property's values, empty when the window has none.
    std::vector<uint32_t> property32(xcb_window_t window, std::string const& name) {
        std::vector<uint32_t> values;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            mConnection, xcb_get_property(mConnection, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
        if (reply && reply->format == 32) {
            auto* data = static_cast<uint32_t*>(xcb_get_property_value(reply));
            values.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        free(reply);
        return values;
    }

    // A mapped top-level window of this connection (another application's), with 32-bit properties.
    xcb_window_t createWindow(int x, int y, int width, int height,
                              std::vector<std::pair<std::string, std::vector<uint32_t>>> const& properties) {
        xcb_window_t window = xcb_generate_id(mConnection);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(mConnection)).data;
        xcb_create_window(mConnection, XCB_COPY_FROM_PARENT, window, mRoot, int16_t(x), int16_t(y), uint16_t(width),
                          uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        for (auto const& [name, values] : properties)
            setProperty32(window, name, name == "WM_STATE" ? atom("WM_STATE") : uint32_t(XCB_ATOM_ATOM), values);
        xcb_map_window(mConnection, window);
        xcb_aux_sync();
        return window;
    }

    void setProperty32(xcb_window_t window, std::string const& name, xcb_atom_t type, std::vector<uint32_t> const& values) {
        xcb_change_property(mConnection, XCB_PROP_MODE_REPLACE, window, atom(name), type, 32, uint32_t(values.size()),
                            values.data());
        xcb_aux_sync();
    }

    // An 8-bit property's bytes; nullopt when the window has none.
    std::optional<std::string> property8(xcb_window_t window, std::string const& name) {
        std::optional<std::string> value;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            mConnection, xcb_get_property(mConnection, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
        if (reply && reply->type != XCB_ATOM_NONE)
            value = std::string(static_cast<char*>(xcb_get_property_value(reply)), size_t(xcb_get_property_value_length(reply)));
        free(reply);
        return value;
    }

    struct Message {
        xcb_window_t window;
        std::string type;
        uint32_t data[5];
    };

    // Client messages (on the root window and to this connection's windows) and map notifications on
    // the root window until one of type `until` (a sentinel
    // the test sends itself) arrives; map notifications appear as type "MapNotify".
    std::vector<Message> messagesUntil(std::string const& until) {
        std::vector<Message> messages;
        while (xcb_generic_event_t* event = waitForEvent()) {
            uint8_t code = event->response_type & 0x7F;
            if (code == XCB_CLIENT_MESSAGE) {
                auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                Message m{message->window, atomName(message->type), {}};
                std::memcpy(m.data, message->data.data32, sizeof m.data);
                free(event);
                if (m.type == until) {
                    mLast = m;
                    return messages;
                }
                messages.push_back(m);
                continue;
            }
            if (code == XCB_MAP_NOTIFY)
                messages.push_back({reinterpret_cast<xcb_map_notify_event_t*>(event)->window, "MapNotify", {}});
            free(event);
        }
        return messages;
    }

    // The next client message of `type` (on the root window, or to a window of this connection).
    Message nextMessage(std::string const& type) {
        messagesUntil(type);
        return mLast;
    }

    // The message that ended the last messagesUntil.
    Message lastMessage() const { return mLast; }

    // Sends a client message of `type` to the root window (picked up by messagesUntil as a sentinel).
    void sendToRoot(std::string const& type) { sendMessage(mRoot, mRoot, type, {}); }

    void sendMessage(xcb_window_t destination, xcb_window_t window, std::string const& type, std::vector<uint32_t> data,
                     uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom(type);
        for (size_t i = 0; i < data.size() && i < 5; ++i)
            message.data.data32[i] = data[i];
        xcb_send_event(mConnection, 0, destination, mask, reinterpret_cast<char const*>(&message));
        xcb_aux_sync();
    }

    std::string atomName(xcb_atom_t atom) {
        xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(mConnection, xcb_get_atom_name(mConnection, atom), nullptr);
        std::string name = reply ? std::string(xcb_get_atom_name_name(reply), size_t(xcb_get_atom_name_name_length(reply))) : "";
        free(reply);
        return name;
    }

private:
    // The next event; null when none came by the hang bound (against a hang, not a timing expectation).
    xcb_generic_event_t* waitForEvent() {
        while (true) {
            if (xcb_generic_event_t* event = xcb_poll_for_event(mConnection))
                return event;
            pollfd ready{xcb_get_file_descriptor(mConnection), POLLIN, 0};
            if (poll(&ready, 1, static_cast<int>(testsupport::HANG_SECONDS * 1000)) <= 0) {
                ADD_FAILURE() << "no X event came";
                return nullptr;
            }
        }
    }

    void xcb_aux_sync() { free(xcb_get_input_focus_reply(mConnection, xcb_get_input_focus(mConnection), nullptr)); }

    xcb_connection_t* mConnection;
    xcb_window_t mRoot;
    Message mLast{};
};

} // namespace jni_test
