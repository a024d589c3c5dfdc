// Vector maths on arrays and buffer views, the aligned arrays, and the accuracy classes of the
// transcendental functions (against the C library in double precision).
#include "src/main/include/engine/vector/VectorMath.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/include/engine/vector/AlignedArrays.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

using Buffer = std::unique_ptr<engine::AudioBuffer, decltype(&std::free)>;

// The deleter is a plain function pointer, so it has to be passed along with the buffer. Memory
// goes back through std::free and no destructor of AudioBuffer runs.
Buffer monoBuffer(uint32_t frames) {
    return Buffer(engine::AudioBuffer::create(frames, 1), &std::free);
}

// Only the first eight samples receive the value; the later ones keep what they held. A buffer in
// this state is therefore judged through compressedValueEquals, or sample by sample once an
// operation has made it full.
void makeCompressed(engine::AudioBuffer& b, float value) {
    for (int i = 0; i < 8; ++i)
        b.data()[i] = value;
    b.afterWrite(true);
}

// Larger than the counts most tests pass, so the fill value past the written part shows how far a
// function wrote. The 16-byte alignment is what the aligned forms are given.
struct Block {
    alignas(16) float v[32];
    explicit Block(float fill) {
        for (float& x : v)
            x = fill;
    }
};

TEST(VectorMath, ArraysRoundCountsToBlocksOfEightUnlessExact) {
    Block a(1), b(2), dst(99);
    // A count of 5 is rounded up to 8: indices 0 to 7 become 1 + 2 = 3 and index 8 keeps its 99.
    engine::add(a.v, b.v, dst.v, 5);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(dst.v[i], 3) << i;
    EXPECT_EQ(dst.v[8], 99);
    Block z(99);
    // zero_block takes the count exactly, so index 4 is cleared and index 5 is untouched.
    engine::zero_block(z.v, 5);
    EXPECT_EQ(z.v[4], 0);
    EXPECT_EQ(z.v[5], 99);
    Block f(99);
    engine::soft_clip(f.v, 5); // blocks of 4
    EXPECT_EQ(f.v[7], 1.0f);
    EXPECT_EQ(f.v[8], 99);
}

TEST(VectorMath, ArithmeticForms) {
    Block a(6), b(3), d(0);
    // The forms with two pointers work into the last one, and the operand order matters: sub on a
    // destination of 10 gives 10 - 6 = 4, div on 9 gives 9 / 3 = 3. The multiply-adds start from
    // 1: madd gives 1 + 6 * 3 = 19, maddc gives 1 + 6 * 2 = 13.
    struct Case {
        char const* name;
        std::function<void()> op;
        float expected;
    } const cases[] = {
        {"sub", [&] { engine::sub(a.v, b.v, d.v, 8); }, 3},
        {"sub in place: dst - src", [&] { engine::init_block(10, d.v, 8), engine::sub(a.v, d.v, 8); }, 4},
        {"subc", [&] { engine::subc(a.v, 1.5f, d.v, 8); }, 4.5f},
        {"mulc", [&] { engine::mulc(a.v, 0.5f, d.v, 8); }, 3},
        {"divc", [&] { engine::divc(a.v, 4.0f, d.v, 8); }, 1.5f},
        {"div in place: dst / src", [&] { engine::init_block(9, d.v, 8), engine::div(b.v, d.v, 8); }, 3},
        {"madd", [&] { engine::init_block(1, d.v, 8), engine::madd(a.v, b.v, d.v, 8); }, 19},
        {"maddc", [&] { engine::init_block(1, d.v, 8), engine::maddc(a.v, 2, d.v, 8); }, 13},
        {"max", [&] { engine::max(a.v, b.v, d.v, 8); }, 6},
        {"minc", [&] { engine::minc(a.v, 2, d.v, 8); }, 2},
        {"limitRange", [&] { engine::limitRange(a.v, d.v, -1, 4, 8); }, 4},
        {"square", [&] { engine::square(b.v, d.v, 8); }, 9},
        {"sqrt", [&] { engine::init_block(2.25f, d.v, 8), engine::sqrt(d.v, 8); }, 1.5f},
        {"abs", [&] { engine::init_block(-2, d.v, 8), engine::abs(d.v, 8); }, 2},
        {"addc", [&] { engine::addc(a.v, -6, d.v, 8); }, 0},
    };
    for (auto const& c : cases) {
        // Each case starts from zero, free of the previous result; the cases that read their
        // destination fill it themselves first.
        engine::init_block(0, d.v, 8);
        c.op();
        // The tolerance is relative, with a small absolute part for addc, whose expected value of
        // 0 would otherwise leave no tolerance at all.
        for (int i = 0; i < 8; ++i)
            ASSERT_NEAR(d.v[i], c.expected, 1e-5 * std::fabs(c.expected) + 1e-7) << c.name;
    }
}

TEST(VectorMath, DivisionIsRefinedAndReciprocalsAreApproximate) {
    Block n(1), d(0), q(0), r(0);
    // The divisors run from 0.37 to 59.58 and none is zero, so the relative bounds below are
    // meaningful throughout.
    for (int i = 0; i < 32; ++i)
        d.v[i] = 0.37f + float(i) * 1.91f;
    engine::div(n.v, d.v, q.v, 32);
    engine::rcp(d.v, r.v, 32);
    for (int i = 0; i < 32; ++i) {
        // Computed in double from the float actually stored, so the rounding of the divisor is not
        // counted as an error of the function.
        double const exact = 1.0 / d.v[i];
        EXPECT_NEAR(q.v[i], exact, exact * 4e-7) << i; // about 22 bits
        // 1.5 / 4096 is about 3.7e-4, the relative error x86 allows its packed reciprocal
        // estimate. It is some 900 times looser than the bound for div, so rcp cannot stand in for
        // div where precision counts.
        EXPECT_NEAR(r.v[i], exact, exact * 1.5 / 4096) << i;
    }
    engine::rcpsqrt(d.v, r.v, 32);
    for (int i = 0; i < 32; ++i)
        EXPECT_NEAR(r.v[i], 1.0 / std::sqrt(d.v[i]), 1.5 / 4096 / std::sqrt(d.v[i])) << i;
}

TEST(VectorMath, Reductions) {
    // The eighth value is a 0 beyond the count. A sum would not notice it, but min over seven has
    // to give 1, so a count rounded up to eight would show.
    alignas(16) float seven[8] = {1, 2, 3, 4, 5, 6, 7, 0};
    EXPECT_EQ(engine::sum(seven, 7), 28);
    // An empty range gives the neutral element: minus infinity for max and plus infinity for min,
    // so that combining it with another result changes nothing.
    EXPECT_EQ(engine::max(seven, 0), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(engine::min(seven, 0), std::numeric_limits<float>::infinity());
    EXPECT_EQ(engine::max(seven, 7), 7);
    EXPECT_EQ(engine::min(seven, 7), 1);
    // The first six magnitudes add up to 3 + 4 + 8 + 1 + 0.5 + 0.25 = 16.75. The 9 at the end
    // would win maxabs if the count of 7 were exceeded.
    alignas(16) float signs[8] = {-3, 4, -8, 1, 0.5f, -0.25f, 2, 9};
    EXPECT_EQ(engine::sumabs(signs, 6), 16.75f);
    EXPECT_EQ(engine::maxabs(signs, 7), 8);
    EXPECT_EQ(engine::minabs(signs, 7), 0.25f);
    EXPECT_EQ(engine::maxabs(signs, 0), 0);
    // sqrt((9 + 16) / 2) is 3.5355; dividing by a whole block of four instead would give 2.5.
    alignas(16) float threeFour[4] = {3, 4, 0, 0};
    EXPECT_NEAR(engine::rms(threeFour, 2), 3.5355339f, 1e-6);
    // The unaligned forms from an odd address.
    alignas(16) float shifted[9] = {100, 3, 4, -12, 1, 2, 3, 4, 5};
    // The pointer lies 4 bytes past a 16-byte boundary. The 100 in front of it would spoil the rms
    // and the maximum if a function stepped back to the aligned address and counted it.
    EXPECT_NEAR(engine::rms_unaligned(shifted + 1, 2), 3.5355339f, 1e-6);
    EXPECT_EQ(engine::sumabs_unaligned(shifted + 1, 8), 34);
    EXPECT_EQ(engine::max_unaligned(shifted + 1, 8), 5);
}

TEST(VectorMath, Approximations) {
    alignas(16) float x[4] = {0, 1, -1, 0.5f}, y[4];
    // Whole exponents have to come out exact; only the fraction in between, 2^0.5, is allowed an
    // error.
    engine::pow2Approx(x, y, 4);
    EXPECT_EQ(y[0], 1.0f);
    EXPECT_EQ(y[1], 2.0f);
    EXPECT_EQ(y[2], 0.5f);
    EXPECT_NEAR(y[3], 1.4141f, 1e-4);
    alignas(16) float l[4] = {1, 8, 0.5f, 3}, m[4];
    // Powers of two are exact here as well, while log2 of 3, about 1.585, may be off by 5e-3.
    engine::log2Approx(l, m, 4);
    EXPECT_EQ(m[0], 0.0f);
    EXPECT_EQ(m[1], 3.0f);
    EXPECT_EQ(m[2], -1.0f);
    EXPECT_NEAR(m[3], std::log2(3.0), 5e-3);
    EXPECT_NEAR(engine::tanhApprox7(0.5f), 0.46208f, 1e-4);
    // The curve levels off early: 5 gives the same 0.7678 as 1.139, although the true tanh of 5 is
    // 0.9999. Callers cannot count on this function approaching 1.
    EXPECT_NEAR(engine::tanhApprox7(5.0f), 0.7678f, 1e-4);
    EXPECT_EQ(engine::tanhApprox7(5.0f), engine::tanhApprox7(1.139f));
    alignas(16) float t[4] = {0.5f, 5, -5, 0};
    engine::tanhApprox7(t, 4);
    EXPECT_EQ(t[0], engine::tanhApprox7(0.5f));
    EXPECT_EQ(t[2], -engine::tanhApprox7(5.0f));
    alignas(16) float s[4] = {1.5f, 10, 0.75f, -10};
    // The expected values fit x - 4x^3/27: 0.75 - 0.0625 = 0.6875, and 1.5 - 0.5 = 1, where that
    // curve peaks. Inputs beyond 1.5 on either side stay at 1 or -1.
    engine::soft_clip(s, 4);
    EXPECT_EQ(s[0], 1.0f);
    EXPECT_EQ(s[1], 1.0f);
    EXPECT_EQ(s[2], 0.6875f);
    EXPECT_EQ(s[3], -1.0f);
}

TEST(VectorMath, RoundingThroughIntegers) {
    // Halves go to the even neighbour: 0.5 to 0, 1.5 to 2, 2.5 to 2. 3e9 does not fit a 32-bit
    // integer, and the x86 conversion then yields -2147483648.
    alignas(16) float x[8] = {0.5f, 1.5f, -0.5f, -1.7f, 2.5f, -2.5f, 3e9f, 7.25f}, y[8];
    engine::round(x, y, 8);
    unsigned const csr = _mm_getcsr(); // after the conversion of 3e9 has raised its status flag
    EXPECT_EQ((std::vector<float>(y, y + 8)), (std::vector<float>{0, 2, -0.0f, -2, 2, -2, -2147483648.0f, 7}));
    engine::floor(x, y, 8);
    EXPECT_EQ(y[2], -1.0f);
    EXPECT_EQ(y[3], -2.0f);
    engine::ceil(x, y, 8);
    EXPECT_EQ(y[2], 0.0f);
    // An integer has no negative zero, so -0.5 comes back from ceil as plain 0. The == in the line
    // above cannot tell the two zeros apart, hence signbit.
    EXPECT_FALSE(std::signbit(y[2])) << "the sign of zero is lost";
    EXPECT_EQ(y[3], -1.0f);
    engine::trunc(x, y, 8);
    EXPECT_EQ(y[3], -1.0f);
    EXPECT_EQ(y[1], 1.0f);
    // The whole control register is compared, sticky status flags included, so floor, ceil and
    // trunc may not raise a flag that round had not raised already.
    EXPECT_EQ(_mm_getcsr(), csr) << "ceil and floor restore the rounding mode";

    alignas(16) float m[8], fraction[8];
    alignas(16) int32_t integers[8];
    for (float& v : m)
        v = -2.75f;
    // The split is towards zero and both parts keep the sign: -2.75 is -2 plus -0.75, where a
    // floor would have given -3 and 0.25.
    engine::modf(m, fraction, integers, 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(integers[i], -2);
        EXPECT_EQ(fraction[i], -0.75f);
    }
}

TEST(VectorMath, CopiesReverseAndUnalignedAdds) {
    alignas(16) float r[5] = {1, 2, 3, 4, 5};
    // In place, both ends have to be read before either is written, or the second half would be
    // copied from values already replaced. The odd count leaves the middle value where it is.
    engine::reverseMergeBuffer(r, r, 5);
    EXPECT_EQ((std::vector<float>(r, r + 5)), (std::vector<float>{5, 4, 3, 2, 1}));
    float src[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9}, dst[9] = {};
    engine::reverseMergeBuffer(src, dst, 9);
    EXPECT_EQ((std::vector<float>(dst, dst + 9)), (std::vector<float>{9, 8, 7, 6, 5, 4, 3, 2, 1}));

    // Each value equals its index, so a result tells directly which element was read.
    alignas(16) float base[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    Block d(1), c(0);
    engine::add_scalar(base + 1, d.v, 3);
    EXPECT_EQ(d.v[2], 4);
    EXPECT_EQ(d.v[3], 1) << "exact count";
    // A count of 2 still processes four values, so d.v[3], which add_scalar left at 1, gains
    // base[6] = 6.
    engine::add_unaligned(base + 3, d.v, 2);
    EXPECT_EQ(d.v[3], 1 + 6) << "blocks of 4";
    engine::cpy_unaligned(base + 1, c.v, 8);
    EXPECT_EQ(c.v[7], 8);
    engine::cpy(base, c.v, 8);
    EXPECT_EQ(c.v[7], 7);
}

TEST(VectorMath, BufferViewsKeepCompressedInputsCompressed) {
    Buffer a = monoBuffer(64), w = monoBuffer(64);
    makeCompressed(*a, 1);
    makeCompressed(*w, 3);
    // The reader is subtracted from the writer: 3 - 1 = 2. The div below likewise divides the
    // writer by the reader, 2 / 4 = 0.5.
    engine::sub(a->reader(), w->writer(), 64);
    EXPECT_TRUE(w->compressedValueEquals(2));

    makeCompressed(*a, 4);
    makeCompressed(*w, 2);
    engine::div(a->reader(), w->writer(), 64);
    EXPECT_TRUE(w->compressedValueEquals(0.5f));

    makeCompressed(*w, 3);
    // The position of the constant decides the direction: constant first gives 1 - 3 = -2, writer
    // first gives 3 - 1 = 2.
    engine::subc(1.0f, w->writer(), 64);
    EXPECT_TRUE(w->compressedValueEquals(-2));
    makeCompressed(*w, 3);
    engine::subc(w->writer(), 1.0f, 64);
    EXPECT_TRUE(w->compressedValueEquals(2));
    makeCompressed(*w, 4);
    engine::divc(2.0f, w->writer(), 64);
    EXPECT_TRUE(w->compressedValueEquals(0.5f)) << "x / w";

    Buffer b = monoBuffer(64);
    makeCompressed(*b, 2);
    makeCompressed(*a, 5);
    makeCompressed(*w, 1);
    // The product is added to what the writer holds: 1 + 5 * 2 = 11. With all three buffers
    // compressed the result stays compressed.
    engine::madd(a->reader(), b->reader(), w->writer(), 64u);
    EXPECT_TRUE(w->compressedValueEquals(11));
}

TEST(VectorMath, BufferViewsWithAFullInputMakeTheWriterFull) {
    Buffer ramp = monoBuffer(16), w = monoBuffer(16);
    // The ramp holds 0 to 15, each sample equal to its index, and does not reach the limit of 100.
    ramp->fillWithClippedRamp(0, 1, 0, 100, 16);
    makeCompressed(*w, 10);
    engine::add(ramp->reader(), w->writer(), 16); // w + r with the old constant 10
    EXPECT_EQ(w->state, 1);
    // makeCompressed wrote only eight samples, so 10 + i from index 8 on needs the constant spread
    // over the whole buffer.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(w->data()[i], 10 + i) << i;

    // The reader may be the writer's own compressed buffer: its constant is read before it is overwritten.
    Buffer c = monoBuffer(16);
    makeCompressed(*c, 2);
    // The first product is 2 * 0 = 0 and lands where the constant was stored; reading the constant
    // again from there would turn the later products to 0.
    engine::mul(c->reader(), ramp->reader(), c->writer(), 16);
    EXPECT_EQ(c->state, 1);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(c->data()[i], 2 * i) << i;

    Buffer d = monoBuffer(16);
    // Sample 0 is raised to the lower bound 2 and sample 9 is lowered to the upper bound 5.
    engine::limitRange(ramp->reader(), d->writer(), 2, 5, 16);
    EXPECT_EQ(d->data()[0], 2);
    EXPECT_EQ(d->data()[9], 5);
    engine::subc(20.0f, ramp->reader(), d->writer(), 16);
    EXPECT_EQ(d->data()[3], 17);
    engine::cpy(ramp->reader(), d->writer(), 16);
    EXPECT_EQ(d->data()[15], 15);
    engine::square(d->writer(), 16); // in place on a full buffer
    EXPECT_EQ(d->data()[3], 9);
    EXPECT_EQ(d->state, 1);
}

// --- Transcendental functions ---

struct Accuracy {
    char const* name;
    void (*fn)(float const*, float*, int);
    // Works in double, so its own error is negligible next to that of the float function under
    // test.
    double (*reference)(double);
    double low, high;
    // The error has to stay below 2^-bits: 21 bits allow about 4.8e-7, 11 bits about 4.9e-4.
    double bits;
};

double maxRelativeError(Accuracy const& a, bool absoluteNearZero) {
    // With an odd number of points both ends are included and the middle one, i = 10000, falls on
    // 0 for a range such as -80 to 80.
    int const n = 20001;
    std::vector<float> x(n), y(n);
    for (int i = 0; i < n; ++i)
        x[size_t(i)] = float(a.low + (a.high - a.low) * i / (n - 1));
    a.fn(x.data(), y.data(), n);
    double worst = 0;
    for (int i = 0; i < n; ++i) {
        // The reference is taken at the float that was passed in, not at the ideal grid point, so
        // rounding the input does not count as an error.
        double const r = a.reference(x[size_t(i)]);
        // Sine and cosine cross zero at points no float hits exactly, where a relative error would
        // grow without bound. A scale of at least 1 turns theirs into an absolute error.
        double const scale = absoluteNearZero ? std::max(std::fabs(r), 1.0) : std::fabs(r);
        // The order of the arguments matters: where result and reference are both 0 the quotient
        // is NaN, the comparison inside std::max is false, and worst is kept.
        worst = std::max(worst, std::fabs(y[size_t(i)] - r) / scale);
    }
    return worst;
}

TEST(VectorMath, TranscendentalFunctionsMeetTheirAccuracyClasses) {
    // The lambdas capture nothing, so they convert to the plain function pointer that Accuracy
    // stores, and their double parameter selects the double overload.
    auto exp_ = [](double x) { return std::exp(x); };
    auto ln_ = [](double x) { return std::log(x); };
    auto log10_ = [](double x) { return std::log10(x); };
    auto sin_ = [](double x) { return std::sin(x); };
    auto cos_ = [](double x) { return std::cos(x); };
    auto tan_ = [](double x) { return std::tan(x); };
    auto atan_ = [](double x) { return std::atan(x); };
    auto sinh_ = [](double x) { return std::sinh(x); };
    auto cosh_ = [](double x) { return std::cosh(x); };
    auto tanh_ = [](double x) { return std::tanh(x); };
    // A24 is the C library's float functions: within a couple of units in the last place.
    Accuracy const cases[] = {
        {"expA24", engine::expA24, exp_, -80, 80, 22.5},       {"expA21", engine::expA21, exp_, -80, 80, 21},
        {"lnA24", engine::lnA24, ln_, 1e-3, 1e4, 22.5},        {"lnA21", engine::lnA21, ln_, 1e-3, 1e4, 21},
        {"lnA11", engine::lnA11, ln_, 1e-3, 1e4, 11},          {"log10A21", engine::log10A21, log10_, 1e-3, 1e4, 21},
        {"log10A11", engine::log10A11, log10_, 1e-3, 1e4, 11}, {"sinA21", engine::sinA21, sin_, -50, 50, 21},
        {"sinA11", engine::sinA11, sin_, -50, 50, 11},         {"cosA21", engine::cosA21, cos_, -50, 50, 21},
        {"cosA24", engine::cosA24, cos_, -50, 50, 22.5},       {"tanA21", engine::tanA21, tan_, -1.4, 1.4, 21},
        {"atanA21", engine::atanA21, atan_, -50, 50, 21},      {"atanA11", engine::atanA11, atan_, -50, 50, 11},
        {"sinhA21", engine::sinhA21, sinh_, -80, 80, 21},      {"coshA21", engine::coshA21, cosh_, -80, 80, 21},
        {"tanhA21", engine::tanhA21, tanh_, -10, 10, 21},      {"tanhA24", engine::tanhA24, tanh_, -10, 10, 22},
        {"tanhA11", engine::tanhA11, tanh_, -10, 10, 11},
    };
    for (Accuracy const& a : cases) {
        // Unary plus turns the lambda into its function pointer, which can then be compared with
        // the stored one.
        bool const periodic = a.reference == +sin_ || a.reference == +cos_;
        double const error = maxRelativeError(a, periodic);
        EXPECT_LT(error, std::exp2(-a.bits)) << a.name << ": " << -std::log2(error) << " bits";
    }
}

TEST(VectorMath, TranscendentalSpecialValues) {
    float const inf = std::numeric_limits<float>::infinity();
    // One set of inputs serves all three functions: 0, -1 and infinity are the edges of the
    // logarithm, -infinity and the 200s those of exp and tanh. e^200 is far beyond the float
    // range, so exp has to overflow to infinity.
    float x[6] = {0, -1, inf, -inf, 200, -200}, y[6];
    engine::lnA21(x, y, 6);
    EXPECT_EQ(y[0], -inf);
    EXPECT_TRUE(std::isnan(y[1]));
    EXPECT_EQ(y[2], inf);
    engine::expA21(x, y, 6);
    EXPECT_EQ(y[0], 1.0f);
    EXPECT_EQ(y[3], 0.0f);
    EXPECT_EQ(y[4], inf);
    EXPECT_EQ(y[5], 0.0f);
    engine::tanhA21(x, y, 6);
    EXPECT_EQ(y[4], 1.0f);
    EXPECT_EQ(y[5], -1.0f);
    float big[5] = {1e5f, -3e6f, 12345.6f, 0.5f, 1.0f}, s[5];
    // Large and ordinary angles share one call. The reference widens the stored float, since near
    // 3e6 neighbouring floats are 0.25 apart.
    engine::sinA21(big, s, 5); // beyond the reduced range: the C library's path
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(s[i], std::sin(double(big[i])), 1e-6) << big[i];
}

// --- Aligned arrays ---

TEST(AlignedArrays, StorageIsRoundedToWholeBlocks) {
    EXPECT_EQ(engine::float_array::storageBytes(5), 32u);
    // Nine floats need 36 bytes and get 64, so the step is 32 bytes; steps of 16 would give 48.
    EXPECT_EQ(engine::float_array::storageBytes(9), 64u);
    engine::float_array a(5);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.data) % 32, 0u);
    // Writing past the size of 5 is within bounds here, because the storage holds 32 bytes, or
    // eight floats.
    for (int i = 0; i < 8; ++i)
        a.data[i] = 7;
    a.set(2.0f);
    EXPECT_EQ(a[4], 2.0f);
    EXPECT_EQ(a.data[5], 7.0f) << "set writes exactly size values";
    a.zero();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(a.data[i], 0.0f) << "zero clears two blocks of 4";

    // Three doubles take 24 of the 32 bytes, so a fourth slot exists that set leaves alone and
    // zero clears.
    engine::double_array d(3);
    for (int i = 0; i < 4; ++i)
        d.data[i] = 5;
    d.set(1.0);
    EXPECT_EQ(d.data[3], 5.0);
    d.zero();
    EXPECT_EQ(d.data[3], 0.0);
}

TEST(AlignedArrays, MovingTransfersOwnership) {
    engine::float_array a(9), b(3);
    // Remembered before the move, because a.data is null afterwards. Comparing addresses shows
    // that the block itself changed hands and was not copied.
    float* storage = a.data;
    b = std::move(a);
    EXPECT_EQ(b.data, storage);
    EXPECT_EQ(b.size, 9u);
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.size, 0u);
    engine::float_array c(std::move(b));
    EXPECT_EQ(c.data, storage);
    EXPECT_EQ(b.data, nullptr);
}

} // namespace
