/*
 * Gathers the control nodes in the order of the controls, making those that do not exist yet, and
 * deletes just the ones it made.
 */
#include "src/main/model-cpp/hardware/HardwareControllerNode.h"

#include "src/main/model-cpp/hardware/HardwareControl.h"
#include "src/main/model-cpp/hardware/HardwareController.h"

namespace mvr::core {

HardwareControllerNode::HardwareControllerNode(HardwareController* controller) : EngineObjectNode(controller) {
    for (uint64_t i = 0; i < controller->getHardwareControlCount(); ++i) {
        HardwareControl* control = controller->getHardwareControlAt(i);
        if (control == nullptr)
            continue;
        EngineObjectNode* node = control->getNode();
        if (node == nullptr) {
            node = control->doCreateNode();
            if (node == nullptr)
                continue;
            EngineObject::assignNodeCreatedInPlace(control, node);
            // Recorded only for nodes made here; a node found on its control has another owner,
            // and deleting it too would free it twice.
            mOwned.push_back(node);
        }
        // Appends at the end, so skipped controls leave no gap: with a null second control, the
        // third becomes child 1.
        mControls.addChild(node, mControls.getChildCount());
    }
}

HardwareControllerNode::~HardwareControllerNode() {
    for (EngineObjectNode* node : mOwned)
        delete node;
}

} // namespace mvr::core
