#include "src/main/cpp/dsp/ParameterSmoother.h"

#include "src/main/cpp/dsp/AudioBuffer.h"

#include <cmath>

namespace engine {

void ParameterSmoother::init(float rate, float speedExponent, float slopePerSecond, float valueRange) {
    mRate = rate;
    mSpeedExponent = speedExponent;
    mSlopePerSecond = slopePerSecond;
    mValueRange = valueRange;
    recompute();
}

void ParameterSmoother::setValueRange(float valueRange) {
    mValueRange = valueRange;
    recompute();
}

void ParameterSmoother::recompute() {
    mK = mValueRange == 0 ? 1.0f : std::exp(mSpeedExponent - std::log(mRate)) / mValueRange;
    mMinSlope = mSlopePerSecond * mValueRange / mRate;
}

void ParameterSmoother::setTarget(float t) {
    mX = t;
    mIncrement = 0;
    mRemaining = 0;
}

void ParameterSmoother::setTarget(float t, int steps) {
    mRemaining = steps;
    if (steps < 1) {
        mRemaining = 0;
        mX = t;
        mIncrement = 0;
    } else {
        mIncrement = (t - mX) / float(steps);
    }
}

void ParameterSmoother::jump(float v) {
    mX = mY = v;
    mIncrement = 0;
    mRemaining = 0;
}

float ParameterSmoother::step() {
    if (mRemaining > 0) {
        --mRemaining;
        mX += mIncrement;
    }
    if (!isSmoothingEnabled()) {
        mY = mX;
        return mY;
    }
    // The step's share of the distance never passes 1, so that the output never overshoots its target:
    // without a range (k = 1) a distance beyond 1 would otherwise swing ever further and end in NaN (a
    // tempo atom, whose value type holds no range, set from 120 to 80). Within a range the share stays far
    // below 1 (e^7 / rate at most).
    float const c = std::fmin(std::fabs(mX - mY) * mK, 1.0f);
    float const delta = mX * c + mY * (1 - c) - mY;
    if (std::fabs(delta) <= mMinSlope) {
        float const low = mY - mMinSlope, high = mY + mMinSlope;
        mY = mX < low ? low : mX > high ? high : mX;
    } else {
        mY += delta;
    }
    return mY;
}

bool ParameterSmoother::process(float* values, unsigned from, unsigned to) {
    if (isSettled()) {
        for (unsigned i = from; i < to; ++i)
            values[i] = mX;
        return false;
    }
    for (unsigned i = from; i < to; ++i)
        values[i] = step();
    return true;
}

bool ParameterSmoother::process(AudioBuffer& buffer, unsigned frames) {
    if (isSettled()) {
        float* pattern = buffer.data();
        for (unsigned i = 0; i < AudioBuffer::PATTERN_SLOTS; ++i)
            pattern[i] = mX;
        buffer.afterWrite(true);
        return false;
    }
    buffer.afterWrite(false);
    return process(buffer.data(), 0, frames);
}

} // namespace engine
