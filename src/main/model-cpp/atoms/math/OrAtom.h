// The bitwise or of two boolean signals; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/OrAtomBase.h"

namespace mvr::common_atoms {

class OrAtom : public OrAtomBase {
public:
    OrAtom() = default;
    ~OrAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
