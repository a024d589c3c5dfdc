// The mean of the last n samples; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/MovingAverageFilterAtomBase.h"

namespace mvr::common_atoms {

class MovingAverageFilterAtom : public MovingAverageFilterAtomBase {
public:
    MovingAverageFilterAtom() = default;
    ~MovingAverageFilterAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
