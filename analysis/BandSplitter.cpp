#include "analysis/BandSplitter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace analysis {

namespace {

// Edge parameters of the low-pass kernels the bands are made of (Hz).
constexpr double EDGES[BandSplitter::BANDS] = {200.0, 800.0, 2000.0, 5000.0};
constexpr int CENTRE = int(BandSplitter::KERNEL_LENGTH - 1) / 2;

// (f / fs) sinc(pi (n - 128) f / fs): the factor is f / fs, not 2 f / fs, in both places.
double lowPassTap(double f, double fs, int n) {
    double const ratio = f / fs;
    if (n == CENTRE)
        return ratio;
    double const x = M_PI * double(n - CENTRE) * ratio;
    return ratio * std::sin(x) / x;
}

double hamming(int n) {
    return 0.54 - 0.46 * std::cos(2.0 * M_PI * double(n) / double(BandSplitter::KERNEL_LENGTH - 1));
}

} // namespace

BandSplitter::BandSplitter()
    : mFft(FFT_ORDER), mSegment(FFT_SIZE), mSpectrum(2 * FFT_SIZE), mProduct(2 * FFT_SIZE), mFiltered(FFT_SIZE) {
    for (auto& spectrum : mKernelSpectra) {
        spectrum.allocate(2 * FFT_SIZE);
        spectrum.zero();
    }
    mSpectrum.zero();
    mProduct.zero();
}

void BandSplitter::designKernel(unsigned band, float fs, float* taps) {
    for (int n = 0; n < int(KERNEL_LENGTH); ++n) {
        double tap = lowPassTap(EDGES[band], fs, n);
        if (band > 0)
            tap -= lowPassTap(EDGES[band - 1], fs, n);
        taps[n] = float(tap * hamming(n));
    }
}

void BandSplitter::design(float fs) {
    float taps[KERNEL_LENGTH];
    for (unsigned b = 0; b < BANDS; ++b) {
        designKernel(b, fs, taps);
        mSegment.zero();
        std::memcpy(mSegment.data, taps, sizeof taps);
        // The transform writes the lower FFT_SIZE floats; the upper half stays zero for the products.
        mFft.FFTfwdPerm(mSegment.data, mKernelSpectra[b].data);
    }
}

void BandSplitter::process(float const* previous, float const* block, float const* next, unsigned length,
                           float* const* bands) {
    int64_t const blockLength = length;
    for (int64_t s = 0; s < blockLength; s += HOP) {
        // Input samples s - HISTORY .. s + HOP - 1, taken from the neighbours outside the block.
        float* segment = mSegment.data;
        int64_t const first = s - int64_t(HISTORY);
        int64_t const end = first + int64_t(FFT_SIZE);
        int64_t j = 0;
        // Before the block: the end of the previous one (blocks are at least HOP > HISTORY long).
        for (; first + j < 0; ++j)
            segment[j] = previous != nullptr ? previous[blockLength + first + j] : 0.0f;
        int64_t const inBlock = std::min(end, blockLength) - (first + j);
        std::memcpy(segment + j, block + first + j, size_t(inBlock) * sizeof(float));
        j += inBlock;
        // After the block: the start of the next one.
        for (; j < int64_t(FFT_SIZE); ++j) {
            int64_t const p = first + j - blockLength;
            segment[j] = next != nullptr && p < blockLength ? next[p] : 0.0f;
        }
        mFft.FFTfwdPerm(segment, mSpectrum.data);
        size_t const count = size_t(std::min<int64_t>(HOP, blockLength - s));
        for (unsigned b = 0; b < BANDS; ++b) {
            mFft.multiplyComplexPerm(mKernelSpectra[b].data, mSpectrum.data, mProduct.data);
            mFft.FFTinvPerm(mProduct.data, mFiltered.data);
            // Outputs before HISTORY wrapped around the segment (circular convolution): discarded.
            std::memcpy(bands[b] + s, mFiltered.data + HISTORY, count * sizeof(float));
        }
    }
}

} // namespace analysis
