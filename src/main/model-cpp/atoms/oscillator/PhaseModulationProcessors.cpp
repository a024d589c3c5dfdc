/*
 * Generates sine-like signals with integer phase accumulators, whose 32-bit wrap closes each cycle
 * without a branch. Each of the three processors turns frequency inputs into phase increments,
 * maps the resulting phase through a parabola and writes output frames. Phase, operator feedback,
 * amplitude and the control countdown are members, so one processing call resumes where the
 * previous one stopped. Messages change only the bank's matrix or the resonator's pitch flag,
 * which later calls pick up. The vector helpers serve the oscillator and the bank, the scalar
 * parabola the resonator.
 */
#include "src/main/model-cpp/atoms/oscillator/PhaseModulationProcessors.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/dsp/UnitConversions.h"
#include "src/main/model-cpp/atoms/oscillator/OscillatorProcessors.h"
#include "src/main/model-cpp/atoms/oscillator/PhasemodOscillatorBankAtom.h"
#include "src/main/model-cpp/atoms/oscillator/SineResonatorAtom.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>

namespace mvr::common_atoms {

namespace {

// An outport of another kind, an absent buffer and a buffer without channels all come back as
// null, so callers have one condition to test.
engine::AudioBuffer* outputBuffer(engine::Processor& processor, unsigned int index) {
    auto* outport = dynamic_cast<engine::AudioOutport*>(processor.getOutport(index));
    engine::AudioBuffer* buffer = outport ? outport->getBuffer() : nullptr;
    return buffer != nullptr && buffer->getChannels() > 0 ? buffer : nullptr;
}

// 4x(1 - |x|) for x = the signed phases times 2^-31.
__m128 parabola4(__m128i phases) {
    // A phase of 2^30, a quarter cycle, gives x = 0.5 and so 4 x 0.5 x 0.5 = 1. Both ends, x = -1
    // and x = 1, give 0, so the wave has no jump where the integer wraps.
    __m128 const x = _mm_mul_ps(_mm_cvtepi32_ps(phases), _mm_set1_ps(0x1p-31f));
    // -0.0f has only the sign bit set, so and-not clears the sign and leaves the absolute value.
    __m128 const magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), x);
    return _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(4.0f), x), _mm_sub_ps(_mm_set1_ps(1.0f), magnitude));
}

// The parabola refined towards a sine: p (1 + 0.225 (|p| - 1)).
__m128 refined4(__m128 p) {
    // Zeros and peaks stay put, since the correction is 0 at |p| = 1. At an eighth of a cycle p is
    // 0.75 and becomes 0.75 x (1 - 0.05625) = 0.7078, against a true sine of 0.7071.
    __m128 const magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), p);
    __m128 const correction = _mm_mul_ps(_mm_set1_ps(0.225f), _mm_sub_ps(magnitude, _mm_set1_ps(1.0f)));
    return _mm_mul_ps(p, _mm_add_ps(_mm_set1_ps(1.0f), correction));
}

// Channels are interleaved, so frame i starts at i times the channel count; each channel gets the
// same value.
void writeFrame(engine::AudioBuffer& out, uint32_t i, float value) {
    uint32_t const channels = out.getChannels();
    float* frame = out.data() + size_t(i) * channels;
    for (uint32_t c = 0; c < channels; ++c)
        frame[c] = value;
}

} // namespace

float parabolaOfPhase(uint32_t phase) {
    // The cast to signed makes the upper half of the cycle negative: 3 x 2^30 becomes -2^30, x is
    // -0.5 and the result is -1.
    float const x = float(int32_t(phase)) * 0x1p-31f;
    return 4 * x * (1 - std::fabs(x));
}

// ---- phase-modulation oscillator ----

PhasemodOscillatorAtomProcessor::PhasemodOscillatorAtomProcessor(engine::ProcessorSpecification const& spec,
                                                                 engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    init(spec, env);
}

void PhasemodOscillatorAtomProcessor::processf(engine::Context const* context) {
    engine::AudioBuffer* out = outputBuffer(*this, 0);
    if (out == nullptr)
        return;
    // The vector store below puts consecutive frames in consecutive floats, which fits only one
    // channel. On this path the phase does not advance.
    if (out->getChannels() != 1) {
        out->clear();
        return;
    }
    out->afterWrite(false);
    uint32_t const frames = context->getLen();
    double const rate = context->getSampleRate();
    engine::AudioBuffer const* frequency = getInputAudioBuffer(0);
    engine::AudioBuffer const* modulation = getInputAudioBuffer(1);
    float* y = out->data();
    // Each pass stores four floats and moves the phase by four increments, which presumes a frame
    // count that is a multiple of four.
    for (uint32_t g = 0; g < frames; g += 4) {
        // Kept unsigned so that the multiples below wrap instead of overflowing. A negative
        // frequency becomes a large increment that steps the phase backwards modulo 2^32. At
        // 48,000 Hz, 440 Hz gives 39,370,533.
        uint32_t const increment = uint32_t(sinePhaseIncrement(sampleAt(frequency, g), rate));
        __m128 const m = _mm_setr_ps(sampleAt(modulation, g), sampleAt(modulation, g + 1), sampleAt(modulation, g + 2),
                                     sampleAt(modulation, g + 3));
        // One cycle is 2^32: the modulation converts at 2^28 a cycle (beyond +-8 cycles to -2^31, which the
        // shift makes 0) and shifts by 4.
        __m128i const offsets = _mm_slli_epi32(_mm_cvtps_epi32(_mm_mul_ps(m, _mm_set1_ps(0x1p28f))), 4);
        // phase + k increment: the low 32 bits of k x increment, as the integer phase wraps.
        __m128i const ramp = _mm_setr_epi32(0, int32_t(increment), int32_t(2 * increment), int32_t(3 * increment));
        // The modulation shifts only the phases being sounded and is not added to mPhase, so it
        // leaves no lasting drift. A modulation of 0.25 gives 2^26, then 2^30 after the shift: a
        // quarter cycle.
        __m128i const phases = _mm_add_epi32(_mm_add_epi32(_mm_set1_epi32(int32_t(mPhase)), ramp), offsets);
        _mm_storeu_ps(y + g, refined4(parabola4(phases)));
        // mPhase is the phase of the next frame to sound, so a new voice starts exactly at phase
        // 0.
        mPhase += 4 * increment;
    }
}

// ---- four-operator bank ----

PhasemodOscillatorBankAtomProcessor::PhasemodOscillatorBankAtomProcessor(engine::ProcessorSpecification const& spec,
                                                                         engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    init(spec, env);
    // With a component of another type the matrix stays zero and the operators run unmodulated.
    // The values are copied, so later changes arrive through onMessage.
    if (auto const* atom = dynamic_cast<PhasemodOscillatorBankAtom const*>(spec.getComponent())) {
        // Values the array lacks are 0; past the twentieth nothing is read.
        std::vector<float> const& matrix = atom->getOperatorMatrix();
        // The array is row by row: element 6 lands in row 1, column 2.
        for (size_t i = 0; i < size_t(ROWS * OPERATORS) && i < matrix.size(); ++i)
            mMatrix[i / OPERATORS][i % OPERATORS] = matrix[i];
    }
}

void PhasemodOscillatorBankAtomProcessor::onMessage(unsigned int id, engine::Arguments const* arguments) {
    // A row is replaced whole or not at all: five arguments are needed, the row number and four
    // values, and further ones are ignored.
    if (id != MESSAGE_SET_MATRIX_ROW || arguments == nullptr || arguments->getCount() < 1 + OPERATORS)
        return;
    int32_t const row = arguments->getInt(0);
    if (row < 0 || row >= ROWS)
        return;
    for (int k = 0; k < OPERATORS; ++k)
        mMatrix[row][k] = arguments->getFloat(unsigned(1 + k));
}

void PhasemodOscillatorBankAtomProcessor::processf(engine::Context const* context) {
    uint32_t const frames = context->getLen();
    float const phasePerHertz = float(0x1p32 / context->getSampleRate());
    engine::AudioBuffer const* extra = getInputAudioBuffer(0);
    engine::AudioBuffer const* frequencies[OPERATORS];
    engine::AudioBuffer const* levels[OPERATORS];
    engine::AudioBuffer* outputs[OPERATORS];
    for (int k = 0; k < OPERATORS; ++k) {
        // Frequency and level alternate after the extra input: operator 2 reads inputs 5 and 6.
        frequencies[k] = getInputAudioBuffer(unsigned(1 + 2 * k));
        levels[k] = getInputAudioBuffer(unsigned(2 + 2 * k));
        outputs[k] = outputBuffer(*this, unsigned(k));
        if (outputs[k] != nullptr)
            outputs[k]->afterWrite(false);
    }
    // The state is worked on in local registers and stored back after the loop. The aligned loads
    // and stores depend on the 16-byte alignment of the member arrays.
    __m128i phases = _mm_load_si128(reinterpret_cast<__m128i const*>(mPhases));
    __m128 sources = _mm_load_ps(mSources);
    __m128 const rows[ROWS] = {_mm_load_ps(mMatrix[0]), _mm_load_ps(mMatrix[1]), _mm_load_ps(mMatrix[2]),
                               _mm_load_ps(mMatrix[3]), _mm_load_ps(mMatrix[4])};
    alignas(16) float lanes[OPERATORS];
    for (uint32_t i = 0; i < frames; ++i) {
        __m128 const hertz = _mm_setr_ps(sampleAt(frequencies[0], i), sampleAt(frequencies[1], i),
                                         sampleAt(frequencies[2], i), sampleAt(frequencies[3], i));
        // Truncated; an increment beyond the int32 range converts to -2^31.
        phases = _mm_add_epi32(phases, _mm_cvttps_epi32(_mm_mul_ps(hertz, _mm_set1_ps(phasePerHertz))));
        alignas(16) float source[OPERATORS];
        _mm_store_ps(source, sources);
        // Row r is scaled by source r, so lane k adds up column k. With 0.5 in row 1, column 0 and
        // source 1 at 1.0, lane 0 gains 0.5, which shifts operator 0 by 2^29, an eighth of a
        // cycle.
        __m128 modulation = _mm_mul_ps(rows[0], _mm_set1_ps(source[0]));
        for (int r = 1; r < OPERATORS; ++r)
            modulation = _mm_add_ps(modulation, _mm_mul_ps(rows[r], _mm_set1_ps(source[r])));
        // Unlike the operator sources, which are one frame old, the extra input acts in the same
        // frame.
        modulation = _mm_add_ps(modulation, _mm_mul_ps(rows[4], _mm_set1_ps(sampleAt(extra, i))));
        // A quarter cycle per unit; a term beyond +-2 converts to -2^31.
        __m128i const shifted = _mm_add_epi32(phases, _mm_cvttps_epi32(_mm_mul_ps(modulation, _mm_set1_ps(0x1p30f))));
        __m128 const y = parabola4(shifted);
        _mm_store_ps(lanes, y);
        // An operator without an output buffer is still computed, because it may modulate the
        // others.
        for (int k = 0; k < OPERATORS; ++k)
            if (outputs[k] != nullptr)
                writeFrame(*outputs[k], i, lanes[k]);
        __m128 const level =
            _mm_setr_ps(sampleAt(levels[0], i), sampleAt(levels[1], i), sampleAt(levels[2], i), sampleAt(levels[3], i));
        // The level scales only what an operator feeds into the matrix; its output was written at
        // full scale. Using these products in the next frame lets operators modulate themselves
        // and each other in any arrangement without an evaluation order.
        sources = _mm_mul_ps(y, level);
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(mPhases), phases);
    _mm_store_ps(mSources, sources);
}

// ---- sine resonator ----

SineResonatorAtomProcessor::SineResonatorAtomProcessor(engine::ProcessorSpecification const& spec,
                                                       engine::ProcessorEnvironment const& env)
    : FixedPortsProcessor(spec), mOutport(spec.actualBufferSize(env), spec.outPorts().numChannels(0)) {
    if (auto const* atom = dynamic_cast<SineResonatorAtom const*>(spec.getComponent()))
        mExponential = atom->getIsFreqExponentialPitch();
}

engine::Inport* SineResonatorAtomProcessor::getInport(unsigned int index) {
    switch (index) {
    case 0:
        return &mStrikes;
    case 1:
        return &mFrequency;
    case 2:
        return &mDecayTime;
    default:
        return nullptr;
    }
}

void SineResonatorAtomProcessor::onMessage(unsigned int id, engine::Arguments const* arguments) {
    if (id == MESSAGE_SET_EXPONENTIAL_PITCH && arguments != nullptr && arguments->getCount() > 0)
        mExponential = arguments->getBool(0);
}

void SineResonatorAtomProcessor::stopProcessing() {
    FixedPortsProcessor::stopProcessing();
    // Amplitude 0 keeps the next start silent until a strike arrives. The cached frequency, decay
    // time and countdown are left as they are.
    mPhase = 0;
    mAmplitude = 0;
}

void SineResonatorAtomProcessor::processf(engine::Context const* context) {
    engine::AudioBuffer* out = mOutport.getBuffer();
    if (out == nullptr)
        return;
    engine::EventBufferBase const* strikes = mStrikes.isConnected() ? mStrikes.getEventBuffer() : nullptr;
    unsigned const count = strikes != nullptr ? strikes->getCount() : 0;
    // Below 2^-23, about 1.2e-7, the tail counts as over, and without a strike the whole call is
    // skipped. Phase and countdown stand still meanwhile.
    if (count == 0 && mAmplitude < SILENT) {
        mAmplitude = 0;
        out->clear();
        return;
    }
    out->afterWrite(false);
    uint32_t const frames = context->getLen();
    double const rate = context->getSampleRate();
    engine::AudioBuffer const* frequency = mFrequency.getBuffer();
    engine::AudioBuffer const* decayTime = mDecayTime.getBuffer();
    unsigned next = 0;
    for (uint32_t i = 0; i < frames; ++i) {
        // The countdown runs on across calls: with 3 left at the end of one, the inputs are next
        // read at frame 3 of the following one.
        if (mCountdown != 0) {
            --mCountdown;
        } else {
            float const f = sampleAt(frequency, i);
            if (f != mLastFrequency) {
                mIncrement = sinePhaseIncrement(mExponential ? double(engine::semitoneToHertz(f)) : double(f), rate);
                mLastFrequency = f;
            }
            float const d = sampleAt(decayTime, i);
            if (d != mLastDecayTime) {
                // The factor is applied once per frame and reaches 1 % after the given time: 0.5 s
                // at 48,000 Hz is 24,000 frames, a factor of about 0.999808.
                double const samples = double(d) * rate;
                // A time of 0 sounds one frame; so does a negative or undefined one, which would otherwise
                // make the amplitude grow without bound.
                mDecay = samples > 0 ? float(std::pow(0.01, 1.0 / samples)) : 0.0f;
                mLastDecayTime = d;
            }
            mCountdown = CONTROL_PERIOD - 1;
        }
        uint32_t base = mPhase;
        // Event times count 256ths of a frame and must ascend, as only the next strike is looked
        // at. The comparison is strict: time 0 sounds at frame 1, time 300 at frame 2. One strike
        // is taken per frame, so a second at the same time follows a frame later.
        if (next < count && strikes->getTimeAt(next) < int64_t(i) * 256) {
            float amplitude;
            std::memcpy(&amplitude, static_cast<unsigned char const*>(strikes->getRecord(next)) + 4, sizeof amplitude);
            mAmplitude = amplitude;
            base = PEAK_PHASE;
            ++next;
        }
        // The increment is added before the value is read, so a strike's first frame lies one
        // increment past the peak.
        mPhase = base + uint32_t(mIncrement);
        writeFrame(*out, i, parabolaOfPhase(mPhase) * mAmplitude);
        // Decaying after the write lets the strike's first frame sound at its full amplitude, even
        // with a factor of 0.
        mAmplitude *= mDecay;
    }
    // Strikes at or after the last frame sound from the next chunk on; the last one wins.
    for (; next < count; ++next) {
        std::memcpy(&mAmplitude, static_cast<unsigned char const*>(strikes->getRecord(next)) + 4, sizeof mAmplitude);
        // The next call adds its increment to this phase first, just as for a strike taken inside
        // the loop.
        mPhase = PEAK_PHASE;
    }
}

} // namespace mvr::common_atoms
