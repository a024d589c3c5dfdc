/*
 * Binds the filter atom to its processor, whose constructor reads the atom's comparison and value
 * as its starting settings.
 */
#include "src/main/model-cpp/atoms/events-notes/DecimalEventFilterAtom.h"

#include "src/main/model-cpp/atoms/events-notes/EventAtomProcessors.h"

namespace mvr::common_atoms {

DecimalEventFilterAtom::~DecimalEventFilterAtom() = default;

engine::ProcessorCreator DecimalEventFilterAtom::getProcessorCreator() const {
    return engine::processorCreator<DecimalEventFilterAtomProcessor>();
}

} // namespace mvr::common_atoms
