/*
 * Delays samples by whole steps, either plainly or inside all-pass recurrences. New values go in
 * at mWrite, delayed ones are read a set distance behind it, and the position wraps by masking, so
 * the rings and mWrite carry the history from one call to the next. In SampleDelay, process
 * handles whole interleaved frames while pushAndRead touches channel 0 only, yet both advance the
 * same mWrite. The all-passes also feed delayed values back into what they store; their delays
 * start at 0, so setDelayTime has to come before process.
 */
#include "src/main/cpp/dsp/Delay.h"

#include "base/core/Assert.h"

#include <cstring>

namespace engine {

namespace {

// Doubles from minimum, which must itself be a power of two: (100, 8) gives 128 and (5, 8) gives
// 8. n must not exceed 2^31, the largest power an unsigned of 32 bits holds.
unsigned powerOfTwoAtLeast(unsigned n, unsigned minimum) {
    unsigned length = minimum;
    while (length < n)
        length <<= 1;
    return length;
}

} // namespace

// --- SampleDelay ---

SampleDelay::SampleDelay(unsigned maxDelay, unsigned channels)
    : mRing(powerOfTwoAtLeast(maxDelay, 8) * channels + 4), mLength(powerOfTwoAtLeast(maxDelay, 8)),
      mChannels(channels) {
    // Until the first input has travelled the whole delay, reads return these zeros.
    mRing.zero();
}

void SampleDelay::setDelayTime(unsigned d) {
    mDelay = d; // stored even when the assertion below fails (and throws or is ignored)
    QUENDA_ASSERT_IMPL(d <= mLength, "time <= _cbufLen", "");
}

// With a delay of 3 and n = 5, out[0..2] come from the ring and out[3..4] are in[0..1].
void SampleDelay::pushAndRead(float const* in, float* out, unsigned n) {
    if (mDelay == 0) {
        std::memcpy(out, in, size_t(n) * sizeof(float));
    } else {
        // Step i reads what step i - delay wrote: this call's input once i reaches the delay, before that the
        // ring, where no earlier step of this call has written yet (the delay never exceeds the ring).
        unsigned const fromRing = n < mDelay ? n : mDelay;
        // The ring is read before copyToRing runs, because the new samples may land on the slots
        // being read: at a delay equal to the ring length, both ranges start at mWrite. The
        // unsigned difference may wrap below 0, which the mask corrects.
        copyFromRing(mWrite - mDelay, out, fromRing);
        if (n > fromRing)
            std::memcpy(out + fromRing, in, size_t(n - fromRing) * sizeof(float));
    }
    copyToRing(in, mWrite, n);
    mWrite = (mWrite + n) & (mLength - 1);
}

// With several channels the samples of channel 0 lie mChannels floats apart, so they are copied
// one by one. With one channel, from = 6, n = 5 and a ring of 8 copy 2 floats and then 3.
void SampleDelay::copyFromRing(unsigned from, float* out, unsigned n) const {
    unsigned const mask = mLength - 1;
    if (mChannels != 1) {
        for (unsigned i = 0; i < n; ++i)
            out[i] = mRing.data[size_t((from + i) & mask) * mChannels];
        return;
    }
    for (unsigned i = 0; i < n;) { // at most two runs: up to the ring's end, then from its start
        unsigned const at = (from + i) & mask;
        unsigned const run = n - i < mLength - at ? n - i : mLength - at;
        std::memcpy(out + i, mRing.data + at, size_t(run) * sizeof(float));
        i += run;
    }
}

void SampleDelay::copyToRing(float const* in, unsigned to, unsigned n) {
    unsigned const mask = mLength - 1;
    // When n exceeds the ring, later samples overwrite earlier ones and the last mLength remain.
    if (mChannels != 1 || n > mLength) {
        for (unsigned i = 0; i < n; ++i)
            mRing.data[size_t((to + i) & mask) * mChannels] = in[i];
        return;
    }
    for (unsigned i = 0; i < n;) {
        unsigned const at = (to + i) & mask;
        unsigned const run = n - i < mLength - at ? n - i : mLength - at;
        std::memcpy(mRing.data + at, in + i, size_t(run) * sizeof(float));
        i += run;
    }
}

void SampleDelay::process(AudioBuffer const& in, AudioBuffer& out, unsigned frames) {
    // The stride is the number of floats per input frame; 0 makes every frame read the same
    // values.
    unsigned const stride = unsigned(in.state);
    unsigned const channels = mChannels;
    unsigned const mask = mLength - 1;
    // A compressed input is read from its pattern, which a write into out could overwrite when both are
    // the same buffer: keep a copy.
    float pattern[AudioBuffer::PATTERN_SLOTS];
    float const* src = in.data();
    if (stride == 0) {
        for (unsigned i = 0; i < AudioBuffer::PATTERN_SLOTS; ++i)
            pattern[i] = src[i];
        src = pattern;
    }
    out.afterWrite(false);
    float* dst = out.data();
    float* ring = mRing.data;
    for (unsigned n = 0; n < frames; ++n) {
        float const* x = src + size_t(n) * stride;
        float* y = dst + size_t(n) * channels;
        float* slot = ring + size_t(mWrite) * channels;
        if (mSilence > 0) {
            for (unsigned c = 0; c < channels; ++c) {
                y[c] = 0.0f;
                slot[c] = x[c];
            }
            // The count is kept per frame, so silence can end inside a block or last over several
            // calls.
            --mSilence;
        } else if (mDelay == 0) {
            for (unsigned c = 0; c < channels; ++c) {
                float const v = x[c];
                slot[c] = v;
                y[c] = v;
            }
        } else {
            // The mask applies to the frame index, before scaling by channels. At a delay of
            // mLength this is the slot about to be written, so the old value is read before the
            // new one is stored.
            float const* delayed = ring + size_t((mWrite - mDelay) & mask) * channels;
            for (unsigned c = 0; c < channels; ++c) {
                float const v = x[c];
                y[c] = delayed[c];
                slot[c] = v;
            }
        }
        mWrite = (mWrite + 1) & mask;
    }
}

// --- Allpass ---

Allpass::Allpass(unsigned length) : mRing(powerOfTwoAtLeast(length, 1) + 4), mLength(powerOfTwoAtLeast(length, 1)) {
    mRing.zero();
}

// mWrite and the delay stay as they are; in a ring of zeros the starting position makes no
// difference.
void Allpass::reset() {
    mRing.zero();
}

void Allpass::process(AudioBuffer const& coefficient, AudioBuffer const& in, AudioBuffer& out, unsigned frames) {
    unsigned const kStride = coefficient.state == 0 ? 0 : 1;
    unsigned const xStride = in.state == 0 ? 0 : 1;
    // The first values are copied before out is written, so a constant input or coefficient keeps
    // its value even if it shares storage with out.
    float const kConstant = coefficient.data()[0];
    float const xConstant = in.data()[0];
    float const* k = kStride ? coefficient.data() : &kConstant;
    float const* x = xStride ? in.data() : &xConstant;
    out.afterWrite(false);
    float* y = out.data();
    float* ring = mRing.data;
    unsigned const mask = mLength - 1;
    unsigned const groups = (frames + 3) / 4;
    for (unsigned g = 0; g < groups; ++g) {
        float delayed[4];
        for (unsigned i = 0; i < 4; ++i)
            delayed[i] = ring[(mWrite + 4 * g + i - mDelay) & mask];
        for (unsigned i = 0; i < 4; ++i) {
            unsigned const n = 4 * g + i;
            float const kn = k[n * kStride];
            // v is the fed-back value that enters the ring. With k = 0.5 and an impulse of 1, v =
            // 1 and y = 0.5; one delay later v = -0.5 and y = 0.75. The echoes die away only while
            // k stays between -1 and 1.
            float const v = x[n * xStride] - kn * delayed[i];
            y[n] = kn * v + delayed[i];
            ring[(mWrite + n) & mask] = v;
        }
    }
    // Advances by frames, not by the rounded-up groups: after 6 frames the last group has written
    // 8 slots, and the next call starts on the seventh.
    mWrite = (mWrite + frames) & mask;
}

// --- NestedAllpass ---

NestedAllpass::NestedAllpass(unsigned length)
    : mOuter(powerOfTwoAtLeast(length, 1) + 4), mInner(powerOfTwoAtLeast(length, 1) + 4),
      mLength(powerOfTwoAtLeast(length, 1)) {
    reset();
}

void NestedAllpass::reset() {
    mOuter.zero();
    mInner.zero();
}

// The signal xn - a * d feeds the inner all-pass, whose output b * v + e is what the outer ring
// stores. Both rings share mWrite and the mask and differ only in their delays.
void NestedAllpass::process(AudioBufferReader& in, AudioBufferWriter& out, AudioBufferReader& outerCoefficient,
                            AudioBufferReader& innerCoefficient, unsigned frames) {
    unsigned const xStride = in.buffer->state == 0 ? 0 : 1;
    unsigned const k1Stride = outerCoefficient.buffer->state == 0 ? 0 : 1;
    unsigned const k2Stride = innerCoefficient.buffer->state == 0 ? 0 : 1;
    float const xConstant = in.data[0], k1Constant = outerCoefficient.data[0], k2Constant = innerCoefficient.data[0];
    float const* x = xStride ? in.data : &xConstant;
    float const* k1 = k1Stride ? outerCoefficient.data : &k1Constant;
    float const* k2 = k2Stride ? innerCoefficient.data : &k2Constant;
    out.buffer->afterWrite(false);
    float* y = out.data;
    float* outer = mOuter.data;
    float* inner = mInner.data;
    unsigned const mask = mLength - 1;
    unsigned const groups = (frames + 3) / 4;
    for (unsigned g = 0; g < groups; ++g) {
        float d[4], e[4];
        // All eight delayed values are read before the group writes, so both delays must be at
        // least 4; with a delay of 2, the third sample would need a value this group has not
        // stored yet.
        for (unsigned i = 0; i < 4; ++i) {
            d[i] = outer[(mWrite + 4 * g + i - mOuterDelay) & mask];
            e[i] = inner[(mWrite + 4 * g + i - mInnerDelay) & mask];
        }
        for (unsigned i = 0; i < 4; ++i) {
            unsigned const n = 4 * g + i;
            float const a = k1[n * k1Stride], b = k2[n * k2Stride];
            float const xn = x[n * xStride];
            // The output needs only the outer delayed value. With a = b = 0.5 and an impulse into
            // empty rings, y = 0.5, the inner ring stores 1 and the outer ring 0.5.
            y[n] = a * (xn - a * d[i]) + d[i];
            float const v = xn - a * d[i] - b * e[i];
            outer[(mWrite + n) & mask] = b * v + e[i];
            inner[(mWrite + n) & mask] = v;
        }
    }
    mWrite = (mWrite + frames) & mask;
}

} // namespace engine
