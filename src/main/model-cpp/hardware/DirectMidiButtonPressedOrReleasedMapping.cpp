/*
 * Turns each accepted event into a press or a release of a button at full value, and does nothing
 * when the kept node is not a button's.
 */
#include "src/main/model-cpp/hardware/DirectMidiButtonPressedOrReleasedMapping.h"

#include "src/main/model-cpp/hardware/ButtonHardwareControlNode.h"

namespace mvr::core {

void DirectMidiButtonPressedOrReleasedMapping::fireEvent() {
    auto* button = dynamic_cast<ButtonHardwareControlNode*>(getHardwareControlNode());
    if (button == nullptr)
        return;
    if (getIsPress())
        button->pressed(1.0, true);
    else
        button->released(1.0, true);
}

} // namespace mvr::core
