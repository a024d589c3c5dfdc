/*
 * Gives the engine a creator for BiquadCoefficientAtomProcessor, which adds the atom's mode
 * mapping to the engine's coefficient processor.
 */
#include "src/main/model-cpp/filter/BiquadCoefficientAtom.h"

#include "src/main/model-cpp/filter/BiquadCoefficientAtomProcessor.h"

namespace mvr::common_atoms {

BiquadCoefficientAtom::~BiquadCoefficientAtom() = default;

engine::ProcessorCreator BiquadCoefficientAtom::getProcessorCreator() const {
    return engine::processorCreator<BiquadCoefficientAtomProcessor>();
}

} // namespace mvr::common_atoms
