// White noise; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/NoiseAtomBase.h"

namespace mvr::common_atoms {

class NoiseAtom : public NoiseAtomBase {
public:
    NoiseAtom() = default;
    ~NoiseAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
