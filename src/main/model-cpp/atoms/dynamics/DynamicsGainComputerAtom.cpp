/*
 * Connects the atom to the audio side: the creator it returns is the one for
 * DynamicsGainComputerAtomProcessor, which computes the soft-knee gain.
 */
#include "src/main/model-cpp/atoms/dynamics/DynamicsGainComputerAtom.h"

#include "src/main/model-cpp/atoms/dynamics/DynamicsAtomProcessors.h"

namespace mvr::common_atoms {

DynamicsGainComputerAtom::~DynamicsGainComputerAtom() = default;

engine::ProcessorCreator DynamicsGainComputerAtom::getProcessorCreator() const {
    return engine::processorCreator<DynamicsGainComputerAtomProcessor>();
}

} // namespace mvr::common_atoms
