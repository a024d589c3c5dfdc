/*
 * Connects the event-repeating atom to its audio side: the creator returned here makes an
 * EventRepeaterAtomProcessor whenever the engine asks for a processor.
 */
#include "src/main/model-cpp/atoms/events-notes/EventRepeaterAtom.h"

#include "src/main/model-cpp/atoms/events-notes/EventAtomProcessors.h"

namespace mvr::common_atoms {

EventRepeaterAtom::~EventRepeaterAtom() = default;

engine::ProcessorCreator EventRepeaterAtom::getProcessorCreator() const {
    return engine::processorCreator<EventRepeaterAtomProcessor>();
}

} // namespace mvr::common_atoms
