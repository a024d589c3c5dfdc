// The placeholder whose delay range and label the user sets: the plain placeholder's audio node and
// reports. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/UserConfigurableProcessingDelayPlaceholderComponentBase.h"

namespace mvr::common_atoms {

class UserConfigurableProcessingDelayPlaceholderComponent
    : public UserConfigurableProcessingDelayPlaceholderComponentBase {
public:
    UserConfigurableProcessingDelayPlaceholderComponent() = default;
    ~UserConfigurableProcessingDelayPlaceholderComponent() override;
};

} // namespace mvr::common_atoms
