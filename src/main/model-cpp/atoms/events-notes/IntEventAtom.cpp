/*
 * Makes the atom's processors and keeps them up to date: a set value goes to the base class first
 * and then out as message 0.
 */
#include "src/main/model-cpp/atoms/events-notes/IntEventAtom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/events-notes/EventAtomProcessors.h"

namespace mvr::common_atoms {

IntEventAtom::~IntEventAtom() = default;

engine::ProcessorCreator IntEventAtom::getProcessorCreator() const {
    return engine::processorCreator<IntEventProcessor>();
}

void IntEventAtom::doSetEventValue(int32_t eventValue) {
    // Stored before sending, so the property already holds the value when the message goes out.
    IntEventAtomBase::doSetEventValue(eventValue);
    sendMessage(0, engine::Arguments::createWithInt(eventValue));
}

} // namespace mvr::common_atoms
