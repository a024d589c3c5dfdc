// Selecting another host API while no audio device is open loads it at once; while a device is open
// the selection only waits for the next open or close. Object-manager thread only.
#pragma once

#include "model-gen/mavro_preferences/AudioPreferencesBase.h"

namespace mvr::preferences {

class AudioPreferences : public AudioPreferencesBase {
public:
    AudioPreferences() = default;
    ~AudioPreferences() override = default;

    void doSetSelectedAudioHostApi(AudioHostApi* selectedAudioHostApi) override;
};

} // namespace mvr::preferences
