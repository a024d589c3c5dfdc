/*
 * Turns each accepted event into one fixed adjustment of a relative control, applied at once; an
 * adjustment of 0 never reaches the control.
 */
#include "src/main/model-cpp/hardware/DirectMidiRelativeHardwareControlAdjustValueMapping.h"

#include "src/main/model-cpp/hardware/RelativeHardwareControlNode.h"

namespace mvr::core {

void DirectMidiRelativeHardwareControlAdjustValueMapping::fireEvent() {
    if (getAdjustment() == 0.0)
        return;
    if (auto* control = dynamic_cast<RelativeHardwareControlNode*>(getHardwareControlNode()))
        control->adjustValue(getAdjustment(), true);
}

} // namespace mvr::core
