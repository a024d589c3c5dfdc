#include "src/main/cpp/plugin/RemotePluginHostProxy.h"

#include "base/core/Assert.h"
#include "base/core/ProcessStart.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "base/core/TextEncoding.h"
#include "src/main/cpp/plugin/PluginAudioThreadContextManager.h"
#include "src/main/cpp/plugin/PluginException.h"
#include "src/main/cpp/plugin/PluginHostReplies.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

using base::core::IOException;
using base::core::NamedPipe;
using base::core::NamedServerPipe;
using base::core::SmartPtr;
using base::core::String;
using base::core::StringBuilder;

namespace {

String const PIPE_PREFIX QUENDA_AT_PROCESS_START(9)("quenda/engine/plugin");

// One per engine process: the host processes' pipe bases are "<pid>-1", "<pid>-2" ...
std::atomic<int32_t> pipeCounter{1};
std::atomic<bool> shouldDebug{false};
std::atomic<bool> shouldTrace{false};
std::atomic<RemotePluginHostProxy::TestPause> testPause{nullptr};

void pauseForTest(RemotePluginHostProxy* proxy, RemotePluginHostProxy::PausePoint point) {
    if (RemotePluginHostProxy::TestPause const pause = testPause.load(std::memory_order_acquire))
        pause(proxy, point);
}

constexpr char const* COMMUNICATION_LOST = "Communication lost with plugin host process";
constexpr char const* EXITED_BEFORE_CONNECTING = "Plugin host process exited before it connected to pipe ";
constexpr char const* ANSWERED_WITHOUT_CONNECTING = "Plugin host process answered without connecting to pipe ";
constexpr char const* CREATING_WORKER_FAILED = "Error creating plugin audio thread proxy: ";
constexpr char const* NO_WORKER_CONNECTED = "Plugin host process connected no worker pipe that can serve the plug-in";

void writeLine(String const& line) {
    base::core::getOut()->writeLine(line);
}

} // namespace

// ---- worker pipes -------------------------------------------------------------------------------------

namespace {

// The pipe's own streams under the connection's buffers: the worker commands go past the buffers (which
// are then left unused), as single writes and reads that fail without throwing.
base::core::NamedPipeInputStream* unbuffered(base::core::InputStream* stream) {
    if (auto* buffered = dynamic_cast<base::core::BufferedInputStream*>(stream))
        stream = buffered->getSource();
    return dynamic_cast<base::core::NamedPipeInputStream*>(stream);
}

base::core::NamedPipeOutputStream* unbuffered(base::core::OutputStream* stream) {
    if (auto* buffered = dynamic_cast<base::core::BufferedOutputStream*>(stream))
        stream = buffered->getTarget();
    return dynamic_cast<base::core::NamedPipeOutputStream*>(stream);
}

} // namespace

PluginAudioThreadProxy::PluginAudioThreadProxy(NamedServerPipe* pipe, int index, NamedPipe* connection)
    : mPipe(pipe), mIndex(index), mConnection(connection), mInput(unbuffered(connection->getInputStream())),
      mOutput(unbuffered(connection->getOutputStream())) {
    QUENDA_ASSERT(mInput != nullptr && mOutput != nullptr, "A worker pipe is a named pipe both ways");
}

bool PluginAudioThreadProxy::sendCommand(Command command, int32_t slot, int32_t instanceId, int32_t frames, bool reset,
                                         bool realtime) noexcept {
    // Little-endian: the command byte, the slot and the instance, and for PROCESS the frames and two flags.
    uint8_t bytes[15];
    size_t count = 0;
    auto const put32 = [&](int32_t value) {
        auto const bits = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            bytes[count++] = static_cast<uint8_t>(bits >> shift);
    };
    bytes[count++] = command;
    put32(slot);
    put32(instanceId);
    if (command == PROCESS) {
        put32(frames);
        bytes[count++] = reset ? 1 : 0;
        bytes[count++] = realtime ? 1 : 0;
    }
    if (mOutput == nullptr)
        return failed(false, EBADF);
    errno = 0;
    if (!mOutput->tryWriteBytes(bytes, count))
        return failed(false, errno);
    return true;
}

bool PluginAudioThreadProxy::failed(bool reading, int error) noexcept {
    mFailedReading = reading;
    mFailedError = error;
    return false;
}

bool PluginAudioThreadProxy::startProcessing(int32_t slot, int32_t instanceId) noexcept {
    return sendCommand(START_PROCESSING, slot, instanceId, 0, false, false);
}

bool PluginAudioThreadProxy::stopProcessing(int32_t slot, int32_t instanceId) noexcept {
    return sendCommand(STOP_PROCESSING, slot, instanceId, 0, false, false);
}

bool PluginAudioThreadProxy::processAudio(int32_t slot, int32_t instanceId, int32_t frames, bool reset, bool realtime,
                                          int32_t& result) noexcept {
    if (!sendCommand(PROCESS, slot, instanceId, frames, reset, realtime))
        return false;
    uint8_t answer[4];
    if (mInput == nullptr)
        return failed(true, EBADF);
    errno = 0;
    if (!mInput->tryReadFully(answer, sizeof answer))
        return failed(true, errno);
    result = static_cast<int32_t>(uint32_t(answer[0]) | uint32_t(answer[1]) << 8 | uint32_t(answer[2]) << 16 |
                                  uint32_t(answer[3]) << 24);
    return true;
}

void PluginAudioThreadProxy::shutdown() {
    if (!mPipe)
        return;
    try {
        mOutput->writeByte(END);
        mOutput->flush();
        mOutput->close();
    } catch (IOException const& e) {
        base::core::getError()->writeLine(
            String(StringBuilder("Error shutting down the output pipe for remote audio thread: ") + e.getMessage()));
    }
    mInput = nullptr;
    mOutput = nullptr;
    mConnection = nullptr;
    mPipe = nullptr;
}

// ---- the remote audio context -------------------------------------------------------------------------

RemotePluginAudioContextProxy::RemotePluginAudioContextProxy(RemotePluginHostProxy* proxy, int32_t instanceId,
                                                             PluginIOState const* ioState)
    : PluginAudioContext(proxy->getBlockSize(), ioState), mProxy(proxy), mInstanceId(instanceId) {}

void RemotePluginAudioContextProxy::beginCallsFromAudioThread(int threadIndex) {
    PluginAudioContext::beginCallsFromAudioThread(threadIndex);
    mWorker = mFailed ? -1 : mProxy->getNextFreeRemoteAudioThreadIndex();
    if (mWorker < 0 && mProxy->isDead())
        mFailed = true;
    // A start made while no worker was in place reaches the plug-in before its first call through one.
    if (mWorker >= 0 && std::exchange(mStartOwed, false))
        doStartProcessing();
}

void RemotePluginAudioContextProxy::releaseWorker() noexcept {
    if (mWorker >= 0)
        mProxy->finishedProcessingAudio(mWorker);
    mWorker = -1;
}

void RemotePluginAudioContextProxy::endCallsFromAudioThread() {
    // The worker goes free also when the base throws: a busy flag left set would stall every later call.
    struct Release {
        RemotePluginAudioContextProxy* context;
        ~Release() { context->releaseWorker(); }
    } const release{this};
    PluginAudioContext::endCallsFromAudioThread();
}

void RemotePluginAudioContextProxy::commandFailed(PluginAudioThreadProxy::Command command) noexcept {
    if (mWorker >= 0) {
        PluginAudioThreadProxy const* worker = mProxy->getAudioThreadProxy(mWorker);
        mProxy->workerCommandFailed(command, getCurrentThreadIndex(), mWorker, worker->lastFailureWasRead(),
                                    worker->lastFailureError());
    }
    releaseWorker();
    mFailed = true;
}

bool RemotePluginAudioContextProxy::hasNoWorkerInPlace() const noexcept {
    return mWorker < 0 && !mFailed;
}

void RemotePluginAudioContextProxy::doStartProcessing() {
    if (hasNoWorkerInPlace()) {
        mStartOwed = true;
        return;
    }
    if (mWorker < 0 || !mProxy->getAudioThreadProxy(mWorker)->startProcessing(getCurrentThreadIndex(), mInstanceId))
        commandFailed(PluginAudioThreadProxy::START_PROCESSING);
}

int RemotePluginAudioContextProxy::doProcessAudio(unsigned frames, bool reset, bool realtime) {
    if (hasNoWorkerInPlace()) {
        // The slot holds the inputs, or another plug-in's outputs: none of it is this one's.
        silenceAudioOutBuffers();
        clearOutputEvents();
        return 0;
    }
    int32_t result = 0;
    if (mWorker < 0 || !mProxy->getAudioThreadProxy(mWorker)->processAudio(
                           getCurrentThreadIndex(), mInstanceId, static_cast<int32_t>(frames), reset, realtime, result))
        commandFailed(PluginAudioThreadProxy::PROCESS);
    return result;
}

void RemotePluginAudioContextProxy::doStopProcessing() {
    if (hasNoWorkerInPlace()) {
        // Only a start made without a worker can be pending: the plug-in never heard of it.
        mStartOwed = false;
        return;
    }
    if (mWorker < 0 || !mProxy->getAudioThreadProxy(mWorker)->stopProcessing(getCurrentThreadIndex(), mInstanceId))
        commandFailed(PluginAudioThreadProxy::STOP_PROCESSING);
}

// ---- the proxy ----------------------------------------------------------------------------------------

// One of the proxy's threads: runs its step until the step answers false. `what` names the thread in the
// line that a step's exception ends it with.
class RemotePluginHostProxy::StepThread : public base::core::Thread {
public:
    StepThread(char const* name, char const* what, RemotePluginHostProxy* proxy, bool (RemotePluginHostProxy::*step)())
        : Thread(String(name), 4), mWhat(what), mProxy(proxy), mStep(step) {}

    void run() override {
        try {
            while ((mProxy->*mStep)()) {
            }
        } catch (base::core::Exception const& e) {
            writeLine(String(StringBuilder(mWhat) + " crashed" + e.getMessage()));
        } catch (...) {
            writeLine(String(StringBuilder(mWhat) + " crashed with unknown exception"));
        }
    }

private:
    char const* const mWhat;
    // Not owned, and no reference: the proxy owns the thread and joins it before it goes, so the last
    // reference never goes here.
    RemotePluginHostProxy* const mProxy;
    bool (RemotePluginHostProxy::*const mStep)();
};

// The worker-pipe thread's way to the proxy from the object-manager thread, where shutdown clears it:
// the thread holds no reference to the proxy, whose end joins it.
class RemotePluginHostProxy::ObjectManagerLink : public base::core::Object {
public:
    explicit ObjectManagerLink(RemotePluginHostProxy* proxy) : proxy(proxy) {}

    // Followed on the object-manager thread only; cleared there by the end's first step, and again (to the
    // same null) by an end on another thread.
    std::atomic<RemotePluginHostProxy*> proxy;
};

namespace {

// The "Plugin host end" thread and the ends handed to it, in their order. The thread runs while ends are
// queued and then stops; handing and waiting may come from any thread but that one.
class EndsElsewhere {
public:
    using Finish = std::function<void()>;

    static EndsElsewhere& get() {
        static EndsElsewhere ends;
        return ends;
    }
    ~EndsElsewhere() { waitForAll(); }

    void hand(Finish&& finish) {
        bool start = false;
        {
            std::lock_guard<std::mutex> guard(mLock);
            mQueue.push_back(std::move(finish));
            start = !std::exchange(mRunning, true);
        }
        if (!start)
            return;
        std::lock_guard<std::mutex> guard(mThreadLock);
        // A thread that ran before has left its loop already.
        if (mThread.joinable())
            mThread.join();
        mThread = std::thread([this] { run(); });
    }
    void waitForAll() {
        {
            std::unique_lock<std::mutex> guard(mLock);
            mIdle.wait(guard, [this] { return !mRunning; });
        }
        std::lock_guard<std::mutex> guard(mThreadLock);
        if (mThread.joinable())
            mThread.join();
    }

private:
    void run() {
        ::pthread_setname_np(::pthread_self(), "Plugin host end");
        for (;;) {
            Finish finish;
            {
                std::lock_guard<std::mutex> guard(mLock);
                if (mQueue.empty()) {
                    mRunning = false;
                    mIdle.notify_all();
                    return;
                }
                finish = std::move(mQueue.front());
                mQueue.pop_front();
            }
            finish();
        }
    }

    std::mutex mLock;
    std::condition_variable mIdle;
    std::deque<Finish> mQueue;
    bool mRunning = false;
    // Starting and joining the thread, one caller at a time.
    std::mutex mThreadLock;
    std::thread mThread;
};

} // namespace

String const& RemotePluginHostProxy::getPipePrefix() {
    return PIPE_PREFIX;
}

void RemotePluginHostProxy::setShouldDebug(bool debug) {
    shouldDebug.store(debug);
}

void RemotePluginHostProxy::setShouldTrace(bool trace) {
    shouldTrace.store(trace);
}

void RemotePluginHostProxy::setTestPause(TestPause pause) noexcept {
    testPause.store(pause, std::memory_order_release);
}

SmartPtr<RemotePluginHostProxy> RemotePluginHostProxy::create(RemotePluginHostProxyManager* manager,
                                                              String const& executable, String const& key,
                                                              int sampleRate, int blockSize, bool dpiAware,
                                                              engine::IoDevice::IoDeviceType deviceType,
                                                              String const& deviceId, String const& deviceName) {
    SmartPtr<RemotePluginHostProxy> proxy(new RemotePluginHostProxy);
    proxy->init(manager, executable, key, sampleRate, blockSize, dpiAware, deviceType, deviceId, deviceName);
    return proxy;
}

// The answer of a create whose worker pipe, or a worker in place to serve it, is awaited. The reply thread
// (or a death reported on any thread) hands it here; while the worker-pipe thread waits it is kept, and it
// goes on to the load's handler once a worker is in place, or becomes the load's failure when the host
// answered and no worker came. Not kept, an answer goes on at once, as from the tables. A cancel reaches a
// kept answer as it does a pending request: nothing goes on from then. The handler's calls come after
// this object's lock is let go.
class RemotePluginHostProxy::CreateAnswer : public PluginHostAsyncReplyHandler {
public:
    explicit CreateAnswer(PluginHostAsyncReplyHandler* handler) : mHandler(handler) {}

    // Once, whether from the tables (still pending) or from the proxy (kept).
    void replyCanceled() override {
        {
            std::lock_guard<std::mutex> guard(mLock);
            if (std::exchange(mCanceled, true))
                return;
        }
        if (mHandler)
            mHandler->replyCanceled();
    }
    void handleReply(PluginHostReply* reply) override {
        {
            std::lock_guard<std::mutex> guard(mLock);
            mAnswered = true;
            if (mKeeping) {
                mReply = reply;
                return;
            }
        }
        if (mHandler)
            mHandler->handleReply(reply);
    }
    void handleError(String const& message) override {
        {
            std::lock_guard<std::mutex> guard(mLock);
            mAnswered = true;
            if (mKeeping) {
                mError = message;
                mFailed = true;
                return;
            }
        }
        if (mHandler)
            mHandler->handleError(message);
    }

    bool isAnswered() const {
        std::lock_guard<std::mutex> guard(mLock);
        return mAnswered;
    }
    bool wasCanceled() const {
        std::lock_guard<std::mutex> guard(mLock);
        return mCanceled;
    }
    // Object-manager thread: the instance the create asked for, known once it is sent.
    int32_t getInstanceId() const noexcept { return mInstanceId; }
    void setInstanceId(int32_t instanceId) noexcept { mInstanceId = instanceId; }
    // The wait is over: a kept answer goes on, and later ones at once.
    void pass() { settle(nullptr); }
    // The host answered without opening the worker pipe: a kept error goes on as it is, a reply becomes
    // the load's failure `message`. True when that reply named an instance the host still holds.
    bool fail(String const& message) { return settle(&message); }

private:
    bool settle(String const* failure) {
        SmartPtr<PluginHostReply> reply;
        String error;
        bool failed = false;
        {
            std::lock_guard<std::mutex> guard(mLock);
            if (!mKeeping)
                return false;
            mKeeping = false;
            reply = std::move(mReply);
            error = mError;
            failed = mFailed;
            if (mCanceled)
                return reply && failure != nullptr;
        }
        if (!mHandler)
            return reply && failure != nullptr;
        if (failed)
            mHandler->handleError(error);
        else if (reply && failure != nullptr)
            mHandler->handleError(*failure);
        else if (reply)
            mHandler->handleReply(reply.get());
        return reply && failure != nullptr;
    }

    SmartPtr<PluginHostAsyncReplyHandler> const mHandler;
    mutable std::mutex mLock;
    bool mKeeping = true;
    bool mAnswered = false;
    bool mCanceled = false;
    int32_t mInstanceId = -1;
    SmartPtr<PluginHostReply> mReply;
    bool mFailed = false;
    String mError;
};

RemotePluginHostProxy::RemotePluginHostProxy()
    : mTables(new PluginHostAsyncReplyTables), mLink(new ObjectManagerLink(this)) {}

RemotePluginHostProxy::~RemotePluginHostProxy() {
    stopWorkerWaits();
    if (mReaderThread)
        mReaderThread->join();
    mAudioThreads.clear();
}

std::vector<String> RemotePluginHostProxy::buildCommandLine(String const& executable, String const& key, int sampleRate,
                                                            int blockSize, String const& baseName, int workers,
                                                            bool dpiAware, engine::IoDevice::IoDeviceType deviceType,
                                                            String const& deviceId, String const& deviceName) {
    std::vector<String> arguments{executable,
                                  String("host"),
                                  key,
                                  String::fromInt(sampleRate),
                                  String::fromInt(blockSize),
                                  baseName,
                                  String::fromInt(workers),
                                  String(dpiAware ? "dpi-aware" : "not-dpi-aware"),
                                  String::fromInt(static_cast<int>(deviceType)),
                                  deviceId,
                                  deviceName};
    bool const debug = shouldDebug.load();
    bool const trace = shouldTrace.load();
    if (debug && trace)
        arguments.push_back(String("debug-trace"));
    else if (trace)
        arguments.push_back(String("trace"));
    else if (debug)
        arguments.push_back(String("debug"));
    return arguments;
}

std::unique_ptr<base::core::Environment> RemotePluginHostProxy::buildEnvironment() {
    String const variable("QUENDA_PLUGIN_HOST_LIBRARY_PATH");
    bool found = false;
    String const libraryPath = base::core::getEnvVar(variable, &found);
    if (!found)
        return nullptr;
    auto environment = std::make_unique<base::core::Environment>();
    environment->addEnvironmentFromCurrentProcess();
    environment->deleteEnvVar(variable);
    environment->setEnvVar(String("LD_LIBRARY_PATH"), libraryPath);
    return environment;
}

String RemotePluginHostProxy::getPipeName(String const& pipe) const {
    return String(StringBuilder(PIPE_PREFIX) + mBaseName + "/" + pipe);
}

void RemotePluginHostProxy::init(RemotePluginHostProxyManager* manager, String const& executable, String const& key,
                                 int sampleRate, int blockSize, bool dpiAware,
                                 engine::IoDevice::IoDeviceType deviceType, String const& deviceId,
                                 String const& deviceName) {
    // A host that dies under a write must cost an IOException, not the engine.
    std::signal(SIGPIPE, SIG_IGN);
    mManager = manager;
    mSampleRate = sampleRate;
    mBlockSize = blockSize;
    mAudioWorkerCount = PluginAudioThreadContextManager::getInstance()->getSlotCount();
    if (mAudioWorkerCount < 1)
        throw IOException(String("The plug-in audio memory has not been created"));
    mAudioThreads.assign(static_cast<size_t>(mAudioWorkerCount), nullptr);
    mWorkerInUse = std::make_unique<std::atomic<int32_t>[]>(static_cast<size_t>(mAudioWorkerCount));
    for (int i = 0; i < mAudioWorkerCount; ++i)
        mWorkerInUse[static_cast<size_t>(i)].store(0);
    mChild = new base::core::ChildProcess;

    mSerial = pipeCounter.fetch_add(1);
    mBaseName = String(StringBuilder() + base::core::getProcessId() + "-" + mSerial);
    String const mainName = getPipeName(String("main"));
    String const asyncName = getPipeName(String("async-replies"));
    mMainPipe = NamedServerPipe::create(mainName, true, true);
    mAsyncPipe = NamedServerPipe::create(asyncName, true, false);

    std::vector<String> const arguments =
        buildCommandLine(executable, key, sampleRate, blockSize, mBaseName, mAudioWorkerCount, dpiAware, deviceType,
                         deviceId, deviceName);
    std::unique_ptr<base::core::Environment> environment = buildEnvironment();
    mChild->launch(arguments, environment.get());

    mMainConnection = waitForHost(mMainPipe.get(), mainName, true, true, true);
    mMainInput = mMainConnection->getInputStream();
    mMainOutput = mMainConnection->getOutputStream();
    mAsyncConnection = waitForHost(mAsyncPipe.get(), asyncName, true, false, true);
    mAsyncInput = mAsyncConnection->getInputStream();

    mReaderThread = new StepThread("Plugin async reply", "Plugin host async reply reader thread", this,
                                   &RemotePluginHostProxy::readAsyncReply);
    mReaderThread->start();
    mStarted = true;
}

SmartPtr<NamedPipe> RemotePluginHostProxy::waitForHost(NamedServerPipe* pipe, String const& name, bool fromHost,
                                                       bool toHost, bool bounded, CreateAnswer const* answer,
                                                       bool* stopped) {
    // The open of a FIFO blocks until the peer opens its end and has no time-out: it runs on a helper
    // thread while this one watches the child. When the child is gone or late, this process opens the
    // client ends itself so that the helper's open returns, and the connection is thrown away.
    struct Wait {
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        SmartPtr<NamedPipe> connection;
        String error;
    };
    auto wait = std::make_shared<Wait>();
    SmartPtr<NamedServerPipe> held(pipe);
    std::thread helper([wait, held] {
        SmartPtr<NamedPipe> connection;
        String error;
        try {
            connection = held->waitForClientToConnect(base::core::TextEncoding::getUTF8());
        } catch (IOException const& e) {
            error = e.getMessage();
        }
        std::lock_guard<std::mutex> guard(wait->lock);
        wait->connection = connection;
        wait->error = error;
        wait->finished = true;
        wait->done.notify_all();
    });

    auto const limit = std::chrono::milliseconds(CONNECT_TIMEOUT_MILLISECONDS);
    auto deadline = std::chrono::steady_clock::now() + limit;
    bool answered = false;
    char const* abandoned = nullptr;
    {
        std::unique_lock<std::mutex> guard(wait->lock);
        while (!wait->finished) {
            wait->done.wait_for(guard, std::chrono::milliseconds(20));
            if (wait->finished)
                break;
            if (childHasExited()) {
                abandoned = EXITED_BEFORE_CONNECTING;
                break;
            }
            if (stopped != nullptr && mStopWorkerWaits.load(std::memory_order_acquire)) {
                *stopped = true;
                abandoned = "Stopped waiting for pipe ";
                break;
            }
            // The host opens a worker pipe before it answers its create: once answered, the open is a
            // matter of its thread's scheduling, or it is not coming.
            if (!answered && answer != nullptr && answer->isAnswered()) {
                answered = true;
                deadline = std::chrono::steady_clock::now() + limit;
            }
            if ((bounded || answered) && std::chrono::steady_clock::now() >= deadline) {
                abandoned =
                    answered ? ANSWERED_WITHOUT_CONNECTING : "Plugin host process did not connect in time to pipe ";
                break;
            }
        }
    }
    if (abandoned != nullptr)
        endServerOpens(name, fromHost, toHost, [&wait] {
            std::lock_guard<std::mutex> guard(wait->lock);
            return wait->finished;
        });
    helper.join();
    if (abandoned != nullptr && stopped != nullptr && *stopped) {
        writeLine(String(StringBuilder(abandoned) + name));
        return nullptr;
    }
    if (abandoned != nullptr && answered) {
        // The host lives on and its other instances with it; this load alone fails.
        writeLine(String(StringBuilder(CREATING_WORKER_FAILED) + abandoned + name));
        return nullptr;
    }
    if (abandoned != nullptr)
        giveUpOnHost(abandoned, name);
    if (!wait->connection)
        throw IOException(wait->error);
    return wait->connection;
}

void RemotePluginHostProxy::endServerOpens(String const& name, bool fromHost, bool toHost,
                                           std::function<bool()> const& returned) {
    // The server opens the end to the host for writing, then the end from it for reading; each open waits
    // for a peer, and the server unlinks an end once it has it open. The host may have opened the first end
    // and no more (it ended between the two): each end is opened here on its own, without blocking, while
    // its path is there. A read end opens at once and lets the server's write open return; a write end opens
    // only while the server waits in its read open.
    std::string const toHostPath = NamedPipe::getServerToClientPath(name).getStdString();
    std::string const fromHostPath = NamedPipe::getClientToServerPath(name).getStdString();
    int toHostEnd = -1;
    int fromHostEnd = -1;
    while (!returned()) {
        if (toHost && toHostEnd < 0)
            toHostEnd = ::open(toHostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fromHost && fromHostEnd < 0)
            fromHostEnd = ::open(fromHostPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (int const end : {toHostEnd, fromHostEnd})
        if (end >= 0)
            ::close(end);
}

void RemotePluginHostProxy::giveUpOnHost(char const* why, String const& name) {
    mChild->kill();
    {
        // How the host ended (a collected child keeps its status), for the engine's log.
        std::lock_guard<std::mutex> guard(mChildLock);
        if (mChild->hasExited())
            writeLine(describeExit(mChild->waitForExit()));
    }
    throw IOException(String(StringBuilder(why) + name));
}

bool RemotePluginHostProxy::childHasExited() {
    std::lock_guard<std::mutex> guard(mChildLock);
    return mChild->hasExited();
}

int32_t RemotePluginHostProxy::createPluginInstance(PluginApiType api, String const& location, String const& pluginId,
                                                    String const& initialStatePath,
                                                    PluginHostAsyncReplyHandler* handler,
                                                    PluginNotificationsHandler* notificationsHandler) {
    // A death found here (the request, or a host that has ended) lets go of the provider's and the loads'
    // references; with no instance of this host loaded they were the last.
    SmartPtr<RemotePluginHostProxy> const self(this);
    // Counted as the host counts it, failed or not: the host keeps the create in its count, and the
    // engine sends no destroy for a load that failed.
    ++mLiveInstances;
    int const index = mPlannedWorkers;
    SmartPtr<NamedServerPipe> workerPipe;
    String workerName;
    if (!isDead() && index < std::min(mLiveInstances, mAudioWorkerCount)) {
        workerName = getPipeName(String(StringBuilder("worker") + index));
        workerPipe = NamedServerPipe::create(workerName, true, true);
        ++mPlannedWorkers;
    }
    SmartPtr<CreateAnswer> answer;
    {
        // Kept before the request goes, so that a death found by its write lets it go on first. A create
        // that needs no pipe of its own is served by a worker in place: its answer waits behind the earlier
        // creates' waits, and while no worker is in place.
        std::lock_guard<std::mutex> guard(mWorkerWaitsLock);
        if (workerPipe ||
            (!isDead() && (!mKeptCreates.empty() || mCreatedWorkers.load(std::memory_order_acquire) == 0))) {
            answer = new CreateAnswer(handler);
            mKeptCreates.push_back(answer);
        }
    }
    int32_t const instanceId = PluginHostProxy::createPluginInstance(
        api, location, pluginId, initialStatePath, answer ? answer.get() : handler, notificationsHandler);
    if (!answer)
        return instanceId;
    answer->setInstanceId(instanceId);
    if (workerPipe && !isDead()) {
        writeLine(String(StringBuilder("Creating plugin audio thread proxy ") + index));
        try {
            // A host that has ended already is given up at once, without a wait.
            if (childHasExited())
                giveUpOnHost(EXITED_BEFORE_CONNECTING, workerName);
        } catch (IOException const& e) {
            pluginHostDied(String(StringBuilder(CREATING_WORKER_FAILED) + e.getMessage()), true);
        }
    }
    if (isDead()) {
        passKeptCreate(answer.get());
        return instanceId;
    }
    {
        std::lock_guard<std::mutex> guard(mWorkerWaitsLock);
        mWorkerWaits.push_back(WorkerWait{workerPipe ? index : -1, workerName, workerPipe, answer});
    }
    mWorkerWaitsChanged.notify_all();
    if (!mWorkerPipeThread) {
        mWorkerPipeThread = new StepThread("Plugin worker pipes", "Plugin host worker pipe thread", this,
                                           &RemotePluginHostProxy::awaitNextWorker);
        mWorkerPipeThread->start();
    }
    return instanceId;
}

bool RemotePluginHostProxy::awaitNextWorker() {
    WorkerWait wait;
    {
        std::unique_lock<std::mutex> guard(mWorkerWaitsLock);
        mWorkerWaitsChanged.wait(
            guard, [this] { return !mWorkerWaits.empty() || mStopWorkerWaits.load(std::memory_order_acquire); });
        // Stopped, the waits still queued are each let go of below.
        if (mWorkerWaits.empty())
            return false;
        wait = std::move(mWorkerWaits.front());
        mWorkerWaits.pop_front();
    }
    awaitWorker(wait);
    return true;
}

void RemotePluginHostProxy::awaitWorker(WorkerWait const& wait) {
    if (!wait.pipe) {
        awaitServingWorker(wait);
        return;
    }
    SmartPtr<NamedPipe> connection;
    bool stopped = mStopWorkerWaits.load(std::memory_order_acquire);
    bool died = isDead();
    if (!stopped && !died) {
        try {
            connection = waitForHost(wait.pipe.get(), wait.name, true, true, false, wait.answer.get(), &stopped);
        } catch (IOException const& e) {
            pluginHostDied(String(StringBuilder(CREATING_WORKER_FAILED) + e.getMessage()), false);
            died = true;
        }
    }
    if (connection) {
        pauseForTest(this, PausePoint::BEFORE_WORKER_IN_PLACE);
        // In place before the load's answer goes on, so that its audio context finds a worker. The audio
        // threads read the table up to the count.
        int const slot = mCreatedWorkers.load(std::memory_order_relaxed);
        mAudioThreads[static_cast<size_t>(slot)] = new PluginAudioThreadProxy(wait.pipe.get(), slot, connection.get());
        mCreatedWorkers.store(slot + 1, std::memory_order_release);
    }
    if (connection || stopped || died) {
        passKeptCreate(wait.answer.get());
        return;
    }
    // The counts parted: the load fails.
    failKeptCreate(wait, String(StringBuilder(ANSWERED_WITHOUT_CONNECTING) + wait.name));
}

void RemotePluginHostProxy::awaitServingWorker(WorkerWait const& wait) {
    // The earlier creates' waits are over: a worker in place serves this instance too, and no later one
    // comes before this create is answered (the host opens the next pipe when it begins the next create).
    // With none in place the load fails once the host has answered, so that its instance can go.
    while (mCreatedWorkers.load(std::memory_order_acquire) == 0 && !isDead() &&
           !mStopWorkerWaits.load(std::memory_order_acquire)) {
        if (wait.answer->isAnswered()) {
            writeLine(String(StringBuilder(CREATING_WORKER_FAILED) + NO_WORKER_CONNECTED));
            failKeptCreate(wait, String(NO_WORKER_CONNECTED));
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    passKeptCreate(wait.answer.get());
}

void RemotePluginHostProxy::passKeptCreate(CreateAnswer* answer) {
    // Passed before it is forgotten, so that a create that is not kept, made once none is, is answered after.
    answer->pass();
    forgetKeptCreate(answer);
}

void RemotePluginHostProxy::failKeptCreate(WorkerWait const& wait, String const& message) {
    // The destroy of the instance the host made for the load goes out from the object-manager thread, which
    // forgets the kept answer then.
    bool const madeAnInstance = wait.answer->fail(message);
    if (!mManager) {
        forgetKeptCreate(wait.answer.get());
        return;
    }
    mManager->postToObjectManagerThread([link = mLink, answer = wait.answer, index = wait.index, madeAnInstance] {
        if (RemotePluginHostProxy* proxy = link->proxy.load(std::memory_order_acquire))
            proxy->createAnsweredWithoutItsPipe(index, answer.get(), madeAnInstance);
    });
}

void RemotePluginHostProxy::createAnsweredWithoutItsPipe(int index, CreateAnswer* answer, bool madeAnInstance) {
    forgetKeptCreate(answer);
    if (isDead())
        return;
    // A cancel of the instance's replies came first: its device destroys the instance itself.
    if (madeAnInstance && !answer->wasCanceled())
        destroyPluginInstance(answer->getInstanceId());
    if (index >= 0 && mPlannedWorkers == index + 1)
        mPlannedWorkers = index;
}

bool RemotePluginHostProxy::forgetKeptCreate(CreateAnswer const* answer) {
    std::lock_guard<std::mutex> guard(mWorkerWaitsLock);
    return std::erase_if(mKeptCreates, [answer](auto const& kept) { return kept.get() == answer; }) != 0;
}

void RemotePluginHostProxy::stopWorkerWaits() {
    // What the thread posted and has not run yet finds the proxy gone.
    mLink->proxy.store(nullptr, std::memory_order_release);
    if (!mWorkerPipeThread)
        return;
    {
        std::lock_guard<std::mutex> guard(mWorkerWaitsLock);
        mStopWorkerWaits.store(true, std::memory_order_release);
    }
    mWorkerWaitsChanged.notify_all();
    mWorkerPipeThread->join();
}

void RemotePluginHostProxy::destroyPluginInstance(int32_t instanceId) {
    --mLiveInstances;
    PluginHostProxy::destroyPluginInstance(instanceId);
}

void RemotePluginHostProxy::unloadPlugin(int32_t instanceId, PluginHostAsyncReplyHandler* handler) {
    --mLiveInstances;
    PluginHostProxy::unloadPlugin(instanceId, handler);
}

void RemotePluginHostProxy::cancelAsyncReplies(int32_t instanceId) {
    mTables->cancelAsyncReplies(instanceId);
    // A create whose answer is kept is still pending to its load.
    std::lock_guard<std::mutex> guard(mWorkerWaitsLock);
    for (SmartPtr<CreateAnswer> const& kept : mKeptCreates)
        if (kept->getInstanceId() == instanceId)
            kept->replyCanceled();
}

SmartPtr<PluginAudioContext> RemotePluginHostProxy::createClientAudioContext(int32_t instanceId,
                                                                             PluginIOState* ioState) {
    return SmartPtr<PluginAudioContext>(new RemotePluginAudioContextProxy(this, instanceId, ioState));
}

SmartPtr<PluginHostReply> RemotePluginHostProxy::sendRequest(PluginHostRequest* request,
                                                             PluginHostAsyncReplyHandler* handler) {
    SmartPtr<PluginHostRequest> held(request);
    if (request->hasAsyncReply())
        mTables->addPendingRequest(request, handler);
    try {
        if (isDead() && request->getType() != PluginHostRequest::SHUTDOWN)
            throw IOException(String(COMMUNICATION_LOST));
        if (mMainOutput == nullptr)
            throw IOException(String("Attempting to send requst to plug-in host process with no output stream"));
        writePluginHostRequest(mMainOutput, request);
        if (request->hasReply() && !request->isReplyAsync())
            return readPluginHostSyncReply(mMainInput, request);
    } catch (IOException const& e) {
        pluginHostDied(String(StringBuilder("Error sending request to plug-in host: ") + e.getMessage()), true);
    }
    return nullptr;
}

bool RemotePluginHostProxy::readAsyncReply() {
    if (isDead())
        return false;
    bool const alive = readPluginHostAsyncRecordOrDeclareDeath(
        mAsyncInput, *mTables, [this](String const& message) { pluginHostDied(message, false); });
    return alive && !isDead();
}

void RemotePluginHostProxy::notifyAsyncReplyHandlersOfDeath(String const& message) {
    // A death is no answer to keep: what the creates' answers kept goes on first, the death's failure after.
    std::vector<SmartPtr<CreateAnswer>> kept;
    {
        std::lock_guard<std::mutex> guard(mWorkerWaitsLock);
        kept = mKeptCreates;
    }
    for (SmartPtr<CreateAnswer> const& answer : kept)
        answer->pass();
    mTables->failPendingRequests(String(StringBuilder("Plugin host died: ") + message));
}

void RemotePluginHostProxy::workerCommandFailed(PluginAudioThreadProxy::Command command, int slot, int worker,
                                                bool reading, int error) noexcept {
    if (isDead())
        return;
    int32_t expected = 0;
    if (!mWorkerFailure.compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
        return;
    mFailedCommand = command;
    mFailedSlot = slot;
    mFailedWorker = worker;
    mFailedReading = reading;
    mFailedError = error;
    mWorkerFailure.store(2, std::memory_order_release);
    // The host may live on (only this pipe broke): it goes now, and with it "async-replies", whose reader
    // reports the death off this thread.
    if (mChild)
        mChild->kill();
}

String RemotePluginHostProxy::workerFailureMessage() const {
    int32_t state = mWorkerFailure.load(std::memory_order_acquire);
    // The audio thread writes five fields between its two stores.
    while (state == 1) {
        std::this_thread::yield();
        state = mWorkerFailure.load(std::memory_order_acquire);
    }
    if (state != 2)
        return String();
    char const* what = mFailedCommand == PluginAudioThreadProxy::START_PROCESSING
                           ? "Could not start audio processing on client audio thread "
                       : mFailedCommand == PluginAudioThreadProxy::STOP_PROCESSING
                           ? "Could not stop audio processing on client audio thread "
                           : "Could not process audio on client audio thread ";
    // The texts the pipe's throwing reads and writes give.
    StringBuilder cause;
    if (mFailedReading && mFailedError == 0) {
        cause + "End of stream";
    } else {
        int const saved = errno;
        errno = mFailedError;
        cause + (mFailedReading ? "Error reading from named pipe: " : "Error writing to named pipe: ") +
            base::core::getSystemError();
        errno = saved;
    }
    return String(StringBuilder(what) + mFailedSlot + " using remote audio thread " + mFailedWorker + ": " +
                  String(cause));
}

void RemotePluginHostProxy::pluginHostDied(String const& reported, bool onObjectManagerThread) {
    // Telling the manager on the object-manager thread lets go of the references of the provider and its
    // users, which may be the last ones. Not on the reader thread: the last reference must not go there
    // (the proxy's end joins that thread), and whatever lets go of the proxy elsewhere joins it first.
    SmartPtr<RemotePluginHostProxy> const self(onObjectManagerThread ? this : nullptr);
    // A failed worker command came first (it ended the process): its text is the death's.
    String const worker = isDead() ? String() : workerFailureMessage();
    String const& message = worker.getLength() == 0 ? reported : worker;
    writeLine(message);
    notifyAsyncReplyHandlersOfDeath(message);
    int32_t expected = 0;
    if (!mDead.compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
        return;
    mTables->setHostDead();
    // The reader may be blocked in a read: closing its stream (allowed from any thread) ends it. The main
    // output stream stays with the thread that writes it; nothing is written once the flag is set.
    if (mAsyncInput != nullptr)
        mAsyncInput->close();
    // Off the object-manager thread the proxy's count may have reached 0 by now (its last release joins
    // this thread): the manager takes no reference to it.
    pauseForTest(this, PausePoint::BEFORE_DEATH_IS_TOLD);
    if (mManager)
        mManager->pluginHostProxyDied(this, message, onObjectManagerThread);
    writeLine(String("Killing pluginhost process"));
    if (mChild && mChild->getProcessId() > 0)
        mChild->kill();
}

int RemotePluginHostProxy::getNextFreeRemoteAudioThreadIndex() noexcept {
    for (;;) {
        int const created = mCreatedWorkers.load(std::memory_order_acquire);
        for (int i = 0; i < created; ++i) {
            int32_t expected = 0;
            if (mWorkerInUse[static_cast<size_t>(i)].compare_exchange_strong(expected, 1, std::memory_order_acquire))
                return i;
        }
        // A busy worker goes free once its call ends; one that is not in place may never come.
        if (created == 0 || isDead())
            return -1;
    }
}

PluginAudioThreadProxy* RemotePluginHostProxy::getAudioThreadProxy(int index) const noexcept {
    return mAudioThreads[static_cast<size_t>(index)].get();
}

void RemotePluginHostProxy::finishedProcessingAudio(int index) noexcept {
    mWorkerInUse[static_cast<size_t>(index)].store(0, std::memory_order_release);
}

void RemotePluginHostProxy::shutdown() {
    finishShutdown(beginShutdown());
}

void RemotePluginHostProxy::shutdownElsewhere() {
    bool const alive = beginShutdown();
    SmartPtr<RemotePluginHostProxy> held(this);
    EndsElsewhere::get().hand([held = std::move(held), alive]() mutable {
        held->finishShutdown(alive);
        // The last reference may go here: the proxy's end then runs on this thread too.
        held = nullptr;
    });
}

void RemotePluginHostProxy::waitForEndsElsewhere() {
    EndsElsewhere::get().waitForAll();
}

bool RemotePluginHostProxy::beginShutdown() {
    pauseForTest(this, PausePoint::BEFORE_SHUTDOWN);
    mLink->proxy.store(nullptr, std::memory_order_release);
    int32_t expected = 0;
    bool const alive = mDead.compare_exchange_strong(expected, 1, std::memory_order_acq_rel);
    if (mWorkerPipeThread) {
        std::lock_guard<std::mutex> guard(mWorkerWaitsLock);
        mStopWorkerWaits.store(true, std::memory_order_release);
    }
    mWorkerWaitsChanged.notify_all();
    return alive;
}

void RemotePluginHostProxy::finishShutdown(bool alive) {
    // No worker goes into place after this: the host's main thread may be in a load that never returns.
    stopWorkerWaits();
    if (alive) {
        writeLine(String("Sending a shutdown request to the plugin host"));
        int const created = mCreatedWorkers.load(std::memory_order_acquire);
        for (int i = 0; i < created; ++i)
            mAudioThreads[static_cast<size_t>(i)]->shutdown();
        PluginHostProxy::shutdown();
        mTables->setHostDead();
        mTables->clear();
        try {
            if (mMainOutput != nullptr)
                mMainOutput->close();
        } catch (IOException const&) {
            // The host is going anyway.
        }
        if (mAsyncInput != nullptr)
            mAsyncInput->close();
        if (mMainInput != nullptr)
            mMainInput->close();
        // The reader may sit in a read until the host has gone: the bounded wait comes first, so that a
        // host that hangs is killed instead of holding the join for ever.
        waitForExitWithLimit();
        if (mReaderThread && !mReaderThread->isThisThreadActive())
            mReaderThread->join();
        return;
    }
    // A death came first: its reader ends on its own (the proxy's end joins it).
    waitForExitWithLimit();
}

void RemotePluginHostProxy::waitForExitWithLimit() {
    if (!mChild)
        return;
    pauseForTest(this, PausePoint::BEFORE_EXIT_WAIT);
    writeLine(String("Waiting for plugin host process to exit"));
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(EXIT_TIMEOUT_MILLISECONDS);
    while (!childHasExited() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // A host that ignores the shutdown request goes the hard way.
    mChild->kill();
    int status = 0;
    {
        std::lock_guard<std::mutex> guard(mChildLock);
        status = mChild->waitForExit();
    }
    writeLine(describeExit(status));
}

String RemotePluginHostProxy::describeExit(int waitStatus) {
    // -1: nothing could be collected, reported as before.
    if (waitStatus != -1 && WIFSIGNALED(waitStatus)) {
        int const signal = WTERMSIG(waitStatus);
        char const* name = sigabbrev_np(signal);
        return String(StringBuilder("Plugin host process was killed by signal SIG") + (name != nullptr ? name : "?") +
                      " (" + signal + ")");
    }
    return String(StringBuilder("Plugin host process exited with code: ") + ((waitStatus >> 8) & 0xFF));
}

bool RemotePluginHostProxy::beforeDestruction() {
    if (mStarted) {
        mStarted = false;
        shutdown();
        mReaderThread->join();
    }
    return true;
}
