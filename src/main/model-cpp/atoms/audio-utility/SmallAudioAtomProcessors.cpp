/*
 * Does the audio work of six small atoms: a delay with feedback, a bend curve, a slew limiter, an
 * envelope follower, a two-signal mix and a mono panner. Constructors allocate; processf then
 * reads its inputs and writes the smaller of chunk length and buffer frames. In the first four, a
 * missing input or an unsuitable channel count clears the output and leaves the state alone. A
 * buffer's state field serves as its frame stride, so compressed and full signals share one
 * indexing. Delay ring, slew state and follower power carry over between chunks, while the mix
 * redirects a proxy port.
 */
#include "src/main/model-cpp/atoms/audio-utility/SmallAudioAtomProcessors.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/dsp/SharedConstants.h"
#include "src/main/include/engine/vector/VectorMath.h"
#include "src/main/model-cpp/atoms/audio-utility/AudioDelayAtom.h"
#include "src/main/model-cpp/atoms/audio-utility/AudioUtilityAtomProcessors.h"
#include "src/main/model-cpp/atoms/audio-utility/MixAtom.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace mvr::common_atoms {

namespace {

// The delay's local array of eight floats relies on this upper limit. A count of 0, as from a
// processor without inputs, is refused too.
bool isSupportedChannelCount(unsigned channels) {
    return channels == 1 || channels == 2 || channels == 4 || channels == 8;
}

unsigned firstPortChannels(engine::ProcessorSpecification const& spec) {
    return spec.numInPorts() > 0 ? spec.inPorts().numChannels(0) : 0;
}

// 1 gives 4 and 5 gives 8, so per-channel state fills whole groups of four floats.
uint32_t roundUpTo4(unsigned n) {
    return (n + 3u) & ~3u;
}

// The port at this index must be an AudioOutport, as the cast is unchecked; a port that does not
// exist gives null.
engine::AudioBuffer* outputOf(engine::Processor* processor, unsigned index) {
    auto* port = static_cast<engine::AudioOutport*>(processor->getOutport(index));
    return port != nullptr ? port->getBuffer() : nullptr;
}

// Reads the first channel of an input frame by frame; 0 without a signal.
struct Control {
    // With no buffer the stride is 0, so every frame index lands on the one ZERO value and callers
    // need no null test.
    explicit Control(engine::AudioBuffer const* buffer)
        : data(buffer != nullptr ? buffer->data() : &ZERO), stride(buffer != nullptr ? unsigned(buffer->state) : 0) {}
    float operator[](unsigned frame) const { return data[size_t(frame) * stride]; }
    static constexpr float ZERO = 0;
    float const* data;
    unsigned stride;
};

} // namespace

// --- Audio delay ---

uint32_t AudioDelayProcessor::ringLength(int32_t rate, unsigned channels, double maxDelayTime) {
    // A maximum that is no time (0, negative, NaN) holds just the shortest delay.
    float const frames = float(rate) * float(channels) * float(maxDelayTime > 0 ? maxDelayTime : 0.0);
    // Three times the largest ring that 32-bit positions can address would not be allocated anyway.
    if (!(frames < float(1u << 29)))
        throw std::bad_alloc();
    int64_t const n = std::max<int64_t>(int64_t(frames) * 3 + MARGIN, int64_t(MIN_WHOLE_DELAY) * channels + MARGIN);
    // A power of two lets mLength - 1 act as the wrap mask in processf. Two channels at 48000 Hz
    // with a maximum of 1 s need 96000 x 3 = 288000 values plus MARGIN; that is above 262144, so
    // the length becomes 524288 for any MARGIN up to 236288.
    uint32_t length = 1;
    while (length < uint64_t(n))
        length <<= 1;
    return length;
}

AudioDelayProcessor::AudioDelayProcessor(engine::ProcessorSpecification const& spec,
                                         engine::ProcessorEnvironment const& env)
    : DynamicPortsAtomProcessor(spec, env), mChannels(firstPortChannels(spec)) {
    createPorts(spec, env);
    updateNeedProcess();
    double maxDelayTime = 1.0;
    if (auto const* atom = dynamic_cast<AudioDelayAtom const*>(spec.getComponent()))
        maxDelayTime = atom->getMaxDelayTime();
    // Leaves the ring unallocated; processf takes that as the sign to clear its output.
    if (!isSupportedChannelCount(mChannels))
        return;
    int32_t const rate = int32_t(spec.localSamplerate(env));
    mLength = ringLength(rate, mChannels, maxDelayTime);
    // The frames of three maximum delays, as the ring was sized for them.
    float const frames = float(rate) * float(mChannels) * float(maxDelayTime > 0 ? maxDelayTime : 0.0);
    // Counted per channel, while the ring holds interleaved values: 48000 Hz, two channels and 1 s
    // give 288000 / 3 per second of stereo, so 288000 / 2 = 144000 whole samples, or 3 s.
    mMaxWholeDelay = std::max<uint32_t>(MIN_WHOLE_DELAY, uint32_t(int64_t(frames) * 3 / mChannels));
    // The four extra floats repeat the start of the ring; processf renews them after each frame.
    mRing.allocate(mLength + 4);
    std::memset(mRing.data, 0, (size_t(mLength) + 4) * sizeof(float));
}

void AudioDelayProcessor::stopProcessing() {
    DynamicPortsAtomProcessor::stopProcessing();
    // Old audio must not sound after the next start. mWrite can stay where it is, since every
    // position now holds 0.
    if (mRing.data != nullptr)
        std::memset(mRing.data, 0, (size_t(mLength) + 4) * sizeof(float));
}

// Audio thread.
void AudioDelayProcessor::processf(engine::Context const* context) {
    engine::AudioBuffer* out = outputOf(this, 0);
    if (out == nullptr)
        return;
    engine::AudioBuffer const* in = getInputAudioBuffer(0);
    if (mRing.data == nullptr || in == nullptr || out->getChannels() != mChannels) {
        out->clear();
        return;
    }
    Control const delay(getInputAudioBuffer(1)), mix(getInputAudioBuffer(2)), feedback(getInputAudioBuffer(3));
    unsigned const frames = std::min(context->getLen(), out->getFrames());
    unsigned const channels = mChannels;
    unsigned const mask = mLength - 1;
    unsigned const stride = unsigned(in->state);
    float const fixedPerSecond = float(1024.0 * context->getSampleRate());
    float const longest = float(mMaxWholeDelay) * 1024.0f;
    auto const& table = engine::shared_constants::sinc_table_default;
    float* ring = mRing.data;
    float const* x = in->data();
    float* y = out->data();
    for (unsigned f = 0; f < frames; ++f) {
        // The delay in 1/1024 samples, clamped to what the ring holds (a NaN counts as no delay).
        float requested = delay[f] * fixedPerSecond;
        if (!(requested > 0))
            requested = 0;
        // The limit has to come before the cast, because converting an infinite or far too large
        // float to an integer is undefined.
        uint64_t const fixed = uint64_t(std::min(requested, longest));
        uint32_t const whole =
            fixed < (MIN_WHOLE_DELAY << 10) ? MIN_WHOLE_DELAY : std::min(uint32_t(fixed >> 10), mMaxWholeDelay);
        // The 10 fraction bits move to the top of the word and are inverted, since the taps run
        // forward in time while a longer delay lies further back. A fraction of 0.25 is 256,
        // shifted 0x40000000, inverted 0xBFFFFFFF, about 0.75 of the range.
        unsigned const phase = ~(unsigned(fixed) << 22);
        int const start = int(mWrite) - int(whole * channels);
        float delayed[8];
        if (channels == 2) {
            auto const lr = table.lookupInterleaved2(phase, ring, start, mLength);
            delayed[0] = lr.first;
            delayed[1] = lr.second;
        } else if (channels == 1) {
            table.lookupWrapped(delayed, phase, ring, start, mLength);
        } else {
            // Four and eight channels: the top 8 phase bits pick a table entry, the next 16 scale
            // the slopes stored 16 floats after the base coefficients. Phase 0xBFFFFFFF gives
            // entry 191 with u = 65535.
            float const* entry = table.entry(int(phase >> 24));
            float const u = float((phase >> 8) & 0xFFFF);
            for (unsigned c = 0; c < channels; ++c)
                delayed[c] = 0;
            for (int j = 0; j < engine::shared_constants::fir_interpolation_table::TAPS; ++j) {
                float const k = entry[j] + entry[16 + j] * u;
                // start is negative when the delay reaches back past the ring's beginning; the
                // unsigned mask wraps it, as -2 & 7 gives 6 in a ring of eight.
                unsigned const first = unsigned(start) + unsigned(j) * channels;
                for (unsigned c = 0; c < channels; ++c)
                    delayed[c] += k * ring[(first + c) & mask];
            }
        }
        float const t = mix[f], g = feedback[f];
        for (unsigned c = 0; c < channels; ++c) {
            float const dry = x[size_t(f) * stride + c];
            // Written after the lookup, so what is fed back was read before this frame entered the
            // ring. With a feedback of 0.5 each repeat has half the level of the one before.
            ring[mWrite + c] = g * delayed[c] + dry;
            y[size_t(f) * channels + c] = delayed[c] * t + dry * (1 - t);
        }
        // Must follow the write, which may just have changed the first four floats; a read that
        // runs up to four floats past the end then finds the same values as at the start.
        std::memcpy(ring + mLength, ring, 4 * sizeof(float));
        mWrite = (mWrite + channels) & mask;
    }
    out->afterWrite(false);
}

// --- Bend curve ---

BendCurveAtomProcessor::BendCurveAtomProcessor(engine::ProcessorSpecification const& spec,
                                               engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec), mChannels(firstPortChannels(spec)) {
    createPorts(spec, env);
    updateNeedProcess();
}

namespace {

// Applies x(1 + h - hx) twice. 0 and 1 stay fixed for every h, and h = 0 returns x unchanged. With
// h = 1, 0.5 becomes 0.75 and then 0.9375; with h = -1 the result is x to the fourth power,
// 0.0625.
float bend(float x, float h) {
    float const m = h + 1;
    float const u = x * (m - h * x);
    return u * (m - h * u);
}

} // namespace

// Audio thread.
void BendCurveAtomProcessor::processf(engine::Context const* context) {
    engine::AudioBuffer* out = outputOf(this, 0);
    if (out == nullptr)
        return;
    engine::AudioBuffer const* in = getInputAudioBuffer(0);
    engine::AudioBuffer const* amount = getInputAudioBuffer(1);
    unsigned const channels = mChannels;
    if (!isSupportedChannelCount(channels) || in == nullptr || out->getChannels() != channels) {
        out->clear();
        return;
    }
    Control const h(amount);
    // When neither signal changes within the chunk, bending the pattern slots is enough and the
    // output stays compressed. A missing amount reads as 0 and passes the input through.
    if (in->isCompressed() && (amount == nullptr || amount->isCompressed())) {
        float const a = h[0];
        for (unsigned j = 0; j < engine::AudioBuffer::PATTERN_SLOTS; ++j)
            out->data()[j] = bend(in->data()[j], a);
        out->afterWrite(true);
        return;
    }
    unsigned const frames = std::min(context->getLen(), out->getFrames());
    unsigned const stride = unsigned(in->state);
    for (unsigned f = 0; f < frames; ++f) {
        float const a = h[f];
        for (unsigned c = 0; c < channels; ++c)
            out->data()[size_t(f) * channels + c] = bend(in->data()[size_t(f) * stride + c], a);
    }
    out->afterWrite(false);
}

// --- Slew rate ---

SlewRateProcessor::SlewRateProcessor(engine::ProcessorSpecification const& spec,
                                     engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec), mChannels(firstPortChannels(spec)) {
    createPorts(spec, env);
    updateNeedProcess();
    mState.allocate(roundUpTo4(std::max(mChannels, 1u)));
    mState.set(0);
}

void SlewRateProcessor::stopProcessing() {
    DynamicPortsProcessor::stopProcessing();
    // The next chunk then starts at its own input instead of gliding from the level left at the
    // stop.
    mReset = true;
}

// Audio thread.
void SlewRateProcessor::processf(engine::Context const* context) {
    engine::AudioBuffer* out = outputOf(this, 0);
    if (out == nullptr)
        return;
    engine::AudioBuffer const* in = getInputAudioBuffer(0);
    unsigned const channels = mChannels;
    if (!isSupportedChannelCount(channels) || in == nullptr || out->getChannels() != channels) {
        out->clear();
        return;
    }
    float* state = mState.data;
    // Comes after the input check, so a chunk without input leaves the reset pending until a
    // signal arrives.
    if (mReset) {
        for (unsigned c = 0; c < channels; ++c)
            state[c] = in->data()[c];
        mReset = false;
    }
    Control const rate(getInputAudioBuffer(1));
    float const secondsPerSample = float(context->getInvSampleRate());
    unsigned const frames = std::min(context->getLen(), out->getFrames());
    unsigned const stride = unsigned(in->state);
    for (unsigned f = 0; f < frames; ++f) {
        // A rate of 48 per second at 48000 Hz allows 0.001 per frame. Without a rate input the
        // step is 0 and the output holds its value.
        float const step = rate[f] * secondsPerSample;
        for (unsigned c = 0; c < channels; ++c) {
            float const x = in->data()[size_t(f) * stride + c];
            // Limits the move to one step either way: from 0 with step 0.1, an input of 1 gives
            // 0.1, while an input of 0.05 is reached exactly.
            float const v = std::max(state[c] - step, std::min(x, state[c] + step));
            state[c] = v;
            out->data()[size_t(f) * channels + c] = v;
        }
    }
    out->afterWrite(false);
}

// --- Envelope follower ---

EnvelopeFollowerProcessor::EnvelopeFollowerProcessor(engine::ProcessorSpecification const& spec,
                                                     engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec), mChannels(firstPortChannels(spec)),
      mRate(float(int32_t(spec.localSamplerate(env)))) {
    createPorts(spec, env);
    updateNeedProcess();
    mPower.allocate(roundUpTo4(std::max(mChannels, 1u)));
    mPower.set(0);
}

namespace {

// e^(1 / (time x -rate)) per frame into `coefficient` (the approximate reciprocal, the 11-bit
// exponential); a time of 0 gives 0.
void smoothingCoefficients(engine::AudioBuffer& coefficient, engine::AudioBuffer const* time, float rate,
                           unsigned frames) {
    // No time input means coefficient 0, so the follower takes on the new power at once.
    if (time == nullptr) {
        coefficient.clear();
        return;
    }
    // Worked in place: 0.01 s at 48000 Hz becomes -480, then -1/480, then about 0.9979. After 480
    // such frames about 1/e of the old power is left.
    coefficient.mulTo(*time, -rate, frames);
    coefficient.rcp(frames);
    int const values = coefficient.isCompressed() ? 1 : int(frames);
    // A compressed buffer counts as one value, yet at least eight are converted in either case.
    engine::expA11(coefficient.data(), coefficient.data(), std::max(8, values));
}

} // namespace

// Audio thread.
void EnvelopeFollowerProcessor::processf(engine::Context const* context) {
    engine::AudioBuffer* out = outputOf(this, 0);
    if (out == nullptr)
        return;
    engine::AudioBuffer const* in = getInputAudioBuffer(0);
    unsigned const channels = mChannels;
    if (!isSupportedChannelCount(channels) || in == nullptr || out->getChannels() != channels) {
        out->clear();
        return;
    }
    unsigned const frames = std::min(context->getLen(), out->getFrames());
    QUENDA_STACK_AUDIO_BUFFER(attack, frames, 1);
    QUENDA_STACK_AUDIO_BUFFER(release, frames, 1);
    // Both coefficient tracks are mono and last for this chunk; all channels share them.
    smoothingCoefficients(*attack, getInputAudioBuffer(1), mRate, frames);
    smoothingCoefficients(*release, getInputAudioBuffer(2), mRate, frames);
    Control const a(attack), r(release);
    unsigned const stride = unsigned(in->state);
    float* power = mPower.data;
    for (unsigned f = 0; f < frames; ++f)
        for (unsigned c = 0; c < channels; ++c) {
            float const x = in->data()[size_t(f) * stride + c];
            float const squared = x * x;
            // The choice is made per channel and frame by comparing powers, not amplitudes: rising
            // power takes the attack coefficient, equal or falling power the release one.
            float const k = power[c] < squared ? a[f] : r[f];
            // From power 0 with an input of 1 and k = 0.9 the power becomes 0.1, and its root,
            // about 0.316, goes out. The root is taken of the output copy, so the state stays a
            // power.
            power[c] = k * power[c] + (1 - k) * squared;
            out->data()[size_t(f) * channels + c] = std::sqrt(std::max(0.0f, power[c]));
        }
    out->afterWrite(false);
}

// --- Mix ---

MixAtomProcessor::MixAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env)
    : Processor(spec),
      mOwn(spec.actualBufferSize(env), std::max(1u, spec.numOutPorts() > 0 ? spec.outPorts().numChannels(0) : 1u)),
      mChannels(firstPortChannels(spec)) {
    // The output first shows the processor's own buffer; processf may point it at a source port or
    // at the null port for a chunk.
    mProxy.setTarget(&mOwn);
    if (auto const* atom = dynamic_cast<MixAtom const*>(spec.getComponent()))
        mEqualPower = atom->getMixMode() != nullptr && atom->getMixMode()->getId() == 1;
}

engine::Inport* MixAtomProcessor::getInport(unsigned int index) {
    switch (index) {
    case 0:
        return &mA;
    case 1:
        return &mB;
    case 2:
        return &mAmount;
    default:
        return nullptr;
    }
}

void MixAtomProcessor::onMessage(unsigned int id, engine::Arguments const* arguments) {
    if (id != MESSAGE_SET_MIX_MODE || arguments == nullptr || arguments->getCount() == 0)
        return;
    mEqualPower = arguments->getInt(0) == 1;
    // The law is a template argument of the process function, so a changed flag takes effect only
    // when chooseProcessFunc picks again.
    childProcessableWasInvalidated(this);
}

engine::ProcessableAndProcessFunc MixAtomProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    // The count comes from the first input alone; any count but two takes the one-channel version.
    if (mChannels == 2)
        return mEqualPower ? engine::ProcessableAndProcessFunc::of(this, &MixAtomProcessor::processf<true, 2>)
                           : engine::ProcessableAndProcessFunc::of(this, &MixAtomProcessor::processf<false, 2>);
    return mEqualPower ? engine::ProcessableAndProcessFunc::of(this, &MixAtomProcessor::processf<true, 1>)
                       : engine::ProcessableAndProcessFunc::of(this, &MixAtomProcessor::processf<false, 1>);
}

namespace {

// A full buffer is not scanned for zeros here; it counts as a signal and is mixed.
bool isCompressedSilence(engine::AudioBuffer const* buffer) {
    return buffer == nullptr || (buffer->isCompressed() && buffer->isSilent());
}

} // namespace

// Audio thread.
template <bool EQUAL_POWER, unsigned C>
void MixAtomProcessor::processf(engine::Context const* context) {
    engine::AudioBuffer const* a = mA.getBuffer();
    engine::AudioBuffer const* b = mB.getBuffer();
    if (isCompressedSilence(a) && isCompressedSilence(b)) {
        mProxy.setTarget(&engine::NULLPORT_MONO);
        return;
    }
    engine::AudioBuffer const* amount = mAmount.getBuffer();
    // An amount that is constant over the chunk and exactly 0 or 1 forwards the source port
    // itself, with no copying. A missing amount counts as 0 and so plays A.
    if (amount == nullptr || amount->isCompressed()) {
        float const l = amount != nullptr ? amount->data()[0] : 0.0f;
        // A side with nothing connected is silence.
        auto passOn = [this](engine::AudioInport const& input) {
            engine::AudioOutport const* source = input.getConnectedOutport();
            mProxy.setTarget(source != nullptr ? source : &engine::NULLPORT_MONO);
        };
        if (l == 0) {
            passOn(mA);
            return;
        }
        if (l == 1) {
            passOn(mB);
            return;
        }
    }
    engine::AudioBuffer* out = mOwn.getBuffer();
    unsigned const frames = std::min(context->getLen(), out->getFrames());
    unsigned const channels = std::min(C, out->getChannels());
    Control const level(amount);
    unsigned const aStride = a != nullptr ? unsigned(a->state) : 0, bStride = b != nullptr ? unsigned(b->state) : 0;
    // Channel c of a side with fewer channels is its last one.
    auto sample = [](engine::AudioBuffer const* buffer, unsigned stride, unsigned f, unsigned c) {
        if (buffer == nullptr)
            return 0.0f;
        return buffer->data()[size_t(f) * stride + std::min(c, buffer->getChannels() - 1)];
    };
    for (unsigned f = 0; f < frames; ++f) {
        float const l = level[f];
        float gainA, gainB;
        if constexpr (EQUAL_POWER) {
            // The two curves mirror each other, gainB(l) = gainA(1 - l), and meet the plain
            // signals at the ends. At l = 0.5 both are 0.625, where the linear law gives 0.5.
            gainA = 1 - 2 * l * l + l * l * l;
            gainB = l + l * l - l * l * l;
        } else {
            gainA = 1 - l;
            gainB = l;
        }
        for (unsigned c = 0; c < channels; ++c)
            out->data()[size_t(f) * out->getChannels() + c] =
                sample(a, aStride, f, c) * gainA + sample(b, bStride, f, c) * gainB;
        // Output channels beyond those mixed would otherwise keep samples of an earlier chunk.
        for (unsigned c = channels; c < out->getChannels(); ++c)
            out->data()[size_t(f) * out->getChannels() + c] = 0;
    }
    out->afterWrite(false);
    // Needed each time, as an earlier chunk may have left the proxy on a source or on the null
    // port.
    mProxy.setTarget(&mOwn);
}

// --- Pan ---

PanAtomProcessor::PanAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    createPorts(spec, env);
    updateNeedProcess();
}

// Audio thread.
void PanAtomProcessor::processf(engine::Context const* context) {
    engine::AudioBuffer* out = outputOf(this, 0);
    if (out == nullptr)
        return;
    // Takes the first channel of the signal and drops others; a missing pan input reads as 0, the
    // centre.
    Control const signal(getInputAudioBuffer(0)), pan(getInputAudioBuffer(1));
    unsigned const frames = std::min(context->getLen(), out->getFrames());
    unsigned const channels = out->getChannels();
    // Gives 0 at 0, about 1 at 1 and about 1.64 at 2. So the centre leaves both sides near the
    // input level, and a pan of -1 silences the right side while the left rises to 1.64 times.
    auto gain = [](float c) { return c * (1.1805121f - 0.180356f * c); };
    for (unsigned f = 0; f < frames; ++f) {
        float const x = signal[f], p = pan[f];
        float const sides[2] = {x * gain(1 - p), x * gain(1 + p)};
        for (unsigned c = 0; c < channels; ++c)
            out->data()[size_t(f) * channels + c] = c < 2 ? sides[c] : 0.0f;
    }
    out->afterWrite(false);
}

} // namespace mvr::common_atoms
