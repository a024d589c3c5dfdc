// Outputs its constant; one processor per voice, which writes it once per change. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/ConstantValueAtomBase.h"

namespace mvr::common_atoms {

class ConstantValueAtom : public ConstantValueAtomBase {
public:
    ConstantValueAtom() = default;
    ~ConstantValueAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
