/*
 * Connects the limiter's gain computer atom to the engine by returning a creator for
 * LimiterGainComputerAtomProcessor, without touching any atom state.
 */
#include "src/main/model-cpp/atoms/dynamics/LimiterGainComputerAtom.h"

#include "src/main/model-cpp/atoms/dynamics/DynamicsAtomProcessors.h"

namespace mvr::common_atoms {

LimiterGainComputerAtom::~LimiterGainComputerAtom() = default;

engine::ProcessorCreator LimiterGainComputerAtom::getProcessorCreator() const {
    return engine::processorCreator<LimiterGainComputerAtomProcessor>();
}

} // namespace mvr::common_atoms
