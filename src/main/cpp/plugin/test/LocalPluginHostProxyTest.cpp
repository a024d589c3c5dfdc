// Requests run on the engine's own plug-in host through the in-process proxy, against our recording
// VST 2 plug-in: replies, errors and their texts, unknown instances, cancelled replies, the create
// reply's notifications handler, unloading, a failed initial state, the synchronous path and the
// context-menu request that bypasses the queue.
#include "src/main/cpp/plugin/LocalPluginHostProxy.h"
#include "src/main/cpp/plugin/PluginException.h"
#include "src/main/cpp/plugin/PluginNotifications.h"
#include "src/main/cpp/plugin/test/Vst2TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using base::core::SmartPtr;
using base::core::String;
using plugin_host_test::Recorder;

namespace {

// Called on the host's main thread; read by the test after a synchronous request has come back.
class Answers : public PluginHostAsyncReplyHandler {
public:
    // Cancelling runs this on the thread that cancels, not on the host's: the test below finds the
    // entry while the host thread is still held at a gate.
    void replyCanceled() override { log.push_back("canceled"); }
    // A reply may be null, which is logged as "reply none" instead of being dereferenced. The text
    // is taken during the call, so nothing here keeps the reply alive.
    void handleReply(PluginHostReply* reply) override {
        log.push_back(reply != nullptr ? "reply " + reply->asString().getStdString() : "reply none");
        // Runs inside the reply, so a test can look at the host exactly as it stands when the
        // answer is delivered.
        if (onReply)
            onReply(reply);
    }
    void handleError(String const& message) override { log.push_back("error " + message.getStdString()); }
    // Swaps the log out, so each call returns only what has arrived since the previous one. The
    // log has no lock: call this after a ping has returned or while the host thread is held.
    std::vector<std::string> take() {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }
    std::vector<std::string> log;
    std::function<void(PluginHostReply*)> onReply;
};

class Batches : public PluginNotificationsHandler {
public:
    // Flattens a batch into one text per notification, so the tests count notifications and not
    // batches.
    void handleNotifications(PluginNotifications* notifications) override {
        for (auto const& n : notifications->getNotifications())
            texts.push_back(n->asString().getStdString());
    }
    std::vector<std::string> texts;
};

// A synchronous request whose work fails on the host.
class FailingPing : public PingRequest {
public:
    // Answers through the request's own handler, so setHandler must have been called before the
    // host runs this.
    void execute(PluginHost*) override { getHandler()->sendErrorMessage(this, String("boom")); }
};

class LocalPluginHostProxyTest : public plugin_host_test::Vst2HostTest {
protected:
    void SetUp() override {
        Vst2HostTest::SetUp();
        proxy = new LocalPluginHostProxy(host.get());
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array
        // and not a string literal.
        char pattern[] = "/tmp/quenda-local-proxy-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        // The proxy was built on the host, so it is let go before the base class tears its fixture
        // down.
        proxy = nullptr;
        Vst2HostTest::TearDown();
    }

    // The loop on this thread (the host's main thread) while `work` plays the object-manager thread.
    void runLoopWhile(std::function<void()> work) { plugin_host_test::runLoopWhile(*host, std::move(work)); }

    SmartPtr<LocalPluginHostProxy> proxy;
    std::string dir;
};

// The lambda sends the requests from a second thread while this one runs the host's loop. Each
// ping is synchronous and comes back after the requests queued before it, so the take() that
// follows sees their answers complete. The answers are collected per step and compared once the
// loop has ended.
TEST_F(LocalPluginHostProxyTest, RequestsRunOnTheHostAndAnswerThroughTheirHandlers) {
    Recorder recorder("parameters");
    SmartPtr<Answers> answers(new Answers);
    SmartPtr<Batches> batches(new Batches);
    // A plain file where a directory would be needed: the save to file/p.fxp must fail, while a/b
    // does not exist yet and has to be created by the save to a/b/p.fxp.
    std::ofstream(dir + "/file") << "x";
    std::string const saved = dir + "/a/b/p.fxp";
    std::string const blocked = dir + "/file/p.fxp";
    std::vector<std::vector<std::string>> steps;
    size_t batchesAfterCreate = 0;
    // An unknown instance is reported on stderr alone, so the stream is captured for the whole run
    // and searched afterwards.
    testing::internal::CaptureStderr();
    runLoopWhile([&] {
        int32_t const id = proxy->createPluginInstance(PluginApiType::Vst2, String(recorder.path.c_str()), String(),
                                                       String(), answers.get(), batches.get());
        EXPECT_EQ(id, 1);
        proxy->ping();
        steps.push_back(answers->take());
        // Read after the ping, when the create request has been handled, to show that the new
        // instance's first batch was not lost.
        batchesAfterCreate = batches->texts.size();

        // The value -1.0 asks for the parameter's present value: the expected reply ends in the
        // 0.25 set here, not in -1.
        recorder.state->params[0] = 0.25f;
        proxy->computeParameterTextFromNormalizedValue(id, 0, -1.0, answers.get());
        proxy->computeParameterTextFromNormalizedValue(id, 40, -1.0, answers.get());
        // Fails even for a valid index, since VST 2 has no such conversion. Index 41 two lines
        // down gets the index error instead, so the index is checked first.
        proxy->computeParameterNormalizedValueFromText(id, 0, String("1"), answers.get());
        proxy->computeParameterNormalizedValueFromText(id, 41, String("1"), answers.get());
        proxy->ping();
        steps.push_back(answers->take());

        // Unknown instances get no answer, asynchronous kinds included.
        proxy->computeParameterTextFromNormalizedValue(9, 0, -1.0, answers.get());
        // Answers is handed over here too, yet step 2 must stay empty: a caller using a wrong id
        // hears nothing, not even an error.
        proxy->loadPreset(9, String("x.fxp"), answers.get());
        proxy->setCurrentProgram(9, 1);
        proxy->ping();
        steps.push_back(answers->take());

        // The order matters: the load two lines down reads the file this save writes, and the
        // blocked save between them shows that one failure does not stop the requests behind it.
        proxy->savePreset(id, String(saved.c_str()), answers.get());
        proxy->savePreset(id, String(blocked.c_str()), answers.get());
        proxy->loadPreset(id, String(saved.c_str()), answers.get());
        proxy->readyToRestartProcessing(id, answers.get());
        proxy->ping();
        steps.push_back(answers->take());

        SmartPtr<PluginHostRequest> failing(new FailingPing);
        // A request built by hand has no handler yet, and FailingPing answers through it.
        failing->setHandler(proxy->getHandler());
        try {
            // On the synchronous path an error message comes back as a PluginException in the
            // calling thread, carrying the host's text unchanged.
            proxy->sendRequest(failing.get(), nullptr);
            ADD_FAILURE() << "no PluginException";
        } catch (PluginException const& e) {
            EXPECT_EQ(e.getMessage().getStdString(), "boom");
        }
        // An ordinary ping must still come back after the failed request.
        proxy->ping();

        // A reply still queued when its instance's replies are cancelled reaches no handler, and the
        // instance's batches go nowhere from then on.
        std::promise<void> gate;
        // A shared_future can be copied into the lambda, which a plain future cannot. The host
        // thread waits on it, so whatever is sent next stays queued until the gate opens.
        std::shared_future<void> opened = gate.get_future().share();
        host->asyncExec([opened] { opened.wait(); });
        proxy->loadPreset(id, String(saved.c_str()), answers.get());
        // Queued behind the gate like the load, so it runs only after the cancel; the batch count
        // compared below must not move.
        proxy->invokeDebugAction(id, String("simulate-parameter-values-changed"));
        proxy->cancelAsyncReplies(id);
        // No ping first: the host thread is blocked and a ping would not return before the gate
        // opens. The "canceled" entry must therefore be there as soon as cancelAsyncReplies
        // returns.
        steps.push_back(answers->take());
        size_t const batchesBefore = batches->texts.size();
        gate.set_value();
        // Cancelling replies does not detach the instance: this change must still reach the
        // plug-in, whose program is checked to be 2 at the end.
        proxy->setCurrentProgram(id, 2);
        proxy->ping();
        steps.push_back(answers->take());
        EXPECT_EQ(batches->texts.size(), batchesBefore);

        bool goneAtReply = false;
        // Looks the instance up during the unload reply: it must already be gone by then, not
        // merely soon after.
        answers->onReply = [&](PluginHostReply*) { goneAtReply = host->getPluginInstance(id) == nullptr; };
        proxy->unloadPlugin(id, answers.get());
        proxy->ping();
        // The callback refers to a local flag and to this instance's id, so it is removed before
        // further requests are answered.
        answers->onReply = nullptr;
        EXPECT_TRUE(goneAtReply);
        steps.push_back(answers->take());

        // The plug-in itself loads, but its initial state names a file that does not exist. The
        // caller gets an error in place of the create reply, and no instance may remain under the
        // returned id.
        int32_t const failed =
            proxy->createPluginInstance(PluginApiType::Vst2, String(recorder.path.c_str()), String(),
                                        String((dir + "/missing.fxp").c_str()), answers.get(), batches.get());
        proxy->ping();
        EXPECT_EQ(host->getPluginInstance(failed), nullptr);
        steps.push_back(answers->take());

        int32_t const destroyed = proxy->createPluginInstance(PluginApiType::Vst2, String(recorder.path.c_str()),
                                                              String(), String(), answers.get(), batches.get());
        // Sent without a ping in between, so that the create reply is still outstanding when the
        // instance is given up.
        proxy->destroyPluginInstance(destroyed);
        proxy->ping();
        EXPECT_EQ(host->getPluginInstance(destroyed), nullptr);
        steps.push_back(answers->take());
    });
    std::string const errors = testing::internal::GetCapturedStderr();

    // Fatal on purpose: the checks below index into the steps.
    ASSERT_EQ(steps.size(), 9u);
    EXPECT_EQ(steps[0], std::vector<std::string>{"reply CreatePluginInstanceReply"});
    // The instance's first batch comes right after its reply and finds its handler.
    EXPECT_GE(batchesAfterCreate, 1u);
    EXPECT_EQ(steps[1], (std::vector<std::string>{
                            "reply ComputeParameterTextFromNormalizedValue(1, 0, 0, 0, 0.25)",
                            "error Invalid parameter index 40",
                            "error Could not parse normalized value from text: VST 2 does not support converting "
                            "parameter text to a normalized value",
                            "error Invalid parameter index 41",
                        }));
    EXPECT_TRUE(steps[2].empty());
    EXPECT_NE(errors.find("No plugin instance found with id 9"), std::string::npos);
    ASSERT_EQ(steps[3].size(), 4u);
    // rfind with position 0 tests for a prefix; the rest of these texts is left open, such as the
    // reason that follows the blocked path.
    EXPECT_EQ(steps[3][0].rfind("reply SavePreset", 0), 0u) << steps[3][0];
    EXPECT_EQ(steps[3][1].rfind("error Could not save presset " + blocked + ": ", 0), 0u) << steps[3][1];
    EXPECT_EQ(steps[3][2].rfind("reply LoadPreset", 0), 0u) << steps[3][2];
    EXPECT_EQ(steps[3][3].rfind("reply ", 0), 0u) << steps[3][3];
    EXPECT_TRUE(std::filesystem::exists(saved));
    EXPECT_EQ(steps[4], std::vector<std::string>{"canceled"});
    EXPECT_TRUE(steps[5].empty());
    EXPECT_EQ(recorder.state->program, 2);
    EXPECT_EQ(steps[6], std::vector<std::string>{"reply PluginUnloaded"});
    ASSERT_EQ(steps[7].size(), 1u);
    EXPECT_EQ(steps[7][0].rfind("error Could not load initial plugin state: ", 0), 0u) << steps[7][0];
    // Destroying at once cancels the create reply still on its way; the host destroys what it made.
    EXPECT_EQ(steps[8], std::vector<std::string>{"canceled"});
}

// Runs on the host's main thread with no loop turning. Had the request been queued, nobody would
// run it and the wait on the semaphore would block for good.
TEST_F(LocalPluginHostProxyTest, ACreatedContextMenuFillsTheSlotAndPostsTheSemaphoreWithoutTheQueue) {
    SmartPtr<ContextMenuInfo> menu(new ContextMenuInfo);
    proxy->createdContextMenu(3, menu.get());
    // The loop never ran: the request did not wait in its queue.
    host->getContextMenuSemaphore().wait();
    EXPECT_EQ(host->takePendingContextMenu().get(), menu.get());
    // Taking the menu empties the slot, so a second take finds null.
    EXPECT_EQ(host->takePendingContextMenu().get(), nullptr);
}

// Drives the instance directly, without proxy or loop, and reads what it sends from the fixture's
// recording handler.
TEST_F(LocalPluginHostProxyTest, ReadyToRestartFlushesTheInstancesNotificationsWithoutProcessingStateChanges) {
    Recorder recorder("parameters");
    Vst2PluginInstance* instance = create(recorder.path);
    // Gets the notifications of a fresh instance out of the way: they are released, flushed and
    // cleared, so the final comparison sees only what the restart causes.
    instance->afterSendingCreatePluginInstanceReply();
    instance->flushNotifications();
    handler->batches.clear();
    // A restart is asked for; the changes that follow wait for it.
    instance->requestRestartProcessing();
    instance->parameterValuesChanged();
    SmartPtr<ReadyToRestartProcessingRequest> request(new ReadyToRestartProcessingRequest(1));
    request->setHandler(handler.get());
    // Runs the request at once on this thread. Its flush delivers the restart notification, while
    // the changed parameter values stay back and must not show up in the texts.
    host->runRequest(request.get());
    std::vector<std::string> const texts = handler->texts();
    EXPECT_EQ(texts, std::vector<std::string>{"RequestRestartProcessingNotification"});
}

} // namespace
