/*
 * Ramps a linear position between 0 and 1 and multiplies samples by a smooth curve of it.
 * setTarget chooses the direction, process or processVec advances the position frame by frame, and
 * skip advances it without audio. The position and signed increment persist between calls, so a
 * fade can span many blocks.
 */
#include "src/main/cpp/dsp/FadeComputer.h"

namespace engine {

namespace {

inline float clamp01(float v) {
    return v < 0 ? 0.0f : v > 1 ? 1.0f : v;
}

} // namespace

FadeComputer::FadeComputer(float sampleRate, float initial, float target)
    // 49.999996 is the single-precision value just below 50: a full fade takes 20 ms.
    : mSpeed(49.999996f / sampleRate), mTarget(target), mIncrement(0), mValue(initial) {
    mIncrement = initial < target ? mSpeed : initial > target ? -mSpeed : 0.0f;
}

FadeComputer& FadeComputer::operator=(FadeComputer const& other) {
    mTarget = other.mTarget;
    mIncrement = other.mIncrement;
    mValue = other.mValue;
    return *this;
}

float FadeComputer::calculateIncrement() const {
    return mTarget > mValue ? mSpeed : mTarget < mValue ? -mSpeed : 0.0f;
}

// A repeated target leaves a running fade alone. A new one starts from the current value, so the
// gain does not jump: reversing at 0.4 towards 0 takes 8 ms.
void FadeComputer::setTarget(float target) {
    if (target == mTarget)
        return;
    mTarget = target;
    mIncrement = calculateIncrement();
}

void FadeComputer::jump(float value) {
    mTarget = mValue = value;
    mIncrement = 0;
}

// The exact comparisons work because clamp01 stores exactly 0 or 1. The sign test tells an ending
// fade from one just starting at the same value, and clearing the increment makes the end reported
// once.
bool FadeComputer::finishIfAtEnd() {
    if ((mValue == 0 && mIncrement < 0) || (mValue == 1 && mIncrement > 0)) {
        mIncrement = 0;
        return true;
    }
    return false;
}

void FadeComputer::skip(int frames) {
    mValue = clamp01(mValue + float(frames) * mIncrement);
    finishIfAtEnd();
}

bool FadeComputer::process(float const* src, unsigned srcStride, float* dst, unsigned frames, unsigned channels) {
    for (unsigned n = 0; n < frames; ++n) {
        mValue = clamp01(mValue + mIncrement);
        float const g = (3 - 2 * mValue) * mValue * mValue;
        for (unsigned c = 0; c < channels; ++c)
            dst[c] = src[c] * g;
        src += srcStride;
        dst += channels;
    }
    return finishIfAtEnd();
}

bool FadeComputer::processVec(float const* src, unsigned srcStride, float* dst, unsigned frames, unsigned channels) {
    if (channels == 1 || channels == 2) {
        for (unsigned n = 0; n < frames; ++n) {
            mValue = clamp01(mValue + mIncrement);
            float const v = mValue;
            // Expands to the 3v^2 - 2v^3 used in process; v = 0.25 gives 0.15625.
            float const g = v * (2 * v - v * v) + v * v * (1 - v);
            for (unsigned c = 0; c < channels; ++c)
                dst[c] = src[c] * g;
            src += srcStride;
            dst += channels;
        }
    }
    return finishIfAtEnd();
}

} // namespace engine
