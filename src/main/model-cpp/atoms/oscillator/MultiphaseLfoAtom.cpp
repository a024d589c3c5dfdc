/*
 * Ties the two-output LFO atom to its processor class, adding no state or messages of its own.
 */
#include "src/main/model-cpp/atoms/oscillator/MultiphaseLfoAtom.h"

#include "src/main/model-cpp/atoms/oscillator/OscillatorProcessors.h"

namespace mvr::common_atoms {

MultiphaseLfoAtom::~MultiphaseLfoAtom() = default;

engine::ProcessorCreator MultiphaseLfoAtom::getProcessorCreator() const {
    return engine::processorCreator<MultiphaseLfoAtomProcessor>();
}

} // namespace mvr::common_atoms
