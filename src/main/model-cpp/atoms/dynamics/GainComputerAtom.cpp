#include "src/main/model-cpp/atoms/GainComputerAtom.h"

#include "src/main/model-cpp/atoms/DynamicsAtomProcessors.h"

namespace mvr::common_atoms {

GainComputerAtom::~GainComputerAtom() = default;

engine::ProcessorCreator GainComputerAtom::getProcessorCreator() const {
    return engine::processorCreator<GainComputerAtomProcessor>();
}

} // namespace mvr::common_atoms
