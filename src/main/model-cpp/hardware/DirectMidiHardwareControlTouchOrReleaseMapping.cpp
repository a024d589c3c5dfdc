/*
 * Begins or ends the touch of whichever control node is kept for the mapping; no cast is needed,
 * as every kind of control can be touched.
 */
#include "src/main/model-cpp/hardware/DirectMidiHardwareControlTouchOrReleaseMapping.h"

#include "src/main/model-cpp/hardware/HardwareControlNode.h"

namespace mvr::core {

void DirectMidiHardwareControlTouchOrReleaseMapping::fireEvent() {
    HardwareControlNode* control = getHardwareControlNode();
    if (control == nullptr)
        return;
    if (getIsTouch())
        control->beginTouch(true);
    else
        control->endTouch(true);
}

} // namespace mvr::core
