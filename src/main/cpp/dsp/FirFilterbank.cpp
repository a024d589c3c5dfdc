/*
 * Splits a signal into frequency bands by multiplying spectra. init designs one windowed kernel
 * per band and keeps its transform; filter transforms the input block once, then multiplies and
 * transforms back for each band. Only the output samples unaffected by circular wrap-around are
 * delivered, so successive blocks must overlap and advance by stepSize(). init has to run before
 * filter, and all bands share the same work buffers.
 */
#include "src/main/cpp/dsp/FirFilterbank.h"

#include "src/main/cpp/dsp/FirDesign.h"
#include "src/main/cpp/vecmath/RealFft.h"

#include <cmath>
#include <new>

namespace engine {

namespace {

float* allocateFloats(size_t count) {
    void* block = vecmath::allocateAligned(count * sizeof(float));
    if (block == nullptr)
        throw std::bad_alloc();
    return static_cast<float*>(block);
}

} // namespace

firFilterbank::firFilterbank() : mFft(ORDER) {
    mBlockSpectrum = allocateFloats(2 * blockSize());
    mProduct = allocateFloats(2 * blockSize());
    mScratch = allocateFloats(blockSize());
}

firFilterbank::~firFilterbank() {
    release();
    vecmath::freeAligned(mBlockSpectrum);
    vecmath::freeAligned(mProduct);
    vecmath::freeAligned(mScratch);
}

// Leaves a null pointer and a count of 0, so init and the destructor can both call it, whatever
// ran before.
void firFilterbank::release() {
    if (mSpectra != nullptr) {
        for (unsigned b = 0; b < mBandCount; ++b)
            vecmath::freeAligned(mSpectra[b]);
        delete[] mSpectra;
        mSpectra = nullptr;
    }
    mBandCount = 0;
}

void firFilterbank::init(unsigned bandCount, unsigned channels, unsigned kernelLength, unsigned alignment,
                         float const* edges, float sampleRate, bool) {
    release();
    unsigned const n = blockSize();
    mKernelLength = kernelLength;
    mChannels = channels;
    mAlignment = alignment;
    // The entries start as null and the count is set before the allocations, so if one of them
    // throws, release still finds the spectra made so far.
    mSpectra = new float*[bandCount]();
    mBandCount = bandCount;
    for (unsigned b = 0; b < bandCount; ++b)
        mSpectra[b] = allocateFloats(2 * size_t(n));

    std::vector<float> kernel(kernelLength), other(kernelLength);
    std::vector<float> window(kernelLength);
    // The first value is set directly because a kernel of length 1 would divide 0 by 0.
    for (unsigned k = 0; k < kernelLength; ++k)
        window[k] = k == 0 ? 0.08f : float(0.54 - 0.46 * std::cos(2.0 * M_PI * k / double(kernelLength - 1)));

    // Edges {200, 2000} with three bands give a low-pass at 200, the difference of the low-passes
    // at 2000 and 200, and a high-pass at 2000. With two or more bands the kernels sum to a single
    // 1 at tap kernelLength / 2, so the bands add up to a delayed input.
    for (unsigned b = 0; b < bandCount; ++b) {
        if (b == 0) {
            firCoeffLowPass(kernel.data(), kernelLength, edges[0], sampleRate);
        } else if (b + 1 < bandCount) {
            firCoeffLowPass(kernel.data(), kernelLength, edges[b], sampleRate);
            firCoeffLowPass(other.data(), kernelLength, edges[b - 1], sampleRate);
            for (unsigned k = 0; k < kernelLength; ++k)
                kernel[k] -= other[k];
        } else {
            firCoeffHighPass(kernel.data(), kernelLength, edges[bandCount - 2], sampleRate);
        }
        for (unsigned k = 0; k < kernelLength; ++k)
            kernel[k] *= window[k];
        // The kernel is padded with zeros to a whole block, so kernelLength must not exceed
        // blockSize().
        std::memset(mScratch, 0, n * sizeof(float));
        std::memcpy(mScratch, kernel.data(), kernelLength * sizeof(float));
        std::memset(mSpectra[b], 0, 2 * size_t(n) * sizeof(float));
        mFft.FFTfwdPerm(mScratch, mSpectra[b]);
    }
}

// Needs mBlockSpectrum filled first, and overwrites mScratch, so each band must be copied out
// before the next.
void firFilterbank::convolveBand(unsigned band) {
    vecmath::mulPerm(mSpectra[band], mBlockSpectrum, mProduct, int(blockSize()));
    mFft.FFTinvPerm(mProduct, mScratch);
}

void firFilterbank::filter(float const* block, float** bands) {
    mFft.FFTfwdPerm(block, mBlockSpectrum);
    uint32_t const step = stepSize();
    for (unsigned b = 0; b < mBandCount; ++b) {
        convolveBand(b);
        // The first mKernelLength - 1 outputs mix in samples wrapped from the block's end. A
        // kernel of 5 in a block of 16 leaves outputs 4 to 15.
        std::memcpy(bands[b], mScratch + mKernelLength - 1, step * sizeof(float));
    }
}

// ringSize must be a power of two for the mask, and at least step. With ringSize 16, start 12 and
// step 6, 4 floats go to the end and 2 to the beginning.
void firFilterbank::filter(float const* block, float** rings, int start, int ringSize) {
    mFft.FFTfwdPerm(block, mBlockSpectrum);
    uint32_t const step = stepSize();
    unsigned const mask = unsigned(ringSize) - 1;
    for (unsigned b = 0; b < mBandCount; ++b) {
        convolveBand(b);
        float const* samples = mScratch + mKernelLength - 1;
        // At most two runs: up to the ring's end, then from its start.
        for (uint32_t j = 0; j < step;) {
            unsigned const at = (unsigned(start) + j) & mask;
            uint32_t const run = std::min(step - j, uint32_t(ringSize) - at);
            std::memcpy(rings[b] + at, samples + j, run * sizeof(float));
            j += run;
        }
    }
}

} // namespace engine
