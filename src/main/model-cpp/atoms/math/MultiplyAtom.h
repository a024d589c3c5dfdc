// Multiplies its two inputs; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/MultiplyAtomBase.h"

namespace mvr::common_atoms {

class MultiplyAtom : public MultiplyAtomBase {
public:
    MultiplyAtom() = default;
    ~MultiplyAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
