/*
 * Connects the counter atom to the engine; its processor type is IntCounterProcessor, without the
 * Atom that its siblings carry.
 */
#include "src/main/model-cpp/atoms/event/IntCounterAtom.h"

#include "src/main/model-cpp/atoms/event/EventAtomProcessors.h"

namespace mvr::common_atoms {

IntCounterAtom::~IntCounterAtom() = default;

engine::ProcessorCreator IntCounterAtom::getProcessorCreator() const {
    return engine::processorCreator<IntCounterProcessor>();
}

} // namespace mvr::common_atoms
