// A grid of auxiliary devices: it owns them ("auxiliary_devices") and plays a subset of them
// ("playback_auxiliary_devices"), whose nodes are the children of type 0 of the grid's node, in the same
// order. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/AuxiliaryDeviceGridBase.h"

namespace mvr::core {

class AuxiliaryDeviceGrid : public AuxiliaryDeviceGridBase {
public:
    // Child type of the grid's node that follows "playback_auxiliary_devices".
    static constexpr unsigned int PLAYBACK_DEVICES = 0;

    AuxiliaryDeviceGrid() = default;
    ~AuxiliaryDeviceGrid() override;

    EngineObjectNode* doCreateNode() override;
    // While the grid has a node: the device's node (made when missing) is queued at the same index.
    void doAddPlaybackAuxiliaryDevice(AuxiliaryDevice* playbackAuxiliaryDevice, uint64_t index) override;
    // While the grid has a node: the removal is queued first, at the index the list takes the device from.
    void doRemovePlaybackAuxiliaryDevice(AuxiliaryDevice* playbackAuxiliaryDevice, uint64_t index,
                                         bool deleted) override;
    // While the grid has a node: a clear is queued, also for an empty list.
    void doClearPlaybackAuxiliaryDevices() override;
};

} // namespace mvr::core
