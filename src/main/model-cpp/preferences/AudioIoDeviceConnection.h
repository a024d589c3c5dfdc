/*
 * Adds nothing to the generated base class except a concrete type with default construction and
 * destruction.
 */
#pragma once

#include "model-gen/mavro_preferences/AudioIoDeviceConnectionBase.h"

namespace mvr::preferences {

class AudioIoDeviceConnection : public AudioIoDeviceConnectionBase {
public:
    AudioIoDeviceConnection() = default;
    ~AudioIoDeviceConnection() override = default;
};

} // namespace mvr::preferences
