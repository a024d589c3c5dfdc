// A running mean over the last N values pushed, kept as a delay ring and a running sum: each push
// reads the value pushed N pushes earlier (0 before that many), writes the new one and moves the sum by
// their difference. Allocated at construction; push() allocates nothing. One thread at a time.
#pragma once

#include "src/main/cpp/dsp/Delay.h"

namespace analysis {

class Averager {
public:
    // capacity: the ring's length, at least the averaging length.
    Averager(unsigned capacity, unsigned length);

    float push(float value) {
        float const old = mRing.pushAndRead(value);
        mSum = (mSum + value) - old;
        return mSum * mScale;
    }
    float sum() const { return mSum; }

private:
    engine::SampleDelay mRing;
    float mSum = 0.0f;
    float mScale;
};

} // namespace analysis
