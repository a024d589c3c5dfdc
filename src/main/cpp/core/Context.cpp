/*
 * Answers musical-time questions about one chunk: beat position, step per sample, tempo,
 * signature, and whether a beat falls in the chunk or on a sample. Most lookups read a borrowed
 * per-sample array when one is set, and otherwise work from the first tempo, which yields 0 while
 * stopped. The sample rate has to be set before the tempo array, because the stopped-transport
 * step is derived from both. The delayed lookups read histories that reach back before the chunk.
 */
#include "src/main/cpp/core/Context.h"

#include "base/core/Assert.h"
#include "src/main/include/engine/event/Events.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// One beat is 2^32 beat-time units, so a beat time's low 32 bits are the fraction of a beat.
constexpr double TWO_POW_32 = 4294967296.0;
constexpr double TWO_POW_28 = 268435456.0;
constexpr double BEAT_TIME_PER_MINUTE_FACTOR = 71582788.26666667; // 2^32 / 60

// A static object, so getTimeSignatureAt can hand out a pointer to it that stays valid.
TimeSignature const& defaultTimeSignature() {
    static TimeSignature const signature;
    return signature;
}

} // namespace

void Context::copyFrom(Context const& other) {
    *this = other;
    for (auto& link : mOversampledContexts)
        link = nullptr;
}

// The copy shares the per-sample arrays; only lengths, rates and delays are scaled. With k = 2, 64
// samples at 48000 Hz become 256 at 192000 Hz. The target stays the caller's to free and must
// outlive the link stored here.
void Context::createOversampledCopy(Context* target, int k) {
    QUENDA_ASSERT(k >= 1 && k <= MAX_OVERSAMPLING_EXPONENT, "oversampling exponent out of range");
    cloneToPreallocated(this, target);
    target->mLen <<= k;
    // invLen follows len so that per-sample ramps in the copy cover its whole (longer) chunk.
    target->mInvLen = 1.0f / float(target->mLen);
    target->mSampleTime <<= k;
    target->mOversamplingExponent += k;
    target->mTotalProcessingDelay = int32_t(uint32_t(target->mTotalProcessingDelay) << k);
    target->mSampleRate = mSampleRate * double(1 << k);
    target->mInvSampleRate = 1.0 / target->mSampleRate;
    mOversampledContexts[k - 1] = target;
}

// Needs at least one entry. At 120 bpm and 48000 Hz a beat lasts 0.5 s and a sample advances
// 178956 units, fraction dropped.
void Context::setTempoArray(double const* tempos) {
    mTempos = tempos;
    mSecondsPerBeat = 60.0 / tempos[0];
    mBeatTimePerSample = int64_t(tempos[0] * BEAT_TIME_PER_MINUTE_FACTOR * mInvSampleRate);
}

BeatTime Context::tempoOffset(float samples) const {
    if (!mIsPlaying || mSampleRate == 0)
        return 0;
    return BeatTime(double(samples) / 60.0 * tempo0() / mSampleRate * TWO_POW_32);
}

BeatTime Context::tempoStep() const {
    if (!mIsPlaying || mSampleRate == 0)
        return 0;
    return BeatTime(tempo0() / 60.0 / mSampleRate * TWO_POW_32);
}

// The offset is zero on the beat and, at rate 1, peaks halfway through it at 2 * 2^28 * amount, an
// eighth of a beat for amount 1.
BeatTime Context::shuffleOffset(BeatTime b) const {
    double quarters = double(b) / TWO_POW_32;
    double fraction = quarters - std::trunc(quarters);
    return BeatTime(TWO_POW_28 * mShuffleAmount * (1.0 - std::cos(2.0 * M_PI * mShuffleRate * fraction)));
}

BeatTime Context::getBeatTimeAt(int s) const {
    return mBeatTimes ? mBeatTimes[arrayIndex(s)] : mBeatTime + tempoOffset(float(s));
}

BeatTime Context::getBeatTimeAt(Event const& event) const {
    return getBeatTimeAt(int(event.time >> 8));
}

BeatTime Context::getBeatTimeSteadyAt(int s) const {
    return mSteadyBeatTimes ? mSteadyBeatTimes[arrayIndex(s)] : mSteadyBeatTime + tempoOffset(float(s));
}

BeatTime Context::getTickQuantizedBeatTimeAt(int s) const {
    for (uint32_t i = 0; i < mBeatTimeTickCount; ++i) {
        if (mBeatTimeTicks[i].getChunkSample() == s)
            return mBeatTimeTicks[i].getBeatTime();
    }
    return getBeatTimeAt(s);
}

BeatTime Context::getBeatTimeDiffAt(int s) const {
    return mBeatTimeDiffs ? mBeatTimeDiffs[arrayIndex(s)] : tempoStep();
}

BeatTime Context::sumOfBeatTimeDiffs(int from, int to, bool& forward) const {
    BeatTime sum = 0;
    forward = true;
    // The direct pass is valid only when array index and sample number coincide and the range lies
    // inside the array; other ranges need the clamped lookup.
    if (mBeatTimeDiffs != nullptr && mOversamplingExponent == 0 && from >= 0 && to <= arrayLength()) {
        // One pass over the array, without the clamped index per sample; the sign bits are or-ed, which
        // vectorises where a 64-bit minimum does not.
        BeatTime signs = 0;
        for (int s = from; s < to; ++s) {
            sum += mBeatTimeDiffs[s];
            signs |= mBeatTimeDiffs[s];
        }
        forward = signs >= 0;
        return sum;
    }
    for (int s = from; s < to; ++s) {
        BeatTime const step = getBeatTimeDiffAt(s);
        forward = forward && step >= 0;
        sum += step;
    }
    return sum;
}

// The step that exhausts the budget is counted too, so consumed can exceed it: steps of 100 and a
// budget of 250 stop after three samples with 300 consumed. A budget of zero or less returns from
// at once.
int Context::findEndOfStepBudget(int from, int to, BeatTime budget, BeatTime& consumed) const {
    consumed = 0;
    int s = from;
    if (mBeatTimeDiffs != nullptr && mOversamplingExponent == 0 && from >= 0 && to <= arrayLength()) {
        for (; s < to && budget - consumed > 0; ++s)
            consumed += mBeatTimeDiffs[s];
        return s;
    }
    for (; s < to && budget - consumed > 0; ++s)
        consumed += getBeatTimeDiffAt(s);
    return s;
}

BeatTime Context::getBeatTimeDiffAtAlsoWhenStopped(int s) const {
    return mIsPlaying ? getBeatTimeDiffAt(s) : mBeatTimePerSample;
}

BeatTime Context::samplesToBeatTime(time_fx1616 t) const {
    if (!mIsPlaying || mSampleRate == 0)
        return 0;
    return BeatTime(double(float(t) / 256.0f) / 60.0 * tempo0() / mSampleRate * TWO_POW_32);
}

BeatTime Context::getBeatTimeDurationForRangeAlsoWhenStopped(time_fx1616 from, time_fx1616 to) const {
    if (mIsPlaying)
        return getBeatTimeDurationForRange(from, to);
    // Widening before the subtraction avoids int32 overflow. Fractions of a sample are dropped: 0
    // to 384 counts as one sample.
    return BeatTime((int64_t(to) - int64_t(from)) >> 8) * mBeatTimePerSample;
}

time_fx1616 Context::getTimeFromBeatTime(BeatTime d, time_fx1616 from, time_fx1616 to) const {
    if (d <= 0 || !mContinuousBeatTimes)
        return from;
    int64_t lo = from >> 8;
    int64_t hi = to >> 8;
    BeatTime target = continuousBeatTimeAt(lo) + d;
    if (hi <= lo)
        return time_fx1616(lo << 8);
    // Bisection relies on continuous beat times that never decrease. If the sample before mid is
    // still short of the target, the answer is mid or later. With steps of 100, d = 5000 and
    // samples 0 to 64, lo moves to 32, then 48, and the scan below stops at sample 50.
    while (hi - lo > 16) {
        int64_t mid = lo + (hi - lo) / 2;
        if (continuousBeatTimeAt(mid - 1) < target)
            lo = mid;
        else
            hi = mid;
    }
    for (int64_t i = lo; i <= hi; ++i) {
        if (continuousBeatTimeAt(i) >= target)
            return time_fx1616(i << 8);
    }
    return time_fx1616(lo << 8);
}

double Context::getTempoAt(int s) const {
    return mTempos ? mTempos[arrayIndex(s)] : 0.0;
}

float Context::getAccentAt(int s) const {
    return mAccents ? mAccents[arrayIndex(s)] : 0.0f;
}

TimeSignature Context::getTimeSignature() const {
    return mTimeSignatures ? mTimeSignatures[0] : defaultTimeSignature();
}

TimeSignature const* Context::getTimeSignatureAt(int s) const {
    return mTimeSignatures ? &mTimeSignatures[arrayIndex(s)] : &defaultTimeSignature();
}

bool Context::isBeatTimeWithinBlock(BeatTime b) const {
    BeatTime firstStep = getBeatTimeDiffAt(0);
    // The extra 1 excludes the previous sample's beat time, so consecutive chunks don't both claim
    // it. With a first sample at 1000 and a step of 100, the window starts at 901.
    BeatTime start = getBeatTimeAt(0) - firstStep + (firstStep > 0 ? 1 : 0);
    BeatTime end = getBeatTimeAt(int(mLen) - 1);
    bool within = mTransportJumpedFromLoop ? ((start <= b && b <= mLoopEnd) || (mLoopStart <= b && b <= end))
                                           : (start <= b && b <= end);
    // After a transport jump every beat time is accepted, so callers must cope with one the chunk
    // never reaches.
    return within || mTransportJumped;
}

bool Context::isBeatTimeWithinFrame(time_fx1616 t, BeatTime b) const {
    int s = int(t >> 8);
    BeatTime d = getBeatTimeAt(s) - b;
    BeatTime step;
    if (mDelayedBeatTimesB) {
        // The newest history entry is sample len - 1, so going back len - s entries lands on
        // sample s - 1, even when that lies in the previous chunk.
        int64_t back = std::max<int64_t>(0, int64_t(mLen) - s) >> mOversamplingExponent;
        step = getBeatTimeSteadyAt(s) - mDelayedBeatTimesB->getDelayed(back);
    } else {
        step = getBeatTimeDiffAt(s);
    }
    // Holds for the first sample at or after b: with a step of 100, a sample at 1000 matches b
    // from 901 to 1000. A negative step never matches.
    return d >= 0 && (step == 0 || d < step);
}

// The increment history holds the chunk's last sample as its newest entry, as the other delayed histories
// do, so sample s lies getDelayedHistoryDistance(s, delay) entries back (not s + delay, which would read a
// chunk's increments in reverse order).
BeatTime Context::getBeatTimeDiffAtDelayed(int s, int delay) const {
    if (mDelayedBeatTimeDiffs)
        return mDelayedBeatTimeDiffs->getDelayed(getDelayedHistoryDistance(s, delay));
    return tempoStep();
}

BeatTime Context::getBeatTimeDiffAtDelayedAlsoWhenStopped(int s, int delay) const {
    bool playing = mIsPlaying;
    if (mDelayedPlaying) {
        // The play state is taken from the same delayed sample as the step, since the transport
        // may have started or stopped in between.
        playing = (mDelayedPlaying->getDelayed(getDelayedHistoryDistance(s, delay)) & 1) != 0;
    }
    if (!playing)
        return mBeatTimePerSample;
    if (mDelayedBeatTimeDiffs)
        return mDelayedBeatTimeDiffs->getDelayed(getDelayedHistoryDistance(s, delay));
    return samplesToBeatTime(256);
}

int Context::getOutputLatency(int x) const {
    // Each term is clamped separately, so a surplus in one can't reduce the other. Latency 512,
    // length 128, delay 100 and x = 30 give 384 + 70 = 454.
    return std::max(0, mAudioIoLatency - int(mLen)) + std::max(0, mTotalProcessingDelay - x);
}

time_fx1616 Context::getTimeInBufferForWallTime(double seconds) const {
    // The subtraction is done in double, so float only has to hold the small distance from the
    // chunk start. The result is negative for times before the chunk.
    float samples = float((seconds - double(mSampleTimeSinceEngineStart) * mInvSampleRate) * mSampleRate);
    return time_fx1616(samples * 256.0f);
}

} // namespace engine
