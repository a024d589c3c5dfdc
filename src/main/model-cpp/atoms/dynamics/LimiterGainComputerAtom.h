// The limiter's gain computer: a gain that falls at once to keep a level under its threshold and recovers with its
// release time; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/LimiterGainComputerAtomBase.h"

namespace mvr::common_atoms {

class LimiterGainComputerAtom : public LimiterGainComputerAtomBase {
public:
    LimiterGainComputerAtom() = default;
    ~LimiterGainComputerAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
