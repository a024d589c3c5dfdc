/*
 * Adds no state or behaviour of its own; everything is inherited from IoDeviceBase.
 */
#pragma once

#include "model-gen/mavro_preferences/IoDeviceBase.h"

namespace mvr::preferences {

class IoDevice : public IoDeviceBase {
public:
    IoDevice() = default;
    ~IoDevice() override = default;
};

} // namespace mvr::preferences
