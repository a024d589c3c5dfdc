#include "app/plugin-host/RemotePluginHostProxyHandler.h"

#include "base/core/Exception.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "base/core/TextEncoding.h"
#include "src/main/cpp/plugin/PluginHostReplies.h"
#include "src/main/cpp/plugin/PluginNotifications.h"

#include <chrono>
#include <cstdlib>
#include <thread>

using base::core::IOException;
using base::core::SmartPtr;
using base::core::String;
using base::core::StringBuilder;

namespace plugin_host_program {

namespace {

void writeLine(String const& line) {
    base::core::getOut()->writeLine(line);
}

} // namespace

// ---- audio workers ------------------------------------------------------------------------------------

RemotePluginAudioThread::RemotePluginAudioThread(PluginHost* host, String const& pipeBase, int index)
    : Thread(String(StringBuilder("audio-") + (index + 1)), 0), mHost(host),
      mPipeName(String(StringBuilder(pipeBase) + "/worker" + index)), mIndex(index) {}

void RemotePluginAudioThread::run() {
    try {
        SmartPtr<base::core::NamedPipe> pipe =
            base::core::NamedPipe::connectToServer(mPipeName, base::core::TextEncoding::getUTF8(), true, true);
        serve(pipe->getInputStream(), pipe->getOutputStream());
    } catch (IOException const& e) {
        base::core::getError()->writeLine(String(StringBuilder("Lost connection on audio thread: ") + e.getMessage()));
    }
}

void RemotePluginAudioThread::serve(base::core::InputStream* in, base::core::OutputStream* out) {
    for (;;) {
        uint8_t const command = in->readByte();
        if (command == 3)
            return;
        if (command > 2)
            continue;
        int32_t const slot = in->readInt32();
        int32_t const instanceId = in->readInt32();
        int32_t frames = 0;
        bool reset = false;
        bool realtime = false;
        if (command == 2) {
            frames = in->readInt32();
            reset = in->readBool();
            realtime = in->readBool();
        }
        int32_t result = 0;
        PluginInstance* instance = mHost->getPluginInstance(instanceId);
        PluginAudioContext* context = instance != nullptr ? instance->getAudioContext() : nullptr;
        if (context != nullptr) {
            context->beginCallsFromAudioThread(slot);
            if (command == 0)
                context->doStartProcessing();
            else if (command == 1)
                context->doStopProcessing();
            else
                result = context->doProcessAudio(static_cast<unsigned>(frames), reset, realtime);
            context->endCallsFromAudioThread();
        }
        if (command == 2) {
            // The engine blocks on this answer: it comes also for an instance that is gone.
            out->writeInt32(result);
            out->flush();
        }
    }
}

// ---- the connection -----------------------------------------------------------------------------------

class RemotePluginHostProxyHandler::RequestReaderThread : public base::core::Thread {
public:
    explicit RequestReaderThread(RemotePluginHostProxyHandler* handler)
        : Thread(String("request-reader"), 4), mHandler(handler) {}
    void run() override {
        while (mHandler->readRequest()) {
        }
        writeLine(String("PluginHost: Request reader thread finished"));
    }

private:
    // Not owned: the handler joins this thread before it goes.
    RemotePluginHostProxyHandler* mHandler;
};

RemotePluginHostProxyHandler::RemotePluginHostProxyHandler(PluginHost* host, String const& pipeBase, int audioWorkers)
    : mHost(host), mPipeBase(pipeBase), mAudioWorkers(audioWorkers) {}

RemotePluginHostProxyHandler::~RemotePluginHostProxyHandler() {
    joinReader();
    // Each ends with its end command or when the engine's end of its pipe goes.
    for (auto const& thread : mAudioThreads)
        thread->join();
}

void RemotePluginHostProxyHandler::connect() {
    auto const* encoding = base::core::TextEncoding::getUTF8();
    mMain = base::core::NamedPipe::connectToServer(String(StringBuilder(mPipeBase) + "/main"), encoding, true, true);
    mAsync = base::core::NamedPipe::connectToServer(String(StringBuilder(mPipeBase) + "/async-replies"), encoding, true,
                                                    false);
}

void RemotePluginHostProxyHandler::startReading() {
    mReader = new RequestReaderThread(this);
    mReader->start();
}

void RemotePluginHostProxyHandler::joinReader() {
    if (mReader)
        mReader->join();
}

bool RemotePluginHostProxyHandler::readRequest() {
    SmartPtr<PluginHostRequest> request;
    try {
        request = readPluginHostRequest(this, mMain->getInputStream());
    } catch (IOException const& e) {
        clientDied(e.getMessage());
        return false;
    }
    if (mHost->isTracing())
        writeLine(String(StringBuilder("PluginHost: >>>> ") + request->asString()));
    bool const isShutdown = request->getType() == PluginHostRequest::SHUTDOWN;
    // The host runs it on its main thread (but for a context menu's items, which a waiting call takes).
    mHost->postToHost(request);
    if (!isShutdown)
        return true;
    // The host loop ends once the shutdown request has run; one that hangs is left behind.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (PluginHost::getInstance() != nullptr && !mHostStopped.load()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            base::core::getError()->writeLine(
                String("PluginHost: Did not shutdown cleanly within 2 seconds - exiting..."));
            std::_Exit(1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

base::core::OutputStream* RemotePluginHostProxyHandler::answerStream(PluginHostRequest const* request) const {
    return request->hasAsyncReply() ? mAsync->getOutputStream() : mMain->getOutputStream();
}

void RemotePluginHostProxyHandler::sendReply(PluginHostRequest* request, PluginHostReply* reply) {
    if (mClientDead.load())
        return;
    try {
        writePluginHostReply(answerStream(request), request, reply);
    } catch (IOException const& e) {
        clientDied(String(StringBuilder("Could not send reply to client: ") + e.getMessage()));
    }
}

void RemotePluginHostProxyHandler::sendVoidReply(PluginHostRequest* request) {
    if (mClientDead.load())
        return;
    try {
        writePluginHostVoidReply(answerStream(request), request);
    } catch (IOException const& e) {
        clientDied(String(StringBuilder("Could not send void reply to client: ") + e.getMessage()));
    }
}

void RemotePluginHostProxyHandler::sendErrorMessage(PluginHostRequest* request, String const& message) {
    writeLine(String(StringBuilder("PluginHost: Sending error message: ") + message));
    if (mClientDead.load())
        return;
    try {
        writePluginHostErrorMessage(answerStream(request), request, message);
    } catch (IOException const& e) {
        clientDied(String(StringBuilder("Could not send error message to client: ") + e.getMessage()));
    }
}

void RemotePluginHostProxyHandler::sendNotifications(PluginNotifications* notifications) {
    if (mClientDead.load())
        return;
    if (mHost->isTracing())
        writeLine(String(StringBuilder("PluginHost: <<<< ") + notifications->asString()));
    try {
        writePluginNotificationsBatch(mAsync->getOutputStream(), notifications);
    } catch (IOException const& e) {
        clientDied(String(StringBuilder("Could not send reply to client: ") + e.getMessage()));
    }
}

void RemotePluginHostProxyHandler::shutdown() {
    mHostStopped.store(true);
    mHost->shutdown();
}

void RemotePluginHostProxyHandler::clientDied(String const& message) {
    if (mClientDead.exchange(true))
        return;
    writeLine(String(StringBuilder("PluginHost: Client died: ") + message));
    mHost->shutdown();
}

void RemotePluginHostProxyHandler::aboutToCreatePluginInstance() {
    ++mLiveInstances;
    int const started = static_cast<int>(mAudioThreads.size());
    if (started < std::min(mLiveInstances, mAudioWorkers)) {
        writeLine(String(StringBuilder("PluginHost: Starting new audio thread for processing plugin ") + started));
        SmartPtr<RemotePluginAudioThread> thread(new RemotePluginAudioThread(mHost, mPipeBase, started));
        thread->start();
        mAudioThreads.push_back(thread);
    }
}

void RemotePluginHostProxyHandler::aboutToDestroyPluginInstance() {
    --mLiveInstances;
}

PluginAudioContext* RemotePluginHostProxyHandler::createAudioContext(PluginInstance* instance, PluginIOState* ioState) {
    return new RemotePluginAudioContext(instance, mHost->getBlockSize(), ioState);
}

} // namespace plugin_host_program
