// The monophonic note voice: one voice's gate, pitch, velocity and expression signals from a note
// stream, with a choke. Runs once per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/MonophonicNoteVoiceAtomBase.h"

namespace mvr::common_atoms {

class MonophonicNoteVoiceAtom : public MonophonicNoteVoiceAtomBase {
public:
    // The member message of "keytrack", which the generated hook sends when the value changes.
    static constexpr unsigned int SET_KEYTRACK = KEYTRACK_MESSAGE;

    MonophonicNoteVoiceAtom() = default;
    ~MonophonicNoteVoiceAtom() override = default;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
