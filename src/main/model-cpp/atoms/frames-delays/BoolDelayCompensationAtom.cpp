/*
 * Supplies the processors and the node that delay a boolean signal, and passes each change of the
 * delay on to them. The base class takes the new value first, then a message carries it to the
 * node, with delay lines when there is one.
 */
#include "src/main/model-cpp/atoms/frames-delays/BoolDelayCompensationAtom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/frames-delays/DelayCompensationProcessors.h"

namespace mvr::common_atoms {

BoolDelayCompensationAtom::~BoolDelayCompensationAtom() = default;

engine::ProcessorCreator BoolDelayCompensationAtom::getProcessorCreator() const {
    return engine::processorCreator<BoolDelayCompensationAtomProcessor>();
}

mvr::core::EngineObjectNode* BoolDelayCompensationAtom::doCreateNode() {
    return new DelayCompensationAtomNode(this);
}

void BoolDelayCompensationAtom::doSetCompensationDelay(int32_t delay) {
    BoolDelayCompensationAtomBase::doSetCompensationDelay(delay);
    // A per-voice atom with 8 effective voices counts 8 processors, otherwise the count is 1.
    size_t const processors = shouldGenerateProcessorForEachVoice() ? size_t(getEffeciveNumVoices()) : 1;
    // Without a node the message is dropped: no lines for it.
    sendMessage(DelayCompensationAtomNode::SET_DELAY_MESSAGE,
                hasNode() ? eventDelayMessage<engine::BoolPdcDelayProcessor>(delay, processors)
                          : engine::Arguments::createWithInt(delay));
}

} // namespace mvr::common_atoms
