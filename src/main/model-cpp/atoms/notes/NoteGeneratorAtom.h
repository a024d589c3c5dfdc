// Plays one note from a gate, a key and a velocity; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/NoteGeneratorAtomBase.h"

namespace mvr::common_atoms {

class NoteGeneratorAtom : public NoteGeneratorAtomBase {
public:
    NoteGeneratorAtom() = default;
    ~NoteGeneratorAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
