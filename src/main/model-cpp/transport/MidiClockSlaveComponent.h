// Follows the MIDI clock that arrives from a MIDI source, so that the transport can synchronise to it.
// The model side keeps the settings and the selected source and forwards every change of one to the node,
// also when the value stays the same. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/MidiClockSlaveComponentBase.h"

namespace mvr::core {

class MidiClockSlaveComponent : public MidiClockSlaveComponentBase {
public:
    // Model to node.
    enum Message : unsigned int {
        SET_SELECTED_ENGINE_SOURCE = 0, // pointer: the source's node, or null
        SET_OFFSET_IN_MILLISECONDS = 1, // double
        SET_SMOOTHNESS = 2,             // double
    };

    MidiClockSlaveComponent() = default;
    ~MidiClockSlaveComponent() override = default;

    EngineObjectNode* doCreateNode() override;
    void doSetSelectedEngineSource(DirectMidiNoteSource* selectedEngineSource) override;
    void doSetOffsetInMilliseconds(double offsetInMilliseconds) override;
    void doSetSmoothness(double smoothness) override;
};

} // namespace mvr::core
