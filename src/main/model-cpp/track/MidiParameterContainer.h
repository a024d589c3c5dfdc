// A track's MIDI parameter atoms: the container's node passes the track's notes through and mixes in
// the atoms' MIDI messages; the parameter list mirrors into the node's child type 0. Object-manager
// thread only.
#pragma once

#include "model-gen/mavro_core/MidiParameterContainerBase.h"

namespace mvr::core {

class MidiParameterContainer : public MidiParameterContainerBase {
public:
    MidiParameterContainer() = default;
    ~MidiParameterContainer() override = default;

    EngineObjectNode* doCreateNode() override;
    void doAddParameter(MidiParameterAtom* parameter, uint64_t index) override;
    void doRemoveParameter(MidiParameterAtom* parameter, uint64_t index, bool deleted) override;
    // Queues the clear also for an empty list, before the list empties.
    void doClearParameters() override;
};

} // namespace mvr::core
