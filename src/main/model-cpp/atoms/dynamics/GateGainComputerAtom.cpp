#include "src/main/model-cpp/atoms/GateGainComputerAtom.h"

#include "src/main/model-cpp/atoms/DynamicsAtomProcessors.h"

namespace mvr::common_atoms {

GateGainComputerAtom::~GateGainComputerAtom() = default;

engine::ProcessorCreator GateGainComputerAtom::getProcessorCreator() const {
    return engine::processorCreator<GateGainComputerAtomProcessor>();
}

} // namespace mvr::common_atoms
