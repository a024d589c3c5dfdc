/*
 * Fixes the delay and channel count once, at construction, then runs each chunk of input through
 * one delay line into the outport's buffer.
 */
#include "src/main/model-cpp/atoms/frames-delays/FixedDelayAtomProcessor.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/ProcessorSpecification.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/model-cpp/atoms/frames-delays/FixedDelayAtom.h"

#include <algorithm>

namespace mvr::common_atoms {

namespace {

unsigned delayOf(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env) {
    auto const* atom = dynamic_cast<FixedDelayAtom const*>(spec.getComponent());
    int const length = atom ? atom->getLengthInSamplesAt44khz() : 32;
    // A negative length counts as 0, and the product is cut to whole samples: 100 at a ratio of 2
    // gives 200.
    return unsigned(std::max(length, 0) * spec.getSampleRateTo44Ratio(env));
}

unsigned channelsOf(engine::PortList const& ports) {
    return ports.size() > 0 ? ports.numChannels(0) : 1;
}

} // namespace

// mDelay must stay declared before mLine: members are initialised in declaration order, and the
// line's size is taken from mDelay. A delay of 0 still gets a line of one frame.
FixedDelayAtomProcessor::FixedDelayAtomProcessor(engine::ProcessorSpecification const& spec,
                                                 engine::ProcessorEnvironment const& env)
    : FixedPortsProcessor(spec), mOutport(spec.actualBufferSize(env), channelsOf(spec.outPorts())),
      mDelay(delayOf(spec, env)),
      // Never more channels than either port holds.
      mLine(std::max(mDelay, 1u), std::min(channelsOf(spec.inPorts()), channelsOf(spec.outPorts()))) {
    mLine.setDelayTime(mDelay);
}

engine::ProcessableAndProcessFunc FixedDelayAtomProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &FixedDelayAtomProcessor::processf);
}

// Audio thread.
void FixedDelayAtomProcessor::startProcessing() {
    mLine.setTimeToSilence(mDelay);
}

// Audio thread.
void FixedDelayAtomProcessor::processf(engine::Context const* context) {
    engine::AudioBuffer const* in = getInputAudioBuffer(0);
    // An unconnected input is replaced by a null port with as many channels as the line, so the
    // line keeps running.
    if (in == nullptr)
        in = engine::AudioOutport::getNullPort(int(mLine.channels()))->getBuffer();
    engine::AudioBuffer* out = mOutport.getBuffer();
    mLine.process(*in, *out, std::min(context->getLen(), out->frames));
}

} // namespace mvr::common_atoms
