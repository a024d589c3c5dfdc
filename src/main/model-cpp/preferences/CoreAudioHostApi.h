#pragma once

#include "model-gen/mavro_preferences/CoreAudioHostApiBase.h"

namespace mvr::preferences {

class CoreAudioHostApi : public CoreAudioHostApiBase {
public:
    CoreAudioHostApi() = default;
    ~CoreAudioHostApi() override = default;

    // Probing a device and listing endpoints are the runtime's; the model alone has nothing to report.
    void updateDeviceMetadata(AudioIoDevice* audioIoDevice) override;
    void getSelectableDevices() override;
    // Schema only on this platform: never a device.
    base::core::SmartPtr<engine::IoDevice> createDeviceInstance(long nativeParentWindowHandle) override;
    // This audio system never loads here, so it is never asked; the answer would be an empty listing.
    void loadApi() override {}
};

} // namespace mvr::preferences
