// Splits a signal into frequency bands with Hamming-windowed sinc FIR filters applied by FFT
// convolution (overlap-save over 8192-point blocks: each block yields stepSize() new samples per band).
//
// init() designs the bands and allocates (model or loader thread); the filter calls allocate nothing
// except the whole-buffer form, which assembles edge blocks in a temporary buffer. One thread at a time.
#pragma once

#include "src/main/include/engine/vector/FftF32Real.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace engine {

class firFilterbank {
public:
    static constexpr uint32_t ORDER = 13;

    firFilterbank();
    ~firFilterbank();
    firFilterbank(firFilterbank const&) = delete;
    firFilterbank& operator=(firFilterbank const&) = delete;

    // edges: bandCount - 1 ascending frequencies in Hz; bandCount >= 2. The flag is not used.
    void init(unsigned bandCount, unsigned channels, unsigned kernelLength, unsigned alignment, float const* edges,
              float sampleRate, bool);

    // One block of blockSize() samples in, stepSize() samples out per band.
    void filter(float const* block, float** bands);
    // The same into per-band rings of ringSize floats (a power of two) at (start + j) mod ringSize.
    void filter(float const* block, float** rings, int start, int ringSize);
    // Splits a whole sample buffer: `in` holds the channels in its first stream, `out` one stream per band
    // with the same channels; out's length decides how much is produced. Frames before 0 come from the end
    // of `before` and frames past the end of `in` from the start of `after` (zeros when null).
    // SampleData: length(), numChannels(), data(stream, channel).
    template <typename SampleData>
    void filter(SampleData* in, SampleData* out, SampleData* before, SampleData* after);

    uint32_t blockSize() const { return uint32_t(1) << ORDER; }
    uint32_t stepSize() const { return blockSize() - mKernelLength + 1; }
    int latency() const { return int(mAlignment) - int(mKernelLength) + 1; }
    float* const* kernelFFT() const { return mSpectra; }
    unsigned bandCount() const { return mBandCount; }

private:
    void release();
    // Block spectrum times band spectrum, back to the time domain into mScratch.
    void convolveBand(unsigned band);

    float** mSpectra = nullptr; // per band 2 x 8192 floats, Perm layout
    unsigned mBandCount = 0;
    unsigned mKernelLength = 0;
    unsigned mChannels = 0;
    unsigned mAlignment = 0;
    fftF32Real mFft;
    float* mBlockSpectrum = nullptr;
    float* mProduct = nullptr;
    float* mScratch = nullptr;
};

template <typename SampleData>
void firFilterbank::filter(SampleData* in, SampleData* out, SampleData* before, SampleData* after) {
    int64_t const inLength = int64_t(in->length());
    int64_t const outLength = int64_t(out->length());
    int64_t const step = stepSize();
    int64_t const n = blockSize();
    std::vector<float> assembled(static_cast<size_t>(n));
    for (int64_t u = 0; u < outLength; u += step) {
        int64_t const t = int64_t(mAlignment) + u - int64_t(mKernelLength) + 1;
        int64_t const count = std::min(step, outLength - u);
        for (unsigned c = 0; c < mChannels; ++c) {
            float const* block;
            if (t >= 0 && t + n <= inLength) {
                block = in->data(0, c) + t;
            } else {
                for (int64_t i = 0; i < n; ++i) {
                    int64_t const f = t + i;
                    float v = 0;
                    if (f >= 0 && f < inLength) {
                        v = in->data(0, c)[f];
                    } else if (f < 0) {
                        if (before != nullptr && int64_t(before->length()) + f >= 0)
                            v = before->data(0, c)[int64_t(before->length()) + f];
                    } else if (after != nullptr && f - inLength < int64_t(after->length())) {
                        v = after->data(0, c)[f - inLength];
                    }
                    assembled[size_t(i)] = v;
                }
                block = assembled.data();
            }
            mFft.FFTfwdPerm(block, mBlockSpectrum);
            for (unsigned b = 0; b < mBandCount; ++b) {
                convolveBand(b);
                std::memcpy(out->data(b, c) + u, mScratch + mKernelLength - 1, size_t(count) * sizeof(float));
            }
        }
    }
}

} // namespace engine
