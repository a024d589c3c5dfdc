/*
 * Gives the engine the creator of this atom's processor, a NoteDestinationAtomProcessor.
 */
#include "src/main/model-cpp/device/NoteDestinationAtom.h"

namespace mvr::core {

NoteDestinationAtom::~NoteDestinationAtom() = default;

engine::ProcessorCreator NoteDestinationAtom::getProcessorCreator() const {
    return engine::processorCreator<NoteDestinationAtomProcessor>();
}

} // namespace mvr::core
