/*
 * Ties the mapping node to the engine through a creator for PitchClassMappingAtomProcessor, which
 * works out each note's new key.
 */
#include "src/main/model-cpp/atoms/notes/PitchClassMappingAtom.h"

#include "src/main/model-cpp/atoms/notes/PitchClassMappingAtomProcessor.h"

namespace mvr::common_atoms {

PitchClassMappingAtom::~PitchClassMappingAtom() = default;

engine::ProcessorCreator PitchClassMappingAtom::getProcessorCreator() const {
    return engine::processorCreator<PitchClassMappingAtomProcessor>();
}

} // namespace mvr::common_atoms
