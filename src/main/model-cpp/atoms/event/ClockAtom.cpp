/*
 * Connects the clock atom to the engine by returning a creator for ClockAtomProcessor, which does
 * the work.
 */
#include "src/main/model-cpp/atoms/event/ClockAtom.h"

#include "src/main/model-cpp/atoms/event/EventAtomProcessors.h"

namespace mvr::common_atoms {

ClockAtom::~ClockAtom() = default;

engine::ProcessorCreator ClockAtom::getProcessorCreator() const {
    return engine::processorCreator<ClockAtomProcessor>();
}

} // namespace mvr::common_atoms
