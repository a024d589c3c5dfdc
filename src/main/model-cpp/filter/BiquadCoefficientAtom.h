// Turns frequency, gain and Q signals into biquad coefficient events for the biquad filter atom; one
// processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/BiquadCoefficientAtomBase.h"

namespace mvr::common_atoms {

class BiquadCoefficientAtom : public BiquadCoefficientAtomBase {
public:
    BiquadCoefficientAtom() = default;
    ~BiquadCoefficientAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
