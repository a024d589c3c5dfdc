// An atom with "inputs" audio inports whose processor adds what reaches the connected ones; a device
// output collector gathers its output through one. The input count only changes the stored value: the
// ports come from the atom's port list. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/SumAtomBase.h"

namespace mvr::core {

class SumAtom : public SumAtomBase {
public:
    SumAtom() = default;
    ~SumAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::core
