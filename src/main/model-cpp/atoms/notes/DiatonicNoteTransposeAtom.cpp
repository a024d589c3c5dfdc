/*
 * Ties the transpose node to the engine: the creator it hands out is for
 * DiatonicNoteTransposeAtomProcessor, where the notes are worked on.
 */
#include "src/main/model-cpp/atoms/notes/DiatonicNoteTransposeAtom.h"

#include "src/main/model-cpp/atoms/notes/DiatonicNoteTransposeAtomProcessor.h"

namespace mvr::common_atoms {

DiatonicNoteTransposeAtom::~DiatonicNoteTransposeAtom() = default;

engine::ProcessorCreator DiatonicNoteTransposeAtom::getProcessorCreator() const {
    return engine::processorCreator<DiatonicNoteTransposeAtomProcessor>();
}

} // namespace mvr::common_atoms
