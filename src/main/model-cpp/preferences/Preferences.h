// The preferences root; it adds nothing to its storage.
#pragma once

#include "model-gen/mavro_preferences/PreferencesBase.h"

namespace mvr::preferences {

class Preferences : public PreferencesBase {
public:
    Preferences() = default;
    ~Preferences() override = default;
};

} // namespace mvr::preferences
