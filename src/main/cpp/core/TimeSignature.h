// Time signatures, bar/beat/tick positions and the tempo-ramp conversions.
//
// A TimeSignature packs its meter into one 32-bit value:
//   bits 0-2 tick exponent e, bit 3 triplet flag t, bits 4-7 denominator exponent,
//   bits 8-13 / 14-19 / 20-25 / 26-31 sub-numerators 4 / 3 / 2 / 1 (a grouping such as 3+3+2).
// The tick rate is (1 + t/2) * 2^e ticks per whole note (8, 12, 16, 24, 32 or 48); the value -1 marks
// "no signature". Plain values; any thread.
#pragma once

#include "src/main/cpp/core/TimeTypes.h"

#include <cstdint>

namespace engine {

class TimeSignature {
public:
    static constexpr int32_t DEFAULT_VALUE = 0x10000024; // 4/4, tick rate 16
    static constexpr int32_t INVALID_VALUE = -1;

    TimeSignature() = default;
    explicit TimeSignature(int32_t value) : mValue(value) {}
    TimeSignature(int32_t value, BeatTime start, int32_t startMeasure, int32_t startTicks)
        : mStartTime(start), mValue(value), mStartMeasure(startMeasure), mStartTicks(startTicks) {}
    TimeSignature(int32_t value, BeatTime start, int32_t startMeasure, int32_t startTicks, bool isClipTimeSignature)
        : mStartTime(start), mValue(value), mStartMeasure(startMeasure), mStartTicks(startTicks),
          mIsClipTimeSignature(isClipTimeSignature) {}

    int32_t getValue() const { return mValue; }
    BeatTime getStartTime() const { return mStartTime; }
    int32_t getStartMeasure() const { return mStartMeasure; }
    int32_t getStartTicks() const { return mStartTicks; }
    bool isClipTimeSignature() const { return mIsClipTimeSignature; }

    int32_t getSubNumerator1() const { return int32_t((uint32_t(mValue) >> 26) & 63); }
    int32_t getSubNumerator2() const { return int32_t((uint32_t(mValue) >> 20) & 63); }
    int32_t getSubNumerator3() const { return int32_t((uint32_t(mValue) >> 14) & 63); }
    int32_t getSubNumerator4() const { return int32_t((uint32_t(mValue) >> 8) & 63); }
    int32_t getNumerator() const {
        return getSubNumerator1() + getSubNumerator2() + getSubNumerator3() + getSubNumerator4();
    }
    int32_t getDenominatorExponent() const { return int32_t((uint32_t(mValue) >> 4) & 15); }
    int32_t getDenominator() const { return int32_t(1) << getDenominatorExponent(); }
    int32_t getTickRate() const { return tickRateOf(mValue); }

    // Ticks per beat of the denominator.
    int32_t getTicksPerBeatStep() const { return getTickRate() / getDenominator(); }
    // Ticks per quarter note.
    int32_t getTicksPerBeatTime() const { return getTickRate() / 4; }
    // The BeatTime of one tick.
    BeatTime getTickStepSize() const;
    // The BeatTime of one bar: numerator * 2^34 / denominator.
    BeatTime getBarLength() const;
    // The position of t inside its bar, bars counted from time 0 (negative for negative t).
    BeatTime getStartOfMeasure(BeatTime t) const;

    // startTicks and the clip flag do not take part.
    bool operator==(TimeSignature const& other) const {
        return mValue == other.mValue && mStartTime == other.mStartTime && mStartMeasure == other.mStartMeasure;
    }
    bool operator!=(TimeSignature const& other) const { return !(*this == other); }

    // Same meter, and the start times lie a whole number of bars apart.
    bool isInPhase(TimeSignature const& other) const;
    bool isValid() const { return isTimeSignatureValid(mValue); }

    static bool isTimeSignatureValid(int32_t value);
    static bool isNumeratorValid(int32_t n) { return n >= 1 && n <= 99; }
    static bool isDenominatorValid(int32_t d) { return d == 2 || d == 4 || d == 8 || d == 16; }
    static bool isTickRateValid(int32_t r) { return r == 8 || r == 12 || r == 16 || r == 24 || r == 32 || r == 48; }
    static bool isTickRateMatchingDenominator(int32_t d, int32_t r) { return d != 0 && r % d == 0; }

    // A sub-numerator above 63 does not fit its 6 bits: what exceeds it goes on into the next ones (and back
    // into earlier ones when the last is full), so the sum of the four is the numerator, up to 4 × 63.
    static int32_t getTimeSignatureValue(int32_t sub1, int32_t sub2, int32_t sub3, int32_t sub4, int32_t denominator,
                                         int32_t tickRate);
    // The whole numerator in the first sub-numerator, spread as above: 64 is 63 + 1.
    static int32_t getTimeSignatureValue(int32_t numerator, int32_t denominator, int32_t tickRate);
    static int32_t getDefaultTimeSignatureValue() { return DEFAULT_VALUE; }
    // Process-wide, value -1 and everything else 0.
    static TimeSignature const& getInvalidTimeSignature();

private:
    static int32_t tickRateOf(int32_t value) {
        int32_t e = value & 7;
        return (value & 8) ? (3 << e) / 2 : (1 << e);
    }

    BeatTime mStartTime = 0;
    int32_t mValue = DEFAULT_VALUE;
    int32_t mStartMeasure = 0;
    int32_t mStartTicks = 0;
    bool mIsClipTimeSignature = false;
};

// A position as measure, beat and tick next to its BeatTime.
class DetailedBeatTime {
public:
    DetailedBeatTime() = default;
    DetailedBeatTime(BeatTime beatTime, int32_t measure, unsigned short beat, unsigned short tick)
        : mBeatTime(beatTime), mMeasure(measure), mBeat(beat), mTick(tick) {}

    BeatTime getBeatTime() const { return mBeatTime; }
    int32_t getMeasure() const { return mMeasure; }
    unsigned short getBeat() const { return mBeat; }
    unsigned short getTick() const { return mTick; }

    bool equals(DetailedBeatTime const& other) const { return mBeatTime == other.mBeatTime; }
    bool isWithinSameTick(DetailedBeatTime const& other) const {
        return mMeasure == other.mMeasure && mBeat == other.mBeat && mTick == other.mTick;
    }

    void incrementByTick(TimeSignature const& signature);
    void redistribute(TimeSignature const& signature);
    void offset(BeatTime delta, TimeSignature const& signature);

private:
    // Carries tick overflow into beats and beat overflow into measures; tickDelta is applied first, in
    // signed arithmetic, so that stepping back from tick 0 borrows from the beat.
    void normalise(TimeSignature const& signature, int64_t tickDelta);

    BeatTime mBeatTime = 0;
    int32_t mMeasure = 0;
    unsigned short mBeat = 0;
    unsigned short mTick = 0;
};

class Context;

// One tick that falls into the current chunk, as the transport lists them in the context.
class BeatTimeTick {
public:
    BeatTimeTick() = default;
    BeatTimeTick(SampleTime sampleTime, DetailedBeatTime const& position, float accent)
        : mBeatTime(position.getBeatTime()), mMeasure(position.getMeasure()), mBeat(position.getBeat()),
          mTick(position.getTick()), mSampleTime(sampleTime), mAccent(accent) {}

    BeatTime getBeatTime() const { return mBeatTime; }
    int32_t getMeasure() const { return mMeasure; }
    unsigned short getBeat() const { return mBeat; }
    unsigned short getTick() const { return mTick; }
    SampleTime getSampleTime() const { return mSampleTime; }
    float getAccent() const { return mAccent; }

    // The chunk position, ceil(sampleTime / 2^32) samples.
    time_fx1616 getTime() const { return time_fx1616(uint32_t(sampleTimeToChunkSample(mSampleTime)) << 8); }
    bool isMeasure() const { return mBeat == 0 && mTick == 0; }
    bool isHalf() const { return (mBeat & 1) == 0 && mTick == 0; }
    bool isQuarter() const { return mTick == 0; }
    bool isEight() const { return (mTick & 1) == 0; }
    bool isSixteenth() const { return true; }

    // The chunk sample as the low 24 bits of the rounded-up sample time, sign-extended.
    int32_t getChunkSample() const;
    BeatTime getBeatTimeSteady(Context const* context) const;

private:
    BeatTime mBeatTime = 0;
    int32_t mMeasure = 0;
    unsigned short mBeat = 0;
    unsigned short mTick = 0;
    SampleTime mSampleTime = 0;
    float mAccent = 0;
};

// Tempo in quarter notes per minute at the start of the segment; rate 0 for a constant tempo.
BeatTime secondsToBeatsInsideTempoRampSegment(double seconds, double tempo, double rate);
double beatsToSecondsInsideTempoRampSegment(BeatTime beats, double tempo, double rate);

} // namespace engine
