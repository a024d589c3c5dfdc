// Delays audio by "length_in_samples_at_44khz", scaled to the processors' sample rate; a new length takes
// effect with new processors. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/FixedDelayAtomBase.h"

namespace mvr::common_atoms {

class FixedDelayAtom : public FixedDelayAtomBase {
public:
    FixedDelayAtom() = default;
    ~FixedDelayAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
