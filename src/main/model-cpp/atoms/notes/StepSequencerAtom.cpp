/*
 * Gives the engine its step sequencer processor and keeps running ones up to date with the
 * transport delay. A new processor reads the stored delay when it is made, and later changes reach
 * it as message 0.
 */
#include "src/main/model-cpp/atoms/notes/StepSequencerAtom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/notes/StepSequencerAtomProcessor.h"

namespace mvr::common_atoms {

StepSequencerAtom::~StepSequencerAtom() = default;

engine::ProcessorCreator StepSequencerAtom::getProcessorCreator() const {
    return engine::processorCreator<StepSequencerAtomProcessor>();
}

void StepSequencerAtom::doSetTransportTimeAlignmentDelay(int32_t delay) {
    StepSequencerAtomBase::doSetTransportTimeAlignmentDelay(delay);
    sendMessage(0, engine::Arguments::createWithInt(delay));
}

} // namespace mvr::common_atoms
