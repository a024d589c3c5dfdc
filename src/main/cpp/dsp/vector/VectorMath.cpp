/*
 * Runs element-wise arithmetic, rounding, approximations and reductions over float arrays and
 * buffer views, four SSE lanes at a time. Small operation structs or lambdas supply the
 * arithmetic, and a few loop templates apply it. A view's buffer carries a state: 0 means that one
 * constant stands for the block. When all inputs of a view operation are constant, the scalar form
 * runs once and the result is stored as a constant again; otherwise samples are written and the
 * state becomes the channel count. Inputs must therefore be captured before the output's state
 * changes, since both may share a buffer.
 */
#include "src/main/include/engine/vector/VectorMath.h"

#include "src/main/cpp/vecmath/Transcendental.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <limits>

namespace engine {

namespace {

// --- Lane operations ---

// 1 / d from the approximate reciprocal and one Newton-Raphson step (about 22 bits).
inline __m128 refinedReciprocal(__m128 d) {
    __m128 const r = _mm_rcp_ps(d);
    // This is r (2 - d r), written as 2r - d r r. For d = 4 and an estimate of 0.2499 it gives
    // 0.4998 - 0.24980004 = 0.24999996, so the error shrinks roughly to its square.
    return _mm_sub_ps(_mm_add_ps(r, r), _mm_mul_ps(d, _mm_mul_ps(r, r)));
}

inline __m128 absValue(__m128 x) {
    // Clearing the sign bit needs no comparison and also turns -0 into +0.
    return _mm_and_ps(x, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
}

// The operation structs share one shape: v works on four lanes, s on the single value of a
// compressed view. The templates call both by these names, so a change to one form needs the same
// change in the other.
struct Add {
    static __m128 v(__m128 a, __m128 b) { return _mm_add_ps(a, b); }
    static float s(float a, float b) { return a + b; }
};
struct Sub {
    static __m128 v(__m128 a, __m128 b) { return _mm_sub_ps(a, b); }
    static float s(float a, float b) { return a - b; }
};
struct Mul {
    static __m128 v(__m128 a, __m128 b) { return _mm_mul_ps(a, b); }
    static float s(float a, float b) { return a * b; }
};
struct Div { // vector form by refined reciprocal, compressed form exact
    static __m128 v(__m128 a, __m128 b) { return _mm_mul_ps(a, refinedReciprocal(b)); }
    static float s(float a, float b) { return a / b; }
};
// The scalar form goes through the SSE instruction so that it treats NaN like the vector form: if
// either operand is NaN, the second one is returned. Thus (NaN, 2) gives 2 and (2, NaN) gives NaN,
// which makes the operand order matter.
struct Max {
    static __m128 v(__m128 a, __m128 b) { return _mm_max_ps(a, b); }
    static float s(float a, float b) { return _mm_cvtss_f32(_mm_max_ss(_mm_set_ss(a), _mm_set_ss(b))); }
};
struct Min {
    static __m128 v(__m128 a, __m128 b) { return _mm_min_ps(a, b); }
    static float s(float a, float b) { return _mm_cvtss_f32(_mm_min_ss(_mm_set_ss(a), _mm_set_ss(b))); }
};

struct Square {
    static __m128 v(__m128 a) { return _mm_mul_ps(a, a); }
    static float s(float a) { return a * a; }
};
struct Sqrt {
    static __m128 v(__m128 a) { return _mm_sqrt_ps(a); }
    static float s(float a) { return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(a))); }
};
// Both forms use the hardware estimate of about 12 bits without refinement, so a compressed view
// gets the same precision as a full one.
struct RcpSqrt {
    static __m128 v(__m128 a) { return _mm_rsqrt_ps(a); }
    static float s(float a) { return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(a))); }
};
struct Rcp {
    static __m128 v(__m128 a) { return _mm_rcp_ps(a); }
    static float s(float a) { return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(a))); }
};
struct Abs {
    static __m128 v(__m128 a) { return absValue(a); }
    static float s(float a) { return std::fabs(a); }
};
// Lets copying use the same loops as the arithmetic, including their handling of compressed views.
struct Copy {
    static __m128 v(__m128 a) { return a; }
    static float s(float a) { return a; }
};

// --- Array loops, blocks of 8 ---

template <class Op>
void arrayBinary(float const* a, float const* b, float* dst, int count) {
    // The pointers must be 16-byte aligned, and the loop works in whole blocks: a count of 10
    // reads and writes 16 floats, so arrays need room up to the next multiple of 8. Four values
    // are loaded before their four results are stored, which lets dst be the same array as a or b.
    for (int i = 0; i < count; i += 8) {
        _mm_store_ps(dst + i, Op::v(_mm_load_ps(a + i), _mm_load_ps(b + i)));
        _mm_store_ps(dst + i + 4, Op::v(_mm_load_ps(a + i + 4), _mm_load_ps(b + i + 4)));
    }
}

// The constant is the second operand, so Sub yields a[i] - x, and Max or Min replace a NaN sample
// with x.
template <class Op>
void arrayWithConstant(float const* a, float x, float* dst, int count) {
    __m128 const c = _mm_set1_ps(x);
    for (int i = 0; i < count; i += 8) {
        _mm_store_ps(dst + i, Op::v(_mm_load_ps(a + i), c));
        _mm_store_ps(dst + i + 4, Op::v(_mm_load_ps(a + i + 4), c));
    }
}

template <class Op>
void arrayUnary(float const* src, float* dst, int count) {
    for (int i = 0; i < count; i += 8) {
        _mm_store_ps(dst + i, Op::v(_mm_load_ps(src + i)));
        _mm_store_ps(dst + i + 4, Op::v(_mm_load_ps(src + i + 4)));
    }
}

// Takes a callable instead of an operation struct, for functions that capture values, such as the
// limits of a clamp, or that have no scalar counterpart.
template <class F>
void arrayMap(float const* src, float* dst, int count, F f) {
    for (int i = 0; i < count; i += 8) {
        _mm_store_ps(dst + i, f(_mm_load_ps(src + i)));
        _mm_store_ps(dst + i + 4, f(_mm_load_ps(src + i + 4)));
    }
}

// Same as arrayMap but in steps of 4, so a count of 9 touches 12 floats where the blocks of 8
// would touch 16.
template <class F>
void arrayMap4(float const* src, float* dst, int count, F f) {
    for (int i = 0; i < count; i += 4)
        _mm_store_ps(dst + i, f(_mm_load_ps(src + i)));
}

// --- Buffer views ---

inline bool compressed(AudioBufferReader r) {
    // Reads the buffer's state at the moment of the call. It has to be asked before
    // writeCompressed or markFull runs on a buffer that the reader shares.
    return r.buffer->state == 0;
}

// Advance per block of 8: 8 values for a full reader, none for a compressed one.
inline int stepOf(AudioBufferReader r) {
    return r.buffer->state == 0 ? 0 : 8;
}

// Stores a constant block: the pattern slots at the start of the buffer receive the value and
// state 0 declares it constant. The sample count plays no part, so a compressed result stands for
// the block as a whole. The value arrives already computed, so overwriting a pattern it was read
// from does no harm.
inline void writeCompressed(AudioBufferWriter w, float value) {
    float* pattern = w.buffer->data();
    for (uint32_t i = 0; i < AudioBuffer::PATTERN_SLOTS; ++i)
        pattern[i] = value;
    w.buffer->state = 0;
}

// Changes the state alone and does not expand a constant into samples. A caller coming from a
// compressed buffer must already hold the old constant and must write the samples itself.
inline void markFull(AudioBufferWriter w) {
    w.buffer->state = int32_t(w.buffer->channels);
}

// A reader of one channel as a stream of 4-lane vectors: a compressed one is loaded once up front, so
// that a writer on the same buffer can overwrite the pattern without changing what is read.
struct ReaderStream {
    // The step is taken from the state here and kept, so the stream goes on delivering the
    // constant after markFull has changed the buffer's state.
    explicit ReaderStream(AudioBufferReader r) : data(r.data), step(stepOf(r)), constant(_mm_set1_ps(r.data[0])) {}
    __m128 at(int block, int half) const { return step == 0 ? constant : _mm_load_ps(data + block * 8 + half * 4); }
    float const* data;
    int step;
    __m128 constant;
};

// The old values of a writer: its snapshot constant when it was compressed, else its samples.
struct WriterStream {
    // Relies on the writer's own snapshot and not on the buffer's state, so it can be built
    // without asking whether the state has since changed.
    explicit WriterStream(AudioBufferWriter w)
        : data(w.data), wasCompressed(w.wasCompressed), constant(_mm_set1_ps(w.compressedValue)) {}
    __m128 at(int block, int half) const { return wasCompressed ? constant : _mm_load_ps(data + block * 8 + half * 4); }
    float const* data;
    bool wasCompressed;
    __m128 constant;
};

// Rounds up to whole blocks of 8: 8 values need one block, 9 need two, and a zero or negative
// count needs none.
inline int blocksOf(int count) {
    return count <= 0 ? 0 : (count + 7) / 8;
}

// w := a op b. The result stays compressed if both inputs are; one full input is enough to make it
// full, with the other input's constant repeated in the lanes.
template <class Op>
void viewBinary(AudioBufferReader a, AudioBufferReader b, AudioBufferWriter w, int count) {
    if (compressed(a) && compressed(b)) {
        writeCompressed(w, Op::s(a.data[0], b.data[0]));
        return;
    }
    // The streams must exist before markFull. If a compressed input shares the buffer with w, the
    // new state would make it look full, and its pattern would be read as samples.
    ReaderStream const sa(a), sb(b);
    markFull(w);
    for (int k = 0, n = blocksOf(count); k < n; ++k)
        for (int h = 0; h < 2; ++h)
            _mm_store_ps(w.data + k * 8 + h * 4, Op::v(sa.at(k, h), sb.at(k, h)));
}

// w := w op r
template <class Op>
void viewInPlace(AudioBufferReader r, AudioBufferWriter w, int count) {
    if (compressed(r) && w.wasCompressed) {
        // The old value of w is the first operand, which matters for Sub and Div: w = 5 and r = 2
        // give 3.
        writeCompressed(w, Op::s(w.compressedValue, r.data[0]));
        return;
    }
    ReaderStream const sr(r);
    WriterStream const sw(w);
    markFull(w);
    for (int k = 0, n = blocksOf(count); k < n; ++k)
        for (int h = 0; h < 2; ++h)
            _mm_store_ps(w.data + k * 8 + h * 4, Op::v(sw.at(k, h), sr.at(k, h)));
}

// w := f(r)
template <class F, class S>
void viewMap(AudioBufferReader r, AudioBufferWriter w, int count, F vf, S sf) {
    if (compressed(r)) {
        writeCompressed(w, sf(r.data[0]));
        return;
    }
    // The reader is known to be full from here on, so its samples are loaded directly and no
    // stream with a saved constant is needed.
    markFull(w);
    for (int k = 0, n = blocksOf(count); k < n; ++k)
        for (int h = 0; h < 2; ++h)
            _mm_store_ps(w.data + k * 8 + h * 4, vf(_mm_load_ps(r.data + k * 8 + h * 4)));
}

// w := f(w)
template <class F, class S>
void viewMapInPlace(AudioBufferWriter w, int count, F vf, S sf) {
    if (w.wasCompressed) {
        writeCompressed(w, sf(w.compressedValue));
        return;
    }
    // The writer already held samples, so unlike in viewMap the state is left as it is.
    for (int k = 0, n = blocksOf(count); k < n; ++k)
        for (int h = 0; h < 2; ++h)
            _mm_store_ps(w.data + k * 8 + h * 4, vf(_mm_load_ps(w.data + k * 8 + h * 4)));
}

template <class Op>
void viewUnary(AudioBufferReader r, AudioBufferWriter w, int count) {
    viewMap(
        r, w, count, [](__m128 a) { return Op::v(a); }, [](float a) { return Op::s(a); });
}

template <class Op>
void viewUnaryInPlace(AudioBufferWriter w, int count) {
    viewMapInPlace(
        w, count, [](__m128 a) { return Op::v(a); }, [](float a) { return Op::s(a); });
}

// --- Rounding ---

inline __m128 roundCurrentMode(__m128 x) {
    // The detour through 32-bit integers does the rounding. In the default mode ties go to the
    // even neighbour, so 2.5 becomes 2 and 3.5 becomes 4. A value outside the int32 range, or NaN,
    // comes out as -2147483648.
    return _mm_cvtepi32_ps(_mm_cvtps_epi32(x));
}
inline __m128 truncate(__m128 x) {
    // This conversion ignores the rounding mode and cuts toward zero, so -1.7 becomes -1. The
    // int32 range limit applies here too.
    return _mm_cvtepi32_ps(_mm_cvttps_epi32(x));
}

// Converts under a rounding mode set in the SSE control word (bits 13-14), then restores the word.
void roundWithMode(float const* src, float* dst, int count, unsigned roundingBits) {
    unsigned const saved = _mm_getcsr();
    // Both mode bits are cleared before the new ones are set; a leftover bit combined with the new
    // one could select truncation (0x6000) instead.
    _mm_setcsr((saved & ~0x6000u) | roundingBits);
    arrayMap(src, dst, count, roundCurrentMode);
    // The control word belongs to the thread, so without this all its later SSE arithmetic would
    // keep rounding in one direction.
    _mm_setcsr(saved);
}

// With ROUND_DOWN -1.2 becomes -2, with ROUND_UP it becomes -1.
constexpr unsigned ROUND_DOWN = 0x2000;
constexpr unsigned ROUND_UP = 0x4000;

// --- Reductions: four lanes over whole blocks of 4, combined as (0 + 2) + (1 + 3), then the rest ---

template <bool Aligned>
inline __m128 load(float const* p) {
    return Aligned ? _mm_load_ps(p) : _mm_loadu_ps(p);
}

inline float lanes(__m128 v, int i) {
    float out[4];
    _mm_storeu_ps(out, v);
    return out[i];
}

inline float combineSum(__m128 v) {
    return (lanes(v, 0) + lanes(v, 2)) + (lanes(v, 1) + lanes(v, 3));
}

// Reads exactly count values, unlike the array loops that round up to whole blocks. For a count of
// 6, the lanes take values 0 to 3 and the last two are added singly. An empty input gives 0.
template <bool Aligned, class Map>
float reduceSum(float const* src, int count, Map map) {
    __m128 acc = _mm_setzero_ps();
    int i = 0;
    for (; i + 4 <= count; i += 4)
        acc = _mm_add_ps(acc, map(load<Aligned>(src + i)));
    float result = combineSum(acc);
    // The single value is spread over the lanes so that the same map function serves both loops;
    // lane 0 holds its result.
    for (; i < count; ++i)
        result += lanes(map(_mm_set1_ps(src[i])), 0);
    return result;
}

// The start value is also the result for an empty input, so it must be one that pick lets any
// sample replace: minus infinity for a maximum, plus infinity for a minimum.
template <bool Aligned, class Pick, class Map>
float reduceExtreme(float const* src, int count, float start, Pick pick, Map map) {
    __m128 acc = _mm_set1_ps(start);
    int i = 0;
    for (; i + 4 <= count; i += 4)
        acc = pick(acc, map(load<Aligned>(src + i)));
    // Reduces the four lanes to one in lane 0; the upper lanes carry nothing of interest from here
    // on, and the remaining values are folded in the same way.
    __m128 r = pick(pick(_mm_set_ss(lanes(acc, 0)), _mm_set_ss(lanes(acc, 1))),
                    pick(_mm_set_ss(lanes(acc, 2)), _mm_set_ss(lanes(acc, 3))));
    for (; i < count; ++i)
        r = pick(r, map(_mm_set_ss(src[i])));
    return _mm_cvtss_f32(r);
}

auto const identity = [](__m128 v) { return v; };
auto const squareOf = [](__m128 v) { return _mm_mul_ps(v, v); };
auto const absOf = [](__m128 v) { return absValue(v); };
auto const pickMax = [](__m128 a, __m128 b) { return _mm_max_ps(a, b); };
auto const pickMin = [](__m128 a, __m128 b) { return _mm_min_ps(a, b); };

// --- Approximations ---

inline __m128 pow2ApproxLanes(__m128 x) {
    // Adding the exponent bias first makes t positive for x above -127, so the truncation below
    // acts as a floor and f lies in [0, 1).
    __m128 const t = _mm_add_ps(x, _mm_set1_ps(127.0f));
    __m128i const i = _mm_cvttps_epi32(t);
    __m128 const f = _mm_sub_ps(t, _mm_cvtepi32_ps(i));
    // A cubic for 2^f that runs from 1 to just under 2, so its own exponent field can be replaced.
    // For x = 3.5, i is 130 and f is 0.5; the cubic gives about 1.4141, and exponent 130 scales it
    // by 8 to about 11.313.
    __m128 p = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(0.07912522f), f), _mm_set1_ps(0.2249463f));
    p = _mm_add_ps(_mm_mul_ps(p, f), _mm_set1_ps(0.69592845f));
    p = _mm_add_ps(_mm_mul_ps(p, f), _mm_set1_ps(1.0f));
    // The exponent is cut to eight bits and so wraps instead of saturating. Results are meaningful
    // for x from -126 to below 128.
    __m128i const exponent = _mm_slli_epi32(_mm_and_si128(i, _mm_set1_epi32(0xFF)), 23);
    __m128i const rest = _mm_and_si128(_mm_castps_si128(p), _mm_set1_epi32(int(0x807FFFFFu)));
    return _mm_castsi128_ps(_mm_or_si128(exponent, rest));
}

inline __m128 log2ApproxLanes(__m128 x) {
    __m128i const b = _mm_castps_si128(x);
    // Replacing the exponent field with that of 1.0 leaves the mantissa in [1, 2), so m lies in
    // [0, 1). For x = 10 = 1.25 * 8, m is 0.25 and e below is 3.
    __m128 const m = _mm_sub_ps(
        _mm_castsi128_ps(_mm_or_si128(_mm_and_si128(b, _mm_set1_epi32(0x007FFFFF)), _mm_set1_epi32(0x3F800000))),
        _mm_set1_ps(1.0f));
    // The shift assumes a clear sign bit: a negative x would add 256 to the exponent. Zero gives
    // -127, not minus infinity.
    __m128 const e = _mm_sub_ps(_mm_cvtepi32_ps(_mm_srli_epi32(b, 23)), _mm_set1_ps(127.0f));
    // A cubic for log2(1 + m) without a constant term, so powers of two come out exact. It reaches
    // about 1 at m = 1, which joins neighbouring octaves. For x = 10 it gives about 0.3216, hence
    // 3.3216 in all.
    __m128 p = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(0.1563861f), m), _mm_set1_ps(-0.57725066f));
    p = _mm_add_ps(_mm_mul_ps(p, m), _mm_set1_ps(1.4208646f));
    return _mm_add_ps(_mm_mul_ps(p, m), e);
}

inline __m128 tanhApprox7Lanes(__m128 x) {
    // The polynomial is the Taylor series of tanh up to x^7, which turns back down beyond about
    // 1.139. Clamping at that peak keeps the curve from falling again; the output therefore levels
    // off near 0.768, not 1.
    x = _mm_min_ps(_mm_max_ps(x, _mm_set1_ps(-1.139f)), _mm_set1_ps(1.139f));
    __m128 const x2 = _mm_mul_ps(x, x);
    __m128 const x4 = _mm_mul_ps(x2, x2);
    __m128 const x6 = _mm_mul_ps(x4, x2);
    __m128 p = _mm_sub_ps(_mm_set1_ps(1.0f), _mm_mul_ps(_mm_set1_ps(0.33333334f), x2));
    p = _mm_add_ps(p, _mm_mul_ps(_mm_set1_ps(0.13333334f), x4));
    p = _mm_sub_ps(p, _mm_mul_ps(_mm_set1_ps(0.053968254f), x6));
    return _mm_mul_ps(x, p);
}

inline __m128 softClipLanes(__m128 x) {
    // The curve is x - (4 / 27) x^3. At the limit of 1.5 it gives 1.5 - 0.5 = 1 with zero slope,
    // so the clamp joins without a kink and the output stays within -1 to 1.
    x = _mm_min_ps(_mm_max_ps(x, _mm_set1_ps(-1.5f)), _mm_set1_ps(1.5f));
    return _mm_add_ps(x, _mm_mul_ps(_mm_mul_ps(x, x), _mm_mul_ps(x, _mm_set1_ps(-0.14814815f))));
}

} // namespace

// --- Arrays ---

void add(float const* src, float* dst, int count) {
    arrayBinary<Add>(dst, src, dst, count);
}
void add(float const* a, float const* b, float* dst, int count) {
    arrayBinary<Add>(a, b, dst, count);
}
void addc(float x, float* dst, int count) {
    arrayWithConstant<Add>(dst, x, dst, count);
}
void addc(float const* src, float x, float* dst, int count) {
    arrayWithConstant<Add>(src, x, dst, count);
}
void sub(float const* src, float* dst, int count) {
    // dst comes first, so this is dst[i] - src[i].
    arrayBinary<Sub>(dst, src, dst, count);
}
void sub(float const* a, float const* b, float* dst, int count) {
    arrayBinary<Sub>(a, b, dst, count);
}
void subc(float x, float* dst, int count) {
    arrayWithConstant<Sub>(dst, x, dst, count);
}
void subc(float const* src, float x, float* dst, int count) {
    arrayWithConstant<Sub>(src, x, dst, count);
}
void mul(float const* src, float* dst, int count) {
    arrayBinary<Mul>(dst, src, dst, count);
}
void mul(float const* a, float const* b, float* dst, int count) {
    arrayBinary<Mul>(a, b, dst, count);
}
void mulc(float x, float* dst, int count) {
    arrayWithConstant<Mul>(dst, x, dst, count);
}
void mulc(float const* src, float x, float* dst, int count) {
    arrayWithConstant<Mul>(src, x, dst, count);
}
void div(float const* src, float* dst, int count) {
    // Computes dst[i] / src[i] through the refined reciprocal, so the last bits can differ from a
    // true division.
    arrayBinary<Div>(dst, src, dst, count);
}
void div(float const* a, float const* b, float* dst, int count) {
    arrayBinary<Div>(a, b, dst, count);
}
void divc(float x, float* dst, int count) {
    // One division up front and then multiplications: for x = 4 the samples are scaled by 0.25.
    // When 1 / x is not exact, the last bit can differ from a true division.
    arrayWithConstant<Mul>(dst, 1.0f / x, dst, count);
}
void divc(float const* src, float x, float* dst, int count) {
    arrayWithConstant<Mul>(src, 1.0f / x, dst, count);
}
void max(float const* src, float* dst, int count) {
    arrayBinary<Max>(dst, src, dst, count);
}
void max(float const* a, float const* b, float* dst, int count) {
    arrayBinary<Max>(a, b, dst, count);
}
void min(float const* src, float* dst, int count) {
    arrayBinary<Min>(dst, src, dst, count);
}
void min(float const* a, float const* b, float* dst, int count) {
    arrayBinary<Min>(a, b, dst, count);
}
void maxc(float x, float* dst, int count) {
    arrayWithConstant<Max>(dst, x, dst, count);
}
void maxc(float const* src, float x, float* dst, int count) {
    arrayWithConstant<Max>(src, x, dst, count);
}
void minc(float x, float* dst, int count) {
    arrayWithConstant<Min>(dst, x, dst, count);
}
void minc(float const* src, float x, float* dst, int count) {
    arrayWithConstant<Min>(src, x, dst, count);
}

// All three inputs of a group are loaded before its store, so dst may also be a or b.
void madd(float const* a, float const* b, float* dst, int count) {
    for (int i = 0; i < count; i += 8)
        for (int h = 0; h < 8; h += 4)
            _mm_store_ps(dst + i + h, _mm_add_ps(_mm_load_ps(dst + i + h),
                                                 _mm_mul_ps(_mm_load_ps(a + i + h), _mm_load_ps(b + i + h))));
}

void maddc(float const* src, float x, float* dst, int count) {
    __m128 const c = _mm_set1_ps(x);
    for (int i = 0; i < count; i += 8) {
        _mm_store_ps(dst + i, _mm_add_ps(_mm_load_ps(dst + i), _mm_mul_ps(_mm_load_ps(src + i), c)));
        _mm_store_ps(dst + i + 4, _mm_add_ps(_mm_load_ps(dst + i + 4), _mm_mul_ps(_mm_load_ps(src + i + 4), c)));
    }
}

void square(float* dst, int count) {
    arrayUnary<Square>(dst, dst, count);
}
void square(float const* src, float* dst, int count) {
    arrayUnary<Square>(src, dst, count);
}
void sqrt(float* dst, int count) {
    arrayUnary<Sqrt>(dst, dst, count);
}
void sqrt(float const* src, float* dst, int count) {
    arrayUnary<Sqrt>(src, dst, count);
}
// An estimate, not an exact result; zero gives an infinity and a negative value NaN.
void rcpsqrt(float* dst, int count) {
    arrayUnary<RcpSqrt>(dst, dst, count);
}
void rcpsqrt(float const* src, float* dst, int count) {
    arrayUnary<RcpSqrt>(src, dst, count);
}
void rcp(float* dst, int count) {
    arrayUnary<Rcp>(dst, dst, count);
}
void rcp(float const* src, float* dst, int count) {
    arrayUnary<Rcp>(src, dst, count);
}

void limitRange(float* dst, float low, float high, int count) {
    limitRange(dst, dst, low, high, count);
}
void limitRange(float const* src, float* dst, float low, float high, int count) {
    __m128 const lo = _mm_set1_ps(low), hi = _mm_set1_ps(high);
    // The lower bound is applied first, so if the bounds are crossed the result is high. With
    // ordered bounds a NaN sample becomes low, because the maximum returns its second operand.
    arrayMap(src, dst, count, [lo, hi](__m128 x) { return _mm_min_ps(_mm_max_ps(x, lo), hi); });
}

void abs(float* dst, int count) {
    arrayUnary<Abs>(dst, dst, count);
}
void abs(float const* src, float* dst, int count) {
    arrayUnary<Abs>(src, dst, count);
}

void cpy(float const* src, float* dst, int count) {
    arrayUnary<Copy>(src, dst, count);
}
// Lifts the alignment rule for src alone; dst must still be 16-byte aligned and have room for
// whole blocks of 8.
void cpy_unaligned(float const* src, float* dst, int count) {
    for (int i = 0; i < count; i += 8) {
        _mm_store_ps(dst + i, _mm_loadu_ps(src + i));
        _mm_store_ps(dst + i + 4, _mm_loadu_ps(src + i + 4));
    }
}

void init_block(float x, float* dst, int count) {
    __m128 const v = _mm_set1_ps(x);
    for (int i = 0; i < count; i += 8) {
        _mm_store_ps(dst + i, v);
        _mm_store_ps(dst + i + 4, v);
    }
}

void zero_block(float* dst, int count) {
    // A negative count would turn into a huge size_t. Unlike init_block, this writes exactly count
    // floats and needs no alignment.
    if (count > 0)
        std::memset(dst, 0, size_t(count) * sizeof(float));
}

void round(float* dst, int count) {
    arrayMap(dst, dst, count, roundCurrentMode);
}
void round(float const* src, float* dst, int count) {
    arrayMap(src, dst, count, roundCurrentMode);
}
void trunc(float* dst, int count) {
    arrayMap(dst, dst, count, truncate);
}
void trunc(float const* src, float* dst, int count) {
    arrayMap(src, dst, count, truncate);
}
void ceil(float* dst, int count) {
    roundWithMode(dst, dst, count, ROUND_UP);
}
void ceil(float const* src, float* dst, int count) {
    roundWithMode(src, dst, count, ROUND_UP);
}
void floor(float* dst, int count) {
    roundWithMode(dst, dst, count, ROUND_DOWN);
}
void floor(float const* src, float* dst, int count) {
    roundWithMode(src, dst, count, ROUND_DOWN);
}

// Splits toward zero, so the fraction keeps the sign of the input: -2.75 becomes -2 and -0.75.
// Both outputs must be 16-byte aligned and are written in groups of four.
void modf(float const* src, float* fraction, int32_t* integers, int count) {
    for (int i = 0; i < count; i += 4) {
        __m128 const x = _mm_load_ps(src + i);
        __m128i const n = _mm_cvttps_epi32(x);
        _mm_store_si128(reinterpret_cast<__m128i*>(integers + i), n);
        _mm_store_ps(fraction + i, _mm_sub_ps(x, _mm_cvtepi32_ps(n)));
    }
}

void pow2Approx(float const* src, float* dst, int count) {
    arrayMap4(src, dst, count, pow2ApproxLanes);
}
void log2Approx(float const* src, float* dst, int count) {
    arrayMap4(src, dst, count, log2ApproxLanes);
}
void tanhApprox7(float* dst, int count) {
    arrayMap4(dst, dst, count, tanhApprox7Lanes);
}
float tanhApprox7(float x) {
    // Runs the array form's polynomial on lane 0, so single values and blocks follow the same
    // curve.
    return _mm_cvtss_f32(tanhApprox7Lanes(_mm_set_ss(x)));
}
void soft_clip(float* dst, int count) {
    arrayMap4(dst, dst, count, softClipLanes);
}

// Touches exactly count elements and needs no alignment, which suits ranges where the block loops
// would run past the end.
void add_scalar(float const* src, float* dst, int count) {
    for (int i = 0; i < count; ++i)
        dst[i] += src[i];
}

// src may be unaligned, dst may not; the count is rounded up to a multiple of 4.
void add_unaligned(float const* src, float* dst, int count) {
    for (int i = 0; i < count; i += 4)
        _mm_store_ps(dst + i, _mm_add_ps(_mm_load_ps(dst + i), _mm_loadu_ps(src + i)));
}

// Writes src in reverse order to dst, replacing what was there; nothing is added to the old
// contents.
void reverseMergeBuffer(float const* src, float* dst, int count) {
    if (src == dst) {
        // In place, values are swapped from both ends inward; with an odd count the middle one
        // stays.
        for (int i = 0; i < count / 2; ++i) {
            float const t = dst[i];
            dst[i] = dst[count - 1 - i];
            dst[count - 1 - i] = t;
        }
        return;
    }
    bool const overlap = src < dst + count && dst < src + count;
    int i = 0;
    // The vector loop is limited to disjoint ranges; otherwise the loop at the end does all the
    // work from i = 0.
    if (!overlap)
        for (; i + 4 <= count; i += 4) {
            // For a count of 10 the first pass loads src[6..9] and stores it as 9, 8, 7, 6, and
            // the second takes src[2..5]. The loop below then writes src[1] and src[0].
            __m128 const v = _mm_loadu_ps(src + count - 4 - i);
            _mm_storeu_ps(dst + i, _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3)));
        }
    for (; i < count; ++i)
        dst[i] = src[count - 1 - i];
}

// --- Reductions ---

float sum(float const* src, int count) {
    return reduceSum<true>(src, count, identity);
}
float sumabs(float const* src, int count) {
    return reduceSum<true>(src, count, absOf);
}
float max(float const* src, int count) {
    return reduceExtreme<true>(src, count, -std::numeric_limits<float>::infinity(), pickMax, identity);
}
float min(float const* src, int count) {
    return reduceExtreme<true>(src, count, std::numeric_limits<float>::infinity(), pickMin, identity);
}
float maxabs(float const* src, int count) {
    // Absolute values cannot lie below 0, so 0 serves as the start and is the result for an empty
    // input.
    return reduceExtreme<true>(src, count, 0.0f, pickMax, absOf);
}
float minabs(float const* src, int count) {
    return reduceExtreme<true>(src, count, std::numeric_limits<float>::infinity(), pickMin, absOf);
}
float rms(float const* src, int count) {
    // A count of 0 divides 0 by 0 and returns NaN.
    return std::sqrt(reduceSum<true>(src, count, squareOf) / float(count));
}
float sumabs_unaligned(float const* src, int count) {
    return reduceSum<false>(src, count, absOf);
}
float rms_unaligned(float const* src, int count) {
    return std::sqrt(reduceSum<false>(src, count, squareOf) / float(count));
}
float max_unaligned(float const* src, int count) {
    return reduceExtreme<false>(src, count, -std::numeric_limits<float>::infinity(), pickMax, identity);
}

// --- Transcendental functions ---

#define ENGINE_TRANSCENDENTAL(name, fn, accuracy)                                                                      \
    void name(float const* src, float* dst, int count) {                                                               \
        vecmath::fn(src, dst, count, vecmath::Accuracy::accuracy);                                                     \
    }

// The suffix names the accuracy passed on: lnA11 calls vecmath::ln with Bits11. The count is
// handed over as it is, with no rounding to blocks here.
ENGINE_TRANSCENDENTAL(log10A24, log10, Bits24)
ENGINE_TRANSCENDENTAL(log10A21, log10, Bits21)
ENGINE_TRANSCENDENTAL(log10A11, log10, Bits11)
ENGINE_TRANSCENDENTAL(lnA24, ln, Bits24)
ENGINE_TRANSCENDENTAL(lnA21, ln, Bits21)
ENGINE_TRANSCENDENTAL(lnA11, ln, Bits11)
ENGINE_TRANSCENDENTAL(expA24, exp, Bits24)
ENGINE_TRANSCENDENTAL(expA21, exp, Bits21)
ENGINE_TRANSCENDENTAL(tanhA24, tanh, Bits24)
ENGINE_TRANSCENDENTAL(tanhA21, tanh, Bits21)
ENGINE_TRANSCENDENTAL(tanhA11, tanh, Bits11)
ENGINE_TRANSCENDENTAL(sinhA24, sinh, Bits24)
ENGINE_TRANSCENDENTAL(sinhA21, sinh, Bits21)
ENGINE_TRANSCENDENTAL(sinhA11, sinh, Bits11)
ENGINE_TRANSCENDENTAL(coshA24, cosh, Bits24)
ENGINE_TRANSCENDENTAL(coshA21, cosh, Bits21)
ENGINE_TRANSCENDENTAL(coshA11, cosh, Bits11)
ENGINE_TRANSCENDENTAL(atanA24, atan, Bits24)
ENGINE_TRANSCENDENTAL(atanA21, atan, Bits21)
ENGINE_TRANSCENDENTAL(atanA11, atan, Bits11)
ENGINE_TRANSCENDENTAL(tanA24, tan, Bits24)
ENGINE_TRANSCENDENTAL(tanA21, tan, Bits21)
ENGINE_TRANSCENDENTAL(tanA11, tan, Bits11)
ENGINE_TRANSCENDENTAL(sinA24, sin, Bits24)
ENGINE_TRANSCENDENTAL(sinA21, sin, Bits21)
ENGINE_TRANSCENDENTAL(sinA11, sin, Bits11)
ENGINE_TRANSCENDENTAL(cosA24, cos, Bits24)
ENGINE_TRANSCENDENTAL(cosA21, cos, Bits21)
ENGINE_TRANSCENDENTAL(cosA11, cos, Bits11)

#undef ENGINE_TRANSCENDENTAL

// --- Buffer views ---

void add(AudioBufferReader r, AudioBufferWriter w, int count) {
    viewInPlace<Add>(r, w, count);
}
void add(AudioBufferReader a, AudioBufferReader b, AudioBufferWriter w, int count) {
    viewBinary<Add>(a, b, w, count);
}
void sub(AudioBufferReader r, AudioBufferWriter w, int count) {
    // Computes w - r, with the old content of w as the first operand.
    viewInPlace<Sub>(r, w, count);
}
void sub(AudioBufferReader a, AudioBufferReader b, AudioBufferWriter w, int count) {
    viewBinary<Sub>(a, b, w, count);
}
void mul(AudioBufferReader r, AudioBufferWriter w, int count) {
    viewInPlace<Mul>(r, w, count);
}
void mul(AudioBufferReader a, AudioBufferReader b, AudioBufferWriter w, int count) {
    viewBinary<Mul>(a, b, w, count);
}
void div(AudioBufferReader r, AudioBufferWriter w, int count) {
    // Computes w / r. Two constants are divided exactly, while samples go through the refined
    // reciprocal, so the last bits may depend on whether the views are compressed.
    viewInPlace<Div>(r, w, count);
}
void div(AudioBufferReader a, AudioBufferReader b, AudioBufferWriter w, int count) {
    viewBinary<Div>(a, b, w, count);
}
void max(AudioBufferReader r, AudioBufferWriter w, int count) {
    viewInPlace<Max>(r, w, count);
}
void max(AudioBufferReader a, AudioBufferReader b, AudioBufferWriter w, int count) {
    viewBinary<Max>(a, b, w, count);
}
void min(AudioBufferReader r, AudioBufferWriter w, int count) {
    viewInPlace<Min>(r, w, count);
}
void min(AudioBufferReader a, AudioBufferReader b, AudioBufferWriter w, int count) {
    viewBinary<Min>(a, b, w, count);
}

// Defines the in-place and the reader form of one operation. The expressions are pasted into
// lambdas, so vexpr has to use the names v and c, and sexpr the names s and x.
#define ENGINE_VIEW_CONSTANT(name, Op, vexpr, sexpr)                                                                   \
    void name(float x, AudioBufferWriter w, int count) {                                                               \
        __m128 const c = _mm_set1_ps(x);                                                                               \
        viewMapInPlace(                                                                                                \
            w, count, [c](__m128 v) { return vexpr; }, [x](float s) { return sexpr; });                                \
    }                                                                                                                  \
    void name(AudioBufferReader r, float x, AudioBufferWriter w, int count) {                                          \
        __m128 const c = _mm_set1_ps(x);                                                                               \
        viewMap(                                                                                                       \
            r, w, count, [c](__m128 v) { return vexpr; }, [x](float s) { return sexpr; });                             \
    }

ENGINE_VIEW_CONSTANT(addc, Add, _mm_add_ps(v, c), s + x)
ENGINE_VIEW_CONSTANT(mulc, Mul, _mm_mul_ps(v, c), s* x)
ENGINE_VIEW_CONSTANT(maxc, Max, _mm_max_ps(v, c), Max::s(s, x))
ENGINE_VIEW_CONSTANT(minc, Min, _mm_min_ps(v, c), Min::s(s, x))

#undef ENGINE_VIEW_CONSTANT

void subc(AudioBufferWriter w, float x, int count) {
    // The argument order chooses the direction: (w, x) gives w - x and (x, w) gives x - w. With x
    // = 1 and samples of 3 these are 2 and -2.
    __m128 const c = _mm_set1_ps(x);
    viewMapInPlace(
        w, count, [c](__m128 v) { return _mm_sub_ps(v, c); }, [x](float s) { return s - x; });
}
void subc(float x, AudioBufferWriter w, int count) {
    __m128 const c = _mm_set1_ps(x);
    viewMapInPlace(
        w, count, [c](__m128 v) { return _mm_sub_ps(c, v); }, [x](float s) { return x - s; });
}
void subc(AudioBufferReader r, float x, AudioBufferWriter w, int count) {
    __m128 const c = _mm_set1_ps(x);
    viewMap(
        r, w, count, [c](__m128 v) { return _mm_sub_ps(v, c); }, [x](float s) { return s - x; });
}
void subc(float x, AudioBufferReader r, AudioBufferWriter w, int count) {
    // The constant comes first here, so the result is x - r.
    __m128 const c = _mm_set1_ps(x);
    viewMap(
        r, w, count, [c](__m128 v) { return _mm_sub_ps(c, v); }, [x](float s) { return x - s; });
}

void divc(float x, AudioBufferWriter w, int count) {
    // Divides the constant by the samples, whereas the array form divc(x, dst, count) divides the
    // samples by x. For x = 1 and a sample of 4 this gives 0.25, the array form 4.
    __m128 const c = _mm_set1_ps(x);
    viewMapInPlace(
        w, count, [c](__m128 v) { return _mm_mul_ps(c, refinedReciprocal(v)); }, [x](float s) { return x / s; });
}
void divc(AudioBufferReader r, float x, AudioBufferWriter w, int count) {
    // Samples are multiplied by the inverse, but a compressed value is divided directly, so the
    // two can differ in the last bit.
    float const inverse = 1.0f / x;
    __m128 const c = _mm_set1_ps(inverse);
    viewMap(
        r, w, count, [c](__m128 v) { return _mm_mul_ps(v, c); }, [x](float s) { return s / x; });
}

void madd(AudioBufferReader a, AudioBufferReader b, AudioBufferWriter w, uint32_t count) {
    // The result is constant only if the old content and both factors are. If w alone is
    // compressed, its constant is added to each product: with w = 0.5 and b = 2, the samples
    // become 0.5 + 2a.
    if (compressed(a) && compressed(b) && w.wasCompressed) {
        writeCompressed(w, w.compressedValue + a.data[0] * b.data[0]);
        return;
    }
    // Old values are captured before markFull, because w's constant or a factor sharing its buffer
    // could not be recognised afterwards.
    ReaderStream const sa(a), sb(b);
    WriterStream const sw(w);
    markFull(w);
    for (int k = 0, n = blocksOf(int(count)); k < n; ++k)
        for (int h = 0; h < 2; ++h)
            _mm_store_ps(w.data + k * 8 + h * 4, _mm_add_ps(sw.at(k, h), _mm_mul_ps(sa.at(k, h), sb.at(k, h))));
}

void square(AudioBufferWriter w, int count) {
    viewUnaryInPlace<Square>(w, count);
}
void square(AudioBufferReader r, AudioBufferWriter w, int count) {
    viewUnary<Square>(r, w, count);
}
void sqrt(AudioBufferWriter w, int count) {
    viewUnaryInPlace<Sqrt>(w, count);
}
void sqrt(AudioBufferReader r, AudioBufferWriter w, int count) {
    viewUnary<Sqrt>(r, w, count);
}
void rcpsqrt(AudioBufferWriter w, int count) {
    viewUnaryInPlace<RcpSqrt>(w, count);
}
void rcpsqrt(AudioBufferReader r, AudioBufferWriter w, int count) {
    viewUnary<RcpSqrt>(r, w, count);
}
void rcp(AudioBufferWriter w, int count) {
    viewUnaryInPlace<Rcp>(w, count);
}
void rcp(AudioBufferReader r, AudioBufferWriter w, int count) {
    viewUnary<Rcp>(r, w, count);
}

void limitRange(AudioBufferWriter w, float low, float high, int count) {
    // The scalar lambda keeps the vector form's order, lower bound first, so crossed bounds and
    // NaN give the same result for compressed views.
    __m128 const lo = _mm_set1_ps(low), hi = _mm_set1_ps(high);
    viewMapInPlace(
        w, count, [lo, hi](__m128 v) { return _mm_min_ps(_mm_max_ps(v, lo), hi); },
        [low, high](float s) { return Min::s(Max::s(s, low), high); });
}
void limitRange(AudioBufferReader r, AudioBufferWriter w, float low, float high, int count) {
    __m128 const lo = _mm_set1_ps(low), hi = _mm_set1_ps(high);
    viewMap(
        r, w, count, [lo, hi](__m128 v) { return _mm_min_ps(_mm_max_ps(v, lo), hi); },
        [low, high](float s) { return Min::s(Max::s(s, low), high); });
}

void cpy(AudioBufferReader r, AudioBufferWriter w, int count) {
    // A compressed source makes the destination compressed too, so just the pattern slots are
    // written and count is not used.
    viewUnary<Copy>(r, w, count);
}

} // namespace engine
