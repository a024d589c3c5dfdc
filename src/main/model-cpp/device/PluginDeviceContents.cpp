/*
 * Model side of a plug-in that lives in a plug-in host. Requests from the application go to the
 * host through a proxy obtained for each load, and the host's answers come back as calls that
 * update the application. Messages tell the node which host and audio context to use. The request
 * id and instance id tie answers to the current load. An instance ends in two steps: the node lets
 * go first, then the host is asked to destroy it. The lists of pending and awaited unloads and of
 * retired proxies hold what is still open in between.
 */
#include "src/main/model-cpp/device/PluginDeviceContents.h"

#include "base/core/Exception.h"
#include "base/core/OutputStream.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "model-gen/mavro_core/MavroDocumentClass.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"
#include "src/main/model-cpp/device/PluginDeviceContentsNode.h"
#include "src/main/model-cpp/device/PluginDeviceParameterAtom.h"
#include "src/main/model-cpp/document/MavroDocument.h"
#include "src/main/model-cpp/routing/EngineDeviceMidiNoteDestination.h"
#include "src/main/model-cpp/routing/PluginAudioSidechainRoutingComponent.h"
#include "src/main/model-cpp/transport/Transport.h"

#include <algorithm>
#include <string>
#include <utility>

namespace mvr::core {

namespace {

// Shared by all contents. While it is null, a load request fails with NO_HOST_PROXY.
PluginDeviceHostProxyProvider* hostProxyProvider = nullptr;

// Diagnostics the plug-in host knows; anything else from the application stays here.
// The instances' debug actions, reachable from the application in debug builds only.
constexpr char const* ALLOWED_DEBUG_ACTIONS[] = {"simulate-crash",
                                                 "simulate-audio-crash",
                                                 "simulate-parameter-values-changed",
                                                 "simulate-parameter-list-changed",
                                                 "reverse-parameters",
                                                 "simulate-hang",
                                                 "simulate-delete-first-param",
                                                 "simulate-re-add-first-param",
                                                 "enable-tracing",
                                                 "disable-tracing",
                                                 "simulate-missing-begin-end-edit",
                                                 "simulate-remote-controls-for-all-params8",
                                                 "simulate-remote-controls-for-all-params4",
                                                 "simulate-select-first-remote-controls-page"};

// Writes the reason to the error stream and changes nothing. The setters that call it return right
// after, so the old value stays and the node gets no message.
void refuse(std::string const& line) {
    base::core::getError()->writeLine(base::core::String(("Refused a change from the application: " + line).c_str()));
}

} // namespace

// Takes effect with the next load; a contents that already has a proxy keeps it.
void PluginDeviceContents::setHostProxyProvider(PluginDeviceHostProxyProvider* provider) {
    hostProxyProvider = provider;
}

PluginDeviceHostProxyProvider* PluginDeviceContents::getHostProxyProvider() {
    return hostProxyProvider;
}

PluginDeviceContents::~PluginDeviceContents() {
    // Destruction waits until the node came back from the audio thread (or there never was an audio
    // thread): only now can no call of the node be inside the instance. It must not stay behind in the
    // host, and no answer can reach a contents that is gone: the destroys below hand it what its proxies
    // still owed, which it drops as a removed one does.
    mRemoved = true;
    // mCreatedInstanceId and not mInstanceId: after a removal from the document mInstanceId is
    // already -1, while the created id still names the instance in the host. The request id -1
    // means that nobody waits for an answer.
    if (mHostProxy != nullptr && mCreatedInstanceId >= 0)
        mHostProxy->destroyPluginInstance(mCreatedInstanceId, -1);
    // Before the proxies are let go below, because the waiting unloads still call them.
    dropPendingUnloads();
    mAwaitedUnloads.clear();
    forgetHostProxy();
    // The list is emptied before the first call, so anything that comes back from forgetListener
    // finds no retired proxy here.
    for (PluginHostProxy* retired : std::exchange(mRetiredProxies, {}))
        retired->forgetListener(this);
}

void PluginDeviceContents::forgetHostProxy() {
    // The proxy may go with this call: it is forgotten first.
    if (PluginHostProxy* proxy = std::exchange(mHostProxy, nullptr))
        proxy->forgetListener(this);
}

void PluginDeviceContents::aboutToRemoveFromAncestor(pindra::core::ModelObject* ancestor, bool deleted) {
    // Only a deletion from the document ends the plug-in. Any other removal goes straight to the
    // base class and leaves the instance loaded.
    if (deleted && dynamic_cast<MavroDocument*>(ancestor) != nullptr) {
        // The node may still be running the instance: it is destroyed, with the unloads still waiting
        // for the node, only when this contents is (after its node came back from the audio thread).
        mRemoved = true;
        mLoadPending = false;
        mEarlyRemoteControls = nullptr;
        mKeptBackLayout = nullptr;
        if (mHostProxy != nullptr)
            mHostProxy->stopAnswering(this);
        for (PluginHostProxy* retired : mRetiredProxies)
            retired->stopAnswering(this);
        // Clears mInstanceId but leaves mCreatedInstanceId, which the destructor needs to destroy
        // the instance.
        endInstance();
    }
    PluginDeviceContentsBase::aboutToRemoveFromAncestor(ancestor, deleted);
}

EngineObjectNode* PluginDeviceContents::doCreateNode() {
    return new PluginDeviceContentsNode(this);
}

void PluginDeviceContents::doSetSupportsMpe(bool supportsMpe) {
    PluginDeviceContentsBase::doSetSupportsMpe(supportsMpe);
    sendMessage(SET_SUPPORTS_MPE, engine::Arguments::createWithBool(supportsMpe));
}

void PluginDeviceContents::doSetForceMpe(bool forceMpe) {
    PluginDeviceContentsBase::doSetForceMpe(forceMpe);
    sendMessage(SET_FORCE_MPE, engine::Arguments::createWithBool(forceMpe));
}

void PluginDeviceContents::doSetMpePitchBendRange(int32_t range) {
    // Both ends are allowed: 1 and 96 are stored and sent, 0 and 97 are refused.
    if (range < 1 || range > 96) {
        refuse("mpe_pitch_bend_range " + std::to_string(range) + " is outside 1 to 96");
        return;
    }
    PluginDeviceContentsBase::doSetMpePitchBendRange(range);
    sendMessage(SET_MPE_PITCH_BEND_RANGE, engine::Arguments::createWithInt(range));
}

void PluginDeviceContents::doSetTransportTimeAlignmentDelay(int32_t delay) {
    PluginDeviceContentsBase::doSetTransportTimeAlignmentDelay(delay);
    sendMessage(SET_TRANSPORT_TIME_ALIGNMENT_DELAY, engine::Arguments::createWithInt(delay));
}

void PluginDeviceContents::doSetAutoSuspend(AutoSuspendMode* autoSuspend) {
    // Refused before anything is stored, because the message below reads the id of the mode.
    if (autoSuspend == nullptr) {
        refuse("auto_suspend cannot be none");
        return;
    }
    PluginDeviceContentsBase::doSetAutoSuspend(autoSuspend);
    sendMessage(SET_AUTO_SUSPEND, engine::Arguments::createWithInt(autoSuspend->getId()));
}

void PluginDeviceContents::doSetMidiNoteDestination(EngineDeviceMidiNoteDestination* destination) {
    PluginDeviceContentsBase::doSetMidiNoteDestination(destination);
    EngineObjectNode* node = nullptr;
    // A null destination, or one that is not an EngineObject, leaves the node null. The message is
    // sent all the same, so that the node does not keep the previous destination.
    if (auto* object = dynamic_cast<EngineObject*>(destination))
        node = object->createEngineObjectNodeHierarchy();
    sendMessage(SET_MIDI_NOTE_DESTINATION, engine::Arguments::createWithNodePointer(node));
}

void PluginDeviceContents::doSetSelectedProgramIndex(int32_t index) {
    // Compared before the base class stores the new index; afterwards the two would be equal and
    // the host would not be told. Setting 3 when 3 is already selected does not reach the host.
    if (isPluginLoaded() && index != getSelectedProgramIndex())
        mHostProxy->setCurrentProgram(mInstanceId, index);
    PluginDeviceContentsBase::doSetSelectedProgramIndex(index);
}

void PluginDeviceContents::doSetPluginWindowTitle(base::core::String const& title) {
    PluginDeviceContentsBase::doSetPluginWindowTitle(title);
    if (isPluginLoaded())
        mHostProxy->setWindowTitle(mInstanceId, title);
}

void PluginDeviceContents::doAddParameter(PluginDeviceParameterAtom* parameter, uint64_t index) {
    PluginDeviceContentsBase::doAddParameter(parameter, index);
    NodeManager* manager = hasNode() ? nodeManager() : nullptr;
    if (manager == nullptr || parameter == nullptr)
        return;
    // The position is read back from the model after the insertion, so the node's children follow
    // the order the model really has, whatever index was passed in.
    if (EngineObjectNode* node = parameter->createEngineObjectNodeHierarchy())
        manager->queueAddChildNode(getNode(), PARAMETERS, node, getParameterIndex(parameter));
}

void PluginDeviceContents::doRemoveParameter(PluginDeviceParameterAtom* parameter, uint64_t index, bool deleted) {
    NodeManager* manager = hasNode() ? nodeManager() : nullptr;
    // Looked up before the base class removes the parameter, while it still has a position. An
    // index at or beyond the count means that it is not in the list, and nothing is queued.
    uint64_t const at = getParameterIndex(parameter);
    if (manager != nullptr && at < getParameterCount() && parameter->hasNode())
        manager->queueRemoveChildNode(getNode(), PARAMETERS, parameter->getNode(), at);
    PluginDeviceContentsBase::doRemoveParameter(parameter, index, deleted);
}

void PluginDeviceContents::doClearParameters() {
    // One request empties the node's whole list, in place of a removal for each parameter.
    if (NodeManager* manager = hasNode() ? nodeManager() : nullptr)
        manager->queueClearChildNodes(getNode(), PARAMETERS);
    PluginDeviceContentsBase::doClearParameters();
}

// Starts a load in this order: give up a load still pending, obtain a proxy, release the loaded
// instance, create the new one. The proxy comes before the release, so a request that gets none
// ends with a failure answer and leaves a loaded plug-in in place.
void PluginDeviceContents::askEngineToLoadPlugin(int32_t requestId, base::core::String const& pluginLocation,
                                                 bool is64Bit, bool isDpiAware,
                                                 base::core::String const& initialPluginState,
                                                 base::core::String const& sandboxGroupName,
                                                 bool canHostInEngineProcess) {
    PluginLoadRequest request;
    request.requestId = requestId;
    request.apiType = getPluginApiType();
    request.location = pluginLocation;
    request.deviceId = getDeviceIdAsString();
    request.is64Bit = is64Bit;
    request.isDpiAware = isDpiAware;
    request.initialPluginState = initialPluginState;
    request.sandboxGroupName = sandboxGroupName;
    request.canHostInEngineProcess = canHostInEngineProcess;
    // The previous load's id names the instance it made, which a successful request replaces.
    int32_t const previousRequestId = mRequestId;
    mRequestId = requestId;
    // A load still pending, with no instance yet, goes with its host proxy before the next proxy is
    // obtained: a host that holds nothing else then ends, however long its main thread stays in that load,
    // and this load goes to a new host instead of waiting behind the stuck one.
    if (mHostProxy != nullptr && mInstanceId < 0)
        retireHostProxy();
    PluginHostProxy* proxy = nullptr;
    try {
        proxy = hostProxyProvider != nullptr ? hostProxyProvider->getHostProxy(request) : nullptr;
    } catch (base::core::IOException const& e) {
        // Only an IOException becomes an answer to the application; other exceptions pass on to
        // the caller.
        base::core::String const reason(base::core::StringBuilder(NO_HOST_PROXY_BECAUSE) + e.getMessage());
        base::core::getError()->writeLine(reason);
        engineFailedToLoadPlugin(requestId, reason);
        return;
    }
    // Reached both without a provider and when the provider returns no proxy.
    if (proxy == nullptr) {
        engineFailedToLoadPlugin(requestId, base::core::String(NO_HOST_PROXY));
        return;
    }
    if (mHostProxy != nullptr && mInstanceId >= 0) {
        // The node may be inside a call of the loaded instance: it goes as an unloaded one does, once the
        // node has let go of it, but without an answer of its own.
        int32_t const loaded = mInstanceId;
        // Sets mInstanceId to -1, which is why the id was copied to a local first.
        endInstance();
        mCreatedInstanceId = -1;
        mAudioContext = nullptr;
        mKeptBackLayout = nullptr;
        // Comes before retireHostProxy: with a node, the entry queued here makes owes() true, so
        // the old proxy is kept until the node has let go. The entry bears the previous load's id,
        // since mRequestId already names the new one.
        releaseInstance(previousRequestId, loaded, mHostProxy, false);
    }
    // The provider may return the proxy already in use, for example when both plug-ins share a
    // host. That one stays and must not be retired.
    if (mHostProxy != proxy)
        retireHostProxy();
    mHostProxy = proxy;
    // Set before the call, because pluginInstanceCreated turns away an answer when no load is
    // pending, even one that arrives before createPluginInstance returns.
    mLoadPending = true;
    mEarlyRemoteControls = nullptr;
    proxy->createPluginInstance(request, this);
}

void PluginDeviceContents::askEngineToUnloadPlugin(int32_t requestId) {
    // From here on an answer to the pending load is turned away: an instance that still arrives is
    // not taken over.
    mLoadPending = false;
    mAudioContext = nullptr;
    mEarlyRemoteControls = nullptr;
    mKeptBackLayout = nullptr;
    if (mHostProxy == nullptr || mInstanceId < 0) {
        // The node is told even though there is no instance. The entry with id -1 merely matches
        // the node's answer and later asks nothing of the host, since the application gets its
        // answer right below.
        releaseInstance(requestId, -1, nullptr, false);
        // A load still pending goes with its host proxy: its instance is destroyed, and a host that holds
        // nothing else ends although its main thread may never return from that load.
        retireHostProxy();
        engineUnloadedPlugin(requestId);
        return;
    }
    // Copied before endInstance resets it. The application is answered later, when the host
    // reports the instance destroyed or not destroyed.
    int32_t const instance = mInstanceId;
    endInstance();
    mCreatedInstanceId = -1;
    releaseInstance(requestId, instance, mHostProxy, true);
}

// First step of an unload. The caller says with answered whether the application waits for this
// request id; a replaced instance goes with false, as the application asked for a load and not for
// an unload.
void PluginDeviceContents::releaseInstance(int32_t requestId, int32_t instanceId, PluginHostProxy* proxy,
                                           bool answered) {
    sendMessage(UNLOAD_PLUGIN, engine::Arguments::createWithInt(requestId));
    PendingUnload const unload{requestId, instanceId, proxy, answered};
    if (hasNode() && nodeManager() != nullptr) {
        // The node may be inside a call of the plug-in: the host unloads it once the node has let go. Every
        // message 13 has its entry, so that the node's answers, which come in order, find theirs.
        mPendingUnloads.push_back(unload);
        return;
    }
    // Without a node nothing can be inside the instance, so there is no one to wait for.
    unloadInHost(unload);
}

// Second step of an unload, run once the node has let go. An entry without an instance does
// nothing, one without an answer is destroyed with id -1, and one with an answer is put on the
// awaited list until the host replies.
void PluginDeviceContents::unloadInHost(PendingUnload const& unload) {
    if (unload.instanceId < 0)
        return;
    if (unload.proxy == nullptr) {
        // Its host died meanwhile, and the instance with it.
        if (unload.answered)
            engineUnloadedPlugin(unload.requestId);
        return;
    }
    if (!unload.answered) {
        unload.proxy->destroyPluginInstance(unload.instanceId, -1);
        return;
    }
    // Listed before the call, so that a reply that comes back during the call finds its entry.
    mAwaitedUnloads.emplace_back(unload.requestId, unload.proxy);
    unload.proxy->destroyPluginInstance(unload.instanceId, unload.requestId);
}

void PluginDeviceContents::unloadReleasedInstance(int32_t requestId) {
    // The oldest entry of that id: the node answers in the order of the messages.
    auto const pending = std::find_if(mPendingUnloads.begin(), mPendingUnloads.end(),
                                      [requestId](auto const& unload) { return unload.requestId == requestId; });
    if (pending == mPendingUnloads.end())
        return;
    // Copied because the erase ends the iterator. The entry must be gone before
    // forgetRetiredProxyIfDone asks owes(), or it would still count against its proxy and keep it.
    PendingUnload const unload = *pending;
    mPendingUnloads.erase(pending);
    unloadInHost(unload);
    forgetRetiredProxyIfDone(unload.proxy);
}

// Closes an unload after either answer of the host, success or failure. An id that is not awaited,
// such as the -1 of an unanswered destroy, changes nothing.
void PluginDeviceContents::settleAwaitedUnload(int32_t requestId) {
    auto const awaited = std::find_if(mAwaitedUnloads.begin(), mAwaitedUnloads.end(),
                                      [requestId](auto const& entry) { return entry.first == requestId; });
    if (awaited == mAwaitedUnloads.end())
        return;
    PluginHostProxy* const proxy = awaited->second;
    // Erased first, because owes() counts the entries of this list.
    mAwaitedUnloads.erase(awaited);
    forgetRetiredProxyIfDone(proxy);
}

void PluginDeviceContents::dropPendingUnloads() {
    // Moved to a local list, so that calls coming back from the host during the loop cannot change
    // the list it walks.
    std::vector<PendingUnload> const pending = std::move(mPendingUnloads);
    mPendingUnloads.clear();
    // Entries whose host died have a null proxy, and mere placeholders have instance id -1;
    // neither has anything left to destroy.
    for (PendingUnload const& unload : pending)
        if (unload.proxy != nullptr && unload.instanceId >= 0)
            unload.proxy->destroyPluginInstance(unload.instanceId, -1);
}

// Tells whether this contents still needs the proxy, either for an instance that waits for the
// node or for an unload the host has not answered. With answersOnly, waiting instances that nobody
// expects an answer for do not count. For a proxy with just one replaced instance waiting,
// owes(proxy, false) is true and owes(proxy, true) is false.
bool PluginDeviceContents::owes(PluginHostProxy const* proxy, bool answersOnly) const {
    for (PendingUnload const& unload : mPendingUnloads)
        if (unload.proxy == proxy && unload.instanceId >= 0 && (unload.answered || !answersOnly))
            return true;
    for (auto const& awaited : mAwaitedUnloads)
        if (awaited.second == proxy)
            return true;
    return false;
}

// Takes the proxy out of use. One that owes nothing is let go at once; otherwise it moves to
// mRetiredProxies and stays until its last unload is settled. When a plug-in is replaced by one in
// another host and the node still holds the old instance, the old proxy stops answering but is
// kept, because the destroy must still go through it.
void PluginDeviceContents::retireHostProxy() {
    PluginHostProxy* const proxy = std::exchange(mHostProxy, nullptr);
    if (proxy == nullptr)
        return;
    if (!owes(proxy, false)) {
        proxy->forgetListener(this);
        return;
    }
    // Only the unloads' answers may still come from it.
    if (!owes(proxy, true))
        proxy->stopAnswering(this);
    mRetiredProxies.push_back(proxy);
}

// Called whenever an unload has moved on. The proxy currently in use is not in the retired list
// and therefore stays, however little it owes.
void PluginDeviceContents::forgetRetiredProxyIfDone(PluginHostProxy* proxy) {
    auto const retired = std::find(mRetiredProxies.begin(), mRetiredProxies.end(), proxy);
    if (proxy == nullptr || retired == mRetiredProxies.end() || owes(proxy, false))
        return;
    // Taken off the list first, since the proxy may end with the call that follows.
    mRetiredProxies.erase(retired);
    proxy->forgetListener(this);
}

void PluginDeviceContents::askEngineToShowPluginWindow(int64_t parentWindowHandle, bool shouldActivate,
                                                       base::core::String const& windowTitle, bool isPositionKnown,
                                                       int32_t x, int32_t y, bool isSizeKnown, int32_t width,
                                                       int32_t height, double displayScalingFactor, int32_t displayX,
                                                       int32_t displayY, int32_t displayWidth, int32_t displayHeight) {
    if (!isPluginLoaded())
        return;
    // The values go in by position, so their order must follow PluginWindowRequest. Neighbours of
    // the same type, such as x and y, would swap without an error from the compiler.
    PluginWindowRequest const request{
        parentWindowHandle, shouldActivate, windowTitle, isPositionKnown,      x,        y,
        isSizeKnown,        width,          height,      displayScalingFactor, displayX, displayY,
        displayWidth,       displayHeight};
    mHostProxy->showPluginWindow(mInstanceId, request);
    // The plug-in keeps running while its window is open.
    sendMessage(SET_WINDOW_OPEN, engine::Arguments::createWithBool(true));
}

// The node is not told here. It learns that the window is closed from onPluginWindowClosed, when
// the host reports it.
void PluginDeviceContents::askEngineToHidePluginWindow() {
    if (isPluginLoaded())
        mHostProxy->hidePluginWindow(mInstanceId);
}

// The application waits for an answer to its request id, so without an instance the failure is
// reported at once. Saving the state below does the same.
void PluginDeviceContents::askEngineToLoadPluginPreset(int32_t requestId, base::core::String const& presetPath) {
    if (isPluginLoaded())
        mHostProxy->loadPreset(mInstanceId, requestId, presetPath);
    else
        engineFailedToLoadPreset(requestId, base::core::String(NO_PLUGIN_INSTANCE));
}

void PluginDeviceContents::askEngineToSavePluginState(int32_t requestId, base::core::String const& presetFilename) {
    if (isPluginLoaded())
        mHostProxy->saveState(mInstanceId, requestId, presetFilename);
    else
        engineFailedToSavePluginState(requestId, base::core::String(NO_PLUGIN_INSTANCE));
}

// Carries no request id: without a loaded plug-in the information is dropped without an answer.
void PluginDeviceContents::askEngineToUpdateTrackInfo(base::core::String const& trackTitle, int32_t trackColor,
                                                      int32_t trackIndex, base::core::String const& trackUuid) {
    if (isPluginLoaded())
        mHostProxy->updateTrackInfo(mInstanceId, trackTitle, trackColor, trackIndex, trackUuid);
}

void PluginDeviceContents::askEngineToUpdateHardwareChannelMapping(int32_t inputLeft, int32_t inputRight) {
    if (isPluginLoaded())
        mHostProxy->updateHardwareChannelMapping(mInstanceId, inputLeft, inputRight);
}

// With NDEBUG defined every name is refused. Otherwise the name must match an entry of the list
// exactly, including case.
bool PluginDeviceContents::isAllowedDebugAction(base::core::String const& name) {
#ifdef NDEBUG
    (void)name;
    return false;
#else
    for (char const* allowed : ALLOWED_DEBUG_ACTIONS) {
        if (name.getStdString() == allowed)
            return true;
    }
    return false;
#endif
}

void PluginDeviceContents::askEngineToInvokeDebugAction(base::core::String const& name) {
    if (!isPluginLoaded())
        return;
    if (!isAllowedDebugAction(name)) {
        base::core::getError()->writeLine(base::core::String("Ignoring a debug action that is not allowed"));
        return;
    }
    mHostProxy->invokeDebugAction(mInstanceId, name);
}

// Last step of a restart, called when the application has taken the new parameters. It applies the
// layout kept back until then; with none kept back there is nothing to do.
void PluginDeviceContents::askEngineToRestartProcessingAfterParametersUpdated() {
    base::core::getOut()->writeLine(base::core::String(RESTARTING));
    if (!mKeptBackLayout)
        return;
    // Moved to a local pointer that keeps the layout alive during defineIo. The member is emptied,
    // so a second call does not apply the same layout again.
    base::core::SmartPtr<PluginIOState> const layout = std::move(mKeptBackLayout);
    defineIo(layout.get());
}

void PluginDeviceContents::computeTextFromNormalizedValue(PluginDeviceParameterAtom const* atom, int32_t requestId,
                                                          double value) {
    if (atom == nullptr)
        return;
    // The host is asked with the plug-in's own parameter index, not the position in the list here.
    // textComputed finds the atom again by that same index.
    if (isPluginLoaded())
        mHostProxy->computeTextFromNormalizedValue(mInstanceId, atom->getPluginParamIndex(), requestId, value);
    else
        const_cast<PluginDeviceParameterAtom*>(atom)->engineFailedToComputedTextFromNormalizedValue(
            requestId, base::core::String(NO_PLUGIN_INSTANCE));
}

void PluginDeviceContents::computeNormalizedValueFromText(PluginDeviceParameterAtom const* atom, int32_t requestId,
                                                          base::core::String const& text) {
    if (atom == nullptr)
        return;
    // Same path as for the text; the host's reply comes back through valueComputed or
    // valueNotComputed.
    if (isPluginLoaded())
        mHostProxy->computeNormalizedValueFromText(mInstanceId, atom->getPluginParamIndex(), requestId, text);
    else
        const_cast<PluginDeviceParameterAtom*>(atom)->engineFailedToComputedNormalizedValueFromText(
            requestId, base::core::String(NO_PLUGIN_INSTANCE));
}

void PluginDeviceContents::createdContextMenu(ContextMenuInfo* menu) {
    if (mHostProxy != nullptr && isPluginLoaded())
        mHostProxy->createdContextMenu(mInstanceId, menu);
}

void PluginDeviceContents::applyNoteSupport(PluginInstanceInfo const& instance) {
    setSupportsMpe(instance.supportsMpe);
    sendMessage(SET_SUPPORTS_MPE, engine::Arguments::createWithBool(instance.supportsMpe));
    setSupportsVst3NoteExpressions(instance.supportsVst3NoteExpressions);
    sendMessage(SET_SUPPORTS_NOTE_EXPRESSIONS, engine::Arguments::createWithBool(instance.supportsVst3NoteExpressions));
}

// Shared by the first load and a restart that brings a whole new instance state. Each group is
// reported anew: parameters, programs, values that cannot be automated, and key names.
void PluginDeviceContents::defineInstanceState(int32_t requestId, PluginInstanceInfo const& instance,
                                               bool isRestartingAudio) {
    base::core::getOut()->writeLine(base::core::String(APPLYING_INSTANCE_STATE));
    defineParameters(requestId, instance.parameters, isRestartingAudio);
    beginDefinePrograms(static_cast<int32_t>(instance.programs.size()));
    for (size_t i = 0; i < instance.programs.size(); ++i)
        setProgramName(static_cast<int32_t>(i), instance.programs[i]);
    endDefinePrograms();
    // These are just collected here. The node gets the list when onEndNotifications is called.
    for (auto const& [index, value] : instance.notAutomatable)
        onNotAutomatableParameterValue(index, value);
    // Without key names an empty string goes along with the false flag, whatever the instance
    // holds.
    setKeyNames(instance.hasKeyNames, instance.hasKeyNames ? instance.keyNames : base::core::String());
}

void PluginDeviceContents::pluginInstanceCreated(int32_t requestId, PluginInstanceInfo const& instance) {
    if (mRemoved) {
        // Not applied: the instance goes with the contents' destruction, as every one of a removed contents.
        if (requestId == mRequestId && instance.instanceId >= 0)
            mCreatedInstanceId = instance.instanceId;
        return;
    }
    // Two conditions must hold: a load is still pending, and the answer bears its id. If
    // mRequestId is 8, an answer for request 7 is turned away even while load 8 is pending.
    if (!mLoadPending || requestId != mRequestId) {
        // The load was given up meanwhile: the instance has no place here.
        if (mHostProxy != nullptr && instance.instanceId >= 0)
            mHostProxy->destroyPluginInstance(instance.instanceId, -1);
        return;
    }
    mLoadPending = false;
    // Set before defineIo, which creates the node's audio context only for an instance id of 0 or
    // more. endInstance clears this id, while the created id below outlives a removal.
    mInstanceId = instance.instanceId;
    mCreatedInstanceId = instance.instanceId;
    setHasEditor(instance.hasEditor);
    // An instance without a layout counts as having no latency.
    setPluginLatency(instance.io ? instance.io->getLatency() : 0);
    defineIo(instance.io.get());
    // The note support follows the key names, as on a restart.
    defineInstanceState(requestId, instance, false);
    applyNoteSupport(instance);
    engineLoadedPlugin(requestId);
    // Remote controls that came during the load wait until here, because their parameter ids are
    // looked up in mParameterIds, which defineInstanceState has just filled. They are also
    // reported after the application has learned that the plug-in is loaded.
    if (mEarlyRemoteControls) {
        base::core::SmartPtr<RemoteControls> const controls = std::move(mEarlyRemoteControls);
        reportRemoteControls(controls.get());
    }
}

void PluginDeviceContents::pluginInstanceFailed(int32_t requestId, base::core::String const& error) {
    // A failure of a load that was given up or replaced is not reported, as the application no
    // longer waits for it.
    if (!mLoadPending || requestId != mRequestId)
        return;
    mLoadPending = false;
    mEarlyRemoteControls = nullptr;
    engineFailedToLoadPlugin(requestId, error);
}

void PluginDeviceContents::pluginInstanceDestroyed(int32_t requestId) {
    // Destroys asked for with -1 had no request from the application behind them, so nothing is
    // reported.
    if (requestId >= 0)
        engineUnloadedPlugin(requestId);
    settleAwaitedUnload(requestId);
}

// A failed destroy settles the unload too. If the entry stayed, a retired proxy would be kept
// waiting for an answer that has already come.
void PluginDeviceContents::pluginInstanceNotDestroyed(int32_t requestId, base::core::String const& error) {
    if (requestId >= 0)
        engineFailedToUnloadPlugin(requestId, error);
    settleAwaitedUnload(requestId);
}

// A removed contents answers nothing (its proxies still hand it what was owed when it stops hearing them).
void PluginDeviceContents::presetLoaded(int32_t requestId, base::core::String const& path) {
    if (!mRemoved)
        engineLoadedPreset(requestId, path);
}

void PluginDeviceContents::presetNotLoaded(int32_t requestId, base::core::String const& error) {
    if (!mRemoved)
        engineFailedToLoadPreset(requestId, error);
}

void PluginDeviceContents::stateSaved(int32_t requestId, base::core::String const& path) {
    if (!mRemoved)
        engineSavedPluginState(requestId, path);
}

void PluginDeviceContents::stateNotSaved(int32_t requestId, base::core::String const& error) {
    if (!mRemoved)
        engineFailedToSavePluginState(requestId, error);
}

void PluginDeviceContents::textComputed(int32_t parameterIndex, int32_t requestId, base::core::String const& text) {
    // An answer may arrive after the plug-in was unloaded or its parameters were replaced. Without
    // a matching atom it is dropped. The three answers below work the same way.
    if (PluginDeviceParameterAtom* atom = isPluginLoaded() ? parameterWithPluginIndex(parameterIndex) : nullptr)
        atom->engineComputedTextFromNormalizedValue(requestId, text);
}

void PluginDeviceContents::textNotComputed(int32_t parameterIndex, int32_t requestId, base::core::String const& error) {
    base::core::getError()->writeLine(base::core::String(
        base::core::StringBuilder("Could not compute parameter text from normalized value: ") + error));
    if (PluginDeviceParameterAtom* atom = isPluginLoaded() ? parameterWithPluginIndex(parameterIndex) : nullptr)
        atom->engineFailedToComputedTextFromNormalizedValue(requestId, error);
}

void PluginDeviceContents::valueComputed(int32_t parameterIndex, int32_t requestId, double value) {
    if (PluginDeviceParameterAtom* atom = isPluginLoaded() ? parameterWithPluginIndex(parameterIndex) : nullptr)
        atom->engineComputedNormalizedValueFromText(requestId, value);
}

void PluginDeviceContents::valueNotComputed(int32_t parameterIndex, int32_t requestId,
                                            base::core::String const& error) {
    base::core::getError()->writeLine(base::core::String(
        base::core::StringBuilder("Could not compute parameter normalized value from text: ") + error));
    if (PluginDeviceParameterAtom* atom = isPluginLoaded() ? parameterWithPluginIndex(parameterIndex) : nullptr)
        atom->engineFailedToComputedNormalizedValueFromText(requestId, error);
}

// The host's answer in a restart, in one of two forms. Without an instance state just the buses or
// latency changed, and the layout is applied at once. With one, the parameters are defined anew
// first, and the layout waits for askEngineToRestartProcessingAfterParametersUpdated.
void PluginDeviceContents::readyToRestartProcessingAnswered(PluginIOState* io, PluginInstanceInfo const* instance) {
    base::core::getOut()->writeLine(base::core::String("Ready to restart processing"));
    if (!isPluginLoaded() || io == nullptr)
        return;
    if (instance == nullptr) {
        // A layout left from an earlier restart must not be applied later on top of this newer
        // one.
        mKeptBackLayout = nullptr;
        defineIo(io);
        return;
    }
    // A restart has no request of its own, so the id of the load that made the instance is used.
    defineInstanceState(mRequestId, *instance, true);
    applyNoteSupport(*instance);
    // The buses wait until the application has taken the new parameters.
    mKeptBackLayout = io;
}

// Clears out each reference to a proxy whose host ended, then reports what was lost. Waiting
// unloads stay listed with a null proxy, because the node will still answer them. Unloads the host
// had been asked for fail, and a crash is reported if the current proxy took a plug-in with it.
void PluginDeviceContents::hostProxyDied(PluginHostProxy* proxy) {
    // An unload still waiting for the node: the instance was there until the host took it with it.
    bool const unloading = std::any_of(mPendingUnloads.begin(), mPendingUnloads.end(), [proxy](auto const& unload) {
        return unload.proxy == proxy && unload.instanceId >= 0;
    });
    // The proxy lets go of itself: nothing here may reach it any more.
    for (PendingUnload& unload : mPendingUnloads)
        if (unload.proxy == proxy)
            unload.proxy = nullptr;
    // The ids are gathered first and answered after the loop, since an answer to the application
    // may lead to calls that change mAwaitedUnloads.
    std::vector<int32_t> unanswered;
    for (auto it = mAwaitedUnloads.begin(); it != mAwaitedUnloads.end();) {
        if (it->second == proxy) {
            unanswered.push_back(it->first);
            it = mAwaitedUnloads.erase(it);
        } else {
            ++it;
        }
    }
    mRetiredProxies.erase(std::remove(mRetiredProxies.begin(), mRetiredProxies.end(), proxy), mRetiredProxies.end());
    // An unload the host was asked for and could not answer any more.
    if (!mRemoved)
        for (int32_t const id : unanswered)
            engineFailedToUnloadPlugin(id, base::core::String(HOST_DIED));
    // A retired proxy ends here: the plug-in now loaded lives in another host and goes on.
    if (proxy != mHostProxy)
        return;
    int32_t const requestId = mRequestId;
    // Read before the fields are reset below. A loaded plug-in, a pending load and an instance
    // still waiting for the node all count as lost. A proxy with none of these ends without a
    // crash report, even if an unload already failed above.
    bool const hadInstance = isPluginLoaded() || mLoadPending || unloading;
    ::PluginHostProxy* host = mHostProxy != nullptr ? mHostProxy->getPluginHost() : nullptr;
    mAudioContext = nullptr;
    // Only compared by the node, never followed.
    if (hasNode() && host != nullptr)
        sendMessage(HOST_PROXY_DIED, engine::Arguments::createWithPointer(host));
    mLoadPending = false;
    mEarlyRemoteControls = nullptr;
    mKeptBackLayout = nullptr;
    endInstance();
    mCreatedInstanceId = -1;
    mHostProxy = nullptr;
    // Last, with all state reset, so that a new load started in response does not meet the dead
    // proxy. The id was copied for the same reason.
    if (hadInstance && !mRemoved)
        pluginHostCrashed(requestId);
}

void PluginDeviceContents::onPluginWindowClosed() {
    pluginWindowClosed();
    sendMessage(SET_WINDOW_OPEN, engine::Arguments::createWithBool(false));
}

void PluginDeviceContents::onPluginWindowMoved(int32_t x, int32_t y) {
    pluginWindowMoved(x, y);
}

void PluginDeviceContents::onPluginWindowSized(int32_t width, int32_t height, bool wasResizedByUser) {
    pluginWindowSized(width, height, wasResizedByUser);
}

void PluginDeviceContents::onBeginParameterEdit(int32_t parameterIndex) {
    // The index is a position in the parameter list. The contents' own notification below goes out
    // even when no parameter stands there.
    if (PluginDeviceParameterAtom* parameter = parameterAtIndex(parameterIndex))
        parameter->beginEditInPluginGUI();
    beginParameterEdit(parameterIndex);
}

void PluginDeviceContents::onEndParameterEdit(int32_t parameterIndex) {
    if (PluginDeviceParameterAtom* parameter = parameterAtIndex(parameterIndex))
        parameter->endEditInPluginGUI();
    endParameterEdit(parameterIndex);
}

void PluginDeviceContents::onPluginStateModified() {
    markAsModified();
}

void PluginDeviceContents::onPluginMisbehaving(base::core::String const& reason) {
    pluginIsMisbehaving(reason);
}

void PluginDeviceContents::onParameterValueChanged(int32_t parameterIndex, double value) {
    // -1 (as a float) is the host's "no value".
    float const rounded = static_cast<float>(value);
    // Compared after the rounding, so a double that is nearly -1, such as -1.00000001, is dropped
    // too.
    if (rounded == -1.0f)
        return;
    if (PluginDeviceParameterAtom* atom = parameterWithPluginIndex(parameterIndex))
        atom->updateValueFromPlugin(rounded);
}

// First step of a restart. The node is asked to stop using the instance and answers with
// READY_TO_RESTART_PROCESSING; onMessage then tells the host, whose new layout arrives in
// readyToRestartProcessingAnswered.
void PluginDeviceContents::onRequestRestartProcessing() {
    base::core::getOut()->writeLine(
        base::core::String("Requesting restart of processing because IO buses or latency have changed"));
    if (!isPluginLoaded()) {
        base::core::getOut()->writeLine(
            base::core::String("Plugin is being unloaded so request restart processing will be ignored"));
        return;
    }
    // A layout from an earlier restart is out of date now that another change was announced.
    mKeptBackLayout = nullptr;
    sendMessage(PluginDeviceContents::RESTART_PROCESSING, nullptr);
    // Gives up just the reference held here. The node has its own and sends it back with
    // RETURN_HOST.
    mAudioContext = nullptr;
}

void PluginDeviceContents::onBusNamesChanged(std::vector<std::pair<int32_t, base::core::String>> const& inputs,
                                             std::vector<std::pair<int32_t, base::core::String>> const& outputs) {
    if (!mIoState)
        return;
    auto rename = [](std::vector<base::core::SmartPtr<PluginAudioBus>> const& buses,
                     std::vector<std::pair<int32_t, base::core::String>> const& names) {
        // Indices that do not name a bus are skipped: with two buses, -1 and 2 are ignored while 0
        // and 1 are renamed.
        for (auto const& [index, name] : names)
            if (index >= 0 && size_t(index) < buses.size() && buses[size_t(index)])
                buses[size_t(index)]->setName(name);
    };
    rename(mIoState->getInputBuses(), inputs);
    rename(mIoState->getOutputBuses(), outputs);
    // The application gets the whole layout again. The node is not told, because it receives
    // channel numbers and no names.
    reportIo(mIoState.get());
}

void PluginDeviceContents::onTransportPlayRequest() {
    auto* document = dynamic_cast<MavroDocument*>(getAncestorOfType(MavroDocumentClass::getInstance()));
    // A contents that is not in a document finds none, and the request is ignored.
    if (document != nullptr && document->getTransport() != nullptr)
        document->getTransport()->requestTransportStart();
}

void PluginDeviceContents::onSetRemoteControls(SetRemoteControlsNotification* notification) {
    if (notification == nullptr || notification->getRemoteControls() == nullptr)
        return;
    // While a load is pending mParameterIds is still empty, and each parameter id of the controls
    // would be looked up as -1.
    if (mLoadPending) {
        // Only the latest set counts; it follows the answer to the load.
        mEarlyRemoteControls = notification->getRemoteControls();
        return;
    }
    reportRemoteControls(notification->getRemoteControls());
}

void PluginDeviceContents::onSelectRemoteControlsPage(int32_t pageIndex) {
    setSelectedRemoteControlsPageIndex(pageIndex);
}

void PluginDeviceContents::onCreateContextMenu(int32_t parameterIndex) {
    if (PluginDeviceParameterAtom* atom = parameterAtIndex(parameterIndex)) {
        atom->createContextMenu();
        return;
    }
    // No parameter here to ask the application about: the host waits for an answer all the same.
    if (mHostProxy != nullptr && isPluginLoaded()) {
        base::core::SmartPtr<ContextMenuInfo> const empty(new ContextMenuInfo);
        mHostProxy->createdContextMenu(mInstanceId, empty.get());
    }
}

void PluginDeviceContents::onShowContextMenu(int32_t parameterIndex, int32_t screenX, int32_t screenY) {
    if (PluginDeviceParameterAtom* atom = parameterAtIndex(parameterIndex))
        atom->showContextMenu(screenX, screenY);
}

void PluginDeviceContents::onInvokeContextMenuItem(int32_t parameterIndex, int32_t actionId) {
    if (PluginDeviceParameterAtom* atom = parameterAtIndex(parameterIndex))
        atom->invokeContextMenuItemAction(actionId);
}

void PluginDeviceContents::onProcessingRestarted(PluginParameterStates const& parameters, PluginIOState* layout) {
    if (!isPluginLoaded())
        return;
    // Kept back until the application has taken the parameters defined below and calls
    // askEngineToRestartProcessingAfterParametersUpdated.
    mKeptBackLayout = layout;
    defineParameters(mRequestId, parameters, true);
}

void PluginDeviceContents::onNotAutomatableParameterValue(int32_t parameterIndex, float value) {
    // Made on first use, because onEndNotifications gives the whole list away and leaves the
    // member empty.
    if (!mNotAutomatable)
        mNotAutomatable = std::make_unique<NotAutomatableValues>();
    // Keeps one entry for each parameter. The values (4, 0.2), (7, 0.5) and (4, 0.9) leave (4,
    // 0.9) and (7, 0.5).
    for (auto& entry : *mNotAutomatable) {
        if (entry.first == parameterIndex) {
            // Only the latest value of a parameter matters to the node.
            entry.second = value;
            return;
        }
    }
    mNotAutomatable->emplace_back(parameterIndex, value);
}

void PluginDeviceContents::onEndNotifications() {
    // Without a node the list stays here and goes on collecting, so that a node made later still
    // gets the latest values.
    if (!mNotAutomatable || !hasNode())
        return;
    // The record owns the list until the node has it; the node hands it back with message 16.
    sendMessage(SET_NOT_AUTOMATABLE_VALUES, (new engine::Arguments)->addOwnedPointer(mNotAutomatable.release()));
}

// Takes what the node sends back: used-up lists and references to let go of, its readiness for a
// restart, and its release of an instance. Messages with other numbers belong to the base class.
void PluginDeviceContents::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // The list was allocated in onNotAutomatableParameterValue and is deleted here, so the node
    // need not free memory on the audio thread.
    if (message == RETURN_NOT_AUTOMATABLE_VALUES) {
        if (arguments != nullptr && arguments->getCount() >= 1)
            delete static_cast<NotAutomatableValues*>(arguments->getPointer(0));
        return;
    }
    if (message == RETURN_HOST) {
        // The node's references, let go here, where a dead host's proxy may end (and joins its threads).
        if (arguments != nullptr && arguments->getCount() >= 2) {
            if (auto* context = static_cast<PluginAudioContext*>(arguments->getPointer(0)))
                context->decrementRefCount();
            if (auto* proxy = static_cast<::PluginHostProxy*>(arguments->getPointer(1)))
                proxy->decrementRefCount();
        }
        return;
    }
    if (message == READY_TO_RESTART_PROCESSING) {
        base::core::getOut()->writeLine(base::core::String("PluginDeviceContents ready to restart processing"));
        // The plug-in may have been unloaded while the message was on its way; then the host is
        // not asked.
        if (isPluginLoaded() && mHostProxy != nullptr)
            mHostProxy->readyToRestartProcessing(mInstanceId);
        return;
    }
    if (message == PLUGIN_RELEASED) {
        // Removed: the contents' destruction ends every unload still waiting.
        if (!mRemoved && arguments != nullptr && arguments->getCount() >= 1)
            unloadReleasedInstance(arguments->getInt(0));
        return;
    }
    PluginDeviceContentsBase::onMessage(message, arguments);
}

std::vector<unsigned char> PluginDeviceContents::encodeRemoteControls(RemoteControls const* controls) {
    // Declared before the stream that writes into it, and therefore destroyed after it.
    std::vector<uint8_t> bytes;
    base::core::SmartPtr<base::core::VectorOutputStream> out(
        new base::core::VectorOutputStream(&bytes, base::core::BIG));
    controls->write(out.get());
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

// Makes a layout the current one for the application, the host and the node, in that order. It
// runs after a load and at the end of a restart; mInstanceId must be set by then, or the node gets
// no audio context.
void PluginDeviceContents::defineIo(PluginIOState* layout) {
    // One empty layout stands in for null. The extra reference is not given back, so smart
    // pointers that take and drop the layout cannot delete it.
    static PluginIOState* const none = [] {
        auto* empty = new PluginIOState;
        empty->incrementRefCount();
        return empty;
    }();
    base::core::getOut()->writeLine(base::core::String(APPLYING_IO_STATE));
    if (layout == nullptr)
        layout = none;
    else
        mIoState = layout;
    reportIo(layout);
    // Input bus 1 is the sidechain. The host is told whether it is active: yes while the routing
    // has a source, no without a source or without a routing.
    if (layout->getInputBuses().size() >= 2 && mHostProxy != nullptr && mInstanceId >= 0) {
        auto* routing = getAudioSidechainRoutingComponent();
        mHostProxy->setAudioInputActiveState(mInstanceId, 1, routing != nullptr && routing->getHasSource());
    }
    sendIoStateToNode(layout);
    setPluginLatency(layout->getLatency());
}

void PluginDeviceContents::reportIo(PluginIOState const* layout) {
    // The counts announced here must match the definitions that follow, inputs before outputs, up
    // to endDefineIo.
    beginDefineIo(static_cast<int32_t>(layout->getInputBuses().size()),
                  static_cast<int32_t>(layout->getOutputBuses().size()), layout->hasNoteInput() ? 1 : 0,
                  layout->hasNoteOutput() ? 1 : 0);
    for (auto const& bus : layout->getInputBuses())
        defineAudioInputBus(bus->getName(), bus->getChannelIndices());
    for (auto const& bus : layout->getOutputBuses())
        defineAudioOutputBus(bus->getName(), bus->getChannelIndices());
    endDefineIo();
}

void PluginDeviceContents::sendIoStateToNode(PluginIOState* layout) {
    // A new context for each layout. Without a proxy or an instance it is null, and the node gets
    // the null pointer in the message.
    mAudioContext =
        mHostProxy != nullptr && mInstanceId >= 0 ? mHostProxy->createClientAudioContext(mInstanceId, layout) : nullptr;
    ::PluginHostProxy* host = mHostProxy != nullptr ? mHostProxy->getPluginHost() : nullptr;
    if (hasNode()) {
        // The node drops these references after taking its own; a message without a node is not sent.
        if (host != nullptr)
            host->incrementRefCount();
        if (mAudioContext)
            mAudioContext->incrementRefCount();
        sendMessage(SET_HOST_PROXY, engine::Arguments::createWithPointer(host)
                                        ->addPointer(mAudioContext.get())
                                        ->addBool(layout->hasNoteOutput()));
    }
    // Gives the first two channel indices of a bus, with -1 for what is absent. A bus with indices
    // 2 and 3 gives (2, 3), one with just 5 gives (5, -1), and a missing or empty bus gives (-1,
    // -1). Further channels are left out.
    auto channels = [](std::vector<base::core::SmartPtr<PluginAudioBus>> const& buses, size_t bus) {
        std::pair<int, int> pair{-1, -1};
        if (bus < buses.size()) {
            auto const& indices = buses[bus]->getChannelIndices();
            if (!indices.empty())
                pair.first = indices[0];
            if (indices.size() > 1)
                pair.second = indices[1];
        }
        return pair;
    };
    // Both pairs are sent with every layout, also when a bus is missing, so the node does not go
    // on with the channels of the previous layout.
    auto const main = channels(layout->getInputBuses(), 0);
    auto const sidechain = channels(layout->getInputBuses(), 1);
    sendMessage(SET_MAIN_INPUT_CHANNELS, engine::Arguments::createWithInt(main.first, main.second));
    sendMessage(SET_SIDECHAIN_INPUT_CHANNELS, engine::Arguments::createWithInt(sidechain.first, sidechain.second));
}

void PluginDeviceContents::defineParameters(int32_t requestId, PluginParameterStates const& parameters,
                                            bool isRestartingAudio) {
    // Rebuilt with each definition: the entry at position i is the id of the parameter defined as
    // number i. reportRemoteControls depends on this order.
    mParameterIds.clear();
    beginDefineParameters(requestId, static_cast<int32_t>(parameters.size()));
    for (auto const& state : parameters) {
        PluginParameterInfo const* p = state->getInfo();
        mParameterIds.push_back(p->getId());
        defineParameter(static_cast<int32_t>(p->getId()), p->getIndex(), p->getName(), state->getValue(),
                        state->getText(), p->getUnits(), p->isAutomatable(), p->getGroup(), p->getShortName(),
                        p->isToggle(), p->isStepped(), p->getIntegerMinimum(), p->getIntegerMaximum(),
                        p->getDefaultValue());
    }
    // The flag tells the application that a layout may be waiting for its answer, as it is in a
    // restart.
    endDefineParameters(requestId, isRestartingAudio);
}

void PluginDeviceContents::reportRemoteControls(RemoteControls* controls) {
    // Translates parameter ids to positions in the list. With the ids 10, 42 and 7, id 42 gives 1
    // and an unknown id 99 gives -1. The clean-up comes before the encoding, so its result is what
    // the application receives.
    controls->cleanUp([this](uint32_t parameterId) {
        auto const found = std::find(mParameterIds.begin(), mParameterIds.end(), parameterId);
        return found == mParameterIds.end() ? -1 : static_cast<int32_t>(found - mParameterIds.begin());
    });
    setRemoteControls(encodeRemoteControls(controls));
}

// Looks up by position in the list; negative and too large values from the host give null.
PluginDeviceParameterAtom* PluginDeviceContents::parameterAtIndex(int32_t parameterIndex) const {
    if (parameterIndex < 0 || static_cast<uint64_t>(parameterIndex) >= getParameterCount())
        return nullptr;
    return getParameterAt(static_cast<uint64_t>(parameterIndex));
}

// Looks up by the index the plug-in itself uses, which need not equal the position in the list,
// hence the search. The first match counts, and null means that there is none.
PluginDeviceParameterAtom* PluginDeviceContents::parameterWithPluginIndex(int32_t pluginParamIndex) const {
    for (uint64_t i = 0; i < getParameterCount(); ++i) {
        PluginDeviceParameterAtom* atom = getParameterAt(i);
        if (atom != nullptr && atom->getPluginParamIndex() == pluginParamIndex)
            return atom;
    }
    return nullptr;
}

// Forgets the instance on this side without asking the host for anything. mCreatedInstanceId is
// left to the caller: a load, an unload and a host's death clear it themselves, while a removal
// keeps it for the destructor.
void PluginDeviceContents::endInstance() {
    mInstanceId = -1;
    mIoState = nullptr;
    mParameterIds.clear();
}

} // namespace mvr::core
