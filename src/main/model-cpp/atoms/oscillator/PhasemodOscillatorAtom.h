// A single phase-modulation sine (PhasemodOscillatorAtomProcessor). Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/PhasemodOscillatorAtomBase.h"

namespace mvr::common_atoms {

class PhasemodOscillatorAtom : public PhasemodOscillatorAtomBase {
public:
    PhasemodOscillatorAtom() = default;
    ~PhasemodOscillatorAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
