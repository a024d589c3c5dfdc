#pragma once

#include "model-gen/mavro_preferences/DummyAudioHostApiBase.h"

#include <cstdint>

namespace mvr::preferences {

// Devices without hardware: paced at real-time speed or four times faster, unpaced for tests, failing on
// open or on start, and with 2 to 16 channels of metadata. Object-manager thread only.
class DummyAudioHostApi : public DummyAudioHostApiBase {
public:
    // One selectable device, in the order offered to the application.
    struct DeviceDescription {
        char const* identifier;
        char const* displayName;
        int32_t inputCount;
        int32_t outputCount;
    };
    static constexpr int DEVICE_COUNT = 13;
    static DeviceDescription const DEVICES[DEVICE_COUNT];

    DummyAudioHostApi() = default;
    ~DummyAudioHostApi() override = default;

    // Sends one "add_selectable_device_from_engine" per device, without the begin and finish operations.
    void getSelectableDevices() override;
    // Rates, channel counts of the identifier (16 for an identifier of no channel device), zero latency
    // and the block-size range 8..2048 with 256 preferred.
    void updateDeviceMetadata(AudioIoDevice* audioIoDevice) override;
    // A closed dummy device at the selected device's rate and block size, configured by its identifier;
    // throws base::core::IOException "No device selected." without a selection.
    base::core::SmartPtr<engine::IoDevice> createDeviceInstance(long nativeParentWindowHandle) override;
};

} // namespace mvr::preferences
