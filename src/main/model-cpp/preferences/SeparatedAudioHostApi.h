#pragma once

#include "model-gen/mavro_preferences/SeparatedAudioHostApiBase.h"

namespace mvr::preferences {

class SeparatedAudioHostApi : public SeparatedAudioHostApiBase {
public:
    SeparatedAudioHostApi() = default;
    ~SeparatedAudioHostApi() override = default;

    // An audio system that is not loaded has nothing to list; the request is dropped without an answer.
    void askEngineToListSelectableDevices() override;
    AudioIoDevice* getMasterAudioIoDevice() const override;
};

} // namespace mvr::preferences
