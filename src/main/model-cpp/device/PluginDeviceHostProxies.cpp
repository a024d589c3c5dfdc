/*
 * Carries one plug-in device's requests to a shared host proxy and brings the replies and
 * notifications back to the device's listener. A request that expects an answer wraps two lambdas
 * in a reply handler, which goes to the host and is also listed in mAwaiting; the host's thread
 * stores the answer in the handler, and a posted action takes it out and runs it through deliver.
 * Notification batches skip that list and are translated inside one posted action. The reply
 * handler's flags and stored answer are shared between threads, while the proxy's own members
 * belong to the object-manager thread. A proxy is obtained, learns its listener in
 * createPluginInstance, and lives by its hold on itself until forgetListener or the host's death
 * drops that hold.
 */
#include "src/main/model-cpp/device/PluginDeviceHostProxies.h"

#include "base/core/StringBuilder.h"
#include "pindra/core/ObjectManager.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/plugin/PluginHostReplies.h"
#include "src/main/cpp/plugin/PluginManager.h"
#include "src/main/cpp/plugin/PluginNotifications.h"
#include "src/main/model-cpp/device/PluginDeviceContents.h"

#include <atomic>
#include <mutex>
#include <utility>

using base::core::SmartPtr;
using base::core::String;

namespace mvr::core {

// Channels are compared by the hash of their text, so the text of channel 0 stands for the others
// when the hashes agree. The result therefore has two possible lengths, one channel's worth of
// fields or the full set, and a reader has to tell them apart by the number of tabs.
String buildPluginKeyNamesText(::PluginInstanceState const& state) {
    constexpr int channels = ::PluginInstanceState::CHANNEL_COUNT;
    constexpr int keys = ::PluginInstanceState::KEY_COUNT;
    base::core::StringBuilder texts[channels];
    uint64_t hashes[channels];
    for (int channel = 0; channel < channels; ++channel) {
        for (int key = 0; key < keys; ++key) {
            // The + appends to the builder in place, which is why its result is ignored. An
            // unnamed key still adds its tab, so a key's place in the text is the number of tabs
            // before it.
            texts[channel] + state.getKeyName(channel, key);
            texts[channel] + "\t";
        }
        String const text(texts[channel]);
        // Unsigned arithmetic wraps on overflow, which is well defined and harmless here. A text
        // starting with "A" and a tab gives 5381 * 33 + 65 = 177638, then 177638 * 33 + 9 =
        // 5862063.
        uint64_t hash = 5381;
        for (uint64_t i = 0; i < text.getLength(); ++i)
            hash = hash * 33 + static_cast<uint64_t>(text.getCharAt(i));
        hashes[channel] = hash;
    }
    bool same = true;
    for (int channel = 1; channel < channels && same; ++channel)
        same = hashes[channel] == hashes[0];
    if (same)
        return String(texts[0]);
    // Nothing marks the border between channels beyond the tab that ends the last key. With 128
    // keys and no tabs inside names, key 5 of channel 2 is field 2 * 128 + 5 = 261, counted from
    // 0.
    base::core::StringBuilder all;
    for (auto const& text : texts)
        all + String(text);
    return String(all);
}

// Looked up anew at every call, because the node manager may not exist yet or may be gone; callers
// have to handle null.
pindra::core::ObjectManager* getPluginDeviceObjectManager() {
    NodeManager* manager = NodeManager::getInstance();
    return manager != nullptr ? manager->getObjectManager() : nullptr;
}

namespace {

// Without an object manager the function is dropped and nobody is told. An answer already stored
// in its reply handler survives that, and giveUp or the host's death can still hand it on.
void post(std::function<void()>&& function) {
    if (pindra::core::ObjectManager* manager = getPluginDeviceObjectManager())
        manager->asyncExec(std::move(function));
}

// Holds the two possible outcomes of one request and lets exactly one of them out, once. The
// host's threads put an answer in through arrive; the object-manager thread gets it out through
// take or giveUp, whichever comes first.
class ReplyHandler : public ::PluginHostAsyncReplyHandler {
public:
    using Reply = std::function<void(PluginHostProxyListener*, ::PluginHostReply*)>;
    using Error = std::function<void(PluginHostProxyListener*, String)>;
    using Answer = std::function<void(PluginHostProxyListener*)>;

    ReplyHandler(HostedPluginHostProxy* proxy, Reply reply, Error error, bool owed)
        : mProxy(proxy), mReply(std::move(reply)), mError(std::move(error)), mOwed(owed) {}

    // An answer the application waits for (a preset load, a state save): when the instance goes first,
    // it is answered by giveUp.
    bool isOwed() const noexcept { return mOwed; }

    // Called under the host proxy's table lock while the reply thread may be answering: only a flag
    // changes. The contents' side is touched only on the object-manager thread.
    void replyCanceled() override { mCanceled.store(true, std::memory_order_release); }
    // The stored answer owns the reply and a copy of the function, so it needs nothing from the
    // caller's stack when it runs later on the other thread.
    void handleReply(::PluginHostReply* reply) override {
        SmartPtr<::PluginHostReply> held(reply);
        Reply function = mReply;
        arrive([held, function](PluginHostProxyListener* listener) { function(listener, held.get()); });
    }
    // The message is captured by value, since the reference is only known to be good during this
    // call.
    void handleError(String const& message) override {
        Error function = mError;
        arrive([message, function](PluginHostProxyListener* listener) { function(listener, message); });
    }

    // Object-manager thread: the answer, once, when it has arrived; empty otherwise.
    Answer take() {
        std::lock_guard<std::mutex> guard(mLock);
        if (!mArrived)
            return {};
        // mArrived stays set after a take. A second take therefore returns the emptied mAnswer,
        // and the caller's test of the answer skips it. A cancel that comes after the arrival does
        // not withdraw the answer, as take does not look at mCanceled.
        mTaken = true;
        return std::exchange(mAnswer, {});
    }
    // Object-manager thread, when the instance goes before its answer was taken: the answer now, once
    // (the one that arrived, else the error with `message`); whatever arrives later is dropped.
    Answer giveUp(String const& message) {
        std::lock_guard<std::mutex> guard(mLock);
        if (mTaken)
            return {};
        mTaken = true;
        // The true outcome wins over the made-up error: a preset load that finished, but whose
        // action has not run yet, is still reported as loaded. The action later finds an empty
        // answer.
        if (mArrived)
            return std::exchange(mAnswer, {});
        // Marks the place as filled although the host sent nothing, so that arrive drops a reply
        // that comes later. Without it the listener could hear a failure and then a success for
        // the same request.
        mArrived = true;
        Error function = mError;
        return [message, function](PluginHostProxyListener* listener) { function(listener, message); };
    }
    // Nothing more can come of it: cancelled, or its answer taken.
    bool isSettled() {
        std::lock_guard<std::mutex> guard(mLock);
        // An answer that has arrived but was not taken does not count as settled, so its handler
        // stays in mAwaiting where hostProxyDied can still find it.
        return mTaken || mCanceled.load(std::memory_order_acquire);
    }

private:
    // Any thread (the reply thread; the thread that awaits a create's worker pipe; the object-manager
    // thread when it finds the host dead): the answer is kept here and an action hands it on, unless the
    // proxy hands it on first.
    void arrive(Answer&& answer) {
        if (mCanceled.load(std::memory_order_acquire))
            return;
        {
            // The lock covers only the storing and ends before post. The action locks the same
            // mutex again in take, and a std::mutex must not be locked twice by one thread.
            std::lock_guard<std::mutex> guard(mLock);
            if (mArrived)
                return;
            // The first answer wins: an error that follows a reply, or the reverse, finds this
            // flag set and is ignored.
            mArrived = true;
            mAnswer = std::move(answer);
        }
        // The action needs its own hold on the handler, because mAwaiting may be cleared before
        // the action runs.
        SmartPtr<ReplyHandler> self(this);
        post([self] { self->mProxy->answer(self.get()); });
    }

    // Keeps the proxy alive while an answer may still come, so the request lambdas can use a plain
    // `this`. Together with mAwaiting it forms a cycle of holds, which ends when the handler is
    // removed from that list.
    SmartPtr<HostedPluginHostProxy> const mProxy;
    Reply const mReply;
    Error const mError;
    bool const mOwed;
    // Atomic rather than guarded by mLock, so that a cancel made under the host proxy's table lock
    // does not have to wait for a second lock.
    std::atomic<bool> mCanceled{false};
    std::mutex mLock;
    // mLock guards both flags and mAnswer. Neither set: still waiting; only mArrived set: an
    // answer is ready; both set: finished. mTaken is not set without mArrived.
    bool mArrived = false;
    bool mTaken = false;
    Answer mAnswer;
};

// Hands each notification of a batch to the device's listener in its own terms.
class NotificationTranslator : public ::PluginHostNotificationListener {
public:
    NotificationTranslator(PluginHostProxyListener* listener, HostedPluginHostProxy* proxy)
        : mListener(listener), mProxy(proxy) {}
    void onUpdateAllParameters(UpdateAllParametersNotification* n) override {
        if (n->getState() == nullptr)
            return;
        // The new list has to be in place before anything else in the batch is handled, since a
        // later onUpdateParameter names its parameter by the position in this list.
        mProxy->keepParameterIndices(n->getState());
        for (auto const& state : n->getState()->getParameterStates())
            if (state->getInfo() != nullptr)
                mListener->onParameterValueChanged(state->getInfo()->getIndex(), state->getValue());
        // Told once after the values, not once per parameter.
        mListener->onPluginStateModified();
    }
    void onUpdateParameter(UpdateParameterNotification* n) override {
        // The host names the parameter by its place in the list; the contents know the plug-in's index.
        int32_t const index = mProxy->pluginIndexAt(n->getListPosition());
        // A negative index means that the list has no such place or that the parameter there has
        // no info; the update is then skipped.
        if (index >= 0)
            mListener->onParameterValueChanged(index, n->getValue());
    }
    void onBeginOrEndEditParameter(BeginOrEndEditParameterNotification* n) override {
        if (n->isBegin())
            mListener->onBeginParameterEdit(n->getListPosition());
        else
            mListener->onEndParameterEdit(n->getListPosition());
    }
    void onPluginWindowMoved(PluginWindowMovedNotification* n) override {
        mListener->onPluginWindowMoved(n->getX(), n->getY());
    }
    void onPluginWindowSized(PluginWindowSizedNotification* n) override {
        mListener->onPluginWindowSized(n->getWidth(), n->getHeight(), n->wasResizedByUser());
    }
    void onPluginWindowClosed(PluginWindowClosedNotification*) override { mListener->onPluginWindowClosed(); }
    void onPluginModified(PluginModifiedNotification*) override { mListener->onPluginStateModified(); }
    void onRequestRestartProcessing(RequestRestartProcessingNotification*) override {
        mListener->onRequestRestartProcessing();
    }
    void onPluginMisbehaving(PluginMisbehavingNotification* n) override {
        mListener->onPluginMisbehaving(n->getReason());
    }
    void onBusNamesChanged(BusNamesChangedNotification* n) override {
        // Turns the renamed buses into pairs of bus index and name, leaving out null entries.
        // Inputs and outputs go to the listener in one call, and either list may be empty.
        auto names = [](BusNamesChangedNotification::RenamedBuses const& buses) {
            std::vector<std::pair<int32_t, base::core::String>> list;
            for (auto const& bus : buses)
                if (bus)
                    list.emplace_back(bus->getBusIndex(), bus->getName());
            return list;
        };
        mListener->onBusNamesChanged(names(n->getInputs()), names(n->getOutputs()));
    }
    void onUpdateNotAutomatableParameter(UpdateNotAutomatableParameterValueNotification* n) override {
        mListener->onNotAutomatableParameterValue(n->getParameterIndex(), n->getValue());
    }
    void onTransportPlayRequest(TransportPlayRequest*) override { mListener->onTransportPlayRequest(); }
    void onCreateParameterContextMenu(CreateParameterContextMenuNotification* n) override {
        mListener->onCreateContextMenu(n->getListPosition());
    }
    void onShowParameterContextMenu(ShowParameterContextMenuNotification* n) override {
        mListener->onShowContextMenu(n->getListPosition(), n->getScreenX(), n->getScreenY());
    }
    void onInvokeParameterMenuItem(InvokeParameterMenuItemActionNotification* n) override {
        mListener->onInvokeContextMenuItem(n->getListPosition(), n->getActionId());
    }
    void onSetRemoteControls(SetRemoteControlsNotification* n) override { mListener->onSetRemoteControls(n); }
    void onSetSelectedRemoteControlsPageIndex(SetSelectedRemoteControlsPageIndexNotification* n) override {
        mListener->onSelectRemoteControlsPage(n->getPageIndex());
    }

private:
    // Plain pointers are enough: a translator lives on the stack during one deliver call, and the
    // action around it holds the proxy.
    PluginHostProxyListener* mListener;
    HostedPluginHostProxy* mProxy;
};

class NotificationsHandler : public ::PluginNotificationsHandler {
public:
    explicit NotificationsHandler(HostedPluginHostProxy* proxy) : mProxy(proxy) {}
    // Runs on the host's thread and touches none of the proxy's members. The translation waits for
    // the action because it changes mPluginIndices, which belongs to the object-manager thread.
    void handleNotifications(PluginNotifications* batch) override {
        SmartPtr<HostedPluginHostProxy> proxy = mProxy;
        SmartPtr<PluginNotifications> held(batch);
        post([proxy, held] {
            // The whole batch goes through one deliver, so its order is kept and
            // onEndNotifications follows the last entry. If the listener is gone or has stopped
            // taking answers, the batch is dropped as a whole.
            proxy->deliver([&](PluginHostProxyListener* listener) {
                NotificationTranslator translator(listener, proxy.get());
                for (auto const& notification : held->getNotifications())
                    notification->notify(&translator);
                listener->onEndNotifications();
            });
        });
    }

private:
    SmartPtr<HostedPluginHostProxy> mProxy;
};

// Shared by the create reply and the restart reply. A null state leaves the info at its defaults.
// Program names are appended, so the caller has to pass a fresh info.
void describeState(::PluginInstanceState const* state, PluginInstanceInfo& info) {
    if (state != nullptr) {
        info.parameters = state->getParameterStates();
        for (auto const& program : state->getPrograms())
            info.programs.push_back(program->getName());
        info.hasKeyNames = state->hasKeyNames();
        if (info.hasKeyNames)
            info.keyNames = buildPluginKeyNamesText(*state);
        info.supportsMpe = state->supportsMPE();
        info.supportsVst3NoteExpressions = state->supportsNoteExpressions();
        if (NotAutomatableParameterValues const* values = state->getNotAutomatableParameterValues())
            info.notAutomatable = values->getValues();
    }
}

PluginInstanceInfo describe(::CreatePluginInstanceReply const& reply) {
    PluginInstanceInfo info;
    info.instanceId = reply.getInstanceId();
    info.hasEditor = reply.hasGUI();
    // A reply without an IO state leaves info.io as the info was constructed.
    if (reply.getIOState() != nullptr)
        info.io = reply.getIOState();
    describeState(reply.getState(), info);
    return info;
}

} // namespace

// The new object holds itself through mSelf from the start. That hold is what keeps the plain
// pointer returned by obtain valid.
HostedPluginHostProxy::HostedPluginHostProxy(::PluginHostProxyProvider* provider, SmartPtr<::PluginHostProxy> shared)
    : mProvider(provider), mShared(std::move(shared)), mSelf(this) {}

// Ends in one of three ways: a proxy, null when the provider yields no shared proxy, or the
// provider's exception. In the last two the half-made device side is dropped before the caller
// hears of it.
HostedPluginHostProxy* HostedPluginHostProxy::obtain(PluginLoadRequest const& request) {
    PluginManager* manager = PluginManager::getInstance();
    SmartPtr<::PluginHostProxyProvider> provider(manager->getPluginHostProxyProvider(
        request.is64Bit ? HOST_PROCESS_64_BIT : HOST_PROCESS_32_BIT, request.isDpiAware, request.sandboxGroupName,
        request.canHostInEngineProcess));
    // The device side exists before the shared proxy, so that the provider can count it as a user.
    auto* proxy = new HostedPluginHostProxy(provider.get(), nullptr);
    try {
        proxy->mShared = provider->obtainProxy(proxy);
    } catch (...) {
        // When obtainProxy throws, the provider gets no releaseProxy call, and clearing mProvider
        // keeps the proxy from holding on to it.
        proxy->mProvider = nullptr;
        // Moving the hold into a local empties mSelf first and lets the object go when the local
        // leaves its scope, rather than in the middle of an assignment to the object's own member.
        SmartPtr<HostedPluginHostProxy> const gone = std::move(proxy->mSelf);
        throw;
    }
    if (!proxy->mShared) {
        // Unlike the exception path, this one gives the use back, and does so while the proxy
        // named as the user still exists.
        provider->releaseProxy(proxy);
        proxy->mProvider = nullptr;
        SmartPtr<HostedPluginHostProxy> const gone = std::move(proxy->mSelf);
        return nullptr;
    }
    return proxy;
}

::PluginHostAsyncReplyHandler*
HostedPluginHostProxy::handler(std::function<void(PluginHostProxyListener*, ::PluginHostReply*)> reply,
                               std::function<void(PluginHostProxyListener*, String)> error, bool owed) {
    // A cancelled handler gets no answer that would remove it, so it is cleared out here when the
    // next request is made. The cast holds because mAwaiting receives only handlers created below.
    std::erase_if(mAwaiting,
                  [](auto const& awaiting) { return static_cast<ReplyHandler*>(awaiting.get())->isSettled(); });
    auto* made = new ReplyHandler(this, std::move(reply), std::move(error), owed);
    mAwaiting.emplace_back(made);
    // The list owns the handler. Callers also keep it in a SmartPtr of their own, so it outlives
    // the host call even if the list lets go of it meanwhile.
    return made;
}

void HostedPluginHostProxy::answerWhatIsOwed() {
    // Walks a copy, because the loop erases from mAwaiting and the listener may make new requests
    // while it is being told. The copy also keeps each handler alive through its own turn.
    for (SmartPtr<::PluginHostAsyncReplyHandler> const& awaiting : std::vector(mAwaiting)) {
        auto* owed = static_cast<ReplyHandler*>(awaiting.get());
        if (!owed->isOwed())
            continue;
        ReplyHandler::Answer const answer = owed->giveUp(String(PluginDeviceContents::NO_PLUGIN_INSTANCE));
        // Removed before the listener is called, so that a nested call does not meet the same
        // request again.
        std::erase_if(mAwaiting, [owed](auto const& entry) { return entry.get() == owed; });
        if (answer)
            deliver(answer);
    }
}

// The caller must hold the handler, since the erase may drop the list's hold on it; the posted
// action and hostProxyDied both do. The answer is already out of the handler when the listener
// runs, so a nested call cannot deliver it twice.
void HostedPluginHostProxy::answer(::PluginHostAsyncReplyHandler* handler) {
    ReplyHandler::Answer const answer = static_cast<ReplyHandler*>(handler)->take();
    std::erase_if(mAwaiting, [handler](auto const& awaiting) { return awaiting.get() == handler; });
    if (answer)
        deliver(answer);
}

// A parameter without info takes up a place as -1, which keeps the later places aligned: infos 7,
// none, 3 give {7, -1, 3}, and place 2 still leads to 3. A null state leaves the previous list in
// force.
void HostedPluginHostProxy::keepParameterIndices(::PluginInstanceState const* state) {
    if (state == nullptr)
        return;
    mPluginIndices.clear();
    for (auto const& parameter : state->getParameterStates())
        mPluginIndices.push_back(parameter->getInfo() != nullptr ? parameter->getInfo()->getIndex() : -1);
}

int32_t HostedPluginHostProxy::pluginIndexAt(int32_t position) const noexcept {
    // The sign is tested before the cast, as -1 turned into a size_t would be a huge number. With
    // three entries, places 0 to 2 are looked up and place 3 gives -1.
    return position >= 0 && static_cast<size_t>(position) < mPluginIndices.size() ? mPluginIndices[position] : -1;
}

void HostedPluginHostProxy::deliver(std::function<void(PluginHostProxyListener*)> const& function) {
    // Two conditions, because stopAnswering clears only mAnswering: the listener stays known, so
    // that forgetListener can still recognise its caller.
    if (mListener != nullptr && mAnswering)
        function(mListener);
}

void HostedPluginHostProxy::createPluginInstance(PluginLoadRequest const& request, PluginHostProxyListener* listener) {
    // Set before the request goes out, since deliver drops whatever comes while there is no
    // listener.
    mListener = listener;
    if (!mShared)
        return;
    int32_t const requestId = request.requestId;
    SmartPtr<::PluginHostAsyncReplyHandler> replies(handler(
        [this, requestId](PluginHostProxyListener* l, ::PluginHostReply* reply) {
            // A reply of another type is reported as a failure. mInstanceId stays set in that
            // case, so forgetListener still destroys the instance in the host.
            auto const* created = dynamic_cast<::CreatePluginInstanceReply*>(reply);
            if (created == nullptr) {
                l->pluginInstanceFailed(requestId, String("The plugin host did not describe the instance"));
                return;
            }
            // Kept before the listener is told, so that parameter updates arriving afterwards can
            // be translated.
            keepParameterIndices(created->getState());
            l->pluginInstanceCreated(requestId, describe(*created));
        },
        [this, requestId](PluginHostProxyListener* l, String message) {
            // No instance came of it: the shared proxy goes back at once.
            mInstanceId = -1;
            // By the time the listener hears of the failure, getSharedProxy already returns null.
            // A later release finds no provider and does nothing.
            release();
            l->pluginInstanceFailed(requestId, message);
        }));
    SmartPtr<::PluginNotificationsHandler> notifications(new NotificationsHandler(this));
    // The id is known as soon as the request is sent, ahead of the answer, which lets
    // stopAnswering and forgetListener deal with an instance whose creation is still under way.
    mInstanceId = mShared->createPluginInstance(request.apiType, request.location, request.deviceId,
                                                request.initialPluginState, replies.get(), notifications.get());
}

void HostedPluginHostProxy::destroyPluginInstance(int32_t instanceId, int32_t requestId) {
    if (!mShared)
        return;
    // Once cleared, forgetListener does not destroy the same instance a second time. Another id
    // leaves the remembered instance alone.
    if (instanceId == mInstanceId)
        mInstanceId = -1;
    // Before the instance's pending replies are cancelled, and so before the unload's answer.
    answerWhatIsOwed();
    // A negative request id means that no answer is wanted: the instance is destroyed without a
    // handler, and the shared proxy is kept until forgetListener releases it.
    if (requestId < 0) {
        mShared->destroyPluginInstance(instanceId);
        return;
    }
    // Comes before the unload is sent under the same instance id, so that the cancel cannot hit
    // the unload's own answer.
    mShared->cancelAsyncReplies(instanceId);
    // The shared proxy goes back once the host has answered (the last one ends a host process).
    SmartPtr<::PluginHostAsyncReplyHandler> replies(handler(
        [this, requestId](PluginHostProxyListener* l, ::PluginHostReply*) {
            // Success and failure both release first and tell the listener second, so a refused
            // unload does not keep the shared proxy in use either.
            release();
            l->pluginInstanceDestroyed(requestId);
        },
        [this, requestId](PluginHostProxyListener* l, String message) {
            release();
            l->pluginInstanceNotDestroyed(requestId, message);
        }));
    mShared->unloadPlugin(instanceId, replies.get());
}

void HostedPluginHostProxy::readyToRestartProcessing(int32_t instanceId) {
    if (!mShared)
        return;
    // An error or a reply of another type tells the listener nothing. Otherwise it gets the IO
    // state, along with an instance info only if the reply carries a plug-in state.
    SmartPtr<::PluginHostAsyncReplyHandler> replies(handler(
        [this, instanceId](PluginHostProxyListener* l, ::PluginHostReply* reply) {
            auto const* ready = dynamic_cast<::ReadyToRestartProcessingReply*>(reply);
            if (ready == nullptr)
                return;
            // An empty IO state stands in for a missing one, so the listener gets a non-null
            // pointer in both calls below.
            SmartPtr<PluginIOState> const io(ready->getIOState() != nullptr ? ready->getIOState() : new PluginIOState);
            if (ready->getState() == nullptr) {
                l->readyToRestartProcessingAnswered(io.get(), nullptr);
                return;
            }
            keepParameterIndices(ready->getState());
            // Filled only with what this reply carries; hasEditor, for one, keeps its default
            // here. The info is a local, so the pointer given to the listener is good only during
            // the call.
            PluginInstanceInfo info;
            info.instanceId = instanceId;
            info.io = io;
            describeState(ready->getState(), info);
            l->readyToRestartProcessingAnswered(io.get(), &info);
        },
        [](PluginHostProxyListener*, String) {}));
    mShared->readyToRestartProcessing(instanceId, replies.get());
}

// Sent without a handler, so no outcome comes back. Like the other plain requests, it does nothing
// once the shared proxy has been released.
void HostedPluginHostProxy::showPluginWindow(int32_t instanceId, PluginWindowRequest const& w) {
    if (mShared)
        mShared->openGUI(instanceId, w.parentWindowHandle, w.shouldActivate, w.windowTitle, w.isPositionKnown, w.x, w.y,
                         w.isSizeKnown, w.width, w.height, w.displayScalingFactor, w.displayX, w.displayY,
                         w.displayWidth, w.displayHeight);
}

void HostedPluginHostProxy::hidePluginWindow(int32_t instanceId) {
    if (mShared)
        mShared->closeGUI(instanceId);
}

void HostedPluginHostProxy::loadPreset(int32_t instanceId, int32_t requestId, String const& path) {
    if (!mShared)
        return;
    // The arrival of a reply counts as success and its content is not read. The path is captured
    // by value because the answer comes after this call has returned. The final true marks the
    // answer as owed, so it is given even if the instance goes first.
    SmartPtr<::PluginHostAsyncReplyHandler> replies(
        handler([requestId, path](PluginHostProxyListener* l, ::PluginHostReply*) { l->presetLoaded(requestId, path); },
                [requestId](PluginHostProxyListener* l, String message) { l->presetNotLoaded(requestId, message); },
                true));
    mShared->loadPreset(instanceId, path, replies.get());
}

void HostedPluginHostProxy::saveState(int32_t instanceId, int32_t requestId, String const& path) {
    if (!mShared)
        return;
    SmartPtr<::PluginHostAsyncReplyHandler> replies(
        handler([requestId, path](PluginHostProxyListener* l, ::PluginHostReply*) { l->stateSaved(requestId, path); },
                [requestId](PluginHostProxyListener* l, String message) { l->stateNotSaved(requestId, message); },
                true));
    // The host's savePreset does the work of a state save; only the listener calls in the handler
    // differ from those of a preset load.
    mShared->savePreset(instanceId, path, replies.get());
}

void HostedPluginHostProxy::updateTrackInfo(int32_t instanceId, String const& title, int32_t color, int32_t index,
                                            String const& uuid) {
    if (mShared)
        mShared->updateTrackInfo(instanceId, title, color, index, uuid);
}

void HostedPluginHostProxy::updateHardwareChannelMapping(int32_t instanceId, int32_t inputLeft, int32_t inputRight) {
    if (mShared)
        mShared->updateHardwareChannelMapping(instanceId, inputLeft, inputRight);
}

void HostedPluginHostProxy::setAudioInputActiveState(int32_t instanceId, int32_t busIndex, bool active) {
    if (mShared)
        mShared->setAudioInputActiveState(instanceId, busIndex, active);
}

void HostedPluginHostProxy::invokeDebugAction(int32_t instanceId, String const& name) {
    if (mShared)
        mShared->invokeDebugAction(instanceId, name);
}

void HostedPluginHostProxy::setCurrentProgram(int32_t instanceId, int32_t index) {
    if (mShared)
        mShared->setCurrentProgram(instanceId, index);
}

void HostedPluginHostProxy::setWindowTitle(int32_t instanceId, String const& title) {
    if (mShared)
        mShared->setPluginWindowTitle(instanceId, title);
}

void HostedPluginHostProxy::computeTextFromNormalizedValue(int32_t instanceId, int32_t parameterIndex,
                                                           int32_t requestId, double value) {
    if (!mShared)
        return;
    SmartPtr<::PluginHostAsyncReplyHandler> replies(handler(
        [parameterIndex, requestId](PluginHostProxyListener* l, ::PluginHostReply* reply) {
            auto const* text = dynamic_cast<::ComputeParameterTextFromNormalizedValueReply*>(reply);
            // A reply of another type becomes an empty text and still counts as computed, whereas
            // computeNormalizedValueFromText below reports such a reply as a failure.
            l->textComputed(parameterIndex, requestId, text != nullptr ? text->getText() : String());
        },
        [parameterIndex, requestId](PluginHostProxyListener* l, String message) {
            l->textNotComputed(parameterIndex, requestId, message);
        }));
    mShared->computeParameterTextFromNormalizedValue(instanceId, parameterIndex, value, replies.get());
}

void HostedPluginHostProxy::computeNormalizedValueFromText(int32_t instanceId, int32_t parameterIndex,
                                                           int32_t requestId, String const& text) {
    if (!mShared)
        return;
    SmartPtr<::PluginHostAsyncReplyHandler> replies(handler(
        [parameterIndex, requestId](PluginHostProxyListener* l, ::PluginHostReply* reply) {
            auto const* value = dynamic_cast<::ComputeParameterNormalizedValueFromTextReply*>(reply);
            // Both ways of getting no number, an unexpected reply and an error from the host, end
            // in valueNotComputed with the same parameter index and request id.
            if (value == nullptr)
                l->valueNotComputed(parameterIndex, requestId, String("The plugin host gave no value"));
            else
                l->valueComputed(parameterIndex, requestId, value->getNormalizedValue());
        },
        [parameterIndex, requestId](PluginHostProxyListener* l, String message) {
            l->valueNotComputed(parameterIndex, requestId, message);
        }));
    mShared->computeParameterNormalizedValueFromText(instanceId, parameterIndex, text, replies.get());
}

void HostedPluginHostProxy::createdContextMenu(int32_t instanceId, ContextMenuInfo* menu) {
    if (mShared)
        mShared->createdContextMenu(instanceId, menu);
}

void HostedPluginHostProxy::stopAnswering(PluginHostProxyListener* listener) {
    // Only the listener given to createPluginInstance can switch its answers off; a call for
    // another one is ignored.
    if (listener != mListener)
        return;
    // The listener hears the answers it waits for first, as at an unload.
    answerWhatIsOwed();
    // Must follow answerWhatIsOwed, which goes through deliver and would reach nobody with the
    // flag cleared.
    mAnswering = false;
    // A create reply still on its way goes nowhere; the instance it names is the one destroyed later.
    if (mShared && mInstanceId >= 0)
        mShared->cancelAsyncReplies(mInstanceId);
}

void HostedPluginHostProxy::forgetListener(PluginHostProxyListener* listener) {
    // A proxy without a listener accepts the call from anyone, so one that was obtained but never
    // asked to create an instance can be let go too.
    if (listener != mListener && mListener != nullptr)
        return;
    // From here on deliver drops everything, including owed answers; those are given earlier, by
    // stopAnswering or destroyPluginInstance.
    mListener = nullptr;
    if (mShared && mInstanceId >= 0) {
        // An instance the contents never let go must not stay behind in the host.
        mShared->destroyPluginInstance(mInstanceId);
        mInstanceId = -1;
    }
    release();
    // The handlers still out hold this proxy: they are no longer waited for here.
    mAwaiting.clear();
    // Has to stay the last statement: this may be the final hold, and the proxy is then destroyed
    // as the function returns.
    SmartPtr<HostedPluginHostProxy> const self = std::move(mSelf);
}

SmartPtr<PluginAudioContext> HostedPluginHostProxy::createClientAudioContext(int32_t instanceId,
                                                                             PluginIOState* ioState) {
    // Null when there is no shared proxy or no IO state, so the caller has to check the result.
    if (!mShared || ioState == nullptr)
        return nullptr;
    if (auto* remote = dynamic_cast<RemotePluginHostProxy*>(mShared.get()))
        return remote->createClientAudioContext(instanceId, ioState);
    return SmartPtr<PluginAudioContext>(ioState->getAudioContext());
}

void HostedPluginHostProxy::release() {
    // Moving the provider out makes a second or nested release stop at the test below, and the
    // local keeps the provider alive through the releaseProxy call.
    SmartPtr<::PluginHostProxyProvider> const provider = std::move(mProvider);
    // Without a provider the proxy was given back already, or its host died (and the provider forgot
    // this user); the dead proxy then stays until the contents have been told.
    if (!provider)
        return;
    // Dropped before the provider is told, so this side no longer holds the host proxy when the
    // provider decides what to do with it.
    mShared = nullptr;
    provider->releaseProxy(this);
}

void HostedPluginHostProxy::hostProxyDied(::PluginHostProxy* proxy) {
    // Ignores a report about a host proxy that this one has already released or does not use.
    if (proxy != mShared.get())
        return;
    // Taken out early and kept to the end of the function, so the proxy survives whatever the
    // listener does while it is being told.
    SmartPtr<HostedPluginHostProxy> const self = std::move(mSelf);
    // The provider has forgotten this user already; the contents still see the dead proxy while they
    // are told, so that their node can let go of it.
    mProvider = nullptr;
    // Keeps a forgetListener call made by the listener from sending a destroy to the dead host.
    mInstanceId = -1;
    // Answers that arrived and whose actions have not run yet reach the contents first, while they still
    // know the instance the answers are for: above all the errors the death gave every pending request,
    // which are posted just before the provider is told when the death is found on this thread (a request
    // that could not be written). Each goes once; its action then finds nothing to hand on.
    for (SmartPtr<::PluginHostAsyncReplyHandler> const& awaiting : std::vector(mAwaiting))
        answer(awaiting.get());
    // The listener is cleared before it is called, so nothing more is delivered to it afterwards.
    // The call does not go through deliver, which means a listener that has stopped taking answers
    // still learns of the death.
    if (PluginHostProxyListener* listener = std::exchange(mListener, nullptr))
        listener->hostProxyDied(this);
    // Requests whose answer has not arrived get none of their own; the report above is all the
    // listener hears about them. Clearing the list also ends the cycle of holds between the proxy
    // and its handlers.
    mAwaiting.clear();
    mShared = nullptr;
}

PluginManagerHostProxyProvider* PluginManagerHostProxyProvider::getInstance() {
    // Created at the first call, which C++ makes safe between threads, and kept until the program
    // ends.
    static PluginManagerHostProxyProvider provider;
    return &provider;
}

void PluginManagerHostProxyProvider::install() {
    // Passes the function itself, not its result, so the manager can look up the object manager
    // whenever it needs one.
    PluginManager::setObjectManagerLookup(getPluginDeviceObjectManager);
    PluginDeviceContents::setHostProxyProvider(getInstance());
}

PluginHostProxy* PluginManagerHostProxyProvider::getHostProxy(PluginLoadRequest const& request) {
    // Null and exceptions from obtain reach the caller unchanged. The caller does not own the
    // returned proxy and must not delete it; it ends its use with forgetListener.
    return HostedPluginHostProxy::obtain(request);
}

} // namespace mvr::core
