// Transposes notes by degrees of a scale; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/DiatonicNoteTransposeAtomBase.h"

namespace mvr::common_atoms {

class DiatonicNoteTransposeAtom : public DiatonicNoteTransposeAtomBase {
public:
    DiatonicNoteTransposeAtom() = default;
    ~DiatonicNoteTransposeAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
