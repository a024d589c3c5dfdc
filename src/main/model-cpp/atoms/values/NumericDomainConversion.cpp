#include "src/main/model-cpp/atoms/values/NumericDomainConversion.h"

#include "src/main/cpp/dsp/AudioBuffer.h"

#include <cmath>

namespace mvr::core {

namespace {

// The constants are single-precision values on purpose: both forms work in single precision, and the
// scalar form must give what the buffer form gives.
constexpr double TWELVE_OVER_LN2 = double(17.31234f);
constexpr double LN_THOUSANDTH = -6.907755374908447; // ln(0.001): a 60 dB decay
constexpr double ONE_TWELFTH = 0.0833333358168602;
constexpr double ONE_440TH = 0.0022727272007614374;

double toLinear(NumericDomainEnum from, double x, double parameter) {
    switch (from) {
    case NumericDomainEnum::LINEAR:
        return x;
    case NumericDomainEnum::DECIBEL:
        return std::pow(10.0f, float(x * 0.05));
    case NumericDomainEnum::PITCH:
        return 440.0 * std::exp2(float((x - 69.0) * ONE_TWELFTH));
    case NumericDomainEnum::LOG10:
        return std::pow(10.0f, float(x));
    case NumericDomainEnum::RECIPROCAL:
        return 1.0 / x;
    case NumericDomainEnum::CUBE_ROOT:
        return x * x * x;
    case NumericDomainEnum::PITCH_RELATIVE:
        return std::exp2(float(x * ONE_TWELFTH));
    case NumericDomainEnum::LOG:
        return std::exp(float(x));
    case NumericDomainEnum::DAMP_COEFFICIENT_60:
        return LN_THOUSANDTH / (double(std::log(float(x))) * parameter);
    }
    return x;
}

double fromLinear(NumericDomainEnum to, double x, double parameter) {
    switch (to) {
    case NumericDomainEnum::LINEAR:
        return x;
    case NumericDomainEnum::DECIBEL:
        return 20.0 * double(std::log10(float(x)));
    case NumericDomainEnum::PITCH:
        return 69.0 + TWELVE_OVER_LN2 * double(std::log(float(x * ONE_440TH)));
    case NumericDomainEnum::LOG10:
        return std::log10(float(x));
    case NumericDomainEnum::RECIPROCAL:
        return 1.0 / x;
    case NumericDomainEnum::CUBE_ROOT:
        return std::cbrt(float(x));
    case NumericDomainEnum::PITCH_RELATIVE:
        return TWELVE_OVER_LN2 * double(std::log(float(x)));
    case NumericDomainEnum::LOG:
        return std::log(float(x));
    case NumericDomainEnum::DAMP_COEFFICIENT_60:
        return std::exp(float(LN_THOUSANDTH / (x * parameter)));
    }
    return x;
}

// --- buffer form, audio thread ---

constexpr engine::fpu_precision FULL = engine::FPU_PRECISION_24_BITS;
constexpr float DB_TO_LN = 0.115129255f;       // ln(10) / 20
constexpr float SEMITONE_TO_LN = 0.057762265f; // ln(2) / 12
constexpr float PITCH_OFFSET_LN = 2.1011784f;  // ln(440) - 69 ln(2) / 12
constexpr float LN10 = 2.3025851f;
constexpr float LN_TO_SEMITONE = 17.31234f; // 12 / ln(2)
constexpr float PITCH_OFFSET = 36.37632f;   // 12 / ln(2) * ln(440) - 69
constexpr float LN_THOUSANDTH_F = -6.9077554f;
constexpr float SILENCE_FLOOR = 1e-15f; // -300 dB

// numerator / v for every value the buffer holds in its form (the pattern of a compressed buffer, or
// the frames rounded up to whole blocks of 8). The buffer operations have only the processor's
// reciprocal estimate, which is good to 12 bits; the conversion divides exactly, as the scalar form does.
void divideInto(engine::AudioBuffer& buffer, float numerator, uint32_t frames) {
    uint32_t const count =
        buffer.isCompressed() ? engine::AudioBuffer::PATTERN_SLOTS : (frames * buffer.getChannels() + 7) & ~7u;
    float* values = buffer.data();
    for (uint32_t i = 0; i < count; ++i)
        values[i] = numerator / values[i];
}

void toLinear(NumericDomainEnum from, engine::AudioBuffer& b, uint32_t frames, float parameter) {
    switch (from) {
    case NumericDomainEnum::LINEAR:
        return;
    case NumericDomainEnum::DECIBEL:
        b.mul(DB_TO_LN, frames);
        b.exp(FULL, frames);
        return;
    case NumericDomainEnum::PITCH:
        b.MultiplyThenAdd(SEMITONE_TO_LN, PITCH_OFFSET_LN, frames);
        b.exp(FULL, frames);
        return;
    case NumericDomainEnum::LOG10:
        b.mul(LN10, frames);
        b.exp(FULL, frames);
        return;
    case NumericDomainEnum::RECIPROCAL:
        divideInto(b, 1.0f, frames);
        return;
    case NumericDomainEnum::CUBE_ROOT:
        b.powerOf(3, frames);
        return;
    case NumericDomainEnum::PITCH_RELATIVE:
        b.mul(SEMITONE_TO_LN, frames);
        b.exp(FULL, frames);
        return;
    case NumericDomainEnum::LOG:
        b.exp(FULL, frames);
        return;
    case NumericDomainEnum::DAMP_COEFFICIENT_60:
        // ln(0.001) / (ln(x) * rate): the same quotient as the scalar form.
        b.log(FULL, frames);
        if (parameter != 1.0f)
            b.mul(parameter, frames);
        divideInto(b, LN_THOUSANDTH_F, frames);
        return;
    }
}

void fromLinear(NumericDomainEnum to, engine::AudioBuffer& b, uint32_t frames, float parameter) {
    switch (to) {
    case NumericDomainEnum::LINEAR:
        return;
    case NumericDomainEnum::DECIBEL:
        b.max(SILENCE_FLOOR, frames);
        b.log10(FULL, frames);
        b.mul(20.0f, frames);
        return;
    case NumericDomainEnum::PITCH:
        b.log(FULL, frames);
        b.MultiplyThenAdd(LN_TO_SEMITONE, -PITCH_OFFSET, frames);
        return;
    case NumericDomainEnum::LOG10:
        b.log10(FULL, frames);
        return;
    case NumericDomainEnum::RECIPROCAL:
        divideInto(b, 1.0f, frames);
        return;
    case NumericDomainEnum::CUBE_ROOT:
        b.cubicRootTo(b, frames);
        return;
    case NumericDomainEnum::PITCH_RELATIVE:
        b.log(FULL, frames);
        b.mul(LN_TO_SEMITONE, frames);
        return;
    case NumericDomainEnum::LOG:
        b.log(FULL, frames);
        return;
    case NumericDomainEnum::DAMP_COEFFICIENT_60:
        // e ^ (ln(0.001) / (x * rate)).
        if (parameter != 1.0f)
            b.mul(parameter, frames);
        divideInto(b, LN_THOUSANDTH_F, frames);
        b.exp(FULL, frames);
        return;
    }
}

} // namespace

double convertNumericDomain(NumericDomainEnum from, NumericDomainEnum to, double value, double parameter) {
    if (from == to)
        return value;
    return fromLinear(to, toLinear(from, value, parameter), parameter);
}

// Audio thread.
void convertNumericDomain(NumericDomainEnum from, NumericDomainEnum to, engine::AudioBuffer& out,
                          engine::AudioBuffer const& in, int frames, float parameter) {
    if (frames <= 0)
        return;
    auto const count = uint32_t(frames);
    // Both steps work in the output; a separate input is copied there first, so it is read whatever the
    // conversion.
    if (&out != &in)
        out.copyTo(in, count);
    if (from == to)
        return;
    toLinear(from, out, count, parameter);
    fromLinear(to, out, count, parameter);
}

} // namespace mvr::core
