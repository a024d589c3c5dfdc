// Multiplies the input by its constant; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/ConstantMultiplyAtomBase.h"

namespace mvr::common_atoms {

class ConstantMultiplyAtom : public ConstantMultiplyAtomBase {
public:
    ConstantMultiplyAtom() = default;
    ~ConstantMultiplyAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
