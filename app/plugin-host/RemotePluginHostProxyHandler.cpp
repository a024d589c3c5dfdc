#include "app/plugin-host/RemotePluginHostProxyHandler.h"

#include "app/plugin-host/PluginHostEntry.h"
#include "base/core/Exception.h"
#include "base/core/SignalSafeWrite.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "base/core/TextEncoding.h"
#include "base/core/Time.h"
#include "src/main/cpp/plugin/PluginAudioThreadContextManager.h"
#include "src/main/cpp/plugin/PluginHostReplies.h"
#include "src/main/cpp/plugin/PluginNotifications.h"
#include "src/main/cpp/plugin/RemotePluginHostProxy.h"

#include <algorithm>
#include <unistd.h>

using base::core::IOException;
using base::core::SmartPtr;
using base::core::String;
using base::core::StringBuilder;

namespace plugin_host_program {

namespace {

void writeLine(String const& line) {
    base::core::getOut()->writeLine(line);
}

template <typename Stream>
void closeIgnoringErrors(Stream* stream) {
    if (stream == nullptr)
        return;
    try {
        stream->close();
    } catch (IOException const&) {
        // The process is going anyway.
    }
}

} // namespace

// ---- the request reader -------------------------------------------------------------------------------

RemotePluginHostProxyHandlerThread::RemotePluginHostProxyHandlerThread(RemotePluginHostProxyHandler* handler,
                                                                       PluginHost* host, base::core::InputStream* input)
    : Thread(String("request-reader"), 4), mHandler(handler), mHost(host), mInput(input) {}

void RemotePluginHostProxyHandlerThread::run() {
    while (!mStop.load(std::memory_order_acquire)) {
        SmartPtr<PluginHostRequest> request;
        try {
            request = readPluginHostRequest(mHandler, mInput);
            if (mHost->isTracing())
                writeLine(String(StringBuilder("PluginHost: >>>> ") + request->asString()));
            bool const isShutdown = request->getType() == PluginHostRequest::SHUTDOWN;
            mHost->postToHost(request);
            if (isShutdown) {
                // The last request read: what follows it stays in the pipe.
                mStop.store(true, std::memory_order_release);
                int64_t const deadline =
                    (base::core::currentTimeMillis() +
                     static_cast<int64_t>(RemotePluginHostProxyHandler::SHUTDOWN_TIMEOUT_SECONDS * 1000)) *
                    1000000;
                if (!mShutdownDone.timedWaitUntil(deadline)) {
                    base::core::getError()->writeLine(
                        String("PluginHost: Did not shutdown cleanly within 2 seconds - exiting..."));
                    RemotePluginHostProxyHandler::exit(1);
                }
            }
        } catch (IOException const& e) {
            RemotePluginHostProxyHandler::clientDied(
                String(StringBuilder("Error reading requests: ") + e.getMessage()));
        }
    }
    writeLine(String("PluginHost: Request reader thread finished"));
}

void RemotePluginHostProxyHandlerThread::stop() {
    mStop.store(true, std::memory_order_release);
    mShutdownDone.release(1);
}

// ---- the connection -----------------------------------------------------------------------------------

String RemotePluginHostProxyHandler::getPipeName(String const& pipeBase, String const& leaf) {
    return String(StringBuilder(RemotePluginHostProxy::getPipePrefix()) + pipeBase + "/" + leaf);
}

RemotePluginHostProxyHandler::RemotePluginHostProxyHandler(PluginHost* host, String const& pipeBase, int workers,
                                                           int userCallBoundMilliseconds)
    : mHost(host), mPipeBase(pipeBase), mWorkers(workers) {
    host->setPluginHostProxyHandler(this);
    PluginAudioThreadContextManager::init(workers, false);
    auto const* encoding = base::core::TextEncoding::getUTF8();
    // The engine's end to us first, then ours to it: each open waits for the engine's.
    mMainPipe = base::core::NamedPipe::connectToServer(getPipeName(pipeBase, String("main")), encoding, true, true);
    mMainOutput = mMainPipe->getOutputStream();
    mAsyncPipe =
        base::core::NamedPipe::connectToServer(getPipeName(pipeBase, String("async-replies")), encoding, true, false);
    mAsyncOutput = mAsyncPipe->getOutputStream();
    mReader = std::make_unique<RemotePluginHostProxyHandlerThread>(this, host, mMainPipe->getInputStream());
    mReader->start();
    mAudioThreads.resize(static_cast<size_t>(std::max(workers, 0)));
    // A plug-in call that never returns, on the main thread or a worker, ends the process as a crash would.
    host->startWatch([] { exitAfterHungCall(); }, userCallBoundMilliseconds);
}

RemotePluginHostProxyHandler::~RemotePluginHostProxyHandler() {
    for (auto thread = mAudioThreads.rbegin(); thread != mAudioThreads.rend(); ++thread)
        *thread = nullptr;
    mReader.reset();
}

void RemotePluginHostProxyHandler::exit(int status) {
    writeLine(String(StringBuilder("PluginHost: exiting with code ") + status));
    exitAtOnce(status);
}

void RemotePluginHostProxyHandler::exitAfterHungCall() noexcept {
    static constexpr char LINE[] = "PluginHost: exiting with code 1\n";
    base::core::writeWhole(STDOUT_FILENO, LINE, sizeof LINE - 1);
    ::_exit(1);
}

void RemotePluginHostProxyHandler::clientDied(String const& reason) {
    writeLine(String(StringBuilder("PluginHost: Client died: ") + reason));
    exit(1);
}

base::core::OutputStream* RemotePluginHostProxyHandler::answerStream(PluginHostRequest const* request) const {
    return request->hasAsyncReply() ? mAsyncOutput : mMainOutput;
}

void RemotePluginHostProxyHandler::sendReply(PluginHostRequest* request, PluginHostReply* reply) {
    try {
        writePluginHostReply(answerStream(request), request, reply);
    } catch (IOException const& e) {
        clientDied(String(StringBuilder("Could not send reply to client: ") + e.getMessage()));
    }
}

void RemotePluginHostProxyHandler::sendVoidReply(PluginHostRequest* request) {
    try {
        writePluginHostVoidReply(answerStream(request), request);
    } catch (IOException const& e) {
        clientDied(String(StringBuilder("Could not send void reply to client: ") + e.getMessage()));
    }
}

void RemotePluginHostProxyHandler::sendErrorMessage(PluginHostRequest* request, String const& message) {
    writeLine(String(StringBuilder("PluginHost: Sending error message: ") + message));
    try {
        writePluginHostErrorMessage(answerStream(request), request, message);
    } catch (IOException const& e) {
        clientDied(String(StringBuilder("Could not send error message to client: ") + e.getMessage()));
    }
}

void RemotePluginHostProxyHandler::sendNotifications(PluginNotifications* notifications) {
    if (mHost->isTracing())
        writeLine(String(StringBuilder("PluginHost: <<<< ") + notifications->asString()));
    try {
        writePluginNotificationsBatch(mAsyncOutput, notifications);
    } catch (IOException const& e) {
        clientDied(String(StringBuilder("Could not send error message to client: ") + e.getMessage()));
    }
}

void RemotePluginHostProxyHandler::shutdown() {
    writeLine(String("PluginHost: Shutting down..."));
    mHost->shutdown();
    writeLine(String("PluginHost: Shutting down request reader thread"));
    mReader->stop();
    closeIgnoringErrors(mMainPipe->getInputStream());
    mReader->join();
    closeIgnoringErrors(mAsyncOutput);
    closeIgnoringErrors(mMainOutput);
    writeLine(String("PluginHost: Shutting down audio threads"));
    for (int k = 0; k < mThreadsStarted; ++k)
        mAudioThreads[static_cast<size_t>(k)]->shutdown();
    writeLine(String("PluginHost: Exiting due to shutdown"));
    exit(0);
}

void RemotePluginHostProxyHandler::aboutToCreatePluginInstance() {
    ++mLiveInstances;
    int const target = std::min(mLiveInstances, mWorkers);
    if (mThreadsStarted < target) {
        writeLine(
            String(StringBuilder("PluginHost: Starting new audio thread for processing plugin ") + mThreadsStarted));
        SmartPtr<RemotePluginAudioThread> thread(new RemotePluginAudioThread(mHost.get(), mPipeBase, mThreadsStarted));
        mAudioThreads[static_cast<size_t>(mThreadsStarted)] = thread;
        thread->start();
        ++mThreadsStarted;
        // The engine waits for this pipe from the moment it sent the request: the answer goes after the
        // open, so that an answer with the pipe still unopened tells the engine that none is coming.
        if (!thread->waitUntilPipeOpened(RemotePluginHostProxy::CONNECT_TIMEOUT_MILLISECONDS / 1000.0))
            base::core::getError()->writeLine(String(StringBuilder("PluginHost: Audio thread ") +
                                                     (mThreadsStarted - 1) + " did not open its pipe in time"));
    }
}

void RemotePluginHostProxyHandler::aboutToDestroyPluginInstance() {
    --mLiveInstances;
}

void RemotePluginHostProxyHandler::workerCallHung() {
    exit(1);
}

PluginAudioContext* RemotePluginHostProxyHandler::createAudioContext(PluginInstance* instance, PluginIOState* ioState) {
    return new RemotePluginAudioContext(instance, mHost->getBlockSize(), ioState);
}

} // namespace plugin_host_program
