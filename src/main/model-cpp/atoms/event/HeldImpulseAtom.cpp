/*
 * Connects the held impulse atom to the engine by returning a creator for
 * HeldImpulseAtomProcessor, which does the work.
 */
#include "src/main/model-cpp/atoms/event/HeldImpulseAtom.h"

#include "src/main/model-cpp/atoms/event/EventAtomProcessors.h"

namespace mvr::common_atoms {

HeldImpulseAtom::~HeldImpulseAtom() = default;

engine::ProcessorCreator HeldImpulseAtom::getProcessorCreator() const {
    return engine::processorCreator<HeldImpulseAtomProcessor>();
}

} // namespace mvr::common_atoms
