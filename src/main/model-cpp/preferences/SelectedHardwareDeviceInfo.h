/*
 * Adds no fields or behaviour to SelectedHardwareDeviceInfoBase; it only gives the model a
 * concrete class.
 */
#pragma once

#include "model-gen/mavro_preferences/SelectedHardwareDeviceInfoBase.h"

namespace mvr::preferences {

class SelectedHardwareDeviceInfo : public SelectedHardwareDeviceInfoBase {
public:
    SelectedHardwareDeviceInfo() = default;
    ~SelectedHardwareDeviceInfo() override = default;
};

} // namespace mvr::preferences
