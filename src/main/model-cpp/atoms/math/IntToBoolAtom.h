// Integer value events as boolean value events (non-zero is true); one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/IntToBoolAtomBase.h"

namespace mvr::common_atoms {

class IntToBoolAtom : public IntToBoolAtomBase {
public:
    IntToBoolAtom() = default;
    ~IntToBoolAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
