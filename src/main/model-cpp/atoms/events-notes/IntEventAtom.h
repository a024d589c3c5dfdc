// An integer event source; one processor per voice, which takes "event_value" when made and follows
// every later set through its node. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/IntEventAtomBase.h"

namespace mvr::common_atoms {

class IntEventAtom : public IntEventAtomBase {
public:
    IntEventAtom() = default;
    ~IntEventAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
    // Stores a different value, then sends message 0 with the value as received on every call.
    void doSetEventValue(int32_t eventValue) override;
};

} // namespace mvr::common_atoms
