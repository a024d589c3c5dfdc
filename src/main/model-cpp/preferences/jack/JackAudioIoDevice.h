/*
 * A concrete type over its base, adding no state or behaviour of its own.
 */
#pragma once

#include "model-gen/mavro_preferences/JackAudioIoDeviceBase.h"

namespace mvr::preferences {

class JackAudioIoDevice : public JackAudioIoDeviceBase {
public:
    JackAudioIoDevice() = default;
    ~JackAudioIoDevice() override = default;
};

} // namespace mvr::preferences
