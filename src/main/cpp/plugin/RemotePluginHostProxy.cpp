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
#include <mutex>
#include <sys/wait.h>
#include <thread>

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

constexpr char const* COMMUNICATION_LOST = "Communication lost with plugin host process";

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
    if (mWorker < 0)
        mFailed = true;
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

void RemotePluginAudioContextProxy::doStartProcessing() {
    if (mWorker < 0 || !mProxy->getAudioThreadProxy(mWorker)->startProcessing(getCurrentThreadIndex(), mInstanceId))
        commandFailed(PluginAudioThreadProxy::START_PROCESSING);
}

int RemotePluginAudioContextProxy::doProcessAudio(unsigned frames, bool reset, bool realtime) {
    int32_t result = 0;
    if (mWorker < 0 || !mProxy->getAudioThreadProxy(mWorker)->processAudio(
                           getCurrentThreadIndex(), mInstanceId, static_cast<int32_t>(frames), reset, realtime, result))
        commandFailed(PluginAudioThreadProxy::PROCESS);
    return result;
}

void RemotePluginAudioContextProxy::doStopProcessing() {
    if (mWorker < 0 || !mProxy->getAudioThreadProxy(mWorker)->stopProcessing(getCurrentThreadIndex(), mInstanceId))
        commandFailed(PluginAudioThreadProxy::STOP_PROCESSING);
}

// ---- the proxy ----------------------------------------------------------------------------------------

class RemotePluginHostProxy::AsyncReplyThread : public base::core::Thread {
public:
    explicit AsyncReplyThread(RemotePluginHostProxy* proxy) : Thread(String("Plugin async reply"), 4), mProxy(proxy) {}

    void run() override {
        try {
            while (mProxy->readAsyncReply()) {
            }
        } catch (base::core::Exception const& e) {
            writeLine(String(StringBuilder("Plugin host async reply reader thread crashed") + e.getMessage()));
        } catch (...) {
            writeLine(String("Plugin host async reply reader thread crashed with unknown exception"));
        }
    }

private:
    // Not owned: the proxy owns the thread and joins it before it goes.
    RemotePluginHostProxy* mProxy;
};

String const& RemotePluginHostProxy::getPipePrefix() {
    return PIPE_PREFIX;
}

void RemotePluginHostProxy::setShouldDebug(bool debug) {
    shouldDebug.store(debug);
}

void RemotePluginHostProxy::setShouldTrace(bool trace) {
    shouldTrace.store(trace);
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

// The answer of a create whose worker pipe is awaited. The reply thread (or a death reported on any
// thread) hands it here; while the object-manager thread waits for the pipe it is kept, and it goes on
// to the load's handler once the wait is over, or becomes the load's failure when the host answered and
// never opened the pipe. Not kept, an answer goes on at once, as from the tables. The handler's calls
// come after this object's lock is let go.
class RemotePluginHostProxy::CreateAnswer : public PluginHostAsyncReplyHandler {
public:
    explicit CreateAnswer(PluginHostAsyncReplyHandler* handler) : mHandler(handler) {}

    void replyCanceled() override {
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
    SmartPtr<PluginHostReply> mReply;
    bool mFailed = false;
    String mError;
};

RemotePluginHostProxy::RemotePluginHostProxy() : mTables(new PluginHostAsyncReplyTables) {}

RemotePluginHostProxy::~RemotePluginHostProxy() {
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

    mBaseName = String(StringBuilder() + base::core::getProcessId() + "-" + pipeCounter.fetch_add(1));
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

    mReaderThread = new AsyncReplyThread(this);
    mReaderThread->start();
    mStarted = true;
}

SmartPtr<NamedPipe> RemotePluginHostProxy::waitForHost(NamedServerPipe* pipe, String const& name, bool fromHost,
                                                       bool toHost, bool bounded, CreateAnswer const* answer) {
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
            if (mChild->hasExited()) {
                abandoned = "Plugin host process exited before it connected to pipe ";
                break;
            }
            // The host opens a worker pipe before it answers its create: once answered, the open is a
            // matter of its thread's scheduling, or it is not coming.
            if (!answered && answer != nullptr && answer->isAnswered()) {
                answered = true;
                deadline = std::chrono::steady_clock::now() + limit;
            }
            if ((bounded || answered) && std::chrono::steady_clock::now() >= deadline) {
                abandoned = answered ? "Plugin host process answered without connecting to pipe "
                                     : "Plugin host process did not connect in time to pipe ";
                break;
            }
        }
    }
    if (abandoned != nullptr) {
        for (;;) {
            {
                std::lock_guard<std::mutex> guard(wait->lock);
                if (wait->finished)
                    break;
            }
            try {
                NamedPipe::connectToServer(name, base::core::TextEncoding::getUTF8(), fromHost, toHost);
            } catch (IOException const&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
    }
    helper.join();
    if (abandoned != nullptr && answered) {
        // The host lives on and its other instances with it; this load alone fails.
        writeLine(String(StringBuilder("Error creating plugin audio thread proxy: ") + abandoned + name));
        return nullptr;
    }
    if (abandoned != nullptr) {
        mChild->kill();
        // How the host ended (a collected child keeps its status), for the engine's log.
        if (mChild->hasExited())
            writeLine(describeExit(mChild->waitForExit()));
        throw IOException(String(StringBuilder(abandoned) + name));
    }
    if (!wait->connection)
        throw IOException(wait->error);
    return wait->connection;
}

int32_t RemotePluginHostProxy::createPluginInstance(PluginApiType api, String const& location, String const& pluginId,
                                                    String const& initialStatePath,
                                                    PluginHostAsyncReplyHandler* handler,
                                                    PluginNotificationsHandler* notificationsHandler) {
    // A death found here (the request, or the worker pipe) lets go of the provider's and the loads'
    // references; with no instance of this host loaded they were the last.
    SmartPtr<RemotePluginHostProxy> const self(this);
    // Counted as the host counts it, failed or not: the host keeps the create in its count, and the
    // engine sends no destroy for a load that failed.
    ++mLiveInstances;
    int const created = mCreatedWorkers.load(std::memory_order_acquire);
    SmartPtr<NamedServerPipe> workerPipe;
    String workerName;
    if (created < std::min(mLiveInstances, mAudioWorkerCount)) {
        workerName = getPipeName(String(StringBuilder("worker") + created));
        workerPipe = NamedServerPipe::create(workerName, true, true);
    }
    SmartPtr<CreateAnswer> const answer(workerPipe ? new CreateAnswer(handler) : nullptr);
    if (answer) {
        std::lock_guard<std::mutex> guard(mKeptCreateLock);
        mKeptCreate = answer;
    }
    // Whatever ends the wait, the answer goes on.
    struct Passing {
        RemotePluginHostProxy& proxy;
        ~Passing() {
            SmartPtr<CreateAnswer> kept;
            {
                std::lock_guard<std::mutex> guard(proxy.mKeptCreateLock);
                kept = std::move(proxy.mKeptCreate);
            }
            if (kept)
                kept->pass();
        }
    } const passing{*this};
    int32_t const instanceId = PluginHostProxy::createPluginInstance(
        api, location, pluginId, initialStatePath, answer ? answer.get() : handler, notificationsHandler);
    if (!workerPipe || isDead())
        return instanceId;
    writeLine(String(StringBuilder("Creating plugin audio thread proxy ") + created));
    SmartPtr<NamedPipe> connection;
    try {
        connection = waitForHost(workerPipe.get(), workerName, true, true, false, answer.get());
    } catch (IOException const& e) {
        pluginHostDied(String(StringBuilder("Error creating plugin audio thread proxy: ") + e.getMessage()), true);
        return instanceId;
    }
    if (!connection) {
        // The counts parted: the load fails, and an instance the host made for it goes.
        String const message(StringBuilder("Plugin host process answered without connecting to pipe ") + workerName);
        if (answer->fail(message))
            destroyPluginInstance(instanceId);
        return instanceId;
    }
    mAudioThreads[static_cast<size_t>(created)] =
        new PluginAudioThreadProxy(workerPipe.get(), created, connection.get());
    mCreatedWorkers.store(created + 1, std::memory_order_release);
    return instanceId;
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
    // A death is no answer to keep: what a create's answer kept goes on first, the death's failure after it.
    SmartPtr<CreateAnswer> kept;
    {
        std::lock_guard<std::mutex> guard(mKeptCreateLock);
        kept = mKeptCreate;
    }
    if (kept)
        kept->pass();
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
    if (mManager != nullptr)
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
        if (isDead())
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
    int32_t expected = 0;
    if (mDead.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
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
    waitForExitWithLimit();
}

void RemotePluginHostProxy::waitForExitWithLimit() {
    if (!mChild)
        return;
    writeLine(String("Waiting for plugin host process to exit"));
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(EXIT_TIMEOUT_MILLISECONDS);
    while (!mChild->hasExited() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // A host that ignores the shutdown request goes the hard way.
    mChild->kill();
    int const status = mChild->waitForExit();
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
