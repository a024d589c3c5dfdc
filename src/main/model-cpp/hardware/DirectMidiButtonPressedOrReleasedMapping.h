// Reports a button pressed ("is_press" true) or released, with the value 1.0. Audio thread.
#pragma once

#include "model-gen/mavro_core/DirectMidiButtonPressedOrReleasedMappingBase.h"

namespace mvr::core {

class DirectMidiButtonPressedOrReleasedMapping : public DirectMidiButtonPressedOrReleasedMappingBase {
public:
    void fireEvent() override;
};

} // namespace mvr::core
