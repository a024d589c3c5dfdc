// A plug-in device's contents are loaded, run by a test audio thread and removed from the document while
// that thread goes on, round after round: the host is asked to destroy the instance only after the chunk
// in which the node's deletion was applied (the node came back from the audio thread), and no process call
// reaches the instance after its close. Likewise for a second load into the playing device (with a new
// host proxy per load, and also while an unload waits for the node): the old instance is destroyed once,
// only after the chunk in which the node let go of it, and every request gets one answer. The plug-in is a test
// instance that logs each call with its thread; the host is the fake of the contents tests. Allocations on the audio
// thread are not asserted here (the node's messages back to the model may outrun their pool while this thread runs flat
// out; the node tests assert that a chunk allocates nothing).
#include "model-gen/mavro_core/MavroDocumentClass.h"
#include "model-gen/mavro_core/Vst2PluginDeviceContentsClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/PluginHostTestSupport.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/plugin/PluginAudioContext.h"
#include "src/main/cpp/plugin/PluginAudioThreadContextManager.h"
#include "src/main/cpp/plugin/PluginIOState.h"
#include "src/main/cpp/plugin/test/PluginHostTestSupport.h"
#include "src/main/model-cpp/device/PluginDeviceContentsNode.h"
#include "src/main/model-cpp/device/Vst2PluginDeviceContents.h"
#include "src/main/model-cpp/document/MavroDocument.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using base::core::SmartPtr;
using base::core::String;
namespace core = mvr::core;

constexpr unsigned FRAMES = 128;

// What the audio thread and the host saw, for the whole run.
struct CallLog {
    std::atomic<std::thread::id> audioThread{};
    std::atomic<uint64_t> chunks{0};
    // The chunk in which the current round's node deletion was applied; -1 until then.
    std::atomic<int64_t> deletedInChunk{-1};
    std::atomic<int> processCalls{0};
    std::atomic<int> callsOffTheAudioThread{0};
    std::atomic<int> callsAfterClose{0};
    std::atomic<int> destroysBeforeTheNodeCameBack{0};
    std::atomic<int> destroysOffTheObjectManagerThread{0};
    // The chunk in which the node last let go of its instance (message 13); -1 until then.
    std::atomic<int64_t> releasedInChunk{-1};
    std::atomic<int> destroysBeforeTheNodeLetGo{0};
};

// The plug-in: it writes silence, counts its calls and checks their thread and that it is still open.
class LoggingInstance : public PluginAudioContext {
public:
    LoggingInstance(PluginIOState const* state, CallLog* log) : PluginAudioContext(1024, state), mLog(log) {}
    void doStartProcessing() override { check(); }
    int doProcessAudio(unsigned frames, bool, bool) override {
        check();
        for (int c = 0; c < getNumOutputChannels(); ++c)
            for (unsigned i = 0; i < frames; ++i)
                getOutputChannels()[c][i] = 0.25f;
        mLog->processCalls.fetch_add(1);
        return 0;
    }
    void doStopProcessing() override { check(); }
    void close() { mClosed.store(true); }

private:
    void check() {
        if (std::this_thread::get_id() != mLog->audioThread.load())
            mLog->callsOffTheAudioThread.fetch_add(1);
        if (mClosed.load())
            mLog->callsAfterClose.fetch_add(1);
    }
    CallLog* mLog;
    std::atomic<bool> mClosed{false};
};

// The host: the fake's requests, and the instance it closes on the destroy request.
class LoggingHost : public plugintest::FakeHostProxy {
public:
    explicit LoggingHost(CallLog* log) : mLog(log) {}
    SmartPtr<PluginAudioContext> createClientAudioContext(int32_t, PluginIOState* io) override {
        instance = new LoggingInstance(io, mLog);
        return SmartPtr<PluginAudioContext>(instance.get());
    }
    void destroyPluginInstance(int32_t instanceId, int32_t requestId) override {
        FakeHostProxy::destroyPluginInstance(instanceId, requestId);
        if (replacing) {
            if (mLog->releasedInChunk.load() < 0 || mLog->chunks.load() <= uint64_t(mLog->releasedInChunk.load()))
                mLog->destroysBeforeTheNodeLetGo.fetch_add(1);
        } else if (mLog->deletedInChunk.load() < 0 || mLog->chunks.load() <= uint64_t(mLog->deletedInChunk.load())) {
            mLog->destroysBeforeTheNodeCameBack.fetch_add(1);
        }
        if (std::this_thread::get_id() != objectManagerThread)
            mLog->destroysOffTheObjectManagerThread.fetch_add(1);
        if (instance)
            instance->close();
    }

    std::thread::id objectManagerThread = std::this_thread::get_id();
    SmartPtr<LoggingInstance> instance;
    // The instance goes because a second load replaced it, not because its contents were removed.
    bool replacing = false;

private:
    CallLog* mLog;
};

// The contents' node tells the test's audio thread when its deletion is applied there.
class WatchedNode : public core::PluginDeviceContentsNode {
public:
    WatchedNode(core::PluginDeviceContents const* contents, CallLog* log, std::atomic<WatchedNode*>* running)
        : PluginDeviceContentsNode(contents), mLog(log), mRunning(running) {}
    void beforeDeletion() override {
        PluginDeviceContentsNode::beforeDeletion();
        mLog->deletedInChunk.store(int64_t(mLog->chunks.load()));
        mRunning->store(nullptr);
    }
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        PluginDeviceContentsNode::onMessage(message, arguments);
        if (message == core::PluginDeviceContents::UNLOAD_PLUGIN)
            mLog->releasedInChunk.store(int64_t(mLog->chunks.load()));
    }

private:
    CallLog* mLog;
    std::atomic<WatchedNode*>* mRunning;
};

class WatchedContents : public core::Vst2PluginDeviceContents {
public:
    WatchedContents(CallLog* log, std::atomic<WatchedNode*>* running) : mLog(log), mRunning(running) {}
    core::EngineObjectNode* doCreateNode() override { return new WatchedNode(this, mLog, mRunning); }
    // The answers to the application, one line each.
    void engineLoadedPlugin(int32_t requestId) override { answers.push_back("loaded " + std::to_string(requestId)); }
    void engineFailedToLoadPlugin(int32_t requestId, String const&) override {
        answers.push_back("not loaded " + std::to_string(requestId));
    }
    void engineUnloadedPlugin(int32_t requestId) override {
        answers.push_back("unloaded " + std::to_string(requestId));
    }
    void engineFailedToUnloadPlugin(int32_t requestId, String const&) override {
        answers.push_back("not unloaded " + std::to_string(requestId));
    }
    void pluginHostCrashed(int32_t requestId) override { answers.push_back("crashed " + std::to_string(requestId)); }
    std::vector<std::string> answers;

private:
    CallLog* mLog;
    std::atomic<WatchedNode*>* mRunning;
};

class PluginDeviceRemovalStressTest : public componenttest::NodeChangeFixture {
protected:
    void SetUp() override {
        NodeChangeFixture::SetUp();
        PluginAudioThreadContextManager::init(1, true);
    }
    void TearDown() override {
        PluginAudioThreadContextManager::shutdown();
        NodeChangeFixture::TearDown();
    }
    // Until the audio thread has run two more chunks.
    void waitForChunks() const {
        uint64_t const target = log.chunks.load() + 2;
        while (log.chunks.load() < target)
            std::this_thread::yield();
    }

    static core::PluginInstanceInfo stereoInstance() {
        core::PluginInstanceInfo info;
        info.instanceId = 7;
        info.io->addInputBus(new PluginAudioBus(String("In"), 0, 2));
        info.io->addOutputBus(new PluginAudioBus(String("Out"), 0, 2));
        return info;
    }

    plugin_host_test::PrivateAudioMemoryName memoryName{"removal-"};
    CallLog log;
    LoggingHost host{&log};
    plugintest::FakeProvider provider{&host};
    std::atomic<WatchedNode*> running{nullptr};
};

TEST_F(PluginDeviceRemovalStressTest, TheInstanceIsDestroyedOnlyAfterTheNodeLeftTheAudioThread) {
    constexpr int ROUNDS = 200;
    SmartPtr<core::MavroDocument> document(new core::MavroDocument);
    std::atomic<WatchedNode*> pending{nullptr};
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        log.audioThread.store(std::this_thread::get_id());
        engine::Context context;
        context.setSampleRate(48000.0);
        context.setLen(FRAMES);
        WatchedNode* node = nullptr;
        while (!stop.load()) {
            manager.processQueue();
            if (WatchedNode* next = pending.exchange(nullptr)) {
                node = next;
                node->setDeviceActive(true);
                node->startProcessing();
            }
            // Cleared by the node's deletion, applied just above.
            if (running.load() == nullptr)
                node = nullptr;
            if (node != nullptr && !node->isAsleep())
                node->processf(&context);
            context.incrementIteration();
            log.chunks.fetch_add(1);
        }
    });
    int roundsThatSounded = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        SmartPtr<WatchedContents> contents = modeltest::withDefaults(
            new WatchedContents(&log, &running), core::Vst2PluginDeviceContentsClass::getInstance(), 20);
        WatchedNode* node = nullptr;
        commit([&] {
            node = static_cast<WatchedNode*>(contents->createEngineObjectNode());
            contents->askEngineToLoadPlugin(11, String("/plugins/Logging.so"), true, false, String(), String(), true);
            host.listener->pluginInstanceCreated(11, stereoInstance());
        });
        log.deletedInChunk.store(-1);
        running.store(node);
        pending.store(node);
        int const before = log.processCalls.load();
        for (int wait = 0; wait < 50 && log.processCalls.load() == before; ++wait)
            waitForChunks();
        roundsThatSounded += log.processCalls.load() > before ? 1 : 0;
        idle();
        // Removed while the audio thread runs the node; the last reference goes in the same action.
        commit([&] {
            contents->aboutToRemoveFromAncestor(document.get(), true);
            contents = nullptr;
        });
        size_t const destroysBefore = host.calls.size();
        while (log.deletedInChunk.load() < 0)
            std::this_thread::yield();
        waitForChunks();
        idle();
        ASSERT_EQ("destroy 7 -1", host.calls.back()) << "round " << round;
        ASSERT_EQ(destroysBefore + 1, host.calls.size()) << "round " << round;
        host.instance = nullptr;
    }
    waitForChunks();
    stop = true;
    audio.join();
    idle();
    EXPECT_EQ(ROUNDS, roundsThatSounded) << "every round's instance was processed before its removal";
    EXPECT_EQ(0, log.destroysBeforeTheNodeCameBack.load());
    EXPECT_EQ(0, log.callsAfterClose.load());
    EXPECT_EQ(0, log.callsOffTheAudioThread.load());
    EXPECT_EQ(0, log.destroysOffTheObjectManagerThread.load());
}

TEST_F(PluginDeviceRemovalStressTest, StressASecondLoadDestroysTheOldInstanceOnlyAfterTheNodeLetGoOfIt) {
    constexpr int ROUNDS = 200;
    plugintest::FakeProvider perLoad([this] {
        auto next = std::make_unique<LoggingHost>(&log);
        next->objectManagerThread = std::this_thread::get_id();
        return next;
    });
    std::atomic<bool> stop{false};
    SmartPtr<WatchedContents> contents = modeltest::withDefaults(
        new WatchedContents(&log, &running), core::Vst2PluginDeviceContentsClass::getInstance(), 20);
    WatchedNode* node = nullptr;
    auto loadAs = [&](int32_t requestId) {
        contents->askEngineToLoadPlugin(requestId, String("/plugins/Logging.so"), true, false, String(), String(),
                                        true);
    };
    auto hostOf = [&](size_t index) { return static_cast<LoggingHost*>(perLoad.handedOut[index].get()); };
    auto destroys = [](LoggingHost const* of) {
        std::vector<std::string> lines;
        for (auto const& call : of->calls)
            if (call.rfind("destroy", 0) == 0)
                lines.push_back(call);
        return lines;
    };
    commit([&] {
        node = static_cast<WatchedNode*>(contents->createEngineObjectNode());
        loadAs(100);
        hostOf(0)->listener->pluginInstanceCreated(100, stereoInstance());
    });
    running.store(node);
    std::thread audio([&] {
        log.audioThread.store(std::this_thread::get_id());
        engine::Context context;
        context.setSampleRate(48000.0);
        context.setLen(FRAMES);
        node->setDeviceActive(true);
        node->startProcessing();
        while (!stop.load()) {
            manager.processQueue();
            if (!node->isAsleep())
                node->processf(&context);
            context.incrementIteration();
            log.chunks.fetch_add(1);
        }
    });
    int roundsThatSounded = 0;
    std::vector<std::string> expected{"loaded 100"};
    for (int round = 0; round < ROUNDS; ++round) {
        // Half of the rounds replace an instance whose unload still waits for the node.
        bool const unloading = round % 2 == 1;
        int32_t const requestId = 101 + round;
        int32_t const unloadId = 10000 + round;
        int const before = log.processCalls.load();
        for (int wait = 0; wait < 50 && log.processCalls.load() == before; ++wait)
            waitForChunks();
        roundsThatSounded += log.processCalls.load() > before ? 1 : 0;
        idle();
        LoggingHost* const old = hostOf(size_t(round));
        old->replacing = true;
        log.releasedInChunk.store(-1);
        // The second load while the audio thread runs the instance (or while its unload waits for the node).
        commit([&] {
            if (unloading)
                contents->askEngineToUnloadPlugin(unloadId);
            loadAs(requestId);
        });
        ASSERT_EQ(std::vector<std::string>{}, destroys(old)) << "round " << round << ": not before the node let go";
        while (log.releasedInChunk.load() < 0)
            std::this_thread::yield();
        waitForChunks();
        idle();
        std::string const destroy = "destroy 7 " + std::to_string(unloading ? unloadId : -1);
        ASSERT_EQ(std::vector<std::string>{destroy}, destroys(old)) << "round " << round;
        if (unloading) {
            commit([&] { old->listener->pluginInstanceDestroyed(unloadId); });
            expected.push_back("unloaded " + std::to_string(unloadId));
        }
        ASSERT_EQ(nullptr, old->listener) << "round " << round << ": the old proxy is forgotten";
        commit([&] { hostOf(size_t(round) + 1)->listener->pluginInstanceCreated(requestId, stereoInstance()); });
        expected.push_back("loaded " + std::to_string(requestId));
        waitForChunks();
        idle();
        ASSERT_EQ(std::vector<std::string>{destroy}, destroys(old)) << "round " << round << ": destroyed once";
        old->instance = nullptr;
    }
    waitForChunks();
    stop = true;
    audio.join();
    idle();
    EXPECT_EQ(expected, contents->answers) << "one answer per request, none for an unload that did not happen";
    EXPECT_EQ(ROUNDS, roundsThatSounded) << "every round's instance was processed before it was replaced";
    EXPECT_EQ(0, log.destroysBeforeTheNodeLetGo.load());
    EXPECT_EQ(0, log.callsAfterClose.load());
    EXPECT_EQ(0, log.callsOffTheAudioThread.load());
    EXPECT_EQ(0, log.destroysOffTheObjectManagerThread.load());
    // The last instance goes with the contents, once their node came back.
    commit([&] { contents = nullptr; });
    manager.processQueue();
    idle();
    EXPECT_EQ(std::vector<std::string>{"destroy 7 -1"}, destroys(hostOf(ROUNDS)));
}

} // namespace
