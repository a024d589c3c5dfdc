// Moves each note to another pitch class; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/PitchClassMappingAtomBase.h"

namespace mvr::common_atoms {

class PitchClassMappingAtom : public PitchClassMappingAtomBase {
public:
    PitchClassMappingAtom() = default;
    ~PitchClassMappingAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
