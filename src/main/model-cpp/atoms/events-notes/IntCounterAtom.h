// Counts integer events from 0 to 15; its integer value object is the application's and is not read by the processors;
// one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/IntCounterAtomBase.h"

namespace mvr::common_atoms {

class IntCounterAtom : public IntCounterAtomBase {
public:
    IntCounterAtom() = default;
    ~IntCounterAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
