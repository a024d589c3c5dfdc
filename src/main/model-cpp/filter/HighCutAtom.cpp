/*
 * Gives the engine a creator for HighCutAtomProcessor, which computes the coefficient and runs the
 * filter.
 */
#include "src/main/model-cpp/filter/HighCutAtom.h"

#include "src/main/model-cpp/filter/HighCutAtomProcessor.h"

namespace mvr::common_atoms {

HighCutAtom::~HighCutAtom() = default;

engine::ProcessorCreator HighCutAtom::getProcessorCreator() const {
    return engine::processorCreator<HighCutAtomProcessor>();
}

} // namespace mvr::common_atoms
