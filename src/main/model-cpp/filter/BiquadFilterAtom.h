// A biquad section over the coefficient events of a biquad coefficient atom; one processor per voice.
// Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/BiquadFilterAtomBase.h"

namespace mvr::common_atoms {

class BiquadFilterAtom : public BiquadFilterAtomBase {
public:
    BiquadFilterAtom() = default;
    ~BiquadFilterAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
