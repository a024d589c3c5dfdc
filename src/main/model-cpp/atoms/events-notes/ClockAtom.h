// Ticks trigger events, free at a frequency or on the beat grid; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/ClockAtomBase.h"

namespace mvr::common_atoms {

class ClockAtom : public ClockAtomBase {
public:
    ClockAtom() = default;
    ~ClockAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
