// A control value reached through an optional linear ramp, followed by a smoothing stage whose speed
// grows with the distance to the target and never falls below a minimum slope (value atoms, control to
// audio conversion). Audio thread only; no allocation.
#pragma once

#include <cstdint>

namespace engine {

class AudioBuffer;

class ParameterSmoother {
public:
    ParameterSmoother() = default;

    // k = exp(speedExponent - ln rate) / valueRange (1 for a range of 0); s = slopePerSecond * range / rate.
    void init(float rate, float speedExponent, float slopePerSecond, float valueRange);
    void setValueRange(float valueRange);
    // Smoothing off: the output follows the linear stage directly.
    void disable() { mSlopePerSecond = -1.0f; }
    bool isSmoothingEnabled() const { return mSlopePerSecond != -1.0f; }

    void setTarget(float t);
    void setTarget(float t, int steps);
    void jump(float v);
    void catchupToTarget() { mY = mX; }
    float getTarget() const { return mX; }
    float getOutput() const { return mY; }

    // Writes values[from, to); false (and the target everywhere) when already settled.
    bool process(float* values, unsigned from, unsigned to);
    // A settled smoother leaves the buffer compressed with the target.
    bool process(AudioBuffer& buffer, unsigned frames);
    // No ramp left and the output on the target.
    bool isSettled() const { return mRemaining == 0 && mY == mX; }

private:
    float step();
    void recompute();

    float mX = 0;
    float mY = 0;
    float mIncrement = 0;
    int32_t mRemaining = 0;
    float mK = 0;
    float mMinSlope = 0;
    float mRate = 0;
    float mSpeedExponent = 0;
    float mSlopePerSecond = 0; // -1: smoothing disabled
    float mValueRange = 0;
};

} // namespace engine
