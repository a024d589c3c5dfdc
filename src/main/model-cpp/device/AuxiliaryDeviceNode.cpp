/*
 * Puts the given contents node into its holder; null stands for a device without contents.
 */
#include "src/main/model-cpp/device/AuxiliaryDeviceNode.h"

#include "src/main/model-cpp/device/AuxiliaryDevice.h"

namespace mvr::core {

AuxiliaryDeviceNode::AuxiliaryDeviceNode(AuxiliaryDevice const* device, EngineObjectNode* contentsNode)
    : ComponentNode(device) {
    mContentsNode.reset(contentsNode);
}

} // namespace mvr::core
