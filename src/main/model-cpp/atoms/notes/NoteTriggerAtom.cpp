/*
 * Ties the trigger node to the engine through a creator for NoteTriggerAtomProcessor, which picks
 * out the note-ons.
 */
#include "src/main/model-cpp/atoms/notes/NoteTriggerAtom.h"

#include "src/main/model-cpp/atoms/notes/NoteTriggerAtomProcessor.h"

namespace mvr::common_atoms {

NoteTriggerAtom::~NoteTriggerAtom() = default;

engine::ProcessorCreator NoteTriggerAtom::getProcessorCreator() const {
    return engine::processorCreator<NoteTriggerAtomProcessor>();
}

} // namespace mvr::common_atoms
