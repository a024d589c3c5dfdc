// The host program's side of one engine connection (action "host"): it opens the pipes the engine
// created ("main" both ways, "async-replies" towards the engine) and the engine's plug-in audio memory,
// reads the engine's requests on the "request-reader" thread and posts them to the plug-in host's main
// thread, writes replies (the ping's on "main", the others after their request id on "async-replies"),
// error messages and notification batches (id 0, instance id, count, the notifications), starts one
// audio thread per worker pipe as instances are created, and ends the process on the shutdown request
// (status 0), as soon as the engine goes away, or when a plug-in's audio call hangs (status 1).
//
// Threads: the main thread runs every request, writes every answer and batch (so the two output streams
// need no lock) and keeps the instance and thread counts; the reader reads "main" only; each audio thread
// its own worker pipe (RemotePluginAudioThread). The reader and shutdown meet through the reader's stop
// flag and its semaphore.
// Life: constructed by the action "host" (blocking until the engine has opened its pipe ends) -> serving
// -> shutting down -> the process ends (exitAtOnce). Never destroyed in normal operation.
#pragma once

#include "app/plugin-host/RemotePluginAudioThread.h"
#include "base/core/NamedPipe.h"
#include "base/core/Object.h"
#include "base/core/Semaphore.h"
#include "base/core/String.h"
#include "base/core/Thread.h"
#include "src/main/cpp/plugin/PluginHost.h"
#include "src/main/cpp/plugin/PluginHostRequests.h"

#include <atomic>
#include <memory>
#include <vector>

namespace plugin_host_program {

class RemotePluginHostProxyHandler;

// Reads requests from "main" and posts them to the host's main thread until the shutdown request.
class RemotePluginHostProxyHandlerThread : public base::core::Thread {
public:
    RemotePluginHostProxyHandlerThread(RemotePluginHostProxyHandler* handler, PluginHost* host,
                                       base::core::InputStream* input);
    void run() override;

    // Main thread, in the shutdown: the reader leaves its loop (and its wait for the shutdown).
    void stop();

private:
    friend class RemotePluginHostProxyHandler;

    // Not owned: both live to the end of the process.
    RemotePluginHostProxyHandler* mHandler;
    PluginHost* mHost;
    base::core::InputStream* mInput;
    std::atomic<bool> mStop{false};
    base::core::SemaphoreTemplate<sem_t*> mShutdownDone{0};
};

class RemotePluginHostProxyHandler : public PluginHostProxyHandler {
public:
    // The seconds the main thread has to run the shutdown request before the reader ends the process.
    static constexpr double SHUTDOWN_TIMEOUT_SECONDS = 2.0;

    // pipeBase: the command line's base name (the engine's process id, "-" and a counter). Registers this
    // handler with the host, opens the audio memory of `workers` slots and the pipes (blocking until the
    // engine has opened its ends), starts the request reader and the host's watch (with that long bound).
    // Throws IOException.
    RemotePluginHostProxyHandler(PluginHost* host, base::core::String const& pipeBase, int workers,
                                 int userCallBoundMilliseconds = PluginHostWatch::USER_CALL_TIMEOUT_MILLISECONDS);
    ~RemotePluginHostProxyHandler() override;

    // The resource name of one of this connection's pipes ("main", "async-replies", "worker<k>").
    static base::core::String getPipeName(base::core::String const& pipeBase, base::core::String const& leaf);

    void sendReply(PluginHostRequest* request, PluginHostReply* reply) override;
    void sendVoidReply(PluginHostRequest* request) override;
    void sendErrorMessage(PluginHostRequest* request, base::core::String const& message) override;
    void sendNotifications(PluginNotifications* notifications) override;
    // The orderly shutdown; ends the process with status 0.
    [[noreturn]] void shutdown() override;
    void aboutToCreatePluginInstance() override;
    void aboutToDestroyPluginInstance() override;
    // A worker's call did not leave within the main thread's bounded wait for it: the process ends with status
    // 1, as a crash would, and the engine finds its pipes ended. (The host's watch over every call ends the
    // process through exitAfterHungCall.)
    [[noreturn]] void workerCallHung() override;
    PluginAudioContext* createAudioContext(PluginInstance* instance, PluginIOState* ioState) override;

    // Writes "PluginHost: exiting with code " and the status, then ends the process at once.
    [[noreturn]] static void exit(int status);
    // The end of the host's watch after a hung call's line: "PluginHost: exiting with code 1" and status 1,
    // through write(2) and _exit alone (the plug-in may hold stdio's lock or the allocator's). Every line
    // written before is out already: each is flushed whole.
    [[noreturn]] static void exitAfterHungCall() noexcept;
    // "PluginHost: Client died: " and the reason, then exit(1).
    [[noreturn]] static void clientDied(base::core::String const& reason);

    int getStartedThreadCount() const noexcept { return mThreadsStarted; }
    int getLiveInstanceCount() const noexcept { return mLiveInstances; }

private:
    // The stream an answer to this request goes on.
    base::core::OutputStream* answerStream(PluginHostRequest const* request) const;

    base::core::SmartPtr<PluginHost> mHost;
    base::core::String mPipeBase;
    base::core::SmartPtr<base::core::NamedPipe> mMainPipe;
    base::core::SmartPtr<base::core::NamedPipe> mAsyncPipe;
    base::core::OutputStream* mMainOutput = nullptr;
    base::core::OutputStream* mAsyncOutput = nullptr;
    std::vector<base::core::SmartPtr<RemotePluginAudioThread>> mAudioThreads;
    int mThreadsStarted = 0;
    std::unique_ptr<RemotePluginHostProxyHandlerThread> mReader;
    int mWorkers;
    int mLiveInstances = 0;
};

} // namespace plugin_host_program
