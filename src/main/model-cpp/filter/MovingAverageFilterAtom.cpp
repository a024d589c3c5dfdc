/*
 * Gives the engine a creator for MovingAverageFilterAtomProcessor, which comes from the header of
 * the moving filter processors.
 */
#include "src/main/model-cpp/filter/MovingAverageFilterAtom.h"

#include "src/main/model-cpp/filter/MovingFilterAtomProcessors.h"

namespace mvr::common_atoms {

MovingAverageFilterAtom::~MovingAverageFilterAtom() = default;

engine::ProcessorCreator MovingAverageFilterAtom::getProcessorCreator() const {
    return engine::processorCreator<MovingAverageFilterAtomProcessor>();
}

} // namespace mvr::common_atoms
