#include "src/main/model-cpp/atoms/MonophonicNoteVoiceAtom.h"

#include "src/main/model-cpp/atoms/MonophonicNoteVoiceAtomProcessor.h"

namespace mvr::common_atoms {

engine::ProcessorCreator MonophonicNoteVoiceAtom::getProcessorCreator() const {
    return engine::processorCreator<MonophonicNoteVoiceAtomProcessor>();
}

} // namespace mvr::common_atoms
