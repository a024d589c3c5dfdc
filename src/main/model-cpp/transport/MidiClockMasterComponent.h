// Sends MIDI clock derived from the engine's transport to a MIDI destination. The model side keeps the
// settings and forwards every change of one to the node, also when the value stays the same.
// Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/MidiClockMasterComponentBase.h"

namespace mvr::core {

class MidiClockMasterComponent : public MidiClockMasterComponentBase {
public:
    // Model to node.
    enum Message : unsigned int {
        SET_OFFSET_IN_MILLISECONDS = 0,       // double
        SET_ENABLE_SONG_POSITION_POINTER = 1, // bool
        SET_ENABLE_START_STOP = 2,            // bool
    };

    MidiClockMasterComponent() = default;
    ~MidiClockMasterComponent() override = default;

    EngineObjectNode* doCreateNode() override;
    void doSetOffsetInMilliseconds(double offsetInMilliseconds) override;
    void doSetEnableStartStop(bool enableStartStop) override;
    void doSetEnableSongPositionPointer(bool enableSongPositionPointer) override;
};

} // namespace mvr::core
