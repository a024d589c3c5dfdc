// The plug-in host loop against a real X server (Xvfb, started and stopped by the suite).
#include "src/main/cpp/plugin/PluginHost.h"
#include "base/test/HangBound.h"
#include "src/main/cpp/plugin/test/PluginHostTestSupport.h"
#include "src/main/cpp/plugin/test/TestPluginInstance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using base::core::SmartPtr;

namespace {

// Everything here is touched on the loop's thread only, and read after the loop has ended.
using Log = std::vector<std::string>;

class RecordingWindow : public PluginWindow {
public:
    // The handle is written straight into mNativeWindow, so the object can stand for an X window
    // the test made itself, or for a bare number such as 42 where the test needs no X window
    // behind it.
    RecordingWindow(PluginHost& host, PluginInstance& instance, uint32_t window, Log& log)
        : PluginWindow(host, instance, 0), mLog(log) {
        mNativeWindow = window;
    }
    void hide() override { mLog.push_back("hide"); }
    void show() override { mLog.push_back("show"); }
    void setTitle(base::core::String const&) override {}
    void move(int, int) override {}
    bool afterPluginWindowAttached() override { return true; }
    void getPosition(int& x, int& y) override { x = y = 0; }
    void doResize(int, int) override {}
    // Keeps the state for isMapped() as well as logging it, so that whoever asks gets the state
    // last reported here.
    void mapStateChanged(bool mapped) override {
        mMapped = mapped;
        mLog.push_back(mapped ? "mapped" : "unmapped");
    }
    bool isMapped() const override { return mMapped; }
    void configureNotify(xcb_configure_notify_event_t const& event) override {
        mLog.push_back("configure " + std::to_string(event.x) + "," + std::to_string(event.y));
    }

private:
    Log& mLog;
    bool mMapped = false;
};

class RecordingInstance : public plugin_host_test::TestPluginInstance {
public:
    RecordingInstance(PluginHost* host, int id, Log& log) : TestPluginInstance(host, id, VST3_PLUGIN), mLog(log) {}
    // Only moves the state on; there is no plug-in behind this instance to load.
    void open() override { setState(OPEN); }
    void doDestroy() override { mLog.push_back("doDestroy " + std::to_string(getId())); }
    void startProcess() override {}
    // Logs whether the calling thread counts as the audio thread at this very moment. The
    // destruction test depends on it, because that role is gone again once the destruction is
    // over.
    void stopProcess() override {
        mLog.push_back(std::string("stopProcess ") + (isAudioThread() ? "on audio thread" : "elsewhere"));
    }
    void closeGUI() override { mLog.push_back("closeGUI " + std::to_string(getId())); }
    void idle() override { mLog.push_back("idle " + std::to_string(getId())); }

private:
    Log& mLog;
};

class PluginHostTest : public plugin_host_test::XServerTest {
protected:
    // The server is shared by the suite but the host is new for each test, since a loop that was
    // shut down is not used again. The fatal check keeps the test body from running without a
    // server.
    void SetUp() override {
        ASSERT_TRUE(serverStarted) << "Xvfb did not come up";
        host = new PluginHost(false);
    }

    // Runs the loop on this thread while `work` runs on another, which then shuts the loop down.
    void runLoopWhile(std::function<void()> work) { plugin_host_test::runLoopWhile(*host, std::move(work)); }

    // Waits (bounded, so that a broken loop fails instead of hanging) until the loop signals.
    static void waitFor(std::future<void>& signal) {
        // A fatal failure here leaves only this helper. The work that called it goes on to its
        // end, after which the loop is shut down as usual, so a timeout still lets run() return
        // and the threads be joined.
        ASSERT_EQ(signal.wait_until(testsupport::hangDeadline()), std::future_status::ready);
    }

    // Creates the window on the host's own connection. That makes the host the client that
    // receives events sent to the window with an empty event mask, and the one whose mask below
    // applies.
    xcb_window_t createHostWindow() {
        xcb_connection_t* connection = host->getConnection();
        xcb_window_t window = xcb_generate_id(connection);
        // Structure notifications are what brings the map, unmap and configure events of this
        // window to the host; without them the loop would not hear of changes another client
        // makes.
        uint32_t eventMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, host->getScreen()->root, 0, 0, 100, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, host->getScreen()->root_visual, XCB_CW_EVENT_MASK, &eventMask);
        // A round trip, so that the window exists before another client names it.
        free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        return window;
    }

    SmartPtr<PluginHost> host;
};

TEST_F(PluginHostTest, ActionsFromAnotherThreadRunOnTheLoopThreadInQueueOrder) {
    std::vector<int> order;
    bool allOnLoopThread = true;
    // Taken before the loop starts: runLoopWhile runs the loop on the calling thread, so the
    // actions must see this id and not that of the thread that queued them.
    std::thread::id const loopThread = std::this_thread::get_id();
    std::promise<void> done;
    std::future<void> doneSignal = done.get_future();

    runLoopWhile([&] {
        for (int i = 0; i < 100; ++i)
            host->asyncExec([&, i] {
                order.push_back(i);
                allOnLoopThread = allOnLoopThread && std::this_thread::get_id() == loopThread && host->isMainThread();
                // Action 99 is queued last, so with the order kept its signal means that the other
                // 99 have run. Shutting down without waiting for it could end the loop with
                // actions still queued.
                if (i == 99)
                    done.set_value();
            });
        waitFor(doneSignal);
    });

    std::vector<int> expected(100);
    for (int i = 0; i < 100; ++i)
        expected[static_cast<size_t>(i)] = i;
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(allOnLoopThread);
}

// The request to stop has to be remembered from before run(). The test has no value to compare: it
// passes by run() returning.
TEST_F(PluginHostTest, ShutdownBeforeRunEndsTheLoopAtItsFirstTick) {
    host->shutdown();
    host->run();
    SUCCEED();
}

TEST_F(PluginHostTest, ActionsQueuedAfterTheLoopEndedAreNotRunAndGoWithTheHost) {
    // The destructor counts through a reference to a variable of the test, which therefore has to
    // outlive the action, and here the host too, because the host is the last to hold it.
    struct CountedAction : PluginHostAction {
        explicit CountedAction(int& destroyed) : mDestroyed(destroyed) {}
        ~CountedAction() override { ++mDestroyed; }
        void run() override { ran = true; }
        int& mDestroyed;
        bool ran = false;
    };
    int destroyed = 0;
    bool ran = false;
    {
        SmartPtr<CountedAction> action(new CountedAction(destroyed));
        host->shutdown();
        host->run();
        host->asyncExec(SmartPtr<PluginHostAction>(action));
        // Read while the local reference still exists. The block then ends and drops that
        // reference, so that from there on the queue's is the only one left and the count shows
        // when the queue lets go.
        ran = action->ran;
    }
    EXPECT_FALSE(ran);
    EXPECT_EQ(destroyed, 0); // still held by the queue
    // Dropping the host destroys its queue, and the queued action with it, without running it.
    host = nullptr;
    EXPECT_EQ(destroyed, 1);
}

TEST_F(PluginHostTest, EndOfEventRunnablesRunWhenTheirEventEnds) {
    Log log;
    std::promise<void> done;
    std::future<void> doneSignal = done.get_future();

    // Queued while no event runs: at the end of the next event.
    host->runAtEndOfEvent([&] { log.push_back("queued outside an event"); });
    // Queued before the loop starts, this is the first event to end, so the runnable queued above
    // it has to run right after this action and before the second one.
    host->asyncExec([&] { log.push_back("first action"); });

    runLoopWhile([&] {
        host->asyncExec([&] {
            log.push_back("second action");
            // The runnable must wait until the action has returned, hence "second action ends"
            // comes before it. What it queues itself still belongs to the same event end and runs
            // before the third action starts.
            host->runAtEndOfEvent([&] {
                log.push_back("runnable");
                host->runAtEndOfEvent([&] { log.push_back("runnable queued by a runnable"); });
            });
            log.push_back("second action ends");
        });
        host->asyncExec([&] {
            log.push_back("third action");
            host->runAtEndOfEvent([&] { log.push_back("queued before a nested event"); });
            // A nested event (a modal loop would do this) first runs what is waiting.
            host->beginEvent();
            log.push_back("nested event");
            // Ends the nested event only. The action's own event is still open, so
            // isProcessingEvent() must stay true here and become false only after the outermost
            // end.
            host->endEvent();
            EXPECT_TRUE(host->isProcessingEvent());
        });
        host->asyncExec([&] { done.set_value(); });
        waitFor(doneSignal);
    });

    EXPECT_EQ(log, (Log{"first action", "queued outside an event", "second action", "second action ends", "runnable",
                        "runnable queued by a runnable", "third action", "queued before a nested event",
                        "nested event"}));
    EXPECT_FALSE(host->isProcessingEvent());
}

TEST_F(PluginHostTest, ExecOnMainThreadRunsAtOnceOnTheMainThreadAndQueuesElsewhere) {
    Log log;
    // The thread that made the host counts as its main thread even though run() has not been
    // called, so the action has run by the time this call returns.
    host->execOnMainThread(SmartPtr<PluginHostAction>(new LambdaPluginHostAction([&] { log.push_back("at once"); })));
    EXPECT_EQ(log, Log{"at once"});

    std::promise<void> done;
    std::future<void> doneSignal = done.get_future();
    runLoopWhile([&] {
        // Called from the other thread, the same method must not run the action in place; it is
        // handed to the loop, where isMainThread() holds.
        host->execOnMainThread(SmartPtr<PluginHostAction>(new LambdaPluginHostAction([&] {
            log.push_back(host->isMainThread() ? "queued, on the main thread" : "queued, elsewhere");
            done.set_value();
        })));
        waitFor(doneSignal);
    });
    EXPECT_EQ(log, (Log{"at once", "queued, on the main thread"}));
}

TEST_F(PluginHostTest, AnExceptionFromAnActionLeavesTheLoopAndTheActionIsReleased) {
    struct ThrowingAction : PluginHostAction {
        explicit ThrowingAction(bool& destroyed) : mDestroyed(destroyed) {}
        ~ThrowingAction() override { mDestroyed = true; }
        void run() override { throw std::runtime_error("action failed"); }
        bool& mDestroyed;
    };
    bool destroyed = false;
    // The temporary gives up its reference with this statement, so the queue is left as the only
    // owner. The flag set by the destructor then proves that the action was released while the
    // exception left run().
    host->asyncExec(SmartPtr<PluginHostAction>(new ThrowingAction(destroyed)));
    // An exception leaves run() without ending the host: the same host queues and runs again twice
    // below. That works only if the event it had begun was closed on the way out.
    EXPECT_THROW(host->run(), std::runtime_error);
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(host->isProcessingEvent());

    // An empty function is the standard library's failure.
    host->asyncExec(std::function<void()>());
    EXPECT_THROW(host->run(), std::bad_function_call);
    EXPECT_FALSE(host->isProcessingEvent());

    // A failing end-of-event runnable ends its event as well.
    host->asyncExec([this] { host->runAtEndOfEvent([] { throw std::runtime_error("runnable failed"); }); });
    // The action itself returns normally; the exception comes from the runnable at the end of its
    // event, which is another way out of the loop than a throwing action.
    EXPECT_THROW(host->run(), std::runtime_error);
    EXPECT_FALSE(host->isProcessingEvent());
}

// The events a window manager and the server send to the host's windows reach the instance whose editor
// window it is; a ping is answered to the root window.
TEST_F(PluginHostTest, XEventsReachTheWindowsInstanceAndPingsAreAnsweredToTheRoot) {
    Log log;
    xcb_window_t window = createHostWindow();
    // A window the host owns but that no registered instance has as its editor. A close message to
    // it must leave no trace in the log.
    xcb_window_t windowOfNoInstance = createHostWindow();
    SmartPtr<RecordingInstance> instance(new RecordingInstance(host.get(), 7, log));
    instance->setWindow(std::make_unique<RecordingWindow>(*host, *instance, window, log));
    host->getPluginInstanceRegistry().putObject(7, instance.get());

    // A second client on the same display, which plays the window manager: it moves and maps the
    // host's window, sends it messages and listens for the answer.
    xcb_connection_t* peer = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(peer), 0);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(peer)).data->root;
    // Atoms are numbers the server gives out for the whole display, so interning the same name on
    // this connection must yield the host's number. The argument 0 has the server create a name it
    // does not know yet.
    auto intern = [peer](char const* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(peer, xcb_intern_atom(peer, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
        xcb_atom_t atom = reply->atom;
        free(reply);
        return atom;
    };
    xcb_atom_t const wmProtocols = intern("WM_PROTOCOLS");
    xcb_atom_t const wmDeleteWindow = intern("WM_DELETE_WINDOW");
    xcb_atom_t const netWmPing = intern("_NET_WM_PING");
    EXPECT_EQ(wmProtocols, host->getAtom(PluginHost::WM_PROTOCOLS));
    EXPECT_EQ(netWmPing, host->getAtom(PluginHost::NET_WM_PING));
    // Listen on the root window the way a window manager does.
    uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // Only one client at a time may select substructure redirection on a window, and the server
    // refuses a second one. The checked request waits for the server's verdict, so a refusal shows
    // here and not as a missing ping answer later.
    xcb_generic_error_t* error =
        xcb_request_check(peer, xcb_change_window_attributes_checked(peer, root, XCB_CW_EVENT_MASK, &rootMask));
    ASSERT_EQ(error, nullptr);

    // Builds a WM_PROTOCOLS message: the protocol's atom, a time and the window, in that order.
    // The answer to a ping is expected to carry the same three values back, so a time such as 1234
    // identifies it.
    auto sendProtocolMessage = [&](xcb_window_t target, xcb_atom_t protocol, uint32_t time) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = target;
        message.type = wmProtocols;
        message.data.data32[0] = protocol;
        message.data.data32[1] = time;
        message.data.data32[2] = target;
        // No event mask: the event goes to the client that created the window.
        xcb_send_event(peer, 0, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<char const*>(&message));
    };
    // The values must follow the order of the mask bits, x before y. The cast extends the sign, as
    // the protocol's 32-bit values need. The peer itself holds the redirection on the root, so its
    // own requests are carried out and not redirected.
    auto configure = [&](int16_t x, int16_t y) {
        uint32_t position[] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y)};
        xcb_configure_window(peer, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position);
    };

    xcb_client_message_event_t pingReply{};
    bool gotPingReply = false;
    runLoopWhile([&] {
        configure(5, 6); // not mapped yet: not passed on
        xcb_map_window(peer, window);
        configure(20, 30);
        xcb_unmap_window(peer, window);
        sendProtocolMessage(windowOfNoInstance, wmDeleteWindow, 0);
        sendProtocolMessage(window, wmDeleteWindow, 0);
        sendProtocolMessage(window, netWmPing, 1234);
        // xcb only buffers the requests up to here; without the flush the host might see none of
        // them while this thread waits for the answer.
        xcb_flush(peer);
        // The host handles its events in order, so the answer to the ping comes after all of the above.
        for (auto const deadline = testsupport::hangDeadline();
             !gotPingReply && std::chrono::steady_clock::now() < deadline;) {
            // Sleeps at most 100 ms at a time, so that the deadline in the loop's condition is
            // looked at again even if nothing arrives.
            pollfd descriptor{xcb_get_file_descriptor(peer), POLLIN, 0};
            poll(&descriptor, 1, 100);
            // Takes everything that has arrived, since one wake-up of poll may stand for several
            // events. Other events that the root mask brings in are skipped.
            while (xcb_generic_event_t* event = xcb_poll_for_event(peer)) {
                // The top bit marks an event made with SendEvent. It is masked off for the
                // comparison: a sent client message arrives as 33 + 128 = 161 and compares as 33.
                // The copy keeps the bit, which is checked at the end.
                if ((event->response_type & ~0x80) == XCB_CLIENT_MESSAGE) {
                    pingReply = *reinterpret_cast<xcb_client_message_event_t*>(event);
                    gotPingReply = true;
                }
                // xcb hands each event over as allocated memory that the caller has to free.
                free(event);
            }
        }
    });
    xcb_disconnect(peer);

    ASSERT_TRUE(gotPingReply);
    EXPECT_EQ(pingReply.window, root);
    EXPECT_EQ(pingReply.type, wmProtocols);
    EXPECT_EQ(pingReply.format, 32);
    EXPECT_EQ(pingReply.data.data32[0], netWmPing);
    EXPECT_EQ(pingReply.data.data32[1], 1234u);
    EXPECT_EQ(pingReply.data.data32[2], window);
    EXPECT_NE(pingReply.response_type & 0x80, 0) << "sent with SendEvent";
    // The whole log is compared, so it also shows what must be missing: the move to 5,6 before the
    // window was mapped, and a close for the window without an instance.
    EXPECT_EQ(log, (Log{"mapped", "configure 20,30", "unmapped", "closeGUI 7"}));
}

TEST_F(PluginHostTest, IdleWorkReachesReadyInstancesOnly) {
    Log log;
    SmartPtr<RecordingInstance> ready(new RecordingInstance(host.get(), 1, log));
    SmartPtr<RecordingInstance> notReady(new RecordingInstance(host.get(), 2, log));
    // Sending the creation reply is what makes an instance ready. The other one is registered too
    // but never gets this call, so idle work has to pass it over.
    ready->afterSendingCreatePluginInstanceReply();
    host->getPluginInstanceRegistry().putObject(1, ready.get());
    host->getPluginInstanceRegistry().putObject(2, notReady.get());

    host->runIdleTasks();
    EXPECT_EQ(log, Log{"idle 1"});
    EXPECT_FALSE(host->isProcessingEvent());
}

TEST_F(PluginHostTest, DestroyingAProcessingInstanceStopsItOnTheCallingThreadFirst) {
    Log log;
    SmartPtr<RecordingInstance> instance(new RecordingInstance(host.get(), 3, log));
    instance->open();
    // Set by hand, because startProcess() does nothing in this adapter and the destruction is to
    // find an instance that is still processing.
    instance->setState(PluginInstance::PROCESSING);
    host->getPluginInstanceRegistry().putObject(3, instance.get());
    ASSERT_EQ(host->getPluginInstance(3), instance.get());

    host->destroyPluginInstance(instance.get());

    // Processing stops before the instance is destroyed, and the calling thread takes the audio
    // thread's role for the stop. Further down isAudioThread() is false again, so the role was
    // lent for that call only.
    EXPECT_EQ(log, (Log{"stopProcess on audio thread", "doDestroy 3"}));
    EXPECT_EQ(instance->getState(), PluginInstance::DESTROYED);
    EXPECT_TRUE(instance->isBeingDestroyed());
    EXPECT_FALSE(instance->isAudioThread());
    EXPECT_EQ(host->getPluginInstance(3), nullptr);
    EXPECT_TRUE(host->getPluginInstanceRegistry().isEmpty());
    // The one reference left is the test's own: the registry and the destruction must not keep
    // any.
    EXPECT_EQ(instance->getRefCount(), 1);
}

TEST_F(PluginHostTest, ShowingAndHidingAllEditorsTouchesOnlyWindowsThatNeedIt) {
    Log log;
    SmartPtr<RecordingInstance> withWindow(new RecordingInstance(host.get(), 1, log));
    SmartPtr<RecordingInstance> withoutWindow(new RecordingInstance(host.get(), 2, log));
    withWindow->setWindow(std::make_unique<RecordingWindow>(*host, *withWindow, 42, log));
    host->getPluginInstanceRegistry().putObject(1, withWindow.get());
    host->getPluginInstanceRegistry().putObject(2, withoutWindow.get());

    // Four calls give two log entries: only a change from shown to hidden or back reaches the
    // window. The instance without a window takes part in each call and must be passed over.
    host->showAllGUIs(); // not hidden: nothing to show
    host->hideAllGUIs();
    host->hideAllGUIs();
    host->showAllGUIs();

    EXPECT_EQ(log, (Log{"hide", "show"}));
    // The lookup goes by the native handle given to the window, not by the instance's id, and an
    // unknown handle gives null.
    EXPECT_EQ(host->getPluginInstanceForWindowHandle(42), withWindow.get());
    EXPECT_EQ(host->getPluginInstanceForWindowHandle(43), nullptr);
}

TEST_F(PluginHostTest, TheHostIsTheProcessInstanceWhileItLives) {
    EXPECT_EQ(PluginHost::getInstance(), host.get());
    // This is the last reference, so the host is destroyed here and has to withdraw itself as the
    // process's instance.
    host = nullptr;
    EXPECT_EQ(PluginHost::getInstance(), nullptr);
}

// Without a display the host cannot work at all: the process ends.
TEST(PluginHostDisplayTest, WithoutADisplayTheProcessEndsWithStatus1) {
    // In this style the child starts the test program anew instead of going on from a fork, which
    // matters in a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string const deadDisplay = ":" + std::to_string(plugin_host_test::findUnusedDisplayNumber(700));
    struct Case {
        char const* what;
        char const* display; // null: unset
        char const* message;
    };
    Case const cases[] = {
        {"no DISPLAY", nullptr, "^Could not open display: [0-9]+\n$"},
        {"a display nobody serves", deadDisplay.c_str(), "^Could not open display: 1\n$"},
        {"a display name that cannot be read", "not a display", "^Could not open display: [0-9]+\n$"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // The statement runs in the child process, so the changes to DISPLAY stay there, and
        // neither the next case nor the later suites see them.
        EXPECT_EXIT(
            {
                if (c.display == nullptr)
                    unsetenv("DISPLAY");
                else
                    setenv("DISPLAY", c.display, 1);
                PluginHost host(false);
            },
            ::testing::ExitedWithCode(1), c.message);
    }
}

} // namespace
