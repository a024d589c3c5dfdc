/*
 * Passes keytrack changes on to the engine and names the processor class for the voices.
 */
#include "src/main/model-cpp/atoms/MonophonicNoteVoiceAtom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/MonophonicNoteVoiceAtomProcessor.h"

namespace mvr::common_atoms {

void MonophonicNoteVoiceAtom::doSetKeytrack(bool keytrack) {
    // The comparison must come before the base setter stores the value, or no change would be
    // seen.
    if (keytrack == getKeytrack())
        return;
    MonophonicNoteVoiceAtomBase::doSetKeytrack(keytrack);
    sendMessage(SET_KEYTRACK, engine::Arguments::createWithBool(keytrack));
}

engine::ProcessorCreator MonophonicNoteVoiceAtom::getProcessorCreator() const {
    return engine::processorCreator<MonophonicNoteVoiceAtomProcessor>();
}

} // namespace mvr::common_atoms
