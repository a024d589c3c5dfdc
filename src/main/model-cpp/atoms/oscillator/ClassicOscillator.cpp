/*
 * Renders the waveform as a series of jumps and ramps. For each voice, convolute() places the next
 * jump as a sinc-shaped impulse in the left and right buffers and the change of ramp slope in a
 * third one; processBlock() then integrates all three into samples. Event times are kept in pitch
 * periods relative to the start of the current piece, and the buffers, integrators and voice
 * states carry over between pieces. The processor cuts a chunk into short pieces, splitting them
 * at retrigger events, and must hand over the input buffers before it renders.
 */
#include "src/main/model-cpp/atoms/oscillator/ClassicOscillator.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/model-cpp/atoms/oscillator/OscillatorProcessors.h"
#include "src/main/model-cpp/atoms/oscillator/OscillatorTables.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace mvr::common_atoms {

namespace {

// Interpolates linearly between neighbouring entries; the index is capped so that k + 1 stays
// inside the table.
float tableLookup(float const* table, float x) {
    float const a = std::max(x + OSC_PITCH_ZERO, 0.0f);
    int const e = int(a);
    float const f = a - float(e);
    int const k = std::min(e, OSC_PITCH_ENTRIES - 2);
    return (1 - f) * table[k & (OSC_PITCH_ENTRIES - 1)] + f * table[(k + 1) & (OSC_PITCH_ENTRIES - 1)];
}

// Off only for a missing input or a constant whose values are all 0.
bool syncIsOn(engine::AudioBuffer const* sync) {
    if (sync == nullptr)
        return false;
    if (!sync->isCompressed())
        return true;
    for (uint32_t c = 0; c < sync->getChannels(); ++c)
        if (sync->data()[c] != 0)
            return true;
    return false;
}

// The SSE estimate is only good to about 12 bits, which is the precision of the ramp slopes
// computed from it.
float fastReciprocal(float x) {
    return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(x)));
}

uint32_t fixedPosition(float period, float time) {
    return uint32_t(double(0x1p20f * period * std::max(time, 0.0f)));
}

} // namespace

float oscPitch(float x) {
    return tableLookup(osc_pitch_table, x);
}

float oscPitchInv(float x) {
    return tableLookup(osc_pitch_inv_table, x);
}

oscillator_BLIT::oscillator_BLIT(float sampleRate)
    : oscillator(sampleRate), mLeakLimit((1 - 40 / sampleRate) * (1 - 40 / sampleRate)),
      mBufferL(new float[paddedOscbufferLength()]()), mBufferR(new float[paddedOscbufferLength()]()),
      mSlopeBuffer(new float[paddedOscbufferLength()]()) {}

// Spreads detune evenly from -1 to 1 and pans the voices so that mirrored detunes get mirrored
// gains. Three voices get detunes -1, 0, 1 and left/right gains 0/2, 1/1, 2/0. The output gain of
// 1 / sqrt(n) keeps the loudness of many voices near that of one.
void oscillator_BLIT::unisonSetUp() {
    mOutputGainInverse = std::sqrt(float(mVoices));
    mOutputGain = 1 / mOutputGainInverse;
    if (mVoices == 1) {
        mDetuneBias = 1;
        mDetuneOffset = 0;
        mGainL[0] = mGainR[0] = 1;
        return;
    }
    mDetuneBias = 2.0f / float(mVoices - 1);
    mDetuneOffset = -1;
    float const mid = float(mVoices - 1) * 0.5f;
    int const half = mVoices / 2;
    for (int i = 0; i < mVoices; ++i) {
        float d = std::fabs(float(i) - mid) / mid;
        // With an odd count, voice i and its mirror have the same parity, so the alternation below
        // would put both on one side; this flip separates them.
        if ((mVoices & 1) != 0 && i >= half)
            d = -d;
        if ((i & 1) != 0)
            d = -d;
        mGainL[i] = 1 - d;
        mGainR[i] = 1 + d;
    }
}

float oscillator_BLIT::voiceDetune(int voice) const {
    return mVoices >= 2 ? (float(voice) * mDetuneBias + mDetuneOffset) * mUnisonDetune : 0.0f;
}

// With a rand() of at most 2^31 - 1, the start lies between 0 and half of the voice's period,
// since oscPitchInv(-12) is 2.
float oscillator_BLIT::randomPhase(int voice) const {
    return float(std::rand()) * (0.25f / 2147483647.0f) * oscPitchInv(voiceDetune(voice) - 12);
}

// The integrator's decay per frame, taken from mLastPitch, which must be set before. At 48 kHz the
// limit is about 0.99833 and applies up to roughly 990 Hz; above that the pitch term is smaller
// and decays faster. It is renewed only by init() and retrigger(), not when the pitch moves.
void osc_super::computeLeak() {
    double const f = double(oscPitch(mLastPitch)) * 8.175798915 / mSampleRate;
    mLeak = std::min(mLeakLimit, std::pow(0.98f, 4 * float(std::min(1.0, f))));
}

void osc_super::clearVoices() {
    for (int i = 0; i < MAX_VOICES; ++i)
        mLevel[i] = mSlope[i] = mPw[i] = mSubWidth[i] = 0;
}

void osc_super::init(float pitch) {
    mBufferPosition = 0;
    mDc = 0;
    mIntegratorL = mIntegratorR = 0;
    // This has to come before the phases are drawn, because randomPhase() reads the detune spread.
    unisonSetUp();
    unsigned const length = paddedOscbufferLength();
    std::fill_n(mBufferL.get(), length, 0.0f);
    std::fill_n(mBufferR.get(), length, 0.0f);
    std::fill_n(mSlopeBuffer.get(), length, 0.0f);
    clearVoices();
    mLastPitch = pitch;
    computeLeak();
    for (int i = 0; i < mVoices; ++i) {
        mLevel[i] = mSlope[i] = 0;
        mState[i] = 0;
        mPw[i] = mSubWidth[i] = 0.5f;
        mNextEvent[i] = mNextSync[i] = randomPhase(i);
    }
}

void osc_super::setNumVoices(int voices) {
    voices = std::clamp(voices, 1, MAX_VOICES);
    // An unchanged count must return here, as numVoicesChanged() restarts the voices at new phases
    // and this is called for every chunk.
    if (voices == mVoices)
        return;
    mVoices = voices;
    numVoicesChanged();
}

void osc_super::numVoicesChanged() {
    unisonSetUp();
    for (int i = 0; i < mVoices; ++i) {
        mLevel[i] = mSlope[i] = 0;
        mState[i] = 0;
        mNextEvent[i] = mNextSync[i] = randomPhase(i);
    }
    mDc = 0;
}

// Starts the voices together at time 0, unlike init(), which scatters them, and drops any impulses
// still waiting in the buffers.
void osc_super::retrigger() {
    computeLeak();
    for (int i = 0; i < mVoices; ++i) {
        mNextEvent[i] = mNextSync[i] = 0;
        mState[i] = 0;
    }
    unsigned const length = paddedOscbufferLength();
    std::fill_n(mBufferL.get(), length, 0.0f);
    std::fill_n(mBufferR.get(), length, 0.0f);
    std::fill_n(mSlopeBuffer.get(), length, 0.0f);
    clearVoices();
    mIntegratorL = mIntegratorR = 0;
    mDc = 0;
}

void osc_super::convolute(int voice, bool syncOn, float sync, unsigned firstFrame) {
    float const detune = voiceDetune(voice);
    uint32_t t;
    // A sync pulse that comes before the next event cuts the segment short. mLevel already holds
    // the value expected at the segment's end, so the part of the ramp not travelled is added back
    // before the cycle restarts at state 0.
    if (syncOn && mNextEvent[voice] > mNextSync[voice]) {
        t = fixedPosition(mPeriod, mNextSync[voice]);
        mLevel[voice] += (mNextEvent[voice] - mNextSync[voice]) * mSlope[voice];
        mNextEvent[voice] = mNextSync[voice];
        mNextSync[voice] = std::max(0.0f, mNextSync[voice] + 2 * oscPitchInv(detune));
        mState[voice] = 0;
    } else {
        t = fixedPosition(mPeriod, mNextEvent[voice]);
    }
    int const state = mState[voice];
    unsigned const u = t >> 20;
    unsigned const frame = firstFrame + u;
    float const v = std::clamp(sampleAt(mShape, frame), -1.0f, 1.0f);
    float const w = std::clamp(sampleAt(mSubLevel, frame), -1.0f, 1.0f);
    float const H = 1 - w;
    float const J = 1 + v;
    float const M = -H * J;
    // Sync raises the voice's own pitch and so shortens its segments, while the sync pulses keep
    // the unraised period. The cap holds pitch plus sync at 135 before detune.
    float const g = oscPitchInv(std::min(sync, 135 - mLastPitch) + detune);
    float const I = fastReciprocal(g) * H * J;

    float& P = mPw[voice];
    float& Q = mSubWidth[voice];
    float h;
    // Four states make one sub-oscillator cycle. h is the jump at the event, and mLevel becomes
    // the level at the end of the segment, the ramp included. State 0 jumps to an absolute level,
    // so errors do not build up over cycles. With shape -1, sub level 0 and P = 0.25 there is no
    // ramp: state 0 goes to 0.75, state 1 drops by 1 to -0.25, and states 2 and 3 repeat this.
    switch (state) {
    case 0: {
        P = std::clamp(sampleAt(mPulseWidth, frame), 0.001f, 0.999f);
        Q = 2 * std::clamp(sampleAt(mSubPulseWidth, frame), 0.001f, 0.999f);
        float const L0 = 0.5f * w * (2 - Q) + (v * (P - 1) + 0.5f * J) * H;
        h = L0 - mLevel[voice];
        mLevel[voice] = L0 + M * Q * P;
        break;
    }
    case 1:
        h = v * H - w;
        mLevel[voice] += h + M * (1 - P) * (2 - Q);
        break;
    case 2:
        h = H;
        mLevel[voice] += h + M * (2 - Q) * P;
        break;
    default:
        h = v * H + w;
        mLevel[voice] += h + M * (1 - P) * Q;
        break;
    }

    float const* row = osc_sinc_table[(t >> 12) & 255];
    float const lambda = float((t << 4) & 65535);
    float const amplitude = h * mOutputGain;
    float* left = mBufferL.get() + mBufferPosition + u;
    float* right = mBufferR.get() + mBufferPosition + u;
    for (int q = 0; q < OSC_SINC_TAPS; ++q) {
        float const k = row[q] + lambda * row[OSC_SINC_TAPS + q];
        left[q] += k * amplitude * mGainL[voice];
        right[q] += k * amplitude * mGainR[voice];
    }
    // The slope changes six frames later, half of the 12-frame padding, to line up with the middle
    // of the smoothed jump.
    mSlopeBuffer[mBufferPosition + u + 6] += I - mSlope[voice];
    mSlope[voice] = I;

    // The four segment lengths are P*Q, (1-P)*(2-Q), P*(2-Q) and (1-P)*Q times g. They add up to
    // 2g, two pitch periods, which puts the sub-oscillator an octave down.
    float const first = (state & 1) != 0 ? float(1.0 - double(P)) : P;
    float const second = ((state + 1) & 2) != 0 ? 2 - Q : Q;
    mNextEvent[voice] = std::max(0.0f, mNextEvent[voice] + g * first * second);
    mState[voice] = (state + 1) & 3;
}

void osc_super::convoluteRange(unsigned from, unsigned to, float phaseStep, float sync, unsigned firstFrame) {
    float const end = float(to - from) * phaseStep;
    bool const syncOn = syncIsOn(mSync);
    // With sync off nothing advances mNextSync, so testing it then could keep the loop from
    // ending.
    for (int i = 0; i < mVoices; ++i)
        while (mNextEvent[i] < end || (sync > 0 && mNextSync[i] < end))
            convolute(i, syncOn, sync, firstFrame);
}

void osc_super::processBlock(float pitch, unsigned m, float* out, unsigned firstFrame) {
    // Pieces may not cross the end of the 64-frame ring: at position 48, 32 frames become 16 and
    // 16. Tails of impulses that start before the end fall into the padding.
    if (mBufferPosition + m > unsigned(BLOCK)) {
        unsigned const first = unsigned(BLOCK - mBufferPosition);
        processBlock(pitch, first, out, firstFrame);
        processBlock(pitch, m - first, out + 2 * first, firstFrame + first);
        return;
    }
    pitch = std::min(pitch, 148.0f);
    mLastPitch = pitch;
    // Frames per pitch period, at least 1; pitch 69 at 48 kHz gives about 109.09.
    mPeriod = std::max(1.0f, oscPitchInv(pitch) * (0.12231219559907913f * mSampleRate));
    mPhaseStep = 1 / mPeriod;
    float const sync = sampleAt(mSync, 0);
    convoluteRange(0, m, mPhaseStep, sync, firstFrame);
    float const elapsed = float(m) * mPhaseStep;
    // Moves the time origin to the start of the next piece.
    for (int i = 0; i < mVoices; ++i) {
        mNextEvent[i] -= elapsed;
        if (sync > 0)
            mNextSync[i] -= elapsed;
    }
    int const p = mBufferPosition;
    for (unsigned j = 0; j < m; ++j) {
        // mDc is the running sum of the voices' slopes per period, so multiplying it by the phase
        // step gives the ramp's change per frame.
        mDc += mSlopeBuffer[p + j];
        float const dcTerm = mDc * (mOutputGain * mPhaseStep);
        mIntegratorL = mIntegratorL * mLeak + (mBufferL[p + j] - dcTerm);
        mIntegratorR = mIntegratorR * mLeak + (mBufferR[p + j] - dcTerm);
        out[2 * j] = mIntegratorL;
        out[2 * j + 1] = mIntegratorR;
    }
    // Later impulses are added to what the buffers hold, so used frames must return to 0.
    std::fill_n(mBufferL.get() + p, m, 0.0f);
    std::fill_n(mBufferR.get() + p, m, 0.0f);
    std::fill_n(mSlopeBuffer.get() + p, m, 0.0f);
    mBufferPosition += int32_t(m);
    // At the end of the ring, the 12 padding frames move to the front, where the next piece picks
    // up the unfinished impulses.
    if (mBufferPosition == BLOCK) {
        mBufferPosition = 0;
        for (float* buffer : {mBufferL.get(), mBufferR.get(), mSlopeBuffer.get()}) {
            std::memcpy(buffer, buffer + BLOCK, 12 * sizeof(float));
            std::fill_n(buffer + BLOCK, 12, 0.0f);
        }
    }
}

SurgeClassicOscillatorAtomProcessor::SurgeClassicOscillatorAtomProcessor(engine::ProcessorSpecification const& spec,
                                                                         engine::ProcessorEnvironment const& env)
    : FixedPortsProcessor(spec), mOutport(spec.actualBufferSize(env), spec.outPorts().numChannels(0)),
      mOscillator(spec.localSamplerate(env)) {
    mOscillator.init(50);
}

engine::Inport* SurgeClassicOscillatorAtomProcessor::getInport(unsigned int index) {
    if (index < 7)
        return &mAudioInports[index];
    if (index == 7)
        return &mVoices;
    if (index == 8)
        return &mRetrigger;
    return nullptr;
}

void SurgeClassicOscillatorAtomProcessor::stopProcessing() {
    FixedPortsProcessor::stopProcessing();
    // The next run starts from fresh phases at the pitch found then.
    mNeedsInit = true;
}

void SurgeClassicOscillatorAtomProcessor::processf(engine::Context const* context) {
    engine::AudioBuffer* out = mOutport.getBuffer();
    if (out == nullptr || out->getChannels() != 2)
        return;
    unsigned const frames = context->getLen();
    // The oscillator keeps these pointers without owning the buffers, so they are renewed for each
    // chunk. The detune must precede the voice count, whose change draws phases from it, and both
    // must precede init().
    mOscillator.setShape(getInputAudioBuffer(1));
    mOscillator.setPW(getInputAudioBuffer(2));
    mOscillator.setSubPW(getInputAudioBuffer(3));
    mOscillator.setSubLevel(getInputAudioBuffer(4));
    mOscillator.setSync(getInputAudioBuffer(5));
    mOscillator.setUnisonDetune(sampleAt(getInputAudioBuffer(6), frames - 1));
    mOscillator.setNumVoices(mVoices.isConnected() ? mVoices.getLastIntEvent(1) : 1);
    engine::AudioBuffer const* pitch = getInputAudioBuffer(0);
    if (mNeedsInit) {
        mOscillator.init(sampleAt(pitch, 0));
        mNeedsInit = false;
    }
    engine::EventBufferBase const* events = mRetrigger.isConnected() ? mRetrigger.getEventBuffer() : nullptr;
    unsigned const eventCount = events ? events->getCount() : 0;
    unsigned nextEvent = 0;
    auto frameOfNext = [&]() -> unsigned {
        // Event times have 8 fractional bits. Without another event, frames + 1 lies beyond any
        // piece, so no retrigger is taken.
        return nextEvent < eventCount ? unsigned(std::max(0, events->getTimeAt(nextEvent) >> 8)) : frames + 1;
    };
    unsigned r = frameOfNext();
    out->afterWrite(false);
    float* samples = out->data();
    unsigned c = 0;
    while (c < frames) {
        unsigned const len = std::min(frames - c, PIECE);
        float const p = sampleAt(pitch, c);
        // An event inside the piece ends it early: for one at frame 40, the pieces are 0 to 31, 32
        // to 39, then the retrigger and a new piece from 40. A second event on the same frame
        // retriggers again without rendering.
        if (r < c + len) {
            if (r != c)
                mOscillator.processBlock(p, r - c, samples + 2 * c, c);
            mOscillator.retrigger();
            ++nextEvent;
            c = r;
            r = frameOfNext();
        } else {
            mOscillator.processBlock(p, len, samples + 2 * c, c);
            c += len;
        }
    }
}

} // namespace mvr::common_atoms
