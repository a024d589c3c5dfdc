/*
 * Connects the atom to the audio side: the creator it returns is for GainComputerAtomProcessor,
 * whose process function is empty.
 */
#include "src/main/model-cpp/atoms/dynamics/GainComputerAtom.h"

#include "src/main/model-cpp/atoms/dynamics/DynamicsAtomProcessors.h"

namespace mvr::common_atoms {

GainComputerAtom::~GainComputerAtom() = default;

engine::ProcessorCreator GainComputerAtom::getProcessorCreator() const {
    return engine::processorCreator<GainComputerAtomProcessor>();
}

} // namespace mvr::common_atoms
