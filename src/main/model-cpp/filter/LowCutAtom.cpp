/*
 * Gives the engine a creator for LowCutAtomProcessor, the processor that handles this atom's
 * signal.
 */
#include "src/main/model-cpp/filter/LowCutAtom.h"

#include "src/main/model-cpp/filter/LowCutAtomProcessor.h"

namespace mvr::common_atoms {

LowCutAtom::~LowCutAtom() = default;

engine::ProcessorCreator LowCutAtom::getProcessorCreator() const {
    return engine::processorCreator<LowCutAtomProcessor>();
}

} // namespace mvr::common_atoms
