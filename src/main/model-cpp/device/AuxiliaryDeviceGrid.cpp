/*
 * Keeps the children of the grid's node in step with the list of played devices. The base class
 * changes the model's list, and the hooks here queue the same change with the node manager.
 * Without a node or a manager only the list changes; a node made later reads that list when it is
 * initialised.
 */
#include "src/main/model-cpp/device/AuxiliaryDeviceGrid.h"

#include "src/main/cpp/NodeManager.h"
#include "src/main/model-cpp/device/AuxiliaryDevice.h"
#include "src/main/model-cpp/device/AuxiliaryDeviceGridNode.h"

namespace mvr::core {

AuxiliaryDeviceGrid::~AuxiliaryDeviceGrid() = default;

EngineObjectNode* AuxiliaryDeviceGrid::doCreateNode() {
    return new AuxiliaryDeviceGridNode(this);
}

void AuxiliaryDeviceGrid::doAddPlaybackAuxiliaryDevice(AuxiliaryDevice* playbackAuxiliaryDevice, uint64_t index) {
    AuxiliaryDeviceGridBase::doAddPlaybackAuxiliaryDevice(playbackAuxiliaryDevice, index);
    NodeManager* manager = hasNode() ? nodeManager() : nullptr;
    if (manager == nullptr || playbackAuxiliaryDevice == nullptr)
        return;
    if (EngineObjectNode* node = playbackAuxiliaryDevice->createEngineObjectNodeHierarchy()) {
        manager->queueAddChildNode(getNode(), PLAYBACK_DEVICES, node, index);
        EngineObject::holdNodeInParent(node);
    }
}

void AuxiliaryDeviceGrid::doRemovePlaybackAuxiliaryDevice(AuxiliaryDevice* playbackAuxiliaryDevice, uint64_t index,
                                                          bool deleted) {
    NodeManager* manager = hasNode() ? nodeManager() : nullptr;
    // Looked up before the base class takes the device out, as it could not be found afterwards.
    // An absent device gives no index below the count, so nothing is queued for it.
    uint64_t const at = getPlaybackAuxiliaryDeviceIndex(playbackAuxiliaryDevice);
    if (manager != nullptr && at < getPlaybackAuxiliaryDeviceCount() && playbackAuxiliaryDevice->hasNode()) {
        manager->queueRemoveChildNode(getNode(), PLAYBACK_DEVICES, playbackAuxiliaryDevice->getNode(), at);
        // Out of the grid node's list the node is the device's again, retired with it.
        releaseNodeFromParent(playbackAuxiliaryDevice);
    }
    AuxiliaryDeviceGridBase::doRemovePlaybackAuxiliaryDevice(playbackAuxiliaryDevice, index, deleted);
}

void AuxiliaryDeviceGrid::doClearPlaybackAuxiliaryDevices() {
    if (NodeManager* manager = hasNode() ? nodeManager() : nullptr) {
        manager->queueClearChildNodes(getNode(), PLAYBACK_DEVICES);
        // The devices get their nodes back while the list still names them, so the base class must
        // empty it last.
        for (uint64_t i = 0; i < getPlaybackAuxiliaryDeviceCount(); ++i)
            releaseNodeFromParent(getPlaybackAuxiliaryDeviceAt(i));
    }
    AuxiliaryDeviceGridBase::doClearPlaybackAuxiliaryDevices();
}

} // namespace mvr::core
