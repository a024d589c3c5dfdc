/*
 * Connects the value-holding atom to its audio side by returning a creator for
 * HeldImpulseAtomProcessor; no state is kept here.
 */
#include "src/main/model-cpp/atoms/events-notes/HeldImpulseAtom.h"

#include "src/main/model-cpp/atoms/events-notes/EventAtomProcessors.h"

namespace mvr::common_atoms {

HeldImpulseAtom::~HeldImpulseAtom() = default;

engine::ProcessorCreator HeldImpulseAtom::getProcessorCreator() const {
    return engine::processorCreator<HeldImpulseAtomProcessor>();
}

} // namespace mvr::common_atoms
