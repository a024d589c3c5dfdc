// The JACK host API's hold on the server: the one JACK client of the process (shared by the port
// listing and the device), the device while it is open, and the server's notifications.
//
// Threads: everything runs on the object-manager thread but the three notifications that JACK delivers on
// its own notification thread (port registration, buffer size, shutdown); the first and the last are
// posted as actions to the host API's object manager, the buffer-size rule only schedules a restart.
//
// Life: owned by its host API. openClient (library bound, client opened, notifications registered) ->
// devices come and go -> closeClient, a server shutdown, or the destruction (which closes the client).
#pragma once

#include "base/core/String.h"
#include "src/main/model-cpp/preferences/jack/JackDynamicLibrary.h"
#include "src/main/model-cpp/preferences/jack/JackHostApiRuntime.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

namespace mvr::preferences {

class JackAudioHostApi;
class JackIoDevice;

class JackRuntime : public JackHostApiRuntime {
public:
    // The requested client name; the engine's own ports are recognised by the name JACK gave.
    static constexpr char const* CLIENT_NAME = "Quenda Studio";

    // library: the bound functions to use; the process's instance unless a test gives another.
    explicit JackRuntime(JackAudioHostApi* hostApi, JackDynamicLibrary* library = nullptr);
    // Detaches the device and closes the client without telling the application.
    ~JackRuntime() override;
    JackRuntime(JackRuntime const&) = delete;
    JackRuntime& operator=(JackRuntime const&) = delete;

    // The first status bit set, in the order that matters to the user; "Unknown Jack status" for none.
    static char const* statusMessage(int status);

    void openClient() override;
    bool hasOpenClient() const override { return mClient != nullptr; }
    void closeClient() override;
    base::core::String getClientName() const override { return mClientName; }
    std::vector<base::core::String> getOutputPortNames() const override;
    std::vector<base::core::String> getInputPortNames() const override;
    base::core::SmartPtr<AudioHostApiIoDevice> createDevice(JackAudioIoDevice* modelDevice,
                                                            bool transportMaster) override;
    bool hasJackDevice() const override { return mDevice != nullptr; }
    bool isJackDeviceRunning() const override;
    void reapplyJackDeviceConnections() override;
    bool isJackDeviceTransportMaster() const override;
    void setJackDeviceTransportMaster(bool master) override;
    int registerTimebaseMaster() override;
    void releaseTimebaseMaster() override;
    void forgetClientAfterShutdown() override;

    // The size JACK reports on its notification thread: remembered when it differs from the last one, and
    // a change of a size already known asks the application to restart the engine (answers whether it
    // did). Any thread.
    bool bufferSizeChanged(JackFrames frames);
    // What a restart request does: EngineConfiguration::scheduleRestartEngine unless replaced (before the
    // client opens).
    void setRestartRequest(std::function<void()> request) { mRestartRequest = std::move(request); }

    JackDynamicLibrary& getLibrary() const { return *mLibrary; }
    JackClientHandle* getClient() const { return mClient; }
    JackAudioHostApi* getHostApi() const { return mHostApi; }
    // The open device; set by its open(), cleared by its close() and destruction.
    JackIoDevice* getDevice() const { return mDevice; }
    void setDevice(JackIoDevice* device) { mDevice = device; }
    void forgetDevice(JackIoDevice const* device) {
        if (mDevice == device)
            mDevice = nullptr;
    }

private:
    std::vector<base::core::String> portNames(unsigned long flags) const;

    JackAudioHostApi* mHostApi;
    JackDynamicLibrary* mLibrary;
    JackClientHandle* mClient = nullptr;
    base::core::String mClientName{CLIENT_NAME};
    JackIoDevice* mDevice = nullptr;
    std::atomic<JackFrames> mLastBufferSize{0};
    std::function<void()> mRestartRequest;
};

} // namespace mvr::preferences
