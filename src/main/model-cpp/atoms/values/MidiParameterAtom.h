// One automatable MIDI parameter of a track's MIDI parameter container: pitch bend, channel pressure or a
// control change on a chosen channel. Its node sends the parameter's value as that MIDI message whenever
// the MIDI value changes while an automation chain drives it. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/MidiParameterAtomBase.h"

namespace mvr::core {

class MidiParameterAtom : public MidiParameterAtomBase {
public:
    // Node messages (int32 each).
    enum : unsigned int {
        SET_MIDI_CHANNEL = 22,
        SET_MIDI_VALUE_TYPE = 23, // the type's ordinal
        SET_TYPE_PARAMETER = 24,  // the controller number
    };

    MidiParameterAtom() = default;
    ~MidiParameterAtom() override = default;

    // Each stores a new value and sends its message in every case.
    void doSetMidiChannel(int32_t midiChannel) override;
    void doSetMidiValueType(MidiParameterType* midiValueType) override;
    void doSetTypeParameter(int32_t typeParameter) override;
    EngineObjectNode* doCreateNode() override;
    // A processor without ports that does nothing: the node does the work.
    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::core
