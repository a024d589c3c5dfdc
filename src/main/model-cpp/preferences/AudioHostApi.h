#pragma once

#include "model-gen/mavro_preferences/AudioHostApiBase.h"

namespace mvr::preferences {

class AudioIoDevice;

// What every host API shares beyond its model members: whether its audio system is loaded. Loading the
// real audio system belongs to the engine's runtime, which overrides loadApi/unloadApi.
class AudioHostApi : public AudioHostApiBase {
public:
    AudioHostApi() = default;
    ~AudioHostApi() override = default;

    virtual void loadApi() { mApiLoaded = true; }
    virtual void unloadApi() { mApiLoaded = false; }
    bool isApiLoaded() const { return mApiLoaded; }

    // Sends the listing of the audio system's endpoints, in whatever shape the concrete host API uses.
    virtual void getSelectableDevices() = 0;
    // The device whose settings the engine uses; null when there is none.
    virtual AudioIoDevice* getMasterAudioIoDevice() const = 0;

    double getSampleRateToUse() const;
    int32_t getBlockSizeToUse() const;

private:
    bool mApiLoaded = false;
};

} // namespace mvr::preferences
