// A row of devices processing one signal path. "devices" owns them; "playback_devices" names the ones the
// engine plays, in order, and the chain's node keeps their nodes as child type 0 in that order. The two
// values the node reads go to it as messages on every change from the application; the node reports the
// loudest note-on of its input back (message 0). Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/DeviceChainBase.h"

namespace mvr::core {

class DeviceChain : public DeviceChainBase {
public:
    // Model to node.
    static constexpr unsigned int SET_OBSERVE_INPUT_EVENTS = 1;
    static constexpr unsigned int SET_POSITION_OF_FIRST_INSTRUMENT = 2;
    // Node to model: one float, the velocity.
    static constexpr unsigned int EVENT_PLAYED_ON_ENGINE = 0;
    static constexpr unsigned int DEVICES_CHILD_TYPE = 0;

    // A device chain node.
    EngineObjectNode* doCreateNode() override;
    // A device gets its node (with its subtree) when it has none; "devices" is not mirrored.
    void doAddDevice(Device* device, uint64_t index) override;
    void doAddPlaybackDevice(Device* device, uint64_t index) override;
    // The removal is queued at the index the list really holds the device at, before the list changes.
    void doRemovePlaybackDevice(Device* device, uint64_t index, bool deleted) override;
    // Queues the clear of child type 0 also for an empty list.
    void doClearPlaybackDevices() override;
    void doSetObserveInputEvents(bool observe) override;
    void doSetPositionOfFirstInstrument(int32_t position) override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
};

} // namespace mvr::core
