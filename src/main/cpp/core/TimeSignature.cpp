#include "src/main/cpp/core/TimeSignature.h"

#include "src/main/cpp/core/Context.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr double TWO_POW_32 = 4294967296.0;

// Half away from zero, as std::round does.
int32_t roundedLog2(double x) {
    return int32_t(std::round(std::log2(x)));
}

} // namespace

BeatTime TimeSignature::getTickStepSize() const {
    int32_t perQuarter = getTickRate() / 4;
    return perQuarter == 0 ? 0 : BEAT_TIME_ONE_QUARTER / perQuarter;
}

BeatTime TimeSignature::getBarLength() const {
    return (BeatTime(getNumerator()) << 34) / getDenominator();
}

// In whole BeatTime units: the bar of a signature with denominator up to 16 is an exact integer, and the
// remainder keeps the sign of t. (The fractional-part form in doubles loses the last unit, e.g. 4 quarters
// into 6/8 gave one unit short of a quarter.)
BeatTime TimeSignature::getStartOfMeasure(BeatTime t) const {
    BeatTime bar = getBarLength();
    return bar == 0 ? 0 : t % bar;
}

bool TimeSignature::isTimeSignatureValid(int32_t value) {
    if (value == INVALID_VALUE)
        return false;
    TimeSignature signature(value);
    int32_t exponent = signature.getDenominatorExponent();
    int32_t tickRate = signature.getTickRate();
    return isNumeratorValid(signature.getNumerator()) && exponent >= 1 && exponent <= 4 && isTickRateValid(tickRate) &&
           isTickRateMatchingDenominator(signature.getDenominator(), tickRate);
}

bool TimeSignature::isInPhase(TimeSignature const& other) const {
    if (mValue != other.mValue || mValue == INVALID_VALUE || !isValid() || !other.isValid())
        return false;
    double bar = (getNumerator() * 4.0 / getDenominator()) * TWO_POW_32;
    return std::fmod(double(mStartTime - other.mStartTime), bar) == 0.0;
}

int32_t TimeSignature::getTimeSignatureValue(int32_t sub1, int32_t sub2, int32_t sub3, int32_t sub4,
                                             int32_t denominator, int32_t tickRate) {
    // A sub-numerator above 63 does not fit its 6 bits: the excess moves on into the next ones, and what the
    // last cannot take goes back into earlier ones with room, so that the four still sum to the numerator.
    int32_t subs[4] = {sub1, sub2, sub3, sub4};
    int32_t excess = 0;
    for (int32_t& sub : subs) {
        if (excess > 0)
            sub = (sub < 0 ? 0 : sub) + excess;
        excess = sub > 63 ? sub - 63 : 0;
        if (excess > 0)
            sub = 63;
    }
    for (int i = 3; i >= 0 && excess > 0; --i) {
        int32_t const moved = subs[i] < 0 ? 0 : std::min(63 - subs[i], excess);
        subs[i] += moved;
        excess -= moved;
    }
    bool triplet = tickRate % 12 == 0;
    double ticks = triplet ? tickRate * 2.0 / 3.0 : double(tickRate);
    uint32_t value = ((uint32_t(subs[0]) & 63) << 26) | ((uint32_t(subs[1]) & 63) << 20) |
                     ((uint32_t(subs[2]) & 63) << 14) | ((uint32_t(subs[3]) & 63) << 8) |
                     ((uint32_t(roundedLog2(denominator)) & 15) << 4) | (triplet ? 8u : 0u) |
                     (uint32_t(roundedLog2(ticks)) & 7);
    return int32_t(value);
}

int32_t TimeSignature::getTimeSignatureValue(int32_t numerator, int32_t denominator, int32_t tickRate) {
    return getTimeSignatureValue(numerator < 0 ? 0 : numerator, 0, 0, 0, denominator, tickRate);
}

TimeSignature const& TimeSignature::getInvalidTimeSignature() {
    static TimeSignature const invalid(INVALID_VALUE, 0, 0, 0, false);
    return invalid;
}

void DetailedBeatTime::normalise(TimeSignature const& signature, int64_t tickDelta) {
    auto floorDiv = [](int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    int64_t perBeat = signature.getTicksPerBeatStep();
    int64_t numerator = signature.getNumerator();
    int64_t tick = int64_t(mTick) + tickDelta;
    int64_t beat = mBeat;
    int64_t measure = mMeasure;
    // A signature without whole ticks per beat (or without beats) cannot carry; leaving the fields
    // alone beats looping for ever.
    if (perBeat > 0) {
        int64_t carry = floorDiv(tick, perBeat);
        beat += carry;
        tick -= carry * perBeat;
    }
    if (numerator > 0) {
        int64_t carry = floorDiv(beat, numerator);
        measure += carry;
        beat -= carry * numerator;
    }
    mTick = static_cast<unsigned short>(tick);
    mBeat = static_cast<unsigned short>(beat);
    mMeasure = static_cast<int32_t>(measure);
}

void DetailedBeatTime::incrementByTick(TimeSignature const& signature) {
    normalise(signature, 1);
    mBeatTime += signature.getTickStepSize();
}

void DetailedBeatTime::redistribute(TimeSignature const& signature) {
    normalise(signature, 0);
}

void DetailedBeatTime::offset(BeatTime delta, TimeSignature const& signature) {
    normalise(signature, (delta * (signature.getTickRate() / 4)) >> 32);
    mBeatTime += delta;
}

int32_t BeatTimeTick::getChunkSample() const {
    uint32_t low = uint32_t(sampleTimeToChunkSample(mSampleTime)) & 0xFFFFFFu;
    return int32_t(low << 8) >> 8;
}

BeatTime BeatTimeTick::getBeatTimeSteady(Context const* context) const {
    int32_t s = getChunkSample();
    return context->getBeatTimeSteadyAt(s) + mBeatTime - context->getBeatTimeAt(s);
}

BeatTime secondsToBeatsInsideTempoRampSegment(double seconds, double tempo, double rate) {
    double b = tempo / 60.0;
    double quarters;
    if (rate == 0) {
        quarters = seconds * b;
    } else {
        double c = rate / 60.0;
        quarters = (std::exp(seconds * c) - 1.0) * b / c;
    }
    return BeatTime(quarters * TWO_POW_32);
}

double beatsToSecondsInsideTempoRampSegment(BeatTime beats, double tempo, double rate) {
    double q = double(beats) / TWO_POW_32;
    double b = tempo / 60.0;
    if (rate == 0)
        return q / b;
    double c = rate / 60.0;
    return (std::log(q * c + b) - std::log(b)) / c;
}

} // namespace engine
