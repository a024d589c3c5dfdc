// Divides its first input by its second, through the reciprocal estimate; one processor per voice. Object-manager
// thread only.
#pragma once

#include "model-gen/mavro_common_atoms/DivideAtomBase.h"

namespace mvr::common_atoms {

class DivideAtom : public DivideAtomBase {
public:
    DivideAtom() = default;
    ~DivideAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
