// The stereo band-limited classic oscillator; one processor per voice. Object-manager thread only.
// only.
#pragma once

#include "model-gen/mavro_common_atoms/SurgeClassicOscillatorAtomBase.h"

namespace mvr::common_atoms {

class SurgeClassicOscillatorAtom : public SurgeClassicOscillatorAtomBase {
public:
    SurgeClassicOscillatorAtom() = default;
    ~SurgeClassicOscillatorAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
