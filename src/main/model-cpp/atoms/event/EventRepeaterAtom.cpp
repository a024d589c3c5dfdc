/*
 * Connects the event repeater atom to the engine by returning a creator for
 * EventRepeaterAtomProcessor, which does the work.
 */
#include "src/main/model-cpp/atoms/event/EventRepeaterAtom.h"

#include "src/main/model-cpp/atoms/event/EventAtomProcessors.h"

namespace mvr::common_atoms {

EventRepeaterAtom::~EventRepeaterAtom() = default;

engine::ProcessorCreator EventRepeaterAtom::getProcessorCreator() const {
    return engine::processorCreator<EventRepeaterAtomProcessor>();
}

} // namespace mvr::common_atoms
