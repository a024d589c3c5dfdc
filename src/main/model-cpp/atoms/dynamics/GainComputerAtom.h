// The base of the gain computers, a transfer-function atom; its own processor does nothing. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/GainComputerAtomBase.h"

namespace mvr::common_atoms {

class GainComputerAtom : public GainComputerAtomBase {
public:
    GainComputerAtom() = default;
    ~GainComputerAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
