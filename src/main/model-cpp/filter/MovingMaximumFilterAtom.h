// The largest of the last n samples; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/MovingMaximumFilterAtomBase.h"

namespace mvr::common_atoms {

class MovingMaximumFilterAtom : public MovingMaximumFilterAtomBase {
public:
    MovingMaximumFilterAtom() = default;
    ~MovingMaximumFilterAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
