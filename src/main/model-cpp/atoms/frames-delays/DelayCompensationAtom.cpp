/*
 * Passes a changed delay on to processors that already run, with the delay lines allocated here
 * beforehand; processors made later read the delay from the atom in their constructors.
 */
#include "src/main/model-cpp/atoms/frames-delays/DelayCompensationAtom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/frames-delays/DelayCompensationProcessors.h"

namespace mvr::common_atoms {

DelayCompensationAtom::~DelayCompensationAtom() = default;

engine::ProcessorCreator DelayCompensationAtom::getProcessorCreator() const {
    return engine::processorCreator<DelayCompensationProcessor>();
}

mvr::core::EngineObjectNode* DelayCompensationAtom::doCreateNode() {
    return new DelayCompensationAtomNode(this);
}

void DelayCompensationAtom::doSetCompensationDelay(int32_t delay) {
    DelayCompensationAtomBase::doSetCompensationDelay(delay);
    // One line for each processor that will hear the message: with 8 effective voices that is 8
    // lines, or a single one when the voices share a processor.
    size_t const processors = shouldGenerateProcessorForEachVoice() ? size_t(getEffeciveNumVoices()) : 1;
    // Without a node the message is dropped: no lines for it.
    sendMessage(DelayCompensationAtomNode::SET_DELAY_MESSAGE,
                hasNode() ? audioDelayMessage(delay, processors, getOutportList().numChannels(0))
                          : engine::Arguments::createWithInt(delay));
}

} // namespace mvr::common_atoms
