#pragma once

#include "model-gen/mavro_preferences/PulseAudioHostApiBase.h"

namespace mvr::preferences {

class PulseAudioHostApi : public PulseAudioHostApiBase {
public:
    PulseAudioHostApi() = default;
    ~PulseAudioHostApi() override = default;

    // Probing a device and listing endpoints are the runtime's; the model alone has nothing to report.
    void updateDeviceMetadata(AudioIoDevice* audioIoDevice) override;
    void getSelectableDevices() override;
    // No device of this audio system is built yet: none, which opening reports as a failure.
    base::core::SmartPtr<engine::IoDevice> createDeviceInstance(long nativeParentWindowHandle) override;
    AudioIoDevice* getMasterAudioIoDevice() const override { return nullptr; }
};

} // namespace mvr::preferences
