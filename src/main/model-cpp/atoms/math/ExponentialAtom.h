// e to the power of its input; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/ExponentialAtomBase.h"

namespace mvr::common_atoms {

class ExponentialAtom : public ExponentialAtomBase {
public:
    ExponentialAtom() = default;
    ~ExponentialAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
