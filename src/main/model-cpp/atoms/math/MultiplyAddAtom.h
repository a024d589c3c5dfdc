// An addend plus the sum of "multiplier_pairs" products; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/MultiplyAddAtomBase.h"

namespace mvr::common_atoms {

class MultiplyAddAtom : public MultiplyAddAtomBase {
public:
    MultiplyAddAtom() = default;
    ~MultiplyAddAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
