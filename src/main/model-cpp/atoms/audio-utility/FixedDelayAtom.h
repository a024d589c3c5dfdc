// Delays audio by a length in samples at 44.1 kHz, read when its processors are made; one processor per voice.
// Object-manager thread only.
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
