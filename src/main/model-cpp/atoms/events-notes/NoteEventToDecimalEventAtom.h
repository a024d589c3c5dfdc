// Turns note-trigger note-ons into a velocity gain and a 1.0 event; one processor per voice. Object-manager thread
// only.
#pragma once

#include "model-gen/mavro_common_atoms/NoteEventToDecimalEventAtomBase.h"

namespace mvr::common_atoms {

class NoteEventToDecimalEventAtom : public NoteEventToDecimalEventAtomBase {
public:
    NoteEventToDecimalEventAtom() = default;
    ~NoteEventToDecimalEventAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
