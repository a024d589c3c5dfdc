/*
 * Generates low-frequency and sine signals, one value per frame copied to the channels of the
 * output. The two LFOs compute a shape value only once per CONTROL_PERIOD frames and ramp linearly
 * in between; the triangle and sine work per frame. Phase, ramp and countdown persist between
 * blocks, so block borders leave no trace. RandomSegments feeds the two random shapes and has to
 * be pushed when a cycle wraps, so that its segments move on with the phase.
 */
#include "src/main/model-cpp/atoms/oscillator/OscillatorProcessors.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/TypedDelay.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/model-cpp/atoms/AtomInputs.h"
#include "src/main/model-cpp/atoms/oscillator/LfoAtom.h"
#include "src/main/model-cpp/atoms/oscillator/SineOscillatorAtom.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace mvr::common_atoms {

namespace {

// With a rand() of at most 2^31 - 1 this runs from 0 to 1, the highest values rounding up to 1 in
// float.
float randomUnit() {
    return float(double(std::rand()) * 0x1p-31);
}

// In C++ the remainder takes the sign of the dividend, so negative results are shifted up:
// wrap(-1, 6) is 5.
int wrap(int value, int modulus) {
    int r = value % modulus;
    return r < 0 ? r + modulus : r;
}

// One value into every channel of frame i.
void writeFrame(engine::AudioBuffer& out, uint32_t i, float value) {
    uint32_t const channels = out.getChannels();
    float* frame = out.data() + size_t(i) * channels;
    for (uint32_t c = 0; c < channels; ++c)
        frame[c] = value;
}

// Gives null for an outport that is not audio, has no buffer or has no channels, so callers need
// only one check.
engine::AudioBuffer* outputBuffer(engine::Processor& processor, unsigned int index) {
    auto* outport = dynamic_cast<engine::AudioOutport*>(processor.getOutport(index));
    engine::AudioBuffer* buffer = outport ? outport->getBuffer() : nullptr;
    return buffer != nullptr && buffer->getChannels() > 0 ? buffer : nullptr;
}

} // namespace

RandomSegments::RandomSegments() {
    for (float& value : mRing)
        value = randomUnit();
    for (int row = 0; row < 3; ++row)
        setRow(row, row);
}

// Coefficients of a cubic that runs from y1 at x = 0 to y2 at x = 1. Its slopes there are y2 - y0
// and y3 - y1, which match those of the neighbouring segments, so the joints have no kink. The
// curve can leave the range of its points: 1, 0, 0, 1 gives -0.25 halfway.
void RandomSegments::setRow(int row, int first) {
    float const y0 = mRing[wrap(first, 6)];
    float const y1 = mRing[wrap(first + 1, 6)];
    float const y2 = mRing[wrap(first + 2, 6)];
    float const y3 = mRing[wrap(first + 3, 6)];
    float* r = mRows[wrap(row, 3)];
    r[0] = y3 + y1 - y2 - y0;
    r[1] = 2 * y0 - 2 * y1 + y2 - y3;
    r[2] = y2 - y0;
    r[3] = y1;
}

// Overwrites the oldest value and moves both indexes on, so the segment at offset 1 becomes the
// one at 0. Only the row that falls free is recomputed, and it is the furthest ahead, so the
// segment being played does not change.
void RandomSegments::push() {
    mRing[mWrite] = randomUnit();
    mWrite = wrap(mWrite + 1, 6);
    mRow = wrap(mRow + 1, 3);
    setRow(mRow + 2, mWrite + 2);
}

// At offset 0 this is the value from which smoothValue() starts at x = 0, so the two random shapes
// follow the same points. Taking the remainder first keeps the sum from overflowing.
float RandomSegments::heldValue(int32_t offset) const {
    return mRing[wrap(int(offset % 6) + mWrite + 2, 6)];
}

float RandomSegments::smoothValue(int32_t offset, double x) const {
    float const* r = mRows[wrap(int(offset % 3) + mRow + 1, 3)];
    float const xf = float(x);
    return ((r[0] * xf + r[1]) * xf + r[2]) * xf + r[3];
}

// Expects d from 0 up to 1. The sine starts at its middle, while the triangle, square and rising
// saw start at their lowest value. The offset matters only to the random shapes 5 and 6, and an
// unknown shape gives the lowest value.
float lfoShapeValue(int32_t shape, double d, int32_t offset, bool bipolar, RandomSegments const& random) {
    switch (shape) {
    case 0: {
        double const s = std::sin(2 * std::numbers::pi * d);
        return float(bipolar ? s : (s + 1) * 0.5);
    }
    case 1: {
        double const t = d > 0.5 ? 1 - d : d;
        return float(bipolar ? 4 * t - 1 : 2 * t);
    }
    case 2:
        return d >= 0.5 ? 1.0f : (bipolar ? -1.0f : 0.0f);
    case 3:
        return float(bipolar ? 2 * d - 1 : d);
    case 4:
        return float(bipolar ? 2 * (1 - d) - 1 : 1 - d);
    case 5: {
        float const h = random.heldValue(offset);
        return bipolar ? 2 * h - 1 : h;
    }
    case 6: {
        float const s = random.smoothValue(offset, d);
        return bipolar ? 2 * s - 1 : s;
    }
    default:
        return bipolar ? -1.0f : 0.0f;
    }
}

LfoAtomProcessor::LfoAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env)
    : FixedPortsProcessor(spec), mOutport(spec.actualBufferSize(env), spec.outPorts().numChannels(0)) {
    // A component of another type leaves the members at their defaults.
    if (auto const* atom = dynamic_cast<LfoAtom const*>(spec.getComponent())) {
        mBipolar = atom->getBipolar();
        mAlignmentDelay = atom->getTransportTimeAlignmentDelay();
    }
}

engine::Inport* LfoAtomProcessor::getInport(unsigned int index) {
    switch (index) {
    case 0:
        return &mRate;
    case 1:
        return &mShape;
    case 2:
        return &mRetrigger;
    case 3:
        return &mSync;
    case 4:
        return &mPhaseOffset;
    case 5:
        return &mUnlocked;
    default:
        return nullptr;
    }
}

void LfoAtomProcessor::onMessage(unsigned int id, engine::Arguments const* arguments) {
    if (arguments == nullptr || arguments->getCount() == 0)
        return;
    if (id == MESSAGE_SET_BIPOLAR)
        mBipolar = arguments->getBool(0);
    else if (id == MESSAGE_SET_ALIGNMENT_DELAY)
        mAlignmentDelay = arguments->getInt(0);
}

void LfoAtomProcessor::processf(engine::Context const* context) {
    engine::AudioBuffer* out = outputBuffer(*this, 0);
    if (out == nullptr)
        return;
    uint32_t const frames = context->getLen();
    int32_t const shape = lastIntValue(*this, 1, 0);
    bool const sync = mSync.isConnected() && mSync.getLastIntEvent(0) != 0;
    bool const unlocked = mUnlocked.isConnected() && mUnlocked.getLastIntEvent(0) != 0;
    // Phase advance per control step at a rate of 1, in cycles.
    double const controlStep = CONTROL_PERIOD * context->getInvSampleRate();
    engine::AudioBuffer const* rate = getInputAudioBuffer(0);
    engine::AudioBuffer const* offset = getInputAudioBuffer(4);
    engine::EventBufferBase const* retriggers = mRetrigger.isConnected() ? mRetrigger.getEventBuffer() : nullptr;
    unsigned const retriggerCount = retriggers ? retriggers->getCount() : 0;
    unsigned nextRetrigger = 0;
    engine::TypedDelay<char> const* playing = context->getDelayedPlaying();
    engine::TypedDelay<engine::BeatTime> const* beats = context->getDelayedBeatTimesA();
    out->afterWrite(false);

    for (uint32_t i = 0; i < frames; ++i) {
        bool retriggered = false;
        // Takes the events due by this frame. Several on one frame restart the phase and draw a
        // random value only once, and the zero countdown forces a control step right here instead
        // of at the end of the running ramp.
        while (nextRetrigger < retriggerCount && (retriggers->getTimeAt(nextRetrigger) >> 8) <= int64_t(i)) {
            if (!retriggered) {
                mPhase = 0;
                mRandom.push();
                mCountdown = 0;
                retriggered = true;
            }
            ++nextRetrigger;
        }
        if (mCountdown != 0) {
            writeFrame(*out, i, mValue);
            mValue += mSlope;
            --mCountdown;
            continue;
        }
        double const r = sampleAt(rate, i);
        if (sync) {
            // While playback runs and the LFO is locked, the phase comes from the song position,
            // which also overrides a retrigger's phase reset. Otherwise it runs freely at the
            // tempo. A rate of 0 or less holds the locked phase.
            int64_t const back = context->getDelayedHistoryDistance(int(i), mAlignmentDelay);
            bool const isPlaying = playing != nullptr && beats != nullptr && (playing->getDelayed(back) & 1) != 0;
            if (isPlaying && !unlocked) {
                if (r > 0) {
                    // Song position in cycles: beat 5.25 at 0.5 cycles per beat is 2.625, so f is
                    // 0.625. From 2^52 on a double has no fractional part left.
                    double const x = double(beats->getDelayed(back)) * 0x1p-32 * r;
                    // A phase that went backwards counts as a wrap. Going from 0.9 to 0.1 gives
                    // 1.1, which the check below turns back into 0.1 and answers with a new random
                    // value.
                    double f = std::fabs(x) >= 0x1p52 ? 0.0 : x - std::floor(x);
                    if (mPhase > f)
                        f += 1;
                    mPhase = f;
                }
            } else {
                // Dividing by 60 turns beats per minute into beats per second: 120 at 0.5 cycles
                // per beat runs at 1 Hz.
                mPhase += controlStep * context->getTempoAt(int(i)) * (r / 60);
            }
        } else {
            mPhase += r * controlStep;
        }
        if (mPhase >= 1) {
            mPhase -= 1;
            mRandom.push();
        }
        // The offset can carry the phase into a neighbouring cycle. 0.75 + 0.5 = 1.25 gives
        // segment 1 and d = 0.25, and the random shapes then read the next segment.
        float const u = float(mPhase + (offset ? sampleAt(offset, i) : 0.0f));
        float const segment = std::floor(u);
        float const d = u - segment;
        float const target = lfoShapeValue(shape, d, int32_t(segment), mBipolar, mRandom);
        float output;
        // Normally the output carries on from its current value and reaches the target after
        // CONTROL_PERIOD frames, so it lags by one control step. A retrigger jumps straight to the
        // target and holds it until the next step.
        if (!retriggered) {
            mSlope = (target - mValue) / CONTROL_PERIOD;
            output = mValue;
        } else {
            mSlope = 0;
            output = target;
        }
        // One less than the period, because this frame is written here.
        mCountdown = CONTROL_PERIOD - 1;
        writeFrame(*out, i, output);
        mValue = output + mSlope;
    }
}

MultiphaseLfoAtomProcessor::MultiphaseLfoAtomProcessor(engine::ProcessorSpecification const& spec,
                                                       engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    createPorts(spec, env);
    updateNeedProcess();
}

void MultiphaseLfoAtomProcessor::processf(engine::Context const* context) {
    engine::AudioBuffer* out[2] = {outputBuffer(*this, 0), outputBuffer(*this, 1)};
    uint32_t const frames = context->getLen();
    int32_t const shape = lastIntValue(*this, 1, 0);
    engine::AudioBuffer const* rate = getInputAudioBuffer(0);
    engine::AudioBuffer const* offset = getInputAudioBuffer(2);
    for (engine::AudioBuffer* buffer : out)
        if (buffer != nullptr)
            buffer->afterWrite(false);

    for (uint32_t i = 0; i < frames; ++i) {
        if (mCountdown == 0) {
            mPhase += double(sampleAt(rate, i)) * CONTROL_PERIOD * context->getInvSampleRate();
            if (mPhase >= 1)
                mPhase -= 1;
            double g = mPhase + sampleAt(offset, i);
            if (g >= 1) {
                mRandom[0].push();
                mRandom[1].push();
                g -= 1;
            }
            // Both outputs share the shape and are bipolar; the second uses the offset phase and
            // its own random source.
            float const target[2] = {lfoShapeValue(shape, mPhase, 0, true, mRandom[0]),
                                     lfoShapeValue(shape, g, 0, true, mRandom[1])};
            for (int k = 0; k < 2; ++k)
                mSlope[k] = (target[k] - mValue[k]) / CONTROL_PERIOD;
            mCountdown = CONTROL_PERIOD;
        }
        // The values move on even when an output is missing, so both ramps still reach their
        // targets.
        for (int k = 0; k < 2; ++k) {
            if (out[k] != nullptr)
                writeFrame(*out[k], i, mValue[k]);
            mValue[k] += mSlope[k];
        }
        --mCountdown;
    }
}

TriangleLfoProcessor::TriangleLfoProcessor(engine::ProcessorSpecification const& spec,
                                           engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec), mStep(2.0f / spec.localSamplerate(env)) {
    createPorts(spec, env);
    updateNeedProcess();
}

// The sign of mStep holds the direction and flips at either limit. At rate 1 the value moves 2
// units per second, so a sweep from -1 to 1 takes a second and a full cycle takes two.
void TriangleLfoProcessor::processf(engine::Context const* context) {
    engine::AudioBuffer* out = outputBuffer(*this, 0);
    if (out == nullptr)
        return;
    engine::AudioBuffer const* rate = getInputAudioBuffer(0);
    out->afterWrite(false);
    for (uint32_t i = 0, frames = context->getLen(); i < frames; ++i) {
        mValue += sampleAt(rate, i) * mStep;
        if (mValue >= 1 || mValue <= -1)
            mStep = -mStep;
        writeFrame(*out, i, mValue);
    }
}

// A whole cycle is 2^32, so 12000 Hz at 48 kHz gives 2^30. The negated test also catches NaN;
// converting such values to int32_t would be undefined, so they give INT32_MIN, half a cycle per
// frame.
int32_t sinePhaseIncrement(double frequency, double sampleRate) {
    double const increment = std::trunc(frequency * 0x1p32 / sampleRate);
    if (!(increment >= -0x1p31 && increment < 0x1p31))
        return INT32_MIN;
    return int32_t(increment);
}

// Reads the phase as signed, so x runs from -1 to 1 for -pi to pi, and approximates the sine by a
// parabola. High quality adds a correction: at 30 degrees the parabola gives 0.556 and the
// corrected value is 0.5.
float sineOfPhase(uint32_t phase, bool highQuality) {
    float const x = float(int32_t(phase)) * 0x1p-31f;
    float const f = 4 * x * (1 - std::fabs(x));
    return highQuality ? f * (1 + 0.225f * (std::fabs(f) - 1)) : f;
}

SineOscillatorProcessor::SineOscillatorProcessor(engine::ProcessorSpecification const& spec,
                                                 engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    createPorts(spec, env);
    updateNeedProcess();
    if (auto const* atom = dynamic_cast<SineOscillatorAtom const*>(spec.getComponent()))
        mHighQuality = atom->getHighQuality();
}

void SineOscillatorProcessor::onMessage(unsigned int id, engine::Arguments const* arguments) {
    if (id != MESSAGE_SET_HIGH_QUALITY || arguments == nullptr || arguments->getCount() == 0)
        return;
    mHighQuality = arguments->getBool(0);
    // processf() has the quality as a template argument and does not read the flag, so storing it
    // alone would leave the running variant in place.
    reconfigureAndNotifyParent();
}

template <bool HIGH_QUALITY>
void SineOscillatorProcessor::processf(engine::Context const* context) {
    engine::AudioBuffer* out = outputBuffer(*this, 0);
    if (out == nullptr)
        return;
    uint32_t const frames = context->getLen();
    double const sampleRate = context->getSampleRate();
    engine::AudioBuffer const* frequency = getInputAudioBuffer(0);
    out->afterWrite(false);
    // With one frequency for the chunk, each phase follows directly from k, and unsigned overflow
    // wraps it by whole cycles.
    if (frequency == nullptr || frequency->isCompressed()) {
        uint32_t const increment = uint32_t(sinePhaseIncrement(sampleAt(frequency, 0), sampleRate));
        if (out->getChannels() == 1) {
            // Whole groups of eight: the buffer's samples are rounded up to them.
            float* samples = out->data();
            uint32_t const padded = (frames + 7) & ~7u;
            for (uint32_t k = 0; k < padded; ++k)
                samples[k] = sineOfPhase(mPhase + k * increment, HIGH_QUALITY);
        } else {
            for (uint32_t k = 0; k < frames; ++k)
                writeFrame(*out, k, sineOfPhase(mPhase + k * increment, HIGH_QUALITY));
        }
        // Advances by the frames asked for, not the padded count: with 60 frames 64 samples are
        // written, but the next block continues at the 61st.
        mPhase += frames * increment;
        return;
    }
    for (uint32_t k = 0; k < frames; ++k) {
        // The sample is written before the phase moves, so a frequency value first affects the
        // following frame.
        writeFrame(*out, k, sineOfPhase(mPhase, HIGH_QUALITY));
        mPhase += uint32_t(sinePhaseIncrement(sampleAt(frequency, k), sampleRate));
    }
}

// The template body is defined here, so both variants are instantiated for code that sees only the
// declaration.
template void SineOscillatorProcessor::processf<true>(engine::Context const*);
template void SineOscillatorProcessor::processf<false>(engine::Context const*);

} // namespace mvr::common_atoms
