#include "src/main/model-cpp/atoms/NoteRangeFilterAtom.h"

#include "src/main/model-cpp/atoms/NoteRangeFilterAtomProcessor.h"

namespace mvr::common_atoms {

NoteRangeFilterAtom::~NoteRangeFilterAtom() = default;

engine::ProcessorCreator NoteRangeFilterAtom::getProcessorCreator() const {
    return engine::processorCreator<NoteRangeFilterAtomProcessor>();
}

} // namespace mvr::common_atoms
