// A plug-in device's contents are loaded, run by a test audio thread and removed from the document while
// that thread goes on, round after round: the host is asked to destroy the instance only after the chunk
// in which the node's deletion was applied (the node came back from the audio thread), and no process call
// reaches the instance after its close. Likewise for a second load into the playing device (with a new
// host proxy per load, and also while an unload waits for the node): the old instance is destroyed once,
// only after the chunk in which the node let go of it, and every request gets one answer. The plug-in is a test
// instance that logs each call with its thread; the host is the fake of the contents tests. Allocations on the audio
// thread are not asserted here (the node's messages back to the model may outrun their pool while this thread runs flat
// out; the node tests assert that a chunk allocates nothing).
//
// The second load also goes the real way, through the plug-in manager and the device-side proxy of each load, into our
// plug-in host process and into the engine's own host: the plug-in is our holding test plug-in, whose process call the
// test holds while the load arrives, and which records, in a block the test shares with it, every close that came
// while it was processing, before the node had let go of it, or twice. A call of that plug-in, or of our logging VST 3
// module, that never returns on a host process's worker or main thread ends the host as a crash does (its standard
// error and status seen through a script that starts the host program), and the device plays on.
#include "base/core/NamedPipe.h"
#include "base/test/ChildTestProcess.h"
#include "base/test/HangBound.h"
#include "base/test/ProcessState.h"
#include "model-gen/mavro_core/MavroDocumentClass.h"
#include "model-gen/mavro_core/PluginAudioSidechainRoutingComponentClass.h"
#include "model-gen/mavro_core/PluginDeviceContentsClass.h"
#include "model-gen/mavro_core/Vst2PluginDeviceContentsClass.h"
#include "model-gen/mavro_core/Vst3PluginDeviceContentsClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/PluginHostTestSupport.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/plugin/LocalPluginHostProxy.h"
#include "src/main/cpp/plugin/PluginAudioContext.h"
#include "src/main/cpp/plugin/PluginAudioThreadContextManager.h"
#include "src/main/cpp/plugin/PluginHost.h"
#include "src/main/cpp/plugin/PluginHostProxyProvider.h"
#include "src/main/cpp/plugin/PluginIOState.h"
#include "src/main/cpp/plugin/PluginManager.h"
#include "src/main/cpp/plugin/RemotePluginHostProxy.h"
#include "src/main/cpp/plugin/test/PluginHostTestSupport.h"
#include "src/main/cpp/plugin/test/QueueingObjectManager.h"
#include "src/main/cpp/test/plugins/Vst2HoldControlFile.h"
#include "src/main/cpp/test/plugins/vst3/Vst3HoldControl.h"
#include "src/main/cpp/vst2/Vst2Interface.h"
#include "src/main/model-cpp/device/PluginDeviceContentsNode.h"
#include "src/main/model-cpp/device/PluginDeviceHostProxies.h"
#include "src/main/model-cpp/device/Vst2PluginDeviceContents.h"
#include "src/main/model-cpp/device/Vst3PluginDeviceContents.h"
#include "src/main/model-cpp/document/MavroDocument.h"
#include "src/main/model-cpp/routing/PluginAudioSidechainRoutingComponent.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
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
    // The holding plug-in's block, when the instances are of that plug-in: the node marks there the
    // instance it let go of (the one of the latest process call).
    Vst2HoldControl* control = nullptr;
};

// The holding plug-in's block says the node let go of the instance it processed last.
void markTheLastProcessedInstanceLetGo(CallLog* log) {
    if (log->control == nullptr)
        return;
    int32_t const last = log->control->lastProcessed.load();
    if (last > 0)
        log->control->effects[last - 1].letGo.store(1);
}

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
        markTheLastProcessedInstanceLetGo(mLog);
        mLog->deletedInChunk.store(int64_t(mLog->chunks.load()));
        mRunning->store(nullptr);
    }
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        PluginDeviceContentsNode::onMessage(message, arguments);
        if (message == core::PluginDeviceContents::UNLOAD_PLUGIN) {
            markTheLastProcessedInstanceLetGo(mLog);
            mLog->releasedInChunk.store(int64_t(mLog->chunks.load()));
        }
    }

private:
    CallLog* mLog;
    std::atomic<WatchedNode*>* mRunning;
};

// The answers of a device's contents to the application, one line each ("loaded 100", "not unloaded 200"), and
// each failure's line with its text ("not unloaded 200: Plugin host died: ...").
struct AnswerLog {
    std::vector<std::string> answers;
    std::vector<std::string> failures;
};

template <typename Contents>
class Watched : public Contents, public AnswerLog {
public:
    Watched(CallLog* log, std::atomic<WatchedNode*>* running) : mLog(log), mRunning(running) {}
    core::EngineObjectNode* doCreateNode() override { return new WatchedNode(this, mLog, mRunning); }
    void engineLoadedPlugin(int32_t requestId) override { answers.push_back("loaded " + std::to_string(requestId)); }
    void engineFailedToLoadPlugin(int32_t requestId, String const& error) override {
        failed("not loaded " + std::to_string(requestId), error);
    }
    void engineUnloadedPlugin(int32_t requestId) override {
        answers.push_back("unloaded " + std::to_string(requestId));
    }
    void engineFailedToUnloadPlugin(int32_t requestId, String const& error) override {
        failed("not unloaded " + std::to_string(requestId), error);
    }
    void pluginHostCrashed(int32_t requestId) override { answers.push_back("crashed " + std::to_string(requestId)); }

private:
    void failed(std::string const& answer, String const& error) {
        answers.push_back(answer);
        failures.push_back(answer + ": " + error.getStdString());
    }

    CallLog* mLog;
    std::atomic<WatchedNode*>* mRunning;
};
using WatchedContents = Watched<core::Vst2PluginDeviceContents>;
using WatchedVst3Contents = Watched<core::Vst3PluginDeviceContents>;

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

// A file of the build tree; without QUENDA_TEST_BINARY_DIR a path that names the variable and is not there.
std::string testBinary(char const* path) {
    char const* dir = std::getenv("QUENDA_TEST_BINARY_DIR");
    return std::string(dir != nullptr ? dir : "$QUENDA_TEST_BINARY_DIR (not set)") + path;
}

// The paths that are not there. The host programs and test plug-ins a test program loads are built with it
// (add_dependencies in its CMakeLists.txt), so one that is missing fails the test, named, instead of skipping it.
std::vector<std::string> missingOf(std::initializer_list<std::string> paths) {
    std::vector<std::string> missing;
    for (std::string const& path : paths) {
        if (!std::filesystem::exists(path))
            missing.push_back(path);
    }
    return missing;
}

// False when the condition still does not hold after the hang bound.
template <typename Condition>
bool waitUntil(Condition const& condition) {
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(testsupport::HANG_SECONDS);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// This process's standard output sent into a file of its own for a scope, readable meanwhile: the engine's
// lines, and those of the host processes started in the scope, which inherit it. What came goes on to the
// real output at the end.
class CapturedOutput {
public:
    CapturedOutput() {
        std::cout.flush();
        std::fflush(nullptr);
        char name[] = "/tmp/quenda-output-XXXXXX";
        mFile = ::mkostemp(name, O_CLOEXEC);
        mPath = name;
        mSaved = ::fcntl(1, F_DUPFD_CLOEXEC, 0);
        ::dup2(mFile, 1);
    }
    ~CapturedOutput() {
        std::cout.flush();
        std::fflush(nullptr);
        ::dup2(mSaved, 1);
        ::close(mSaved);
        ::close(mFile);
        std::cout << text() << std::flush;
        ::unlink(mPath.c_str());
    }
    CapturedOutput(CapturedOutput const&) = delete;
    CapturedOutput& operator=(CapturedOutput const&) = delete;

    std::string text() const { return quenda_test::readWholeFile(mPath); }

private:
    int mFile = -1;
    int mSaved = -1;
    std::string mPath;
};

// The engine's line of a host process's end ("Plugin host process exited with code: N", or "... was killed by
// signal ...") first in the text; empty when there is none.
std::string hostEndLine(std::string const& text) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Plugin host process exited with code: ", 0) == 0 ||
            line.rfind("Plugin host process was killed by signal ", 0) == 0)
            return line;
    }
    return std::string();
}

// The lines of the text that say a plug-in is misbehaving.
std::vector<std::string> misbehaviourLines(std::string const& text) {
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" is misbehaving: ") != std::string::npos)
            found.push_back(line);
    }
    return found;
}

// The logging VST 3 module's class whose component has a separate controller.
constexpr char const* LOGGING_SEPARATE_CLASS = "5E9A0001111122223333444455556666";

// Second loads into a playing device through the plug-in manager, its providers and the device-side proxy
// of each load, into a real host: our plug-in host process or the engine's own host. The test plays the
// object-manager thread (changes, the node's messages and the host's answers as actions), a thread of its
// own the audio thread. A plug-in call that never returns ends its host process, round after round.
class PluginDeviceSecondLoadStressTest : public plugin_host_test::XServerTest {
protected:
    static constexpr int ROUNDS = 200;
    static constexpr char const* GROUP = "second-load";

    void SetUp() override {
        // The fixture starts its own X server.
        ASSERT_TRUE(serverStarted) << "Xvfb did not come up";
        ASSERT_EQ(std::vector<std::string>{}, missingOf({hostProgram(), plugin()}))
            << "the host program and the holding test plug-in are built with this test program";
        modeltest::registeredModel();
        nodetest::ensurePools();
        mName = std::make_unique<plugin_host_test::PrivateAudioMemoryName>("second-load-");
        PluginAudioThreadContextManager::init(1, true);
        ASSERT_NE(nullptr, control.get());
        ASSERT_NE(nullptr, vst3Control.get());
        log.control = control.get();
        queue.incrementRefCount();
        core::NodeManager::setEnginePresent(true);
        manager.setAudioThreadDrains(true);
        String const program(hostProgram().c_str());
        PluginManager::getInstance()->setPluginHostExecutable(program, program);
        core::PluginManagerHostProxyProvider::install();
    }
    void TearDown() override {
        if (!mName)
            return;
        // A host process a failed case left running ends here.
        PluginManager::getInstance()->shutdown();
        core::PluginDeviceContents::setHostProxyProvider(nullptr);
        PluginManager::setObjectManagerLookup(nullptr);
        core::NodeManager::setCurrent(nullptr);
        core::NodeManager::setEnginePresent(false);
        PluginAudioThreadContextManager::shutdown();
        std::error_code ignored;
        std::filesystem::remove(base::core::NamedPipe::getPipeDirectory().getStdString(), ignored);
        mName.reset();
    }

    // The test's audio thread, playing the node from its construction to its end; the plug-ins' holds are
    // let go before it ends.
    class Playing {
    public:
        Playing(PluginDeviceSecondLoadStressTest& test, WatchedNode* node)
            : mTest(test), mAudio([this, node] {
                  mTest.log.audioThread.store(std::this_thread::get_id());
                  engine::Context context;
                  context.setSampleRate(48000.0);
                  context.setLen(FRAMES);
                  node->setDeviceActive(true);
                  node->startProcessing();
                  while (!mStop.load()) {
                      mTest.manager.processQueue();
                      if (mTest.running.load() != nullptr && !node->isAsleep())
                          node->processf(&context);
                      context.incrementIteration();
                      mTest.log.chunks.fetch_add(1);
                  }
              }) {}
        ~Playing() {
            mTest.releaseHolds();
            mStop.store(true);
            mAudio.join();
        }
        Playing(Playing const&) = delete;
        Playing& operator=(Playing const&) = delete;

    private:
        PluginDeviceSecondLoadStressTest& mTest;
        std::atomic<bool> mStop{false};
        std::thread mAudio;
    };

    static std::string plugin() { return testBinary("/test-plugins/vst2_hold.so"); }
    static std::string hostProgram() { return testBinary("/app/plugin-host/plugin-host64"); }
    // plugin-host64 as the tests build it too: its watch's long bound is QUENDA_TEST_USER_CALL_TIMEOUT_MILLISECONDS.
    static std::string hostProgramWithTheTestsLongBound() { return testBinary("/app/plugin-host/plugin-host64-test"); }
    static std::string plugin32() { return testBinary("/host32/test-plugins/vst2_hold.so"); }
    static std::string hostProgram32() { return testBinary("/host32/app/plugin-host/plugin-host32"); }
    static std::string vst3Module() { return testBinary("/test-plugins/LoggingTest.vst3"); }

    template <typename Edit>
    void commit(Edit const& edit) {
        core::NodeManager::setCurrent(&manager);
        manager.beginChange();
        edit();
        manager.endChange();
        core::NodeManager::setCurrent(nullptr);
    }
    void idle() { manager.processNodeToComponentQueue(); }
    // The object-manager thread's part (the node's messages and the host's answers) until the condition holds;
    // false when it still does not after the hang bound.
    bool serveUntil(std::function<bool()> const& condition) {
        return waitUntil([&] {
            idle();
            commit([&] { queue.runAll(); });
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return false;
        });
    }
    // Until the audio thread has run two more chunks; false when it has not within the hang bound.
    bool waitForChunks() const {
        uint64_t const target = log.chunks.load() + 2;
        return waitUntil([&] { return log.chunks.load() >= target; });
    }
    Vst2HoldControl::Effect& effect(int index) const { return control->effects[index]; }
    // The effects made so far; read before a load, it is the index of the load's effect.
    int madeSoFar() const { return control->created.load(); }
    // The VST 2 effect of the latest process call when it is one made since `made` (madeSoFar before the load
    // that makes it), not one that an earlier load made and that played last; -1 otherwise.
    int instanceMadeSince(int made) const {
        int const current = control->lastProcessed.load() - 1;
        return current >= made ? current : -1;
    }
    // Until such an effect plays; -1 when none does within the hang bound.
    int waitForAnInstanceMadeSince(int made) const {
        int current = -1;
        waitUntil([&] { return (current = instanceMadeSince(made)) >= 0; });
        return current;
    }
    // Every hold of both plug-ins let go, and what a plug-in that ended in its hold recorded of it cleared.
    void releaseHolds() {
        for (std::atomic<int32_t>* word :
             {&control->hold, &control->holdStop, &control->holdSuspend, &control->holdClose, &control->holdOpcode,
              &control->dispatchHeld, &vst3Control->holdProcess, &vst3Control->holdActivation,
              &vst3Control->holdDeactivation, &vst3Control->holdTerminate, &vst3Control->activationHeld,
              &vst3Control->deactivationHeld, &vst3Control->terminateHeld})
            word->store(0);
    }

    // The test plug-ins of the rounds whose host ends: the holding VST 2 effect in plugin-host64 or, built for
    // i386, in plugin-host32, and the logging VST 3 module in plugin-host64.
    enum class Module { VST2, VST2_I386, VST3 };
    static HostProcessType hostTypeOf(Module module) {
        return module == Module::VST2_I386 ? HOST_PROCESS_32_BIT : HOST_PROCESS_64_BIT;
    }
    // The process of the group's host of that type; 0 when none runs.
    static pid_t hostOf(HostProcessType type) {
        auto* provider = static_cast<MultiDevicePluginHostProxyProvider*>(
            PluginManager::getInstance()->getRemotePluginHostProxyProvider(type, false, String(GROUP)));
        auto* remote = provider != nullptr ? dynamic_cast<RemotePluginHostProxy*>(provider->getProxy()) : nullptr;
        return remote != nullptr ? remote->getProcessId() : pid_t(0);
    }
    // A device of the module's, with the answers of its contents.
    SmartPtr<core::PluginDeviceContents> newDevice(Module module, AnswerLog*& answers) {
        if (module != Module::VST3) {
            auto contents = modeltest::withDefaults(new WatchedContents(&log, &running),
                                                    core::Vst2PluginDeviceContentsClass::getInstance(), 20);
            answers = contents.get();
            return contents;
        }
        auto contents = modeltest::withDefaults(new WatchedVst3Contents(&log, &running),
                                                core::Vst3PluginDeviceContentsClass::getInstance(), 20);
        core::Vst3PluginDeviceContentsClass::getInstance()->getVstDeviceIdAttributeDefinition()->initValue(
            contents.get(), String(LOGGING_SEPARATE_CLASS));
        answers = contents.get();
        return contents;
    }
    void load(Module module, core::PluginDeviceContents* contents, int32_t requestId) const {
        std::string const location = module == Module::VST2        ? plugin()
                                     : module == Module::VST2_I386 ? plugin32()
                                                                   : vst3Module();
        contents->askEngineToLoadPlugin(requestId, String(location.c_str()), module != Module::VST2_I386, false,
                                        String(), String(GROUP), false);
    }
    // Whether a process call of the VST 3 module has begun since its order was cleared.
    bool vst3Processed() const {
        int32_t const count = std::min(vst3Control->count.load(), Vst3HoldControl::ORDER_LENGTH);
        for (int32_t i = 0; i < count; ++i) {
            if (vst3Control->calls[i].load() == Vst3HoldControl::PROCESS_BEGIN)
                return true;
        }
        return false;
    }
    // The object-manager thread's part (the new load's answer gives the node its instance) until an instance
    // of the module made by a load sent after `made` (madeSoFar) plays (the VST 3 module's order is cleared
    // before each load): the VST 2 effect's index, 0 for the VST 3 module (one block for all its objects), -1
    // when none does within the hang bound.
    int waitUntilANewInstancePlays(Module module, int made) {
        int played = -1;
        serveUntil([&] {
            played = module == Module::VST3 ? (vst3Processed() ? 0 : -1) : instanceMadeSince(made);
            return played >= 0;
        });
        return played;
    }
    using Answers = std::vector<std::string>;
    // The first count(size) answers of each order.
    static std::vector<Answers> firstOf(std::vector<Answers> const& orders, size_t (*count)(size_t size)) {
        std::vector<Answers> cut;
        for (Answers const& order : orders)
            cut.emplace_back(order.begin(), order.begin() + std::ptrdiff_t(count(order.size())));
        return cut;
    }
    // The object-manager thread's part until the device's answers are one of `wanted`, or are no beginning of
    // any (another request's answer, a failure for a success, one twice), so that a wrong answer fails the
    // case it came in at once; false, with the failure, unless they are one of those.
    bool answered(AnswerLog const& answers, std::vector<Answers> const& wanted) {
        auto const begins = [&](Answers const& order) {
            return answers.answers.size() <= order.size() &&
                   std::equal(answers.answers.begin(), answers.answers.end(), order.begin());
        };
        serveUntil([&] {
            return std::find(wanted.begin(), wanted.end(), answers.answers) != wanted.end() ||
                   std::none_of(wanted.begin(), wanted.end(), begins);
        });
        EXPECT_THAT(answers.answers, testing::AnyOfArray(wanted));
        return std::find(wanted.begin(), wanted.end(), answers.answers) != wanted.end();
    }

    // A plug-in call that never returns, which its host process is to end.
    struct HungCall {
        Module module;
        // Sets the hold, once the device plays the instance (the VST 2 effect's index; 0 for the VST 3 module).
        std::function<void(int instance)> hold;
        // What reaches the held call: the application's request, or the plug-in's own word.
        std::function<void(core::PluginDeviceContents& contents)> act;
        // The device's answers in their order: the first load's, those up to the host's end, the new load's;
        // more than one order where the case allows it.
        std::vector<Answers> answers;
        // Checks of what the plug-in saw, once the host ended and before the holds are let go.
        std::function<void(int instance)> ended;
    };
    // What came of it.
    struct HostEnd {
        pid_t first = 0;
        pid_t second = 0;
        AnswerLog answers;
        // The engine's line of the first host's end.
        std::string exit;
    };
    // A device plays the module of its first load (request 100) in a host process; the call is held and
    // reached. The host ends by itself, and the engine finds its end and answers here; then the holds are let
    // go, the audio thread plays its blocks again, and a new load (request 300) loads the module in a new host
    // process, where it plays. A host that does not end within the hang bound is killed, so that the round ends
    // all the same.
    void endTheHost(HungCall const& call, HostEnd& end) {
        CapturedOutput const output;
        releaseHolds();
        AnswerLog* answers = nullptr;
        SmartPtr<core::PluginDeviceContents> contents = newDevice(call.module, answers);
        vst3Control->count.store(0);
        WatchedNode* node = nullptr;
        int const made = madeSoFar();
        commit([&] {
            node = static_cast<WatchedNode*>(contents->createEngineObjectNode());
            load(call.module, contents.get(), 100);
        });
        running.store(node);
        ASSERT_TRUE(answered(*answers, firstOf(call.answers, [](size_t) { return size_t(1); }))) << "the first load";
        HostProcessType const type = hostTypeOf(call.module);
        end.first = hostOf(type);
        ASSERT_NE(0, end.first);

        Playing const playing(*this, node);

        int const instance = waitUntilANewInstancePlays(call.module, made);
        ASSERT_GE(instance, 0) << "the plug-in plays";
        call.hold(instance);
        commit([&] { call.act(*contents); });
        if (!serveUntil([&] { return testsupport::hasEnded(end.first); })) {
            ADD_FAILURE() << "the host did not end";
            ::kill(end.first, SIGKILL);
        }
        EXPECT_TRUE(answered(*answers, firstOf(call.answers, [](size_t size) { return size - 1; })))
            << "up to the host's end";
        EXPECT_TRUE(serveUntil([&] { return !hostEndLine(output.text()).empty(); }));
        end.exit = hostEndLine(output.text());
        if (call.ended)
            call.ended(instance);
        releaseHolds();
        EXPECT_TRUE(waitForChunks()) << "the audio thread plays its blocks again";
        vst3Control->count.store(0);
        int const madeBeforeTheNewLoad = madeSoFar();
        commit([&] { load(call.module, contents.get(), 300); });
        EXPECT_TRUE(answered(*answers, call.answers)) << "the new load";
        end.second = hostOf(type);
        EXPECT_GE(waitUntilANewInstancePlays(call.module, madeBeforeTheNewLoad), 0) << "the plug-in plays again";
        end.answers = *answers;
        commit([&] { contents = nullptr; });
        serveUntil([&] { return running.load() == nullptr; });
        waitForChunks();
        idle();
        // The second host's end, off the removal's thread, is this round's too.
        RemotePluginHostProxy::waitForEndsElsewhere();
    }

    // ROUNDS second loads into the playing device, `ping` waiting until the host has run every request sent
    // so far. Half of the rounds replace an instance whose unload waits for the node. Runs on the thread
    // that plays the object-manager thread.
    void secondLoads(bool inEngine, std::function<void()> const& ping) {
        SmartPtr<WatchedContents> contents = modeltest::withDefaults(
            new WatchedContents(&log, &running), core::Vst2PluginDeviceContentsClass::getInstance(), 20);
        auto loadAs = [&](int32_t requestId) {
            contents->askEngineToLoadPlugin(requestId, String(plugin().c_str()), true, false, String(), String(GROUP),
                                            inEngine);
        };
        WatchedNode* node = nullptr;
        int const madeBeforeTheFirstLoad = madeSoFar();
        commit([&] {
            node = static_cast<WatchedNode*>(contents->createEngineObjectNode());
            loadAs(100);
        });
        running.store(node);
        std::vector<std::string> expected{"loaded 100"};
        ASSERT_TRUE(answered(*contents, {expected})) << "the first load";
        auto* provider = static_cast<MultiDevicePluginHostProxyProvider*>(
            inEngine ? PluginManager::getInstance()->getLocalProvider()
                     : PluginManager::getInstance()->getRemotePluginHostProxyProvider(HOST_PROCESS_64_BIT, false,
                                                                                      String(GROUP)));

        // Whatever fails, the audio thread is let go and ends before the contents do.
        Playing const playing(*this, node);

        int current = waitForAnInstanceMadeSince(madeBeforeTheFirstLoad);
        ASSERT_GE(current, 0) << "the first instance plays";
        for (int round = 0; round < ROUNDS; ++round) {
            bool const unloading = round % 2 == 1;
            int32_t const requestId = 101 + round;
            int32_t const unloadId = 10000 + round;
            int const old = current;
            // The audio thread is inside the old instance's process call when the load arrives.
            control->hold.store(1);
            waitUntil([&] { return control->held.load() == old + 1; });
            log.releasedInChunk.store(-1);
            int const made = madeSoFar();
            commit([&] {
                if (unloading)
                    contents->askEngineToUnloadPlugin(unloadId);
                loadAs(requestId);
            });
            ping();
            ASSERT_EQ(0, effect(old).closes.load()) << "round " << round << ": closed while the node was inside it";
            control->hold.store(0);
            waitUntil([&] { return log.releasedInChunk.load() >= 0; });
            // In a host process the stop is a command without an answer: the destroy that follows the node's
            // release may reach the host's main thread while the host's worker is still inside the stop.
            ASSERT_TRUE(waitUntil([&] { return effect(old).stops.load() > 0; }))
                << "round " << round << ": the node stopped the plug-in";
            waitForChunks();
            idle();
            expected.push_back("loaded " + std::to_string(requestId));
            if (unloading)
                expected.push_back("unloaded " + std::to_string(unloadId));
            ASSERT_TRUE(answered(*contents, {expected})) << "round " << round << ": one answer per request";
            ping();
            ASSERT_EQ(1, effect(old).closes.load()) << "round " << round << ": the old instance is destroyed once";
            ASSERT_EQ(0, effect(old).closesWhileProcessing.load()) << "round " << round;
            ASSERT_EQ(0, effect(old).closesBeforeLetGo.load()) << "round " << round;
            ASSERT_EQ(0, effect(old).callsAfterClose.load()) << "round " << round;
            ASSERT_EQ(1u, provider->getUserCount()) << "round " << round << ": the old load's proxy is let go";
            current = waitForAnInstanceMadeSince(made);
            ASSERT_GE(current, 0) << "round " << round << ": the new instance plays";
        }
        // The last instance goes with the contents, once their node came back from the audio thread.
        commit([&] { contents = nullptr; });
        waitUntil([&] { return running.load() == nullptr; });
        waitForChunks();
        idle();
        // The host process ends with its last device, after the requests sent before; that end runs off the
        // object-manager thread.
        if (inEngine)
            ping();
        else
            RemotePluginHostProxy::waitForEndsElsewhere();
        EXPECT_EQ(1, effect(current).closes.load()) << "the last instance goes with the contents";
        EXPECT_EQ(0, effect(current).closesBeforeLetGo.load());
        EXPECT_EQ(0, log.callsOffTheAudioThread.load());
        for (int index = 0; index < control->created.load(); ++index) {
            EXPECT_LE(effect(index).closes.load(), 1) << "instance " << index;
            EXPECT_EQ(0, effect(index).closesWhileProcessing.load()) << "instance " << index;
            EXPECT_EQ(0, effect(index).closesBeforeLetGo.load()) << "instance " << index;
            EXPECT_EQ(0, effect(index).callsAfterClose.load()) << "instance " << index;
        }
    }

    std::unique_ptr<plugin_host_test::PrivateAudioMemoryName> mName;
    Vst2HoldControlFile control;
    Vst3HoldControlFile vst3Control;
    CallLog log;
    std::atomic<WatchedNode*> running{nullptr};
    plugin_host_test::QueueingObjectManager queue;
    core::NodeManager manager{nullptr, &queue};
};

// A plug-in whose call never returns in its host process, while the device plays: its stop, held for good,
// when the device is unloaded, loaded again or restarted (the plug-in reports new buses); or its process
// call, held for good, when the device is unloaded. The host's watch takes the call for hung and the host ends
// as a crash does: each request gets its one answer, the crash is reported, the audio thread plays its blocks
// again, and the plug-in loads again, in a new host process. With the process call held, the node lets go of
// the instance only after the host's end broke that call, so the unload meets the host's death in either order:
// when the node's release comes first, the host was asked to destroy the instance and the unload fails with the
// death; when the death comes first, the crash is reported and the unload is answered once the node let go, as
// the instance went with the host.
TEST_F(PluginDeviceSecondLoadStressTest, APluginWhoseCallNeverReturnsEndsItsHostAndTheDevicePlaysOn) {
    enum class Act { UNLOAD, SECOND_LOAD, RESTART };
    struct Case {
        char const* name;
        bool holdStop;
        Act act;
        // The orders of the answers the case allows.
        std::vector<Answers> answers;
    };
    Case const cases[] = {
        {"stop, unload", true, Act::UNLOAD, {{"loaded 100", "not unloaded 200", "loaded 300"}}},
        {"stop, second load", true, Act::SECOND_LOAD, {{"loaded 100", "loaded 200", "crashed 200", "loaded 300"}}},
        {"stop, restart", true, Act::RESTART, {{"loaded 100", "crashed 100", "loaded 300"}}},
        {"process call, unload",
         false,
         Act::UNLOAD,
         {{"loaded 100", "not unloaded 200", "loaded 300"},
          {"loaded 100", "crashed 100", "unloaded 200", "loaded 300"}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        HostEnd end;
        endTheHost({Module::VST2,
                    [&](int instance) {
                        if (c.holdStop) {
                            control->holdStop.store(1);
                            return;
                        }
                        control->hold.store(1);
                        EXPECT_TRUE(waitUntil([&] { return control->held.load() == instance + 1; }));
                    },
                    [&](core::PluginDeviceContents& contents) {
                        switch (c.act) {
                        case Act::UNLOAD:
                            contents.askEngineToUnloadPlugin(200);
                            break;
                        case Act::SECOND_LOAD:
                            load(Module::VST2, &contents, 200);
                            break;
                        case Act::RESTART:
                            control->reportIoChange.store(1);
                            break;
                        }
                    },
                    c.answers,
                    [&](int instance) {
                        if (c.holdStop) {
                            EXPECT_EQ(instance + 1, control->stopHeld.load()) << "the stop that never returned";
                        }
                        EXPECT_EQ(0, effect(instance).closes.load()) << "no close before its stop returned";
                    }},
                   end);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_THAT(end.answers.answers, testing::AnyOfArray(c.answers));
        EXPECT_NE(0, end.second);
        EXPECT_NE(end.first, end.second) << "a new host process";
    }
}

// A plug-in whose call on its host's main thread never returns, while the device plays: a VST 2 effect's
// suspend or close in the unload, its suspend in a restart (it reports new buses), a program change (which has
// the long bound: in the tests' build of plugin-host64, where it is short); the VST 3 component's terminate in the
// unload, its input bus activation when the sidechain gets a source; and the i386 effect's close in
// plugin-host32. The host's watch ends the host after the bound with the plug-in's misbehaviour line, with status
// 1, as a crash does (the activation holds the workers off, and the audio thread's next process call waits for
// it: the worker's bound ends that host): each pending request gets its one answer with the cause, the crash is
// reported, the audio thread plays its blocks again, and the plug-in loads again, in a new host
// process. The holds are never released before the host's end.
TEST_F(PluginDeviceSecondLoadStressTest,
       APluginWhoseCallOnItsHostsMainThreadNeverReturnsEndsItsHostAndTheDevicePlaysOn) {
    ASSERT_EQ(std::vector<std::string>{},
              missingOf({hostProgram32(), plugin32(), vst3Module(), hostProgramWithTheTestsLongBound()}))
        << "the i386 host program (made by every x86-64 build), its holding test plug-in, the logging VST 3 module "
           "and the tests' build of the host program are built with this test program";
    enum class Act { UNLOAD, RESTART, PROGRAM_CHANGE, SIDECHAIN_SOURCE };
    struct Case {
        char const* name;
        Module module;
        // The hold word and what it is set to; the word the plug-in sets while it waits there.
        std::atomic<int32_t>* hold;
        int32_t holding;
        std::atomic<int32_t>* held;
        Act act;
        // The plug-in's vendor and product, as its misbehaviour line begins.
        char const* misbehaving;
        std::vector<std::string> answers;
        std::vector<std::string> failures;
        // A call with the watch's long bound.
        bool userCall = false;
        // The misbehaviour line's call and bound, where it is not the main thread's.
        char const* hung = nullptr;
    };
    std::string const died = ": Plugin host died: Could not read async reply: End of stream";
    Case const cases[] = {
        {"VST 2 suspend, unload",
         Module::VST2,
         &control->holdSuspend,
         1,
         &control->dispatchHeld,
         Act::UNLOAD,
         " vst2_hold",
         {"loaded 100", "not unloaded 200", "loaded 300"},
         {"not unloaded 200" + died}},
        {"VST 2 close, unload",
         Module::VST2,
         &control->holdClose,
         1,
         &control->dispatchHeld,
         Act::UNLOAD,
         " vst2_hold",
         {"loaded 100", "not unloaded 200", "loaded 300"},
         {"not unloaded 200" + died}},
        {"VST 2 suspend, restart",
         Module::VST2,
         &control->holdSuspend,
         1,
         &control->dispatchHeld,
         Act::RESTART,
         " vst2_hold",
         {"loaded 100", "crashed 100", "loaded 300"},
         {}},
        {"VST 2 program change",
         Module::VST2,
         &control->holdOpcode,
         1 + effSetProgram,
         &control->dispatchHeld,
         Act::PROGRAM_CHANGE,
         " vst2_hold",
         {"loaded 100", "crashed 100", "loaded 300"},
         {},
         true},
        {"VST 3 terminate, unload",
         Module::VST3,
         &vst3Control->holdTerminate,
         1,
         &vst3Control->terminateHeld,
         Act::UNLOAD,
         "Logging Vendor Logging Separate",
         {"loaded 100", "not unloaded 200", "loaded 300"},
         {"not unloaded 200" + died}},
        {"VST 3 input bus activation",
         Module::VST3,
         &vst3Control->holdActivation,
         1,
         &vst3Control->activationHeld,
         Act::SIDECHAIN_SOURCE,
         "Logging Vendor Logging Separate",
         {"loaded 100", "crashed 100", "loaded 300"},
         {},
         false,
         "audio thread did not return within 3 seconds"},
        {"i386 VST 2 close, unload",
         Module::VST2_I386,
         &control->holdClose,
         1,
         &control->dispatchHeld,
         Act::UNLOAD,
         " vst2_hold",
         {"loaded 100", "not unloaded 200", "loaded 300"},
         {"not unloaded 200" + died}},
    };
    // Each host's standard error goes to a file of its case: the host programs run through a script that
    // starts them as the same process (the engine kills and collects the process it started).
    std::filesystem::path const directory =
        std::filesystem::temp_directory_path() / ("quenda-hung-hosts-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    struct Removed {
        std::filesystem::path directory;
        ~Removed() {
            std::error_code ignored;
            std::filesystem::remove_all(directory, ignored);
        }
    } const removed{directory};
    int round = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const errors = (directory / ("errors-" + std::to_string(round))).string();
        auto wrapper = [&](std::string const& program, char const* name) {
            std::string const path = (directory / (name + std::to_string(round))).string();
            std::ofstream(path) << "#!/bin/sh\nexec '" << program << "' \"$@\" 2>>'" << errors << "'\n";
            std::filesystem::permissions(path, std::filesystem::perms::owner_all);
            return String(path.c_str());
        };
        PluginManager::getInstance()->setPluginHostExecutable(
            wrapper(hostProgram32(), "host32-"),
            wrapper(c.userCall ? hostProgramWithTheTestsLongBound() : hostProgram(), "host64-"));
        ++round;
        HostEnd end;
        endTheHost({c.module,
                    [&](int) { c.hold->store(c.holding); },
                    [&](core::PluginDeviceContents& contents) {
                        switch (c.act) {
                        case Act::UNLOAD:
                            contents.askEngineToUnloadPlugin(200);
                            break;
                        case Act::RESTART:
                            control->reportIoChange.store(1);
                            break;
                        case Act::PROGRAM_CHANGE:
                            contents.doSetSelectedProgramIndex(1);
                            break;
                        case Act::SIDECHAIN_SOURCE: {
                            auto sidechain = modeltest::withDefaults<core::PluginAudioSidechainRoutingComponent>(
                                core::PluginAudioSidechainRoutingComponentClass::getInstance(), 21);
                            core::PluginDeviceContentsClass::getInstance()
                                ->getAudioSidechainRoutingComponentRelationshipDefinition()
                                ->initValue(&contents, sidechain.get());
                            sidechain->doSetHasSource(true);
                            break;
                        }
                        }
                    },
                    {c.answers},
                    [&](int instance) {
                        EXPECT_EQ(c.module == Module::VST3 ? 1 : instance + 1, c.held->load())
                            << "the call that never returned";
                    }},
                   end);
        ASSERT_FALSE(HasFatalFailure());
        int const boundSeconds = c.userCall ? QUENDA_TEST_USER_CALL_TIMEOUT_MILLISECONDS / 1000 : 10;
        EXPECT_EQ(misbehaviourLines(quenda_test::readWholeFile(errors)),
                  std::vector<std::string>{std::string(c.misbehaving) + " is misbehaving: The call on its " +
                                           (c.hung != nullptr ? std::string(c.hung)
                                                              : "main thread did not return within " +
                                                                    std::to_string(boundSeconds) + " seconds")});
        EXPECT_EQ("Plugin host process exited with code: 1", end.exit);
        EXPECT_EQ(c.answers, end.answers.answers);
        EXPECT_EQ(c.failures, end.answers.failures);
        EXPECT_NE(0, end.second);
        EXPECT_NE(end.first, end.second) << "a new host process";
    }
}

TEST_F(PluginDeviceSecondLoadStressTest, ThroughAHostProcessEachOldInstanceIsDestroyedOnceAfterTheNodeLetGoOfIt) {
    secondLoads(false, [] {
        auto* provider = static_cast<MultiDevicePluginHostProxyProvider*>(
            PluginManager::getInstance()->getRemotePluginHostProxyProvider(HOST_PROCESS_64_BIT, false, String(GROUP)));
        ASSERT_NE(nullptr, provider->getProxy());
        provider->getProxy()->ping();
    });
    EXPECT_EQ(0u, PluginManager::getInstance()->getRemoteProviderCount()) << "the host process ended with the device";
}

TEST_F(PluginDeviceSecondLoadStressTest, InTheEnginesOwnHostEachOldInstanceIsDestroyedOnceAfterTheNodeLetGoOfIt) {
    // The host's main thread is this one; the object-manager thread is played by another.
    SmartPtr<PluginHost> host(new PluginHost(false));
    SmartPtr<::PluginHostProxy> local(new LocalPluginHostProxy(host.get()));
    LocalPluginHostProxyProvider::setProxyFactory([local](PluginHost*) { return local; });
    plugin_host_test::runLoopWhile(*host, [&] {
        secondLoads(true, [&] { local->ping(); });
        // The in-process provider keeps its proxy for the process: its shutdown ends the host's loop, and the
        // next case gets a proxy of its own.
        PluginManager::getInstance()->getLocalProvider()->shutdown();
    });
    LocalPluginHostProxyProvider::setProxyFactory(nullptr);
    for (PluginInstance* instance : host->getPluginInstanceRegistry().getAllObjects())
        host->destroyPluginInstance(instance);
}

} // namespace
