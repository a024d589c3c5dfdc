/*
 * Passes plug-in requests to a host in the same process and routes the answers back to whoever
 * asked. sendRequest takes one of three paths: post and return, list the request in mPending and
 * then post it, or post it and wait on the single reply slot. The host answers through the handler
 * object, which forwards to gotReply, gotErrorMessage or gotNotifications; these fill the slot or
 * look up the listed request. A create reply also registers the instance's notification handler,
 * which receives that instance's batches until cancelAsyncReplies removes it.
 */
#include "src/main/cpp/plugin/LocalPluginHostProxy.h"

#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "src/main/cpp/plugin/PluginAudioContext.h"
#include "src/main/cpp/plugin/PluginException.h"
#include "src/main/cpp/plugin/PluginIOState.h"
#include "src/main/cpp/plugin/PluginNotifications.h"

#include <algorithm>

using base::core::LockGuard;
using base::core::SmartPtr;
using base::core::String;
using base::core::StringBuilder;

void LocalPluginHostProxyHandler::sendReply(PluginHostRequest* request, PluginHostReply* reply) {
    if (mProxy != nullptr)
        mProxy->gotReply(request, reply);
}

// A void reply travels as a null reply: a waiting sendRequest returns null, and an asynchronous
// handler gets handleReply(nullptr).
void LocalPluginHostProxyHandler::sendVoidReply(PluginHostRequest* request) {
    if (mProxy != nullptr)
        mProxy->gotReply(request, nullptr);
}

void LocalPluginHostProxyHandler::sendErrorMessage(PluginHostRequest* request, String const& message) {
    if (mProxy != nullptr)
        mProxy->gotErrorMessage(request, message);
}

void LocalPluginHostProxyHandler::sendNotifications(PluginNotifications* notifications) {
    if (mProxy != nullptr)
        mProxy->gotNotifications(notifications);
}

void LocalPluginHostProxyHandler::shutdown() {
    mHost->shutdown();
}

PluginAudioContext* LocalPluginHostProxyHandler::createAudioContext(PluginInstance* instance, PluginIOState* ioState) {
    return new LocalPluginAudioContext(instance, mHost->getBlockSize(), ioState);
}

LocalPluginHostProxy::LocalPluginHostProxy(PluginHost* host)
    : mHost(host), mProxyHandler(new LocalPluginHostProxyHandler(host, this)) {
    // The base class and the host get the same handler object, so clearing its mProxy in the
    // destructor cuts off both at once.
    setHandler(mProxyHandler.get());
    host->setPluginHostProxyHandler(mProxyHandler.get());
}

LocalPluginHostProxy::~LocalPluginHostProxy() {
    // Requests still on their way hold the handler: their answers find no proxy.
    mProxyHandler->mProxy = nullptr;
}

SmartPtr<PluginHostReply> LocalPluginHostProxy::sendRequest(PluginHostRequest* request,
                                                            PluginHostAsyncReplyHandler* handler) {
    // Keeps the request alive through tracing, listing and posting, even if the caller holds no
    // reference of its own.
    SmartPtr<PluginHostRequest> held(request);
    if (mHost->isTracing())
        base::core::getOut()->writeLine(String(StringBuilder("PluginHost: >>>> ") + request->asString()));
    if (!request->hasReply()) {
        mHost->postToHost(held);
        return nullptr;
    }
    if (request->isReplyAsync()) {
        request->setAsyncReplyHandler(handler);
        {
            // Listed before posting: the host may answer from its own thread at once, and gotReply
            // drops an answer whose request is not in the list.
            LockGuard guard(mPendingLock);
            mPending.push_back(held);
        }
        mHost->postToHost(held);
        return nullptr;
    }
    mHost->postToHost(held);
    // The lock is taken only after posting. An answer that arrives earlier is not lost, because
    // mReplyReady is already true and the loop below does not wait.
    LockGuard guard(mReplyLock);
    while (!mReplyReady)
        mReplyCondition.wait(guard);
    // Empties the slot for the next synchronous request, which would otherwise return at once with
    // this answer.
    mReplyReady = false;
    if (mReplyFailed) {
        mReplyFailed = false;
        String message = std::move(mErrorMessage);
        // A moved-from string has no promised content, so the member is set back to a known empty
        // value.
        mErrorMessage = String();
        throw PluginException(message);
    }
    return std::move(mReply);
}

// Finds the request by object identity. Removing it under the lock gives it to one caller only, so
// a reply, an error and a cancellation cannot all claim the same request.
SmartPtr<PluginHostRequest> LocalPluginHostProxy::takePending(PluginHostRequest* request) {
    LockGuard guard(mPendingLock);
    auto found = std::find_if(mPending.begin(), mPending.end(),
                              [request](SmartPtr<PluginHostRequest> const& kept) { return kept.get() == request; });
    if (found == mPending.end())
        return nullptr;
    SmartPtr<PluginHostRequest> taken = std::move(*found);
    mPending.erase(found);
    return taken;
}

void LocalPluginHostProxy::gotReply(PluginHostRequest* request, PluginHostReply* reply) {
    // Holds the reply until the handler has run; it is null for a void reply.
    SmartPtr<PluginHostReply> keep(reply);
    if (!request->isReplyAsync()) {
        LockGuard guard(mReplyLock);
        mReply = keep;
        mReplyReady = true;
        mReplyFailed = false;
        mReplyCondition.notifyAll();
        return;
    }
    // A cancelled request is no longer listed. Its late reply stops here, so a cancelled creation
    // registers no notification handler either.
    SmartPtr<PluginHostRequest> pending = takePending(request);
    if (!pending)
        return;
    if (reply != nullptr && reply->getType() == PluginHostReply::CREATE_PLUGIN_INSTANCE) {
        // Before the reply handler runs: the new instance may notify right after its reply.
        if (auto* create = dynamic_cast<CreatePluginInstanceRequest*>(request)) {
            LockGuard guard(mHandlersLock);
            mNotificationsHandlers[reply->getInstanceId()] = create->getNotificationsHandler();
        }
    }
    // The handler is null when the request was sent without one; the request is then just
    // released.
    if (PluginHostAsyncReplyHandler* handler = pending->getAsyncReplyHandler())
        handler->handleReply(reply);
}

void LocalPluginHostProxy::gotErrorMessage(PluginHostRequest* request, String const& message) {
    base::core::getOut()->writeLine(String(StringBuilder("PluginHost: Sending error message: ") + message));
    if (!request->isReplyAsync() || !request->hasReply()) {
        LockGuard guard(mReplyLock);
        mReply = nullptr;
        mErrorMessage = message;
        mReplyReady = true;
        mReplyFailed = true;
        mReplyCondition.notifyAll();
        return;
    }
    SmartPtr<PluginHostRequest> pending = takePending(request);
    if (!pending)
        return;
    if (PluginHostAsyncReplyHandler* handler = pending->getAsyncReplyHandler())
        handler->handleError(message);
}

void LocalPluginHostProxy::gotNotifications(PluginNotifications* notifications) {
    SmartPtr<PluginNotifications> keep(notifications);
    if (mHost->isTracing())
        base::core::getOut()->writeLine(String(StringBuilder("PluginHost: <<<< ") + notifications->asString()));
    // A counted copy lets the lock go before the call, and keeps the handler alive if
    // cancelAsyncReplies erases its entry meanwhile.
    SmartPtr<PluginNotificationsHandler> handler;
    {
        LockGuard guard(mHandlersLock);
        auto found = mNotificationsHandlers.find(notifications->getInstanceId());
        if (found == mNotificationsHandlers.end())
            return;
        handler = found->second;
    }
    if (handler)
        handler->handleNotifications(notifications);
}

// Holds the pending lock for the whole sweep, so a request is either cancelled here or was already
// taken by its answer. In the second case its handler may still be running when this returns.
void LocalPluginHostProxy::cancelAsyncReplies(int32_t instanceId) {
    {
        LockGuard guard(mPendingLock);
        for (auto it = mPending.begin(); it != mPending.end();) {
            if ((*it)->isForPluginInstance(instanceId)) {
                if (PluginHostAsyncReplyHandler* handler = (*it)->getAsyncReplyHandler())
                    handler->replyCanceled();
                it = mPending.erase(it);
            } else {
                ++it;
            }
        }
    }
    // A negative id leaves the registered notification handlers alone.
    if (instanceId >= 0) {
        LockGuard guard(mHandlersLock);
        mNotificationsHandlers.erase(instanceId);
    }
}

PluginAudioContext* LocalPluginHostProxy::createClientAudioContext(int32_t, PluginIOState* ioState) {
    return ioState != nullptr ? ioState->getAudioContext() : nullptr;
}
