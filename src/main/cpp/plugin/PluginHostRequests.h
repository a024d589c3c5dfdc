// The requests of the plug-in host protocol: every operation on a plug-in that is not audio processing
// travels as one of these from a host proxy to a plug-in host, which runs it on its main thread and
// answers with a reply (PluginHostReplies.h). In-process the objects themselves are handed over; to a
// host process they are written on the "main" pipe as the type byte, the request id (only for the kinds
// answered on the asynchronous pipe) and the body, in which an instance request puts its instance id
// first. Both ends use these classes: the engine writes requests and reads replies, the host side reads
// requests (readPluginHostRequest) and frames replies, errors and batches (the write functions below).
// Every number is a fixed-size integer in the stream's byte order (little-endian on the pipes).
//
// Threads: a request is built and written on the thread that drives its proxy (the object-manager
// thread), read on the host's request reader and answered on the host's main thread; not shared.
#pragma once

#include "base/core/InputStream.h"
#include "base/core/Object.h"
#include "base/core/OutputStream.h"
#include "base/core/String.h"
#include "src/main/cpp/plugin/ContextMenuItemInfo.h"

#include <cstdint>

class PluginAudioContext;
class PluginHost;
class PluginHostReply;
class PluginInstance;
class PluginIOState;
class PluginHostRequest;
class PluginNotifications;

// The plug-in standards.
enum class PluginApiType : int32_t { Vst2 = 0, Vst3 = 1 };

// The caller's end of one asynchronous reply: at most one of the three is called for a request.
class PluginHostAsyncReplyHandler : public base::core::Object {
public:
    // The reply will not be delivered (the request's instance was let go first).
    virtual void replyCanceled() = 0;
    virtual void handleReply(PluginHostReply* reply) = 0;
    // The host's error text.
    virtual void handleError(base::core::String const& message) = 0;
};

// Where the notification batches of one instance go on the engine.
class PluginNotificationsHandler : public base::core::Object {
public:
    virtual void handleNotifications(PluginNotifications* notifications) = 0;
};

// The host side's reply sink, one per proxy connection.
class PluginHostProxyHandler : public base::core::Object {
public:
    virtual void sendReply(PluginHostRequest* request, PluginHostReply* reply) = 0;
    virtual void sendVoidReply(PluginHostRequest* request) = 0;
    virtual void sendErrorMessage(PluginHostRequest* request, base::core::String const& message) = 0;
    virtual void sendNotifications(PluginNotifications* notifications) = 0;
    virtual void shutdown() = 0;
    virtual void aboutToCreatePluginInstance() {}
    virtual void aboutToDestroyPluginInstance() {}
    // A worker's call did not leave within the main thread's bounded wait for it: a host process ends here. (A
    // host process's watch, PluginHostWatch, ends the process itself, on its own thread.)
    virtual void workerCallHung() {}
    // The audio context of an instance whose IO state is being captured (the caller holds the result).
    virtual PluginAudioContext* createAudioContext(PluginInstance* instance, PluginIOState* ioState) = 0;
};

class PluginHostRequest : public base::core::Object {
public:
    enum Type : uint8_t {
        CREATE_PLUGIN_INSTANCE = 0,
        DESTROY_PLUGIN_INSTANCE = 1,
        OPEN_GUI = 2,
        CLOSE_GUI = 3,
        LOAD_PRESET = 4,
        SAVE_PRESET = 5,
        SET_CURRENT_PROGRAM = 6,
        COMPUTE_PARAMETER_TEXT_FROM_NORMALIZED_VALUE = 7,
        COMPUTE_PARAMETER_NORMALIZED_VALUE_FROM_TEXT = 8,
        SET_AUDIO_INPUT_BUS_ACTIVE_STATE = 9,
        SHOW_ALL_GUIS = 10,
        HIDE_ALL_GUIS = 11,
        ACTIVATE_APP_GUI = 12,
        DEACTIVATE_APP_GUI = 13,
        SHUTDOWN = 14,
        PING = 15,
        SET_WINDOW_TITLE = 16,
        UPDATE_TRACK_INFO = 17,
        READY_TO_RESTART_PROCESSING = 18,
        UNLOAD_PLUGIN = 19,
        UPDATE_HARDWARE_CHANNEL_MAPPING = 20,
        CREATED_CONTEXT_MENU = 21,
        INVOKE_DEBUG_ACTION = 22,
        REQUEST_TYPE_COUNT = 23,
    };

    virtual uint8_t getType() const = 0;
    // The work on the host's main thread (PluginHost::runRequest calls it): executePluginHostRequest
    // (PluginHostRequestExecution.h) unless a kind does its own.
    virtual void execute(PluginHost* host);
    // True when the request addresses that instance (a create request too, so that letting an instance
    // go also cancels its pending create reply).
    virtual bool isForPluginInstance(int32_t instanceId) const;
    virtual bool hasReply() const { return false; }
    // Only meaningful when hasReply.
    virtual bool isReplyAsync() const { return true; }
    // The body after the type byte and request id.
    virtual void read(base::core::InputStream*) {}
    virtual void write(base::core::OutputStream*) const {}
    // The reply from the reply body that follows the success byte; null for the kinds without one.
    virtual PluginHostReply* readReply(base::core::InputStream*) { return nullptr; }

    // Whether the record carries a request id: answered, and on the asynchronous pipe.
    bool hasAsyncReply() const { return hasReply() && isReplyAsync(); }

    PluginHostProxyHandler* getHandler() const noexcept { return mHandler.get(); }
    void setHandler(PluginHostProxyHandler* handler) { mHandler = handler; }
    PluginHostAsyncReplyHandler* getAsyncReplyHandler() const noexcept { return mAsyncReplyHandler.get(); }
    void setAsyncReplyHandler(PluginHostAsyncReplyHandler* handler) { mAsyncReplyHandler = handler; }
    // -1 until the proxy assigns one.
    int32_t getRequestId() const noexcept { return mRequestId; }
    void setRequestId(int32_t id) noexcept { mRequestId = id; }

private:
    base::core::SmartPtr<PluginHostProxyHandler> mHandler;
    base::core::SmartPtr<PluginHostAsyncReplyHandler> mAsyncReplyHandler;
    int32_t mRequestId = -1;
};

class PluginInstanceRequest : public PluginHostRequest {
public:
    bool isForPluginInstance(int32_t instanceId) const override { return instanceId == mInstanceId; }
    void read(base::core::InputStream* in) override { mInstanceId = in->readInt32(); }
    void write(base::core::OutputStream* out) const override { out->writeInt32(mInstanceId); }
    virtual bool destroysPluginInstance() const { return false; }
    virtual bool processesStateChangesBeforeReply() const { return true; }

    int32_t getInstanceId() const noexcept { return mInstanceId; }

protected:
    explicit PluginInstanceRequest(int32_t instanceId) : mInstanceId(instanceId) {}

private:
    int32_t mInstanceId;
};

class AbstractDestroyPluginRequest : public PluginInstanceRequest {
public:
    bool destroysPluginInstance() const override { return true; }
    bool processesStateChangesBeforeReply() const override { return true; }

protected:
    using PluginInstanceRequest::PluginInstanceRequest;
};

class CreatePluginInstanceRequest : public PluginHostRequest {
public:
    CreatePluginInstanceRequest() = default;
    CreatePluginInstanceRequest(int32_t instanceId, PluginApiType apiType, base::core::String location,
                                base::core::String pluginId, base::core::String initialStatePath,
                                PluginNotificationsHandler* notificationsHandler);
    uint8_t getType() const override { return CREATE_PLUGIN_INSTANCE; }
    bool isForPluginInstance(int32_t instanceId) const override { return instanceId == mInstanceId; }
    bool hasReply() const override { return true; }
    void read(base::core::InputStream* in) override;
    void write(base::core::OutputStream* out) const override;
    PluginHostReply* readReply(base::core::InputStream* in) override;
    // The location and the plug-in id change places against the wire.
    base::core::String asString() const override;

    int32_t getInstanceId() const noexcept { return mInstanceId; }
    PluginApiType getApiType() const noexcept { return mApiType; }
    base::core::String const& getLocation() const noexcept { return mLocation; }
    base::core::String const& getPluginId() const noexcept { return mPluginId; }
    // Empty: none.
    base::core::String const& getInitialStatePath() const noexcept { return mInitialStatePath; }
    // Engine side only; never sent.
    PluginNotificationsHandler* getNotificationsHandler() const noexcept { return mNotificationsHandler.get(); }

private:
    int32_t mInstanceId = -1;
    PluginApiType mApiType = PluginApiType::Vst2;
    base::core::String mLocation;
    base::core::String mPluginId;
    base::core::String mInitialStatePath;
    base::core::SmartPtr<PluginNotificationsHandler> mNotificationsHandler;
};

class DestroyPluginInstanceRequest : public AbstractDestroyPluginRequest {
public:
    explicit DestroyPluginInstanceRequest(int32_t instanceId = -1) : AbstractDestroyPluginRequest(instanceId) {}
    uint8_t getType() const override { return DESTROY_PLUGIN_INSTANCE; }
    base::core::String asString() const override;
};

// The editor window. Without a known position the host takes 0, 0; without a known size -1, -1.
class OpenGUIRequest : public PluginInstanceRequest {
public:
    struct Window {
        int64_t parentWindowHandle = 0;
        bool shouldActivate = false;
        base::core::String windowTitle;
        bool isPositionKnown = false;
        int32_t x = 0;
        int32_t y = 0;
        bool isSizeKnown = false;
        int32_t width = -1;
        int32_t height = -1;
        double displayScalingFactor = 1.0;
        int32_t displayX = 0;
        int32_t displayY = 0;
        int32_t displayWidth = 0;
        int32_t displayHeight = 0;
    };

    explicit OpenGUIRequest(int32_t instanceId = -1) : PluginInstanceRequest(instanceId) {}
    OpenGUIRequest(int32_t instanceId, Window window) : PluginInstanceRequest(instanceId), mWindow(std::move(window)) {}
    uint8_t getType() const override { return OPEN_GUI; }
    void read(base::core::InputStream* in) override;
    void write(base::core::OutputStream* out) const override;
    base::core::String asString() const override;
    Window const& getWindow() const noexcept { return mWindow; }

private:
    Window mWindow;
};

class CloseGUIRequest : public PluginInstanceRequest {
public:
    explicit CloseGUIRequest(int32_t instanceId = -1) : PluginInstanceRequest(instanceId) {}
    uint8_t getType() const override { return CLOSE_GUI; }
    base::core::String asString() const override;
};

// The common shape of the two preset requests: the instance and a path.
class PluginPresetRequest : public PluginInstanceRequest {
public:
    bool hasReply() const override { return true; }
    void read(base::core::InputStream* in) override;
    void write(base::core::OutputStream* out) const override;
    base::core::String const& getPath() const noexcept { return mPath; }

protected:
    PluginPresetRequest(int32_t instanceId, base::core::String path)
        : PluginInstanceRequest(instanceId), mPath(std::move(path)) {}
    base::core::String describe(char const* name) const;

private:
    base::core::String mPath;
};

class LoadPresetRequest : public PluginPresetRequest {
public:
    explicit LoadPresetRequest(int32_t instanceId = -1, base::core::String path = base::core::String())
        : PluginPresetRequest(instanceId, std::move(path)) {}
    uint8_t getType() const override { return LOAD_PRESET; }
    PluginHostReply* readReply(base::core::InputStream* in) override;
    base::core::String asString() const override { return describe("LoadPreset("); }
};

class SavePresetRequest : public PluginPresetRequest {
public:
    explicit SavePresetRequest(int32_t instanceId = -1, base::core::String path = base::core::String())
        : PluginPresetRequest(instanceId, std::move(path)) {}
    uint8_t getType() const override { return SAVE_PRESET; }
    PluginHostReply* readReply(base::core::InputStream* in) override;
    base::core::String asString() const override { return describe("SavePreset("); }
};

class SetCurrentProgramRequest : public PluginInstanceRequest {
public:
    explicit SetCurrentProgramRequest(int32_t instanceId = -1, int32_t programIndex = 0)
        : PluginInstanceRequest(instanceId), mProgramIndex(programIndex) {}
    uint8_t getType() const override { return SET_CURRENT_PROGRAM; }
    void read(base::core::InputStream* in) override;
    void write(base::core::OutputStream* out) const override;
    base::core::String asString() const override;
    int32_t getProgramIndex() const noexcept { return mProgramIndex; }

private:
    int32_t mProgramIndex;
};

class ComputeParameterTextFromNormalizedValueRequest : public PluginInstanceRequest {
public:
    // -1.0: the current value.
    explicit ComputeParameterTextFromNormalizedValueRequest(int32_t instanceId = -1, int32_t parameterIndex = 0,
                                                            double normalizedValue = -1.0)
        : PluginInstanceRequest(instanceId), mParameterIndex(parameterIndex), mNormalizedValue(normalizedValue) {}
    uint8_t getType() const override { return COMPUTE_PARAMETER_TEXT_FROM_NORMALIZED_VALUE; }
    bool hasReply() const override { return true; }
    void read(base::core::InputStream* in) override;
    void write(base::core::OutputStream* out) const override;
    PluginHostReply* readReply(base::core::InputStream* in) override;
    base::core::String asString() const override;
    int32_t getParameterIndex() const noexcept { return mParameterIndex; }
    double getNormalizedValue() const noexcept { return mNormalizedValue; }

private:
    int32_t mParameterIndex;
    double mNormalizedValue;
};

class ComputeParameterNormalizedValueFromTextRequest : public PluginInstanceRequest {
public:
    explicit ComputeParameterNormalizedValueFromTextRequest(int32_t instanceId = -1, int32_t parameterIndex = 0,
                                                            base::core::String text = base::core::String())
        : PluginInstanceRequest(instanceId), mParameterIndex(parameterIndex), mText(std::move(text)) {}
    uint8_t getType() const override { return COMPUTE_PARAMETER_NORMALIZED_VALUE_FROM_TEXT; }
    bool hasReply() const override { return true; }
    void read(base::core::InputStream* in) override;
    void write(base::core::OutputStream* out) const override;
    PluginHostReply* readReply(base::core::InputStream* in) override;
    base::core::String asString() const override;
    int32_t getParameterIndex() const noexcept { return mParameterIndex; }
    base::core::String const& getText() const noexcept { return mText; }

private:
    int32_t mParameterIndex;
    base::core::String mText;
};

class SetAudioInputBusActiveStateRequest : public PluginInstanceRequest {
public:
    explicit SetAudioInputBusActiveStateRequest(int32_t instanceId = -1, int32_t busIndex = 0, bool active = false)
        : PluginInstanceRequest(instanceId), mBusIndex(busIndex), mActive(active) {}
    uint8_t getType() const override { return SET_AUDIO_INPUT_BUS_ACTIVE_STATE; }
    void read(base::core::InputStream* in) override;
    void write(base::core::OutputStream* out) const override;
    base::core::String asString() const override;
    int32_t getBusIndex() const noexcept { return mBusIndex; }
    bool isActive() const noexcept { return mActive; }

private:
    int32_t mBusIndex;
    bool mActive;
};

// The host-wide requests without a body, told apart by their type alone.
class PluginHostWideRequest : public PluginHostRequest {
public:
    explicit PluginHostWideRequest(uint8_t type) : mType(type) {}
    uint8_t getType() const override { return mType; }
    bool isForPluginInstance(int32_t) const override { return false; }
    base::core::String asString() const override;

private:
    uint8_t mType;
};

class ShowAllGUIsRequest : public PluginHostWideRequest {
public:
    ShowAllGUIsRequest() : PluginHostWideRequest(SHOW_ALL_GUIS) {}
};

class HideAllGUIsRequest : public PluginHostWideRequest {
public:
    HideAllGUIsRequest() : PluginHostWideRequest(HIDE_ALL_GUIS) {}
};

class ActivateAppGUIRequest : public PluginHostWideRequest {
public:
    ActivateAppGUIRequest() : PluginHostWideRequest(ACTIVATE_APP_GUI) {}
};

class DeactivateAppGUIRequest : public PluginHostWideRequest {
public:
    DeactivateAppGUIRequest() : PluginHostWideRequest(DEACTIVATE_APP_GUI) {}
};

class ShutdownRequest : public PluginHostWideRequest {
public:
    ShutdownRequest() : PluginHostWideRequest(SHUTDOWN) {}
};

// Answered on the main pipe, with no reply body.
class PingRequest : public PluginHostWideRequest {
public:
    PingRequest() : PluginHostWideRequest(PING) {}
    bool hasReply() const override { return true; }
    bool isReplyAsync() const override { return false; }
};

class SetWindowTitleRequest : public PluginInstanceRequest {
public:
    explicit SetWindowTitleRequest(int32_t instanceId = -1, base::core::String title = base::core::String())
        : PluginInstanceRequest(instanceId), mTitle(std::move(title)) {}
    uint8_t getType() const override { return SET_WINDOW_TITLE; }
    void read(base::core::InputStream* in) override;
    void write(base::core::OutputStream* out) const override;
    base::core::String asString() const override;
    base::core::String const& getTitle() const noexcept { return mTitle; }

private:
    base::core::String mTitle;
};

class UpdateTrackInfoRequest : public PluginInstanceRequest {
public:
    explicit UpdateTrackInfoRequest(int32_t instanceId = -1, base::core::String trackTitle = base::core::String(),
                                    int32_t trackColor = 0, int32_t trackIndex = 0,
                                    base::core::String trackUuid = base::core::String())
        : PluginInstanceRequest(instanceId), mTrackTitle(std::move(trackTitle)), mTrackColor(trackColor),
          mTrackIndex(trackIndex), mTrackUuid(std::move(trackUuid)) {}
    uint8_t getType() const override { return UPDATE_TRACK_INFO; }
    void read(base::core::InputStream* in) override;
    void write(base::core::OutputStream* out) const override;
    base::core::String asString() const override;
    base::core::String const& getTrackTitle() const noexcept { return mTrackTitle; }
    int32_t getTrackColor() const noexcept { return mTrackColor; }
    int32_t getTrackIndex() const noexcept { return mTrackIndex; }
    base::core::String const& getTrackUuid() const noexcept { return mTrackUuid; }

private:
    base::core::String mTrackTitle;
    int32_t mTrackColor;
    int32_t mTrackIndex;
    base::core::String mTrackUuid;
};

class ReadyToRestartProcessingRequest : public PluginInstanceRequest {
public:
    explicit ReadyToRestartProcessingRequest(int32_t instanceId = -1) : PluginInstanceRequest(instanceId) {}
    uint8_t getType() const override { return READY_TO_RESTART_PROCESSING; }
    bool hasReply() const override { return true; }
    bool processesStateChangesBeforeReply() const override { return false; }
    PluginHostReply* readReply(base::core::InputStream* in) override;
    base::core::String asString() const override;
};

class UnloadPluginRequest : public AbstractDestroyPluginRequest {
public:
    explicit UnloadPluginRequest(int32_t instanceId = -1) : AbstractDestroyPluginRequest(instanceId) {}
    uint8_t getType() const override { return UNLOAD_PLUGIN; }
    bool hasReply() const override { return true; }
    PluginHostReply* readReply(base::core::InputStream* in) override;
    base::core::String asString() const override;
};

class UpdateHardwareChannelMappingRequest : public PluginInstanceRequest {
public:
    explicit UpdateHardwareChannelMappingRequest(int32_t instanceId = -1, int32_t inputLeft = 0, int32_t inputRight = 0)
        : PluginInstanceRequest(instanceId), mInputLeft(inputLeft), mInputRight(inputRight) {}
    uint8_t getType() const override { return UPDATE_HARDWARE_CHANNEL_MAPPING; }
    void read(base::core::InputStream* in) override;
    void write(base::core::OutputStream* out) const override;
    // Without the instance id.
    base::core::String asString() const override;
    int32_t getInputLeft() const noexcept { return mInputLeft; }
    int32_t getInputRight() const noexcept { return mInputRight; }

private:
    int32_t mInputLeft;
    int32_t mInputRight;
};

class CreatedContextMenuRequest : public PluginInstanceRequest {
public:
    explicit CreatedContextMenuRequest(int32_t instanceId = -1, ContextMenuInfo* menu = nullptr);
    uint8_t getType() const override { return CREATED_CONTEXT_MENU; }
    void read(base::core::InputStream* in) override;
    void write(base::core::OutputStream* out) const override;
    base::core::String asString() const override;
    ContextMenuInfo* getMenu() const noexcept { return mMenu.get(); }

private:
    base::core::SmartPtr<ContextMenuInfo> mMenu;
};

class InvokeDebugActionPluginRequest : public PluginInstanceRequest {
public:
    explicit InvokeDebugActionPluginRequest(int32_t instanceId = -1, base::core::String name = base::core::String())
        : PluginInstanceRequest(instanceId), mName(std::move(name)) {}
    uint8_t getType() const override { return INVOKE_DEBUG_ACTION; }
    void read(base::core::InputStream* in) override;
    void write(base::core::OutputStream* out) const override;
    base::core::String asString() const override;
    base::core::String const& getName() const noexcept { return mName; }

private:
    base::core::String mName;
};

// Engine side: the request record (type, the request id when answered asynchronously, the body), flushed.
void writePluginHostRequest(base::core::OutputStream* out, PluginHostRequest const* request);
// Engine side: the answer to a request answered on the main pipe, read right after writing it. A false
// success byte raises PluginException with the host's text.
base::core::SmartPtr<PluginHostReply> readPluginHostSyncReply(base::core::InputStream* in, PluginHostRequest* request);

// Host side: one request record, its handler set to the connection's. An unknown type byte raises
// IOException "Unknown request type " and the number.
base::core::SmartPtr<PluginHostRequest> readPluginHostRequest(PluginHostProxyHandler* handler,
                                                              base::core::InputStream* in);

// Host side, the answers as the engine reads them, each flushed: [request id when the reply is
// asynchronous], the success byte, then the reply body, nothing, or the error text.
void writePluginHostReply(base::core::OutputStream* out, PluginHostRequest const* request,
                          PluginHostReply const* reply);
void writePluginHostVoidReply(base::core::OutputStream* out, PluginHostRequest const* request);
void writePluginHostErrorMessage(base::core::OutputStream* out, PluginHostRequest const* request,
                                 base::core::String const& message);
// A batch on the asynchronous pipe: the marker 0 where a request id would be, then the batch.
void writePluginNotificationsBatch(base::core::OutputStream* out, PluginNotifications const* notifications);
