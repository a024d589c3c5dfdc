/*
 * Lets the atom use the engine's general TimerProcessor by returning its creator; no timing is
 * done here.
 */
#include "src/main/model-cpp/atoms/events-notes/TimerAtom.h"

#include "src/main/cpp/processor/TimerProcessor.h"

namespace mvr::common_atoms {

TimerAtom::~TimerAtom() = default;

engine::ProcessorCreator TimerAtom::getProcessorCreator() const {
    return engine::processorCreator<engine::TimerProcessor>();
}

} // namespace mvr::common_atoms
