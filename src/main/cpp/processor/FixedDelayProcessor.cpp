#include "src/main/cpp/processor/FixedDelayProcessor.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"

namespace engine {

FixedDelayProcessor::FixedDelayProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env)
    : FixedPortsProcessor(spec), mVisible(&mOwn), mOwn(spec.actualBufferSize(env), spec.outPorts().numChannels(0)) {}

void FixedDelayProcessor::onMessage(unsigned int id, Arguments const* arguments) {
    if (id == MESSAGE_SET_DELAY && arguments != nullptr && arguments->getCount() > 0)
        setDelay(arguments->getInt(0));
}

void FixedDelayProcessor::setDelay(int samples) {
    if (samples == mDelay)
        return;
    mDelay = samples;
    if (samples < 1) {
        mLine.reset();
    } else {
        auto line = std::make_unique<SampleDelay>(unsigned(samples), mOwn.getBuffer()->getChannels());
        line->setDelayTime(unsigned(samples));
        mLine = std::move(line);
    }
    reconfigureAndNotifyParent();
}

void FixedDelayProcessor::setIsInputRelevant(bool relevant) {
    if (relevant == mInputRelevant)
        return;
    mInputRelevant = relevant;
    reconfigureAndNotifyParent();
}

AudioOutport const* FixedDelayProcessor::inputSource() const {
    AudioOutport const* source = mInput.getConnectedOutport();
    return source ? source : AudioOutport::getNullPort(int(mOwn.getBuffer()->getChannels()));
}

ProcessableAndProcessFunc FixedDelayProcessor::chooseProcessFunc(ProcessableOptions*) {
    if (mInputRelevant || (mDelay > 0 && mPending > 0))
        return ProcessableAndProcessFunc::of(this, &FixedDelayProcessor::processf);
    mVisible.setTarget(AudioOutport::getNullPort(int(mOwn.getBuffer()->getChannels())));
    return {};
}

// Audio thread.
void FixedDelayProcessor::processf(Context const* context) {
    unsigned const n = context->getLen();
    if (mDelay <= 0 || !mLine) {
        mVisible.setTarget(inputSource());
    } else {
        mVisible.setTarget(&mOwn);
        mLine->process(*inputSource()->getBuffer(), *mOwn.getBuffer(), n);
    }
    mPending = mInputRelevant ? mDelay : mPending - int32_t(n);
    if (mPending <= 0)
        reconfigureAndNotifyParent();
}

} // namespace engine
