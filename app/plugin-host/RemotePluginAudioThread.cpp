#include "app/plugin-host/RemotePluginAudioThread.h"

#include "app/plugin-host/RemotePluginHostProxyHandler.h"
#include "base/core/Exception.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "base/core/TextEncoding.h"
#include "src/main/cpp/plugin/PluginAudioThreadContextManager.h"
#include "src/main/cpp/plugin/PluginInstance.h"

#include <dlfcn.h>

using base::core::IOException;
using base::core::String;
using base::core::StringBuilder;

namespace plugin_host_program {

namespace {

// The real-time test's probe, a library preloaded into this program as into the engine's, defines this hook
// to learn when an audio thread serves one of the engine's commands: phase 0 as it starts, 1 when it ends.
// No other run has it.
using CommandProbe = void (*)(int phase);
CommandProbe const gCommandProbe = reinterpret_cast<CommandProbe>(dlsym(RTLD_DEFAULT, "quenda_realtime_probe_task"));

class CommandScope {
public:
    CommandScope() noexcept {
        if (gCommandProbe != nullptr)
            gCommandProbe(0);
    }
    ~CommandScope() {
        if (gCommandProbe != nullptr)
            gCommandProbe(1);
    }
    CommandScope(CommandScope const&) = delete;
    CommandScope& operator=(CommandScope const&) = delete;
};

} // namespace

RemotePluginAudioThread::RemotePluginAudioThread(PluginHost* host, String const& pipeBase, int index)
    : Thread(String(StringBuilder("audio-") + (index + 1)), PRIORITY), mHost(host), mPipeBase(pipeBase), mIndex(index) {
}

void RemotePluginAudioThread::run() {
    FpuState fpu;
    fpu.set();
    try {
        try {
            mPipe = base::core::NamedPipe::connectToServer(
                RemotePluginHostProxyHandler::getPipeName(mPipeBase, String(StringBuilder("worker") + mIndex)),
                base::core::TextEncoding::getUTF8(), true, true);
        } catch (IOException const&) {
            mPipeOpened.release(1);
            throw;
        }
        mPipeOpened.release(1);
        mOutput.store(mPipe->getOutputStream());
        // Sequentially consistent with shutdown's stop flag and its load of the stream: either it sees the
        // stream and wakes the read, or this thread sees the flag before its first read.
        mInput.store(mPipe->getInputStream());
        base::core::InputStream* in = mInput.load();
        while (!mStop.load()) {
            int const command = in->readByte();
            // The wait for the command is not part of it; reading its fields and answering are.
            CommandScope const scope;
            switch (command) {
            case PluginAudioThreadProxy::START_PROCESSING:
                startProcessing();
                break;
            case PluginAudioThreadProxy::STOP_PROCESSING:
                stopProcessing();
                break;
            case PluginAudioThreadProxy::PROCESS:
                process();
                break;
            case PluginAudioThreadProxy::END:
                mStop.store(true, std::memory_order_release);
                break;
            default:
                break;
            }
        }
    } catch (IOException const& e) {
        // The end of stream that shutdown's wake gives is no lost connection.
        if (!mStop.load())
            base::core::getError()->writeLine(
                String(StringBuilder("Lost connection on audio thread: ") + e.getMessage()));
    }
    // This thread's streams are closed here, after its last answer's flush, never by another thread; the
    // pipe object itself stays until the thread object goes, since shutdown may still close the input.
    if (mPipe) {
        try {
            mPipe->getOutputStream()->close();
        } catch (IOException const&) {
            // Going anyway.
        }
        mPipe->getInputStream()->close();
    }
    fpu.restore();
}

bool RemotePluginAudioThread::waitUntilPipeOpened(double seconds) {
    return mPipeOpened.timedWait(seconds);
}

void RemotePluginAudioThread::readTarget(int32_t& slot, int32_t& instanceId) {
    base::core::InputStream* in = mInput.load(std::memory_order_relaxed);
    slot = in->readInt32();
    instanceId = in->readInt32();
}

namespace {

// One command's call (audio thread): the instance entered for it, so that the main thread's destroy or
// restart of the instance waits until the call is over, and its context bound to the command's slot; both
// given up at the end of the scope. The engine's words are not trusted to index anything: an instance that
// is gone or barred, or a slot beyond the shared memory, makes a call without a context, and the command
// has no effect.
class InstanceCall {
public:
    InstanceCall(PluginHost* host, int32_t slot, int32_t instanceId) noexcept {
        PluginAudioThreadContextManager const* memory = PluginAudioThreadContextManager::getInstance();
        if (slot < 0 || memory == nullptr || slot >= memory->getSlotCount())
            return;
        mInstance = host->enterPluginInstance(instanceId);
        if (mInstance == nullptr)
            return;
        mContext = mInstance->getAudioContext();
        if (mContext != nullptr)
            mContext->beginCallsFromAudioThread(slot);
    }
    ~InstanceCall() {
        if (mContext != nullptr)
            mContext->endCallsFromAudioThread();
        if (mInstance != nullptr)
            mInstance->leaveFromWorker();
    }
    InstanceCall(InstanceCall const&) = delete;
    InstanceCall& operator=(InstanceCall const&) = delete;

    PluginAudioContext* context() const noexcept { return mContext; }

private:
    PluginInstance* mInstance = nullptr;
    PluginAudioContext* mContext = nullptr;
};

} // namespace

void RemotePluginAudioThread::startProcessing() {
    int32_t slot = 0;
    int32_t instanceId = 0;
    readTarget(slot, instanceId);
    InstanceCall const call(mHost, slot, instanceId);
    if (PluginAudioContext* context = call.context())
        context->doStartProcessing();
}

void RemotePluginAudioThread::stopProcessing() {
    int32_t slot = 0;
    int32_t instanceId = 0;
    readTarget(slot, instanceId);
    InstanceCall const call(mHost, slot, instanceId);
    if (PluginAudioContext* context = call.context())
        context->doStopProcessing();
}

void RemotePluginAudioThread::process() {
    int32_t slot = 0;
    int32_t instanceId = 0;
    readTarget(slot, instanceId);
    base::core::InputStream* in = mInput.load(std::memory_order_relaxed);
    int32_t const frames = in->readInt32();
    bool const reset = in->readByte() != 0;
    bool const realtime = in->readByte() != 0;
    int32_t result = 0;
    {
        InstanceCall const call(mHost, slot, instanceId);
        PluginAudioContext* context = call.context();
        // More frames than the context's buffers hold would run the plug-in past the slot's channels.
        if (context != nullptr && frames >= 0 && frames <= context->getBufferLength())
            result = context->doProcessAudio(static_cast<unsigned>(frames), reset, realtime);
    }
    // The engine's audio thread waits for this word, also after a command that named nothing.
    base::core::OutputStream* out = mOutput.load(std::memory_order_relaxed);
    out->writeInt32(result);
    out->flush();
}

void RemotePluginAudioThread::shutdown() {
    mStop.store(true);
    // A worker waiting for a command wakes with end of stream (closing a pipe input is safe on any thread);
    // one between commands sees the flag. It closes its streams itself.
    if (base::core::InputStream* in = mInput.load()) {
        try {
            in->close();
        } catch (IOException const&) {
            // Going anyway.
        }
    }
    join();
}

} // namespace plugin_host_program
