/*
 * Runs the allpass and nested allpass filters on a single channel, whatever the width of the
 * ports. Each constructor turns the atom's maximum delay time into a ring length and builds the
 * filter with it, which relies on mRingLength being declared before mAllpass. Each processf
 * converts the delay inputs to samples that fit the ring, passes them to the filter when they have
 * changed, filters channel 0 of the signal and fills the output channels with the result.
 */
#include "src/main/model-cpp/filter/AllpassFilterAtomProcessors.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/model-cpp/filter/AllpassFilterAtom.h"
#include "src/main/model-cpp/filter/MonoSignals.h"
#include "src/main/model-cpp/filter/NestedAllpassFilterAtom.h"

#include <cmath>

namespace mvr::common_atoms {

namespace {

// Keeps the size computation defined for any stored time (negative, NaN, absurdly long).
constexpr double LONGEST_RING = double(1u << 28);

// Falls back to 0.2 seconds when the component is null or not an A, so that a ring can still be
// sized.
template <typename A>
double maxDelayTimeOf(engine::ProcessorSpecification const& spec) {
    auto const* atom = dynamic_cast<A const*>(spec.getComponent());
    return atom ? atom->getMaxDelayTime() : 0.2;
}

} // namespace

// For example, 48000 Hz and 0.2 s need 9600 + 100 = 9700 samples, which gives a ring of 16384.
uint32_t allpassRingLength(double sampleRate, double maxDelayTime) {
    double samples = sampleRate * maxDelayTime;
    // The negated test also catches NaN, for which samples <= 0 would be false; the result is then
    // 100 samples and a ring of 128.
    if (!(samples > 0))
        samples = 0;
    // The cap has to come before the doubling loop: with a huge or infinite size, length would
    // shift out of its 32 bits to 0 and the loop would not end.
    samples = std::min(std::ceil(samples + 100), LONGEST_RING);
    uint32_t length = 1;
    while (double(length) < samples)
        length <<= 1;
    return length;
}

uint32_t allpassDelaySamples(float seconds, double sampleRate, uint32_t ringLength) {
    double const samples = double(seconds) * sampleRate;
    // For a ring of 8 or less the upper limit equals the lower one, so the limits cannot cross and
    // the unsigned subtraction cannot wrap.
    double const longest = ringLength > 8 ? double(ringLength - 4) : 4.0;
    if (!(samples >= 4))
        return 4;
    // For example, 0.5 s at 48000 Hz is 24000 samples, which a ring of 16384 holds to 16380.
    if (samples > longest)
        return uint32_t(longest);
    return uint32_t(samples);
}

// --- allpass ---

AllpassFilterAtomProcessor::AllpassFilterAtomProcessor(engine::ProcessorSpecification const& spec,
                                                       engine::ProcessorEnvironment const& env)
    : FixedPortsProcessor(spec), mOutport(spec.actualBufferSize(env), spec.outPorts().numChannels(0)),
      mRingLength(allpassRingLength(spec.localSamplerate(env), maxDelayTimeOf<AllpassFilterAtom>(spec))),
      mAllpass(mRingLength) {}

engine::Inport* AllpassFilterAtomProcessor::getInport(unsigned int index) {
    switch (index) {
    case 0:
        return &mSignal;
    case 1:
        return &mDelayTime;
    case 2:
        return &mCoefficient;
    default:
        return nullptr;
    }
}

// mDelay is kept here, so the next start calls setDelayTime only if the delay has changed by then.
void AllpassFilterAtomProcessor::stopProcessing() {
    FixedPortsProcessor::stopProcessing();
    mAllpass.reset();
}

void AllpassFilterAtomProcessor::processf(engine::Context const* context) {
    engine::AudioBuffer* out = mOutport.getBuffer();
    if (out == nullptr || out->getChannels() == 0)
        return;
    uint32_t const frames = context->getLen();
    engine::AudioBuffer const* delay = mDelayTime.getBuffer();
    // An unconnected delay input counts as 0 s and so gives the minimum of 4 samples.
    uint32_t const d = allpassDelaySamples(delay ? delay->data()[0] : 0.0f, context->getSampleRate(), mRingLength);
    // mDelay starts at -1, which no computed delay can equal, so the first chunk always sets the
    // delay.
    if (int32_t(d) != mDelay) {
        mDelay = int32_t(d);
        mAllpass.setDelayTime(d, 0);
    }
    engine::AudioBuffer const* x = mSignal.getBuffer();
    engine::AudioBuffer const* k = mCoefficient.getBuffer();
    // A spare is made when the input is missing or not mono; for a mono input channelZero returns
    // before it touches the null spare. The memory comes from alloca and ends with this call, so
    // the macro cannot move into a helper that returns the buffer.
    engine::AudioBuffer* spareX = isMono(x) ? nullptr : QUENDA_MONO_STACK_BUFFER(frames);
    engine::AudioBuffer* spareK = isMono(k) ? nullptr : QUENDA_MONO_STACK_BUFFER(frames);
    x = channelZero(x, spareX, 0.0f, frames);
    k = channelZero(k, spareK, 0.0f, frames);
    if (out->getChannels() == 1) {
        mAllpass.process(*k, *x, *out, frames);
        return;
    }
    // With several output channels the filter writes to a mono scratch first, because spreadMono
    // needs the finished signal apart from the interleaved output.
    engine::AudioBuffer* mono = QUENDA_MONO_STACK_BUFFER(frames);
    mAllpass.process(*k, *x, *mono, frames);
    spreadMono(*mono, *out, frames);
}

// --- nested allpass ---

NestedAllpassFilterAtomProcessor::NestedAllpassFilterAtomProcessor(engine::ProcessorSpecification const& spec,
                                                                   engine::ProcessorEnvironment const& env)
    : FixedPortsProcessor(spec), mOutport(spec.actualBufferSize(env), spec.outPorts().numChannels(0)),
      mRingLength(allpassRingLength(spec.localSamplerate(env), maxDelayTimeOf<NestedAllpassFilterAtom>(spec))),
      mAllpass(mRingLength) {}

engine::Inport* NestedAllpassFilterAtomProcessor::getInport(unsigned int index) {
    return index < 5 ? &mInports[index] : nullptr;
}

// Works like the plain allpass above, but with two delays, both held to the same ring length.
void NestedAllpassFilterAtomProcessor::processf(engine::Context const* context) {
    engine::AudioBuffer* out = mOutport.getBuffer();
    if (out == nullptr || out->getChannels() == 0)
        return;
    uint32_t const frames = context->getLen();
    double const rate = context->getSampleRate();
    engine::AudioBuffer const* outerTime = mInports[1].getBuffer();
    engine::AudioBuffer const* innerTime = mInports[2].getBuffer();
    uint32_t const d1 = allpassDelaySamples(outerTime ? outerTime->data()[0] : 0.0f, rate, mRingLength);
    uint32_t const d2 = allpassDelaySamples(innerTime ? innerTime->data()[0] : 0.0f, rate, mRingLength);
    // The filter takes both delays in one call, so a change in either sends the pair again.
    if (int32_t(d1) != mOuterDelay || int32_t(d2) != mInnerDelay) {
        mOuterDelay = int32_t(d1);
        mInnerDelay = int32_t(d2);
        mAllpass.setDelayTime(d1, d2, 0);
    }
    engine::AudioBuffer const* x = mInports[0].getBuffer();
    engine::AudioBuffer const* f = mInports[3].getBuffer();
    engine::AudioBuffer const* g = mInports[4].getBuffer();
    engine::AudioBuffer* spareX = isMono(x) ? nullptr : QUENDA_MONO_STACK_BUFFER(frames);
    engine::AudioBuffer* spareF = isMono(f) ? nullptr : QUENDA_MONO_STACK_BUFFER(frames);
    engine::AudioBuffer* spareG = isMono(g) ? nullptr : QUENDA_MONO_STACK_BUFFER(frames);
    x = channelZero(x, spareX, 0.0f, frames);
    f = channelZero(f, spareF, 0.0f, frames);
    g = channelZero(g, spareG, 0.0f, frames);
    // For a one-channel output, mono is the output itself, and the comparison at the end then
    // skips the spreading.
    engine::AudioBuffer* mono = out->getChannels() == 1 ? out : QUENDA_MONO_STACK_BUFFER(frames);
    engine::AudioBufferReader in(x), outer(f), inner(g);
    engine::AudioBufferWriter writer(mono);
    mAllpass.process(in, writer, outer, inner, frames);
    if (mono != out)
        spreadMono(*mono, *out, frames);
}

} // namespace mvr::common_atoms
