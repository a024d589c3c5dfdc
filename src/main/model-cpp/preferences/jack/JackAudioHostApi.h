// The JACK host API: the engine as one client of a JACK server. Loading opens the client and lists the
// other clients' ports to the application; the device it creates runs the engine from JACK's process
// callback. What touches JACK goes through a runtime (JackHostApiRuntime); the host API owns the real one
// and decides when to call what. Object-manager thread only.
#pragma once

#include "model-gen/mavro_preferences/JackAudioHostApiBase.h"

#include <memory>

namespace mvr::preferences {

class JackHostApiRuntime;
class JackRuntime;

class JackAudioHostApi : public JackAudioHostApiBase {
public:
    JackAudioHostApi();
    // Closes the client without telling the application.
    ~JackAudioHostApi() override;

    void updateDeviceMetadata(AudioIoDevice* audioIoDevice) override;
    void getSelectableDevices() override;
    // Opens the client and lists the ports; loaded when a client is open. A failure to open reaches the
    // caller.
    void loadApi() override;
    void unloadApi() override;
    // A new JACK device for "audio_device", which from now on sends its bus and connection edits to it.
    base::core::SmartPtr<engine::IoDevice> createDeviceInstance(long nativeParentWindowHandle) override;
    AudioIoDevice* getMasterAudioIoDevice() const override;
    // The other clients' ports: those of the client JACK gave the engine are left out.
    void updateClientsAndPorts() override;
    void connectToJack() override;
    void doSetShouldBeTransportSyncMaster(bool shouldBeTransportSyncMaster) override;

    // Throws base::core::IOException when the library or the server cannot be reached.
    void openClient();
    void closeClient();
    // The server shut the client down (posted from JACK's thread).
    void jackClientShutdown();

    // Non-owning; the host API's own runtime unless a test puts another in its place; null means that
    // nothing touches JACK.
    JackHostApiRuntime* getRuntime() const { return mRuntime; }
    void setRuntime(JackHostApiRuntime* runtime) { mRuntime = runtime; }

private:
    std::unique_ptr<JackRuntime> mOwnRuntime;
    JackHostApiRuntime* mRuntime = nullptr;
};

} // namespace mvr::preferences
