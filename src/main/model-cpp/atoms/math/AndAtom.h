// The bitwise and of two boolean signals; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/AndAtomBase.h"

namespace mvr::common_atoms {

class AndAtom : public AndAtomBase {
public:
    AndAtom() = default;
    ~AndAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
