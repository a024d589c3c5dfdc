/*
 * Moves an absolute control to the mapping's fixed value on each accepted event, and does nothing
 * when the kept node is null or of another kind.
 */
#include "src/main/model-cpp/hardware/DirectMidiAbsoluteHardwareControlSetValueToMapping.h"

#include "src/main/model-cpp/hardware/AbsoluteHardwareControlNode.h"

namespace mvr::core {

void DirectMidiAbsoluteHardwareControlSetValueToMapping::fireEvent() {
    if (auto* control = dynamic_cast<AbsoluteHardwareControlNode*>(getHardwareControlNode()))
        control->setValue(getValueToSet(), true);
}

} // namespace mvr::core
