// The engine's handle on one plug-in host (its own, or a host process): every operation becomes the
// matching request, sent through the subclass's sendRequest with the caller's reply handler or none.
// The base numbers the instances it creates (1, 2 … per proxy, never reused) and keeps no record of
// what it sent: pending requests, request ids and replies are the subclass's.
//
// Threads: driven from one thread (the object-manager thread), so the instance counter has no lock; the
// subclasses guard their own tables. Life: reference-counted; destroying it releases its handler.
#pragma once

#include "base/core/Object.h"
#include "base/core/String.h"
#include "src/main/cpp/plugin/ContextMenuItemInfo.h"
#include "src/main/cpp/plugin/PluginHostReplies.h"
#include "src/main/cpp/plugin/PluginHostRequests.h"

#include <cstdint>

class PluginHostProxy : public base::core::Object {
public:
    // The editor's size goes to the host only within these bounds each way.
    static constexpr int32_t MIN_WINDOW_SIZE = 10;
    static constexpr int32_t MAX_WINDOW_SIZE = 16000;

    // Answers the new instance's id at once: later requests may use it before the create reply arrives,
    // since the host runs requests one at a time in arrival order.
    virtual int32_t createPluginInstance(PluginApiType api, base::core::String const& location,
                                         base::core::String const& pluginId, base::core::String const& initialStatePath,
                                         PluginHostAsyncReplyHandler* handler,
                                         PluginNotificationsHandler* notificationsHandler);
    // Cancels the instance's pending replies first, so that none of its reply handlers runs after this.
    virtual void destroyPluginInstance(int32_t instanceId);
    virtual void unloadPlugin(int32_t instanceId, PluginHostAsyncReplyHandler* handler);
    // Every pending request for the instance gets replyCanceled and loses its handler; for an id that is
    // not negative the instance's notifications handler is forgotten too.
    virtual void cancelAsyncReplies(int32_t instanceId) = 0;
    // A size outside 10 to 16,000 either way goes out as unknown.
    virtual void openGUI(int32_t instanceId, int64_t parentWindowHandle, bool shouldActivate,
                         base::core::String const& windowTitle, bool isPositionKnown, int32_t x, int32_t y,
                         bool isSizeKnown, int32_t width, int32_t height, double displayScalingFactor, int32_t displayX,
                         int32_t displayY, int32_t displayWidth, int32_t displayHeight);
    virtual void setPluginWindowTitle(int32_t instanceId, base::core::String const& title);
    virtual void closeGUI(int32_t instanceId);
    virtual void setAudioInputActiveState(int32_t instanceId, int32_t busIndex, bool active);
    virtual void showAllGUIs();
    virtual void hideAllGUIs();
    virtual void activateAppGUI();
    virtual void deactivateAppGUI();
    virtual void loadPreset(int32_t instanceId, base::core::String const& path, PluginHostAsyncReplyHandler* handler);
    virtual void savePreset(int32_t instanceId, base::core::String const& path, PluginHostAsyncReplyHandler* handler);
    virtual void setCurrentProgram(int32_t instanceId, int32_t programIndex);
    virtual void computeParameterTextFromNormalizedValue(int32_t instanceId, int32_t parameterIndex,
                                                         double normalizedValue, PluginHostAsyncReplyHandler* handler);
    virtual void computeParameterNormalizedValueFromText(int32_t instanceId, int32_t parameterIndex,
                                                         base::core::String const& text,
                                                         PluginHostAsyncReplyHandler* handler);
    virtual void shutdown();
    virtual void readyToRestartProcessing(int32_t instanceId, PluginHostAsyncReplyHandler* handler);
    // Returns once the host has answered; a host error raises PluginException.
    virtual void ping();
    virtual void updateTrackInfo(int32_t instanceId, base::core::String const& trackTitle, int32_t trackColor,
                                 int32_t trackIndex, base::core::String const& trackUuid);
    virtual void updateHardwareChannelMapping(int32_t instanceId, int32_t inputLeft, int32_t inputRight);
    virtual void createdContextMenu(int32_t instanceId, ContextMenuInfo* menu);
    virtual void invokeDebugAction(int32_t instanceId, base::core::String const& name);
    // Delivers the request; a request answered on the main pipe waits for its reply and answers it (or
    // raises PluginException with the host's text), an asynchronous one is kept with its handler.
    virtual base::core::SmartPtr<PluginHostReply> sendRequest(PluginHostRequest* request,
                                                              PluginHostAsyncReplyHandler* handler) = 0;

    PluginHostProxyHandler* getHandler() const noexcept { return mHandler.get(); }

protected:
    void setHandler(PluginHostProxyHandler* handler) { mHandler = handler; }
    // Sets the proxy's handler on the request and sends it.
    base::core::SmartPtr<PluginHostReply> send(PluginHostRequest* request,
                                               PluginHostAsyncReplyHandler* handler = nullptr);

private:
    base::core::SmartPtr<PluginHostProxyHandler> mHandler;
    int32_t mNextInstanceId = 1;
};
