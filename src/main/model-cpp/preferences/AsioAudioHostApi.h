#pragma once

#include "model-gen/mavro_preferences/AsioAudioHostApiBase.h"

namespace mvr::preferences {

class AsioAudioHostApi : public AsioAudioHostApiBase {
public:
    AsioAudioHostApi() = default;
    ~AsioAudioHostApi() override = default;

    // Probing a device and listing endpoints are the runtime's; the model alone has nothing to report.
    void updateDeviceMetadata(AudioIoDevice* audioIoDevice) override;
    void getSelectableDevices() override;
    // Schema only on this platform: never a device.
    base::core::SmartPtr<engine::IoDevice> createDeviceInstance(long nativeParentWindowHandle) override;
    // There is no driver panel on this platform.
    void showDriverConfigurationPanel(AudioIoDevice* device) override;
};

} // namespace mvr::preferences
