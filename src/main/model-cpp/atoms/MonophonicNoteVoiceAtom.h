// The monophonic note voice: one voice's gate, pitch, velocity and expression signals from a note
// stream, with a choke. Runs once per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/MonophonicNoteVoiceAtomBase.h"

namespace mvr::common_atoms {

class MonophonicNoteVoiceAtom : public MonophonicNoteVoiceAtomBase {
public:
    // The generic attribute message of "keytrack".
    static constexpr unsigned int SET_KEYTRACK = 0x40000000u + 964u;

    MonophonicNoteVoiceAtom() = default;
    ~MonophonicNoteVoiceAtom() override = default;

    // Stored and sent (bool) only when it differs.
    void doSetKeytrack(bool keytrack) override;
    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
