/*
 * Ties the range filter node to the engine through a creator for NoteRangeFilterAtomProcessor,
 * which sets the ranges.
 */
#include "src/main/model-cpp/atoms/notes/NoteRangeFilterAtom.h"

#include "src/main/model-cpp/atoms/notes/NoteRangeFilterAtomProcessor.h"

namespace mvr::common_atoms {

NoteRangeFilterAtom::~NoteRangeFilterAtom() = default;

engine::ProcessorCreator NoteRangeFilterAtom::getProcessorCreator() const {
    return engine::processorCreator<NoteRangeFilterAtomProcessor>();
}

} // namespace mvr::common_atoms
