// The engine's host-process proxy while a create's worker pipe is awaited, against the host program of ours
// and the holding test plug-in: which loads are answered when, each once, and what an audio thread's calls
// do meanwhile. The test thread plays the object-manager thread (it runs what the proxy posts there); the
// engine's audio thread is a thread of the test that makes a block's calls as the plug-in device node does.
#include "app/plugin-host/test/HostProcessTestSupport.h"
#include "base/test/HangBound.h"

#include "src/main/cpp/plugin/PluginHostReplies.h"
#include "src/main/cpp/plugin/PluginIOState.h"
#include "src/main/cpp/test/plugins/Vst2HoldControlFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using base::core::SmartPtr;
using base::core::String;
using host_process_test::HostProcessTest;
using host_process_test::RecordingManager;

namespace {

std::string const HOLD = QUENDA_TEST_PLUGIN_DIR "vst2_hold.so";

// A manager whose posts to the object-manager thread wait for the test to run them.
class PostingManager : public RecordingManager {
public:
    void postToObjectManagerThread(std::function<void()>&& function) override {
        std::lock_guard<std::mutex> guard(mPostedLock);
        mPosted.push_back(std::move(function));
    }
    void runPosted() {
        std::vector<std::function<void()>> posted;
        {
            std::lock_guard<std::mutex> guard(mPostedLock);
            posted.swap(mPosted);
        }
        for (auto const& function : posted)
            function();
    }

private:
    std::mutex mPostedLock;
    std::vector<std::function<void()>> mPosted;
};

// What reaches one load's handler, in order, and the order of the loads' first answers among each other.
class LoadHandler : public PluginHostAsyncReplyHandler {
public:
    explicit LoadHandler(std::atomic<int>* order) : mOrder(order) {}

    void replyCanceled() override { add("canceled", nullptr); }
    void handleReply(PluginHostReply* reply) override { add("reply", reply); }
    void handleError(String const& message) override { add("error " + message.getStdString(), nullptr); }

    std::vector<std::string> answers() {
        std::lock_guard<std::mutex> guard(mLock);
        return mAnswers;
    }
    bool answered() { return !answers().empty(); }
    // 1 + the number of loads answered before this one; 0 before its answer.
    int place() const { return mPlace.load(); }
    SmartPtr<PluginHostReply> reply() {
        std::lock_guard<std::mutex> guard(mLock);
        return mReply;
    }

private:
    void add(std::string const& answer, PluginHostReply* reply) {
        std::lock_guard<std::mutex> guard(mLock);
        if (mAnswers.empty())
            mPlace = ++*mOrder;
        mAnswers.push_back(answer);
        if (reply != nullptr)
            mReply = reply;
    }

    std::atomic<int>* const mOrder;
    std::atomic<int> mPlace{0};
    std::mutex mLock;
    std::vector<std::string> mAnswers;
    SmartPtr<PluginHostReply> mReply;
};

// The worker-pipe thread's pause before it puts a connected worker in place, while `held` is set.
std::atomic<bool> held{false};
std::atomic<int> pausedAt{0};

void pauseBeforeWorkerInPlace(RemotePluginHostProxy*, RemotePluginHostProxy::PausePoint point) {
    if (point != RemotePluginHostProxy::PausePoint::BEFORE_WORKER_IN_PLACE)
        return;
    // The workers connect in their order: 1 once worker0 came.
    ++pausedAt;
    // Past the test's own waits, which let it go when they fail.
    auto const deadline =
        testsupport::hangDeadline() + std::chrono::seconds(static_cast<int>(testsupport::HANG_SECONDS));
    while (held.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// One block of an instance as the device node makes it, on a thread of its own (the engine's audio thread
// 0): start, process and stop in one bracket. Answers whether the block came back by the hang bound (an
// audio thread that waits for a worker spins), and what the plug-in output and whether the context failed.
struct Block {
    bool returned = false;
    bool failed = false;
    float firstOutput = -1.0f;
};

Block playOneBlock(PluginAudioContext* context, std::function<void()> const& releaseIfStuck) {
    auto block = std::make_shared<Block>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread audio([context, block, done] {
        context->beginCallsFromAudioThread(0);
        // What the slot held before: none of it may come out as the plug-in's output.
        for (int c = 0; c < context->getNumOutputChannels(); ++c)
            for (int i = 0; i < 64; ++i)
                context->getOutputChannels()[c][i] = 1.0f;
        context->doStartProcessing();
        context->doProcessAudio(64, false, true);
        block->firstOutput = context->getOutputChannels()[0][0];
        context->doStopProcessing();
        block->failed = context->hasFailed();
        context->endCallsFromAudioThread();
        *done = true;
    });
    bool const returned = testsupport::eventually([&] { return done->load(); });
    if (!returned)
        releaseIfStuck();
    audio.join();
    Block result = *block;
    result.returned = returned;
    return result;
}

// Stereo out, as the holding plug-in.
SmartPtr<PluginIOState> stereoOut() {
    SmartPtr<PluginIOState> io(new PluginIOState);
    io->addOutputBus(new PluginAudioBus(String("Out"), 0, 2));
    return io;
}

class WorkerWaitTest : public HostProcessTest {
protected:
    void SetUp() override {
        HostProcessTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_NE(nullptr, mControl.get());
        ASSERT_TRUE(std::filesystem::exists(HOLD)) << HOLD;
        held = false;
        pausedAt = 0;
        RemotePluginHostProxy::setTestPause(pauseBeforeWorkerInPlace);
    }
    void TearDown() override {
        held = false;
        RemotePluginHostProxy::setTestPause(nullptr);
        if (mControl.get() != nullptr)
            mControl->loadHold.store(0);
        if (mProxy) {
            mProxy->shutdown();
            mProxy = nullptr;
        }
        HostProcessTest::TearDown();
    }

    // The engine's audio memory with `slots` slots (the engine's audio threads).
    static void useSlots(int slots) {
        PluginAudioThreadContextManager::shutdown();
        PluginAudioThreadContextManager::init(slots, true);
    }
    void startHost() {
        mProxy = start(&mManager);
        ASSERT_TRUE(mProxy);
    }
    int32_t load(LoadHandler* handler) {
        return mProxy->createPluginInstance(PluginApiType::Vst2, String(HOLD.c_str()), String(), String(), handler,
                                            nullptr);
    }
    // A destroy of no instance: the host's count of live instances goes below the engine's.
    void partTheCounts() {
        SmartPtr<PluginHostRequest> stray(new DestroyPluginInstanceRequest(99));
        mProxy->sendRequest(stray.get(), nullptr);
    }
    std::string workerPipe(int index) const {
        return String(base::core::StringBuilder(RemotePluginHostProxy::getPipePrefix()) + mProxy->getBaseName() +
                      "/worker" + index)
            .getStdString();
    }
    // Until every answer the host sent before a reply to a request sent now has reached its handler: the
    // reply reader runs the handlers in the host's order. A preset that is not there is answered at once.
    void untilTheRepliesSoFarAreHandled(int32_t instanceId) {
        SmartPtr<LoadHandler> probe(new LoadHandler(&mProbeOrder));
        mProxy->loadPreset(instanceId, String("/tmp/quenda-no-such-preset.fxp"), probe.get());
        ASSERT_TRUE(testsupport::eventually([&] { return probe->answered(); })) << "the host answers the probe";
    }

    Vst2HoldControlFile mControl;
    PostingManager mManager;
    SmartPtr<RemotePluginHostProxy> mProxy;
    std::atomic<int> mOrder{0};
    std::atomic<int> mProbeOrder{0};
};

} // namespace

// One engine audio thread, so one worker: the second load needs no pipe of its own, and the host answers
// both while the first pipe's worker, connected, is not yet in place (the worker-pipe thread paused). The
// second load's answer waits for the worker, in the loads' order; meanwhile a block of its instance does
// not reach the host: it outputs silence and returns. Once the worker is in place both are answered once,
// and the next block plays through the host, its start first.
TEST_F(WorkerWaitTest, ALoadWithoutAPipeOfItsOwnIsAnsweredOnlyOnceAWorkerIsInPlace) {
    useSlots(1);
    ASSERT_NO_FATAL_FAILURE(startHost());
    held = true;
    SmartPtr<LoadHandler> first(new LoadHandler(&mOrder));
    SmartPtr<LoadHandler> second(new LoadHandler(&mOrder));
    int32_t const firstId = load(first.get());
    int32_t const secondId = load(second.get());
    EXPECT_EQ(1, mProxy->getCreatedAudioThreadCount()) << "the second load has no pipe of its own";
    ASSERT_TRUE(testsupport::eventually([&] { return pausedAt.load() == 1; })) << "the host opened worker0";
    ASSERT_NO_FATAL_FAILURE(untilTheRepliesSoFarAreHandled(firstId));
    EXPECT_EQ(first->answers(), std::vector<std::string>{});
    EXPECT_EQ(second->answers(), std::vector<std::string>{}) << "answered before a worker can serve it";

    SmartPtr<PluginIOState> const io = stereoOut();
    SmartPtr<PluginAudioContext> const early = mProxy->createClientAudioContext(secondId, io.get());
    Block const silent = playOneBlock(early.get(), [] { held = false; });
    EXPECT_TRUE(silent.returned) << "the audio thread waited for a worker that is not in place";
    EXPECT_FALSE(silent.failed) << "the host is alive";
    EXPECT_EQ(0.0f, silent.firstOutput);
    EXPECT_EQ(0, mControl->effects[1].processCalls.load()) << "no block reached the host";

    held = false;
    ASSERT_TRUE(testsupport::eventually([&] { return second->answered(); }));
    EXPECT_EQ(first->answers(), std::vector<std::string>{"reply"});
    EXPECT_EQ(second->answers(), std::vector<std::string>{"reply"});
    EXPECT_EQ(1, first->place());
    EXPECT_EQ(2, second->place()) << "in the loads' order";
    auto const* created = dynamic_cast<CreatePluginInstanceReply*>(second->reply().get());
    ASSERT_NE(nullptr, created);
    SmartPtr<PluginAudioContext> const context = mProxy->createClientAudioContext(secondId, created->getIOState());
    Block const played = playOneBlock(context.get(), [this] { kill(mProxy.get()); });
    EXPECT_TRUE(played.returned);
    EXPECT_FALSE(played.failed);
    EXPECT_EQ(0.25f, played.firstOutput) << "the holding plug-in's output";
    EXPECT_EQ(1, mControl->effects[1].processCalls.load());
    EXPECT_EQ(0u, mManager.count()) << "no death on the way";
}

// The same two loads with the counts parted twice, so that the host starts no worker for either: the first
// pipe's wait ends "answered without connecting", and no worker is ever in place. Each load is answered
// once, with a failure; the instances the host made for them go; a block of the second meanwhile outputs
// silence and returns; the host lives on.
TEST_F(WorkerWaitTest, LoadsThatNoWorkerCanServeFailOnceAndTheirBlocksGoOn) {
    useSlots(1);
    // The host's lines too: it inherits standard output as it starts.
    testing::internal::CaptureStdout();
    startHost();
    if (!mProxy) {
        testing::internal::GetCapturedStdout();
        FAIL() << "the host did not start";
    }
    partTheCounts();
    partTheCounts();
    SmartPtr<LoadHandler> first(new LoadHandler(&mOrder));
    SmartPtr<LoadHandler> second(new LoadHandler(&mOrder));
    load(first.get());
    int32_t const secondId = load(second.get());
    bool const bothAnswered = testsupport::eventually([&] { return first->answered() && second->answered(); });
    SmartPtr<PluginIOState> const io = stereoOut();
    SmartPtr<PluginAudioContext> const context = mProxy->createClientAudioContext(secondId, io.get());
    Block const block = playOneBlock(context.get(), [this] { kill(mProxy.get()); });
    // The destroys of the two instances.
    mManager.runPosted();
    mProxy->ping();
    std::string const out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(bothAnswered) << out;
    EXPECT_EQ(first->answers(),
              std::vector<std::string>{"error Plugin host process answered without connecting to pipe " + workerPipe(0)});
    EXPECT_EQ(second->answers(),
              std::vector<std::string>{"error Plugin host process connected no worker pipe that can serve the plug-in"});
    EXPECT_EQ(2, second->place());
    EXPECT_TRUE(block.returned) << "the audio thread waited for a worker that never comes";
    EXPECT_FALSE(block.failed);
    EXPECT_EQ(0.0f, block.firstOutput);
    EXPECT_NE(std::string::npos, out.find("PluginHost: Destroying plugin with id 1")) << out;
    EXPECT_NE(std::string::npos, out.find("PluginHost: Destroying plugin with id 2")) << out;
    EXPECT_FALSE(mProxy->isDead());
    EXPECT_EQ(0u, mManager.count());
}

// The host ends while creates are kept: three loads of which the first holds in its plug-in's open, with
// three workers (two pipes awaited, killed then); and one load whose create the host answered before its pipe
// opened (the counts parted), ended then. Each load is answered exactly once, and nothing comes after the
// proxy has let go of its waits.
TEST_F(WorkerWaitTest, AHostEndingWithCreatesKeptAnswersEachLoadOnce) {
    struct Case {
        char const* name;
        int slots;
        int loads;
        bool holdTheFirst;
        // The answers of each load: the death's failure, or the host's reply let go of by the death.
        bool deathsCause;
    };
    Case const cases[] = {
        {"three loads, the first held, two pipes awaited", 3, 3, true, true},
        {"a create answered before its pipe opened", 2, 1, false, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        useSlots(c.slots);
        mControl->loadHeld.store(0);
        mControl->loadHold.store(c.holdTheFirst ? 1 : 0);
        PostingManager manager;
        mProxy = start(&manager);
        ASSERT_TRUE(mProxy);
        if (!c.holdTheFirst)
            partTheCounts();
        std::vector<SmartPtr<LoadHandler>> handlers;
        std::vector<int32_t> ids;
        for (int i = 0; i < c.loads; ++i) {
            handlers.emplace_back(new LoadHandler(&mOrder));
            ids.push_back(load(handlers.back().get()));
        }
        EXPECT_EQ(c.loads, mProxy->getCreatedAudioThreadCount());
        if (c.holdTheFirst) {
            ASSERT_TRUE(testsupport::eventually([&] { return mControl->loadHeld.load() != 0; }));
            for (int i = 1; i < c.loads; ++i)
                EXPECT_TRUE(std::filesystem::exists(
                    base::core::NamedPipe::getServerToClientPath(String(workerPipe(i).c_str())).getStdString()))
                    << "awaited: " << workerPipe(i);
        } else {
            // The host's answer is in, kept: the pipe it never opens is awaited.
            mProxy->ping();
            ASSERT_TRUE(
                testsupport::eventually([&] { return mProxy->getAsyncReplyTables().getPendingCount() == 0; }));
            EXPECT_FALSE(handlers[0]->answered());
        }
        testing::internal::CaptureStdout();
        pid_t const pid = mProxy->getProcessId();
        ::kill(pid, SIGKILL);
        bool const allAnswered = testsupport::eventually([&] {
            for (auto const& handler : handlers)
                if (!handler->answered())
                    return false;
            return manager.count() != 0;
        });
        mProxy->shutdown();
        manager.runPosted();
        std::string const out = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(allAnswered) << out;
        ASSERT_EQ(1u, manager.count());
        for (size_t i = 0; i < handlers.size(); ++i)
            EXPECT_EQ(handlers[i]->answers(), std::vector<std::string>{c.deathsCause ? "error Plugin host died: " +
                                                                                           manager.deaths[0].message
                                                                                     : "reply"})
                << "load " << i;
        mProxy = nullptr;
        mControl->loadHold.store(0);
    }
}
