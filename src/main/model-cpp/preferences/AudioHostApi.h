#pragma once

#include "base/core/Object.h"
#include "model-gen/mavro_preferences/AudioHostApiBase.h"

namespace engine {
class IoDevice;
} // namespace engine

namespace mvr::preferences {

class AudioIoDevice;

// What every host API shares beyond its model members: whether its audio system is loaded, and the
// device it makes for the engine. Object-manager thread only.
class AudioHostApi : public AudioHostApiBase {
public:
    AudioHostApi() = default;
    ~AudioHostApi() override = default;

    // Sends the listing of the audio system's endpoints, in whatever shape the concrete host API uses.
    virtual void getSelectableDevices() = 0;
    virtual void loadApi() { mApiLoaded = true; }
    virtual void unloadApi() { mApiLoaded = false; }
    bool isApiLoaded() const { return mApiLoaded; }
    // The device whose selected rate and block size govern; null when there is none.
    virtual AudioIoDevice* getMasterAudioIoDevice() const = 0;
    // A new, closed engine device for the current selection, or null when the API makes none. Failures
    // are base::core::IOExceptions with the text for the user.
    virtual base::core::SmartPtr<engine::IoDevice> createDeviceInstance(long nativeParentWindowHandle) = 0;

    // The master device's "selected_sample_rate" and "selected_block_size"; 0 without a master device.
    double getSampleRateToUse() const;
    int32_t getBlockSizeToUse() const;
    // The engine's internal chunk size for a device block size; throws base::core::IOException when the
    // engine has none for it.
    static int getInternalBufferSizeToUse(int blockSize);

private:
    bool mApiLoaded = false;
};

} // namespace mvr::preferences
