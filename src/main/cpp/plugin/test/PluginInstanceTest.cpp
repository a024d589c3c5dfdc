// The plug-in instance base, driven through the test adapter on a real host (Xvfb): edits, change flags
// and restarts, the spurious-change detector, readiness, batching, calls from other threads, tracing,
// the vendor quirks, the remote-controls builder and the debug actions; and, without a host, how a host
// process's watch sees a worker's command that waits for held workers.
#include "src/main/cpp/plugin/test/PluginHostTestSupport.h"
#include "src/main/cpp/plugin/test/TestPluginInstance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using base::core::SmartPtr;
using base::core::String;
using plugin_host_test::RecordingProxyHandler;
using plugin_host_test::TestParameter;
using plugin_host_test::TestPluginInstance;
using Texts = std::vector<std::string>;

namespace {

class PluginInstanceTest : public plugin_host_test::XServerTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(serverStarted) << "Xvfb did not come up";
        host = new PluginHost(false);
        handler = new RecordingProxyHandler;
    }
    // The instance goes first because it was made with a plain pointer to the host.
    void TearDown() override {
        instance = nullptr;
        host = nullptr;
    }

    // An opened instance with its handler, ready unless told otherwise; the parameters A, B, C by default.
    void make(std::vector<TestParameter> parameters = {{0, 40, "A"}, {1, 41, "B"}, {2, 42, "C"}},
              std::string vendor = "Test Vendor", bool ready = true) {
        // Replaces the instance of an earlier round, so a test can call this once per case and
        // start with fresh edit states, counters and quirks.
        instance = new TestPluginInstance(host.get(), 1);
        instance->parameters = std::move(parameters);
        instance->vendor = std::move(vendor);
        instance->open();
        instance->init();
        instance->setPluginHostProxyHandler(handler.get());
        if (ready)
            event([&] { instance->afterSendingCreatePluginInstanceReply(); });
        // Becoming ready sends notifications of its own, such as the remote controls. They are
        // dropped so that a test sees only what it causes itself.
        handler->batches.clear();
    }

    // One main-thread event, as the loop makes one.
    template <typename F>
    void event(F work) {
        // Notifications gathered between the two calls leave as one batch when the event ends, so
        // the handler's batches may be read only after this helper has returned.
        host->beginEvent();
        work();
        host->endEvent();
    }

    // The restart round trip the engine makes after a restart request.
    void restart() {
        // Tests that look at the answer call readyToRestartProcessing themselves; here it is
        // thrown away.
        bool changed = false;
        instance->readyToRestartProcessing(changed);
    }

    // Gives name and list position, such as "B@0", so that one comparison covers both the order
    // and the positions stored in the parameters.
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (auto const& parameter : instance->getParameters())
            result.push_back(parameter->getName().getStdString() + "@" + std::to_string(parameter->getListPosition()));
        return result;
    }

    SmartPtr<PluginHost> host;
    SmartPtr<RecordingProxyHandler> handler;
    SmartPtr<TestPluginInstance> instance;
};

TEST_F(PluginInstanceTest, EditsThePluginReportsBecomeNotificationsAndMisbehaviourIsReportedOnce) {
    struct Case {
        char const* name;
        std::vector<std::pair<char, int>> edits; // 'b' begin, 'e' end, 'v' value, with the index
        Texts notifications;
        char const* error;
    };
    // In the first case three begins and one end give a single begin, a single report and a single
    // end: the edit is a state, not a depth, and the third begin is no longer reported. Likewise
    // the second stray end of the next case stays silent.
    std::vector<Case> cases = {
        {"nested begin",
         {{'b', 1}, {'b', 1}, {'b', 1}, {'e', 1}},
         {"BeginParameterEditNotification(1)", "PluginMisbehaving(Sent nested begin parameter edits)",
          "EndParameterEdit(1)"},
         "Test Vendor Test Product is misbehaving: Sent nested begin parameter edits\n"},
        {"end without begin",
         {{'e', 0}, {'e', 0}},
         {"PluginMisbehaving(Sent end parameter edit without a begin)"},
         "Test Vendor Test Product is misbehaving: Sent end parameter edit without a begin\n"},
        {"value inside an edit",
         {{'b', 2}, {'v', 2}, {'e', 2}},
         {"BeginParameterEditNotification(2)", "UpdateParameterNotification(2, 0.25)", "EndParameterEdit(2)"},
         ""},
        {"unknown index", {{'b', 7}, {'v', 7}, {'e', 7}}, {}, ""},
    };
    for (Case const& c : cases) {
        // A new instance for each case, because misbehaviour is reported once and an earlier case
        // would otherwise silence a later one.
        make();
        testing::internal::CaptureStderr();
        event([&] {
            for (auto [kind, index] : c.edits) {
                // Follows the default parameters, whose ids are 40, 41 and 42. Index 7 becomes id
                // 47, which no parameter has, so its edits are ignored without a report.
                unsigned id = static_cast<unsigned>(40 + index);
                if (kind == 'b')
                    instance->pluginBeginEditParameter(index, id);
                else if (kind == 'e')
                    instance->pluginEndEditParameter(index, id);
                else
                    instance->pluginChangedNormalizedValue(index, id, 0.25);
            }
        });
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error) << c.name;
        EXPECT_EQ(handler->texts(), c.notifications) << c.name;
        // All edits of a case happen in one event, so there is one batch, or none when nothing was
        // to be sent.
        EXPECT_LE(handler->batches.size(), 1u) << c.name;
    }
}

TEST_F(PluginInstanceTest, AFlaggedParameterListDropsPendingUpdatesAndRequestsARestart) {
    make();
    testing::internal::CaptureStdout();
    event([&] {
        // One value is reported before the list is flagged and one after it. Neither may go out,
        // because the positions they name may no longer be right once the list is rebuilt.
        instance->pluginChangedNormalizedValue(0, 40, 0.5);
        instance->parameterListChanged();
        instance->pluginChangedNormalizedValue(1, 41, 0.75);
        instance->processPluginStateChanges();
    });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "PluginHost: Requesting restart of audio processing\n");
    EXPECT_EQ(handler->texts(), (Texts{"RequestRestartProcessingNotification"}));
    EXPECT_TRUE(instance->isRestartRequested());

    // Nothing more happens until the engine is ready; then the list is rebuilt and the flags are clear.
    handler->batches.clear();
    testing::internal::CaptureStdout();
    event([&] {
        // The restart is already requested, so this call must not ask for it again; the captured
        // output holds only the line of the restart itself.
        instance->processPluginStateChanges();
        bool changed = false;
        // The answer is true although the test left the adapter's parameters as they were: a
        // flagged list counts as changed without a comparison.
        instance->readyToRestartProcessing(changed);
        EXPECT_TRUE(changed);
        instance->processPluginStateChanges();
    });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "PluginHost: Ready to restart audio processing\n");
    EXPECT_TRUE(handler->texts().empty());
    EXPECT_FALSE(instance->isRestartRequested());
    EXPECT_EQ(instance->log, (Texts{"aboutToRestartProcessing"}));
}

TEST_F(PluginInstanceTest, TenNeedlessLatencyReportsWithinFiveSecondsAreReportedOnceAndThenIgnored) {
    struct Case {
        int64_t step; // milliseconds between reports
        bool reported;
    };
    // Nine steps: 9 x 555 = 4,995 ms lies inside the window, 9 x 556 = 5,004 ms outside.
    for (Case c : {Case{555, true}, Case{556, false}}) {
        make();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // Report i comes at i times the step, and the tenth one is i = 9. Two more follow to show
        // whether reports are still heeded after the limit was reached.
        for (int i = 0; i < 12; ++i) {
            event([&] {
                instance->latencyChanged();
                instance->processPluginStateChanges();
                // An ignored report requests no restart, so there is nothing to answer for it.
                if (instance->isRestartRequested())
                    restart();
            });
            // The adapter's clock is moved by hand, so the window of five seconds is tested
            // exactly and without waiting.
            instance->now += c.step;
        }
        testing::internal::GetCapturedStdout();
        std::string error = testing::internal::GetCapturedStderr();
        Texts texts = handler->texts();
        size_t restarts = std::count(texts.begin(), texts.end(), "RequestRestartProcessingNotification");
        std::string message = "Plug-in reported that IO bus or latency changed 10 times in 5 seconds but in all cases "
                              "nothing actually changed. This notification will be ignored in the future to prevent "
                              "audio drop outs.";
        if (c.reported) {
            EXPECT_EQ(error, "Test Vendor Test Product is misbehaving: " + message + "\n");
            EXPECT_EQ(std::count(texts.begin(), texts.end(), "PluginMisbehaving(" + message + ")"), 1);
            // The 11th and 12th reports are ignored.
            EXPECT_EQ(restarts, 10u);
        } else {
            EXPECT_EQ(error, "");
            EXPECT_EQ(restarts, 12u);
        }
    }
    // A real change resets the count: nine needless reports, a real one, nine more stay unreported.
    make();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (int i = 0; i < 19; ++i) {
        // The tenth report comes with a real change of latency. All 19 reports lie within 180 ms,
        // so without a reset the nine before it and the one after it would make ten needless ones
        // and raise the complaint.
        if (i == 9)
            instance->latency = 64;
        event([&] {
            instance->latencyChanged();
            instance->processPluginStateChanges();
            restart();
        });
        instance->now += 10;
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(PluginInstanceTest, BeforeTheCreationReplyOnlyMisbehaviourAndRemoteControlsWaitAndFollowInOrder) {
    // The last argument leaves the creation reply unsent. The ids are 40 and 42, so that id and
    // list position differ clearly when the control is resolved below.
    make({{0, 40, "A"}, {1, 42, "B"}}, "Test Vendor", false);
    testing::internal::CaptureStderr();
    event([&] {
        // This call, the edit after it and the page selection further down are dropped for good
        // before the reply: none of them turns up once the instance is ready.
        instance->modified();
        instance->pluginBeginEditParameter(0, 40);
        instance->pluginMisbehaving("first");
        // No page was begun, so the control opens one by itself, whose name is empty.
        instance->addRemoteControl(3, 42);
        instance->endRemoteControls();
        instance->setSelectedRemoteControlsPageIndex(0);
        instance->pluginMisbehaving("second");
    });
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(handler->batches.empty());
    event([&] { instance->afterSendingCreatePluginInstanceReply(); });
    ASSERT_EQ(handler->batches.size(), 1u);
    // Both reports come before the remote controls although the second was made after them: each
    // kind keeps its own order, and the controls are sent last.
    EXPECT_EQ(handler->texts(),
              (Texts{"PluginMisbehaving(first)", "PluginMisbehaving(second)", "SetRemoteControlsNotification"}));
    auto* set = static_cast<SetRemoteControlsNotification*>(handler->batches[0]->getNotifications()[2].get());
    auto const& pages = set->getRemoteControls()->getPages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0]->getName(), String(""));
    ASSERT_EQ(pages[0]->getControls().size(), 1u);
    EXPECT_EQ(pages[0]->getControls()[0]->getSlot(), 3u);
    EXPECT_EQ(pages[0]->getControls()[0]->getParameterId(), 42u);
    // Cleaned against the list: id 42 is the parameter at position 1.
    EXPECT_EQ(pages[0]->getControls()[0]->getParameterIndex(), 1);
}

TEST_F(PluginInstanceTest, OnlyTheLastDescriptionBeforeTheReplyIsSentAndNoneGivesAnEmptyOne) {
    // With none, the reply still brings one notification, whose list of pages is empty. With two,
    // the first description has page "first" with id 40 and the second has page "second" with id
    // 41; only the latter may arrive.
    for (int descriptions : {0, 2}) {
        make({{0, 40, "A"}, {1, 41, "B"}}, "Test Vendor", false);
        event([&] {
            for (int d = 0; d < descriptions; ++d) {
                instance->beginRemoteControlsPage(String(d == 0 ? "first" : "second"));
                instance->addRemoteControl(0, 40 + static_cast<unsigned>(d));
                instance->endRemoteControls();
            }
        });
        event([&] { instance->afterSendingCreatePluginInstanceReply(); });
        ASSERT_EQ(handler->texts(), (Texts{"SetRemoteControlsNotification"})) << descriptions;
        auto* set = static_cast<SetRemoteControlsNotification*>(handler->batches[0]->getNotifications()[0].get());
        auto const& pages = set->getRemoteControls()->getPages();
        if (descriptions == 0) {
            EXPECT_TRUE(pages.empty());
        } else {
            ASSERT_EQ(pages.size(), 1u);
            EXPECT_EQ(pages[0]->getName(), String("second"));
        }
        // A selection after the reply is sent.
        event([&] { instance->setSelectedRemoteControlsPageIndex(2); });
        // Only the last text is compared, because the batch sent with the reply is still in the
        // handler.
        EXPECT_EQ(handler->texts().back(), "SetSelectedRemoteControlsPageIndexNotification(2)");
    }
}

TEST_F(PluginInstanceTest, NotificationsOfOneEventLeaveAsOneBatchInOrder) {
    make();
    // Five calls of different kinds share one event. They must come out in the order of the calls,
    // with the transport request between the value and the end of the edit, and not sorted by
    // kind.
    event([&] {
        instance->modified();
        instance->pluginBeginEditParameter(0, 40);
        instance->pluginChangedNormalizedValue(0, 40, 0.5);
        instance->requestTransportPlay();
        instance->pluginEndEditParameter(0, 40);
    });
    // A second event starts a second batch, even for a notification of a kind already sent.
    event([&] { instance->modified(); });
    ASSERT_EQ(handler->batches.size(), 2u);
    EXPECT_EQ(handler->batches[0]->getInstanceId(), 1);
    std::vector<std::string> first;
    for (auto const& n : handler->batches[0]->getNotifications())
        first.push_back(n->asString().getStdString());
    EXPECT_EQ(first, (Texts{"PluginModifiedNotification", "BeginParameterEditNotification(0)",
                            "UpdateParameterNotification(0, 0.5)", "TransportPlayRequest()", "EndParameterEdit(0)"}));
    EXPECT_EQ(handler->batches[1]->getNotifications().size(), 1u);
}

TEST_F(PluginInstanceTest, ReversingAndDroppingTheFirstParameterListsBThenA) {
    make();
    testing::internal::CaptureStdout();
    // Reversing A, B, C gives C, B, A, and dropping the first leaves B, A. Neither action shows in
    // the list until the restart rebuilds it.
    event([&] {
        instance->invokeDebugAction("reverse-parameters");
        instance->invokeDebugAction("simulate-delete-first-param");
        instance->processPluginStateChanges();
        restart();
    });
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(names(), (Texts{"B@0", "A@1"}));
    // The plug-in's own index stays with the parameter whatever its position: A keeps index 0
    // while listed at 1. C had index 2 and id 42, and after its removal both lookups give null.
    EXPECT_EQ(instance->getParameterWithPluginParamIndex(0)->getName(), String("A"));
    EXPECT_EQ(instance->getParameterWithPluginParamIndex(2), nullptr);
    EXPECT_EQ(instance->getParameterWithId(41)->getListPosition(), 0);
    EXPECT_EQ(instance->getParameterWithId(42), nullptr);
}

TEST_F(PluginInstanceTest, TwoReversalsKeepTheOrderButStillRequestARestart) {
    make();
    testing::internal::CaptureStdout();
    // The second reversal cancels the first, yet the list was flagged, and a flag alone is enough
    // for a restart request.
    event([&] {
        instance->invokeDebugAction("reverse-parameters");
        instance->invokeDebugAction("reverse-parameters");
        instance->processPluginStateChanges();
    });
    EXPECT_EQ(handler->texts(), (Texts{"RequestRestartProcessingNotification"}));
    event([&] { restart(); });
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(names(), (Texts{"A@0", "B@1", "C@2"}));

    // Re-adding without a deletion changes nothing and asks for nothing.
    handler->batches.clear();
    event([&] {
        // Nothing was deleted, so this must not flag the list. The unknown action after it must be
        // ignored in the same way.
        instance->invokeDebugAction("simulate-re-add-first-param");
        instance->invokeDebugAction("no-such-action");
        instance->processPluginStateChanges();
    });
    EXPECT_TRUE(handler->texts().empty());
}

TEST_F(PluginInstanceTest, RemoteControlsForAllParametersFillPagesOfFour) {
    std::vector<TestParameter> parameters;
    // Ids start at 100 so that they cannot be mistaken for list positions, which run from 0 to 9.
    for (int i = 0; i < 10; ++i)
        parameters.push_back({i, static_cast<unsigned>(100 + i), "P" + std::to_string(i)});
    make(parameters);
    event([&] { instance->invokeDebugAction("simulate-remote-controls-for-all-params4"); });
    ASSERT_EQ(handler->texts(), (Texts{"SetRemoteControlsNotification"}));
    auto* set = static_cast<SetRemoteControlsNotification*>(handler->batches[0]->getNotifications()[0].get());
    auto const& pages = set->getRemoteControls()->getPages();
    ASSERT_EQ(pages.size(), 3u);
    // Ten parameters in pages of four: two full pages and a last one with the remaining two.
    std::vector<size_t> counts = {4, 4, 2};
    for (size_t p = 0; p < pages.size(); ++p) {
        EXPECT_EQ(pages[p]->getName(), String(("Page " + std::to_string(p + 1)).c_str()));
        ASSERT_EQ(pages[p]->getTags().size(), 1u);
        EXPECT_EQ(pages[p]->getTags()[0], String(("tag" + std::to_string(p + 1)).c_str()));
        ASSERT_EQ(pages[p]->getControls().size(), counts[p]);
        // Slots restart at 0 on each page while the parameters run on: page 2, slot 1 is parameter
        // 2 * 4 + 1 = 9, named "P9". Names and tags of the pages count from 1.
        for (size_t c = 0; c < counts[p]; ++c) {
            RemoteControl* control = pages[p]->getControls()[c].get();
            EXPECT_EQ(control->getSlot(), c);
            EXPECT_EQ(control->getName(), String(("P" + std::to_string(p * 4 + c)).c_str()));
            EXPECT_EQ(control->getParameterIndex(), static_cast<int>(p * 4 + c));
        }
    }
    // The page selection action sends page 0.
    event([&] { instance->invokeDebugAction("simulate-select-first-remote-controls-page"); });
    EXPECT_EQ(handler->texts().back(), "SetSelectedRemoteControlsPageIndexNotification(0)");
}

TEST_F(PluginInstanceTest, CallsFromAnotherThreadReachTheMainThreadUnlessTheInstanceIsDestroyedFirst) {
    for (bool destroyFirst : {false, true}) {
        make();
        std::thread plugin([&] {
            instance->pluginBeginEditParameter(1, 41);
            instance->pluginChangedNormalizedValue(1, 41, 0.5);
            instance->modified();
            // Queued after the three calls, so the loop handles those before it is told to end.
            host->asyncExec([this] { host->shutdown(); });
        });
        // Joined before the loop runs, so that the calls are all waiting in the queue when the
        // instance is or is not destroyed.
        plugin.join();
        // The queued calls still run afterwards, but must find the instance destroyed and send
        // nothing.
        if (destroyFirst)
            host->destroyPluginInstance(instance.get());
        host->run();
        if (destroyFirst)
            EXPECT_TRUE(handler->texts().empty());
        else
            EXPECT_EQ(handler->texts(), (Texts{"BeginParameterEditNotification(1)",
                                               "UpdateParameterNotification(1, 0.5)", "PluginModifiedNotification"}));
        EXPECT_EQ(PluginInstance::getDroppedPostedCallCount(), 0u);
        // The old host's loop has ended, so the next round needs a new one; make() then builds its
        // instance on it.
        host = new PluginHost(false);
    }
}

TEST_F(PluginInstanceTest, CallsBeyondThePostedCallPoolAreDroppedAndCounted) {
    make();
    // The counter belongs to the class, not to an instance, so only the difference over this test
    // has a meaning.
    uint64_t droppedBefore = PluginInstance::getDroppedPostedCallCount();
    std::thread plugin([&] {
        // The loop is not running yet, so no block comes back in the meantime: the first calls use
        // up the pool and the remaining 76 are dropped, whatever the speed of the threads.
        for (int i = 0; i < PluginInstance::POSTED_CALL_POOL_BLOCKS + 76; ++i)
            instance->pluginChangedNormalizedValue(0, 40, 0.5);
    });
    plugin.join();
    EXPECT_EQ(PluginInstance::getDroppedPostedCallCount() - droppedBefore, 76u);
    // The pool's blocks come back when the queued calls run (or go with the host).
    host->asyncExec([this] { host->shutdown(); });
    host->run();
    // Each queued call is an event of its own.
    EXPECT_EQ(handler->batches.size(), static_cast<size_t>(PluginInstance::POSTED_CALL_POOL_BLOCKS));
    testing::internal::CaptureStderr();
    // A drop here would raise the count to 77. It stays at 76, which shows that the blocks of the
    // calls already run can be used again.
    std::thread again([&] { instance->pluginChangedNormalizedValue(0, 40, 0.25); });
    again.join();
    // The loop has ended and closed its descriptor: the call waits in the queue and goes with the host.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "write(queueEventFd) failed: Bad file descriptor");
    EXPECT_EQ(PluginInstance::getDroppedPostedCallCount() - droppedBefore, 76u);
}

// A worker's command that comes while the main thread holds the workers off (a VST 3 input bus activation), as a
// host process's watch sees it: its wait and the call it makes once the hold is over are one call, timed from its
// coming, and the hold's end takes the waiting mark with it. The watch's clock is the test's.
class PluginInstanceWorkerWatchTest : public testing::Test {
protected:
    // The test's adapter, with the scope of a held activation open for `during`.
    class HoldingInstance : public TestPluginInstance {
    public:
        HoldingInstance() : TestPluginInstance(nullptr, 1) {}
        template <typename During>
        void whileHeld(During const& during) {
            // The hold lasts as long as this object, so it ends when the function returns and not
            // before `during` has finished.
            WorkersHeld const held(*this);
            during();
        }
    };

    // The watch's clock: `milliseconds` from the test's start.
    std::chrono::steady_clock::time_point at(int milliseconds) const {
        // Passing times to the watch instead of letting it read the clock makes it possible to
        // test one millisecond on either side of the bound.
        return mStart + std::chrono::milliseconds(milliseconds);
    }

    static constexpr int BOUND = PluginInstance::WORKER_CALL_TIMEOUT_MILLISECONDS;
    SmartPtr<HoldingInstance> instance{new HoldingInstance};
    // Set by tryEnterFromWorker when the command has to wait.
    bool held = false;

private:
    std::chrono::steady_clock::time_point const mStart = std::chrono::steady_clock::now();
};

TEST_F(PluginInstanceWorkerWatchTest, ACommandThatWaitedForHeldWorkersIsHungAtTheBoundFromItsComing) {
    instance->whileHeld([&] {
        // A failed entry sets the flag when the reason is a hold, which tells the caller to try
        // again. Nothing was entered, so no leaveFromWorker() belongs to it.
        EXPECT_FALSE(instance->tryEnterFromWorker(&held));
        EXPECT_TRUE(held) << "the command waits";
        EXPECT_FALSE(instance->watchWorkerCalls(at(0))) << "watched from here";
        // Reset so that the check below proves that the second attempt set the flag anew.
        held = false;
        // The true marks an attempt by a command that is already waiting. It must go on with the
        // running wait and not start the time over.
        EXPECT_FALSE(instance->tryEnterFromWorker(&held, true));
        EXPECT_TRUE(held) << "it waits on";
        EXPECT_FALSE(instance->watchWorkerCalls(at(BOUND - 1)));
    });
    held = false;
    EXPECT_TRUE(instance->tryEnterFromWorker(&held, true)) << "in once the hold is over";
    EXPECT_FALSE(held);
    // The watch first saw the command at 0, so the bound is reached at BOUND although the entry
    // has only just succeeded. Timed from the entry, the call would still be far from it.
    EXPECT_TRUE(instance->watchWorkerCalls(at(BOUND))) << "the wait and the call are one call";
    // Each successful entry needs its leave, or the watch would go on seeing a call inside.
    instance->leaveFromWorker();
}

TEST_F(PluginInstanceWorkerWatchTest, AHoldThatEndedLeavesNothingForTheWatch) {
    instance->whileHeld([&] {
        EXPECT_FALSE(instance->tryEnterFromWorker(&held));
        // Has the watch take note of the waiting command, so that there is something the end of
        // the hold could leave behind.
        EXPECT_FALSE(instance->watchWorkerCalls(at(0)));
    });
    held = false;
    ASSERT_TRUE(instance->tryEnterFromWorker(&held, true));
    instance->leaveFromWorker();
    EXPECT_FALSE(instance->watchWorkerCalls(at(1))) << "nothing inside, nothing waiting";
    EXPECT_FALSE(instance->watchWorkerCalls(at(BOUND + 1)));
    // A left-over mark would be caught wherever its time began: counted from 0 or 1 it would be
    // due by BOUND + 1, and counted afresh from BOUND + 1 it would be due here.
    EXPECT_FALSE(instance->watchWorkerCalls(at(2 * BOUND + 1)));
}

#ifndef NDEBUG
TEST(PluginInstanceDeathTest, ASimulatedAudioCrashEndsTheProcessAtTheNextAudioCall) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SmartPtr<TestPluginInstance> instance(new TestPluginInstance(nullptr, 1));
    SmartPtr<PluginIOState> state(new PluginIOState());
    SmartPtr<LocalPluginAudioContext> context(new LocalPluginAudioContext(instance.get(), 256, state.get()));
    // The action only arms the crash; the process has to survive this call and end in the audio
    // call below. In the threadsafe style the child runs the test from its start, so it arms
    // itself as well.
    instance->invokeDebugAction("simulate-audio-crash");
    EXPECT_DEATH(context->doProcessAudio(64, false, true), "");
}
#endif

TEST_F(PluginInstanceTest, TracingNamesTheFlaggedChangesInOrder) {
    make();
    host->setTracing(true);
    testing::internal::CaptureStdout();
    event([&] {
        // Two changes are flagged but processed together, so they share one trace line and lead to
        // a single restart request.
        instance->parameterListChanged();
        instance->latencyChanged();
        instance->processPluginStateChanges();
    });
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "PluginHost: Processing plugin state changes: param-list latency\n"
              "PluginHost: Requesting restart of audio processing\n");
    // The debug actions switch the host's flag.
    instance->invokeDebugAction("disable-tracing");
    EXPECT_FALSE(host->isTracing());
    instance->invokeDebugAction("enable-tracing");
    EXPECT_TRUE(host->isTracing());
}

TEST_F(PluginInstanceTest, TheVendorQuirksDoJustWhatTheyAreFor) {
    // "u-he": a latency report that leaves the latency as it was is ignored; any case of the name.
    for (char const* vendor : {"u-he", "U-HE", "Other"}) {
        make({{0, 40, "A"}}, vendor);
        testing::internal::CaptureStdout();
        event([&] {
            instance->latencyChanged();
            instance->processPluginStateChanges();
        });
        testing::internal::GetCapturedStdout();
        bool quirk = std::string(vendor) != "Other";
        EXPECT_EQ(instance->hasUHeQuirk(), quirk) << vendor;
        // The latency has not changed in any of the three rounds. Without the quirk the report
        // alone leads to a restart request; with it nothing is sent.
        EXPECT_EQ(handler->texts().size(), quirk ? 0u : 1u) << vendor;
        if (quirk) {
            // The quirk must hold back needless reports only: once the latency really differs, the
            // same report has to lead to a restart.
            instance->latency = 32;
            testing::internal::CaptureStdout();
            event([&] {
                instance->latencyChanged();
                instance->processPluginStateChanges();
            });
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(handler->texts(), (Texts{"RequestRestartProcessingNotification"})) << vendor;
        }
    }

    // "Acqua": edits from another thread are dropped, values only count inside an edit.
    make({{0, 40, "A"}}, "acqua");
    EXPECT_TRUE(instance->hasAcquaQuirk());
    // Only the begin comes from the other thread. The shutdown goes through the host's queue
    // directly, so the loop ends even though the edit was dropped.
    std::thread plugin([&] {
        instance->pluginBeginEditParameter(0, 40);
        host->asyncExec([this] { host->shutdown(); });
    });
    plugin.join();
    host->run();
    EXPECT_TRUE(handler->texts().empty());
    // On the main thread now, and without the loop, which has ended. The value 0.1 comes before
    // the begin and is dropped, while 0.2 comes inside the edit and is sent.
    event([&] {
        instance->pluginChangedNormalizedValue(0, 40, 0.1);
        instance->pluginBeginEditParameter(0, 40);
        instance->pluginChangedNormalizedValue(0, 40, 0.2);
    });
    EXPECT_EQ(handler->texts(), (Texts{"BeginParameterEditNotification(0)", "UpdateParameterNotification(0, 0.2)"}));
}

TEST_F(PluginInstanceTest, TextFromPluginsIsUtf8ElseLatin1) {
    struct Case {
        std::string bytes;
        int maxBytes;
        std::string utf8;
    };
    // A limit of 64 is longer than the samples, so reading has to stop at the terminating zero,
    // while a limit of 2 cuts "Gain" to "Ga". The byte e9 followed by "s" is not valid UTF-8, so
    // that text is read as Latin-1, where e9 becomes the two bytes c3 a9. The sample already in
    // UTF-8 must come through unchanged and not be converted twice.
    for (Case const& c : {Case{"Gain", 64, "Gain"}, Case{"Gain\0junk", 64, "Gain"}, Case{"Gain", 2, "Ga"},
                          Case{"Pr\xc3\xa9sence", 64, "Pr\xc3\xa9sence"}, Case{"Pr\xe9sence", 64, "Pr\xc3\xa9sence"},
                          Case{"", 64, ""}}) {
        String text = PluginInstance::parseStringDataAsUtf8OrLatin1(c.bytes.data(), c.maxBytes);
        EXPECT_EQ(text.getStdString(), c.utf8) << c.bytes;
    }
}

} // namespace
