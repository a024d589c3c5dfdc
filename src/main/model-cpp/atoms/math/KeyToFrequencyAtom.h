// Note keys in semitones as frequencies in hertz; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/KeyToFrequencyAtomBase.h"

namespace mvr::common_atoms {

class KeyToFrequencyAtom : public KeyToFrequencyAtomBase {
public:
    KeyToFrequencyAtom() = default;
    ~KeyToFrequencyAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
