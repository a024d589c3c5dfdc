// Subtracts its second input from its first; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/SubtractAtomBase.h"

namespace mvr::common_atoms {

class SubtractAtom : public SubtractAtomBase {
public:
    SubtractAtom() = default;
    ~SubtractAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
