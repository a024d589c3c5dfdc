// The host proxy of plug-ins that run inside the engine process: requests go as objects to the engine's
// own plug-in host, whose loop runs on the engine's main thread; replies, errors and notification batches
// come back as objects through the host's proxy handler (LocalPluginHostProxyHandler). Nothing is
// serialised.
//
// Threads: requests are sent from the object-manager thread; they run on the host's main thread, where
// the handler calls gotReply, gotErrorMessage and gotNotifications and where the reply and notification
// handlers are called. A synchronous request must not be sent from the host's main thread (it would
// wait for itself). Three locks guard the synchronous reply slot, the pending asynchronous requests and
// the notification handlers; none is held while a handler runs, except replyCanceled, which runs under
// the pending lock and must not send requests. No lock is ever taken on an audio thread.
// Life: created by the in-process provider for the engine's host and kept for the life of the process;
// shutdown() sends the shutdown request, which stops the host's loop.
#pragma once

#include "base/core/ConditionVariable.h"
#include "base/core/Mutex.h"
#include "src/main/cpp/plugin/PluginHost.h"
#include "src/main/cpp/plugin/PluginHostProxy.h"

#include <unordered_map>
#include <vector>

class LocalPluginHostProxy;

// The host's reply sink for the in-process proxy.
class LocalPluginHostProxyHandler : public PluginHostProxyHandler {
public:
    LocalPluginHostProxyHandler(PluginHost* host, LocalPluginHostProxy* proxy) : mHost(host), mProxy(proxy) {}

    void sendReply(PluginHostRequest* request, PluginHostReply* reply) override;
    void sendVoidReply(PluginHostRequest* request) override;
    void sendErrorMessage(PluginHostRequest* request, base::core::String const& message) override;
    void sendNotifications(PluginNotifications* notifications) override;
    void shutdown() override;
    PluginAudioContext* createAudioContext(PluginInstance* instance, PluginIOState* ioState) override;

private:
    friend class LocalPluginHostProxy;
    // Not owned: the host holds this handler.
    PluginHost* mHost;
    // Not owned; cleared when the proxy goes.
    LocalPluginHostProxy* mProxy;
};

class LocalPluginHostProxy : public PluginHostProxy {
public:
    // Installs its handler as the host's proxy handler.
    explicit LocalPluginHostProxy(PluginHost* host);
    ~LocalPluginHostProxy() override;

    // Posts the request to the host; a synchronous one waits for its answer and raises PluginException
    // with the host's message when it failed.
    base::core::SmartPtr<PluginHostReply> sendRequest(PluginHostRequest* request,
                                                      PluginHostAsyncReplyHandler* handler) override;
    void cancelAsyncReplies(int32_t instanceId) override;
    // The IO state's own audio context: nothing is created in-process.
    PluginAudioContext* createClientAudioContext(int32_t instanceId, PluginIOState* ioState);

    // From the handler, on the host's main thread.
    void gotReply(PluginHostRequest* request, PluginHostReply* reply);
    void gotErrorMessage(PluginHostRequest* request, base::core::String const& message);
    void gotNotifications(PluginNotifications* notifications);

    PluginHost* getPluginHost() const noexcept { return mHost.get(); }

private:
    // The pending request, removed from the list; null when it is no longer listed (cancelled).
    base::core::SmartPtr<PluginHostRequest> takePending(PluginHostRequest* request);

    base::core::SmartPtr<PluginHost> mHost;
    base::core::SmartPtr<LocalPluginHostProxyHandler> mProxyHandler;

    base::core::Mutex mReplyLock;
    base::core::ConditionVariable mReplyCondition;
    base::core::SmartPtr<PluginHostReply> mReply;
    bool mReplyReady = false;
    bool mReplyFailed = false;
    base::core::String mErrorMessage;

    base::core::Mutex mPendingLock;
    std::vector<base::core::SmartPtr<PluginHostRequest>> mPending;

    base::core::Mutex mHandlersLock;
    std::unordered_map<int32_t, base::core::SmartPtr<PluginNotificationsHandler>> mNotificationsHandlers;
};
