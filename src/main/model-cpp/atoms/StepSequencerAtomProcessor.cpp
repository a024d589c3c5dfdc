/*
 * Publishes the current step as integer events on one outport. A chunk starts by emptying the
 * outport and reading the step count, then writes step 0 if the current step no longer fits the
 * count, and again for each reset event. Step and count carry over between chunks; a chunk with
 * neither cause leaves the outport empty.
 */
#include "src/main/model-cpp/atoms/StepSequencerAtomProcessor.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/StepSequencerAtom.h"

namespace mvr::common_atoms {

namespace {

int32_t alignmentDelayOf(engine::ProcessorSpecification const& spec) {
    auto const* atom = dynamic_cast<StepSequencerAtom const*>(spec.getComponent());
    // A component of another type gives a delay of 0; onMessage can replace the delay later.
    return atom ? atom->getTransportTimeAlignmentDelay() : 0;
}

} // namespace

StepSequencerAtomProcessor::StepSequencerAtomProcessor(engine::ProcessorSpecification const& spec,
                                                       engine::ProcessorEnvironment const&)
    : FixedPortsProcessor(spec), mOutport(24, INITIAL_CAPACITY), mAlignmentDelay(alignmentDelayOf(spec)) {
    putStep(0);
}

engine::Inport* StepSequencerAtomProcessor::getInport(unsigned int index) {
    if (index == 0)
        return &mAudioInport;
    if (index <= 3)
        return &mParameterInports[index - 1];
    return index == 4 ? &mResetInport : nullptr;
}

engine::ProcessableAndProcessFunc StepSequencerAtomProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &StepSequencerAtomProcessor::processf);
}

void StepSequencerAtomProcessor::onMessage(unsigned int id, engine::Arguments const* arguments) {
    if (id == 0 && arguments != nullptr && arguments->getCount() >= 1)
        mAlignmentDelay = arguments->getInt(0);
}

void StepSequencerAtomProcessor::putStep(engine::time_fx1616 time) {
    engine::IntEvent event;
    event.time = time;
    event.value = mCurrentStep;
    // The cast relies on the outport's buffer holding IntEvent entries.
    static_cast<engine::EventBuffer<engine::IntEvent>*>(mOutport.getEventBuffer())->addEvent(event);
}

void StepSequencerAtomProcessor::processf(engine::Context const*) {
    mOutport.clear();
    int32_t count = mParameterInports[2].getLastIntEvent(mStepCount);
    // Counts of 0 or less become 1, which keeps step 0 valid.
    mStepCount = count < 1 ? 1 : count;
    if (mCurrentStep >= mStepCount) {
        mCurrentStep = 0;
        putStep(0);
    }
    engine::EventBufferBase const* resets = mResetInport.isConnected() ? mResetInport.getEventBuffer() : nullptr;
    for (unsigned i = 0; resets != nullptr && i < resets->getCount(); ++i) {
        engine::time_fx1616 t = resets->getTimeAt(i);
        mCurrentStep = 0;
        // A reset timed before the chunk is written at its start.
        putStep(t < 0 ? 0 : t);
    }
}

} // namespace mvr::common_atoms
