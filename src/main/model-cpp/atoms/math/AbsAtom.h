// The absolute value of its input; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/AbsAtomBase.h"

namespace mvr::common_atoms {

class AbsAtom : public AbsAtomBase {
public:
    AbsAtom() = default;
    ~AbsAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
