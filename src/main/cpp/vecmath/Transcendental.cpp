/*
 * Applies elementary functions to float arrays, element by element. Accuracy::Bits24 sends a call
 * through the C library one value at a time; other settings use four-lane kernels, which reduce
 * the argument to a small range, evaluate a polynomial there and undo the reduction. tanh, sinh
 * and cosh build on the exponential kernel, log10 on the logarithm, and sin, cos and tan on one
 * shared sine and cosine routine. Values are loaded before the same positions are stored, so src
 * and dst may be the same array, and a count of zero or less writes nothing.
 */
#include "src/main/cpp/vecmath/Transcendental.h"

#include <cmath>
#include <emmintrin.h>

namespace vecmath {

namespace {

// Four-lane kernels (SSE2). Polynomial coefficients are the classic minimax sets for single precision
// on the reduced ranges named at each kernel.

inline __m128 select(__m128 mask, __m128 a, __m128 b) { // mask ? a : b
    // Mask lanes must be all ones or all zeros, as the comparisons produce them; any other pattern
    // would mix bits of a and b.
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

inline __m128 absValue(__m128 x) {
    return _mm_and_ps(x, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
}
inline __m128 signBits(__m128 x) {
    return _mm_and_ps(x, _mm_castsi128_ps(_mm_set1_epi32(int(0x80000000u))));
}

// Starts a Horner chain that step() continues: poly(x, 2, 3) and then step(acc, x, 4) give 2x^2 +
// 3x + 4.
inline __m128 poly(__m128 x, float c0, float c1) {
    return _mm_add_ps(_mm_mul_ps(_mm_set1_ps(c0), x), _mm_set1_ps(c1));
}
inline __m128 step(__m128 acc, __m128 x, float c) {
    return _mm_add_ps(_mm_mul_ps(acc, x), _mm_set1_ps(c));
}

// 2^n for integer lanes n in [-126, 127].
inline __m128 pow2i(__m128i n) {
    // Builds the float's exponent field directly: n = 1 gives 128 << 23, the bits of 2.0. Outside
    // the stated range the field would no longer encode 2^n.
    return _mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(n, _mm_set1_epi32(127)), 23));
}

// e^x: x = n ln2 + r, |r| <= ln2 / 2, e^r by a degree-7 polynomial.
__m128 expKernel(__m128 x) {
    __m128 const overflow = _mm_cmpgt_ps(x, _mm_set1_ps(88.72283905206835f));
    __m128 const underflow = _mm_cmplt_ps(x, _mm_set1_ps(-87.33654475f));
    __m128 const nan = _mm_cmpunord_ps(x, x);
    // The clamp keeps n within -126..128, whatever the input. A NaN lane becomes -87.3 here,
    // because max returns its second operand for NaN, so the masks taken from the original x must
    // repair the special lanes at the end.
    __m128 const xc = _mm_min_ps(_mm_max_ps(x, _mm_set1_ps(-87.3f)), _mm_set1_ps(88.7f));
    __m128i const n = _mm_cvtps_epi32(_mm_mul_ps(xc, _mm_set1_ps(1.44269504088896341f)));
    __m128 const fn = _mm_cvtepi32_ps(n);
    // ln2 is subtracted in two parts. The first has so few significant bits that its product with
    // fn is exact, which keeps r accurate. For x = 10, n = 14: 10 - 9.70703125 = 0.29296875, and
    // the second part brings r to about 0.29594.
    __m128 r = _mm_sub_ps(xc, _mm_mul_ps(fn, _mm_set1_ps(0.693359375f)));
    r = _mm_sub_ps(r, _mm_mul_ps(fn, _mm_set1_ps(-2.12194440e-4f)));
    __m128 y = poly(r, 1.9875691500e-4f, 1.3981999507e-3f);
    y = step(y, r, 8.3334519073e-3f);
    y = step(y, r, 4.1665795894e-2f);
    y = step(y, r, 1.6666665459e-1f);
    y = step(y, r, 5.0000001201e-1f);
    y = _mm_add_ps(_mm_add_ps(_mm_mul_ps(y, _mm_mul_ps(r, r)), r), _mm_set1_ps(1.0f));
    // n can reach 128 at the top of the range: scale in two steps so that 2^n never overflows early.
    __m128i const half = _mm_srai_epi32(n, 1);
    y = _mm_mul_ps(_mm_mul_ps(y, pow2i(half)), pow2i(_mm_sub_epi32(n, half)));
    y = select(overflow, _mm_set1_ps(INFINITY), y);
    // Results below the smallest normal float become +0, and so does e^-infinity.
    y = _mm_andnot_ps(underflow, y);
    return select(nan, x, y);
}

// ln x: x = m 2^e with m in [sqrt(1/2), sqrt(2)), ln(m) by a degree-9 polynomial in m - 1.
__m128 lnKernel(__m128 x) {
    __m128 const zero = _mm_setzero_ps();
    __m128 const negative = _mm_cmplt_ps(x, zero);
    __m128 const isZero = _mm_cmpeq_ps(x, zero);
    __m128 const special = _mm_or_ps(_mm_cmpunord_ps(x, x), _mm_cmpeq_ps(x, _mm_set1_ps(INFINITY)));
    __m128 const xs = _mm_max_ps(x, _mm_set1_ps(1.17549435e-38f)); // smallest normal
    __m128i const bits = _mm_castps_si128(xs);
    // Subtracting 126 instead of 127 matches a mantissa in [0.5, 1). For x = 10 the field is 130,
    // so e = 4 and m = 0.625; that is below sqrt(1/2), so e drops to 3 and m becomes 2 * 0.625 - 1
    // = 0.25. The result is 3 ln2 + ln 1.25, about 2.3026.
    __m128i e = _mm_sub_epi32(_mm_srli_epi32(bits, 23), _mm_set1_epi32(126));
    // mantissa in [0.5, 1)
    __m128 m = _mm_or_ps(_mm_and_ps(xs, _mm_castsi128_ps(_mm_set1_epi32(0x007FFFFF))), _mm_set1_ps(0.5f));
    __m128 const small = _mm_cmplt_ps(m, _mm_set1_ps(0.707106781186547524f));
    e = _mm_sub_epi32(e, _mm_and_si128(_mm_castps_si128(small), _mm_set1_epi32(1)));
    m = _mm_sub_ps(_mm_add_ps(m, _mm_and_ps(small, m)), _mm_set1_ps(1.0f));
    __m128 const fe = _mm_cvtepi32_ps(e);
    __m128 const z = _mm_mul_ps(m, m);
    __m128 y = poly(m, 7.0376836292e-2f, -1.1514610310e-1f);
    y = step(y, m, 1.1676998740e-1f);
    y = step(y, m, -1.2420140846e-1f);
    y = step(y, m, 1.4249322787e-1f);
    y = step(y, m, -1.6668057665e-1f);
    y = step(y, m, 2.0000714765e-1f);
    y = step(y, m, -2.4999993993e-1f);
    y = step(y, m, 3.3333331174e-1f);
    y = _mm_mul_ps(_mm_mul_ps(y, m), z);
    // The small part of e ln2 is added to the small terms first and the large part last, so that
    // its low bits are not rounded away early.
    y = _mm_add_ps(y, _mm_mul_ps(fe, _mm_set1_ps(-2.12194440e-4f)));
    y = _mm_sub_ps(y, _mm_mul_ps(z, _mm_set1_ps(0.5f)));
    __m128 r = _mm_add_ps(_mm_add_ps(m, y), _mm_mul_ps(fe, _mm_set1_ps(0.693359375f)));
    r = select(special, x, r);
    r = select(isZero, _mm_set1_ps(-INFINITY), r);
    return select(negative, _mm_set1_ps(NAN), r);
}

// The factor is positive and finite, so the infinities and NaNs of lnKernel pass through
// unchanged.
__m128 log10Kernel(__m128 x) {
    return _mm_mul_ps(lnKernel(x), _mm_set1_ps(0.434294481903251828f));
}

constexpr float TRIG_LIMIT = 8192.0f;

// sin and cos of |x| <= TRIG_LIMIT: octant j = x 4/pi rounded to even, three-part pi/4 reduction.
void sinCosKernel(__m128 x, __m128* sinOut, __m128* cosOut) {
    __m128 ax = absValue(x);
    // For x = 2, 2 * 4/pi is about 2.55, which truncates to 2; adding 1 and clearing the low bit
    // leaves j = 2. The remainder is 2 - pi/2, about 0.429, so sin 2 is its cosine, 0.909, and cos
    // 2 its negated sine, -0.416.
    __m128i j = _mm_cvttps_epi32(_mm_mul_ps(ax, _mm_set1_ps(1.27323954473516f)));
    j = _mm_and_si128(_mm_add_epi32(j, _mm_set1_epi32(1)), _mm_set1_epi32(~1));
    __m128 const y = _mm_cvtepi32_ps(j);
    ax = _mm_sub_ps(ax, _mm_mul_ps(y, _mm_set1_ps(0.78515625f)));
    ax = _mm_sub_ps(ax, _mm_mul_ps(y, _mm_set1_ps(2.4187564849853515625e-4f)));
    ax = _mm_sub_ps(ax, _mm_mul_ps(y, _mm_set1_ps(3.77489497744594108e-8f)));
    __m128 const z = _mm_mul_ps(ax, ax);
    __m128 s = poly(z, -1.9515295891e-4f, 8.3321608736e-3f);
    s = step(s, z, -1.6666654611e-1f);
    s = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(s, z), ax), ax);
    __m128 c = poly(z, 2.443315711809948e-5f, -1.388731625493765e-3f);
    c = step(c, z, 4.166664568298827e-2f);
    c = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(_mm_mul_ps(c, z), z), _mm_mul_ps(z, _mm_set1_ps(0.5f))), _mm_set1_ps(1.0f));
    // j & 2 swaps the roles of the two polynomials; j & 4 (and j & 2 for the cosine) flips signs.
    __m128 const swap = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(j, _mm_set1_epi32(2)), _mm_set1_epi32(2)));
    __m128 const sinPart = select(swap, c, s);
    __m128 const cosPart = select(swap, s, c);
    // Shifting by 29 moves bit 2 to the sign bit. The sine also takes the sign of x, being odd;
    // the cosine is even and does not.
    __m128i const sinFlip = _mm_slli_epi32(_mm_and_si128(j, _mm_set1_epi32(4)), 29);
    __m128i const cosFlip = _mm_slli_epi32(_mm_and_si128(_mm_add_epi32(j, _mm_set1_epi32(2)), _mm_set1_epi32(4)), 29);
    *sinOut = _mm_xor_ps(_mm_xor_ps(sinPart, _mm_castsi128_ps(sinFlip)), signBits(x));
    *cosOut = _mm_xor_ps(cosPart, _mm_castsi128_ps(cosFlip));
}

__m128 sinKernel(__m128 x) {
    __m128 s, c;
    sinCosKernel(x, &s, &c);
    return s;
}
__m128 cosKernel(__m128 x) {
    __m128 s, c;
    sinCosKernel(x, &s, &c);
    return c;
}
// No case for a zero cosine is needed in code: the division follows floating-point rules and gives
// an infinity.
__m128 tanKernel(__m128 x) {
    __m128 s, c;
    sinCosKernel(x, &s, &c);
    return _mm_div_ps(s, c);
}

// atan: reduced to |x| <= tan(pi/8) around 0, pi/4 or pi/2.
__m128 atanKernel(__m128 x) {
    __m128 const sign = signBits(x);
    __m128 ax = absValue(x);
    __m128 const big = _mm_cmpgt_ps(ax, _mm_set1_ps(2.414213562373095f));
    // big is removed from mid so that a lane has at most one mask set; the offsets are combined
    // with OR, which would garble the bits if both applied.
    __m128 const mid = _mm_andnot_ps(big, _mm_cmpgt_ps(ax, _mm_set1_ps(0.4142135623730950f)));
    __m128 const one = _mm_set1_ps(1.0f);
    // Uses atan(x) = pi/2 + atan(-1/x), and the next line pi/4 + atan((x - 1)/(x + 1)). Both are
    // computed for all lanes; x = 1 picks the second, which reduces to 0 and leaves pi/4.
    __m128 const reducedBig = _mm_div_ps(_mm_set1_ps(-1.0f), ax);
    __m128 const reducedMid = _mm_div_ps(_mm_sub_ps(ax, one), _mm_add_ps(ax, one));
    __m128 const offset = _mm_or_ps(_mm_and_ps(big, _mm_set1_ps(1.57079632679489661923f)),
                                    _mm_and_ps(mid, _mm_set1_ps(0.78539816339744830962f)));
    ax = select(big, reducedBig, select(mid, reducedMid, ax));
    __m128 const z = _mm_mul_ps(ax, ax);
    __m128 y = poly(z, 8.05374449538e-2f, -1.38776856032e-1f);
    y = step(y, z, 1.99777106478e-1f);
    y = step(y, z, -3.33329491539e-1f);
    y = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(y, z), ax), ax), offset);
    return _mm_xor_ps(y, sign);
}

// tanh: a polynomial below 0.625, else 1 - 2 / (e^(2|x|) + 1).
__m128 tanhKernel(__m128 x) {
    __m128 const sign = signBits(x);
    __m128 const ax = absValue(x);
    __m128 const z = _mm_mul_ps(x, x);
    __m128 p = poly(z, -5.70498872745e-3f, 2.06390887954e-2f);
    p = step(p, z, -5.37397155531e-2f);
    p = step(p, z, 1.33314422036e-1f);
    p = step(p, z, -3.33332819422e-1f);
    p = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(p, z), x), x);
    __m128 const e = expKernel(_mm_add_ps(ax, ax));
    // Near 0 this form would subtract two almost equal numbers, hence the polynomial there. For x
    // = 1 it gives 1 - 2 / (7.389 + 1), about 0.7616; for infinity e is infinite and the result is
    // 1.
    __m128 const large = _mm_sub_ps(_mm_set1_ps(1.0f), _mm_div_ps(_mm_set1_ps(2.0f), _mm_add_ps(e, _mm_set1_ps(1.0f))));
    __m128 const useLarge = _mm_cmpgt_ps(ax, _mm_set1_ps(0.625f));
    __m128 const r = select(useLarge, _mm_xor_ps(large, sign), p);
    return select(_mm_cmpunord_ps(x, x), x, r);
}

// sinh: a polynomial up to 1, else (e^|x| - e^-|x|) / 2 with e^|x| = (e^(|x|/2))^2, which keeps the
// result finite up to the true overflow near 89.4.
__m128 sinhKernel(__m128 x) {
    __m128 const sign = signBits(x);
    __m128 const ax = absValue(x);
    __m128 const z = _mm_mul_ps(x, x);
    __m128 p = poly(z, 2.03721912945e-4f, 8.33028376239e-3f);
    p = step(p, z, 1.66667160211e-1f);
    p = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(p, z), x), x);
    __m128 const w = expKernel(_mm_mul_ps(ax, _mm_set1_ps(0.5f)));
    // w is halved before the second multiplication because w * w alone could overflow while the
    // result still fits. For x = 2, w = 2.71828 gives 3.69453 - 0.06767 = 3.62686.
    __m128 const large =
        _mm_sub_ps(_mm_mul_ps(_mm_mul_ps(w, _mm_set1_ps(0.5f)), w), _mm_div_ps(_mm_set1_ps(0.5f), _mm_mul_ps(w, w)));
    __m128 const r = select(_mm_cmpgt_ps(ax, _mm_set1_ps(1.0f)), _mm_xor_ps(large, sign), p);
    return select(_mm_cmpunord_ps(x, x), x, r);
}

// Same halved exponent as sinhKernel, but the two terms are added, so nothing cancels near 0 and
// no polynomial is needed: x = 0 gives 0.5 + 0.5 = 1.
__m128 coshKernel(__m128 x) {
    __m128 const w = expKernel(_mm_mul_ps(absValue(x), _mm_set1_ps(0.5f)));
    return _mm_add_ps(_mm_mul_ps(_mm_mul_ps(w, _mm_set1_ps(0.5f)), w), _mm_div_ps(_mm_set1_ps(0.5f), _mm_mul_ps(w, w)));
}

template <__m128 (*Kernel)(__m128)>
void runKernel(float const* src, float* dst, int count) {
    int i = 0;
    for (; i + 4 <= count; i += 4)
        _mm_storeu_ps(dst + i, Kernel(_mm_loadu_ps(src + i)));
    // The last one to three values go through a zero-padded copy, so nothing is read or written
    // beyond count and they get the same kernel as the full blocks.
    if (i < count) {
        float lanes[4] = {0, 0, 0, 0};
        for (int k = i; k < count; ++k)
            lanes[k - i] = src[k];
        _mm_storeu_ps(lanes, Kernel(_mm_loadu_ps(lanes)));
        for (int k = i; k < count; ++k)
            dst[k] = lanes[k - i];
    }
}

// The trigonometric kernels with a lane-wise C-library path for arguments beyond TRIG_LIMIT (and for
// infinities and NaNs, which the reduction cannot take).
template <__m128 (*Kernel)(__m128), float (*Library)(float)>
void runTrigKernel(float const* src, float* dst, int count) {
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128 const x = _mm_loadu_ps(src + i);
        // The comparison is false for NaN, so such lanes fail the test too. One failing lane sends
        // its whole block of four to Library.
        __m128 const inRange = _mm_cmple_ps(absValue(x), _mm_set1_ps(TRIG_LIMIT));
        if (_mm_movemask_ps(inRange) == 0xF) {
            _mm_storeu_ps(dst + i, Kernel(x));
        } else {
            float lanes[4];
            _mm_storeu_ps(lanes, x);
            for (int k = 0; k < 4; ++k)
                dst[i + k] = Library(lanes[k]);
        }
    }
    // The remaining values use Library whatever their size, so the route an argument takes also
    // depends on its position in the array.
    for (; i < count; ++i)
        dst[i] = Library(src[i]);
}

template <float (*Library)(float)>
void runLibrary(float const* src, float* dst, int count) {
    for (int i = 0; i < count; ++i)
        dst[i] = Library(src[i]);
}

// These wrappers give each library function a single float-to-float signature, as the template
// parameter Library requires; std::exp itself is overloaded.
float libExp(float x) {
    return std::exp(x);
}
float libLn(float x) {
    return std::log(x);
}
float libLog10(float x) {
    return std::log10(x);
}
float libSin(float x) {
    return std::sin(x);
}
float libCos(float x) {
    return std::cos(x);
}
float libTan(float x) {
    return std::tan(x);
}
float libAtan(float x) {
    return std::atan(x);
}
float libSinh(float x) {
    return std::sinh(x);
}
float libCosh(float x) {
    return std::cosh(x);
}
float libTanh(float x) {
    return std::tanh(x);
}
float libCbrt(float x) {
    return std::cbrt(x);
}

} // namespace

// Only Bits24 is tested for, so any other Accuracy value selects the kernel. The functions below
// follow the same rule.
void exp(float const* src, float* dst, int count, Accuracy accuracy) {
    if (accuracy == Accuracy::Bits24)
        runLibrary<libExp>(src, dst, count);
    else
        runKernel<expKernel>(src, dst, count);
}

void ln(float const* src, float* dst, int count, Accuracy accuracy) {
    if (accuracy == Accuracy::Bits24)
        runLibrary<libLn>(src, dst, count);
    else
        runKernel<lnKernel>(src, dst, count);
}

void log10(float const* src, float* dst, int count, Accuracy accuracy) {
    if (accuracy == Accuracy::Bits24)
        runLibrary<libLog10>(src, dst, count);
    else
        runKernel<log10Kernel>(src, dst, count);
}

// Below Bits24 the library is still used for blocks the reduction cannot take, so large arguments
// work but run slower.
void sin(float const* src, float* dst, int count, Accuracy accuracy) {
    if (accuracy == Accuracy::Bits24)
        runLibrary<libSin>(src, dst, count);
    else
        runTrigKernel<sinKernel, libSin>(src, dst, count);
}

void cos(float const* src, float* dst, int count, Accuracy accuracy) {
    if (accuracy == Accuracy::Bits24)
        runLibrary<libCos>(src, dst, count);
    else
        runTrigKernel<cosKernel, libCos>(src, dst, count);
}

void tan(float const* src, float* dst, int count, Accuracy accuracy) {
    if (accuracy == Accuracy::Bits24)
        runLibrary<libTan>(src, dst, count);
    else
        runTrigKernel<tanKernel, libTan>(src, dst, count);
}

void atan(float const* src, float* dst, int count, Accuracy accuracy) {
    if (accuracy == Accuracy::Bits24)
        runLibrary<libAtan>(src, dst, count);
    else
        runKernel<atanKernel>(src, dst, count);
}

void sinh(float const* src, float* dst, int count, Accuracy accuracy) {
    if (accuracy == Accuracy::Bits24)
        runLibrary<libSinh>(src, dst, count);
    else
        runKernel<sinhKernel>(src, dst, count);
}

void cosh(float const* src, float* dst, int count, Accuracy accuracy) {
    if (accuracy == Accuracy::Bits24)
        runLibrary<libCosh>(src, dst, count);
    else
        runKernel<coshKernel>(src, dst, count);
}

void tanh(float const* src, float* dst, int count, Accuracy accuracy) {
    if (accuracy == Accuracy::Bits24)
        runLibrary<libTanh>(src, dst, count);
    else
        runKernel<tanhKernel>(src, dst, count);
}

// There is no kernel for the cube root, so there is no accuracy to choose; negative input gives a
// negative root.
void cbrt(float const* src, float* dst, int count) {
    runLibrary<libCbrt>(src, dst, count);
}

} // namespace vecmath
