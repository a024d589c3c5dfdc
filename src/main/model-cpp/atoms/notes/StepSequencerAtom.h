// The step sequencer; one processor per voice, which takes the transport time alignment delay when made
// and follows later changes through its node. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/StepSequencerAtomBase.h"

namespace mvr::common_atoms {

class StepSequencerAtom : public StepSequencerAtomBase {
public:
    StepSequencerAtom() = default;
    ~StepSequencerAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
    // Stores a different value and sends message 0 with the value on every call.
    void doSetTransportTimeAlignmentDelay(int32_t delay) override;
};

} // namespace mvr::common_atoms
