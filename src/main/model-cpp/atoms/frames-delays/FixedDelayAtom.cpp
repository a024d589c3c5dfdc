/*
 * Supplies the creator for FixedDelayAtomProcessor; the length is not sent along, because each
 * processor reads it from the atom.
 */
#include "src/main/model-cpp/atoms/frames-delays/FixedDelayAtom.h"

#include "src/main/model-cpp/atoms/frames-delays/FixedDelayAtomProcessor.h"

namespace mvr::common_atoms {

FixedDelayAtom::~FixedDelayAtom() = default;

engine::ProcessorCreator FixedDelayAtom::getProcessorCreator() const {
    return engine::processorCreator<FixedDelayAtomProcessor>();
}

} // namespace mvr::common_atoms
