#include "src/main/model-cpp/hardware/DirectMidiInputMapping.h"

#include "src/main/model-cpp/hardware/HardwareControl.h"
#include "src/main/model-cpp/hardware/HardwareControlNode.h"

namespace mvr::core {

HardwareControlNode* DirectMidiInputMapping::getHardwareControlNode() const {
    HardwareControl* control = getHardwareControl();
    return control != nullptr ? dynamic_cast<HardwareControlNode*>(control->getNode()) : nullptr;
}

} // namespace mvr::core
