// Adds its constant to the input; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/ConstantAddAtomBase.h"

namespace mvr::common_atoms {

class ConstantAddAtom : public ConstantAddAtomBase {
public:
    ConstantAddAtom() = default;
    ~ConstantAddAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
