/*
 * Turns key signals into frequencies and integer events into a smoothed signal. Both constructors
 * build their ports from the specification, and both processf methods look the ports up again in
 * each block and tolerate missing ones. The integer processor takes its factors from the atom
 * once, after which onMessage replaces them; its processf reads them only on the first block or
 * when events arrive, and the smoother carries the value from block to block.
 */
#include "src/main/model-cpp/atoms/math/ConversionAtomProcessors.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventInport.h"
#include "src/main/include/engine/vector/VectorMath.h"
#include "src/main/model-cpp/atoms/math/IntToAudioAtom.h"

#include <algorithm>

namespace mvr::common_atoms {

KeyToFrequencyProcessor::KeyToFrequencyProcessor(engine::ProcessorSpecification const& spec,
                                                 engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    createPorts(spec, env);
    updateNeedProcess();
}

IntToAudioAtomProcessor::IntToAudioAtomProcessor(engine::ProcessorSpecification const& spec,
                                                 engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    createPorts(spec, env);
    updateNeedProcess();
    // If the component is not an IntToAudioAtom, the cast gives null and the member defaults stay:
    // multiplier 1, offset 0, smoothing on.
    if (auto const* atom = dynamic_cast<IntToAudioAtom const*>(spec.getComponent())) {
        mMultiplier = float(atom->getMultiplier());
        mOffset = float(atom->getOffset());
        mSmoothing = atom->getSmoothing();
    }
    mSmoother.init(spec.localSamplerate(env), 7.0f, 0.1f, 1.0f);
}

void KeyToFrequencyProcessor::processf(engine::Context const* context) {
    unsigned const ports = std::min(numInports(), numOutports());
    for (unsigned i = 0; i < ports; ++i) {
        auto* outport = dynamic_cast<engine::AudioOutport*>(getOutport(i));
        engine::AudioBuffer* out = outport ? outport->getBuffer() : nullptr;
        engine::AudioBuffer const* in = getInputAudioBuffer(i);
        if (out == nullptr)
            continue;
        // Without an input buffer the null port's buffer stands in, requested with the output's
        // channel count so that the layouts agree.
        if (in == nullptr)
            in = engine::AudioOutport::getNullPort(int(out->channels))->getBuffer();
        bool const compressed = in->isCompressed();
        uint32_t const channels = std::min(in->channels, out->channels);
        uint32_t const frames = std::min(context->getLen(), out->frames);
        // A constant input: only its 32-byte pattern.
        int const count = compressed ? 8 : int(channels * frames);
        float const* x = in->data();
        float* y = out->data();
        // A compressed input may differ in channel count, since only its 8-float pattern is read.
        if (!compressed && in->channels != out->channels) {
            // Layouts that do not match give no frequencies.
            out->clear();
            continue;
        }
        // Key 69 is the 440 Hz reference and 0.083333336 is 1/12: key 81 gives (81 - 69) / 12 = 1,
        // then 2^1 x 440 = 880 Hz, up to the error of the approximation.
        for (int k = 0; k < count; ++k)
            y[k] = (x[k] - 69.0f) * 0.083333336f;
        engine::pow2Approx(y, y, count);
        for (int k = 0; k < count; ++k)
            y[k] *= 440.0f;
        // For a constant input only 8 floats were written, so the state has to mark the output as
        // constant too (0); otherwise it records the channel count.
        out->state = compressed ? 0 : int32_t(out->channels);
    }
}

void IntToAudioAtomProcessor::processf(engine::Context const* context) {
    auto const* inport =
        numInports() > 0 ? dynamic_cast<engine::DiscreteParameterInport const*>(getInport(0)) : nullptr;
    // The first block reads the last integer even without an event, so the output starts from the
    // inport's current value.
    if (inport != nullptr && (mFirstBlock || inport->hasEventsInThisBlock())) {
        // With multiplier 0.5 and offset 1, the integer 4 gives 4 x 0.5 + 1 = 3.
        float const target = float(inport->getLastIntEvent(0)) * mMultiplier + mOffset;
        mSmoother.setTarget(target);
        // Jumping on the first block avoids a glide from the smoother's initial state; with
        // smoothing off, each new target is reached at once.
        if (mFirstBlock || !mSmoothing)
            mSmoother.jump(target);
        mFirstBlock = false;
    }
    auto* outport = numOutports() > 0 ? dynamic_cast<engine::AudioOutport*>(getOutport(0)) : nullptr;
    engine::AudioBuffer* out = outport ? outport->getBuffer() : nullptr;
    if (out == nullptr)
        return;
    // Runs in blocks without events as well, so that a glide already under way continues towards
    // its target.
    mSmoother.process(*out, std::min(context->getLen(), out->frames));
}

void IntToAudioAtomProcessor::onMessage(unsigned int id, engine::Arguments const* arguments) {
    if (arguments == nullptr || arguments->getCount() == 0)
        return;
    switch (id) {
    case MESSAGE_SET_OFFSET:
        mOffset = float(arguments->getDouble(0));
        break;
    case MESSAGE_SET_MULTIPLIER:
        mMultiplier = float(arguments->getDouble(0));
        break;
    case MESSAGE_SET_SMOOTHING:
        mSmoothing = arguments->getBool(0);
        break;
    default:
        break;
    }
}

} // namespace mvr::common_atoms
