/*
 * Makes the atom's processor creator for PitchBendInputProcessor, whose constructor later reads
 * the range back from the atom.
 */
#include "src/main/model-cpp/midi/PitchBendInputAtom.h"

#include "src/main/model-cpp/midi/PitchBendInputProcessor.h"

namespace mvr::common_atoms {

PitchBendInputAtom::~PitchBendInputAtom() = default;

engine::ProcessorCreator PitchBendInputAtom::getProcessorCreator() const {
    return engine::processorCreator<PitchBendInputProcessor>();
}

} // namespace mvr::common_atoms
