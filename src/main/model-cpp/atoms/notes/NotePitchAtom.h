// Shifts notes by a continuous number of semitones; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/NotePitchAtomBase.h"

namespace mvr::common_atoms {

class NotePitchAtom : public NotePitchAtomBase {
public:
    NotePitchAtom() = default;
    ~NotePitchAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
