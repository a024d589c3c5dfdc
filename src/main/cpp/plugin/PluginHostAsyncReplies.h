// The engine's end of a host connection's asynchronous pipe: the pending requests under their ids, the
// notifications handler of each instance, the flag that the host is dead, and the reader of one record
// (a request id with its answer, or 0 and a notification batch). Reply and notification handlers are
// called outside the tables' locks; replyCanceled runs under the pending table's lock.
//
// Threads: requests are added and cancelled from the thread that drives the proxy, records are read on
// the connection's reply thread; each table has its own lock. Life: one per host connection.
#pragma once

#include "base/core/InputStream.h"
#include "base/core/Mutex.h"
#include "base/core/Object.h"
#include "base/core/String.h"
#include "src/main/cpp/plugin/PluginHostRequests.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>

class PluginHostAsyncReplyTables : public base::core::Object {
public:
    // Numbers the request (1, 2 … per connection) and keeps it with its handler until its answer has
    // been read; the caller writes the record afterwards.
    int32_t addPendingRequest(PluginHostRequest* request, PluginHostAsyncReplyHandler* handler);
    // The pending request of that id, taken out of the table; null when none is pending. Its reply
    // handler is null once cancelled, and so is a request sent without one.
    base::core::SmartPtr<PluginHostRequest> takePendingRequest(int32_t requestId, bool* wasCanceled = nullptr);
    // replyCanceled on the handler of every pending request for the instance, which then stays pending
    // without a handler until its answer has been read and dropped; for an id that is not negative the
    // instance's notifications handler is forgotten as well.
    void cancelAsyncReplies(int32_t instanceId);
    size_t getPendingCount() const;
    // handleError(message) on the handler of every pending request that still has one, then the table is
    // emptied; all under the pending table's lock, so each request hears of it once.
    void failPendingRequests(base::core::String const& message);
    // Empties both tables without calling a handler.
    void clear();

    void registerNotificationsHandler(int32_t instanceId, PluginNotificationsHandler* handler);
    base::core::SmartPtr<PluginNotificationsHandler> findNotificationsHandler(int32_t instanceId) const;

    bool isHostDead() const noexcept { return mHostDead.load(std::memory_order_acquire); }
    void setHostDead() noexcept { mHostDead.store(true, std::memory_order_release); }

private:
    struct Pending {
        base::core::SmartPtr<PluginHostRequest> request;
        bool canceled = false;
    };

    mutable base::core::Mutex mPendingLock;
    std::map<int32_t, Pending> mPending;
    int32_t mNextRequestId = 1;
    mutable base::core::Mutex mHandlersLock;
    std::map<int32_t, base::core::SmartPtr<PluginNotificationsHandler>> mNotificationsHandlers;
    std::atomic<bool> mHostDead{false};
};

// Reads one record and delivers it: a batch to its instance's notifications handler (dropped when there
// is none), an answer to its request's handler; a create reply registers the instance's notifications
// handler before the reply handler runs. With the host dead nothing is read; a host found dead meanwhile
// gets no handler call, but the record's bytes are still consumed. An id that is not pending raises
// IOException "Invalid async request id " and the id; the stream's failures propagate.
void readPluginHostAsyncRecord(base::core::InputStream* in, PluginHostAsyncReplyTables& tables);

// The reply thread's step: reads one record; any IOException marks the host dead, is reported to
// hostDied as "Could not read async reply: " and the message, and answers false (the thread stops, there
// is no resynchronising inside a stream).
bool readPluginHostAsyncRecordOrDeclareDeath(base::core::InputStream* in, PluginHostAsyncReplyTables& tables,
                                             std::function<void(base::core::String const&)> const& hostDied);
