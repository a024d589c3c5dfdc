#include "src/main/model-cpp/hardware/DirectMidiInputMapping.h"

#include "src/main/model-cpp/hardware/HardwareControl.h"
#include "src/main/model-cpp/hardware/HardwareControlNode.h"
#include "src/main/model-cpp/hardware/HardwareController.h"

namespace mvr::core {

HardwareControlNode* DirectMidiInputMapping::findHardwareControlNode(HardwareController const* leaving) const {
    HardwareControl* control = getHardwareControl();
    if (control == nullptr)
        return nullptr;
    // The node of a control that a controller holds goes with the controller's node: it may be kept
    // only while the controller is in a document and stays there.
    if (auto const* controller = dynamic_cast<HardwareController const*>(control->getParent())) {
        if (controller == leaving || controller->getParent() == nullptr || !controller->hasNode())
            return nullptr;
    }
    return dynamic_cast<HardwareControlNode*>(control->getNode());
}

} // namespace mvr::core
