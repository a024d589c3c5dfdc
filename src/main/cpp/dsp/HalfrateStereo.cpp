/*
 * Filters a stereo block in three passes: the interleaved frames are spread into four-lane vectors
 * in mWork, the allpass sections run over that array in place, and the branch lanes are recombined
 * into output frames. The three block methods differ in how they fill mWork and which lanes they
 * pair. They share the section histories and the last branch-B output, so consecutive blocks of
 * one stream join up; reset() clears both before an unrelated signal. The buffer methods wrap them
 * and handle compressed input apart.
 */
#include "src/main/cpp/dsp/HalfrateStereo.h"

#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/dsp/HalfbandCoefficients.h"
#include "src/main/cpp/dsp/SharedConstants.h"

#include <cstdlib>
#include <cstring>
#include <emmintrin.h>
#include <new>

namespace engine {

HalfrateStereo::HalfrateStereo(unsigned order, bool steep, unsigned maxFrames)
    : mOrder(halfband::sectionCount(order)), mSteep(steep), mMaxFrames(maxFrames) {
    loadCoefficients();
    void* block = nullptr;
    // Rounded up to a multiple of the 32-byte alignment: 3 frames take 48 bytes and get 64. A size
    // of 0 still requests 32 bytes below.
    size_t const bytes = (size_t(maxFrames) * sizeof(Lanes) + 31) / 32 * 32;
    if (posix_memalign(&block, 32, bytes == 0 ? 32 : bytes) != 0 || block == nullptr)
        throw std::bad_alloc();
    mWork = static_cast<Lanes*>(block);
    reset();
}

HalfrateStereo::~HalfrateStereo() {
    std::free(mWork);
}

void HalfrateStereo::loadCoefficients() {
    setCoefficients(halfband::branchA(mOrder, mSteep), halfband::branchB(mOrder, mSteep));
}

// Reads mOrder entries from each array. The section histories stay as they are, so a change in
// mid-stream carries on from the old state.
void HalfrateStereo::setCoefficients(float const* a, float const* b) {
    for (unsigned i = 0; i < mOrder; ++i) {
        float* c = mCoefficients[i].v;
        c[0] = c[2] = a[i];
        c[1] = c[3] = b[i];
    }
}

void HalfrateStereo::reset() {
    for (unsigned i = 0; i < mOrder; ++i)
        mState[i] = SectionState{};
    mPreviousB = Lanes{};
}

void HalfrateStereo::runSections(unsigned count) {
    // The sections form a chain: each overwrites mWork with its output, which the next one reads
    // as input. Its history stays in registers for the whole block and is stored back after the
    // inner loop.
    for (unsigned s = 0; s < mOrder; ++s) {
        __m128 const a = _mm_load_ps(mCoefficients[s].v);
        __m128 x1 = _mm_load_ps(mState[s].x1.v), x2 = _mm_load_ps(mState[s].x2.v);
        __m128 y1 = _mm_load_ps(mState[s].y1.v), y2 = _mm_load_ps(mState[s].y2.v);
        for (unsigned n = 0; n < count; ++n) {
            __m128 const x = _mm_load_ps(mWork[n].v);
            // y[n] = a (x[n] - y[n-2]) + x[n-2]
            __m128 const y = _mm_add_ps(_mm_mul_ps(a, _mm_sub_ps(x, y2)), x2);
            _mm_store_ps(mWork[n].v, y);
            // The older value has to move first; the other order would put x[n] into both slots
            // and lose x[n-1].
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
        }
        _mm_store_ps(mState[s].x1.v, x1);
        _mm_store_ps(mState[s].x2.v, x2);
        _mm_store_ps(mState[s].y1.v, y1);
        _mm_store_ps(mState[s].y2.v, y2);
    }
}

namespace {

inline void setLanes(float* lanes, float left, float right) {
    lanes[0] = lanes[1] = left;
    lanes[2] = lanes[3] = right;
}

// One output frame: the average of the two branches' outputs of each channel.
inline void averageBranches(float* frame, float aLeft, float bLeft, float aRight, float bRight) {
    frame[0] = shared_constants::halfrate_half[0] * (aLeft + bLeft);
    frame[1] = shared_constants::halfrate_half[2] * (aRight + bRight);
}

} // namespace

void HalfrateStereo::processBlock(float* frames, unsigned count) {
    for (unsigned n = 0; n < count; ++n)
        setLanes(mWork[n].v, frames[2 * n], frames[2 * n + 1]);
    runSections(count);
    // This is the z^-1 of branch B: frame n pairs A[n] with B[n-1], so frame 0 needs the last B of
    // the previous call.
    float bl = mPreviousB.v[1], br = mPreviousB.v[3];
    for (unsigned n = 0; n < count; ++n) {
        float const* y = mWork[n].v;
        averageBranches(frames + 2 * n, y[0], bl, y[2], br);
        bl = y[1];
        br = y[3];
    }
    mPreviousB.v[1] = bl;
    mPreviousB.v[3] = br;
}

void HalfrateStereo::processBlockD2(float const* in, float* out, unsigned count) {
    for (unsigned n = 0; n < count; ++n)
        setLanes(mWork[n].v, in[2 * n], in[2 * n + 1]);
    // All input has been copied into mWork by now, so writing `out` cannot disturb frames still to
    // be read.
    runSections(count);
    // Output frame k = (A[2k+1] + B[2k]) / 2: the full-rate output at the odd samples.
    for (unsigned k = 0; k < count / 2; ++k) {
        float const* even = mWork[2 * k].v;
        float const* odd = mWork[2 * k + 1].v;
        averageBranches(out + 2 * k, odd[0], even[1], odd[2], even[3]);
    }
    // The pairs above lie within the block, so mPreviousB was not needed; it is updated for a
    // later same-rate or interpolating call.
    if (count > 0) {
        mPreviousB.v[1] = mWork[count - 1].v[1];
        mPreviousB.v[3] = mWork[count - 1].v[3];
    }
}

void HalfrateStereo::processBlockU2(float const* in, float* out, unsigned count) {
    for (unsigned k = 0; k < count / 2; ++k) {
        setLanes(mWork[2 * k].v, in[2 * k], in[2 * k + 1]);
        // The inserted zero frames run through the sections too, because the histories count
        // frames at the higher rate.
        setLanes(mWork[2 * k + 1].v, 0.0f, 0.0f);
    }
    runSections(count);
    // Zero-stuffing halves the level: A[n] + B[n-1] restores unity gain.
    float bl = mPreviousB.v[1], br = mPreviousB.v[3];
    for (unsigned n = 0; n < count; ++n) {
        float const* y = mWork[n].v;
        out[2 * n] = y[0] + bl;
        out[2 * n + 1] = y[2] + br;
        bl = y[1];
        br = y[3];
    }
    mPreviousB.v[1] = bl;
    mPreviousB.v[3] = br;
}

void HalfrateStereo::process(AudioBuffer& buffer, unsigned count) {
    if (buffer.isCompressed())
        return;
    buffer.afterWrite(false);
    processBlock(buffer.data(), count);
}

void HalfrateStereo::processD2(AudioBuffer const& in, AudioBuffer& out, unsigned count) {
    if (in.isCompressed()) {
        // The output has half the rate, hence half the frames: a count of 64 passes on 32.
        out.copyTo(in, count / 2);
        return;
    }
    out.afterWrite(false);
    processBlockD2(in.data(), out.data(), count);
}

void HalfrateStereo::processU2(AudioBuffer const& in, AudioBuffer& out, unsigned count) {
    if (in.isCompressed()) {
        out.copyTo(in, count);
        return;
    }
    out.afterWrite(false);
    processBlockU2(in.data(), out.data(), count);
}

} // namespace engine
