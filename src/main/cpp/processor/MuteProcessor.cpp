/*
 * Fades a one- or two-channel signal in and out by a bool and, while the gain rests, passes on
 * another port's buffer instead of copying. Each block, processf works out the gain target, then
 * either points mVisible at the source or the silent port, or renders into mOwn and points
 * mVisible there. mHasRun and mLastBlock tell it whether it also ran in the block before.
 */
#include "src/main/cpp/processor/MuteProcessor.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/include/engine/event/Events.h"

#include <algorithm>
#include <climits>

namespace engine {

MuteProcessor::MuteProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env)
    : Processor(spec), mOwn(spec.actualBufferSize(env), spec.outPorts().numChannels(0)), mVisible(&mOwn),
      mFade(spec.localSamplerate(env), 0.0f, 0.0f) {}

Inport* MuteProcessor::getInport(unsigned int index) {
    if (index == 0)
        return &mInput;
    return index == 1 ? &mSwitch : nullptr;
}

void MuteProcessor::onMessage(unsigned int id, Arguments const* arguments) {
    if (id == MESSAGE_SET_INVERTED && arguments != nullptr && arguments->getCount() > 0)
        setInverted(arguments->getBool(0));
}

ProcessableAndProcessFunc MuteProcessor::chooseProcessFunc(ProcessableOptions*) {
    unsigned const channels = mOwn.getBuffer()->getChannels();
    if (channels == 1 || channels == 2)
        return ProcessableAndProcessFunc::of(this, &MuteProcessor::processf);
    return {};
}

AudioOutport const* MuteProcessor::inputSource() const {
    AudioOutport const* source = mInput.getConnectedOutport();
    return source ? source : silentPort();
}

AudioOutport const* MuteProcessor::silentPort() const {
    return AudioOutport::getNullPort(int(mOwn.getBuffer()->getChannels()));
}

// Audio thread.
void MuteProcessor::processf(Context const* context) {
    EventBufferBase const* events = mSwitch.getEventBuffer();
    unsigned const count = events ? events->getCount() : 0;
    // A first record timed INT32_MIN holds the value in force as the block begins and is left out
    // of the event loop below. Without it the value counts as false, which, not inverted, means
    // gain 1.
    bool const carriedOver = count > 0 && events->getTimeAt(0) == INT32_MIN;
    bool const value = carriedOver && mSwitch.getEventAt<BoolEvent>(0)->value;
    float const target = calculateTarget(value);
    uint64_t const block = context->getIteration();
    // Block 7 followed by block 9 gives 7 + 1 != 9, so the gain jumps; in consecutive blocks a
    // changed target is faded to.
    if (!mHasRun || mLastBlock + 1 != block)
        mFade.jump(target);
    else
        mFade.setTarget(target);
    mHasRun = true;
    mLastBlock = block;

    unsigned const first = carriedOver ? 1 : 0;
    if (count <= first && !mFade.isFading()) {
        mVisible.setTarget(mFade.value() == 1.0f ? inputSource() : silentPort());
        return;
    }

    AudioBuffer const* in = inputSource()->getBuffer();
    AudioBuffer* out = mOwn.getBuffer();
    unsigned const channels = out->getChannels();
    // Stride 0 keeps reading the start of a compressed buffer, which does not hold a value per
    // frame.
    unsigned const stride = in->isCompressed() ? 0 : in->getChannels();
    unsigned const n = context->getLen();
    unsigned position = 0;
    for (unsigned i = first; i < count; ++i) {
        BoolEvent const* event = mSwitch.getEventAt<BoolEvent>(i);
        // Event times count 1/256 frames: 2560 is frame 10. The clamp keeps each piece inside the
        // block, and a piece is rendered with the old target before the event sets the new one.
        unsigned const at = unsigned(std::clamp<int64_t>(event->time / 256, 0, n));
        if (at > position) {
            mFade.process(in->data() + size_t(stride) * position, stride, out->data() + size_t(channels) * position,
                          at - position, channels);
            position = at;
        }
        mFade.setTarget(calculateTarget(event->value));
    }
    if (n > position)
        mFade.process(in->data() + size_t(stride) * position, stride, out->data() + size_t(channels) * position,
                      n - position, channels);
    out->afterWrite(false);
    mVisible.setTarget(&mOwn);
}

} // namespace engine
