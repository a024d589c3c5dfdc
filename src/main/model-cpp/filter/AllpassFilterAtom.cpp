/*
 * Gives the engine a creator for AllpassFilterAtomProcessor, which is where the delay line and the
 * filtering live.
 */
#include "src/main/model-cpp/filter/AllpassFilterAtom.h"

#include "src/main/model-cpp/filter/AllpassFilterAtomProcessors.h"

namespace mvr::common_atoms {

AllpassFilterAtom::~AllpassFilterAtom() = default;

engine::ProcessorCreator AllpassFilterAtom::getProcessorCreator() const {
    return engine::processorCreator<AllpassFilterAtomProcessor>();
}

} // namespace mvr::common_atoms
