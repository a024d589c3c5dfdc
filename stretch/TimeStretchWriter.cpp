/*
 * Turns a worker's separate left and right samples into interleaved floats in a ring, applying the
 * voice's gain, level and pan on the way. With neutral settings write copies whole spans;
 * otherwise it computes both channel factors for every frame. The write index and the three ramps
 * carry over from call to call, so the calls must come in output order.
 */
#include "stretch/TimeStretchWriter.h"

#include <algorithm>
#include <atomic>

namespace mvr::core {

namespace {

// The engine's audio thread reads the ring while a task writes its block's span of it.
inline void store(float* ring, int32_t index, float value) {
    // Relaxed order keeps each float whole but orders nothing between floats; a reader learns that
    // a span is finished by other means.
    std::atomic_ref<float>(ring[index]).store(value, std::memory_order_relaxed);
}

} // namespace

// The ramps are copies: the caller's own interpolators stay as they were, and the advanced values
// come back through the getters.
TimeStretchWriter::TimeStretchWriter(float* ring, int ringSize, int writeIndex, engine::BeatTime beatTimePerFrame,
                                     engine::IncQNInterpolator const& gain, engine::IncQNInterpolator const& level,
                                     engine::IncQNInterpolator const& pan, bool plain)
    : mRingSize(ringSize), mWriteIndex(writeIndex), mRing(ring), mGain(gain), mLevel(level), mPan(pan),
      mBeatTimePerFrame(beatTimePerFrame), mPlain(plain) {}

void TimeStretchWriter::write(int count, float const* left, float const* right) {
    if (count <= 0)
        return;
    int32_t const mask = mRingSize - 1;
    bool const unityGain = mGain.isFlatAt(1.0f);
    if (unityGain && mLevel.isFlatAt(1.0f) && mPan.isFlatAt(0.0f)) {
        // Frame by frame into the ring, in spans that do not wrap.
        int32_t index = mWriteIndex & mask;
        for (int i = 0; i < count;) {
            // From an odd index the last pair straddles the ring's end, its right sample landing
            // at index 0. Steps of two keep the index odd, so the whole call goes this way.
            if ((index & 1) != 0) {
                store(mRing, index, left[i]);
                store(mRing, (index + 1) & mask, right[i]);
                index = (index + 2) & mask;
                ++i;
                continue;
            }
            // With 16384 floats, index 16380 and 64 frames, the first span holds 2 frames and the
            // next 62 from index 0.
            int const n = std::min(count - i, (mRingSize - index) / 2);
            float* span = mRing + index;
            if (mPlain) {
                float const* __restrict l = left + i;
                float const* __restrict r = right + i;
                float* __restrict out = span;
                for (int k = 0; k < n; ++k) {
                    out[2 * k] = l[k];
                    out[2 * k + 1] = r[k];
                }
            } else {
                for (int k = 0; k < n; ++k) {
                    store(span, 2 * k, left[i + k]);
                    store(span, 2 * k + 1, right[i + k]);
                }
            }
            i += n;
            index = (index + 2 * n) & mask;
        }
        mWriteIndex = index;
        return;
    }
    // Beat time counts 2^32 per quarter note: 2^26 per frame is 1/64 quarter, so a slope of 2 adds
    // 0.03125 per frame.
    double const q = double(mBeatTimePerFrame) * (1.0 / 4294967296.0);
    float gain = mGain.get(), level = mLevel.get(), pan = mPan.get();
    float const gainSlope = mGain.getIncPerQN(), levelSlope = mLevel.getIncPerQN(), panSlope = mPan.getIncPerQN();
    for (int i = 0; i < count; ++i) {
        // Only the factor is clamped; the level itself runs on beyond the range.
        float factor = std::clamp(level, 0.0f, 1.0f);
        if (!unityGain)
            factor *= gain * gain * gain;
        float leftFactor = factor, rightFactor = factor;
        // At the centre the curve gives about 1.00016, so a resting pan of 0 skips it.
        if (pan != 0.0f || panSlope != 0.0f) {
            float const l = 1.0f - pan, r = 1.0f + pan;
            leftFactor = factor * l * (1.1805121f - 0.180356f * l);
            rightFactor = factor * r * (1.1805121f - 0.180356f * r);
        }
        store(mRing, mWriteIndex & mask, leftFactor * left[i]);
        store(mRing, (mWriteIndex + 1) & mask, rightFactor * right[i]);
        mWriteIndex += 2;
        gain = float(double(gain) + double(gainSlope) * q);
        level = float(double(level) + double(levelSlope) * q);
        pan = float(double(pan) + double(panSlope) * q);
    }
    mWriteIndex &= mask;
    // The next call resumes the ramps here.
    mGain.set(gain, gainSlope);
    mLevel.set(level, levelSlope);
    mPan.set(pan, panSlope);
}

// Gain, level and pan do not advance over these frames.
void TimeStretchWriter::writeZero(int count) {
    if (count <= 0)
        return;
    int32_t const mask = mRingSize - 1;
    for (int i = 0; i < count; ++i) {
        store(mRing, mWriteIndex & mask, 0.0f);
        store(mRing, (mWriteIndex + 1) & mask, 0.0f);
        mWriteIndex += 2;
    }
    mWriteIndex &= mask;
}

} // namespace mvr::core
