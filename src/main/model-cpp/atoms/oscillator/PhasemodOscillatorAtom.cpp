/*
 * Supplies the engine with the creator of the phase-modulation sine processor; the atom itself
 * does no signal work here.
 */
#include "src/main/model-cpp/atoms/oscillator/PhasemodOscillatorAtom.h"

#include "src/main/model-cpp/atoms/oscillator/PhaseModulationProcessors.h"

namespace mvr::common_atoms {

PhasemodOscillatorAtom::~PhasemodOscillatorAtom() = default;

engine::ProcessorCreator PhasemodOscillatorAtom::getProcessorCreator() const {
    return engine::processorCreator<PhasemodOscillatorAtomProcessor>();
}

} // namespace mvr::common_atoms
