// Amplitudes mapped onto 0 to 1 over "range_in_decibels"; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/LinearToRangedLogAtomBase.h"

namespace mvr::common_atoms {

class LinearToRangedLogAtom : public LinearToRangedLogAtomBase {
public:
    LinearToRangedLogAtom() = default;
    ~LinearToRangedLogAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
