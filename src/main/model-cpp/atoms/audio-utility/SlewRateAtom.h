// Limits how fast a signal may change; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/SlewRateAtomBase.h"

namespace mvr::common_atoms {

class SlewRateAtom : public SlewRateAtomBase {
public:
    SlewRateAtom() = default;
    ~SlewRateAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
