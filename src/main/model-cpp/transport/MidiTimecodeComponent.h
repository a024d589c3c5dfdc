// Sends MIDI timecode at one of four frame rates. The model side keeps the rate and the links to the MIDI
// destinations and forwards every change of the rate to the node, also when it stays the same.
// Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/MidiTimecodeComponentBase.h"

namespace mvr::core {

class MidiTimecodeRate;

class MidiTimecodeComponent : public MidiTimecodeComponentBase {
public:
    // Model to node: frames per second (double), whole frames per second (int32), the rate's number (int32).
    static constexpr unsigned int SET_MIDI_TIMECODE_RATE = 0;

    MidiTimecodeComponent() = default;
    ~MidiTimecodeComponent() override = default;

    EngineObjectNode* doCreateNode() override;
    void doSetMidiTimecodeRate(MidiTimecodeRate* midiTimecodeRate) override;

    // Of the current rate: 25, 29.97 or 30 for the numbers 1 to 3, 24 for any other.
    int getFpsI() const;
    double getFpsD() const;
    static int getFpsI(int rateNumber);
    static double getFpsD(int rateNumber);
    // The current rate's number; 0 (24 frames) without one.
    int getRateNumber() const;
};

} // namespace mvr::core
