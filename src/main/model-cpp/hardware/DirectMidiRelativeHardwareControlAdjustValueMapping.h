// Adjusts a relative control by "adjustment" (times the control's sensitivity). Audio thread.
#pragma once

#include "model-gen/mavro_core/DirectMidiRelativeHardwareControlAdjustValueMappingBase.h"

namespace mvr::core {

class DirectMidiRelativeHardwareControlAdjustValueMapping
    : public DirectMidiRelativeHardwareControlAdjustValueMappingBase {
public:
    // An adjustment of exactly 0 does nothing.
    void fireEvent() override;
};

} // namespace mvr::core
