#pragma once

#include "model-gen/mavro_preferences/JackAudioHostApiBase.h"

namespace mvr::preferences {

class JackHostApiRuntime;

class JackAudioHostApi : public JackAudioHostApiBase {
public:
    // The engine's own client, whose ports are never reported as another client's.
    static constexpr char const* OWN_CLIENT_NAME = "Quenda Studio";

    JackAudioHostApi() = default;
    ~JackAudioHostApi() override = default;

    void updateDeviceMetadata(AudioIoDevice* audioIoDevice) override;
    void getSelectableDevices() override;
    // No device of this audio system is built yet: none, which opening reports as a failure.
    base::core::SmartPtr<engine::IoDevice> createDeviceInstance(long nativeParentWindowHandle) override;
    AudioIoDevice* getMasterAudioIoDevice() const override;
    void updateClientsAndPorts() override;
    void connectToJack() override;
    void doSetShouldBeTransportSyncMaster(bool shouldBeTransportSyncMaster) override;

    // Non-owning; null until the runtime attaches itself, and then nothing touches JACK.
    JackHostApiRuntime* getRuntime() const { return mRuntime; }
    void setRuntime(JackHostApiRuntime* runtime) { mRuntime = runtime; }

private:
    JackHostApiRuntime* mRuntime = nullptr;
};

} // namespace mvr::preferences
