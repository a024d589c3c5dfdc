// The dynamics gain computer: a gain from a level through an upper and a lower threshold with their slopes and knees; a
// transfer-function atom whose node shows the observed input level to the application. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/DynamicsGainComputerAtomBase.h"

namespace mvr::common_atoms {

class DynamicsGainComputerAtom : public DynamicsGainComputerAtomBase {
public:
    DynamicsGainComputerAtom() = default;
    ~DynamicsGainComputerAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
