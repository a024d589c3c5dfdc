#pragma once

#include "model-gen/mavro_preferences/CombinedAudioHostApiBase.h"

namespace mvr::preferences {

class CombinedAudioHostApi : public CombinedAudioHostApiBase {
public:
    CombinedAudioHostApi() = default;
    ~CombinedAudioHostApi() override = default;

    // An audio system that is not loaded has nothing to list; the request is dropped without an answer.
    void askEngineToListSelectableDevices() override;
    AudioIoDevice* getMasterAudioIoDevice() const override;
};

} // namespace mvr::preferences
