/*
 * Matches the answers arriving on the asynchronous pipe to the requests that were sent. A request
 * is entered under a fresh id; the record reader takes it out by that id, lets the request decode
 * its own reply and passes the outcome to the handler it still holds. Cancelling strips the
 * handler but leaves the entry, because the answer's bytes must still be decoded by the right
 * request. Notification batches are routed by instance id through a second table, filled from
 * create replies. A failed read sets the dead flag, which silences later deliveries.
 */
#include "src/main/cpp/plugin/PluginHostAsyncReplies.h"

#include "base/core/StringBuilder.h"
#include "src/main/cpp/plugin/PluginHostReplies.h"
#include "src/main/cpp/plugin/PluginNotifications.h"

#include <vector>

// Must return before the record is written: an answer that overtook the table entry would count as
// an unknown id and end the connection.
int32_t PluginHostAsyncReplyTables::addPendingRequest(PluginHostRequest* request,
                                                      PluginHostAsyncReplyHandler* handler) {
    base::core::LockGuard guard(mPendingLock);
    // Counting starts at 1, which leaves 0 free to mark a notification batch in the stream.
    int32_t const id = mNextRequestId++;
    request->setRequestId(id);
    request->setAsyncReplyHandler(handler);
    mPending[id] = Pending{base::core::SmartPtr<PluginHostRequest>(request), false};
    return id;
}

base::core::SmartPtr<PluginHostRequest> PluginHostAsyncReplyTables::takePendingRequest(int32_t requestId,
                                                                                       bool* wasCanceled) {
    base::core::LockGuard guard(mPendingLock);
    auto const found = mPending.find(requestId);
    if (found == mPending.end())
        return nullptr;
    // Copied out before the erase, which destroys the table's own reference.
    base::core::SmartPtr<PluginHostRequest> request = found->second.request;
    if (wasCanceled != nullptr)
        *wasCanceled = found->second.canceled;
    mPending.erase(found);
    return request;
}

void PluginHostAsyncReplyTables::cancelAsyncReplies(int32_t instanceId) {
    {
        // Held while replyCanceled runs, so a handler must not call back into the pending table
        // from there.
        base::core::LockGuard guard(mPendingLock);
        for (auto& [id, pending] : mPending) {
            // Skipping entries already marked means a second cancel does not notify the same
            // request again.
            if (pending.canceled || !pending.request->isForPluginInstance(instanceId))
                continue;
            pending.canceled = true;
            // This local reference keeps the handler usable after the request has let go of it.
            base::core::SmartPtr<PluginHostAsyncReplyHandler> handler(pending.request->getAsyncReplyHandler());
            pending.request->setAsyncReplyHandler(nullptr);
            if (handler)
                handler->replyCanceled();
        }
    }
    if (instanceId >= 0) {
        base::core::LockGuard guard(mHandlersLock);
        mNotificationsHandlers.erase(instanceId);
    }
}

size_t PluginHostAsyncReplyTables::getPendingCount() const {
    base::core::LockGuard guard(mPendingLock);
    return mPending.size();
}

void PluginHostAsyncReplyTables::failPendingRequests(base::core::String const& message) {
    base::core::LockGuard guard(mPendingLock);
    for (auto& [id, pending] : mPending) {
        // Requests cancelled earlier have a null handler here and are passed over.
        if (PluginHostAsyncReplyHandler* handler = pending.request->getAsyncReplyHandler())
            handler->handleError(message);
    }
    mPending.clear();
}

void PluginHostAsyncReplyTables::clear() {
    {
        base::core::LockGuard guard(mPendingLock);
        mPending.clear();
    }
    base::core::LockGuard guard(mHandlersLock);
    mNotificationsHandlers.clear();
}

void PluginHostAsyncReplyTables::registerNotificationsHandler(int32_t instanceId, PluginNotificationsHandler* handler) {
    base::core::LockGuard guard(mHandlersLock);
    mNotificationsHandlers[instanceId] = handler;
}

// The counted reference stays valid after the lock is released, even if the instance is cancelled
// at that moment.
base::core::SmartPtr<PluginNotificationsHandler>
PluginHostAsyncReplyTables::findNotificationsHandler(int32_t instanceId) const {
    base::core::LockGuard guard(mHandlersLock);
    auto const found = mNotificationsHandlers.find(instanceId);
    return found == mNotificationsHandlers.end() ? nullptr : found->second;
}

void readPluginHostAsyncRecord(base::core::InputStream* in, PluginHostAsyncReplyTables& tables) {
    if (tables.isHostDead())
        return;
    int32_t const requestId = in->readInt32();
    if (requestId == 0) {
        // Built before the handler lookup, so a batch nobody wants is still consumed and the next
        // record starts at the right byte.
        base::core::SmartPtr<PluginNotifications> batch(new PluginNotifications(in));
        if (tables.isHostDead())
            return;
        base::core::SmartPtr<PluginNotificationsHandler> handler =
            tables.findNotificationsHandler(batch->getInstanceId());
        if (handler && !tables.isHostDead())
            handler->handleNotifications(batch.get());
        return;
    }
    bool canceled = false;
    base::core::SmartPtr<PluginHostRequest> request = tables.takePendingRequest(requestId, &canceled);
    // Without the request the answer's layout is unknown, so the stream cannot be skipped forward
    // to the next record.
    if (!request)
        throw base::core::IOException(
            base::core::String(base::core::StringBuilder("Invalid async request id ") + requestId));
    base::core::SmartPtr<PluginHostAsyncReplyHandler> handler(request->getAsyncReplyHandler());
    if (in->readBool()) {
        base::core::SmartPtr<PluginHostReply> reply(request->readReply(in));
        auto* create = dynamic_cast<CreatePluginInstanceRequest*>(request.get());
        // A create cancelled meanwhile belongs to an instance that was let go: no batch may reach it.
        if (reply && reply->getType() == PluginHostReply::CREATE_PLUGIN_INSTANCE && create != nullptr &&
            create->getNotificationsHandler() != nullptr && !canceled && !tables.isHostDead())
            tables.registerNotificationsHandler(reply->getInstanceId(), create->getNotificationsHandler());
        if (handler && !tables.isHostDead())
            handler->handleReply(reply.get());
    } else {
        base::core::String const message = in->readBinaryString();
        if (handler && !tables.isHostDead())
            handler->handleError(message);
    }
}

bool readPluginHostAsyncRecordOrDeclareDeath(base::core::InputStream* in, PluginHostAsyncReplyTables& tables,
                                             std::function<void(base::core::String const&)> const& hostDied) {
    try {
        readPluginHostAsyncRecord(in, tables);
        return true;
    } catch (base::core::IOException const& e) {
        // Set before the callback, so whoever hears of the death already sees isHostDead() answer
        // true.
        tables.setHostDead();
        if (hostDied)
            hostDied(base::core::String(base::core::StringBuilder("Could not read async reply: ") + e.getMessage()));
        return false;
    }
}
