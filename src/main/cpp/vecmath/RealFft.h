// Real FFT of 2^order points with the two packed spectrum layouts the engine's DSP code is written
// against, and the products of such spectra.
//
// Layouts for N = 2^order real points, X[k] the k-th bin (X[0] and X[N/2] are real):
//   Pack: X0.re, X1.re, X1.im, ..., X(N/2-1).re, X(N/2-1).im, X(N/2).re      (N floats)
//   Perm: X0.re, X(N/2).re, X1.re, X1.im, ..., X(N/2-1).re, X(N/2-1).im      (N floats)
// N = 1 has only X0; N = 2 gives X0, X1 in both layouts.
//
// How it is computed: the N real points are read as N/2 complex points, transformed by a Stockham
// radix-4 complex FFT (with one radix-2 pass when log2(N/2) is odd) and split into the real spectrum by
// one twiddle pass; the inverse runs the same steps backwards. The passes have AVX2+FMA kernels chosen at
// run time and a portable scalar form for older processors and very small sizes.
//
// A RealFft is made once (it allocates its twiddle tables) and is read-only afterwards: any number of
// threads may use one object at the same time, each with its own work buffer of workBufferBytes().
// Source and destination may be the same array; they need no particular alignment.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vecmath {

// Scaling of the transforms; the values are the engine's stored constants.
enum FftScaling : int {
    FFT_DIV_FWD_BY_N = 1,
    FFT_DIV_INV_BY_N = 2,
    FFT_DIV_BY_SQRTN = 4,
    FFT_NODIV_BY_ANY = 8,
};

enum class FftKernel {
    Best,     // AVX2+FMA when the processor and the operating system support it
    Portable, // scalar code only
};

class RealFft {
public:
    static constexpr int MAX_ORDER = 24;

    // Null for an order outside 0..MAX_ORDER or a scaling that is none of the four values.
    static RealFft* create(int order, int scaling, FftKernel kernel = FftKernel::Best);
    ~RealFft();
    RealFft(RealFft const&) = delete;
    RealFft& operator=(RealFft const&) = delete;

    int order() const { return mOrder; }
    uint32_t size() const { return uint32_t(1) << mOrder; }
    // Bytes of the work buffer every transform needs; at least 64-byte alignment is best.
    size_t workBufferBytes() const;
    bool usesSimdKernels() const { return mSimd; }

    void forwardToPack(float const* src, float* dst, void* work) const;
    void forwardToPerm(float const* src, float* dst, void* work) const;
    void inverseFromPack(float const* src, float* dst, void* work) const;
    void inverseFromPerm(float const* src, float* dst, void* work) const;

private:
    RealFft() = default;
    void forward(float const* src, float* dst, float* work, bool pack) const;
    void inverse(float const* src, float* dst, float* work, bool pack) const;
    // Runs the complex passes from `in` and returns the buffer that holds the result: `a` or `b`.
    float* runComplexPasses(float const* in, float* a, float* b, bool inverse) const;

    struct Pass {
        int n;             // sub-transform length of this pass
        int s;             // stride
        uint32_t twiddles; // float offset of its twiddle table
    };

    int mOrder = 0;
    bool mSimd = false;
    float mForwardScale = 1; // applied in the split pass (includes its 1/2)
    float mInverseScale = 1; // applied in the merge pass
    int mPassCount = 0;
    Pass mPasses[16] = {};
    float* mTables = nullptr;                 // all twiddles, owned
    float const* mSplitTwiddles = nullptr;    // W_N^k, k = 0 .. N/4, complex
    float const* mFirstPassGrouped = nullptr; // the first pass's twiddles in groups of four bins (SIMD)
};

// Products of spectra over len floats (the engine passes 2N: the spectrum buffer's whole length).
// Pack: float 0 and, for an even len, float len - 1 are real; the floats between are complex pairs.
// Perm: floats 0 and 1 are real; the floats from 2 on are complex pairs.
void mulPack(float const* a, float const* b, float* dst, int len);
void mulPack(float const* a, float* srcDst, int len);
void mulPerm(float const* a, float const* b, float* dst, int len);
void mulPerm(float const* a, float* srcDst, int len);
// srcDst := srcDst * conj(a), Pack layout.
void mulPackConj(float const* a, float* srcDst, int len);

// 64-byte-aligned blocks for work buffers and spectra; null when the allocation fails.
void* allocateAligned(size_t bytes);
void freeAligned(void* block);

} // namespace vecmath
