/*
 * Links the atom to the engine's EventSwitchProcessor by returning its creator; the events
 * themselves never pass through the atom.
 */
#include "src/main/model-cpp/atoms/math/EventSwitchAtom.h"

#include "src/main/cpp/processor/EventSwitchProcessor.h"

namespace mvr::common_atoms {

EventSwitchAtom::~EventSwitchAtom() = default;

engine::ProcessorCreator EventSwitchAtom::getProcessorCreator() const {
    return engine::processorCreator<engine::EventSwitchProcessor>();
}

} // namespace mvr::common_atoms
