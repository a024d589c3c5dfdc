/*
 * Adds no fields or behaviour to SingletonAudioHostApiBase, from which all it has is inherited.
 */
#pragma once

#include "model-gen/mavro_preferences/SingletonAudioHostApiBase.h"

namespace mvr::preferences {

class SingletonAudioHostApi : public SingletonAudioHostApiBase {
public:
    SingletonAudioHostApi() = default;
    ~SingletonAudioHostApi() override = default;
};

} // namespace mvr::preferences
