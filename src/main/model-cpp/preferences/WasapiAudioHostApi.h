#pragma once

#include "model-gen/mavro_preferences/WasapiAudioHostApiBase.h"

namespace mvr::preferences {

class WasapiAudioHostApi : public WasapiAudioHostApiBase {
public:
    WasapiAudioHostApi() = default;
    ~WasapiAudioHostApi() override = default;

    // Probing a device and listing endpoints are the runtime's; the model alone has nothing to report.
    void updateDeviceMetadata(AudioIoDevice* audioIoDevice) override;
    void getSelectableDevices() override;
    // Schema only on this platform; as it never loads here, asking for a device fails.
    base::core::SmartPtr<engine::IoDevice> createDeviceInstance(long nativeParentWindowHandle) override;
    void loadApi() override {}
    void doSetExclusiveMode(bool exclusiveMode) override;
};

} // namespace mvr::preferences
