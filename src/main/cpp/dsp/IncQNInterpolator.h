// A value that moves by a fixed amount per quarter note of musical time. Audio thread.
#pragma once

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/TimeTypes.h"

namespace engine {

class IncQNInterpolator {
public:
    IncQNInterpolator() = default;

    void set(float value, float incPerQN) {
        mValue = value;
        mIncPerQN = incPerQN;
    }
    void set(IncQNInterpolator const& other) { *this = other; }
    float get() const { return mValue; }
    float getIncPerQN() const { return mIncPerQN; }
    void reset() { mValue = mIncPerQN = 0; }
    void stop() { mIncPerQN = 0; }
    bool isFlatAt(float v) const { return v == mValue && mIncPerQN == 0; }

    IncQNInterpolator operator+(IncQNInterpolator const& other) const {
        IncQNInterpolator r;
        r.set(mValue + other.mValue, mIncPerQN + other.mIncPerQN);
        return r;
    }
    IncQNInterpolator operator-(IncQNInterpolator const& other) const {
        IncQNInterpolator r;
        r.set(mValue - other.mValue, mIncPerQN - other.mIncPerQN);
        return r;
    }

    // The value after d of musical time (2^32 per quarter note), in double.
    float peekQN(BeatTime d) const { return float(double(mValue) + double(d) * (1.0 / 4294967296.0) * mIncPerQN); }
    void incQN(BeatTime d) { mValue = peekQN(d); }
    // Over the musical duration of the chunk's samples [from, to).
    void incRange(Context const* context, unsigned from, unsigned to) {
        incQN(context->getBeatTimeDurationForRange(time_fx1616(from << 8), time_fx1616(to << 8)));
    }

private:
    float mValue = 0;
    float mIncPerQN = 0;
};

} // namespace engine
