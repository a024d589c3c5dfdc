// Whole-buffer arithmetic. Audio thread (or a pool thread of the chunk); no allocation, no lock.
//
// Every operand is read by 4-float vectors: vector v of a full operand lies at 4v, of a compressed one at
// 4(v & 1) of its pattern. Because the pattern holds the constant as the first 8 interleaved samples
// would (period 1, 2, 4 or 8 values, each dividing 8), the lanes line up with the interleaved channels of
// the full operands for every channel count, so one loop covers the "4-lane vectors" and the "per frame
// of 8" cases alike. A compressed operand's pattern is first copied to a local block: writing the first
// vectors of a destination that is also an operand would overwrite it.
//
// Where the processor has AVX, the loops of the common operators (add, subtract, multiply, multiply-add,
// min, max, bitwise) run one 8-lane vector per block instead of two 4-lane ones: the block is the pattern's
// period, so nothing else changes. The choice is made once at start; both widths compute each lane with
// the same single IEEE operations in the same order (no fused multiply-add), so the samples are the same.
#include "src/main/cpp/dsp/AudioBuffer.h"

#include "base/core/Assert.h"
#include "src/main/cpp/vecmath/Transcendental.h"

#include <cstring>
#include <immintrin.h>

#define QUENDA_AVX __attribute__((target("avx")))

namespace engine {

namespace {

using V = __m128;
using W = __m256;

bool processorHasAvx() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}

// Set before main, read by every call; only tests change it, while no audio runs.
bool useAvx = processorHasAvx();

// An operator with an 8-lane form (and the 4-lane one every operator has).
template <typename Op>
concept Wide = Op::wide;

// 32-byte aligned, unlike a buffer's samples: a function of one compressed operand (map1) then takes
// the 8-lane loop's unaligned form, so the tests of compressed sources cover that form every time.
struct alignas(32) Pattern {
    float v[8];
};

// An operand read by vectors.
struct In {
    float const* p;
    uint32_t mask; // ~0 for a full operand, 1 for a compressed one
    V at(uint32_t v) const { return _mm_load_ps(p + 4 * (v & mask)); }
};

In input(AudioBuffer const& b, Pattern& local) {
    if (b.state != 0)
        return {b.data(), ~0u};
    std::memcpy(local.v, b.data(), sizeof local.v);
    return {local.v, 1u};
}

uint32_t vectorCount(AudioBuffer const& d, uint32_t frames) {
    return (frames * d.channels + 3) / 4;
}

// Whole blocks of 8 floats: the buffer layout leaves room for the rounded count.
uint32_t blockCount(AudioBuffer const& d, uint32_t frames) {
    return (frames * d.channels + 7) / 8;
}

// Block loops at 8 lanes. A buffer's samples start 16 bytes into its 32-byte-aligned block, so a loop
// whose full operands all lie so runs the first and last 4 floats at 4 lanes and the blocks between them
// on aligned vectors (each then spans the second half of one block of 8 and the first of the next); any
// other placement reads and writes unaligned whole blocks. A compressed operand supplies its pattern to
// every vector, its halves swapped in the shifted loop.
template <bool Full>
struct WideIn {
    QUENDA_AVX explicit WideIn(float const* q)
        : p(q), whole(_mm256_loadu_ps(q)), swapped(_mm256_permute2f128_ps(whole, whole, 1)) {}
    QUENDA_AVX W unaligned(size_t at) const { return Full ? _mm256_loadu_ps(p + at) : whole; }
    QUENDA_AVX W shifted(size_t at) const { return Full ? _mm256_load_ps(p + at) : swapped; }
    V first() const { return _mm_loadu_ps(p); }
    V last(size_t at) const { return Full ? _mm_loadu_ps(p + at) : _mm_loadu_ps(p + 4); }
    bool halfway() const { return !Full || (reinterpret_cast<uintptr_t>(p) & 31) == 16; }
    float const* p;
    W whole, swapped;
};

inline bool isHalfway(float const* p) {
    return (reinterpret_cast<uintptr_t>(p) & 31) == 16;
}

template <bool FA, bool FB, typename Op>
QUENDA_AVX void wideBlocks2(float* out, float const* a, float const* b, uint32_t n, Op op) {
    if (n == 0)
        return;
    WideIn<FA> const x(a);
    WideIn<FB> const y(b);
    if (isHalfway(out) && x.halfway() && y.halfway()) {
        size_t const end = 8 * size_t(n) - 4;
        V const head = op(x.first(), y.first());
        V const tail = op(x.last(end), y.last(end));
        for (size_t at = 4; at < end; at += 8)
            _mm256_store_ps(out + at, op(x.shifted(at), y.shifted(at)));
        _mm_storeu_ps(out, head);
        _mm_storeu_ps(out + end, tail);
        return;
    }
    for (size_t at = 0; at < 8 * size_t(n); at += 8)
        _mm256_storeu_ps(out + at, op(x.unaligned(at), y.unaligned(at)));
}

template <bool FA, bool FB, bool FC, typename Op>
QUENDA_AVX void wideBlocks3(float* out, float const* a, float const* b, float const* c, uint32_t n, Op op) {
    if (n == 0)
        return;
    WideIn<FA> const x(a);
    WideIn<FB> const y(b);
    WideIn<FC> const z(c);
    if (isHalfway(out) && x.halfway() && y.halfway() && z.halfway()) {
        size_t const end = 8 * size_t(n) - 4;
        V const head = op(x.first(), y.first(), z.first());
        V const tail = op(x.last(end), y.last(end), z.last(end));
        for (size_t at = 4; at < end; at += 8)
            _mm256_store_ps(out + at, op(x.shifted(at), y.shifted(at), z.shifted(at)));
        _mm_storeu_ps(out, head);
        _mm_storeu_ps(out + end, tail);
        return;
    }
    for (size_t at = 0; at < 8 * size_t(n); at += 8)
        _mm256_storeu_ps(out + at, op(x.unaligned(at), y.unaligned(at), z.unaligned(at)));
}

template <typename Op>
QUENDA_AVX void wideBlocks1(float* out, float const* a, uint32_t n, Op op) {
    if (n == 0)
        return;
    WideIn<true> const x(a);
    if (isHalfway(out) && x.halfway()) {
        size_t const end = 8 * size_t(n) - 4;
        V const head = op(x.first());
        V const tail = op(x.last(end));
        for (size_t at = 4; at < end; at += 8)
            _mm256_store_ps(out + at, op(x.shifted(at)));
        _mm_storeu_ps(out, head);
        _mm_storeu_ps(out + end, tail);
        return;
    }
    for (size_t at = 0; at < 8 * size_t(n); at += 8)
        _mm256_storeu_ps(out + at, op(x.unaligned(at)));
}

// An operand of a block loop: a full one advances by 8 floats per block, a compressed one supplies its
// two pattern vectors to every block (hoisted out of the loop).
template <bool Full>
struct Lanes {
    explicit Lanes(In const& in) : p(in.p), lo(_mm_load_ps(in.p)), hi(_mm_load_ps(in.p + 4)) {}
    V first(uint32_t i) const { return Full ? _mm_load_ps(p + 8 * i) : lo; }
    V second(uint32_t i) const { return Full ? _mm_load_ps(p + 8 * i + 4) : hi; }
    float const* p;
    V lo, hi;
};

template <bool FA, bool FB, typename Op>
void blocks2(float* out, In const& a, In const& b, uint32_t n, Op op) {
    if constexpr (Wide<Op>) {
        if (useAvx)
            return wideBlocks2<FA, FB>(out, a.p, b.p, n, op);
    }
    Lanes<FA> const la(a);
    Lanes<FB> const lb(b);
    for (uint32_t i = 0; i < n; ++i) {
        V const r0 = op(la.first(i), lb.first(i));
        V const r1 = op(la.second(i), lb.second(i));
        _mm_store_ps(out + 8 * i, r0);
        _mm_store_ps(out + 8 * i + 4, r1);
    }
}

template <bool FA, bool FB, bool FC, typename Op>
void blocks3(float* out, In const& a, In const& b, In const& c, uint32_t n, Op op) {
    if constexpr (Wide<Op>) {
        if (useAvx)
            return wideBlocks3<FA, FB, FC>(out, a.p, b.p, c.p, n, op);
    }
    Lanes<FA> const la(a);
    Lanes<FB> const lb(b);
    Lanes<FC> const lc(c);
    for (uint32_t i = 0; i < n; ++i) {
        V const r0 = op(la.first(i), lb.first(i), lc.first(i));
        V const r1 = op(la.second(i), lb.second(i), lc.second(i));
        _mm_store_ps(out + 8 * i, r0);
        _mm_store_ps(out + 8 * i + 4, r1);
    }
}

// d = op(a, b) per vector.
template <typename Op>
void map2(AudioBuffer& d, AudioBuffer const& a, AudioBuffer const& b, uint32_t frames, Op op) {
    Pattern pa, pb;
    In const ia = input(a, pa), ib = input(b, pb);
    float* out = d.data();
    bool const fa = a.state != 0, fb = b.state != 0;
    uint32_t const n = fa || fb ? blockCount(d, frames) : 1;
    if (fa && fb)
        blocks2<true, true>(out, ia, ib, n, op);
    else if (fa)
        blocks2<true, false>(out, ia, ib, n, op);
    else if (fb)
        blocks2<false, true>(out, ia, ib, n, op);
    else
        blocks2<false, false>(out, ia, ib, n, op);
    d.afterWrite(!fa && !fb);
}

// d = op(a, b, c) per vector.
template <typename Op>
void map3(AudioBuffer& d, AudioBuffer const& a, AudioBuffer const& b, AudioBuffer const& c, uint32_t frames, Op op) {
    Pattern pa, pb, pc;
    In const ia = input(a, pa), ib = input(b, pb), ic = input(c, pc);
    float* out = d.data();
    int const forms = (a.state != 0 ? 4 : 0) | (b.state != 0 ? 2 : 0) | (c.state != 0 ? 1 : 0);
    uint32_t const n = forms ? blockCount(d, frames) : 1;
    switch (forms) {
    case 7:
        blocks3<true, true, true>(out, ia, ib, ic, n, op);
        break;
    case 6:
        blocks3<true, true, false>(out, ia, ib, ic, n, op);
        break;
    case 5:
        blocks3<true, false, true>(out, ia, ib, ic, n, op);
        break;
    case 4:
        blocks3<true, false, false>(out, ia, ib, ic, n, op);
        break;
    case 3:
        blocks3<false, true, true>(out, ia, ib, ic, n, op);
        break;
    case 2:
        blocks3<false, true, false>(out, ia, ib, ic, n, op);
        break;
    case 1:
        blocks3<false, false, true>(out, ia, ib, ic, n, op);
        break;
    default:
        blocks3<false, false, false>(out, ia, ib, ic, n, op);
        break;
    }
    d.afterWrite(forms == 0);
}

// d = op(a) over a's values: the whole pattern of a compressed a, else its frames; d takes a's form.
template <typename Op>
void map1(AudioBuffer& d, AudioBuffer const& a, uint32_t frames, Op op) {
    Pattern pa;
    In const ia = input(a, pa);
    float* out = d.data();
    bool const full = a.state != 0;
    uint32_t const n = full ? blockCount(d, frames) : 1;
    float const* p = ia.p;
    if constexpr (Wide<Op>) {
        if (useAvx) {
            wideBlocks1(out, p, n, op);
            d.afterWrite(!full);
            return;
        }
    }
    for (uint32_t i = 0; i < n; ++i) {
        V const r0 = op(_mm_load_ps(p + 8 * i));
        V const r1 = op(_mm_load_ps(p + 8 * i + 4));
        _mm_store_ps(out + 8 * i, r0);
        _mm_store_ps(out + 8 * i + 4, r1);
    }
    d.afterWrite(!full);
}

// The value of a full one-channel operand for the frames of vector v of a C-channel destination.
template <unsigned C>
V monoAt(float const* m, uint32_t v) {
    if constexpr (C == 1) {
        return _mm_load_ps(m + 4 * v);
    } else if constexpr (C == 2) {
        float const m0 = m[2 * v], m1 = m[2 * v + 1];
        return _mm_setr_ps(m0, m0, m1, m1);
    } else if constexpr (C == 4) {
        return _mm_set1_ps(m[v]);
    } else {
        return _mm_set1_ps(m[v >> 1]);
    }
}

template <unsigned C, typename Op>
void monoLoop(float* out, In const& ia, In const& ib, float const* m, uint32_t n, Op op) {
    for (uint32_t v = 0; v < n; ++v)
        _mm_store_ps(out + 4 * v, op(ia.at(v), ib.at(v), monoAt<C>(m, v)));
}

// d = op(a, b, v) where a and b have d's channel count and m is one channel, its value of frame f applied
// to every channel of frame f.
template <typename Op>
void mapMono3(AudioBuffer& d, AudioBuffer const& a, AudioBuffer const& b, AudioBuffer const& m, uint32_t frames,
              Op op) {
    if (m.state == 0) {
        // A compressed one-channel pattern (the value in all 8 slots) is also the pattern of a compressed
        // operand of d's layout: the three-operand loops take it as it is.
        map3(d, a, b, m, frames, op);
        return;
    }
    Pattern pa, pb;
    In const ia = input(a, pa), ib = input(b, pb);
    float* out = d.data();
    float const* mp = m.data();
    uint32_t const n = vectorCount(d, frames);
    switch (d.channels) {
    case 1:
        monoLoop<1>(out, ia, ib, mp, n, op);
        break;
    case 2:
        monoLoop<2>(out, ia, ib, mp, n, op);
        break;
    case 4:
        monoLoop<4>(out, ia, ib, mp, n, op);
        break;
    default:
        monoLoop<8>(out, ia, ib, mp, n, op);
        break;
    }
    d.afterWrite(false);
}

template <typename Op>
void mapMono2(AudioBuffer& d, AudioBuffer const& a, AudioBuffer const& m, uint32_t frames, Op op) {
    if (m.state == 0) {
        // As in mapMono3, with the operator itself, so that its 8-lane form applies (a gain held for the
        // chunk, say).
        map2(d, a, m, frames, op);
        return;
    }
    mapMono3(d, a, a, m, frames, [op](V x, V, V v) { return op(x, v); });
}

// Compressed, and every channel's value is `value` (compared as bits when asBits).
bool isCompressedConstant(AudioBuffer const& b, float value) {
    if (b.state != 0)
        return false;
    float const* p = b.data();
    for (uint32_t c = 0; c < b.channels; ++c)
        if (p[c] != value)
            return false;
    return true;
}

bool isCompressedZeroBits(AudioBuffer const& b) {
    if (b.state != 0)
        return false;
    uint32_t bits[8];
    std::memcpy(bits, b.data(), sizeof bits);
    for (uint32_t c = 0; c < b.channels; ++c)
        if (bits[c] != 0)
            return false;
    return true;
}

uint32_t bitsOf(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

V ones() {
    return _mm_castsi128_ps(_mm_set1_epi32(-1));
}

// The power crossfade's gains: (v - 1)(v^2 - v - 1) for the own end, -v(v^2 - v - 1) for the other.
inline V powerGainOwn(V v) {
    V const one = _mm_set1_ps(1.0f);
    V const q = _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(v, v), v), one);
    return _mm_mul_ps(_mm_sub_ps(v, one), q);
}
inline V powerGainOther(V v) {
    V const one = _mm_set1_ps(1.0f);
    V const q = _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(v, v), v), one);
    return _mm_sub_ps(_mm_setzero_ps(), _mm_mul_ps(v, q));
}

// The values an in-place function of the transcendental family runs over: at least the whole pattern.
uint32_t valueCount(AudioBuffer const& b, uint32_t frames) {
    uint32_t const n = b.state == 0 ? b.channels : frames * b.channels;
    return n < 8 ? 8 : n;
}

using ArrayFunction = void (*)(float const*, float*, int, vecmath::Accuracy);

bool accuracyOf(fpu_precision precision, vecmath::Accuracy& accuracy) {
    switch (precision) {
    case FPU_PRECISION_11_BITS:
        accuracy = vecmath::Accuracy::Bits11;
        return true;
    case FPU_PRECISION_21_BITS:
        accuracy = vecmath::Accuracy::Bits21;
        return true;
    case FPU_PRECISION_24_BITS:
        accuracy = vecmath::Accuracy::Bits24;
        return true;
    default:
        return false;
    }
}

void applyInPlace(AudioBuffer& d, ArrayFunction f, fpu_precision precision, uint32_t frames) {
    vecmath::Accuracy accuracy;
    if (!accuracyOf(precision, accuracy))
        return;
    f(d.data(), d.data(), int(valueCount(d, frames)), accuracy);
}

void applyTo(AudioBuffer& d, AudioBuffer const& a, ArrayFunction f, fpu_precision precision, uint32_t frames) {
    vecmath::Accuracy accuracy;
    if (accuracyOf(precision, accuracy))
        f(a.data(), d.data(), int(valueCount(a, frames)), accuracy);
    d.afterWrite(a.state == 0);
}

// The operators, at both widths.
#define QUENDA_WIDE_OPERATOR(name, sse, avx)                                                                           \
    struct name {                                                                                                      \
        static constexpr bool wide = true;                                                                             \
        V operator()(V a, V b) const { return sse(a, b); }                                                             \
        QUENDA_AVX W operator()(W a, W b) const { return avx(a, b); }                                                  \
    };
QUENDA_WIDE_OPERATOR(Add, _mm_add_ps, _mm256_add_ps)
QUENDA_WIDE_OPERATOR(Sub, _mm_sub_ps, _mm256_sub_ps)
QUENDA_WIDE_OPERATOR(Mul, _mm_mul_ps, _mm256_mul_ps)
QUENDA_WIDE_OPERATOR(Max, _mm_max_ps, _mm256_max_ps)
QUENDA_WIDE_OPERATOR(Min, _mm_min_ps, _mm256_min_ps)
QUENDA_WIDE_OPERATOR(And, _mm_and_ps, _mm256_and_ps)
QUENDA_WIDE_OPERATOR(Or, _mm_or_ps, _mm256_or_ps)
QUENDA_WIDE_OPERATOR(Xor, _mm_xor_ps, _mm256_xor_ps)
#undef QUENDA_WIDE_OPERATOR

Add const opAdd;
Sub const opSub;
Mul const opMul;
Max const opMax;
Min const opMin;
And const opAnd;
Or const opOr;
Xor const opXor;

// t + x * y (multiply-add into the destination).
struct AddProduct {
    static constexpr bool wide = true;
    V operator()(V t, V x, V y) const { return _mm_add_ps(t, _mm_mul_ps(x, y)); }
    QUENDA_AVX W operator()(W t, W x, W y) const { return _mm256_add_ps(t, _mm256_mul_ps(x, y)); }
};

// x * y + z.
struct ProductPlus {
    static constexpr bool wide = true;
    V operator()(V x, V y, V z) const { return _mm_add_ps(_mm_mul_ps(x, y), z); }
    QUENDA_AVX W operator()(W x, W y, W z) const { return _mm256_add_ps(_mm256_mul_ps(x, y), z); }
};

// t + y * s, s a float.
struct AddScaled {
    static constexpr bool wide = true;
    float s;
    V operator()(V t, V y) const { return _mm_add_ps(t, _mm_mul_ps(y, _mm_set1_ps(s))); }
    QUENDA_AVX W operator()(W t, W y) const { return _mm256_add_ps(t, _mm256_mul_ps(y, _mm256_set1_ps(s))); }
};

// op(v, x) against a float x.
template <typename Op>
struct AgainstScalar {
    static constexpr bool wide = Wide<Op>;
    Op op;
    float x;
    V operator()(V v) const { return op(v, _mm_set1_ps(x)); }
    QUENDA_AVX W operator()(W v) const { return op(v, _mm256_set1_ps(x)); }
};

// op against a float, over the source's values.
template <typename Op>
void mapScalar(AudioBuffer& d, AudioBuffer const& a, float x, uint32_t frames, Op op) {
    map1(d, a, frames, AgainstScalar<Op>{op, x});
}

} // namespace

ArithmeticWidth getArithmeticWidth() {
    return useAvx ? ArithmeticWidth::AVX : ArithmeticWidth::SSE;
}

bool setArithmeticWidth(ArithmeticWidth width) {
    if (width == ArithmeticWidth::AVX && !processorHasAvx())
        return false;
    useAvx = width == ArithmeticWidth::AVX;
    return true;
}

// --- add ---

void AudioBuffer::addTo(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames) {
    map2(*this, a, b, frames, opAdd);
}

void AudioBuffer::add(AudioBuffer const& b, uint32_t frames) {
    if (isCompressedConstant(b, 0.0f))
        return;
    map2(*this, *this, b, frames, opAdd);
}

namespace {

// d = ins[0] + ins[1] + ... + ins[N - 1], left to right per vector. A full operand advances by a block
// of 8 floats, a compressed one reads its pattern block again.
// As the other 8-lane loops: aligned vectors between a 4-lane head and tail when every full operand lies
// 16 bytes into its block, else unaligned whole blocks. The sum runs left to right in every form.
template <int N>
QUENDA_AVX void wideSumBlocks(float* out, float const** p, size_t const* step, uint32_t n) {
    if (n == 0)
        return;
    bool halfway = isHalfway(out);
    for (int j = 0; j < N; ++j)
        halfway = halfway && (step[j] == 0 || isHalfway(p[j]));
    if (halfway) {
        size_t const end = 8 * size_t(n) - 4;
        W swapped[N];
        for (int j = 0; j < N; ++j) {
            W const whole = _mm256_loadu_ps(p[j]);
            swapped[j] = _mm256_permute2f128_ps(whole, whole, 1);
        }
        V head = _mm_loadu_ps(p[0]);
        V tail = _mm_loadu_ps(p[0] + (step[0] != 0 ? end : 4));
        for (int j = 1; j < N; ++j) {
            head = _mm_add_ps(head, _mm_loadu_ps(p[j]));
            tail = _mm_add_ps(tail, _mm_loadu_ps(p[j] + (step[j] != 0 ? end : 4)));
        }
        for (size_t at = 4; at < end; at += 8) {
            W r = step[0] != 0 ? _mm256_load_ps(p[0] + at) : swapped[0];
            for (int j = 1; j < N; ++j)
                r = _mm256_add_ps(r, step[j] != 0 ? _mm256_load_ps(p[j] + at) : swapped[j]);
            _mm256_store_ps(out + at, r);
        }
        _mm_storeu_ps(out, head);
        _mm_storeu_ps(out + end, tail);
        return;
    }
    for (uint32_t i = 0; i < n; ++i) {
        W r = _mm256_loadu_ps(p[0]);
        p[0] += step[0];
        for (int j = 1; j < N; ++j) {
            r = _mm256_add_ps(r, _mm256_loadu_ps(p[j]));
            p[j] += step[j];
        }
        _mm256_storeu_ps(out + 8 * i, r);
    }
}

template <int N>
void sumBlocks(float* out, In const* ins, uint32_t n) {
    float const* p[N];
    size_t step[N];
    for (int j = 0; j < N; ++j) {
        p[j] = ins[j].p;
        step[j] = ins[j].mask == 1u ? 0 : 8;
    }
    if (useAvx)
        return wideSumBlocks<N>(out, p, step, n);
    for (uint32_t i = 0; i < n; ++i) {
        V r0 = _mm_load_ps(p[0]);
        V r1 = _mm_load_ps(p[0] + 4);
        p[0] += step[0];
        for (int j = 1; j < N; ++j) {
            r0 = _mm_add_ps(r0, _mm_load_ps(p[j]));
            r1 = _mm_add_ps(r1, _mm_load_ps(p[j] + 4));
            p[j] += step[j];
        }
        _mm_store_ps(out + 8 * i, r0);
        _mm_store_ps(out + 8 * i + 4, r1);
    }
}

// One pass: d = the operands' sum (two to five: the destination and four buffers).
void sumPass(AudioBuffer& d, AudioBuffer const* const* operands, int count, uint32_t frames) {
    Pattern patterns[5];
    In ins[5];
    bool full = false;
    for (int j = 0; j < count; ++j) {
        ins[j] = input(*operands[j], patterns[j]);
        full = full || operands[j]->state != 0;
    }
    uint32_t const n = full ? blockCount(d, frames) : 1;
    float* out = d.data();
    switch (count) {
    case 2:
        sumBlocks<2>(out, ins, n);
        break;
    case 3:
        sumBlocks<3>(out, ins, n);
        break;
    case 4:
        sumBlocks<4>(out, ins, n);
        break;
    default:
        sumBlocks<5>(out, ins, n);
        break;
    }
    d.afterWrite(!full);
}

} // namespace

void AudioBuffer::sumOf(AudioBuffer const* const* sources, uint32_t count, uint32_t frames, bool accumulate) {
    QUENDA_ASSERT(accumulate || count > 0, "a sum of no buffers");
    AudioBuffer const* operands[5];
    int held = 0;
    if (accumulate)
        operands[held++] = this;
    for (uint32_t i = 0; i < count; ++i) {
        // As add() does, a silent operand after the first changes nothing.
        if ((held > 0 || i > 0) && isCompressedConstant(*sources[i], 0.0f))
            continue;
        operands[held++] = sources[i];
        if (held == 5) {
            sumPass(*this, operands, held, frames);
            operands[0] = this;
            held = 1;
        }
    }
    if (held == 1 && operands[0] != this)
        copyTo(*operands[0], frames);
    else if (held > 1)
        sumPass(*this, operands, held, frames);
}

void AudioBuffer::add(float x, uint32_t frames) {
    if (x == 0.0f)
        return;
    mapScalar(*this, *this, x, frames, opAdd);
}

void AudioBuffer::addTo(AudioBuffer const& a, float x, uint32_t frames) {
    mapScalar(*this, a, x, frames, opAdd);
}

void AudioBuffer::addScalar(AudioBuffer const& m, uint32_t frames) {
    if (isCompressedConstant(m, 0.0f))
        return;
    mapMono2(*this, *this, m, frames, opAdd);
}

// --- sub ---

void AudioBuffer::sub(AudioBuffer const& b, uint32_t frames) {
    if (isCompressedConstant(b, 0.0f))
        return;
    map2(*this, *this, b, frames, opSub);
}

void AudioBuffer::subTo(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames) {
    map2(*this, a, b, frames, opSub);
}

void AudioBuffer::subTo(AudioBuffer const& a, float x, uint32_t frames) {
    mapScalar(*this, a, x, frames, opSub);
}

void AudioBuffer::subSelf(AudioBuffer const& b, uint32_t frames) {
    map2(*this, b, *this, frames, opSub);
}

void AudioBuffer::subSelf(float x, uint32_t frames) {
    subTo(x, *this, frames);
}

void AudioBuffer::subTo(float x, AudioBuffer const& a, uint32_t frames) {
    V const xv = _mm_set1_ps(x);
    map1(*this, a, frames, [xv](V v) { return _mm_sub_ps(xv, v); });
}

void AudioBuffer::subScalar(AudioBuffer const& m, uint32_t frames) {
    if (isCompressedConstant(m, 0.0f))
        return;
    mapMono2(*this, *this, m, frames, opSub);
}

// --- mul ---

void AudioBuffer::mul(AudioBuffer const& b, uint32_t frames) {
    if (isCompressedConstant(b, 1.0f))
        return;
    if (b.channels == 1 && channels > 1)
        mapMono2(*this, *this, b, frames, opMul);
    else
        map2(*this, *this, b, frames, opMul);
}

void AudioBuffer::mulTo(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames) {
    if (channels > 1 && b.channels == 1)
        mapMono2(*this, a, b, frames, opMul);
    else if (channels > 1 && a.channels == 1)
        mapMono2(*this, b, a, frames, opMul);
    else
        map2(*this, a, b, frames, opMul);
}

void AudioBuffer::mul(float x, uint32_t frames) {
    if (x == 1.0f)
        return;
    mapScalar(*this, *this, x, frames, opMul);
}

void AudioBuffer::mulTo(AudioBuffer const& a, float x, uint32_t frames) {
    mapScalar(*this, a, x, frames, opMul);
}

// --- multiply-add ---

void AudioBuffer::madd(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames) {
    map3(*this, *this, a, b, frames, AddProduct{});
}

void AudioBuffer::madd(AudioBuffer const& a, float x, uint32_t frames) {
    map2(*this, *this, a, frames, AddScaled{x});
}

void AudioBuffer::maddTo(AudioBuffer const& a, AudioBuffer const& b, AudioBuffer const& c, uint32_t frames) {
    map3(*this, a, b, c, frames, ProductPlus{});
}

void AudioBuffer::maddTo(AudioBuffer const& a, AudioBuffer const& b, float x, uint32_t frames) {
    V const xv = _mm_set1_ps(x);
    map2(*this, a, b, frames, [xv](V p, V q) { return _mm_add_ps(_mm_mul_ps(p, q), xv); });
}

void AudioBuffer::maddTo(AudioBuffer const& a, float x, AudioBuffer const& b, uint32_t frames) {
    V const xv = _mm_set1_ps(x);
    map2(*this, a, b, frames, [xv](V p, V q) { return _mm_add_ps(_mm_mul_ps(p, xv), q); });
}

void AudioBuffer::addThenMultiplyTo(AudioBuffer const& a, AudioBuffer const& b, float x, uint32_t frames) {
    V const xv = _mm_set1_ps(x);
    map2(*this, a, b, frames, [xv](V p, V q) { return _mm_mul_ps(_mm_add_ps(p, q), xv); });
}

void AudioBuffer::addThenMultiply(float x, float y, uint32_t frames) {
    addThenMultiplyTo(*this, x, y, frames);
}

void AudioBuffer::addThenMultiplyTo(AudioBuffer const& a, float x, float y, uint32_t frames) {
    V const xv = _mm_set1_ps(x), yv = _mm_set1_ps(y);
    map1(*this, a, frames, [xv, yv](V v) { return _mm_mul_ps(_mm_add_ps(v, xv), yv); });
}

void AudioBuffer::MultiplyThenAdd(float x, float y, uint32_t frames) {
    MultiplyThenAddTo(*this, x, y, frames);
}

void AudioBuffer::MultiplyThenAddTo(AudioBuffer const& a, float x, float y, uint32_t frames) {
    V const xv = _mm_set1_ps(x), yv = _mm_set1_ps(y);
    map1(*this, a, frames, [xv, yv](V v) { return _mm_add_ps(_mm_mul_ps(v, xv), yv); });
}

// --- max, min, clamp ---

void AudioBuffer::max(AudioBuffer const& b, uint32_t frames) {
    map2(*this, *this, b, frames, opMax);
}

void AudioBuffer::maxTo(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames) {
    map2(*this, a, b, frames, opMax);
}

void AudioBuffer::max(float x, uint32_t frames) {
    mapScalar(*this, *this, x, frames, opMax);
}

void AudioBuffer::maxTo(AudioBuffer const& a, float x, uint32_t frames) {
    mapScalar(*this, a, x, frames, opMax);
}

void AudioBuffer::min(AudioBuffer const& b, uint32_t frames) {
    map2(*this, *this, b, frames, opMin);
}

void AudioBuffer::minTo(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames) {
    map2(*this, a, b, frames, opMin);
}

void AudioBuffer::min(float x, uint32_t frames) {
    mapScalar(*this, *this, x, frames, opMin);
}

void AudioBuffer::minTo(AudioBuffer const& a, float x, uint32_t frames) {
    mapScalar(*this, a, x, frames, opMin);
}

void AudioBuffer::limitRange(float low, float high, uint32_t frames) {
    V const lo = _mm_set1_ps(low), hi = _mm_set1_ps(high);
    map1(*this, *this, frames, [lo, hi](V v) { return _mm_min_ps(_mm_max_ps(v, lo), hi); });
}

// --- comparisons ---

void AudioBuffer::equal(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames) {
    map2(*this, a, b, frames, [](V x, V y) { return _mm_cmpeq_ps(x, y); });
}

void AudioBuffer::notEqual(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames) {
    map2(*this, a, b, frames, [](V x, V y) { return _mm_cmpneq_ps(x, y); });
}

void AudioBuffer::lessThan(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames) {
    map2(*this, a, b, frames, [](V x, V y) { return _mm_cmplt_ps(x, y); });
}

void AudioBuffer::lessThanOrEqual(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames) {
    map2(*this, a, b, frames, [](V x, V y) { return _mm_cmple_ps(x, y); });
}

void AudioBuffer::greaterThan(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames) {
    map2(*this, a, b, frames, [](V x, V y) { return _mm_cmpgt_ps(x, y); });
}

void AudioBuffer::greaterThanOrEqual(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames) {
    map2(*this, a, b, frames, [](V x, V y) { return _mm_cmpge_ps(x, y); });
}

void AudioBuffer::notLessThan(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames) {
    map2(*this, a, b, frames, [](V x, V y) { return _mm_cmpnlt_ps(x, y); });
}

void AudioBuffer::notLessThanOrEqual(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames) {
    map2(*this, a, b, frames, [](V x, V y) { return _mm_cmpnle_ps(x, y); });
}

void AudioBuffer::notGreaterThan(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames) {
    map2(*this, a, b, frames, [](V x, V y) { return _mm_cmpngt_ps(x, y); });
}

void AudioBuffer::notGreaterThanOrEqual(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames) {
    map2(*this, a, b, frames, [](V x, V y) { return _mm_cmpnge_ps(x, y); });
}

// --- bitwise ---

void AudioBuffer::AND(AudioBuffer const& b, uint32_t frames) {
    map2(*this, *this, b, frames, opAnd);
}

void AudioBuffer::ANDTo(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames) {
    map2(*this, a, b, frames, opAnd);
}

void AudioBuffer::AND(float x, uint32_t frames) {
    mapScalar(*this, *this, x, frames, opAnd);
}

void AudioBuffer::ANDTo(AudioBuffer const& a, float x, uint32_t frames) {
    mapScalar(*this, a, x, frames, opAnd);
}

void AudioBuffer::OR(AudioBuffer const& b, uint32_t frames) {
    if (isCompressedZeroBits(b))
        return;
    map2(*this, *this, b, frames, opOr);
}

void AudioBuffer::ORTo(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames) {
    map2(*this, a, b, frames, opOr);
}

void AudioBuffer::OR(float x, uint32_t frames) {
    if (bitsOf(x) == 0)
        return;
    mapScalar(*this, *this, x, frames, opOr);
}

void AudioBuffer::ORTo(AudioBuffer const& a, float x, uint32_t frames) {
    mapScalar(*this, a, x, frames, opOr);
}

void AudioBuffer::XOR(AudioBuffer const& b, uint32_t frames) {
    if (isCompressedZeroBits(b))
        return;
    map2(*this, *this, b, frames, opXor);
}

void AudioBuffer::XORTo(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames) {
    map2(*this, a, b, frames, opXor);
}

void AudioBuffer::XOR(float x, uint32_t frames) {
    if (bitsOf(x) == 0)
        return;
    mapScalar(*this, *this, x, frames, opXor);
}

void AudioBuffer::XORTo(AudioBuffer const& a, float x, uint32_t frames) {
    mapScalar(*this, a, x, frames, opXor);
}

void AudioBuffer::NOTTo(AudioBuffer const& a, uint32_t frames) {
    V const all = ones();
    map1(*this, a, frames, [all](V v) { return _mm_xor_ps(v, all); });
}

void AudioBuffer::SELECTTo(AudioBuffer const& a, AudioBuffer const& b, AudioBuffer const& mask, uint32_t frames) {
    map3(*this, a, b, mask, frames, [](V x, V y, V m) { return _mm_or_ps(_mm_and_ps(m, y), _mm_andnot_ps(m, x)); });
}

// --- crossfades ---

void AudioBuffer::mixEqualGain(AudioBuffer const& b, AudioBuffer const& m, uint32_t frames) {
    mapMono3(*this, *this, b, m, frames, [](V t, V o, V v) {
        return _mm_add_ps(_mm_mul_ps(v, o), _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.0f), v), t));
    });
}

void AudioBuffer::mixEqualGainReverse(AudioBuffer const& b, AudioBuffer const& m, uint32_t frames) {
    mapMono3(*this, *this, b, m, frames, [](V t, V o, V v) {
        return _mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.0f), v), o), _mm_mul_ps(v, t));
    });
}

void AudioBuffer::mixEqualPower(AudioBuffer const& b, AudioBuffer const& m, uint32_t frames) {
    mapMono3(*this, *this, b, m, frames, [](V t, V o, V v) {
        return _mm_add_ps(_mm_mul_ps(t, powerGainOwn(v)), _mm_mul_ps(o, powerGainOther(v)));
    });
}

void AudioBuffer::mixEqualPowerReverse(AudioBuffer const& b, AudioBuffer const& m, uint32_t frames) {
    mapMono3(*this, *this, b, m, frames, [](V t, V o, V v) {
        return _mm_add_ps(_mm_mul_ps(t, powerGainOther(v)), _mm_mul_ps(o, powerGainOwn(v)));
    });
}

// --- powers, roots, rounding ---

namespace {

template <int N>
V power(V x) {
    if constexpr (N == 2) {
        return _mm_mul_ps(x, x);
    } else if constexpr (N == 3) {
        return _mm_mul_ps(_mm_mul_ps(x, x), x);
    } else {
        V const sq = _mm_mul_ps(x, x);
        return _mm_mul_ps(sq, sq);
    }
}

void powerFrom(AudioBuffer& d, AudioBuffer const& a, int n, uint32_t frames) {
    switch (n) {
    case 2:
        map1(d, a, frames, power<2>);
        break;
    case 3:
        map1(d, a, frames, power<3>);
        break;
    case 4:
        map1(d, a, frames, power<4>);
        break;
    default:
        QUENDA_ASSERT_FAILED("Not implemented");
        // Ignored: nothing computed; a To form still takes the source's form.
        if (&d != &a)
            d.afterWrite(a.state == 0);
        break;
    }
}

} // namespace

void AudioBuffer::powerOf(int n, uint32_t frames) {
    powerFrom(*this, *this, n, frames);
}

void AudioBuffer::powerOfTo(AudioBuffer const& a, int n, uint32_t frames) {
    powerFrom(*this, a, n, frames);
}

void AudioBuffer::sqrtTo(AudioBuffer const& a, uint32_t frames) {
    map1(*this, a, frames, [](V v) { return _mm_sqrt_ps(v); });
}

void AudioBuffer::rsqrt(uint32_t frames) {
    rsqrtTo(*this, frames);
}

void AudioBuffer::rsqrtTo(AudioBuffer const& a, uint32_t frames) {
    map1(*this, a, frames, [](V v) { return _mm_rsqrt_ps(v); });
}

void AudioBuffer::rcp(uint32_t frames) {
    rcpTo(*this, frames);
}

void AudioBuffer::rcpTo(AudioBuffer const& a, uint32_t frames) {
    map1(*this, a, frames, [](V v) { return _mm_rcp_ps(v); });
}

void AudioBuffer::cubicRootTo(AudioBuffer const& a, uint32_t frames) {
    vecmath::cbrt(a.data(), data(), int(valueCount(a, frames)));
    state = a.state;
}

void AudioBuffer::round(uint32_t frames) {
    // Through the current rounding mode: nearest (halves to even) inside a chunk.
    uint32_t const n = (valueCount(*this, frames) + 7) & ~7u;
    float* p = data();
    for (uint32_t i = 0; i < n; i += 4)
        _mm_store_ps(p + i, _mm_cvtepi32_ps(_mm_cvtps_epi32(_mm_load_ps(p + i))));
}

// --- transcendental ---

#define QUENDA_BUFFER_FUNCTION(name, function)                                                                         \
    void AudioBuffer::name(fpu_precision precision, uint32_t frames) {                                                 \
        applyInPlace(*this, function, precision, frames);                                                              \
    }                                                                                                                  \
    void AudioBuffer::name##To(AudioBuffer const& a, fpu_precision precision, uint32_t frames) {                       \
        applyTo(*this, a, function, precision, frames);                                                                \
    }

QUENDA_BUFFER_FUNCTION(exp, vecmath::exp)
QUENDA_BUFFER_FUNCTION(log, vecmath::ln)
QUENDA_BUFFER_FUNCTION(log10, vecmath::log10)
QUENDA_BUFFER_FUNCTION(sin, vecmath::sin)
QUENDA_BUFFER_FUNCTION(cos, vecmath::cos)
QUENDA_BUFFER_FUNCTION(tan, vecmath::tan)
QUENDA_BUFFER_FUNCTION(atan, vecmath::atan)
QUENDA_BUFFER_FUNCTION(sinh, vecmath::sinh)
QUENDA_BUFFER_FUNCTION(cosh, vecmath::cosh)
QUENDA_BUFFER_FUNCTION(tanh, vecmath::tanh)

#undef QUENDA_BUFFER_FUNCTION

void AudioBuffer::tanInPlace(AudioBuffer& buffer, uint32_t frames) {
    applyInPlace(buffer, vecmath::tan, FPU_PRECISION_11_BITS, frames);
}

// --- fixed layouts ---

namespace {

// D == C: both operands of the destination's layout; D == 1: b is one channel.
template <unsigned C, unsigned D, typename Op>
void fixedLayout(AudioBuffer& d, AudioBuffer const& a, AudioBuffer const& b, uint32_t frames, Op op) {
    static_assert(D == C || D == 1);
    if constexpr (D == C || C == 1)
        map2(d, a, b, frames, op);
    else
        mapMono2(d, a, b, frames, op);
}

} // namespace

template <unsigned C, unsigned D>
void AudioBuffer::addTo(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames) {
    fixedLayout<C, D>(*this, a, b, frames, opAdd);
}

template <unsigned C, unsigned D>
void AudioBuffer::subTo(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames) {
    fixedLayout<C, D>(*this, a, b, frames, opSub);
}

template <unsigned C, unsigned D>
void AudioBuffer::mulTo(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames) {
    if constexpr (C == 2 && D == 1) {
        // A silent operand silences the product: no need to touch the other one.
        if (isCompressedConstant(a, 0.0f) || isCompressedConstant(b, 0.0f)) {
            clear();
            return;
        }
    }
    fixedLayout<C, D>(*this, a, b, frames, opMul);
}

template <unsigned C, unsigned D>
void AudioBuffer::madd(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames) {
    static_assert(D == C || D == 1);
    if constexpr (D == C || C == 1)
        map3(*this, *this, a, b, frames, AddProduct{});
    else
        mapMono3(*this, *this, a, b, frames, AddProduct{});
}

template <unsigned C, unsigned D>
void AudioBuffer::maxTo(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames) {
    fixedLayout<C, D>(*this, a, b, frames, opMax);
}

template <unsigned C, unsigned D>
void AudioBuffer::minTo(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames) {
    fixedLayout<C, D>(*this, a, b, frames, opMin);
}

template <unsigned C, unsigned D>
void AudioBuffer::ANDTo(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames) {
    fixedLayout<C, D>(*this, a, b, frames, opAnd);
}

template <unsigned C, unsigned D>
void AudioBuffer::ORTo(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames) {
    fixedLayout<C, D>(*this, a, b, frames, opOr);
}

template <unsigned C, unsigned D>
void AudioBuffer::XORTo(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames) {
    fixedLayout<C, D>(*this, a, b, frames, opXor);
}

#define QUENDA_FIVE_LAYOUTS(name)                                                                                      \
    template void AudioBuffer::name<8, 1>(AudioBuffer const&, AudioBuffer const&, uint32_t);                           \
    template void AudioBuffer::name<8, 8>(AudioBuffer const&, AudioBuffer const&, uint32_t);                           \
    template void AudioBuffer::name<2, 1>(AudioBuffer const&, AudioBuffer const&, uint32_t);                           \
    template void AudioBuffer::name<2, 2>(AudioBuffer const&, AudioBuffer const&, uint32_t);                           \
    template void AudioBuffer::name<1, 1>(AudioBuffer const&, AudioBuffer const&, uint32_t);
#define QUENDA_THREE_LAYOUTS(name)                                                                                     \
    template void AudioBuffer::name<2, 1>(AudioBuffer const&, AudioBuffer const&, uint32_t);                           \
    template void AudioBuffer::name<2, 2>(AudioBuffer const&, AudioBuffer const&, uint32_t);                           \
    template void AudioBuffer::name<1, 1>(AudioBuffer const&, AudioBuffer const&, uint32_t);

QUENDA_FIVE_LAYOUTS(addTo)
QUENDA_FIVE_LAYOUTS(mulTo)
QUENDA_FIVE_LAYOUTS(madd)
QUENDA_THREE_LAYOUTS(subTo)
QUENDA_THREE_LAYOUTS(maxTo)
QUENDA_THREE_LAYOUTS(minTo)
QUENDA_THREE_LAYOUTS(ANDTo)
QUENDA_THREE_LAYOUTS(ORTo)
QUENDA_THREE_LAYOUTS(XORTo)

#undef QUENDA_FIVE_LAYOUTS
#undef QUENDA_THREE_LAYOUTS

} // namespace engine
