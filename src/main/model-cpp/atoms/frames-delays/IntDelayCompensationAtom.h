// Delays integer events by "compensation_delay" whole samples. Its processors take the delay when they are
// made, so a new delay rebuilds them. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/IntDelayCompensationAtomBase.h"

namespace mvr::common_atoms {

class IntDelayCompensationAtom : public IntDelayCompensationAtomBase {
public:
    IntDelayCompensationAtom() = default;
    ~IntDelayCompensationAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
    // Stores a different delay and sends the node processors made for it; nothing when unchanged.
    void doSetCompensationDelay(int32_t delay) override;
};

} // namespace mvr::common_atoms
