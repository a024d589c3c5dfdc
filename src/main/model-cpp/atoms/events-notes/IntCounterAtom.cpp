/*
 * Connects the counting atom to its audio side: the returned creator makes IntCounterProcessor
 * objects, which take no part in storing properties.
 */
#include "src/main/model-cpp/atoms/events-notes/IntCounterAtom.h"

#include "src/main/model-cpp/atoms/events-notes/EventAtomProcessors.h"

namespace mvr::common_atoms {

IntCounterAtom::~IntCounterAtom() = default;

engine::ProcessorCreator IntCounterAtom::getProcessorCreator() const {
    return engine::processorCreator<IntCounterProcessor>();
}

} // namespace mvr::common_atoms
