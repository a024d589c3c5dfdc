// The stereo band-limited classic oscillator; its processor is not built yet, so it makes none. Object-manager thread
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
