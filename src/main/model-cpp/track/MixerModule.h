// The fader strip's model object: volume, pan and mute atoms, the meter, solo, the sends and the output
// alignment delay. Changes from the application reach the strip's node as messages; the sends' nodes are
// kept as child type 0 of the mixer's node, in list order. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/MixerModuleBase.h"

namespace mvr::core {

class MixerModule : public MixerModuleBase {
public:
    // Model to node.
    static constexpr unsigned int SET_OUTPUT_ALIGNMENT_DELAY = 0;
    static constexpr unsigned int SET_SOLO = 1;
    static constexpr unsigned int SET_MUTED_BY_SOLO_IN_PLACE = 2;
    static constexpr unsigned int SENDS_CHILD_TYPE = 0;

    // Each stores when different and sends its message every time.
    void doSetOutputAlignmentCompensationDelay(int32_t delay) override;
    void doSetSolo(bool solo) override;
    void doSetMutedBySoloInPlace(bool muted) override;
    // The send's node is built before its addition is queued; its removal is queued while the node is
    // still known; clearing queues the clear of child type 0 before the list empties.
    void doAddSend(SendModule* send, uint64_t index) override;
    void doRemoveSend(SendModule* send, uint64_t index, bool deleted) override;
    void doClearSends() override;
};

} // namespace mvr::core
