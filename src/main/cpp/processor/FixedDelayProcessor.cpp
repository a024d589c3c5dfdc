/*
 * Delays audio through a SampleDelay line, or passes it on by pointing the visible outport
 * elsewhere. Setters change the delay, the line or the relevance of the input and then
 * reconfigure, while processf picks the outport's target in each block. The visible port shows
 * mOwn while the line is in use, the input's source without a delay, and the null port when
 * nothing runs.
 */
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
    std::unique_ptr<SampleDelay> none;
    // The replaced line ends up in none and is freed on return.
    setDelay(samples, none);
}

std::unique_ptr<SampleDelay> FixedDelayProcessor::createLine(int samples, unsigned channels) {
    if (samples < 1)
        return nullptr;
    auto line = std::make_unique<SampleDelay>(unsigned(samples), channels);
    // setDelay compares this time with the wanted delay to decide whether a line fits.
    line->setDelayTime(unsigned(samples));
    return line;
}

void FixedDelayProcessor::setDelay(int samples, std::unique_ptr<SampleDelay>& line) {
    // On this return an offered line stays with the caller unused.
    if (samples == mDelay)
        return;
    mDelay = samples;
    unsigned const channels = mOwn.getBuffer()->getChannels();
    // Making a line here also frees an unfitting one that was passed in, both on the calling
    // thread.
    if (samples >= 1 && (!line || line->channels() != channels || line->delayTime() != unsigned(samples)))
        line = createLine(samples, channels);
    // Below 1 the old line goes out and none comes in.
    if (samples < 1 && line)
        line.reset();
    mLine.swap(line);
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
    // The null port stands in when nothing is connected, so processf has a source to read from.
    return source ? source : AudioOutport::getNullPort(int(mOwn.getBuffer()->getChannels()));
}

ProcessableAndProcessFunc FixedDelayProcessor::chooseProcessFunc(ProcessableOptions*) {
    if (mInputRelevant || (mDelay > 0 && mPending > 0))
        return ProcessableAndProcessFunc::of(this, &FixedDelayProcessor::processf);
    // Without this, readers could still see the last block left in mOwn.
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
    if (mInputRelevant) {
        // Runs as long as the input is relevant: nothing to choose again.
        mPending = mDelay;
        return;
    }
    // With a delay of 100 and blocks of 64, pending goes 100, 36, -28, so the flush takes two
    // blocks.
    mPending -= int32_t(n);
    if (mPending <= 0)
        reconfigureAndNotifyParent();
}

} // namespace engine
