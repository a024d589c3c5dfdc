// Delay structures owned by processors and atoms: a multichannel delay line of whole frames
// (latency compensation, delay atoms, stretch grains), a mono Schroeder allpass, and an allpass whose
// delay path holds a second allpass. Rings are powers of two long so that positions wrap by masking.
// Storage is allocated at construction (std::bad_alloc on failure) and never afterwards; audio thread.
// Delays longer than the ring are not supported.
#pragma once

#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/include/engine/vector/AlignedArrays.h"

#include <cstdint>

namespace engine {

class SampleDelay {
public:
    SampleDelay(unsigned maxDelay, unsigned channels);

    // d must not exceed the ring length (an assertion when assertions are on); stored either way.
    void setDelayTime(unsigned d);
    // The next `frames` output frames are silence; the input is still written.
    void setTimeToSilence(unsigned frames) { mSilence = frames; }
    // out = in delayed by the delay time (0 passes the input through).
    void process(AudioBuffer const& in, AudioBuffer& out, unsigned frames);

    // One value per step on channel 0, for code that runs a delay a sample (or a step) at a time:
    // returns the value written delayTime() steps earlier (0 before that many), then writes v.
    float pushAndRead(float v) {
        float* ring = mRing.data;
        float const old = ring[size_t((mWrite - mDelay) & (mLength - 1)) * mChannels];
        ring[size_t(mWrite) * mChannels] = v;
        mWrite = (mWrite + 1) & (mLength - 1);
        return mDelay == 0 ? v : old;
    }
    // As n calls of out[i] = pushAndRead(in[i]), i = 0 ... n - 1, in one call (in and out must not overlap).
    void pushAndRead(float const* in, float* out, unsigned n);
    // As n calls of pushAndRead(v) whose results nobody reads.
    void pushRepeated(float v, unsigned n) {
        float* ring = mRing.data;
        unsigned const mask = mLength - 1;
        unsigned const count = n < mLength ? n : mLength;
        for (unsigned i = 0; i < count; ++i)
            ring[size_t((mWrite + i) & mask) * mChannels] = v;
        mWrite = (mWrite + n) & mask;
    }
    // Channel 0 of the value written `age` steps before the latest one (0: the latest), not writing;
    // age must be below ringFrames().
    float readBack(unsigned age) const { return mRing.data[size_t((mWrite - 1 - age) & (mLength - 1)) * mChannels]; }

    unsigned ringFrames() const { return mLength; }
    unsigned delayTime() const { return mDelay; }
    unsigned channels() const { return mChannels; }

private:
    // Channel 0 of n ring steps from step `from` on (masked), or into them from `to` on.
    void copyFromRing(unsigned from, float* out, unsigned n) const;
    void copyToRing(float const* in, unsigned to, unsigned n);

    float_array mRing; // mLength x mChannels floats and 4 spare
    unsigned mLength;
    unsigned mDelay = 0;
    unsigned mWrite = 0;
    unsigned mChannels;
    unsigned mSilence = 0;
};

// (k + z^-D) / (1 + k z^-D) with a per-sample coefficient k.
class Allpass {
public:
    explicit Allpass(unsigned length);

    void setDelayTime(unsigned d, unsigned) { mDelay = d; }
    void reset();
    // Runs in groups of four samples (the last group may run past frames: audio buffers store whole
    // blocks); the four delayed values of a group are read before its new values are written, which
    // equals the sample-by-sample recurrence for delays of four and more.
    void process(AudioBuffer const& coefficient, AudioBuffer const& in, AudioBuffer& out, unsigned frames);

private:
    float_array mRing;
    unsigned mLength;
    unsigned mDelay = 0;
    unsigned mWrite = 0;
};

class NestedAllpass {
public:
    explicit NestedAllpass(unsigned length);

    void setDelayTime(unsigned outer, unsigned inner, unsigned) {
        mOuterDelay = outer;
        mInnerDelay = inner;
    }
    void reset();
    void process(AudioBufferReader& in, AudioBufferWriter& out, AudioBufferReader& outerCoefficient,
                 AudioBufferReader& innerCoefficient, unsigned frames);

private:
    float_array mOuter;
    float_array mInner;
    unsigned mLength;
    unsigned mOuterDelay = 0;
    unsigned mInnerDelay = 0;
    unsigned mWrite = 0;
};

} // namespace engine
