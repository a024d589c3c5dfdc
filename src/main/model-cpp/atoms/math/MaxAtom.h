// The larger of its two inputs; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/MaxAtomBase.h"

namespace mvr::common_atoms {

class MaxAtom : public MaxAtomBase {
public:
    MaxAtom() = default;
    ~MaxAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
