#pragma once

#include "model-gen/mavro_preferences/PulseAudioHostApiBase.h"

namespace mvr::preferences {

// Plays the engine's stereo output through the PulseAudio server: one device, the model's
// "audio_device". The client library is loaded at run time (PulseAudioDynamicLibrary). Object-manager
// thread only.
class PulseAudioHostApi : public PulseAudioHostApiBase {
public:
    PulseAudioHostApi() = default;
    ~PulseAudioHostApi() override = default;

    // Loads the client library when it is not loaded yet (its failure propagates and the API stays
    // unloaded), reports the metadata of the model's device when there is one, and marks the API loaded.
    void loadApi() override;
    // The rates PulseAudio resamples from, the block-size range 128..2048 in steps of 64 with 512
    // preferred, no inputs and two outputs.
    void updateDeviceMetadata(AudioIoDevice* audioIoDevice) override;
    // The server decides where the stream plays: there is nothing to list.
    void getSelectableDevices() override;
    // A closed device for the model's "audio_device"; throws base::core::IOException "No device
    // selected." without one.
    base::core::SmartPtr<engine::IoDevice> createDeviceInstance(long nativeParentWindowHandle) override;
    AudioIoDevice* getMasterAudioIoDevice() const override { return nullptr; }
};

} // namespace mvr::preferences
