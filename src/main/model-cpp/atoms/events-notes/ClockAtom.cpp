/*
 * Binds the clock atom to ClockAtomProcessor through a creator; the ticking and its state live in
 * the processor.
 */
#include "src/main/model-cpp/atoms/events-notes/ClockAtom.h"

#include "src/main/model-cpp/atoms/events-notes/EventAtomProcessors.h"

namespace mvr::common_atoms {

ClockAtom::~ClockAtom() = default;

engine::ProcessorCreator ClockAtom::getProcessorCreator() const {
    return engine::processorCreator<ClockAtomProcessor>();
}

} // namespace mvr::common_atoms
