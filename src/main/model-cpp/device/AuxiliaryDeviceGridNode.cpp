/*
 * Holds the nodes of the played devices in one child list. init fills it from the model's list,
 * and the add, remove and clear calls then apply the changes the grid queued. Child types other
 * than PLAYBACK_DEVICES have no container and are ignored.
 */
#include "src/main/model-cpp/device/AuxiliaryDeviceGridNode.h"

#include "src/main/model-cpp/device/AuxiliaryDeviceGrid.h"

namespace mvr::core {

AuxiliaryDeviceGridNode::AuxiliaryDeviceGridNode(AuxiliaryDeviceGrid const* grid) : ComponentNodeWithChildren(grid) {}

void AuxiliaryDeviceGridNode::init() {
    ComponentNodeWithChildren::init();
    auto* grid = const_cast<AuxiliaryDeviceGrid*>(static_cast<AuxiliaryDeviceGrid const*>(getModelObject()));
    initChildType(AuxiliaryDeviceGrid::PLAYBACK_DEVICES, grid->getPlaybackAuxiliaryDevicesRelationship());
    // The list destroys what it holds when this node goes; the devices must then forget their nodes.
    for (EngineObjectNode* device : mPlaybackDevices.getChildren())
        EngineObject::holdNodeInParent(device);
}

// Callers must expect null for other child types. The cast is needed because the method is const
// but hands out a container that can be changed.
NodeChildContainerBase* AuxiliaryDeviceGridNode::getChildContainer(unsigned int childType) const {
    return childType == AuxiliaryDeviceGrid::PLAYBACK_DEVICES
               ? const_cast<NodeChildContainer<ComponentNode>*>(&mPlaybackDevices)
               : nullptr;
}

void AuxiliaryDeviceGridNode::doAddChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    if (childType == AuxiliaryDeviceGrid::PLAYBACK_DEVICES)
        mPlaybackDevices.addChild(child, index);
}

// The index is the one the grid looked up before its own list changed, so both lists lose the same
// entry.
void AuxiliaryDeviceGridNode::doRemoveChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    if (childType == AuxiliaryDeviceGrid::PLAYBACK_DEVICES)
        mPlaybackDevices.removeChild(child, index);
}

void AuxiliaryDeviceGridNode::doClearChildNodes(unsigned int childType) {
    if (childType == AuxiliaryDeviceGrid::PLAYBACK_DEVICES)
        mPlaybackDevices.clearChildren();
}

} // namespace mvr::core
