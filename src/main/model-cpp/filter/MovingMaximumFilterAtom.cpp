/*
 * Supplies the creator for MovingMaximumFilterAtomProcessor, which reads this atom's window length
 * when it is constructed.
 */
#include "src/main/model-cpp/filter/MovingMaximumFilterAtom.h"

#include "src/main/model-cpp/filter/MovingFilterAtomProcessors.h"

namespace mvr::common_atoms {

MovingMaximumFilterAtom::~MovingMaximumFilterAtom() = default;

engine::ProcessorCreator MovingMaximumFilterAtom::getProcessorCreator() const {
    return engine::processorCreator<MovingMaximumFilterAtomProcessor>();
}

} // namespace mvr::common_atoms
