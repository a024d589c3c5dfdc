/*
 * Ties the generator node to the engine through a creator for NoteGeneratorAtomProcessor, which
 * turns the gate into notes.
 */
#include "src/main/model-cpp/atoms/notes/NoteGeneratorAtom.h"

#include "src/main/model-cpp/atoms/notes/NoteGeneratorAtomProcessor.h"

namespace mvr::common_atoms {

NoteGeneratorAtom::~NoteGeneratorAtom() = default;

engine::ProcessorCreator NoteGeneratorAtom::getProcessorCreator() const {
    return engine::processorCreator<NoteGeneratorAtomProcessor>();
}

} // namespace mvr::common_atoms
