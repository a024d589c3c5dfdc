// An envelope struck by value events that decays exponentially; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/ExponentialDecayAtomBase.h"

namespace mvr::common_atoms {

class ExponentialDecayAtom : public ExponentialDecayAtomBase {
public:
    ExponentialDecayAtom() = default;
    ~ExponentialDecayAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
