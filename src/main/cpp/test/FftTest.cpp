// The real FFT against FFTW's real-to-complex transform, in both spectrum layouts, both kernels and every
// order the engine uses, plus the spectrum products and the engine's fftF32Real wrapper.
#include "src/main/include/engine/vector/FftF32Real.h"
#include "src/main/cpp/vecmath/RealFft.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using vecmath::FftKernel;
using vecmath::RealFft;

// Owns one aligned scratch block for the transforms. The destructor frees it on every way out of a
// test, including the early return of a failed ASSERT.
struct WorkBuffer {
    explicit WorkBuffer(size_t bytes) : p(vecmath::allocateAligned(bytes)) {}
    ~WorkBuffer() { vecmath::freeAligned(p); }
    void* p;
};

// The generator is seeded by the caller, so a given n and seed yield the same signal on each run
// and a failure can be repeated. Uniform samples in [-1, 1) have a variance of 1/3, which puts the
// typical bin magnitude near sqrt(n / 3).
std::vector<float> randomSignal(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> x(n);
    for (auto& v : x)
        v = dist(rng);
    return x;
}

// FFTW's bins X[0 .. N/2] of x.
std::vector<std::pair<double, double>> referenceSpectrum(std::vector<float> const& x) {
    int const n = int(x.size());
    float* in = fftwf_alloc_real(size_t(n));
    // A real signal has conjugate-symmetric bins, so n / 2 + 1 of them say everything: 5 bins for
    // n = 8, and a single one for n = 1, where n / 2 rounds down to 0.
    fftwf_complex* out = fftwf_alloc_complex(size_t(n / 2 + 1));
    // The plan comes before the samples are copied in, because FFTW planning may overwrite its
    // arrays for flags stronger than FFTW_ESTIMATE. Keep this order if the flag changes.
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
    std::copy(x.begin(), x.end(), in);
    fftwf_execute(plan);
    std::vector<std::pair<double, double>> bins(size_t(n / 2 + 1));
    for (int k = 0; k <= n / 2; ++k)
        bins[size_t(k)] = {out[k][0], out[k][1]};
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
    return bins;
}

struct OrderAndKernel {
    int order;
    FftKernel kernel;
};

// Holds no state of its own; each case builds its transform from the order and kernel in
// GetParam().
class FftByOrder : public ::testing::TestWithParam<OrderAndKernel> {};

// 17 orders times 2 kernels make 34 cases, with sizes from 1 to 65536. The small orders matter
// because sizes 1 and 2 have no complex pairs at all.
std::vector<OrderAndKernel> allOrders() {
    std::vector<OrderAndKernel> cases;
    for (int order = 0; order <= 16; ++order) {
        cases.push_back({order, FftKernel::Best});
        cases.push_back({order, FftKernel::Portable});
    }
    return cases;
}

// GoogleTest needs names that are unique and made of letters, digits and underscores, so order and
// kernel both go in, as in "order10_best".
std::string caseName(::testing::TestParamInfo<OrderAndKernel> const& info) {
    return "order" + std::to_string(info.param.order) + (info.param.kernel == FftKernel::Best ? "_best" : "_portable");
}

TEST_P(FftByOrder, PackAndPermLayoutsMatchFftwAndRoundTrip) {
    int const order = GetParam().order;
    size_t const n = size_t(1) << order;
    // Dividing only the inverse by N leaves the forward result unscaled, as FFTW's is, and still
    // makes the round trip return x itself.
    std::unique_ptr<RealFft> fft(RealFft::create(order, vecmath::FFT_DIV_INV_BY_N, GetParam().kernel));
    ASSERT_NE(fft, nullptr);
    WorkBuffer work(fft->workBufferBytes());
    std::vector<float> const x = randomSignal(n, unsigned(order) + 1);
    auto const bins = referenceSpectrum(x);

    // n floats hold the whole spectrum: bins 0 and n / 2 are real and take one float each, and the
    // n / 2 - 1 bins between them take two. For n = 8 that is 2 + 2 * 3 = 8.
    std::vector<float> pack(n), perm(n);
    fft->forwardToPack(x.data(), pack.data(), work.p);
    fft->forwardToPerm(x.data(), perm.data(), work.p);

    // Errors grow with log N and the magnitude of the bins (about sqrt(N) for this signal).
    double const tolerance = 4e-7 * std::sqrt(double(n)) * (order + 1);
    // Compares one bin with FFTW's. Callers pass 0 as the imaginary part of the two real bins,
    // which the layouts do not store.
    auto expectBin = [&](float re, float im, size_t k) {
        EXPECT_NEAR(re, bins[k].first, tolerance) << "bin " << k;
        EXPECT_NEAR(im, bins[k].second, tolerance) << "bin " << k;
    };
    expectBin(pack[0], 0, 0);
    expectBin(perm[0], 0, 0);
    // With n = 1 the first bin is the only one, and perm[1] would lie outside the vector.
    if (n > 1) {
        expectBin(pack[n - 1], 0, n / 2);
        expectBin(perm[1], 0, n / 2);
    }
    // For n = 8, k runs from 1 to 3 and covers floats 1 to 6 in Pack and 2 to 7 in Perm. For n = 1
    // and n = 2 the loop does not run.
    for (size_t k = 1; k < n / 2; ++k) {
        expectBin(pack[2 * k - 1], pack[2 * k], k);
        expectBin(perm[2 * k], perm[2 * k + 1], k);
    }

    std::vector<float> back(n);
    fft->inverseFromPack(pack.data(), back.data(), work.p);
    for (size_t i = 0; i < n; ++i)
        ASSERT_NEAR(back[i], x[i], 1e-6 * (order + 1)) << "Pack round trip, sample " << i;
    fft->inverseFromPerm(perm.data(), back.data(), work.p);
    for (size_t i = 0; i < n; ++i)
        ASSERT_NEAR(back[i], x[i], 1e-6 * (order + 1)) << "Perm round trip, sample " << i;

    // In place gives the same results as out of place.
    std::vector<float> inPlace = x;
    fft->forwardToPack(inPlace.data(), inPlace.data(), work.p);
    // Exact equality, with no tolerance: aliasing input and output must not change a single
    // rounding.
    EXPECT_EQ(inPlace, pack);
    fft->inverseFromPack(inPlace.data(), inPlace.data(), work.p);
    for (size_t i = 0; i < n; ++i)
        ASSERT_NEAR(inPlace[i], x[i], 1e-6 * (order + 1));
    // Start again from the original samples. The round trip has only brought inPlace back to
    // nearly x, and the exact comparison with perm would fail on that.
    inPlace = x;
    fft->forwardToPerm(inPlace.data(), inPlace.data(), work.p);
    EXPECT_EQ(inPlace, perm);
    fft->inverseFromPerm(inPlace.data(), inPlace.data(), work.p);
    for (size_t i = 0; i < n; ++i)
        ASSERT_NEAR(inPlace[i], x[i], 1e-6 * (order + 1));
}

INSTANTIATE_TEST_SUITE_P(AllOrders, FftByOrder, ::testing::ValuesIn(allOrders()), caseName);

// Measures each scaling flag against an unscaled forward transform of the same signal, then checks
// what forward followed by inverse leaves.
TEST(Fft, ScalingFlagsDivideTheChosenDirection) {
    int const order = 6;
    size_t const n = 64;
    std::vector<float> const x = randomSignal(n, 7);
    std::unique_ptr<RealFft> plain(RealFft::create(order, vecmath::FFT_NODIV_BY_ANY));
    // Sized once from the unscaled transform and reused below, so the test relies on the scaling
    // not changing the space an order needs.
    WorkBuffer work(plain->workBufferBytes());
    std::vector<float> reference(n);
    plain->forwardToPerm(x.data(), reference.data(), work.p);

    // An unscaled pair multiplies the signal by n = 64. Dividing one direction by 64, or both by
    // sqrt(64) = 8, brings the round trip back to 1; with no division x comes back 64 times as
    // large.
    struct Case {
        int scaling;
        double forward;
        double roundTrip; // inverse(forward(x)) / x
    } const cases[] = {
        {vecmath::FFT_DIV_FWD_BY_N, 1.0 / n, 1.0},
        {vecmath::FFT_DIV_INV_BY_N, 1.0, 1.0},
        {vecmath::FFT_DIV_BY_SQRTN, 1.0 / std::sqrt(double(n)), 1.0},
        {vecmath::FFT_NODIV_BY_ANY, 1.0, double(n)},
    };
    for (Case const& c : cases) {
        std::unique_ptr<RealFft> fft(RealFft::create(order, c.scaling));
        std::vector<float> spectrum(n), back(n);
        fft->forwardToPerm(x.data(), spectrum.data(), work.p);
        fft->inverseFromPerm(spectrum.data(), back.data(), work.p);
        for (size_t i = 0; i < n; ++i) {
            EXPECT_NEAR(spectrum[i], reference[i] * c.forward, 1e-5) << "scaling " << c.scaling;
            // Looser than the forward check, since the undivided case compares values of up to 64.
            EXPECT_NEAR(back[i], x[i] * c.roundTrip, 1e-4) << "scaling " << c.scaling;
        }
    }
}

TEST(Fft, CreateRefusesUnsupportedOrdersAndScalings) {
    EXPECT_EQ(RealFft::create(-1, vecmath::FFT_DIV_INV_BY_N), nullptr);
    EXPECT_EQ(RealFft::create(RealFft::MAX_ORDER + 1, vecmath::FFT_DIV_INV_BY_N), nullptr);
    // Order 10 is accepted elsewhere, so this null comes from the scaling value 3.
    EXPECT_EQ(RealFft::create(10, 3), nullptr);
    // A constructor cannot return null, so the wrapper reports the same bad order with an
    // exception.
    EXPECT_THROW(engine::fftF32Real(RealFft::MAX_ORDER + 1), std::length_error);
}

TEST(Fft, EngineWrapperOfOrder10HasItsLengthsAndRoundTrips) {
    engine::fftF32Real fft(10);
    EXPECT_EQ(fft.size(), 1024u);
    EXPECT_EQ(fft.lengthOfComplexBufferPack(), 2048u);
    EXPECT_EQ(fft.lengthOfComplexBufferPerm(), 2048u);
    std::vector<float> const x = randomSignal(1024, 3);
    // The spectrum buffer has the wrapper's stated length, twice the signal's, and starts at zero.
    std::vector<float> spectrum(2048, 0.0f), back(1024);
    fft.FFTfwdPack(x.data(), spectrum.data());
    fft.FFTinvPack(spectrum.data(), back.data());
    for (size_t i = 0; i < 1024; ++i)
        ASSERT_NEAR(back[i], x[i], 2e-6);
}

TEST(Fft, ConjugateProductOfASpectrumWithItselfIsItsPowerSpectrum) {
    engine::fftF32Real fft(10);
    std::vector<float> const x = randomSignal(1024, 5);
    auto const bins = referenceSpectrum(x);
    std::vector<float> a(2048, 0.0f);
    fft.FFTfwdPack(x.data(), a.data());
    // The product is written over its second operand, so that operand starts as a copy and a stays
    // intact as the other factor.
    std::vector<float> power = a;
    fft.multiplyComplexConjPack(a.data(), power.data());

    auto powerOf = [&](size_t k) { return bins[k].first * bins[k].first + bins[k].second * bins[k].second; };
    // About 0.1, against a mean bin power near 1024 / 3 = 341 for this signal.
    double const tolerance = 1e-4 * 1024;
    EXPECT_NEAR(power[0], powerOf(0), tolerance);
    for (size_t k = 1; k < 512; ++k) {
        EXPECT_NEAR(power[2 * k - 1], powerOf(k), tolerance) << k;
        EXPECT_EQ(power[2 * k], 0.0f) << k; // x * conj(x) has no imaginary part, exactly
    }
    // The Nyquist value and the zero upper half pair up: (R, 0) (R, 0)* = (R^2, 0).
    EXPECT_NEAR(power[1023], powerOf(512), tolerance);
    EXPECT_EQ(power[1024], 0.0f);
    for (size_t i = 1025; i < 2048; ++i)
        ASSERT_EQ(power[i], 0.0f) << "upper half stays zero at " << i;
}

// Uses six floats, small enough to check by hand: two real values and two complex pairs, with
// integer results that floats hold exactly. The two layouts give different answers for the same
// input because they pair the floats differently.
TEST(Fft, SpectrumProductsMultiplyBinByBin) {
    // Pack: floats 0 and len - 1 real, pairs between; Perm: floats 0 and 1 real, pairs from 2.
    std::vector<float> const a = {2, 1, 2, 3, -1, 5};
    std::vector<float> const b = {3, 4, 1, -2, 2, 7};
    std::vector<float> pack(6), perm(6);
    vecmath::mulPack(a.data(), b.data(), pack.data(), 6);
    vecmath::mulPerm(a.data(), b.data(), perm.data(), 6);
    // (1+2i)(4+i) = 2+9i; (3-i)(-2+2i) = -4+8i
    EXPECT_EQ(pack, (std::vector<float>{6, 2, 9, -4, 8, 35}));
    // (2+3i)(1-2i) = 8-1i; (-1+5i)(2+7i) = -37+3i
    EXPECT_EQ(perm, (std::vector<float>{6, 4, 8, -1, -37, 3}));

    // The forms with one pointer fewer write the product over the second operand, so each call
    // needs a fresh copy of b.
    std::vector<float> inPlace = b;
    vecmath::mulPack(a.data(), inPlace.data(), 6);
    EXPECT_EQ(inPlace, pack);
    inPlace = b;
    vecmath::mulPerm(a.data(), inPlace.data(), 6);
    EXPECT_EQ(inPlace, perm);
    inPlace = b;
    // Which factor is conjugated shows in the signs of the imaginary parts: conjugating b instead
    // would give 7 and -4 where -7 and 4 are expected.
    vecmath::mulPackConj(a.data(), inPlace.data(), 6); // b * conj(a)
    // (4+i)(1-2i) = 6-7i; (-2+2i)(3+i) = -8+4i
    EXPECT_EQ(inPlace, (std::vector<float>{6, 6, -7, -8, 4, 35}));
}

// Multiplying two spectra bin by bin and transforming back convolves the signals, with indices
// wrapping at the length of 32.
TEST(Fft, PermProductIsCircularConvolution) {
    engine::fftF32Real fft(5);
    std::vector<float> x(32, 0.0f), h(32, 0.0f);
    x[3] = 1.0f;
    x[30] = 2.0f;
    h[0] = 0.5f;
    h[4] = -1.0f;
    std::vector<float> sx(64, 0.0f), sh(64, 0.0f), y(32);
    fft.FFTfwdPerm(x.data(), sx.data());
    fft.FFTfwdPerm(h.data(), sh.data());
    // The product replaces sx, which is what the inverse reads next.
    fft.multiplyComplexPerm(sh.data(), sx.data());
    fft.FFTinvPerm(sx.data(), y.data());
    // Each impulse in x is copied to the taps of h: 1 at index 3 gives 0.5 at 3 and -1 at 7, and 2
    // at index 30 gives 1 at 30 and -2 at 34, which wraps to 2.
    std::vector<float> expected(32, 0.0f);
    expected[3] = 0.5f;
    expected[7] = -1.0f;
    expected[30] = 1.0f;
    expected[(30 + 4) % 32] = -2.0f;
    for (size_t i = 0; i < 32; ++i)
        EXPECT_NEAR(y[i], expected[i], 1e-6) << i;
}

} // namespace
