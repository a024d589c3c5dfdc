/*
 * Builds a device's node around the node of its contents, obtained first; a device without
 * contents gets a node that holds null.
 */
#include "src/main/model-cpp/device/AuxiliaryDevice.h"

#include "src/main/model-cpp/device/AuxiliaryDeviceNode.h"

namespace mvr::core {

AuxiliaryDevice::~AuxiliaryDevice() = default;

EngineObjectNode* AuxiliaryDevice::doCreateNode() {
    Component* contents = getDeviceContents();
    EngineObjectNode* contentsNode = contents != nullptr ? contents->createEngineObjectNode() : nullptr;
    return new AuxiliaryDeviceNode(this, contentsNode);
}

} // namespace mvr::core
