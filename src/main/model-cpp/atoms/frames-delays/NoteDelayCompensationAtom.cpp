/*
 * Connects the atom to its note processors and its own node type. A new delay travels to that node
 * as a message, so the processors are not rebuilt here.
 */
#include "src/main/model-cpp/atoms/frames-delays/NoteDelayCompensationAtom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/frames-delays/DelayCompensationProcessors.h"

namespace mvr::common_atoms {

NoteDelayCompensationAtom::~NoteDelayCompensationAtom() = default;

engine::ProcessorCreator NoteDelayCompensationAtom::getProcessorCreator() const {
    return engine::processorCreator<NoteDelayCompensationAtomProcessor>();
}

mvr::core::EngineObjectNode* NoteDelayCompensationAtom::doCreateNode() {
    return new DelayCompensationAtomNode(this);
}

void NoteDelayCompensationAtom::doSetCompensationDelay(int32_t delay) {
    NoteDelayCompensationAtomBase::doSetCompensationDelay(delay);
    // The message needs one line per processor: 8 voices with a processor each give 8, a shared
    // processor gives 1.
    size_t const processors = shouldGenerateProcessorForEachVoice() ? size_t(getEffeciveNumVoices()) : 1;
    // Without a node the message is dropped: no lines for it.
    sendMessage(DelayCompensationAtomNode::SET_DELAY_MESSAGE,
                hasNode() ? eventDelayMessage<engine::NotePdcDelayProcessor>(delay, processors)
                          : engine::Arguments::createWithInt(delay));
}

} // namespace mvr::common_atoms
