/*
 * Supplies the creator for the processor that turns notes into control signals; the processor
 * reads keytrack itself when constructed.
 */
#include "src/main/model-cpp/atoms/voice/MonophonicNoteVoiceAtom.h"

#include "src/main/model-cpp/atoms/voice/MonophonicNoteVoiceAtomProcessor.h"

namespace mvr::common_atoms {

engine::ProcessorCreator MonophonicNoteVoiceAtom::getProcessorCreator() const {
    return engine::processorCreator<MonophonicNoteVoiceAtomProcessor>();
}

} // namespace mvr::common_atoms
