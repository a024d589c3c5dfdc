/*
 * Adds no fields or behaviour to SelectableAudioDeviceInfoBase; it only gives the model a concrete
 * class.
 */
#pragma once

#include "model-gen/mavro_preferences/SelectableAudioDeviceInfoBase.h"

namespace mvr::preferences {

class SelectableAudioDeviceInfo : public SelectableAudioDeviceInfoBase {
public:
    SelectableAudioDeviceInfo() = default;
    ~SelectableAudioDeviceInfo() override = default;
};

} // namespace mvr::preferences
