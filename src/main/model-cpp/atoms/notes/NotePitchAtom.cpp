/*
 * Ties the pitch node to the engine through a creator for NotePitchAtomProcessor, which shifts and
 * re-tunes the notes.
 */
#include "src/main/model-cpp/atoms/notes/NotePitchAtom.h"

#include "src/main/model-cpp/atoms/notes/NotePitchAtomProcessor.h"

namespace mvr::common_atoms {

NotePitchAtom::~NotePitchAtom() = default;

engine::ProcessorCreator NotePitchAtom::getProcessorCreator() const {
    return engine::processorCreator<NotePitchAtomProcessor>();
}

} // namespace mvr::common_atoms
