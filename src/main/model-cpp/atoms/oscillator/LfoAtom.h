// A control-rate LFO in seven shapes; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/LfoAtomBase.h"

#include <cstdint>

namespace mvr::common_atoms {

class LfoAtom : public LfoAtomBase {
public:
    static constexpr unsigned int MESSAGE_BIPOLAR = 0;
    static constexpr unsigned int MESSAGE_TRANSPORT_TIME_ALIGNMENT_DELAY = 1;

    LfoAtom() = default;
    ~LfoAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
    // Stores a new value and sends the node the message also when it is unchanged.
    void doSetBipolar(bool bipolar) override;
    // Stores a new value and sends the node the message also when it is unchanged.
    void doSetTransportTimeAlignmentDelay(int32_t delay) override;
};

} // namespace mvr::common_atoms
