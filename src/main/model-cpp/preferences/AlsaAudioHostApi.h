#pragma once

#include "model-gen/mavro_preferences/AlsaAudioHostApiBase.h"

namespace mvr::preferences {

class AlsaAudioHostApi : public AlsaAudioHostApiBase {
public:
    AlsaAudioHostApi() = default;
    ~AlsaAudioHostApi() override = default;

    // Probing a device and listing endpoints are the runtime's; the model alone has nothing to report.
    void updateDeviceMetadata(AudioIoDevice* audioIoDevice) override;
    void getSelectableDevices() override;
    // No device of this audio system is built yet: none, which opening reports as a failure.
    base::core::SmartPtr<engine::IoDevice> createDeviceInstance(long nativeParentWindowHandle) override;
};

} // namespace mvr::preferences
