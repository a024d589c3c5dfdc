// The high-cut atom: a one-pole low-pass whose cutoff (in hertz) comes from a signal input; one processor
// per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/HighCutAtomBase.h"

namespace mvr::common_atoms {

class HighCutAtom : public HighCutAtomBase {
public:
    HighCutAtom() = default;
    ~HighCutAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
