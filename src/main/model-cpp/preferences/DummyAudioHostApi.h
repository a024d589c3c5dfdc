#pragma once

#include "model-gen/mavro_preferences/DummyAudioHostApiBase.h"

namespace mvr::preferences {

class DummyAudioHostApi : public DummyAudioHostApiBase {
public:
    DummyAudioHostApi() = default;
    ~DummyAudioHostApi() override = default;

    // Probing a device and listing endpoints are the runtime's; the model alone has nothing to report.
    void updateDeviceMetadata(AudioIoDevice* audioIoDevice) override;
    void getSelectableDevices() override;
};

} // namespace mvr::preferences
