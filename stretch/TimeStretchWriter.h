// The output side of every stretch worker: places stereo frames into the engine's interleaved output ring
// with the voice's gain (applied cubed), level (clamped to 0...1) and pan (-1 left ... +1 right), each a
// value with its slope per quarter note that moves by the beat time of every frame. Neutral settings copy
// the samples bit for bit.
//
// Threads: built on the stack of a stretch task for one range; no locks, no allocation.
#pragma once

#include "src/main/cpp/core/TimeTypes.h"
#include "src/main/cpp/dsp/IncQNInterpolator.h"

#include <cstdint>

namespace mvr::core {

class TimeStretchWriter {
public:
    // ringSize: floats, a power of two; writeIndex: the float index of the next left sample.
    // plain: no other thread reads the ring while this writer lives (a task run at once on the engine's
    // own thread), so neutral settings store with plain (vectorised) stores; otherwise every float is a
    // relaxed atomic store.
    TimeStretchWriter(float* ring, int ringSize, int writeIndex, engine::BeatTime beatTimePerFrame,
                      engine::IncQNInterpolator const& gain, engine::IncQNInterpolator const& level,
                      engine::IncQNInterpolator const& pan, bool plain = false);

    void write(int count, float const* left, float const* right);
    void writeZero(int count);

    int getWriteIndex() const { return mWriteIndex; }
    engine::IncQNInterpolator const& getGain() const { return mGain; }
    engine::IncQNInterpolator const& getLevel() const { return mLevel; }
    engine::IncQNInterpolator const& getPan() const { return mPan; }

private:
    int32_t mRingSize;
    int32_t mWriteIndex;
    float* mRing;
    engine::IncQNInterpolator mGain;
    engine::IncQNInterpolator mLevel;
    engine::IncQNInterpolator mPan;
    engine::BeatTime mBeatTimePerFrame;
    bool mPlain;
};

} // namespace mvr::core
