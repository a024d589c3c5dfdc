/*
 * Selects one of two audio inputs by bool events, inport 1 when the value is true. The result is
 * seen through mVisible, which only points at another outport: in a block without a switch change
 * it points at the chosen source and no sample is copied, otherwise the block is written to mOwn
 * and mVisible points there. mState carries the last value from block to block; the fading variant
 * adds a mix position and an increment that move linearly between the inputs.
 */
#include "src/main/cpp/processor/AudioSwitcherProcessor.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/include/engine/event/Events.h"

#include <algorithm>
#include <climits>

namespace engine {

namespace {

// An event takes effect at the first sample whose position x 256 is not before its time.
inline bool isDue(time_fx1616 time, unsigned sample) {
    // A time of 300 is not due at sample 1 (256) but at sample 2 (512); the 64-bit product cannot
    // overflow.
    return int64_t(sample) * 256 >= int64_t(time);
}

// A step of 0 makes each sample of a compressed buffer read the same first frame.
inline unsigned stepOf(AudioBuffer const* buffer) {
    return buffer->isCompressed() ? 0u : buffer->getChannels();
}

} // namespace

AudioSwitcherProcessor::AudioSwitcherProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env)
    : Processor(spec), mVisible(&mOwn), mOwn(spec.actualBufferSize(env), spec.outPorts().numChannels(0)) {}

Inport* AudioSwitcherProcessor::getInport(unsigned int index) {
    if (index < 2)
        return &mInputs[index];
    return index == 2 ? &mSwitch : nullptr;
}

ProcessableAndProcessFunc AudioSwitcherProcessor::chooseProcessFunc(ProcessableOptions*) {
    return ProcessableAndProcessFunc::of(this, &AudioSwitcherProcessor::processf);
}

// A negative index means that no event applies yet, so the value kept from the last block stands.
bool AudioSwitcherProcessor::valueAtBlockStart() const {
    int const index = mSwitch.getEventIdxAt(0);
    if (index < 0)
        return mState;
    return mSwitch.getEventAt<BoolEvent>(unsigned(index))->value;
}

// An unconnected inport yields a null port chosen by the output's channel count, so callers need
// not test for a missing connection.
AudioOutport const* AudioSwitcherProcessor::sourceOf(unsigned int inport) const {
    AudioOutport const* source = mInputs[inport].getConnectedOutport();
    return source ? source : AudioOutport::getNullPort(int(mOwn.getBuffer()->getChannels()));
}

void AudioSwitcherProcessor::forwardTo(bool value) {
    mVisible.setTarget(sourceOf(value ? 1 : 0));
}

// Audio thread.
void AudioSwitcherProcessor::processf(Context const* context) {
    if (!switchChanged()) {
        mState = valueAtBlockStart();
        forwardTo(mState);
        return;
    }
    AudioBuffer* out = mOwn.getBuffer();
    unsigned const channels = out->getChannels();
    AudioBuffer const* inputs[2] = {sourceOf(0)->getBuffer(), sourceOf(1)->getBuffer()};
    EventIterator<BoolEvent> events(&mSwitch);
    float* o = out->data();
    unsigned const n = context->getLen();
    for (unsigned i = 0; i < n; ++i) {
        while (!events.isAtEnd() && isDue(events.getTime(), i)) {
            mState = events.get()->value;
            events.next();
        }
        AudioBuffer const* in = inputs[mState ? 1 : 0];
        float const* frame = in->data() + size_t(stepOf(in)) * i;
        for (unsigned c = 0; c < channels; ++c)
            o[c] = frame[c];
        o += channels;
    }
    // Events after the last sample still set the state for the next block: with 64 samples, a time
    // of 16300 lies past sample 63 (16128) and is taken here.
    while (!events.isAtEnd()) {
        mState = events.get()->value;
        events.next();
    }
    out->afterWrite(false);
    mVisible.setTarget(&mOwn);
}

// At 48000 Hz the step is about 0.00208, so a full fade takes about 480 samples.
FadingAudioSwitcherProcessor::FadingAudioSwitcherProcessor(ProcessorSpecification const& spec,
                                                           ProcessorEnvironment const& env)
    // 99.99999 is the single-precision value just below 100: a fade of 0.01 s.
    : AudioSwitcherProcessor(spec, env), mStep(99.99999f / spec.localSamplerate(env)) {}

ProcessableAndProcessFunc FadingAudioSwitcherProcessor::chooseProcessFunc(ProcessableOptions*) {
    return ProcessableAndProcessFunc::of(this, &FadingAudioSwitcherProcessor::processf);
}

void FadingAudioSwitcherProcessor::stopProcessing() {
    AudioSwitcherProcessor::stopProcessing();
    // Lets a change in the first block after a stop jump to its side instead of fading from an
    // outdated mix.
    mRestart = true;
}

// Mirrors the test in processf: only a steady block can do without the other input, since a change
// or a running fade reads both.
bool FadingAudioSwitcherProcessor::needsInputThisBlock(unsigned int inportIndex) const {
    if (isFading() || switchChanged())
        return true;
    return inportIndex == (valueAtBlockStart() ? 1u : 0u);
}

// Audio thread. Every channel of the frame is mixed, whatever the channel count.
void FadingAudioSwitcherProcessor::processf(Context const* context) {
    if (!switchChanged() && !isFading()) {
        mState = valueAtBlockStart();
        mMix = mState ? 1.0f : 0.0f;
        forwardTo(mState);
        mRestart = false;
        return;
    }
    AudioBuffer* out = mOwn.getBuffer();
    unsigned const channels = out->getChannels();
    AudioBuffer const* a = sourceOf(0)->getBuffer();
    AudioBuffer const* b = sourceOf(1)->getBuffer();
    unsigned const aStep = stepOf(a);
    unsigned const bStep = stepOf(b);
    EventIterator<BoolEvent> events(&mSwitch);
    float* o = out->data();
    float const* x = a->data();
    float const* y = b->data();
    unsigned const n = context->getLen();
    float mix = mMix;
    for (unsigned i = 0; i < n; ++i) {
        while (!events.isAtEnd() && isDue(events.getTime(), i)) {
            mState = events.get()->value;
            // The value carried over from the block before is no change.
            if (events.getTime() == INT32_MIN) {
                events.next();
                continue;
            }
            if (mRestart) {
                mix = mState ? 1.0f : 0.0f;
                mIncrement = 0.0f;
                mRestart = false;
            } else {
                // Only the direction changes; mix goes on from where it is, so a reversal at 0.4
                // heads back from 0.4 without a jump.
                mIncrement = mState ? mStep : -mStep;
            }
            events.next();
        }
        // The clamp holds the end value for the rest of the block, as the increment of a finished
        // fade is reset only after the loop.
        mix = std::clamp(mix + mIncrement, 0.0f, 1.0f);
        for (unsigned c = 0; c < channels; ++c)
            o[c] = y[c] * mix + x[c] * (1.0f - mix);
        o += channels;
        x += aStep;
        y += bStep;
    }
    mMix = mix;
    if ((mix <= 0.0f && mIncrement < 0.0f) || (mix >= 1.0f && mIncrement > 0.0f))
        mIncrement = 0.0f;
    out->afterWrite(false);
    mVisible.setTarget(&mOwn);
    mRestart = false;
}

} // namespace engine
