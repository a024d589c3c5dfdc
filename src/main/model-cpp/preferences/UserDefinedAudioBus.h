/*
 * Adds no fields or behaviour to UserDefinedAudioBusBase, from which all it has is inherited.
 */
#pragma once

#include "model-gen/mavro_preferences/UserDefinedAudioBusBase.h"

namespace mvr::preferences {

class UserDefinedAudioBus : public UserDefinedAudioBusBase {
public:
    UserDefinedAudioBus() = default;
    ~UserDefinedAudioBus() override = default;
};

} // namespace mvr::preferences
