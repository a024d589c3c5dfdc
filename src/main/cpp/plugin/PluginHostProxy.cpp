/*
 * Turns each call into one request object and passes it through a single helper, which attaches
 * the proxy's handler and calls the subclass's sendRequest. Calls whose outcome matters to the
 * caller carry a reply handler; the others go without one. Whether a call waits is decided by
 * sendRequest, not here. Beyond building requests, the code only numbers new instances, cancels
 * replies ahead of a destroy and filters window sizes.
 */
#include "src/main/cpp/plugin/PluginHostProxy.h"

using base::core::SmartPtr;
using base::core::String;

namespace {

// Both bounds are inclusive: 10 and 16000 pass, 9 and 16001 do not.
bool isWindowSizeSendable(int32_t size) {
    return size >= PluginHostProxy::MIN_WINDOW_SIZE && size <= PluginHostProxy::MAX_WINDOW_SIZE;
}

} // namespace

SmartPtr<PluginHostReply> PluginHostProxy::send(PluginHostRequest* request, PluginHostAsyncReplyHandler* handler) {
    // Callers pass a freshly allocated request that nobody owns yet. This reference keeps it alive
    // during the send and releases it afterwards, also when sendRequest throws, unless the
    // subclass has kept a reference of its own.
    SmartPtr<PluginHostRequest> held(request);
    request->setHandler(mHandler.get());
    return sendRequest(request, handler);
}

int32_t PluginHostProxy::createPluginInstance(PluginApiType api, String const& location, String const& pluginId,
                                              String const& initialStatePath, PluginHostAsyncReplyHandler* handler,
                                              PluginNotificationsHandler* notificationsHandler) {
    // The counter advances before the send, so a failed create still uses up its number: if the
    // send for 3 throws, the next instance is 4. The id travels inside the request, so both sides
    // agree on it without waiting for a reply.
    int32_t const instanceId = mNextInstanceId++;
    send(new CreatePluginInstanceRequest(instanceId, api, location, pluginId, initialStatePath, notificationsHandler),
         handler);
    return instanceId;
}

void PluginHostProxy::destroyPluginInstance(int32_t instanceId) {
    // Has to precede the send: the cancel covers what is pending for the instance at this moment,
    // and the destroy request is not yet among it.
    cancelAsyncReplies(instanceId);
    send(new DestroyPluginInstanceRequest(instanceId));
}

// Unlike a destroy, this leaves the instance's earlier pending replies in place.
void PluginHostProxy::unloadPlugin(int32_t instanceId, PluginHostAsyncReplyHandler* handler) {
    send(new UnloadPluginRequest(instanceId), handler);
}

void PluginHostProxy::openGUI(int32_t instanceId, int64_t parentWindowHandle, bool shouldActivate,
                              String const& windowTitle, bool isPositionKnown, int32_t x, int32_t y, bool isSizeKnown,
                              int32_t width, int32_t height, double displayScalingFactor, int32_t displayX,
                              int32_t displayY, int32_t displayWidth, int32_t displayHeight) {
    OpenGUIRequest::Window window;
    window.parentWindowHandle = parentWindowHandle;
    window.shouldActivate = shouldActivate;
    window.windowTitle = windowTitle;
    // The position gets no range check, and x and y are copied even when the flag is false, so the
    // flag has to travel with them.
    window.isPositionKnown = isPositionKnown;
    window.x = x;
    window.y = y;
    // One side out of range discards both: 800 by 600 stays known, while 800 by 5 becomes unknown
    // because 5 is below 10.
    window.isSizeKnown = isSizeKnown && isWindowSizeSendable(width) && isWindowSizeSendable(height);
    // A rejected width or height is not copied, so the out-of-range numbers do not reach the host.
    if (window.isSizeKnown) {
        window.width = width;
        window.height = height;
    }
    window.displayScalingFactor = displayScalingFactor;
    window.displayX = displayX;
    window.displayY = displayY;
    window.displayWidth = displayWidth;
    window.displayHeight = displayHeight;
    // The window is moved into the request and must not be read after this.
    send(new OpenGUIRequest(instanceId, std::move(window)));
}

void PluginHostProxy::setPluginWindowTitle(int32_t instanceId, String const& title) {
    send(new SetWindowTitleRequest(instanceId, title));
}

void PluginHostProxy::closeGUI(int32_t instanceId) {
    send(new CloseGUIRequest(instanceId));
}

void PluginHostProxy::setAudioInputActiveState(int32_t instanceId, int32_t busIndex, bool active) {
    send(new SetAudioInputBusActiveStateRequest(instanceId, busIndex, active));
}

// Carries no instance id, since it concerns the whole host; the same holds for the three methods
// that follow.
void PluginHostProxy::showAllGUIs() {
    send(new ShowAllGUIsRequest);
}

void PluginHostProxy::hideAllGUIs() {
    send(new HideAllGUIsRequest);
}

void PluginHostProxy::activateAppGUI() {
    send(new ActivateAppGUIRequest);
}

void PluginHostProxy::deactivateAppGUI() {
    send(new DeactivateAppGUIRequest);
}

// Only the path is passed on; no file is opened on this side. The handler is the way to learn the
// outcome.
void PluginHostProxy::loadPreset(int32_t instanceId, String const& path, PluginHostAsyncReplyHandler* handler) {
    send(new LoadPresetRequest(instanceId, path), handler);
}

void PluginHostProxy::savePreset(int32_t instanceId, String const& path, PluginHostAsyncReplyHandler* handler) {
    send(new SavePresetRequest(instanceId, path), handler);
}

// The index is passed on unchecked, and without a handler.
void PluginHostProxy::setCurrentProgram(int32_t instanceId, int32_t programIndex) {
    send(new SetCurrentProgramRequest(instanceId, programIndex));
}

// The text does not come back as a return value but through the handler, which therefore has to be
// prepared for a later call or a cancellation. The method below does the reverse conversion in the
// same way.
void PluginHostProxy::computeParameterTextFromNormalizedValue(int32_t instanceId, int32_t parameterIndex,
                                                              double normalizedValue,
                                                              PluginHostAsyncReplyHandler* handler) {
    send(new ComputeParameterTextFromNormalizedValueRequest(instanceId, parameterIndex, normalizedValue), handler);
}

void PluginHostProxy::computeParameterNormalizedValueFromText(int32_t instanceId, int32_t parameterIndex,
                                                              String const& text,
                                                              PluginHostAsyncReplyHandler* handler) {
    send(new ComputeParameterNormalizedValueFromTextRequest(instanceId, parameterIndex, text), handler);
}

// Sends the request and nothing more: pending replies are neither cancelled nor failed here.
void PluginHostProxy::shutdown() {
    send(new ShutdownRequest);
}

void PluginHostProxy::readyToRestartProcessing(int32_t instanceId, PluginHostAsyncReplyHandler* handler) {
    send(new ReadyToRestartProcessingRequest(instanceId), handler);
}

// The reply is dropped, so the caller learns the result only from a normal return or an exception.
void PluginHostProxy::ping() {
    send(new PingRequest);
}

// All four track values go out together, so a caller changing just one must supply the current
// values of the others.
void PluginHostProxy::updateTrackInfo(int32_t instanceId, String const& trackTitle, int32_t trackColor,
                                      int32_t trackIndex, String const& trackUuid) {
    send(new UpdateTrackInfoRequest(instanceId, trackTitle, trackColor, trackIndex, trackUuid));
}

void PluginHostProxy::updateHardwareChannelMapping(int32_t instanceId, int32_t inputLeft, int32_t inputRight) {
    send(new UpdateHardwareChannelMappingRequest(instanceId, inputLeft, inputRight));
}

// This request must not wait its turn in the host's action queue: the thread that empties the
// queue is the one blocked until the menu arrives.
void PluginHostProxy::createdContextMenu(int32_t instanceId, ContextMenuInfo* menu) {
    send(new CreatedContextMenuRequest(instanceId, menu));
}

void PluginHostProxy::invokeDebugAction(int32_t instanceId, String const& name) {
    send(new InvokeDebugActionPluginRequest(instanceId, name));
}
