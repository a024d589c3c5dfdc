// The host program's side of one engine connection: it reads the engine's requests from the "main" pipe
// and queues them for the plug-in host's main thread, writes replies, errors and notification batches
// back (synchronous replies on "main", the rest on "async-replies"), and starts one audio worker thread
// per worker pipe as instances are created, by the same count as the engine, so that both ends make
// worker k for the same create request.
//
// Threads: the "request-reader" thread reads "main"; replies and batches are written on the host's main
// thread; each "audio-<k+1>" thread serves worker pipe k. Life: one per host program run.
#pragma once

#include "base/core/NamedPipe.h"
#include "base/core/Object.h"
#include "base/core/String.h"
#include "base/core/Thread.h"
#include "src/main/cpp/plugin/PluginAudioContext.h"
#include "src/main/cpp/plugin/PluginHost.h"
#include "src/main/cpp/plugin/PluginHostRequests.h"

#include <atomic>
#include <vector>

namespace plugin_host_program {

// The host-side audio context of one instance: calls the instance as the in-process context does.
class RemotePluginAudioContext : public LocalPluginAudioContext {
public:
    using LocalPluginAudioContext::LocalPluginAudioContext;
};

// Serves worker pipe k: one command at a time (0 start, 1 stop, 2 process, 3 end; others skipped).
class RemotePluginAudioThread : public base::core::Thread {
public:
    RemotePluginAudioThread(PluginHost* host, base::core::String const& pipeBase, int index);
    void run() override;

private:
    void serve(base::core::InputStream* in, base::core::OutputStream* out);

    PluginHost* mHost;
    base::core::String mPipeName;
    int mIndex;
};

class RemotePluginHostProxyHandler : public PluginHostProxyHandler {
public:
    // pipeBase: "quenda/engine/plugin" + the base name of the command line.
    RemotePluginHostProxyHandler(PluginHost* host, base::core::String const& pipeBase, int audioWorkers);
    ~RemotePluginHostProxyHandler() override;

    // Opens "main" (both directions), then "async-replies" (to the engine), as the engine waits for them.
    void connect();
    // Starts the "request-reader" thread.
    void startReading();
    void joinReader();

    void sendReply(PluginHostRequest* request, PluginHostReply* reply) override;
    void sendVoidReply(PluginHostRequest* request) override;
    void sendErrorMessage(PluginHostRequest* request, base::core::String const& message) override;
    void sendNotifications(PluginNotifications* notifications) override;
    void shutdown() override;
    void aboutToCreatePluginInstance() override;
    void aboutToDestroyPluginInstance() override;
    PluginAudioContext* createAudioContext(PluginInstance* instance, PluginIOState* ioState) override;

    // The reader's step: false once it must stop (shutdown read, or the pipe failed).
    bool readRequest();
    bool isClientDead() const noexcept { return mClientDead.load(); }

private:
    class RequestReaderThread;

    // The stream an answer to this request goes on.
    base::core::OutputStream* answerStream(PluginHostRequest const* request) const;
    void clientDied(base::core::String const& message);

    PluginHost* mHost;
    base::core::String mPipeBase;
    int mAudioWorkers;
    base::core::SmartPtr<base::core::NamedPipe> mMain;
    base::core::SmartPtr<base::core::NamedPipe> mAsync;
    int mLiveInstances = 0;
    std::vector<base::core::SmartPtr<RemotePluginAudioThread>> mAudioThreads;
    std::atomic<bool> mClientDead{false};
    // Set when the shutdown request has run.
    std::atomic<bool> mHostStopped{false};
    base::core::SmartPtr<RequestReaderThread> mReader;
};

} // namespace plugin_host_program
