#pragma once

#include "model-gen/mavro_preferences/AudioIoDeviceBase.h"

#include <cstdint>
#include <vector>

namespace mvr::preferences {

class AudioBus;
class AudioHostApiIoDevice;

class AudioIoDevice : public AudioIoDeviceBase {
public:
    AudioIoDevice() = default;
    ~AudioIoDevice() override = default;

    // A rate the engine can run at: finite, in [1, INT32_MAX], and whose truncation is a multiple of
    // 44100 or 48000.
    static bool isSupportedSampleRate(double rate);
    // 32..2048, and above 1024 only when a factor 2..15 brings it into the internal block range.
    static bool isSupportedBlockSize(int32_t size);
    static std::vector<double> filterSampleRates(std::vector<double> const& sampleRates);
    static std::vector<int32_t> filterBlockSizes(std::vector<int32_t> const& blockSizes);
    // The preferred size to report with an already filtered list.
    static int32_t choosePreferredBlockSize(int32_t preferredSize, std::vector<int32_t> const& keptSizes);

    // Only what the engine can run is reported to the application.
    void setSupportedBlockSizes(int32_t preferredSize, std::vector<int32_t> const& blockSizes) override;
    void setSupportedSampleRates(std::vector<double> const& sampleRates) override;

    void doAddUserDefinedAudioInputBus(UserDefinedAudioBus* bus, uint64_t index) override;
    void doRemoveUserDefinedAudioInputBus(UserDefinedAudioBus* bus, uint64_t index, bool deleted) override;
    void doAddUserDefinedAudioOutputBus(UserDefinedAudioBus* bus, uint64_t index) override;
    void doRemoveUserDefinedAudioOutputBus(UserDefinedAudioBus* bus, uint64_t index, bool deleted) override;

    // Tells the running device that one of its buses was renamed: an input bus when it sits in
    // "user_defined_audio_input_buses", any other bus as an output bus. Nothing without a running device.
    void audioBusRenamed(AudioBus* bus);

    // The engine device that currently runs for this model device. Non-owning; only the JACK host API
    // sets it, and whoever releases that device clears this first.
    AudioHostApiIoDevice* getRunningDevice() const { return mRunningDevice; }
    void setRunningDevice(AudioHostApiIoDevice* device) { mRunningDevice = device; }

private:
    AudioHostApiIoDevice* mRunningDevice = nullptr;
};

} // namespace mvr::preferences
