/*
 * Ties the atom to BeattimeToTimeAtomProcessor; the atom only hands out the creator, and the
 * conversion runs in that processor.
 */
#include "src/main/model-cpp/atoms/math/BeattimeToTimeAtom.h"

#include "src/main/model-cpp/atoms/math/LogicAtomProcessors.h"

namespace mvr::common_atoms {

BeattimeToTimeAtom::~BeattimeToTimeAtom() = default;

engine::ProcessorCreator BeattimeToTimeAtom::getProcessorCreator() const {
    return engine::processorCreator<BeattimeToTimeAtomProcessor>();
}

} // namespace mvr::common_atoms
