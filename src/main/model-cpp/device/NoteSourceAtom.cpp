/*
 * Gives the engine the creator of this atom's processor, which has ports and computes nothing.
 */
#include "src/main/model-cpp/device/NoteSourceAtom.h"

namespace mvr::core {

NoteSourceAtom::~NoteSourceAtom() = default;

engine::ProcessorCreator NoteSourceAtom::getProcessorCreator() const {
    return engine::processorCreator<NoteSourceAtomProcessor>();
}

} // namespace mvr::core
