/*
 * Connects the atom to its integer event processor and replaces the processors when the delay
 * changes.
 */
#include "src/main/model-cpp/atoms/frames-delays/IntDelayCompensationAtom.h"

#include "src/main/model-cpp/atoms/frames-delays/DelayCompensationProcessors.h"

namespace mvr::common_atoms {

IntDelayCompensationAtom::~IntDelayCompensationAtom() = default;

engine::ProcessorCreator IntDelayCompensationAtom::getProcessorCreator() const {
    return engine::processorCreator<IntDelayCompensationAtomProcessor>();
}

void IntDelayCompensationAtom::doSetCompensationDelay(int32_t delay) {
    if (delay == getCompensationDelay())
        return;
    // Stored before the rebuild, because the new processors read the delay from the atom. Without
    // a node, storing is enough.
    IntDelayCompensationAtomBase::doSetCompensationDelay(delay);
    if (hasNode())
        respecifyAndRewire();
}

} // namespace mvr::common_atoms
