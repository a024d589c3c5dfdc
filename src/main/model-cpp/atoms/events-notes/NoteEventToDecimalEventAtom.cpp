/*
 * Connects the note-to-decimal atom to its audio side: the creator returned here makes the
 * NoteEventToDecimalEventAtomProcessor that does the conversion.
 */
#include "src/main/model-cpp/atoms/events-notes/NoteEventToDecimalEventAtom.h"

#include "src/main/model-cpp/atoms/events-notes/EventAtomProcessors.h"

namespace mvr::common_atoms {

NoteEventToDecimalEventAtom::~NoteEventToDecimalEventAtom() = default;

engine::ProcessorCreator NoteEventToDecimalEventAtom::getProcessorCreator() const {
    return engine::processorCreator<NoteEventToDecimalEventAtomProcessor>();
}

} // namespace mvr::common_atoms
