// The engine's end of a plug-in host process: it starts the process, speaks the plug-in host protocol with
// it over the "main" and "async-replies" named pipes, makes one worker pipe per audio worker as instances
// are created (the pipes: at getPipeName), and declares the process dead once when a pipe fails; a failed
// worker command on an audio thread only marks the failure and kills the process (no allocation, no lock).
// Threads: requests go out from the object-manager thread, which never waits on the host: the "Plugin
// worker pipes" thread awaits the worker pipes in the creates' order and puts each worker in place before
// a load's answer goes on. A load is answered once, and only with a worker in place that can serve it (at
// WorkerWait). "Plugin async reply" is the only reader of "async-replies" and calls the handlers on itself;
// audio threads claim workers lock-free and write commands of at most 15 bytes, silence while no worker is
// in place. A death is told to the manager once, with the thread it was found on.
// Life: create() -> running -> dead (death or shutdown). shutdown (beforeDestruction's for a started proxy)
// stops the worker-pipe wait and joins its thread before the host is asked to exit; a host's last release
// hands that end to the "Plugin host end" thread (shutdownElsewhere), which holds the proxy until the host
// has exited or been killed.
#pragma once

#include "base/core/NamedPipe.h"
#include "base/core/Object.h"
#include "base/core/Process.h"
#include "base/core/String.h"
#include "base/core/Thread.h"
#include "src/main/cpp/io/IoDevice.h"
#include "src/main/cpp/plugin/PluginAudioContext.h"
#include "src/main/cpp/plugin/PluginHostAsyncReplies.h"
#include "src/main/cpp/plugin/PluginHostProxy.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class RemotePluginHostProxy;

// Told when a proxy's process is gone; the proxy's way to the object-manager thread.
class RemotePluginHostProxyManager : public base::core::Object {
public:
    virtual void pluginHostProxyDied(RemotePluginHostProxy* proxy, base::core::String const& message,
                                     bool onObjectManagerThread) = 0;
    // Any thread: `function` runs later on the object-manager thread. Without one it is dropped here.
    virtual void postToObjectManagerThread(std::function<void()>&& /*function*/) {}
};

// The engine end of worker pipe k: one command at a time, little-endian, flushed once per command.
class PluginAudioThreadProxy : public base::core::Object {
public:
    enum Command : uint8_t {
        START_PROCESSING = 0,
        STOP_PROCESSING = 1,
        PROCESS = 2,
        END = 3,
    };

    // `connection` is the pipe's connection once the host's worker thread has opened it.
    PluginAudioThreadProxy(base::core::NamedServerPipe* pipe, int index, base::core::NamedPipe* connection);

    // Audio thread: false when the pipe fails. Each command is one write of its bytes, past the
    // streams, so that a broken pipe costs neither an exception nor a message there.
    bool startProcessing(int32_t slot, int32_t instanceId) noexcept;
    bool stopProcessing(int32_t slot, int32_t instanceId) noexcept;
    // `result` is the host's answer.
    bool processAudio(int32_t slot, int32_t instanceId, int32_t frames, bool reset, bool realtime,
                      int32_t& result) noexcept;
    // Sends command 3 and lets the pipe go; a failure is a line on standard error.
    void shutdown();

    int getIndex() const noexcept { return mIndex; }
    // The last failed command's cause: whether it failed reading the answer, and the system's error
    // number (0 for the end of the stream). Read by the audio thread that holds the worker.
    bool lastFailureWasRead() const noexcept { return mFailedReading; }
    int lastFailureError() const noexcept { return mFailedError; }

private:
    bool failed(bool reading, int error) noexcept;
    bool sendCommand(Command command, int32_t slot, int32_t instanceId, int32_t frames, bool reset,
                     bool realtime) noexcept;

    base::core::SmartPtr<base::core::NamedServerPipe> mPipe;
    int mIndex;
    base::core::SmartPtr<base::core::NamedPipe> mConnection;
    base::core::NamedPipeInputStream* mInput;
    base::core::NamedPipeOutputStream* mOutput;
    bool mFailedReading = false;
    int mFailedError = 0;
};

// The engine-side audio context of an instance in a host process: its calls become worker commands on
// the worker claimed for the calls of one bracket.
class RemotePluginAudioContextProxy : public PluginAudioContext {
public:
    RemotePluginAudioContextProxy(RemotePluginHostProxy* proxy, int32_t instanceId, PluginIOState const* ioState);

    // Claims a worker; none once the host is dead, and the calls of the bracket then fail. With no worker in
    // place and the host alive, the bracket's calls do not reach the host: a process call outputs silence,
    // and a start is made with the first worker claimed.
    void beginCallsFromAudioThread(int threadIndex) override;
    // Releases the worker whatever happens.
    void endCallsFromAudioThread() override;
    void doStartProcessing() override;
    int doProcessAudio(unsigned frames, bool reset, bool realtime) override;
    void doStopProcessing() override;

    int getWorkerIndex() const noexcept { return mWorker; }

    bool hasFailed() const noexcept override { return mFailed; }

private:
    // A failed command: the host proxy marks it (and ends the process), the worker is let go and the
    // context fails from then on. Nothing here allocates or locks.
    void commandFailed(PluginAudioThreadProxy::Command command) noexcept;
    void releaseWorker() noexcept;
    bool hasNoWorkerInPlace() const noexcept;

    base::core::SmartPtr<RemotePluginHostProxy> mProxy;
    int32_t mInstanceId;
    int mWorker = -1;
    bool mFailed = false;
    // A start asked for in a bracket without a worker, not yet sent.
    bool mStartOwed = false;
};

class RemotePluginHostProxy : public PluginHostProxy {
public:
    // The pipes' resource names begin with this (the base name follows without a separator).
    static base::core::String const& getPipePrefix();
    // How long the host may take to open "main" and "async-replies", and to exit after the shutdown
    // request.
    static constexpr int CONNECT_TIMEOUT_MILLISECONDS = 10000;
    static constexpr int EXIT_TIMEOUT_MILLISECONDS = 5000;

    static base::core::SmartPtr<RemotePluginHostProxy>
    create(RemotePluginHostProxyManager* manager, base::core::String const& executable, base::core::String const& key,
           int sampleRate, int blockSize, bool dpiAware, engine::IoDevice::IoDeviceType deviceType,
           base::core::String const& deviceId, base::core::String const& deviceName);

    RemotePluginHostProxy();
    ~RemotePluginHostProxy() override;

    // Starts the process and waits until it has opened "main" and "async-replies". Throws IOException.
    void init(RemotePluginHostProxyManager* manager, base::core::String const& executable,
              base::core::String const& key, int sampleRate, int blockSize, bool dpiAware,
              engine::IoDevice::IoDeviceType deviceType, base::core::String const& deviceId,
              base::core::String const& deviceName);

    // The process-wide switches of the host's last argument ("debug-trace", "trace" or "debug").
    static void setShouldDebug(bool debug);
    static void setShouldTrace(bool trace);
    // The line that reports the end of a host process from its waitpid status word: its exit code, or
    // the signal that killed it by name and number (a killed process has no exit code).
    static base::core::String describeExit(int waitStatus);
    // The command line of a host process (without the executable's search) and its environment: null
    // when the child inherits the engine's unchanged.
    static std::vector<base::core::String>
    buildCommandLine(base::core::String const& executable, base::core::String const& key, int sampleRate, int blockSize,
                     base::core::String const& baseName, int workers, bool dpiAware,
                     engine::IoDevice::IoDeviceType deviceType, base::core::String const& deviceId,
                     base::core::String const& deviceName);
    static std::unique_ptr<base::core::Environment> buildEnvironment();

    int32_t createPluginInstance(PluginApiType api, base::core::String const& location,
                                 base::core::String const& pluginId, base::core::String const& initialStatePath,
                                 PluginHostAsyncReplyHandler* handler,
                                 PluginNotificationsHandler* notificationsHandler) override;
    void destroyPluginInstance(int32_t instanceId) override;
    void unloadPlugin(int32_t instanceId, PluginHostAsyncReplyHandler* handler) override;
    void cancelAsyncReplies(int32_t instanceId) override;
    // A RemotePluginAudioContextProxy for the instance (the caller holds the result).
    base::core::SmartPtr<PluginAudioContext> createClientAudioContext(int32_t instanceId, PluginIOState* ioState);
    // beginShutdown, then finishShutdown, on the calling thread.
    void shutdown() override;
    // Object-manager thread: the end without a wait there. The proxy stops serving here and is held by the
    // "Plugin host end" thread until finishShutdown has run there.
    void shutdownElsewhere();
    // Waits until every end handed off by shutdownElsewhere has finished, and joins that thread (the engine's
    // end, the application's close).
    static void waitForEndsElsewhere();
    base::core::SmartPtr<PluginHostReply> sendRequest(PluginHostRequest* request,
                                                      PluginHostAsyncReplyHandler* handler) override;
    bool beforeDestruction() override;

    // Audio thread: claims a free worker (compare-and-swap), spinning while all are busy; -1 once the
    // proxy is dead, or while no worker is in place.
    int getNextFreeRemoteAudioThreadIndex() noexcept;
    PluginAudioThreadProxy* getAudioThreadProxy(int index) const noexcept;
    void finishedProcessingAudio(int index) noexcept;
    // Audio thread: a worker command failed while the proxy was alive. The first failure is kept and the
    // process is killed, so that the reader finds its pipe ended and reports the death with
    // workerFailureMessage(); nothing is allocated or locked. `error` is the system's error number, 0
    // for the end of the stream.
    void workerCommandFailed(PluginAudioThreadProxy::Command command, int slot, int worker, bool reading,
                             int error) noexcept;
    // The text of the first worker failure ("Could not process audio on client audio thread " ... with
    // the slot, the worker and the failure's message); empty when none was marked.
    base::core::String workerFailureMessage() const;

    // The reader thread's step; false ends it.
    bool readAsyncReply();
    // Any thread: reports the death to every pending request, then, once, tells the manager and kills
    // the process. On the object-manager thread the manager's and its users' references may be the last
    // ones: the proxy keeps itself for the call.
    void pluginHostDied(base::core::String const& message, bool onObjectManagerThread);
    void notifyAsyncReplyHandlersOfDeath(base::core::String const& message);

    bool isDead() const noexcept { return mDead.load(std::memory_order_acquire) != 0; }
    // Never the same for two proxies of one engine process (the counter of the pipes' base name), so that
    // a death reported after the proxy went names it without a reference to it.
    int32_t getSerial() const noexcept { return mSerial; }

    // Tests only: a pause at a point of the end, to show a race with another thread.
    enum class PausePoint {
        // The thread that shuts the proxy down, before it marks the proxy dead.
        BEFORE_SHUTDOWN,
        // The thread that found the death, after marking the proxy dead and before telling the manager.
        BEFORE_DEATH_IS_TOLD,
        // The thread that waits for the host's exit, before it does.
        BEFORE_EXIT_WAIT,
        // The worker-pipe thread, with a worker connected, before it puts that worker in place.
        BEFORE_WORKER_IN_PLACE,
    };
    using TestPause = void (*)(RemotePluginHostProxy* proxy, PausePoint point);
    static void setTestPause(TestPause pause) noexcept;
    base::core::String const& getBaseName() const noexcept { return mBaseName; }
    int getSampleRate() const noexcept { return mSampleRate; }
    int getBlockSize() const noexcept { return mBlockSize; }
    int getAudioWorkerCount() const noexcept { return mAudioWorkerCount; }
    // Object-manager thread: the worker pipes made for the creates sent, those still awaited included.
    int getCreatedAudioThreadCount() const noexcept { return mPlannedWorkers; }
    int32_t getProcessId() const noexcept { return mChild ? mChild->getProcessId() : 0; }
    PluginHostAsyncReplyTables& getAsyncReplyTables() noexcept { return *mTables; }

private:
    class StepThread;
    class CreateAnswer;
    class ObjectManagerLink;
    // A create's worker pipe, for the worker-pipe thread to wait for; without a pipe (index -1), a create
    // that a worker in place is to serve. A create that needs no pipe of its own (more live instances than
    // workers) is kept behind the earlier creates' waits and fails when they end with no worker in place; a
    // wait that ends without its worker fails its own load; a death lets the kept answers go on first, then
    // fails what is pending.
    struct WorkerWait {
        int index = 0;
        base::core::String name;
        base::core::SmartPtr<base::core::NamedServerPipe> pipe;
        base::core::SmartPtr<CreateAnswer> answer;
    };

    // Pipes: the engine is the server of every pipe, under the resource name "quenda/engine/plugin" + the
    // base name ("<engine pid>-<n>", n counting the host processes of this engine from 1) + "/" + the pipe
    // name ("main", "async-replies", "worker<k>"). Every wait for the host to open a pipe watches the child
    // and gives up with an IOException (and SIGKILL) when it exits; "main" and "async-replies" also when the
    // host does not open them in time. A worker pipe has no time limit of its own: the host opens worker k
    // only when it begins create k, after every earlier create, however long those plug-ins take to load,
    // and answers that create only after the open. Both ends count the creates less the destroying requests
    // sent, so that they make worker k for the same create; should the counts ever part, a create answered
    // with its worker pipe still unopened fails its load and keeps the host.
    // The resource name of one of this host's pipes.
    base::core::String getPipeName(base::core::String const& pipe) const;
    // Waits for the host to open the pipe, watching the child (see the file's comment); `bounded`: at
    // most CONNECT_TIMEOUT_MILLISECONDS, else until the host opens it or has ended. With `answer` (a
    // worker pipe's create): null, the host kept, when the create was answered and the pipe stayed
    // unopened for CONNECT_TIMEOUT_MILLISECONDS after that, or when shutdown stops the worker waits
    // (`*stopped` is then true).
    base::core::SmartPtr<base::core::NamedPipe> waitForHost(base::core::NamedServerPipe* pipe,
                                                            base::core::String const& name, bool fromHost, bool toHost,
                                                            bool bounded, CreateAnswer const* answer = nullptr,
                                                            bool* stopped = nullptr);
    // Lets the server's opens of the pipe's ends return once the host will not open them: until
    // `returned`, each end the server may still wait for is opened here.
    static void endServerOpens(base::core::String const& name, bool fromHost, bool toHost,
                               std::function<bool()> const& returned);
    // The host has ended, or is late for a pipe: it is killed, how it ended goes to the log, and
    // IOException `why` + `name` is raised.
    [[noreturn]] void giveUpOnHost(char const* why, base::core::String const& name);
    bool childHasExited();
    void waitForExitWithLimit();
    // The worker-pipe thread's step: the next queued wait, until shutdown stops the waits and none is left.
    bool awaitNextWorker();
    void awaitWorker(WorkerWait const& wait);
    // A create without a pipe of its own: passed with a worker in place, else failed once answered.
    void awaitServingWorker(WorkerWait const& wait);
    // The wait is over: the kept answer goes on, then is forgotten.
    void passKeptCreate(CreateAnswer* answer);
    // The wait ended without a worker: the load fails with `message`, and the object-manager thread is told.
    void failKeptCreate(WorkerWait const& wait, base::core::String const& message);
    // Object-manager thread, posted by the worker-pipe thread: the create of worker `index` (-1: a create
    // without a pipe of its own) was answered with no worker to serve it. An instance the host made for it
    // goes, unless its load was let go meanwhile (its device then destroys it), and the next create makes
    // that worker again, as the host did not.
    void createAnsweredWithoutItsPipe(int index, CreateAnswer* answer, bool madeAnInstance);
    // Forgets the kept answer; true when it was still kept.
    bool forgetKeptCreate(CreateAnswer const* answer);
    // Object-manager thread: ends the wait still pending and joins the worker-pipe thread.
    void stopWorkerWaits();
    // The end's first step, on the object-manager thread: what the worker-pipe thread posts no longer reaches
    // the proxy, a death found from now on is not reported, and the pending worker-pipe wait is told to stop.
    // True when the proxy was alive (this call marked it dead).
    bool beginShutdown();
    // The end's second step, on any one thread: the worker-pipe thread joined, the host asked to exit when
    // `alive`, waited for at most EXIT_TIMEOUT_MILLISECONDS and then killed, the reply reader joined.
    void finishShutdown(bool alive);

    // Held: a death may be reported from the reply reader or the worker-pipe thread after the provider that
    // made the manager has gone.
    base::core::SmartPtr<RemotePluginHostProxyManager> mManager;
    int32_t mSerial = 0;
    int mSampleRate = 0;
    int mBlockSize = 0;
    int mAudioWorkerCount = 0;
    std::vector<base::core::SmartPtr<PluginAudioThreadProxy>> mAudioThreads;
    std::unique_ptr<std::atomic<int32_t>[]> mWorkerInUse;
    // The workers in place (written by the worker-pipe thread, read by the audio threads).
    std::atomic<int> mCreatedWorkers{0};
    // Object-manager thread: the worker pipes made, connected or awaited (the host's count of the workers
    // it starts, while the two counts agree).
    int mPlannedWorkers = 0;
    int mLiveInstances = 0;
    base::core::SmartPtr<base::core::ChildProcess> mChild;
    // Collecting the child (hasExited, waitForExit) is for one thread at a time.
    std::mutex mChildLock;
    std::atomic<int32_t> mDead{0};
    // The first failed worker command: 0 none, 1 being written, 2 written.
    std::atomic<int32_t> mWorkerFailure{0};
    int mFailedCommand = 0;
    int mFailedSlot = -1;
    int mFailedWorker = -1;
    bool mFailedReading = false;
    int mFailedError = 0;
    bool mStarted = false;
    base::core::SmartPtr<base::core::NamedServerPipe> mMainPipe;
    base::core::SmartPtr<base::core::NamedServerPipe> mAsyncPipe;
    base::core::SmartPtr<base::core::NamedPipe> mMainConnection;
    base::core::SmartPtr<base::core::NamedPipe> mAsyncConnection;
    base::core::OutputStream* mMainOutput = nullptr;
    base::core::InputStream* mMainInput = nullptr;
    base::core::InputStream* mAsyncInput = nullptr;
    base::core::String mBaseName;
    base::core::SmartPtr<PluginHostAsyncReplyTables> mTables;
    base::core::SmartPtr<StepThread> mReaderThread;
    // The answers of the creates whose worker pipe, or a worker to serve them, is awaited, kept until the
    // wait is over (one answered with no worker until the object-manager thread has dealt with it); a death
    // lets them go on first. And the waits the worker-pipe thread has still to take, in the creates' order.
    std::mutex mWorkerWaitsLock;
    std::condition_variable mWorkerWaitsChanged;
    std::vector<base::core::SmartPtr<CreateAnswer>> mKeptCreates;
    std::deque<WorkerWait> mWorkerWaits;
    std::atomic<bool> mStopWorkerWaits{false};
    base::core::SmartPtr<StepThread> mWorkerPipeThread;
    // What the worker-pipe thread posts reaches the proxy through this, which shutdown clears.
    base::core::SmartPtr<ObjectManagerLink> mLink;
};
