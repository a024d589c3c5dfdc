/*
 * Carries out engine requests against the plug-in host. Requests that concern the whole host are
 * handled first; the others are matched to an instance by id, put under a time watch and
 * dispatched on their type. State changes the plug-in has pending are processed before and after
 * each request that leaves the instance alive. Answers go back through the request's handler as a
 * reply, a void reply or an error, and each of these first lets the instance send what it still
 * has to report. Commands such as closing a window send no answer.
 */
#include "src/main/cpp/plugin/PluginHostRequestExecution.h"

#include "base/core/Exception.h"
#include "base/core/FilePath.h"
#include "base/core/FileSystem.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "src/main/cpp/plugin/PluginHost.h"
#include "src/main/cpp/plugin/PluginHostReplies.h"
#include "src/main/cpp/plugin/PluginHostRequests.h"
#include "src/main/cpp/plugin/PluginHostWatch.h"
#include "src/main/cpp/plugin/PluginInstance.h"

#include <cmath>

using base::core::SmartPtr;
using base::core::String;
using base::core::StringBuilder;

void PluginHostRequest::execute(PluginHost* host) {
    executePluginHostRequest(host, this);
}

namespace {

// Joins prefix and message: "Could not load preset" and "file not found" give "Could not load
// preset: file not found".
String errorText(char const* prefix, base::core::Exception const& e) {
    return String(StringBuilder(prefix) + ": " + e.getMessage());
}

// Every notification the request produced reaches the engine before its answer.
void beforeSendingReply(PluginHost* host, PluginHostRequest* request) {
    // A destroying request is left out because its instance is already gone by the time the answer
    // is sent.
    auto* instanceRequest = dynamic_cast<PluginInstanceRequest*>(request);
    if (instanceRequest == nullptr || instanceRequest->destroysPluginInstance())
        return;
    // Looked up afresh by id, so an error for a create that made no instance finds none and goes
    // straight out.
    if (PluginInstance* instance = host->getPluginInstance(instanceRequest->getInstanceId()))
        instance->beforeSendingReply(request);
}

void sendReply(PluginHost* host, PluginHostRequest* request, PluginHostReply* reply) {
    // Takes the first reference to the newly made reply, so it is released on return and also if
    // something below throws.
    SmartPtr<PluginHostReply> held(reply);
    beforeSendingReply(host, request);
    if (host->isTracing())
        base::core::getOut()->writeLine(String(StringBuilder("PluginHost: <<<< ") + reply->asString()));
    // A request without a handler is still carried out; only its answer is dropped.
    if (PluginHostProxyHandler* handler = request->getHandler())
        handler->sendReply(request, reply);
}

// For requests whose answer carries no data. There is no reply object to print, so the trace shows
// the request itself.
void sendVoidReply(PluginHost* host, PluginHostRequest* request) {
    beforeSendingReply(host, request);
    if (host->isTracing())
        base::core::getOut()->writeLine(String(StringBuilder("PluginHost: <<<< ") + request->asString()));
    if (PluginHostProxyHandler* handler = request->getHandler())
        handler->sendVoidReply(request);
}

// An error is an answer too, so the instance's pending notifications go out ahead of it just as
// they do for a reply.
void sendError(PluginHost* host, PluginHostRequest* request, String const& message) {
    beforeSendingReply(host, request);
    if (PluginHostProxyHandler* handler = request->getHandler())
        handler->sendErrorMessage(request, message);
}

// The order matters: announce, create, prepare, load the saved state, attach the handler, reply,
// then run the instance's follow-up. Each failure sends exactly one error and returns, so the
// engine gets either a reply or an error.
void executeCreate(PluginHost* host, CreatePluginInstanceRequest* request) {
    PluginHostProxyHandler* handler = request->getHandler();
    // Called before the attempt and not taken back on failure, so a create that fails is counted
    // as well.
    if (handler != nullptr)
        handler->aboutToCreatePluginInstance();
    int32_t const id = request->getInstanceId();
    SmartPtr<PluginInstance> instance;
    try {
        instance =
            host->createPluginInstance(id, request->getApiType(), request->getLocation(), request->getPluginId());
    } catch (base::core::Exception const& e) {
        sendError(host, request, errorText("Could not create plugin instance", e));
        return;
    }
    // Runs before the saved state is loaded and before the latency, the GUI flag and the states
    // are read for the reply.
    instance->prepareBeforeGettingInstanceReply();
    String const& statePath = request->getInitialStatePath();
    // An empty path means that there is no saved state, and the instance starts with the plug-in's
    // own defaults.
    if (!statePath.isEmpty()) {
        base::core::getOut()->writeLine(
            String(StringBuilder("PluginHost: Loading initial plugin state: ") + statePath));
        try {
            instance->loadPreset(statePath);
        } catch (base::core::Exception const& e) {
            // The engine forgets the id after this error: an instance left registered would never go.
            // The live-instance count keeps the create, as the engine's does (it sends no destroy for a
            // failed create), so that both ends still start worker k for the same request. Its close is no
            // part of the load, and bounded as any other.
            MainThreadCallWatch const watch(host, instance.get());
            // The local reference keeps the object valid through this call. The error goes out
            // afterwards, when the id no longer leads to an instance.
            host->destroyPluginInstance(instance.get());
            sendError(host, request, errorText("Could not load initial plugin state", e));
            return;
        }
    }
    // Reached only when the load, if any, has succeeded; an instance that is given up above does
    // not get the handler from here.
    instance->setPluginHostProxyHandler(handler);
    // The reply, with its snapshot of the state, is complete before sendReply lets the instance
    // send its pending notifications.
    sendReply(host, request,
              new CreatePluginInstanceReply(id, instance->getPluginLatency(), instance->hasGUI(),
                                            new PluginInstanceState(instance.get()), instance->getIOState()));
    // Must follow the reply: until that is sent, the engine has not heard that the instance
    // exists.
    instance->afterSendingCreatePluginInstanceReply();
}

void destroy(PluginHost* host, PluginInstance* instance) {
    base::core::getOut()->writeLine(
        String(StringBuilder("PluginHost: Destroying plugin with id ") + instance->getId()));
    host->destroyPluginInstance(instance);
}

// The caller has looked the instance up and holds a reference to it. The static casts rely on
// getType naming the request's real class, so a new type needs a matching class and a case here.
void executeForInstance(PluginHost* host, PluginInstanceRequest* request, PluginInstance* instance) {
    // Read from the request, so it can still be used for the unload reply after the instance has
    // been destroyed.
    int32_t const id = request->getInstanceId();
    switch (request->getType()) {
    // Sends no answer, unlike the unload below, which does the same work and then confirms it.
    case PluginHostRequest::DESTROY_PLUGIN_INSTANCE:
        destroy(host, instance);
        break;
    case PluginHostRequest::UNLOAD_PLUGIN:
        destroy(host, instance);
        sendReply(host, request, new PluginUnloadedReply(id));
        break;
    case PluginHostRequest::OPEN_GUI: {
        OpenGUIRequest::Window const& w = static_cast<OpenGUIRequest*>(request)->getWindow();
        instance->openGUI(static_cast<unsigned>(w.parentWindowHandle), w.shouldActivate, w.windowTitle,
                          w.isPositionKnown, w.x, w.y, w.isSizeKnown, w.width, w.height, w.displayScalingFactor,
                          w.displayX, w.displayY, w.displayWidth, w.displayHeight);
        break;
    }
    case PluginHostRequest::CLOSE_GUI:
        instance->closeGUI();
        break;
    case PluginHostRequest::LOAD_PRESET: {
        String const& path = static_cast<LoadPresetRequest*>(request)->getPath();
        try {
            instance->loadPreset(path);
        } catch (base::core::IOException const& e) {
            sendError(host, request, errorText("Could not load preset", e));
            return;
        }
        sendReply(host, request, new LoadPresetReply(id, path));
        break;
    }
    case PluginHostRequest::SAVE_PRESET: {
        String const& path = static_cast<SavePresetRequest*>(request)->getPath();
        try {
            // For /presets/user/lead.preset the parent is /presets/user. It is created before the
            // save, so a preset can go into a folder that does not exist yet.
            base::core::FilePath directory = base::core::LocalFileSystem::filePathFromNative(path);
            directory.setToParent();
            base::core::fs.createDirectories(directory);
            instance->savePreset(path);
        } catch (base::core::IOException const& e) {
            sendError(host, request, String(StringBuilder("Could not save presset ") + path + ": " + e.getMessage()));
            return;
        }
        sendReply(host, request, new SavePresetReply(id, path));
        break;
    }
    case PluginHostRequest::SET_CURRENT_PROGRAM:
        instance->setCurrentProgramOnMainThread(static_cast<SetCurrentProgramRequest*>(request)->getProgramIndex());
        break;
    case PluginHostRequest::COMPUTE_PARAMETER_TEXT_FROM_NORMALIZED_VALUE: {
        auto* compute = static_cast<ComputeParameterTextFromNormalizedValueRequest*>(request);
        // The lookup uses the plug-in's own parameter index, not the position in the list or the
        // id.
        PluginParameterInfo* info = instance->getParameterWithPluginParamIndex(compute->getParameterIndex());
        if (info == nullptr) {
            // The engine waits for a result, so a bad index is answered with an error and not
            // passed over.
            sendError(host, request, String(StringBuilder("Invalid parameter index ") + compute->getParameterIndex()));
            return;
        }
        double const value = compute->getNormalizedValue();
        // Exactly -1.0, or NaN, stands for no particular value and yields the text the parameter
        // shows now; 0.5 is converted. The comparison is exact, so -0.5 would go to the conversion
        // as well.
        String text = value == -1.0 || std::isnan(value) ? instance->getParameterDisplay(info)
                                                         : instance->getParameterTextFromNormalizedValue(info, value);
        sendReply(host, request,
                  new ComputeParameterTextFromNormalizedValueReply(id, info->getIndex(), info->getListPosition(),
                                                                   static_cast<int32_t>(info->getId()), text));
        break;
    }
    case PluginHostRequest::COMPUTE_PARAMETER_NORMALIZED_VALUE_FROM_TEXT: {
        auto* compute = static_cast<ComputeParameterNormalizedValueFromTextRequest*>(request);
        PluginParameterInfo* info = instance->getParameterWithPluginParamIndex(compute->getParameterIndex());
        if (info == nullptr) {
            sendError(host, request, String(StringBuilder("Invalid parameter index ") + compute->getParameterIndex()));
            return;
        }
        // Declared outside the try block so that the reply can use it; the zero is not sent for
        // text that fails to parse, since the catch returns.
        double value = 0.0;
        try {
            value = instance->getParameterNormalizedValueFromText(info, compute->getText());
        } catch (base::core::Exception const& e) {
            sendError(host, request, errorText("Could not parse normalized value from text", e));
            return;
        }
        sendReply(host, request,
                  new ComputeParameterNormalizedValueFromTextReply(id, info->getIndex(), info->getListPosition(),
                                                                   static_cast<int32_t>(info->getId()), value));
        break;
    }
    case PluginHostRequest::SET_AUDIO_INPUT_BUS_ACTIVE_STATE: {
        auto* bus = static_cast<SetAudioInputBusActiveStateRequest*>(request);
        // An instance without an IO state ignores the request.
        if (instance->getIOState() != nullptr)
            instance->setAudioInputBusActiveState(bus->getBusIndex(), bus->isActive());
        break;
    }
    case PluginHostRequest::SET_WINDOW_TITLE:
        instance->setWindowTitle(static_cast<SetWindowTitleRequest*>(request)->getTitle());
        break;
    case PluginHostRequest::UPDATE_TRACK_INFO: {
        auto* track = static_cast<UpdateTrackInfoRequest*>(request);
        instance->setTrackInfo(track->getTrackTitle(), track->getTrackColor(), track->getTrackIndex(),
                               track->getTrackUuid());
        break;
    }
    case PluginHostRequest::READY_TO_RESTART_PROCESSING: {
        // Set by the call through a reference. When true, the reply carries a new snapshot of the
        // instance state; when false, it carries null, which is written as a single false flag.
        bool changed = false;
        instance->readyToRestartProcessing(changed);
        sendReply(host, request,
                  new ReadyToRestartProcessingReply(id, changed ? new PluginInstanceState(instance) : nullptr,
                                                    instance->getIOState()));
        break;
    }
    case PluginHostRequest::UPDATE_HARDWARE_CHANNEL_MAPPING: {
        auto* mapping = static_cast<UpdateHardwareChannelMappingRequest*>(request);
        instance->setHardwareChannelMapping(mapping->getInputLeft(), mapping->getInputRight());
        break;
    }
    case PluginHostRequest::CREATED_CONTEXT_MENU:
        // Normally never queued (PluginHost::postToHost); run directly it fills the slot all the same.
        host->setPendingContextMenu(static_cast<CreatedContextMenuRequest*>(request)->getMenu());
        // Released only after the menu is in its slot, so a thread woken by the semaphore finds it
        // there.
        host->getContextMenuSemaphore().release(1);
        break;
    case PluginHostRequest::INVOKE_DEBUG_ACTION:
        instance->invokeDebugAction(static_cast<InvokeDebugActionPluginRequest*>(request)->getName());
        break;
    default:
        break;
    }
}

// What a host process's watch allows a request's call into its instance: the long bound for the plug-in's window,
// which the user may be in (its editor's opening and close, its title), and for the user's data (a program
// change, a preset's load or save); the short one for the engine's own calls (an unload, a restart, a bus
// activation, a query).
PluginHostWatch::Bound boundOf(PluginHostRequest const* request) {
    // A type that is not listed gets the short bound, so a new request that may wait on the user
    // has to be added here.
    switch (request->getType()) {
    case PluginHostRequest::OPEN_GUI:
    case PluginHostRequest::CLOSE_GUI:
    case PluginHostRequest::SET_WINDOW_TITLE:
    case PluginHostRequest::SET_CURRENT_PROGRAM:
    case PluginHostRequest::LOAD_PRESET:
    case PluginHostRequest::SAVE_PRESET:
        return PluginHostWatch::Bound::USER_CALL;
    default:
        return PluginHostWatch::Bound::MAIN_THREAD_CALL;
    }
}

} // namespace

// Runs one request to its end. The types that need no existing instance return from the switch;
// the rest go on to the lookup by id.
void executePluginHostRequest(PluginHost* host, PluginHostRequest* request) {
    switch (request->getType()) {
    case PluginHostRequest::CREATE_PLUGIN_INSTANCE: {
        // A load has no bound, its saved state included: the engine waits for its answer however long a
        // plug-in takes to load.
        MainThreadCallWatch const unbounded(host, nullptr, PluginHostWatch::NO_BOUND);
        executeCreate(host, static_cast<CreatePluginInstanceRequest*>(request));
        return;
    }
    case PluginHostRequest::SHOW_ALL_GUIS:
        host->showAllGUIs();
        return;
    case PluginHostRequest::HIDE_ALL_GUIS:
        host->hideAllGUIs();
        return;
    case PluginHostRequest::ACTIVATE_APP_GUI:
    // Accepted without effect; the case keeps them from reaching the instance lookup.
    case PluginHostRequest::DEACTIVATE_APP_GUI:
        return;
    case PluginHostRequest::SHUTDOWN:
        // The handler alone carries out the shutdown, so a request without one changes nothing.
        if (PluginHostProxyHandler* handler = request->getHandler())
            handler->shutdown();
        return;
    case PluginHostRequest::PING:
        // Answered without touching a plug-in, which shows the engine that this thread still works
        // through its requests.
        sendVoidReply(host, request);
        return;
    default:
        break;
    }
    auto* instanceRequest = dynamic_cast<PluginInstanceRequest*>(request);
    if (instanceRequest == nullptr)
        return;
    bool const destroys = instanceRequest->destroysPluginInstance();
    if (destroys) {
        // Told before the lookup, so a destroy is announced even when its instance is no longer
        // found.
        if (PluginHostProxyHandler* handler = request->getHandler())
            handler->aboutToDestroyPluginInstance();
    }
    // This reference keeps the object valid after a destroying request has removed it from the
    // host, for the watch and the state test below.
    SmartPtr<PluginInstance> instance(host->getPluginInstance(instanceRequest->getInstanceId()));
    if (!instance) {
        base::core::getError()->writeLine(
            String(StringBuilder("No plugin instance found with id ") + instanceRequest->getInstanceId()));
        return;
    }
    // Covers the state processing as well as the request itself. Declared after the instance
    // reference, it ends before that reference is released.
    MainThreadCallWatch const watch(host, instance.get(), boundOf(request));
    // A destroying request skips the state processing on both sides, since afterwards there is no
    // live plug-in to ask.
    if (destroys) {
        executeForInstance(host, instanceRequest, instance.get());
        return;
    }
    // Changes from before the request are dealt with first, so they are not mixed with those the
    // request causes.
    instance->processPluginStateChanges();
    executeForInstance(host, instanceRequest, instance.get());
    // The instance may have ended during the call, and a destroyed one must not be asked for
    // changes.
    if (instance->getState() != PluginInstance::DESTROYED)
        instance->processPluginStateChanges();
}
