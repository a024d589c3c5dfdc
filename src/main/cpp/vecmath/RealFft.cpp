/*
 * Transforms real signals into packed half spectra and back, and multiplies such spectra. create()
 * plans the passes and fills one table block, which forward() and inverse() then only read; their
 * working data lives in the caller's dst and work. forward() runs the complex passes and then the
 * split, while inverse() merges first and runs the passes last. A pass cannot write over its own
 * input, so the data swaps between two buffers, and the parity of the pass count decides which one
 * to start from.
 */
#include "src/main/cpp/vecmath/RealFft.h"

#include "src/main/cpp/vecmath/FftKernels.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vecmath {

namespace detail {

bool haveAvx2Fma() {
#if defined(__x86_64__) || defined(__i386__)
    // libgcc's detection also checks that the operating system saves the AVX state.
    static bool const supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return supported;
#else
    return false;
#endif
}

} // namespace detail

namespace {

using detail::mergePairs;
using detail::splitPairs;

// The smallest complex length the SIMD passes handle (the first pass works on groups of 4 x 4 bins).
constexpr int MIN_SIMD_COMPLEX_LENGTH = 16;

// One Stockham step on interleaved complex values: it reads the four quarters of x and writes
// their results side by side, so the final output is in natural order without bit reversal. For n
// = 16 and s = 1, p = 1 reads values 1, 5, 9 and 13 and writes 4 to 7. x and y must not overlap,
// as early writes would destroy input still to be read.
void portablePassRadix4(float const* x, float* y, int n, int s, float const* tw, bool inverse) {
    int const m = n / 4;
    // The tables hold forward twiddles; the inverse needs their conjugates, so one sign flips
    // their imaginary parts and the i (b - d) terms.
    float const sign = inverse ? -1.0f : 1.0f;
    for (int p = 0; p < m; ++p) {
        float const w1r = tw[6 * p], w1i = sign * tw[6 * p + 1];
        float const w2r = tw[6 * p + 2], w2i = sign * tw[6 * p + 3];
        float const w3r = tw[6 * p + 4], w3i = sign * tw[6 * p + 5];
        float const* a = x + 2 * s * p;
        float const* b = x + 2 * s * (p + m);
        float const* c = x + 2 * s * (p + 2 * m);
        float const* d = x + 2 * s * (p + 3 * m);
        float* out = y + 2 * s * 4 * p;
        for (int q = 0; q < s; ++q) {
            float ar = a[2 * q], ai = a[2 * q + 1], br = b[2 * q], bi = b[2 * q + 1];
            float cr = c[2 * q], ci = c[2 * q + 1], dr = d[2 * q], di = d[2 * q + 1];
            float apcR = ar + cr, apcI = ai + ci, amcR = ar - cr, amcI = ai - ci;
            float bpdR = br + dr, bpdI = bi + di, bmdR = br - dr, bmdI = bi - di;
            // forward: y1 = (a - c) - i (b - d), y3 = (a - c) + i (b - d); inverse the other way round
            float y1r = amcR + sign * bmdI, y1i = amcI - sign * bmdR;
            float y3r = amcR - sign * bmdI, y3i = amcI + sign * bmdR;
            float y2r = apcR - bpdR, y2i = apcI - bpdI;
            out[2 * q] = apcR + bpdR;
            out[2 * q + 1] = apcI + bpdI;
            out[2 * (s + q)] = y1r * w1r - y1i * w1i;
            out[2 * (s + q) + 1] = y1r * w1i + y1i * w1r;
            out[2 * (2 * s + q)] = y2r * w2r - y2i * w2i;
            out[2 * (2 * s + q) + 1] = y2r * w2i + y2i * w2r;
            out[2 * (3 * s + q)] = y3r * w3r - y3i * w3i;
            out[2 * (3 * s + q) + 1] = y3r * w3i + y3i * w3r;
        }
    }
}

// This pass comes last, with sub-length 2, so its only twiddle is 1 and both directions agree.
// Real and imaginary parts are then treated alike, and the loop can run over plain floats.
void portablePassRadix2(float const* x, float* y, int s) {
    for (int q = 0; q < 2 * s; ++q) {
        float a = x[q], b = x[q + 2 * s];
        y[q] = a + b;
        y[q + 2 * s] = a - b;
    }
}

// Perm -> Pack in place: X(N/2) moves from float 1 to the end.
void permToPackInPlace(float* d, uint32_t n) {
    // Saved first because the move overwrites float 1. For n = 8, floats 2..7 slide to 1..6 and X4
    // goes to float 7. n must be at least 2, or n - 2 would wrap.
    float const nyquist = d[1];
    std::memmove(d + 1, d + 2, (n - 2) * sizeof(float));
    d[n - 1] = nyquist;
}

void packToPermInPlace(float* d, uint32_t n) {
    float const nyquist = d[n - 1];
    std::memmove(d + 2, d + 1, (n - 2) * sizeof(float));
    d[1] = nyquist;
}

} // namespace

// The caller owns the result and must delete it. Bad arguments give null, but running out of
// memory throws std::bad_alloc.
RealFft* RealFft::create(int order, int scaling, FftKernel kernel) {
    if (order < 0 || order > MAX_ORDER)
        return nullptr;
    if (scaling != FFT_DIV_FWD_BY_N && scaling != FFT_DIV_INV_BY_N && scaling != FFT_DIV_BY_SQRTN &&
        scaling != FFT_NODIV_BY_ANY)
        return nullptr;
    RealFft* fft = new RealFft();
    fft->mOrder = order;
    double const n = double(uint32_t(1) << order);
    double forward = 1, inverse = 1;
    if (scaling == FFT_DIV_FWD_BY_N)
        forward = 1 / n;
    else if (scaling == FFT_DIV_INV_BY_N)
        inverse = 1 / n;
    else if (scaling == FFT_DIV_BY_SQRTN)
        forward = inverse = 1 / std::sqrt(n);
    // For N = 16, FFT_DIV_BY_SQRTN gives 0.25 both ways and FFT_DIV_INV_BY_N gives 1 and 0.0625. A
    // round trip returns the input when the two factors multiply to 1/N; with FFT_NODIV_BY_ANY it
    // returns N times the input.
    fft->mForwardScale = float(forward);
    fft->mInverseScale = float(inverse);

    int const m = order >= 1 ? int(1) << (order - 1) : 0;
    // SIMD starts at order 5, where m = 16; from there on m / 4 is a multiple of 4, so the groups
    // of four bins below come out full.
    fft->mSimd = kernel == FftKernel::Best && m >= MIN_SIMD_COMPLEX_LENGTH && detail::haveAvx2Fma();

    // Plan the passes and size the tables: 6 floats per radix-4 bin, the grouped copy of the first pass
    // (another 6 per bin), and W_N^k for k = 0 .. M/2.
    size_t floats = 0;
    // For m = 32 this plans lengths 32, 8 and 2 with strides 1, 4 and 16, so n * s stays M. The
    // twiddles start at floats 0 and 48, and the radix-2 pass needs none. MAX_ORDER takes 12
    // passes, within the 16 slots of mPasses.
    for (int len = m, stride = 1; len >= 2; len /= 4, stride *= 4) {
        Pass& pass = fft->mPasses[fft->mPassCount++];
        pass.n = len >= 4 ? len : 2;
        pass.s = stride;
        pass.twiddles = uint32_t(floats);
        if (len >= 4)
            floats += size_t(6) * (len / 4);
        if (len < 4)
            break;
    }
    size_t const groupedAt = floats;
    if (fft->mSimd)
        floats += size_t(6) * (m / 4);
    size_t const splitAt = floats;
    floats += size_t(2) * (m / 2 + 1);

    fft->mTables = static_cast<float*>(allocateAligned((floats == 0 ? 1 : floats) * sizeof(float)));
    if (fft->mTables == nullptr) {
        // mTables is still null here, and the destructor's free accepts that.
        delete fft;
        throw std::bad_alloc();
    }
    for (int i = 0; i < fft->mPassCount; ++i) {
        Pass const& pass = fft->mPasses[i];
        if (pass.n < 4)
            continue;
        float* tw = fft->mTables + pass.twiddles;
        for (int p = 0; p < pass.n / 4; ++p)
            for (int j = 1; j <= 3; ++j) {
                double const angle = -2.0 * M_PI * double(j) * double(p) / double(pass.n);
                tw[6 * p + 2 * (j - 1)] = float(std::cos(angle));
                tw[6 * p + 2 * (j - 1) + 1] = float(std::sin(angle));
            }
    }
    if (fft->mSimd) {
        // Group g holds W^(j p) for p = 4g .. 4g + 3 as three vectors of four complex values.
        float const* perBin = fft->mTables + fft->mPasses[0].twiddles;
        float* grouped = fft->mTables + groupedAt;
        for (int p = 0; p < m / 4; ++p)
            for (int j = 0; j < 3; ++j) {
                // A group takes 24 floats, a power 8 and a bin 2: p = 5, j = 1 goes to floats 34
                // and 35.
                float* slot = grouped + 24 * (p / 4) + 8 * j + 2 * (p % 4);
                slot[0] = perBin[6 * p + 2 * j];
                slot[1] = perBin[6 * p + 2 * j + 1];
            }
        fft->mFirstPassGrouped = grouped;
    }
    float* split = fft->mTables + splitAt;
    for (int k = 0; k <= m / 2; ++k) {
        double const angle = -2.0 * M_PI * double(k) / n;
        split[2 * k] = float(std::cos(angle));
        split[2 * k + 1] = float(std::sin(angle));
    }
    fft->mSplitTwiddles = split;
    return fft;
}

RealFft::~RealFft() {
    freeAligned(mTables);
}

size_t RealFft::workBufferBytes() const {
    // M complex values; at least one block so that a buffer always exists.
    return mOrder == 0 ? 64 : (size_t(1) << mOrder) * sizeof(float);
}

// The first pass writes a and then the buffers swap roles, so an odd count ends in a and an even
// one in b. `in` may equal b, which is first written by the second pass, but must not equal a.
float* RealFft::runComplexPasses(float const* in, float* a, float* b, bool inverse) const {
    float const* src = in;
    float* dst = a;
    float* other = b;
    for (int i = 0; i < mPassCount; ++i) {
        Pass const& pass = mPasses[i];
        float const* tw = mTables + pass.twiddles;
        if (pass.n == 2) {
            if (mSimd)
                detail::avx2PassRadix2(src, dst, pass.s);
            else
                portablePassRadix2(src, dst, pass.s);
        } else if (mSimd && pass.s == 1) {
            detail::avx2PassFirst(src, dst, pass.n, mFirstPassGrouped, inverse);
        } else if (mSimd) {
            detail::avx2PassRadix4(src, dst, pass.n, pass.s, tw, inverse);
        } else {
            portablePassRadix4(src, dst, pass.n, pass.s, tw, inverse);
        }
        src = dst;
        float* t = dst;
        dst = other;
        other = t;
    }
    return const_cast<float*>(src);
}

void RealFft::forward(float const* src, float* dst, float* work, bool pack) const {
    uint32_t const n = size();
    if (n == 1) {
        dst[0] = src[0] * mForwardScale;
        return;
    }
    if (n == 2) {
        float const x0 = src[0], x1 = src[1];
        dst[0] = (x0 + x1) * mForwardScale;
        dst[1] = (x0 - x1) * mForwardScale;
        return;
    }
    int const m = int(n / 2);
    bool const odd = (mPassCount & 1) != 0;
    // The passes end in the work buffer where they can, so that the split can write any layout into dst.
    float* z;
    // Out of place, both parities end in work. In place, the first pass has to write to work
    // because dst is still the input, so an even count ends in dst.
    if (src != dst)
        z = odd ? runComplexPasses(src, work, dst, false) : runComplexPasses(src, dst, work, false);
    else
        z = runComplexPasses(src, work, dst, false);
    // In place the split uses Perm, where bin k keeps the floats 2k and 2k + 1 it has in z; a move
    // afterwards turns that into Pack.
    bool const inPlace = z == dst;
    bool const packDirect = pack && !inPlace;
    float const half = 0.5f * mForwardScale;

    if (mSimd)
        detail::avx2Split(z, dst, m, mSplitTwiddles, half, packDirect);
    else
        splitPairs(z, dst, m, mSplitTwiddles, half, packDirect, 1, m / 2);

    // Bins 0 and M/2 are their own mirror partners, so they are finished here. z may be dst: the
    // split must leave these four floats intact, and they are copied before dst is written.
    float const z0r = z[0], z0i = z[1];
    float const midR = z[m], midI = z[m + 1]; // Z[M/2]
    int const shift = packDirect ? 1 : 0;
    dst[m - shift] = midR * mForwardScale;
    dst[m + 1 - shift] = -midI * mForwardScale;
    // Z[0] holds the sum of the even samples and, as its imaginary part, that of the odd ones.
    // Samples 1, 2, 3, 4 give 4 + 6i, hence X0 = 10 and X2 = -2 before scaling.
    dst[0] = (z0r + z0i) * mForwardScale;
    if (packDirect)
        dst[n - 1] = (z0r - z0i) * mForwardScale;
    else
        dst[1] = (z0r - z0i) * mForwardScale;
    if (pack && inPlace)
        permToPackInPlace(dst, n);
}

void RealFft::inverse(float const* src, float* dst, float* work, bool pack) const {
    uint32_t const n = size();
    if (n == 1) {
        dst[0] = src[0] * mInverseScale;
        return;
    }
    if (n == 2) {
        float const x0 = src[0], x1 = src[1];
        dst[0] = (x0 + x1) * mInverseScale;
        dst[1] = (x0 - x1) * mInverseScale;
        return;
    }
    int const m = int(n / 2);
    bool const odd = (mPassCount & 1) != 0;
    // The passes must end in dst: an odd count starts from the work buffer, an even one from dst.
    float* z = odd ? work : dst;
    float const* x = src;
    bool packDirect = pack;
    if (z == src) {
        if (pack)
            packToPermInPlace(dst, n);
        packDirect = false;
    }
    int const shift = packDirect ? 1 : 0;
    float const c = mInverseScale;
    // Read before the merge, because z may be the same array as x.
    float const x0 = x[0];
    float const xm = packDirect ? x[n - 1] : x[1];
    float const midR = x[m - shift], midI = x[m + 1 - shift];

    if (mSimd)
        detail::avx2Merge(x, z, m, mSplitTwiddles, c, packDirect);
    else
        mergePairs(x, z, m, mSplitTwiddles, c, packDirect, 1, m / 2);

    // These values are twice the true Z[0]: x0 = 10 and xm = -2 give 8 + 12i for c = 1, not 4 +
    // 6i. The factor 2 and the M from the unscaled passes make N, which a scale of 1/N cancels.
    z[0] = (x0 + xm) * c;
    z[1] = (x0 - xm) * c;
    z[m] = 2 * c * midR;
    z[m + 1] = -2 * c * midI;
    if (odd)
        runComplexPasses(z, dst, work, true);
    else
        runComplexPasses(z, work, dst, true);
}

void RealFft::forwardToPack(float const* src, float* dst, void* work) const {
    forward(src, dst, static_cast<float*>(work), true);
}
void RealFft::forwardToPerm(float const* src, float* dst, void* work) const {
    forward(src, dst, static_cast<float*>(work), false);
}
void RealFft::inverseFromPack(float const* src, float* dst, void* work) const {
    inverse(src, dst, static_cast<float*>(work), true);
}
void RealFft::inverseFromPerm(float const* src, float* dst, void* work) const {
    inverse(src, dst, static_cast<float*>(work), false);
}

namespace {

// Each pair is loaded before it is stored, so d may be a or b. An incomplete last pair is left to
// the caller. (1 + 2i)(3 + 4i) gives -5 + 10i, or 11 - 2i with conjugateA.
inline void complexProduct(float const* a, float const* b, float* d, int from, int len, bool conjugateA) {
    float const sign = conjugateA ? -1.0f : 1.0f;
    for (int i = from; i + 1 < len; i += 2) {
        float const ar = a[i], ai = sign * a[i + 1], br = b[i], bi = b[i + 1];
        d[i] = ar * br - ai * bi;
        d[i + 1] = ar * bi + ai * br;
    }
}

} // namespace

void mulPack(float const* a, float const* b, float* dst, int len) {
    if (len <= 0)
        return;
    float const first = a[0] * b[0];
    float const last = a[len - 1] * b[len - 1];
    complexProduct(a, b, dst, 1, len, false);
    dst[0] = first;
    // With len = 8 the pairs end at float 6 and float 7 is real. With len = 7, float 6 is the
    // imaginary part of a finished pair and must not be overwritten.
    if (len % 2 == 0 && len > 1)
        dst[len - 1] = last;
}

void mulPack(float const* a, float* srcDst, int len) {
    mulPack(a, srcDst, srcDst, len);
}

void mulPerm(float const* a, float const* b, float* dst, int len) {
    if (len <= 0)
        return;
    dst[0] = a[0] * b[0];
    if (len > 1)
        dst[1] = a[1] * b[1];
    complexProduct(a, b, dst, 2, len, false);
    // With len = 5, float 4 has no partner after the pair 2, 3, so it is multiplied as a real
    // value.
    if (len > 2 && len % 2 == 1)
        dst[len - 1] = a[len - 1] * b[len - 1];
}

void mulPerm(float const* a, float* srcDst, int len) {
    mulPerm(a, srcDst, srcDst, len);
}

// The real end bins equal their own conjugates, so conjugation matters just for the pairs between
// them.
void mulPackConj(float const* a, float* srcDst, int len) {
    if (len <= 0)
        return;
    float const first = a[0] * srcDst[0];
    float const last = a[len - 1] * srcDst[len - 1];
    complexProduct(a, srcDst, srcDst, 1, len, true);
    srcDst[0] = first;
    if (len % 2 == 0 && len > 1)
        srcDst[len - 1] = last;
}

void* allocateAligned(size_t bytes) {
    void* block = nullptr;
    // A request for zero bytes still gets a block, so null means failure and nothing else.
    if (posix_memalign(&block, 64, bytes == 0 ? 64 : bytes) != 0)
        return nullptr;
    return block;
}

void freeAligned(void* block) {
    std::free(block);
}

} // namespace vecmath
