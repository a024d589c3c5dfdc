// A struck sine resonator (SineResonatorAtomProcessor). Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/SineResonatorAtomBase.h"

namespace mvr::common_atoms {

class SineResonatorAtom : public SineResonatorAtomBase {
public:
    static constexpr unsigned int MESSAGE_IS_FREQ_EXPONENTIAL_PITCH = 0;

    SineResonatorAtom() = default;
    ~SineResonatorAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
    // Stores a new value and sends the node the message also when it is unchanged.
    void doSetIsFreqExponentialPitch(bool exponential) override;
};

} // namespace mvr::common_atoms
