// The audio side of the action "host": one RemotePluginAudioThread per engine audio worker that drives
// plug-ins of this process, each serving its worker pipe "worker<k>", and the audio context each instance
// gets here.
//
// Worker pipe commands (engine to host, little-endian): 0 start and 1 stop processing (engine thread
// index, instance id; no answer), 2 process (index, instance id, frames, reset flag, real-time flag;
// answered with the int32 result, flushed), 3 end (the thread ends). Any other byte is skipped. The audio
// and the events lie in the engine thread's slot of the shared plug-in audio memory, which the instance's
// context binds before each call. The worker enters the instance for the call (PluginHost::enterPluginInstance),
// so that a destroy or restart on the main thread waits until the call is over.
//
// Threads: "audio-<k+1>" at real-time priority 1 with denormals flushed, the only user of its pipe's
// streams, which it closes as it ends; shutdown sets the stop flag and closes the input only to wake a
// read that waits for a command. Life: started on the main thread by the start policy -> until the end
// command, a lost pipe or shutdown.
#pragma once

#include "base/core/NamedPipe.h"
#include "base/core/Semaphore.h"
#include "base/core/String.h"
#include "base/core/Thread.h"
#include "src/main/cpp/plugin/PluginAudioContext.h"
#include "src/main/cpp/plugin/PluginHost.h"
#include "src/main/cpp/plugin/RemotePluginHostProxy.h"

#include <atomic>
#include <cstdint>

namespace plugin_host_program {

// The host-side audio context of one instance: calls the instance on the calling (audio) thread, with
// the instance's audio-thread field set around each call.
class RemotePluginAudioContext : public LocalPluginAudioContext {
public:
    using LocalPluginAudioContext::LocalPluginAudioContext;
};

class RemotePluginAudioThread : public base::core::Thread {
public:
    // The worker pipe's commands, as the engine's end sends them.
    using Command = PluginAudioThreadProxy::Command;
    static constexpr ThreadPriority PRIORITY = 1;

    // pipeBase: the command line's base name; index k serves "worker<k>" as thread "audio-<k+1>".
    RemotePluginAudioThread(PluginHost* host, base::core::String const& pipeBase, int index);

    void run() override;
    // Main thread (the handler's shutdown): stops the loop, wakes a wait for a command and joins the thread.
    // (A worker still opening its pipe is not woken: it waits for the engine's end.)
    void shutdown();

    int getIndex() const noexcept { return mIndex; }
    // Main thread, after start: waits until this thread has opened its pipe or failed to, at most
    // `seconds`; false when it is still opening then.
    bool waitUntilPipeOpened(double seconds);

private:
    // Reads a command's engine thread index and instance id.
    void readTarget(int32_t& slot, int32_t& instanceId);
    void startProcessing();
    void stopProcessing();
    void process();

    // Not owned: the host lives to the end of the process.
    PluginHost* mHost;
    base::core::String mPipeBase;
    int mIndex;
    base::core::SmartPtr<base::core::NamedPipe> mPipe;
    std::atomic<base::core::InputStream*> mInput{nullptr};
    std::atomic<base::core::OutputStream*> mOutput{nullptr};
    std::atomic<bool> mStop{false};
    // Released once the pipe is open or its open failed.
    base::core::SemaphoreTemplate<sem_t*> mPipeOpened{0};
};

} // namespace plugin_host_program
