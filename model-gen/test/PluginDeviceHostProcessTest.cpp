// Plug-ins in our plug-in host process behind the plug-in device contents' node, over its worker pipe and
// the shared audio memory: dpf-plugins-vst's Kars gets a note through the node's note-to-MIDI conversion,
// sounds, rings out after the note-off and is suspended after two seconds of silence; our echo plug-in
// writes down the events and parameter changes it receives, which must be the node's, byte for byte, in
// the host process and in the engine's own host. A worker pipe that breaks is reported by the reply
// reader when the host it ended goes, never by the audio thread, which allocates and locks nothing in the
// failing chunk. Skipped when a plug-in or the host program is not there.
#include "model-gen/mavro_core/Vst2PluginDeviceContentsClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/plugin/PluginAudioThreadContextManager.h"
#include "src/main/cpp/plugin/PluginHost.h"
#include "src/main/cpp/plugin/PluginHostReplies.h"
#include "src/main/cpp/plugin/PluginInstance.h"
#include "src/main/cpp/plugin/RemotePluginHostProxy.h"
#include "src/main/cpp/plugin/test/PluginHostTestSupport.h"
#include "src/main/cpp/plugin/test/TestPluginInstance.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/device/PluginDeviceContentsNode.h"
#include "src/main/model-cpp/device/Vst2PluginDeviceContents.h"

#include "base/core/NamedPipe.h"
#include "base/core/StringBuilder.h"
#include "base/test/ProcessState.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/plugin/PluginHostProxyProvider.h"
#include "src/main/cpp/plugin/PluginHostRequests.h"
#include "src/main/cpp/plugin/PluginManager.h"
#include "src/main/cpp/plugin/test/QueueingObjectManager.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "src/main/cpp/test/RealtimeLockHook.h"
#include "src/main/model-cpp/device/PluginDeviceHostProxies.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using base::core::SmartPtr;
using base::core::String;
namespace core = mvr::core;

constexpr char const* KARS = "/usr/lib/vst/Kars-vst.so";
constexpr unsigned N = 256;

std::string hostProgram() {
    char const* dir = std::getenv("QUENDA_TEST_BINARY_DIR");
    return dir != nullptr ? std::string(dir) + "/app/plugin-host/plugin-host64" : std::string();
}

// The thread a call runs on: its id and the name the system knows it by.
struct CallingThread {
    std::thread::id id = std::this_thread::get_id();
    std::string name = [] {
        char text[16] = {};
        pthread_getname_np(pthread_self(), text, sizeof text);
        return std::string(text);
    }();
};

// The name of the host proxy's reply reader as the system keeps it (15 characters).
std::string const REPLY_READER = std::string("Plugin async reply").substr(0, 15);

// The fixture's own object (a proxy counts a reference to its manager): never deleted through its count.
class NoDeaths : public RemotePluginHostProxyManager {
public:
    NoDeaths() { allocatedOnStack(); }
    void pluginHostProxyDied(RemotePluginHostProxy*, String const& message, bool onObjectManagerThread) override {
        std::lock_guard<std::mutex> guard(lock);
        deaths.push_back(message.getStdString());
        reporters.emplace_back();
        reportedOnObjectManagerThread.push_back(onObjectManagerThread);
        reported.notify_all();
    }
    // Until the first death is reported, however long that takes.
    void waitForDeath() {
        std::unique_lock<std::mutex> guard(lock);
        reported.wait(guard, [this] { return !deaths.empty(); });
    }
    std::mutex lock;
    std::condition_variable reported;
    std::vector<std::string> deaths;
    std::vector<CallingThread> reporters;
    std::vector<bool> reportedOnObjectManagerThread;
};

class CreationReply : public PluginHostAsyncReplyHandler {
public:
    void replyCanceled() override { finish(); }
    void handleReply(PluginHostReply* reply) override {
        std::lock_guard<std::mutex> guard(lock);
        if (auto* created = dynamic_cast<CreatePluginInstanceReply*>(reply))
            io = created->getIOState();
        done = true;
        answered.notify_all();
    }
    void handleError(String const& message) override {
        std::lock_guard<std::mutex> guard(lock);
        error = message.getStdString();
        done = true;
        answered.notify_all();
    }
    // Until the host answered (a host that dies answers with its death).
    void wait() {
        std::unique_lock<std::mutex> guard(lock);
        answered.wait(guard, [this] { return done.load(); });
    }
    std::atomic<bool> done{false};
    std::mutex lock;
    std::condition_variable answered;
    SmartPtr<PluginIOState> io;
    std::string error;

private:
    void finish() {
        std::lock_guard<std::mutex> guard(lock);
        done = true;
        answered.notify_all();
    }
};

// Until the process has ended (gone, or a zombie nobody collected yet), however long that takes.
void waitForTheEndOf(pid_t pid) {
    int const descriptor = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (descriptor >= 0) {
        pollfd ended{descriptor, POLLIN, 0};
        while (::poll(&ended, 1, -1) < 0 && errno == EINTR) {
        }
        ::close(descriptor);
        return;
    }
    // A kernel without process descriptors, or the process is gone already.
    while (!testsupport::hasEnded(pid))
        std::this_thread::yield();
}

// The engine's audio thread's calls of one failing chunk: what it allocated, freed and locked.
struct RealtimeCounts {
    long allocations = 0;
    long frees = 0;
    long locks = 0;
};

template <typename Calls>
RealtimeCounts countOnThisThread(Calls const& calls) {
    enginetest::startCountingAllocationsOnThisThread();
    enginetest::startCountingLocksOnThisThread();
    calls();
    RealtimeCounts counts;
    counts.locks = enginetest::stopCountingLocks();
    counts.allocations = enginetest::stopCountingAllocations();
    counts.frees = enginetest::countedFrees();
    return counts;
}

std::string echoPlugin() {
    char const* dir = std::getenv("QUENDA_TEST_BINARY_DIR");
    return dir != nullptr ? std::string(dir) + "/test-plugins/vst2_echo.so" : std::string();
}

// A parameter node that asks for one value in every chunk.
class FixedParameter : public core::EngineObjectNode {
public:
    FixedParameter(core::PluginDeviceContentsNode* contents, int index, float value)
        : EngineObjectNode(nullptr), mContents(contents), mIndex(index), mValue(value) {}
    engine::Outport* getOutport(unsigned int) override { return nullptr; }
    void connectInport(unsigned int, engine::Outport const*) override {}
    void onMessage(unsigned int, engine::Arguments const*) override {}
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &FixedParameter::processf);
    }
    void processf(engine::Context const*) { mContents->sendParameterValueToPlugin(2, mIndex, mValue, false); }

private:
    core::PluginDeviceContentsNode* mContents;
    int mIndex;
    float mValue;
};

// A note-on, a wrapped controller and system-exclusive messages of 15 and 16 bytes.
void addEchoEvents(engine::EventOutport& notes) {
    auto* buffer = static_cast<engine::EventBuffer<engine::NoteEvent>*>(notes.getEventBuffer());
    engine::NoteEvent on;
    on.time = 4 << 8;
    on.key = 60;
    on.transition.value = 1.0f;
    buffer->addEvent(on);
    engine::NoteEvent cc;
    cc.time = 8 << 8;
    cc.type = engine::NoteEvent::WRAPPED_MIDI;
    cc.midi = 0xB0 | (7 << 8) | (100 << 16);
    buffer->addEvent(cc);
    for (int length : {15, 16}) {
        engine::NoteEvent sysex;
        sysex.time = 9 << 8;
        sysex.type = engine::NoteEvent::SYSEX;
        sysex.midi = length;
        for (int i = 0; i < length; ++i)
            sysex.reserved[i] = static_cast<unsigned char>(i == 0 ? 0xF0 : i == length - 1 ? 0xF7 : i);
        buffer->addEvent(sysex);
    }
}

// What the echo plug-in wrote for one chunk of those events and parameter 3 at 0.25; the log goes.
void expectEchoLog(std::string const& log) {
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("block", 0) != 0 || lines.empty() || lines.back().rfind("block", 0) != 0)
            lines.push_back(line);
    std::filesystem::remove(log);
    std::vector<std::string> const expected{"param 3 0.250000", "midi 4 90 3c 7f", "midi 8 b0 07 64",
                                            "sysex 9 f0 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d f7", "block 256"};
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - long(expected.size()), lines.end()), expected)
        << "the automation first, then the block's events in order; a sysex of 16 bytes does not pass";
}

class PluginDeviceHostProcessTest : public plugin_host_test::XServerTest {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(KARS) &&
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()).find("Kars") !=
                std::string::npos)
            GTEST_SKIP() << "dpf-plugins-vst is not installed";
        if (hostProgram().empty() || !std::filesystem::exists(hostProgram()))
            GTEST_SKIP() << "the plug-in host program is not built";
        if (!serverStarted)
            GTEST_SKIP() << "no X server for the host program";
        modeltest::registeredModel();
        mName = std::make_unique<plugin_host_test::PrivateAudioMemoryName>("kars");
        PluginAudioThreadContextManager::init(2, true);
    }
    void TearDown() override {
        node.reset();
        if (proxy)
            proxy->shutdown();
        proxy = nullptr;
        if (mName) {
            PluginAudioThreadContextManager::shutdown();
            std::error_code ignored;
            std::filesystem::remove(base::core::NamedPipe::getPipeDirectory().getStdString(), ignored);
        }
        mName.reset();
    }

    // Starts the host process `name` and asks it for the VST 2 plug-in at `path`: the reply once answered,
    // null when the process did not start; `id` the instance's.
    SmartPtr<CreationReply> createInHostProcess(char const* name, std::string const& path, int32_t& id) {
        proxy = RemotePluginHostProxy::create(&manager, String(hostProgram().c_str()), String(name), 48000, int(N),
                                              true, static_cast<engine::IoDevice::IoDeviceType>(0), String("Dummy"),
                                              String("Dummy"));
        if (!proxy)
            return nullptr;
        SmartPtr<CreationReply> reply(new CreationReply);
        id = proxy->createPluginInstance(PluginApiType::Vst2, String(path.c_str()), String(), String(), reply.get(),
                                         nullptr);
        reply->wait();
        return reply;
    }

    // Peak of the node's audio output in this chunk.
    float chunk(engine::Context& context) {
        node->processf(&context);
        return endChunk(context);
    }
    // After the node's processf: the peak of its output; the next chunk's notes start empty.
    float endChunk(engine::Context& context) {
        context.incrementIteration();
        static_cast<engine::EventBuffer<engine::NoteEvent>*>(notes.getEventBuffer())->clear();
        float left[N], right[N];
        float* pair[2] = {left, right};
        static_cast<engine::AudioOutport*>(node->getOutport(0))->getBuffer()->toChannelArray(pair, N);
        float peak = 0;
        for (unsigned i = 0; i < N; ++i)
            peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
        return peak;
    }
    void note(int32_t type, int key, float velocity) {
        engine::NoteEvent event;
        event.type = type;
        event.key = key;
        event.transition.value = velocity;
        static_cast<engine::EventBuffer<engine::NoteEvent>*>(notes.getEventBuffer())->addEvent(event);
    }

    std::unique_ptr<plugin_host_test::PrivateAudioMemoryName> mName;
    NoDeaths manager;
    SmartPtr<RemotePluginHostProxy> proxy;
    SmartPtr<core::Vst2PluginDeviceContents> contents;
    std::unique_ptr<core::PluginDeviceContentsNode> node;
    engine::EventOutport notes{12, 64};
};

TEST_F(PluginDeviceHostProcessTest, KarsInTheHostProcessSoundsForANoteRingsOutAndIsSuspended) {
    int32_t id = 0;
    SmartPtr<CreationReply> const reply = createInHostProcess("kars", KARS, id);
    ASSERT_TRUE(reply) << "the host process did not start";
    ASSERT_TRUE(reply->done) << "no answer to the create request";
    ASSERT_TRUE(reply->error.empty()) << reply->error;
    ASSERT_TRUE(reply->io);
    SmartPtr<PluginAudioContext> audio = proxy->createClientAudioContext(id, reply->io.get());
    ASSERT_TRUE(audio);
    ASSERT_GE(audio->getNumOutputChannels(), 1);

    contents =
        modeltest::withDefaults<core::Vst2PluginDeviceContents>(core::Vst2PluginDeviceContentsClass::getInstance(), 20);
    node.reset(new core::PluginDeviceContentsNode(contents.get()));
    auto send = [&](unsigned int message, engine::Arguments* arguments) {
        node->onMessage(message, arguments);
        delete arguments;
    };
    send(core::PluginDeviceContents::SET_AUTO_SUSPEND, engine::Arguments::createWithInt(1));
    proxy->incrementRefCount();
    audio->incrementRefCount();
    send(core::PluginDeviceContents::SET_HOST_PROXY, engine::Arguments::createWithPointer(proxy.get())
                                                         ->addPointer(audio.get())
                                                         ->addBool(reply->io->hasNoteOutput()));
    node->connectInport(1, &notes);
    node->setDeviceActive(true);
    node->startProcessing();

    engine::Context context;
    context.setSampleRate(48000.0);
    context.setLen(N);
    EXPECT_LT(chunk(context), 1e-6f) << "silent without notes";
    note(engine::NoteEvent::NOTE_ON, 60, 0.8f);
    float loudest = 0;
    for (int i = 0; i < 40; ++i) // about 200 ms
        loudest = std::max(loudest, chunk(context));
    EXPECT_GT(loudest, 0.01f) << "the note sounds";
    EXPECT_TRUE(node->isPluginStarted());
    note(engine::NoteEvent::NOTE_OFF, 60, 0.0f);
    // It rings out, falls silent and, two seconds later, is suspended: at most 30 s of audio.
    int chunks = 0;
    int sounding = 0;
    float last = 1;
    while (!node->isAsleep() && chunks < 30 * 48000 / int(N)) {
        last = chunk(context);
        sounding += last >= 0x1p-23f ? 1 : 0;
        ++chunks;
    }
    EXPECT_GE(sounding, 1) << "the note rings on after its note-off";
    EXPECT_TRUE(node->isAsleep()) << "still awake after " << chunks << " chunks, last peak " << last;
    EXPECT_FALSE(node->isPluginStarted());
    EXPECT_GT(chunks, 2 * 48000 / int(N)) << "more than two seconds of silence came first";
    EXPECT_FALSE(node->hasHostDied());
    std::lock_guard<std::mutex> guard(manager.lock);
    EXPECT_TRUE(manager.deaths.empty());
}

// The engine's ends of a pipe of this process (the descriptors whose file is the pipe's FIFO).
std::vector<int> descriptorsOf(std::string path) {
    // The kernel names the file without the doubled slash of the pipe's path.
    for (size_t twice; (twice = path.find("//")) != std::string::npos;)
        path.erase(twice, 1);
    std::vector<int> found;
    for (auto const& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        std::string const target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.rfind(path, 0) == 0)
            found.push_back(std::atoi(entry.path().filename().c_str()));
    }
    return found;
}

class PendingReply : public PluginHostAsyncReplyHandler {
public:
    void replyCanceled() override {}
    void handleReply(PluginHostReply*) override { replies.fetch_add(1); }
    void handleError(String const& message) override {
        std::lock_guard<std::mutex> guard(lock);
        errors.push_back(message.getStdString());
    }
    std::atomic<int> replies{0};
    std::mutex lock;
    std::vector<std::string> errors;
};

// A worker pipe that breaks while the host process lives (the engine's end of "worker0" now leads
// nowhere): the audio thread only marks the failure and ends the process, allocating, freeing and locking
// nothing in the failing chunk; the reply reader, which then finds "async-replies" ended, reports the
// death once with the worker's text, which the waiting requests get too; the node is silent from the
// failing chunk on. Nothing is sent to the host after the break, so no request can be what finds the
// death.
TEST_F(PluginDeviceHostProcessTest, KarsWhoseWorkerPipeBreaksIsReportedAsADeadHostWithTheWorkersText) {
    // As in the engine: the node's messages to the model come from the pools and wait in the node
    // manager's ring.
    nodetest::ensurePools();
    core::NodeManager messages(nullptr, nullptr);
    int32_t id = 0;
    SmartPtr<CreationReply> const reply = createInHostProcess("kars", KARS, id);
    ASSERT_TRUE(reply) << "the host process did not start";
    ASSERT_TRUE(reply->done && reply->error.empty() && reply->io) << reply->error;
    SmartPtr<PluginAudioContext> audio = proxy->createClientAudioContext(id, reply->io.get());
    contents =
        modeltest::withDefaults<core::Vst2PluginDeviceContents>(core::Vst2PluginDeviceContentsClass::getInstance(), 23);
    node.reset(new core::PluginDeviceContentsNode(contents.get()));
    proxy->incrementRefCount();
    audio->incrementRefCount();
    std::unique_ptr<engine::Arguments> connect(engine::Arguments::createWithPointer(proxy.get())
                                                   ->addPointer(audio.get())
                                                   ->addBool(reply->io->hasNoteOutput()));
    node->onMessage(core::PluginDeviceContents::SET_HOST_PROXY, connect.get());
    node->connectInport(1, &notes);
    node->setDeviceActive(true);
    node->startProcessing();
    engine::Context context;
    context.setSampleRate(48000.0);
    context.setLen(N);
    note(engine::NoteEvent::NOTE_ON, 60, 0.8f);
    float loudest = 0;
    for (int i = 0; i < 20; ++i)
        loudest = std::max(loudest, chunk(context));
    ASSERT_GT(loudest, 0.01f) << "the note sounds";
    // A request the host has not answered yet.
    SmartPtr<PendingReply> waiting(new PendingReply);
    SmartPtr<PluginHostRequest> preset(new LoadPresetRequest(id, String("/nowhere.fxp")));
    proxy->getAsyncReplyTables().addPendingRequest(preset.get(), waiting.get());

    std::string const worker = base::core::NamedPipe::getServerToClientPath(
                                   String(base::core::StringBuilder(RemotePluginHostProxy::getPipePrefix()) +
                                          proxy->getBaseName() + "/worker0"))
                                   .getStdString();
    std::vector<int> const ends = descriptorsOf(worker);
    ASSERT_EQ(ends.size(), 1u) << worker;
    int const nowhere = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(nowhere, 0);
    ASSERT_GE(::dup3(nowhere, ends[0], O_CLOEXEC), 0);
    ::close(nowhere);
    pid_t const host = proxy->getProcessId();
    EXPECT_FALSE(testsupport::hasEnded(host)) << "only the pipe broke";

    // The failing chunk, on this thread as the engine's audio thread.
    CallingThread const audioThread;
    RealtimeCounts const counts = countOnThisThread([&] { node->processf(&context); });
    EXPECT_EQ(endChunk(context), 0.0f) << "the failing chunk is silent";
    EXPECT_TRUE(node->hasHostDied());
    if (enginetest::isLockCountingAvailable()) {
        EXPECT_EQ(0, counts.locks) << "locks or waits on the audio thread in the failing chunk";
    }
    EXPECT_EQ(0, counts.allocations) << "allocations on the audio thread in the failing chunk";
    EXPECT_EQ(0, counts.frees) << "frees on the audio thread in the failing chunk";

    std::string const text = "Could not process audio on client audio thread 0 using remote audio thread 0: Error "
                             "writing to named pipe: Bad file descriptor";
    manager.waitForDeath();
    {
        std::lock_guard<std::mutex> guard(manager.lock);
        ASSERT_EQ(1u, manager.reporters.size());
        EXPECT_NE(audioThread.id, manager.reporters[0].id) << "the audio thread reported the death itself";
        EXPECT_EQ(REPLY_READER, manager.reporters[0].name)
            << "the death is reported by the reader that found its pipe ended";
        EXPECT_FALSE(manager.reportedOnObjectManagerThread[0]);
    }
    waitForTheEndOf(host);
    EXPECT_TRUE(testsupport::hasEnded(host)) << "the host process is ended";
    EXPECT_TRUE(proxy->isDead());
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(chunk(context), 0.0f) << "silent from the failing chunk on";
    std::lock_guard<std::mutex> guard(manager.lock);
    EXPECT_EQ(manager.deaths, std::vector<std::string>{text}) << "once, with the worker's text";
    std::lock_guard<std::mutex> errors(waiting->lock);
    EXPECT_EQ(waiting->errors, std::vector<std::string>{"Plugin host died: " + text});
    // The node's reference to the context went back in a message to the model, which lets it go here.
    messages.processNodeToComponentQueue();
}

// The contents' answers to the application, one line each.
class AnsweringContents : public core::Vst2PluginDeviceContents {
public:
    void engineLoadedPlugin(int32_t requestId) override { answers.push_back("loaded " + std::to_string(requestId)); }
    void engineFailedToLoadPlugin(int32_t requestId, String const& reason) override {
        answers.push_back("not loaded " + std::to_string(requestId) + " " + reason.getStdString());
    }
    void pluginHostCrashed(int32_t requestId) override { answers.push_back("crashed " + std::to_string(requestId)); }
    std::vector<std::string> answers;
};

// The object-manager thread's queue, which a test waits on, and which notes the thread that posted the
// host-process provider's death action.
class WatchedQueue : public plugin_host_test::QueueingObjectManager {
public:
    void asyncExec(pindra::core::ObjectManagerAction* action) override {
        bool const death = dynamic_cast<ProxyDiedAction*>(action) != nullptr;
        QueueingObjectManager::asyncExec(action);
        std::lock_guard<std::mutex> guard(mLock);
        if (death)
            deathPosters.emplace_back();
        ++mPosted;
        mArrived.notify_all();
    }
    // Runs the queued actions, waiting first until one has been posted since the last run.
    void waitAndRunAll() {
        {
            std::unique_lock<std::mutex> guard(mLock);
            mArrived.wait(guard, [this] { return mPosted > mRun; });
            mRun = mPosted;
        }
        runAll();
    }
    std::vector<CallingThread> takeDeathPosters() {
        std::lock_guard<std::mutex> guard(mLock);
        return std::move(deathPosters);
    }

private:
    std::mutex mLock;
    std::condition_variable mArrived;
    size_t mPosted = 0;
    size_t mRun = 0;
    std::vector<CallingThread> deathPosters;
};

// The same break under a device loaded through the plug-in manager, as the engine loads one: the
// application hears "plugin_host_crashed" once, with the load's request id, and the host process ends;
// the death reaches the object-manager thread from the reply reader, and the failing call allocates,
// frees and locks nothing.
TEST_F(PluginDeviceHostProcessTest, AWorkerPipeThatBreaksUnderALoadedDeviceIsReportedAsTheCrashOfItsLoad) {
    WatchedQueue queue;
    queue.incrementRefCount();
    // The route of the host's answers to the object-manager thread, which the test plays.
    auto route = std::make_unique<core::NodeManager>(nullptr, &queue);
    String const program(hostProgram().c_str());
    PluginManager::getInstance()->setPluginHostExecutable(program, program);
    core::PluginManagerHostProxyProvider::install();
    SmartPtr<AnsweringContents> loaded =
        modeltest::withDefaults(new AnsweringContents, core::Vst2PluginDeviceContentsClass::getInstance(), 24);
    loaded->askEngineToLoadPlugin(11, String(KARS), true, false, String(), String("worker-break"), false);
    while (loaded->answers.empty())
        queue.waitAndRunAll();
    ASSERT_EQ(loaded->answers, std::vector<std::string>{"loaded 11"});
    auto* remote = dynamic_cast<RemotePluginHostProxy*>(loaded->getHostProxy()->getPluginHost());
    ASSERT_NE(nullptr, remote);
    pid_t const host = remote->getProcessId();
    // An audio thread's calls into the instance, through a context of its buses.
    SmartPtr<PluginIOState> io(new PluginIOState);
    io->addOutputBus(new PluginAudioBus(String("Out"), 0, 2));
    SmartPtr<PluginAudioContext> audio = remote->createClientAudioContext(loaded->getInstanceId(), io.get());
    audio->beginCallsFromAudioThread(0);
    audio->doStartProcessing();
    audio->doProcessAudio(N, false, true);
    audio->endCallsFromAudioThread();
    ASSERT_FALSE(audio->hasFailed());
    std::string const worker = base::core::NamedPipe::getServerToClientPath(
                                   String(base::core::StringBuilder(RemotePluginHostProxy::getPipePrefix()) +
                                          remote->getBaseName() + "/worker0"))
                                   .getStdString();
    std::vector<int> const ends = descriptorsOf(worker);
    ASSERT_EQ(ends.size(), 1u) << worker;
    int const nowhere = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(::dup3(nowhere, ends[0], O_CLOEXEC), 0);
    ::close(nowhere);
    CallingThread const audioThread;
    RealtimeCounts const counts = countOnThisThread([&] {
        audio->beginCallsFromAudioThread(0);
        audio->doProcessAudio(N, false, true);
        audio->endCallsFromAudioThread();
    });
    EXPECT_TRUE(audio->hasFailed());
    if (enginetest::isLockCountingAvailable()) {
        EXPECT_EQ(0, counts.locks) << "locks or waits on the audio thread in the failing call";
    }
    EXPECT_EQ(0, counts.allocations) << "allocations on the audio thread in the failing call";
    EXPECT_EQ(0, counts.frees) << "frees on the audio thread in the failing call";
    while (loaded->answers.size() < 2)
        queue.waitAndRunAll();
    std::vector<CallingThread> const posters = queue.takeDeathPosters();
    ASSERT_EQ(1u, posters.size()) << "the death reached the object-manager thread once";
    EXPECT_NE(audioThread.id, posters[0].id) << "the audio thread reported the death itself";
    EXPECT_EQ(REPLY_READER, posters[0].name) << "the death is reported by the reader that found its pipe ended";
    waitForTheEndOf(host);
    EXPECT_TRUE(testsupport::hasEnded(host)) << "the host process is ended";
    queue.runAll();
    EXPECT_EQ(loaded->answers, (std::vector<std::string>{"loaded 11", "crashed 11"})) << "once";
    EXPECT_EQ(nullptr, loaded->getHostProxy());
    audio = nullptr;
    loaded = nullptr;
    queue.runAll();
    core::PluginDeviceContents::setHostProxyProvider(nullptr);
    PluginManager::setObjectManagerLookup(nullptr);
    route.reset();
    EXPECT_EQ(0u, PluginManager::getInstance()->getRemoteProviderCount());
}

TEST_F(PluginDeviceHostProcessTest, TheEchoPluginInTheHostProcessGetsTheNodesEventsAndAutomationByteForByte) {
    if (echoPlugin().empty() || !std::filesystem::exists(echoPlugin()))
        GTEST_SKIP() << "the echo test plug-in is not built";
    std::string const log = std::filesystem::temp_directory_path() / ("quenda-echo-" + std::to_string(getpid()));
    std::filesystem::remove(log);
    setenv("QUENDA_VST2_ECHO_LOG", log.c_str(), 1); // the host process inherits it
    int32_t id = 0;
    SmartPtr<CreationReply> const reply = createInHostProcess("echo", echoPlugin(), id);
    unsetenv("QUENDA_VST2_ECHO_LOG");
    ASSERT_TRUE(reply) << "the host process did not start";
    ASSERT_TRUE(reply->done && reply->error.empty() && reply->io) << reply->error;
    SmartPtr<PluginAudioContext> audio = proxy->createClientAudioContext(id, reply->io.get());
    contents =
        modeltest::withDefaults<core::Vst2PluginDeviceContents>(core::Vst2PluginDeviceContentsClass::getInstance(), 21);
    node.reset(new core::PluginDeviceContentsNode(contents.get()));
    proxy->incrementRefCount();
    audio->incrementRefCount();
    std::unique_ptr<engine::Arguments> connect(
        engine::Arguments::createWithPointer(proxy.get())->addPointer(audio.get())->addBool(false));
    node->onMessage(core::PluginDeviceContents::SET_HOST_PROXY, connect.get());
    FixedParameter parameter(node.get(), 3, 0.25f);
    parameter.configureProcessFunc();
    node->doAddChildNode(core::PluginDeviceContents::PARAMETERS, &parameter, 0);
    node->connectInport(1, &notes);
    node->setDeviceActive(true);
    node->startProcessing();

    addEchoEvents(notes);
    engine::Context context;
    context.setSampleRate(48000.0);
    context.setLen(N);
    chunk(context);
    node->doClearChildNodes(core::PluginDeviceContents::PARAMETERS);
    expectEchoLog(log);
    std::lock_guard<std::mutex> guard(manager.lock);
    EXPECT_TRUE(manager.deaths.empty());
}

// The same plug-in in the engine's own host, called on the test's thread as on the audio thread.
class PluginDeviceInProcessTest : public plugin_host_test::XServerTest {
protected:
    void SetUp() override {
        if (echoPlugin().empty() || !std::filesystem::exists(echoPlugin()))
            GTEST_SKIP() << "the echo test plug-in is not built";
        if (!serverStarted)
            GTEST_SKIP() << "no X server for the plug-in host";
        modeltest::registeredModel();
        mName = std::make_unique<plugin_host_test::PrivateAudioMemoryName>("echo-");
        PluginAudioThreadContextManager::init(1, true);
        host = new PluginHost(false);
        host->setSampleRateAndBlockSize(48000, int(N));
    }
    void TearDown() override {
        node.reset();
        if (host) {
            for (PluginInstance* instance : host->getPluginInstanceRegistry().getAllObjects())
                host->destroyPluginInstance(instance);
        }
        host = nullptr;
        if (mName)
            PluginAudioThreadContextManager::shutdown();
        mName.reset();
    }

    std::unique_ptr<plugin_host_test::PrivateAudioMemoryName> mName;
    SmartPtr<PluginHost> host;
    SmartPtr<plugin_host_test::RecordingProxyHandler> handler{new plugin_host_test::RecordingProxyHandler};
    SmartPtr<core::Vst2PluginDeviceContents> contents;
    std::unique_ptr<core::PluginDeviceContentsNode> node;
    engine::EventOutport notes{12, 64};
};

TEST_F(PluginDeviceInProcessTest, TheEchoPluginInTheEnginesHostGetsTheNodesEventsAndAutomationByteForByte) {
    std::string const log = std::filesystem::temp_directory_path() / ("quenda-echo-local-" + std::to_string(getpid()));
    std::filesystem::remove(log);
    setenv("QUENDA_VST2_ECHO_LOG", log.c_str(), 1);
    PluginInstance* instance =
        host->createPluginInstance(1, PluginApiType::Vst2, String(echoPlugin().c_str()), String());
    ASSERT_NE(instance, nullptr);
    instance->prepareBeforeGettingInstanceReply();
    instance->setPluginHostProxyHandler(handler.get());
    SmartPtr<PluginAudioContext> audio(instance->getAudioContext());
    ASSERT_TRUE(audio);
    contents =
        modeltest::withDefaults<core::Vst2PluginDeviceContents>(core::Vst2PluginDeviceContentsClass::getInstance(), 22);
    node.reset(new core::PluginDeviceContentsNode(contents.get()));
    audio->incrementRefCount();
    std::unique_ptr<engine::Arguments> connect(
        engine::Arguments::createWithPointer(nullptr)->addPointer(audio.get())->addBool(false));
    node->onMessage(core::PluginDeviceContents::SET_HOST_PROXY, connect.get());
    FixedParameter parameter(node.get(), 3, 0.25f);
    parameter.configureProcessFunc();
    node->doAddChildNode(core::PluginDeviceContents::PARAMETERS, &parameter, 0);
    node->connectInport(1, &notes);
    node->setDeviceActive(true);
    node->startProcessing();
    addEchoEvents(notes);
    engine::Context context;
    context.setSampleRate(48000.0);
    context.setLen(N);
    node->processf(&context);
    node->doClearChildNodes(core::PluginDeviceContents::PARAMETERS);
    EXPECT_TRUE(node->isPluginStarted());
    EXPECT_FALSE(node->hasHostDied());
    unsetenv("QUENDA_VST2_ECHO_LOG");
    expectEchoLog(log);
}

} // namespace
