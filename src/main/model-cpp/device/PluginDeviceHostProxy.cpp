#include "src/main/model-cpp/device/PluginDeviceHostProxy.h"

#include "src/main/cpp/plugin/PluginHostReplies.h"
#include "src/main/cpp/plugin/PluginNotifications.h"

#include <algorithm>

using base::core::SmartPtr;
using base::core::String;

namespace mvr::core {

// What the posted answers need after the proxy's call has returned: the listeners still registered and
// the parameter lists that turn a notification's list position into the plug-in's index. Object-manager
// thread only.
struct PluginDeviceHostProxy::Shared {
    PluginDeviceHostProxy::Poster poster;
    ::PluginHostProxy* hostProxy = nullptr;
    std::unordered_set<PluginHostProxyListener*> listeners;
    // Instance id -> its listener.
    std::unordered_map<int32_t, PluginHostProxyListener*> instances;
    // Instance id -> plug-in parameter index by list position.
    std::unordered_map<int32_t, std::vector<int32_t>> parameterIndices;

    bool isListening(PluginHostProxyListener* listener) const { return listeners.count(listener) != 0; }
    void keepParameters(int32_t instanceId, PluginParameterStates const& parameters) {
        std::vector<int32_t>& indices = parameterIndices[instanceId];
        indices.clear();
        for (auto const& state : parameters)
            indices.push_back(state->getInfo() != nullptr ? state->getInfo()->getIndex() : -1);
    }
    int32_t pluginIndexAt(int32_t instanceId, int32_t listPosition) const {
        auto found = parameterIndices.find(instanceId);
        if (found == parameterIndices.end() || listPosition < 0 ||
            static_cast<size_t>(listPosition) >= found->second.size())
            return -1;
        return found->second[static_cast<size_t>(listPosition)];
    }
    void forgetInstance(int32_t instanceId) {
        instances.erase(instanceId);
        parameterIndices.erase(instanceId);
    }
};

namespace {

enum class Answer { CREATE, DESTROY, LOAD_PRESET, SAVE_STATE, TEXT, VALUE, RESTART };

PluginParameterStates parametersOf(PluginInstanceState const* state) {
    return state != nullptr ? state->getParameterStates() : PluginParameterStates();
}

} // namespace

// One asynchronous answer of the host, carried to the object-manager thread.
class PluginDeviceHostProxy::ReplyHandler : public PluginHostAsyncReplyHandler {
public:
    ReplyHandler(std::shared_ptr<Shared> shared, PluginHostProxyListener* listener, Answer answer, int32_t requestId,
                 int32_t instanceId, int32_t parameterIndex)
        : mShared(std::move(shared)), mListener(listener), mAnswer(answer), mRequestId(requestId),
          mInstanceId(instanceId), mParameterIndex(parameterIndex) {}

    void replyCanceled() override {}
    void setInstanceId(int32_t id) noexcept { mInstanceId = id; }

    void handleReply(PluginHostReply* reply) override {
        SmartPtr<PluginHostReply> held(reply);
        SmartPtr<ReplyHandler> self(this);
        mShared->poster([self, held] { self->deliverReply(held.get()); });
    }

    void handleError(String const& message) override {
        SmartPtr<ReplyHandler> self(this);
        mShared->poster([self, message] { self->deliverError(message); });
    }

private:
    void deliverReply(PluginHostReply* reply) {
        if (!mShared->isListening(mListener)) {
            // The device went meanwhile; an instance made for it must not stay in the host.
            if (mAnswer == Answer::CREATE && reply != nullptr) {
                mShared->forgetInstance(reply->getInstanceId());
                mShared->hostProxy->destroyPluginInstance(reply->getInstanceId());
            }
            return;
        }
        switch (mAnswer) {
        case Answer::CREATE: {
            auto const* create = dynamic_cast<CreatePluginInstanceReply const*>(reply);
            if (create == nullptr)
                return;
            PluginInstanceInfo info = PluginDeviceHostProxy::describe(create);
            mShared->keepParameters(info.instanceId, info.parameters);
            mListener->pluginInstanceCreated(mRequestId, info);
            break;
        }
        case Answer::DESTROY:
            mListener->pluginInstanceDestroyed(mRequestId);
            break;
        case Answer::LOAD_PRESET:
            if (auto const* loaded = dynamic_cast<LoadPresetReply const*>(reply))
                mListener->presetLoaded(mRequestId, loaded->getPath());
            break;
        case Answer::SAVE_STATE:
            if (auto const* saved = dynamic_cast<SavePresetReply const*>(reply))
                mListener->stateSaved(mRequestId, saved->getPath());
            break;
        case Answer::TEXT:
            if (auto const* text = dynamic_cast<ComputeParameterTextFromNormalizedValueReply const*>(reply))
                mListener->textComputed(mParameterIndex, mRequestId, text->getText());
            break;
        case Answer::VALUE:
            if (auto const* value = dynamic_cast<ComputeParameterNormalizedValueFromTextReply const*>(reply))
                mListener->valueComputed(mParameterIndex, mRequestId, value->getNormalizedValue());
            break;
        case Answer::RESTART:
            if (auto const* restart = dynamic_cast<ReadyToRestartProcessingReply const*>(reply)) {
                PluginParameterStates parameters = parametersOf(restart->getState());
                if (restart->getState() != nullptr)
                    mShared->keepParameters(mInstanceId, parameters);
                mListener->onProcessingRestarted(parameters, restart->getIOState());
            }
            break;
        }
    }

    void deliverError(String const& message) {
        if (!mShared->isListening(mListener))
            return;
        switch (mAnswer) {
        case Answer::CREATE:
            mShared->forgetInstance(mInstanceId);
            mListener->pluginInstanceFailed(mRequestId, message);
            break;
        case Answer::DESTROY:
            mListener->pluginInstanceNotDestroyed(mRequestId, message);
            break;
        case Answer::LOAD_PRESET:
            mListener->presetNotLoaded(mRequestId, message);
            break;
        case Answer::SAVE_STATE:
            mListener->stateNotSaved(mRequestId, message);
            break;
        case Answer::TEXT:
            mListener->textNotComputed(mParameterIndex, mRequestId, message);
            break;
        case Answer::VALUE:
            mListener->valueNotComputed(mParameterIndex, mRequestId, message);
            break;
        case Answer::RESTART:
            mListener->onPluginMisbehaving(message);
            break;
        }
    }

    std::shared_ptr<Shared> mShared;
    PluginHostProxyListener* mListener;
    Answer mAnswer;
    int32_t mRequestId;
    int32_t mInstanceId;
    int32_t mParameterIndex;
};

// The batches of one instance, carried to the object-manager thread and told to its listener.
class PluginDeviceHostProxy::NotificationsHandler : public PluginNotificationsHandler,
                                                    private ::PluginHostNotificationListener {
public:
    NotificationsHandler(std::shared_ptr<Shared> shared, int32_t instanceId)
        : mShared(std::move(shared)), mInstanceId(instanceId) {}

    void setInstanceId(int32_t id) noexcept { mInstanceId = id; }

    void handleNotifications(PluginNotifications* notifications) override {
        SmartPtr<PluginNotifications> held(notifications);
        SmartPtr<NotificationsHandler> self(this);
        mShared->poster([self, held] { self->deliver(held.get()); });
    }

private:
    void deliver(PluginNotifications* notifications) {
        auto found = mShared->instances.find(mInstanceId);
        if (found == mShared->instances.end() || !mShared->isListening(found->second))
            return;
        mListener = found->second;
        for (auto const& notification : notifications->getNotifications()) {
            notification->notify(this);
            // A listener may let its instance go while it handles one.
            if (mShared->instances.count(mInstanceId) == 0 || !mShared->isListening(mListener))
                break;
        }
        mListener = nullptr;
    }

    void onUpdateAllParameters(UpdateAllParametersNotification* n) override {
        PluginParameterStates parameters = parametersOf(n->getState());
        mShared->keepParameters(mInstanceId, parameters);
        for (auto const& state : parameters) {
            if (state->getInfo() != nullptr)
                mListener->onParameterValueChanged(state->getInfo()->getIndex(), state->getValue());
        }
        mListener->onPluginStateModified();
    }
    void onUpdateParameter(UpdateParameterNotification* n) override {
        int32_t const index = mShared->pluginIndexAt(mInstanceId, n->getListPosition());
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
        // The host keeps the changes back until it is told that processing may restart.
        mShared->hostProxy->readyToRestartProcessing(
            mInstanceId, new ReplyHandler(mShared, mListener, Answer::RESTART, -1, mInstanceId, -1));
    }
    void onPluginMisbehaving(PluginMisbehavingNotification* n) override {
        mListener->onPluginMisbehaving(n->getReason());
    }
    void onBusNamesChanged(BusNamesChangedNotification*) override {}
    void onUpdateNotAutomatableParameter(UpdateNotAutomatableParameterValueNotification*) override {}
    void onTransportPlayRequest(TransportPlayRequest*) override {}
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

    std::shared_ptr<Shared> mShared;
    int32_t mInstanceId;
    PluginHostProxyListener* mListener = nullptr;
};

PluginDeviceHostProxy::PluginDeviceHostProxy(::PluginHostProxy* hostProxy, Poster poster)
    : mHostProxy(hostProxy), mShared(std::make_shared<Shared>()) {
    mShared->poster = std::move(poster);
    mShared->hostProxy = hostProxy;
}

PluginDeviceHostProxy::~PluginDeviceHostProxy() {
    mShared->listeners.clear();
}

PluginInstanceInfo PluginDeviceHostProxy::describe(CreatePluginInstanceReply const* reply) {
    PluginInstanceInfo info;
    info.instanceId = reply->getInstanceId();
    info.hasEditor = reply->hasGUI();
    if (reply->getIOState() != nullptr)
        info.io = reply->getIOState();
    PluginInstanceState const* state = reply->getState();
    info.parameters = parametersOf(state);
    if (state != nullptr) {
        for (auto const& program : state->getPrograms())
            info.programs.push_back(program->getName());
        info.supportsMpe = state->supportsMPE();
        info.supportsVst3NoteExpressions = state->supportsNoteExpressions();
        info.hasKeyNames = state->hasKeyNames();
    }
    return info;
}

void PluginDeviceHostProxy::createPluginInstance(PluginLoadRequest const& request, PluginHostProxyListener* listener) {
    mShared->listeners.insert(listener);
    SmartPtr<ReplyHandler> reply(new ReplyHandler(mShared, listener, Answer::CREATE, request.requestId, -1, -1));
    SmartPtr<NotificationsHandler> notifications(new NotificationsHandler(mShared, -1));
    int32_t const id = mHostProxy->createPluginInstance(request.apiType, request.location, request.deviceId,
                                                        request.initialPluginState, reply.get(), notifications.get());
    // The handlers read the id only on this thread, after this call: their answers are posted here.
    reply->setInstanceId(id);
    notifications->setInstanceId(id);
    mShared->instances[id] = listener;
}

void PluginDeviceHostProxy::destroyPluginInstance(int32_t instanceId, int32_t requestId) {
    PluginHostProxyListener* listener = nullptr;
    auto found = mShared->instances.find(instanceId);
    if (found != mShared->instances.end())
        listener = found->second;
    mShared->forgetInstance(instanceId);
    if (requestId < 0 || listener == nullptr) {
        mHostProxy->destroyPluginInstance(instanceId);
        return;
    }
    mHostProxy->cancelAsyncReplies(instanceId);
    mHostProxy->unloadPlugin(instanceId,
                             new ReplyHandler(mShared, listener, Answer::DESTROY, requestId, instanceId, -1));
}

void PluginDeviceHostProxy::showPluginWindow(int32_t instanceId, PluginWindowRequest const& w) {
    mHostProxy->openGUI(instanceId, w.parentWindowHandle, w.shouldActivate, w.windowTitle, w.isPositionKnown, w.x, w.y,
                        w.isSizeKnown, w.width, w.height, w.displayScalingFactor, w.displayX, w.displayY,
                        w.displayWidth, w.displayHeight);
}

void PluginDeviceHostProxy::hidePluginWindow(int32_t instanceId) {
    mHostProxy->closeGUI(instanceId);
}

namespace {

template <typename Map>
PluginHostProxyListener* listenerOf(Map const& instances, int32_t instanceId) {
    auto found = instances.find(instanceId);
    return found != instances.end() ? found->second : nullptr;
}

} // namespace

void PluginDeviceHostProxy::loadPreset(int32_t instanceId, int32_t requestId, String const& path) {
    PluginHostProxyListener* listener = listenerOf(mShared->instances, instanceId);
    if (listener != nullptr)
        mHostProxy->loadPreset(instanceId, path,
                               new ReplyHandler(mShared, listener, Answer::LOAD_PRESET, requestId, instanceId, -1));
}

void PluginDeviceHostProxy::saveState(int32_t instanceId, int32_t requestId, String const& path) {
    PluginHostProxyListener* listener = listenerOf(mShared->instances, instanceId);
    if (listener != nullptr)
        mHostProxy->savePreset(instanceId, path,
                               new ReplyHandler(mShared, listener, Answer::SAVE_STATE, requestId, instanceId, -1));
}

void PluginDeviceHostProxy::updateTrackInfo(int32_t instanceId, String const& title, int32_t color, int32_t index,
                                            String const& uuid) {
    mHostProxy->updateTrackInfo(instanceId, title, color, index, uuid);
}

void PluginDeviceHostProxy::updateHardwareChannelMapping(int32_t instanceId, int32_t inputLeft, int32_t inputRight) {
    mHostProxy->updateHardwareChannelMapping(instanceId, inputLeft, inputRight);
}

void PluginDeviceHostProxy::setAudioInputActiveState(int32_t instanceId, int32_t busIndex, bool active) {
    mHostProxy->setAudioInputActiveState(instanceId, busIndex, active);
}

void PluginDeviceHostProxy::invokeDebugAction(int32_t instanceId, String const& name) {
    mHostProxy->invokeDebugAction(instanceId, name);
}

void PluginDeviceHostProxy::setCurrentProgram(int32_t instanceId, int32_t index) {
    mHostProxy->setCurrentProgram(instanceId, index);
}

void PluginDeviceHostProxy::setWindowTitle(int32_t instanceId, String const& title) {
    mHostProxy->setPluginWindowTitle(instanceId, title);
}

void PluginDeviceHostProxy::computeTextFromNormalizedValue(int32_t instanceId, int32_t parameterIndex,
                                                           int32_t requestId, double value) {
    PluginHostProxyListener* listener = listenerOf(mShared->instances, instanceId);
    if (listener != nullptr)
        mHostProxy->computeParameterTextFromNormalizedValue(
            instanceId, parameterIndex, value,
            new ReplyHandler(mShared, listener, Answer::TEXT, requestId, instanceId, parameterIndex));
}

void PluginDeviceHostProxy::computeNormalizedValueFromText(int32_t instanceId, int32_t parameterIndex,
                                                           int32_t requestId, String const& text) {
    PluginHostProxyListener* listener = listenerOf(mShared->instances, instanceId);
    if (listener != nullptr)
        mHostProxy->computeParameterNormalizedValueFromText(
            instanceId, parameterIndex, text,
            new ReplyHandler(mShared, listener, Answer::VALUE, requestId, instanceId, parameterIndex));
}

void PluginDeviceHostProxy::setContextMenu(int32_t instanceId, int32_t,
                                           std::vector<PluginContextMenuItem> const& items) {
    // The item flags as the VST 3 context menus publish them.
    constexpr int32_t IS_SEPARATOR = 1 << 0;
    constexpr int32_t IS_DISABLED = 1 << 1;
    constexpr int32_t IS_CHECKED = 1 << 2;
    constexpr int32_t IS_GROUP = 1 << 3;
    constexpr int32_t IS_GROUP_END = 1 << 4;
    SmartPtr<ContextMenuInfo> menu(new ContextMenuInfo);
    for (PluginContextMenuItem const& item : items) {
        bool const enabled = (item.flags & IS_DISABLED) == 0;
        if ((item.flags & IS_SEPARATOR) != 0)
            menu->addItem(new SeparatorContextMenuItemInfo);
        else if ((item.flags & IS_GROUP_END) != 0)
            continue;
        else if ((item.flags & IS_GROUP) != 0)
            menu->addItem(new TitleContextMenuItemInfo(item.name));
        else if ((item.flags & IS_CHECKED) != 0)
            menu->addItem(new ToggleContextMenuItemInfo(item.name, enabled, item.actionId, true));
        else
            menu->addItem(new ActionContextMenuItemInfo(item.name, enabled, item.actionId));
    }
    mHostProxy->createdContextMenu(instanceId, menu.get());
}

void PluginDeviceHostProxy::forgetListener(PluginHostProxyListener* listener) {
    mShared->listeners.erase(listener);
    for (auto it = mShared->instances.begin(); it != mShared->instances.end();) {
        if (it->second == listener) {
            mShared->parameterIndices.erase(it->first);
            it = mShared->instances.erase(it);
        } else {
            ++it;
        }
    }
}

void PluginDeviceHostProxy::hostDied() {
    std::unordered_set<PluginHostProxyListener*> listeners = mShared->listeners;
    mShared->instances.clear();
    mShared->parameterIndices.clear();
    for (PluginHostProxyListener* listener : listeners) {
        if (mShared->isListening(listener))
            listener->hostProxyDied();
    }
}

} // namespace mvr::core
