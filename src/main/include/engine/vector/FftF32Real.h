// A real FFT of 2^order points in the two packed spectrum layouts (see vecmath/RealFft.h), with the
// inverse divided by the length so that a forward and an inverse transform reproduce the input, and the
// products of spectra over the whole spectrum buffer of 2^(order + 1) floats.
//
// The transforms read and write the first 2^order floats of a spectrum buffer; the products run over
// all 2^(order + 1), so an upper half of zeros stays zero. One thread at a time (the transforms share
// the work buffer); nothing allocates after construction.
#pragma once

#include "src/main/cpp/vecmath/RealFft.h"

#include <cstdint>

namespace engine {

class fftF32Real {
public:
    // Throws std::length_error for an order the transform does not support (0 .. 24) and
    // std::bad_alloc when memory runs out.
    explicit fftF32Real(uint32_t order);
    ~fftF32Real();
    fftF32Real(fftF32Real const&) = delete;
    fftF32Real& operator=(fftF32Real const&) = delete;

    uint32_t size() const { return uint32_t(1) << order; }
    uint32_t lengthOfComplexBufferPack() const { return uint32_t(2) << order; }
    uint32_t lengthOfComplexBufferPerm() const { return uint32_t(2) << order; }

    void FFTfwdPack(float const* src, float* dst) { spec->forwardToPack(src, dst, workBuffer); }
    void FFTfwdPack(float* srcDst) { spec->forwardToPack(srcDst, srcDst, workBuffer); }
    void FFTinvPack(float const* src, float* dst) { spec->inverseFromPack(src, dst, workBuffer); }
    void FFTinvPack(float* srcDst) { spec->inverseFromPack(srcDst, srcDst, workBuffer); }
    void FFTfwdPerm(float const* src, float* dst) { spec->forwardToPerm(src, dst, workBuffer); }
    void FFTinvPerm(float const* src, float* dst) { spec->inverseFromPerm(src, dst, workBuffer); }

    void multiplyComplexPack(float const* a, float const* b, float* dst) const {
        vecmath::mulPack(a, b, dst, int(lengthOfComplexBufferPack()));
    }
    void multiplyComplexPack(float const* a, float* srcDst) const {
        vecmath::mulPack(a, srcDst, int(lengthOfComplexBufferPack()));
    }
    void multiplyComplexPerm(float const* a, float const* b, float* dst) const {
        vecmath::mulPerm(a, b, dst, int(lengthOfComplexBufferPerm()));
    }
    void multiplyComplexPerm(float const* a, float* srcDst) const {
        vecmath::mulPerm(a, srcDst, int(lengthOfComplexBufferPerm()));
    }
    // srcDst := srcDst * conj(a)
    void multiplyComplexConjPack(float const* a, float* srcDst) const {
        vecmath::mulPackConj(a, srcDst, int(lengthOfComplexBufferPack()));
    }

    vecmath::RealFft* spec = nullptr;
    void* workBuffer = nullptr;
    uint32_t order = 0;
};

} // namespace engine
