// The pulse oscillator has a model class but no processor: it keeps the framework's empty creator, so
// its node makes no processors and answers no outports; whatever reads it reads silence. Object-manager
// thread only.
#pragma once

#include "model-gen/mavro_common_atoms/PulseOscillatorAtomBase.h"

namespace mvr::common_atoms {

class PulseOscillatorAtom : public PulseOscillatorAtomBase {
public:
    PulseOscillatorAtom() = default;
    ~PulseOscillatorAtom() override;
};

} // namespace mvr::common_atoms
