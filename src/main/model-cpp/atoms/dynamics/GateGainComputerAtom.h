// The gate's gain computer, a transfer-function atom whose processor the engine does not run. Object-manager thread
// only.
#pragma once

#include "model-gen/mavro_common_atoms/GateGainComputerAtomBase.h"

namespace mvr::common_atoms {

class GateGainComputerAtom : public GateGainComputerAtomBase {
public:
    GateGainComputerAtom() = default;
    ~GateGainComputerAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
