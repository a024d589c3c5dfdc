/*
 * Connects the gate's gain computer atom to the engine by returning a creator for
 * GateGainComputerAtomProcessor, without touching any atom state.
 */
#include "src/main/model-cpp/atoms/dynamics/GateGainComputerAtom.h"

#include "src/main/model-cpp/atoms/dynamics/DynamicsAtomProcessors.h"

namespace mvr::common_atoms {

GateGainComputerAtom::~GateGainComputerAtom() = default;

engine::ProcessorCreator GateGainComputerAtom::getProcessorCreator() const {
    return engine::processorCreator<GateGainComputerAtomProcessor>();
}

} // namespace mvr::common_atoms
