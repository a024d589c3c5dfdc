// AVX2+FMA forms of the real FFT's passes. Compiled for those instructions function by function (the
// rest of the engine keeps the baseline instruction set); RealFft calls them only after
// haveAvx2Fma(). One 256-bit vector holds four complex values.
#include "src/main/cpp/vecmath/FftKernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

// The small helpers carry the attribute too, since the compiler refuses to inline these intrinsics
// into a function built without the matching target.
#define VECMATH_AVX2 __attribute__((target("avx2,fma")))

namespace vecmath::detail {

namespace {

// 0xB1 exchanges neighbouring floats in each 128-bit lane: (re, im) becomes (im, re) for all four
// values.
VECMATH_AVX2 inline __m256 swapReIm(__m256 z) {
    return _mm256_permute_ps(z, 0xB1);
}

// z * w, both four complex values.
VECMATH_AVX2 inline __m256 cmul(__m256 z, __m256 w) {
    __m256 const wr = _mm256_moveldup_ps(w);
    __m256 const wi = _mm256_movehdup_ps(w);
    // Even lanes subtract and odd lanes add, which gives re = z.re w.re - z.im w.im and im = z.im
    // w.re + z.re w.im. cmulConj uses the opposite pattern, which flips the sign of w.im.
    return _mm256_fmaddsub_ps(z, wr, _mm256_mul_ps(swapReIm(z), wi));
}

// z * conj(w).
VECMATH_AVX2 inline __m256 cmulConj(__m256 z, __m256 w) {
    __m256 const wr = _mm256_moveldup_ps(w);
    __m256 const wi = _mm256_movehdup_ps(w);
    return _mm256_fmsubadd_ps(z, wr, _mm256_mul_ps(swapReIm(z), wi));
}

// Loads one complex value as a single 64-bit unit and repeats it four times, so re and im stay
// together.
VECMATH_AVX2 inline __m256 broadcastComplex(float const* w) {
    return _mm256_castpd_ps(_mm256_broadcast_sd(reinterpret_cast<double const*>(w)));
}

// a - i b and a + i b.
VECMATH_AVX2 inline __m256 minusIAdd(__m256 a, __m256 b) {
    // The product with 1 is there only to reach the pattern that adds in even lanes and subtracts
    // in odd ones, giving (a.re + b.im, a.im - b.re); addsub offers just the reverse, which
    // plusIAdd uses.
    return _mm256_fmsubadd_ps(_mm256_set1_ps(1.0f), a, swapReIm(b));
}
VECMATH_AVX2 inline __m256 plusIAdd(__m256 a, __m256 b) {
    return _mm256_addsub_ps(a, swapReIm(b));
}

VECMATH_AVX2 inline __m256 conjugate(__m256 z) {
    // Flips the sign bit of the imaginary parts only; -0.0f is a float with nothing but that bit
    // set.
    return _mm256_xor_ps(z, _mm256_setr_ps(0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f));
}

// The four complex values in reverse order.
VECMATH_AVX2 inline __m256 reverseComplex(__m256 z) {
    // Swaps the 128-bit halves, then the two values within each half: z0 z1 z2 z3 becomes z2 z3 z0
    // z1 and then z3 z2 z1 z0.
    __m256 const halves = _mm256_permute2f128_ps(z, z, 0x01);
    return _mm256_castpd_ps(_mm256_permute_pd(_mm256_castps_pd(halves), 0x5));
}

// Four-point DFT across a, b, c and d, done for four independent columns at once. The directions
// differ only in the sign of i, which exchanges the formulas of y1 and y3.
template <bool Inverse>
VECMATH_AVX2 inline void butterfly(__m256 a, __m256 b, __m256 c, __m256 d, __m256& y0, __m256& y1, __m256& y2,
                                   __m256& y3) {
    __m256 const apc = _mm256_add_ps(a, c), amc = _mm256_sub_ps(a, c);
    __m256 const bpd = _mm256_add_ps(b, d), bmd = _mm256_sub_ps(b, d);
    y0 = _mm256_add_ps(apc, bpd);
    y2 = _mm256_sub_ps(apc, bpd);
    if constexpr (Inverse) {
        y1 = plusIAdd(amc, bmd);
        y3 = minusIAdd(amc, bmd);
    } else {
        y1 = minusIAdd(amc, bmd);
        y3 = plusIAdd(amc, bmd);
    }
}

template <bool Inverse>
VECMATH_AVX2 inline __m256 twiddle(__m256 z, __m256 w) {
    // The tables hold forward factors; the inverse uses their conjugates, so one table serves both
    // directions.
    if constexpr (Inverse)
        return cmulConj(z, w);
    else
        return cmul(z, w);
}

template <bool Inverse>
VECMATH_AVX2 void passFirst(float const* x, float* y, int n, float const* tw) {
    int const m = n / 4;
    // Each step handles four bins and uses 24 floats of twiddles: four complex factors for y1,
    // then four for y2 and four for y3. As n is a multiple of 16, m is a multiple of 4 and no bins
    // are left over.
    for (int p = 0; p < m; p += 4, tw += 24) {
        __m256 y0, y1, y2, y3;
        butterfly<Inverse>(_mm256_loadu_ps(x + 2 * p), _mm256_loadu_ps(x + 2 * (p + m)),
                           _mm256_loadu_ps(x + 2 * (p + 2 * m)), _mm256_loadu_ps(x + 2 * (p + 3 * m)), y0, y1, y2, y3);
        y1 = twiddle<Inverse>(y1, _mm256_loadu_ps(tw));
        y2 = twiddle<Inverse>(y2, _mm256_loadu_ps(tw + 8));
        y3 = twiddle<Inverse>(y3, _mm256_loadu_ps(tw + 16));
        // Rows are outputs k = 0..3 of bins p..p+3; the destination wants bin-major order y[4p + k].
        __m256d const t0 = _mm256_unpacklo_pd(_mm256_castps_pd(y0), _mm256_castps_pd(y1));
        __m256d const t1 = _mm256_unpackhi_pd(_mm256_castps_pd(y0), _mm256_castps_pd(y1));
        __m256d const t2 = _mm256_unpacklo_pd(_mm256_castps_pd(y2), _mm256_castps_pd(y3));
        __m256d const t3 = _mm256_unpackhi_pd(_mm256_castps_pd(y2), _mm256_castps_pd(y3));
        // t0 and t2 hold bins p and p+2, t1 and t3 hold p+1 and p+3. Selector 0x20 joins the low
        // halves and 0x31 the high ones, so the four stores write bins p, p+1, p+2 and p+3 in
        // order.
        float* out = y + 8 * p;
        _mm256_storeu_ps(out, _mm256_castpd_ps(_mm256_permute2f128_pd(t0, t2, 0x20)));
        _mm256_storeu_ps(out + 8, _mm256_castpd_ps(_mm256_permute2f128_pd(t1, t3, 0x20)));
        _mm256_storeu_ps(out + 16, _mm256_castpd_ps(_mm256_permute2f128_pd(t0, t2, 0x31)));
        _mm256_storeu_ps(out + 24, _mm256_castpd_ps(_mm256_permute2f128_pd(t1, t3, 0x31)));
    }
}

// Reads block p + k m of x and writes block 4p + k of y, each block being s complex values. This
// reordering replaces a separate bit-reversal step, but x and y must not overlap when n is above
// 4: with n = 16, p = 0 writes blocks 0 to 3, and block 1 is still input for p = 1.
template <bool Inverse>
VECMATH_AVX2 void passRadix4(float const* x, float* y, int n, int s, float const* tw) {
    int const m = n / 4;
    for (int p = 0; p < m; ++p) {
        __m256 const w1 = broadcastComplex(tw + 6 * p);
        __m256 const w2 = broadcastComplex(tw + 6 * p + 2);
        __m256 const w3 = broadcastComplex(tw + 6 * p + 4);
        float const* a = x + 2 * s * p;
        float const* b = a + 2 * s * m;
        float const* c = b + 2 * s * m;
        float const* d = c + 2 * s * m;
        float* out = y + 8 * s * p;
        // q counts floats, so a block is 2s long; s being a multiple of 4 makes that a whole
        // number of vectors.
        for (int q = 0; q < 2 * s; q += 8) {
            __m256 y0, y1, y2, y3;
            butterfly<Inverse>(_mm256_loadu_ps(a + q), _mm256_loadu_ps(b + q), _mm256_loadu_ps(c + q),
                               _mm256_loadu_ps(d + q), y0, y1, y2, y3);
            _mm256_storeu_ps(out + q, y0);
            _mm256_storeu_ps(out + 2 * s + q, twiddle<Inverse>(y1, w1));
            _mm256_storeu_ps(out + 4 * s + q, twiddle<Inverse>(y2, w2));
            _mm256_storeu_ps(out + 6 * s + q, twiddle<Inverse>(y3, w3));
        }
    }
}

} // namespace

VECMATH_AVX2 void avx2PassFirst(float const* x, float* y, int n, float const* tw, bool inverse) {
    if (inverse)
        passFirst<true>(x, y, n, tw);
    else
        passFirst<false>(x, y, n, tw);
}

VECMATH_AVX2 void avx2PassRadix4(float const* x, float* y, int n, int s, float const* tw, bool inverse) {
    if (inverse)
        passRadix4<true>(x, y, n, s, tw);
    else
        passRadix4<false>(x, y, n, s, tw);
}

VECMATH_AVX2 void avx2PassRadix2(float const* x, float* y, int s) {
    for (int q = 0; q < 2 * s; q += 8) {
        // Both vectors are loaded before either is stored, so x and y may be the same array.
        __m256 const a = _mm256_loadu_ps(x + q), b = _mm256_loadu_ps(x + 2 * s + q);
        _mm256_storeu_ps(y + q, _mm256_add_ps(a, b));
        _mm256_storeu_ps(y + 2 * s + q, _mm256_sub_ps(a, b));
    }
}

// Bins 0 and M/2 have no distinct partner and are left to the caller. dst may be z itself only
// when pack is false, as the shift by one float would overwrite input of a later pair.
VECMATH_AVX2 void avx2Split(float const* z, float* dst, int m, float const* w, float half, bool pack) {
    int const shift = pack ? 1 : 0;
    __m256 const h = _mm256_set1_ps(half);
    int k = 1;
    // Bins k .. k+3 from the front and M-k-3 .. M-k from the back; both ranges stay below / above M/2.
    for (; k + 4 <= m / 2; k += 4) {
        int const back = m - k - 3;
        __m256 const a = _mm256_loadu_ps(z + 2 * k);
        // The back vector is loaded in ascending order; reversing it lines up M-k with k, M-k-1
        // with k+1 and so on. The results are reversed again before they are stored.
        __m256 const b = conjugate(reverseComplex(_mm256_loadu_ps(z + 2 * back)));
        __m256 const e = _mm256_mul_ps(_mm256_add_ps(a, b), h);
        __m256 const dd = _mm256_mul_ps(_mm256_sub_ps(a, b), h);
        // o = -i d = (d.im, -d.re)
        __m256 const o = conjugate(swapReIm(dd));
        __m256 const t = cmul(o, _mm256_loadu_ps(w + 2 * k));
        _mm256_storeu_ps(dst + 2 * k - shift, _mm256_add_ps(e, t));
        _mm256_storeu_ps(dst + 2 * back - shift, reverseComplex(conjugate(_mm256_sub_ps(e, t))));
    }
    splitPairs(z, dst, m, w, half, pack, k, m / 2);
}

// Same pairing and loop bounds as avx2Split, but here the shift applies to the source and z is
// always unshifted.
VECMATH_AVX2 void avx2Merge(float const* src, float* z, int m, float const* w, float c, bool pack) {
    int const shift = pack ? 1 : 0;
    __m256 const scale = _mm256_set1_ps(c);
    int k = 1;
    for (; k + 4 <= m / 2; k += 4) {
        int const back = m - k - 3;
        __m256 const a = _mm256_loadu_ps(src + 2 * k - shift);
        __m256 const b = conjugate(reverseComplex(_mm256_loadu_ps(src + 2 * back - shift)));
        __m256 const s = _mm256_mul_ps(_mm256_add_ps(a, b), scale);
        __m256 const d = _mm256_mul_ps(_mm256_sub_ps(a, b), scale);
        // w is the table of the split; the conjugate product turns its rotation back.
        __m256 const t = cmulConj(d, _mm256_loadu_ps(w + 2 * k));
        // u = i t = (-t.im, t.re)
        __m256 const u = swapReIm(conjugate(t));
        _mm256_storeu_ps(z + 2 * k, _mm256_add_ps(s, u));
        _mm256_storeu_ps(z + 2 * back, reverseComplex(conjugate(_mm256_sub_ps(s, u))));
    }
    mergePairs(src, z, m, w, c, pack, k, m / 2);
}

} // namespace vecmath::detail

#else

namespace vecmath::detail {
// On other processors these empty bodies only satisfy the linker. They leave the output untouched,
// so callers must keep to the haveAvx2Fma() condition.
void avx2PassFirst(float const*, float*, int, float const*, bool) {}
void avx2PassRadix4(float const*, float*, int, int, float const*, bool) {}
void avx2PassRadix2(float const*, float*, int) {}
void avx2Split(float const*, float*, int, float const*, float, bool) {}
void avx2Merge(float const*, float*, int, float const*, float, bool) {}
} // namespace vecmath::detail

#endif
