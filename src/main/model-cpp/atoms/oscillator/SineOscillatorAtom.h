// A sine from a 32-bit phase in two qualities; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/SineOscillatorAtomBase.h"

namespace mvr::common_atoms {

class SineOscillatorAtom : public SineOscillatorAtomBase {
public:
    static constexpr unsigned int MESSAGE_HIGH_QUALITY = 0;

    SineOscillatorAtom() = default;
    ~SineOscillatorAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
    // Stores a new value and sends the node the message also when it is unchanged.
    void doSetHighQuality(bool highQuality) override;
};

} // namespace mvr::common_atoms
