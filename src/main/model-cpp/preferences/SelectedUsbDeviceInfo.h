/*
 * Adds no fields or behaviour to SelectedUsbDeviceInfoBase, from which all it has is inherited.
 */
#pragma once

#include "model-gen/mavro_preferences/SelectedUsbDeviceInfoBase.h"

namespace mvr::preferences {

class SelectedUsbDeviceInfo : public SelectedUsbDeviceInfoBase {
public:
    SelectedUsbDeviceInfo() = default;
    ~SelectedUsbDeviceInfo() override = default;
};

} // namespace mvr::preferences
