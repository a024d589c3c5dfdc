// Biquad, FIR and window designs, and the polyphase half-band filters. The low-pass, high-pass and peak
// designs are checked against sox's biquads on impulse responses.
#include "src/main/cpp/test/DspTestSupport.h"

#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/dsp/BiquadCoeff.h"
#include "src/main/cpp/dsp/FirDesign.h"
#include "src/main/cpp/dsp/HalfbandCoefficients.h"
#include "src/main/cpp/dsp/HalfrateStereo.h"
#include "src/main/cpp/dsp/StereoPolyphaseIIRFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace {

using engine::BiquadCoeff;
using engine::test::TemporaryDirectory;

constexpr double PI = 3.14159265358979323846;
// Must agree with the rate written into the sox command below, or the two sides would design
// different filters.
constexpr double RATE = 48000.0;

// Runs the filter in direct form with all memory starting at zero. The feedback terms are
// subtracted and there is no a0, because the stored coefficients are already divided by it.
std::vector<double> impulseResponse(BiquadCoeff<double> const& c, double amplitude, size_t length) {
    std::vector<double> y(length);
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t n = 0; n < length; ++n) {
        double const x = n == 0 ? amplitude : 0.0;
        double const out = c.b0() * x + c.b1() * x1 + c.b2() * x2 - c.a1() * y1 - c.a2() * y2;
        // The older value moves first; in the other order both delays would hold the newest
        // sample.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = out;
        y[n] = out;
    }
    return y;
}

// Evaluates the transfer function on the unit circle, where z1 stands for one sample of delay. At
// omega 0 it reduces to the sum of the b values over 1 + a1 + a2.
std::complex<double> response(BiquadCoeff<double> const& c, double omega) {
    std::complex<double> const z1 = std::polar(1.0, -omega), z2 = z1 * z1;
    return (c.b0() + c.b1() * z1 + c.b2() * z2) / (1.0 + c.a1() * z1 + c.a2() * z2);
}

TEST(BiquadDesign, LowpassHighpassAndPeakMatchSoxImpulseResponses) {
    TemporaryDirectory dir;
    ASSERT_TRUE(dir.valid());
    size_t const length = 4800;
    // The filter is linear, so the response scales with this value; the file for sox and our own
    // run must use the same one.
    double const amplitude = 0.5;
    std::vector<float> impulse(length, 0.0f);
    impulse[0] = float(amplitude);
    engine::test::writeRaw(dir.file("in.raw"), impulse);

    struct Case {
        char const* effect;
        BiquadCoeff<double> coefficients;
    };
    // sox takes the peak gain in decibels while calcPeak takes a linear factor: 6 dB is about
    // 1.995 and -9 dB about 0.355.
    double const gain6dB = std::pow(10.0, 6.0 / 20.0), gainMinus9dB = std::pow(10.0, -9.0 / 20.0);
    // Each row states one filter twice, once as a sox effect and once as a design call, so
    // frequency, q and gain must be changed in both places.
    Case const cases[] = {
        {"lowpass -2 1000 0.707q",
         BiquadCoeff<double>().calcLowpass(BiquadCoeff<double>::hzToOmega(1000, RATE), 0.707)},
        {"lowpass -2 9000 3q", BiquadCoeff<double>().calcLowpass(BiquadCoeff<double>::hzToOmega(9000, RATE), 3)},
        {"highpass -2 300 0.707q",
         BiquadCoeff<double>().calcHighpass(BiquadCoeff<double>::hzToOmega(300, RATE), 0.707)},
        {"highpass -2 5000 1.5q", BiquadCoeff<double>().calcHighpass(BiquadCoeff<double>::hzToOmega(5000, RATE), 1.5)},
        {"equalizer 1000 2q 6", BiquadCoeff<double>().calcPeak(BiquadCoeff<double>::hzToOmega(1000, RATE), gain6dB, 2)},
        {"equalizer 4000 0.5q -9",
         BiquadCoeff<double>().calcPeak(BiquadCoeff<double>::hzToOmega(4000, RATE), gainMinus9dB, 0.5)},
    };
    for (Case const& c : cases) {
        // Raw files have no header, so rate, encoding, width and channel count must be spelled
        // out. -D turns off dither, whose noise would disturb the comparison.
        std::string const command = std::string("sox -D -t raw -r 48000 -e floating-point -b 32 -c 1 '") +
                                    dir.file("in.raw") + "' -t raw -e floating-point -b 32 '" + dir.file("out.raw") +
                                    "' " + c.effect;
        // The test needs sox on the machine; if the command fails, the test fails here instead of
        // being skipped.
        ASSERT_EQ(engine::test::run(command), 0) << command;
        std::vector<float> const sox = engine::test::readRaw<float>(dir.file("out.raw"));
        // The loop below indexes the sox output up to length, so a shorter file has to stop the
        // test first.
        ASSERT_EQ(sox.size(), length) << c.effect;
        std::vector<double> const ours = impulseResponse(c.coefficients, amplitude, length);
        for (size_t n = 0; n < length; ++n)
            ASSERT_NEAR(ours[n], sox[n], 1e-6) << c.effect << " at sample " << n;
    }
}

TEST(BiquadDesign, BandpassNotchAllpassAndShelvesFollowTheirFormulas) {
    double const w = 0.3, q = 0.8, gain = 2.5;
    // alpha uses the angle itself rather than its sine: 0.3 / 1.6 = 0.1875. The shelf formulas
    // work with a, the square root of the gain, because a appears in them twice over and the shelf
    // ends up at a * a = 2.5.
    double const c = std::cos(w), alpha = w / (2 * q), a = std::sqrt(gain), ra = std::sqrt(a);
    // The expected values are kept unnormalized, as the formulas give them, with their own a0.
    struct Case {
        char const* name;
        BiquadCoeff<double> design;
        double b0, b1, b2, a0, a1, a2;
    } const cases[] = {
        {"bandpass", BiquadCoeff<double>().calcBandpass(w, q), alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha},
        {"notch", BiquadCoeff<double>().calcNotch(w, q), 1, -2 * c, 1, 1 + alpha, -2 * c, 1 - alpha},
        {"allpass", BiquadCoeff<double>().calcAllpass(w, q), 1 - alpha, -2 * c, 1 + alpha, 1 + alpha, -2 * c,
         1 - alpha},
        {"low shelf", BiquadCoeff<double>().calcLoShelf(w, gain, q), a * ((a + 1) - (a - 1) * c + 2 * ra * alpha),
         2 * a * ((a - 1) - (a + 1) * c), a * ((a + 1) - (a - 1) * c - 2 * ra * alpha),
         (a + 1) + (a - 1) * c + 2 * ra * alpha, -2 * ((a - 1) + (a + 1) * c), (a + 1) + (a - 1) * c - 2 * ra * alpha},
        {"high shelf", BiquadCoeff<double>().calcHiShelf(w, gain, q), a * ((a + 1) + (a - 1) * c + 2 * ra * alpha),
         -2 * a * ((a - 1) + (a + 1) * c), a * ((a + 1) + (a - 1) * c - 2 * ra * alpha),
         (a + 1) - (a - 1) * c + 2 * ra * alpha, 2 * ((a - 1) - (a + 1) * c), (a + 1) - (a - 1) * c - 2 * ra * alpha},
    };
    // The design stores its coefficients with a0 divided out, so each expected value is divided
    // before it is compared.
    for (auto const& k : cases) {
        EXPECT_NEAR(k.design.b0(), k.b0 / k.a0, 1e-12) << k.name;
        EXPECT_NEAR(k.design.b1(), k.b1 / k.a0, 1e-12) << k.name;
        EXPECT_NEAR(k.design.b2(), k.b2 / k.a0, 1e-12) << k.name;
        EXPECT_NEAR(k.design.a1(), k.a1 / k.a0, 1e-12) << k.name;
        EXPECT_NEAR(k.design.a2(), k.a2 / k.a0, 1e-12) << k.name;
    }
    // And they behave as their names say.
    EXPECT_NEAR(std::abs(response(BiquadCoeff<double>().calcBandpass(w, q), w)), 1.0, 1e-9);
    EXPECT_NEAR(std::abs(response(BiquadCoeff<double>().calcNotch(w, q), w)), 0.0, 1e-9);
    // An all-pass must have magnitude 1 at any angle, so it is probed near 0, at its own angle and
    // close to pi.
    for (double f : {0.01, 0.3, 1.0, 3.0})
        EXPECT_NEAR(std::abs(response(BiquadCoeff<double>().calcAllpass(w, q), f)), 1.0, 1e-9);
    // The low shelf has its full gain at angle 0 and none at pi; the high shelf is the mirror
    // image.
    EXPECT_NEAR(std::abs(response(BiquadCoeff<double>().calcLoShelf(w, gain, q), 0)), gain, 1e-9);
    EXPECT_NEAR(std::abs(response(BiquadCoeff<double>().calcLoShelf(w, gain, q), PI)), 1.0, 1e-9);
    EXPECT_NEAR(std::abs(response(BiquadCoeff<double>().calcHiShelf(w, gain, q), 0)), 1.0, 1e-9);
    EXPECT_NEAR(std::abs(response(BiquadCoeff<double>().calcHiShelf(w, gain, q), PI)), gain, 1e-9);
}

TEST(BiquadDesign, EdgeCasesOfTheAngleAndGain) {
    // Compares exactly, with the feedback values first: a1, a2, then b0, b1, b2. The special cases
    // must return these constants, not a design that merely comes close.
    auto expect = [](BiquadCoeff<float> const& c, float a1, float a2, float b0, float b1, float b2, char const* what) {
        EXPECT_EQ(c.a1(), a1) << what;
        EXPECT_EQ(c.a2(), a2) << what;
        EXPECT_EQ(c.b0(), b0) << what;
        EXPECT_EQ(c.b1(), b1) << what;
        EXPECT_EQ(c.b2(), b2) << what;
    };
    expect(BiquadCoeff<float>().calcLowpass(3.5, 0.7), 0, 0, 1, 0, 0, "low-pass above Nyquist passes");
    expect(BiquadCoeff<float>().calcHighpass(3.5, 0.7), 0, 0, 0, 0, 0, "high-pass above Nyquist is silent");
    expect(BiquadCoeff<float>().calcAllpass(-0.1, 0.7), 0, 0, 1, 0, 0, "all-pass below 0 passes");
    expect(BiquadCoeff<float>().calcPeakBypass(), 0, 0, 1, 0, 0, "peak bypass");
    expect(BiquadCoeff<float>().calcOrphanidis(0.5, 2.0, 1.4, 2.000001, 1.0), 0, 0, 1, 0, 0, "flat Orfanidis");
    // A default object has b0 = 0 and so outputs silence until one of the design methods is
    // called; this differs from the bypass, where b0 is 1.
    expect(BiquadCoeff<float>(), 0, 0, 0, 0, 0, "default");

    // With a linear gain of 1 the numerator equals the denominator, so the peak filter leaves the
    // signal as it is.
    BiquadCoeff<double> const peak = BiquadCoeff<double>().calcPeak(0.7, 1.0, 2.0);
    EXPECT_DOUBLE_EQ(peak.b0(), 1.0);
    EXPECT_DOUBLE_EQ(peak.b1(), peak.a1());
    EXPECT_DOUBLE_EQ(peak.b2(), peak.a2());

    // The first argument is a0 and divides the others: 4 / 2 and 6 / 2 become a1 and a2, and 8, 10
    // and 12 become b0 = 4, b1 = 5 and b2 = 6.
    BiquadCoeff<double> const fromCoefficients = BiquadCoeff<double>().fromCoefficients(2, 4, 6, 8, 10, 12);
    double a1, a2, b0, b1, b2;
    fromCoefficients.get(a1, a2, b0, b1, b2);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::vector<double>{a1, a2, b0, b1, b2}), (std::vector<double>{2, 3, 4, 5, 6}));
}

TEST(BiquadDesign, OrfanidisPeakHasItsGainAtTheCentreAndUnityAtDc) {
    double const w0 = BiquadCoeff<double>::hzToOmega(2000, RATE);
    // One cut and two boosts, as linear factors. The tolerance at the centre grows with the gain,
    // so the allowed error is relative.
    for (double g : {0.25, 2.0, 4.0}) {
        BiquadCoeff<double> const c = BiquadCoeff<double>().calcPeakOrphanidis(w0, g, 1.5);
        EXPECT_NEAR(std::abs(response(c, w0)), g, 1e-3 * g) << g;
        EXPECT_NEAR(std::abs(response(c, 0.0)), 1.0, 1e-3) << g;
    }
    BiquadCoeff<double> const notch = BiquadCoeff<double>().calcNotchOrphanidis(w0, 2.0);
    EXPECT_LT(std::abs(response(notch, w0)), 1e-3);
}

TEST(FirDesign, SincPrototypes) {
    float h[5];
    engine::firCoeffLowPass(h, 5, 1, 4);
    // The middle tap is 1 / 4, the cutoff over the last argument, and a tap m steps away is sin(pi
    // * m / 4) / (pi * m): 0.2251 for m = 1 and 0.1592 for m = 2. The last argument therefore
    // stands for the frequency at angle pi, and no window is applied.
    float const expected[5] = {0.159155f, 0.225079f, 0.25f, 0.225079f, 0.159155f};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(h[i], expected[i], 1e-6) << i;

    float hp[7];
    engine::firCoeffHighPass(hp, 7, 1000, 8000);
    // The high-pass is a unit impulse minus the low-pass with the same cutoff: the middle tap is 1
    // - 1000 / 8000 = 0.875, and the others only change sign.
    EXPECT_FLOAT_EQ(hp[3], 1.0f - 0.125f);
    float lp[7];
    engine::firCoeffLowPass(lp, 7, 1000, 8000);
    for (int i = 0; i < 7; ++i)
        if (i != 3) {
            EXPECT_FLOAT_EQ(hp[i], -lp[i]);
        }

    float bp[7], low[7];
    // The band-pass is the low-pass at the upper edge minus the one at the lower edge, so lp is
    // computed again for 3000.
    engine::firCoeffBandPass(bp, 7, 1000, 3000, 8000);
    engine::firCoeffLowPass(lp, 7, 3000, 8000);
    engine::firCoeffLowPass(low, 7, 1000, 8000);
    for (int i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ(bp[i], lp[i] - low[i]);
}

TEST(FirDesign, Windows) {
    EXPECT_DOUBLE_EQ(engine::hann(0, 8), 0.0);
    // The peak is at n / 2 and not at (n - 1) / 2, so the window is periodic over n rather than
    // symmetric over its n samples.
    EXPECT_DOUBLE_EQ(engine::hann(4, 8), 1.0);
    EXPECT_NEAR(engine::hamming(0, 8), 0.08, 1e-15);
    EXPECT_NEAR(engine::hamming(4, 8), 1.0, 1e-15);
    for (int n : {16, 64, 1000}) {
        // This window is centred on index 0 and falls to zero at n / 2, the reverse of the Hann
        // window above.
        EXPECT_NEAR(engine::nutall(0, n), 1.0, 1e-12) << n;
        EXPECT_NEAR(engine::nutall(n / 2, n), 0.0, 1e-12) << n;
        // Also centred on index 0, but its top is 0.999999; the tolerance is tight enough to tell
        // that from 1.
        EXPECT_NEAR(engine::symmetricBlackman(0, n), 0.999999, 1e-12) << n;
    }
}

// --- Half-band filters ---

TEST(HalfbandFilter, StereoPolyphaseFilterLoadsItsTableRow) {
    engine::StereoPolyphaseIIRFilter filter;
    // A default filter has four sections. In each section checked here the coefficients are
    // compared exactly, since they are copied from a table and not computed.
    EXPECT_EQ(filter.order, 4u);
    EXPECT_EQ(filter.sections[0].coefficients[0], 0.0358327888f);
    // Slots 0 and 1 share a coefficient while slot 2 has another: the two channels run the same
    // filter, and the two branches differ.
    EXPECT_EQ(filter.sections[0].coefficients[1], 0.0358327888f);
    EXPECT_EQ(filter.sections[0].coefficients[2], 0.13409014f);
    EXPECT_EQ(filter.sections[3].coefficients[3], 0.941503108f);

    filter.initCoefficients(6, true);
    EXPECT_EQ(filter.order, 6u);
    EXPECT_EQ(filter.sections[5].coefficients[0], 0.962094545f);
    EXPECT_EQ(filter.sections[5].coefficients[2], 0.987816393f);

    // An unsupported order runs as order 1 instead of reading past its one-entry table row.
    filter.initCoefficients(9, false);
    EXPECT_EQ(filter.order, 1u);
    EXPECT_EQ(filter.sections[0].coefficients[0], 0.236471027f);

    engine::StereoPolyphaseIIRFilter other;
    other.sections[1].x1[2] = 3;
    other.sections[1].y1[0] = 4;
    other.previousInput[1] = 5;
    engine::StereoPolyphaseIIRFilter replacement;
    // The replacement takes both the section memories and the held input frame, so it can go on
    // where the other filter stopped. 3, 4 and 5 are different so that a mixed-up field would
    // show.
    replacement.takeOver(other);
    EXPECT_EQ(replacement.sections[1].x1[2], 3);
    EXPECT_EQ(replacement.sections[1].y1[0], 4);
    EXPECT_EQ(replacement.previousInput[1], 5);
    replacement.reset();
    EXPECT_EQ(replacement.sections[1].x1[2], 0);
    EXPECT_EQ(replacement.previousInput[1], 0);
}

TEST(HalfbandFilter, CoefficientsInterleaveForEveryRow) {
    for (unsigned order = 1; order <= 6; ++order)
        for (bool steep : {false, true}) {
            // Read together, the two branches must rise as a[0] < b[0] < a[1] < b[1] and so on.
            // The order-4 values checked above begin with 0.0358 and 0.1341.
            float const* a = engine::halfband::branchA(order, steep);
            float const* b = engine::halfband::branchB(order, steep);
            for (unsigned i = 0; i < order; ++i) {
                EXPECT_LT(a[i], b[i]) << order << steep;
                // The last section has no following a value; reading one would run past the row.
                if (i + 1 < order) {
                    EXPECT_LT(b[i], a[i + 1]) << order << steep;
                }
            }
        }
}

TEST(HalfbandFilter, DcSettlesToOneInAllThreeModes) {
    for (bool steep : {false, true}) {
        unsigned const count = 256;
        // The three filters have separate memories, so the modes cannot influence each other.
        engine::HalfrateStereo same(6, steep, count), down(6, steep, count), up(6, steep, count);
        std::vector<float> frames(2 * count), half(count), full(2 * count);
        std::vector<float> const ones(2 * count, 1.0f);
        for (int block = 0; block < 8; ++block) {
            // The same-rate mode overwrites its buffer, so the ones have to be restored before
            // each block.
            frames = ones;
            same.processBlock(frames.data(), count);
            // count is the number of stereo frames at the higher rate in both resampling modes.
            // Downsampling reads 256 frames and writes 128, which are the 256 floats of half;
            // upsampling reads 128 frames and writes 256.
            down.processBlockD2(ones.data(), half.data(), count);
            up.processBlockU2(ones.data(), full.data(), count);
        }
        // Only the eighth block is examined, once the start-up response has died away.
        for (unsigned i = 0; i < 2 * count; ++i) {
            ASSERT_NEAR(frames[i], 1.0f, 1e-5) << "same rate " << i;
            ASSERT_NEAR(full[i], 1.0f, 1e-5) << "up " << i;
        }
        for (unsigned i = 0; i < count; ++i)
            ASSERT_NEAR(half[i], 1.0f, 1e-5) << "down " << i;
    }
}

TEST(HalfbandFilter, SameRateResponseIsHalfTheSumOfTheBranches) {
    // Order 1: H(z) = (A(z^2) + z^-1 B(z^2)) / 2 with single sections, checked sample by sample.
    engine::HalfrateStereo filter(1, false, 16);
    // The single pair of coefficients of the order-1 row: a for the direct branch, b for the
    // delayed one.
    float const a = 0.236471027f, b = 0.71454215f;
    std::vector<float> frames(32, 0.0f);
    // The right channel is -2 times the left, so its output must be exactly that multiple; any
    // leak between the channels would break the relation.
    frames[0] = 1.0f;  // left impulse
    frames[1] = -2.0f; // right impulse
    filter.processBlock(frames.data(), 16);
    auto allpass = [](float c, int n) { // impulse response of (c + z^-2) / (1 + c z^-2)
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0, y = 0;
        for (int i = 0; i <= n; ++i) {
            double const x = i == 0 ? 1.0 : 0.0;
            // One multiplication serves both terms, as c * x - c * y2 + x2. For coefficient a the
            // response is 0.2365 at sample 0 and 1 - a * a = 0.9441 at sample 2.
            y = c * (x - y2) + x2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
        }
        return y;
    };
    for (int n = 0; n < 16; ++n) {
        // Each branch responds only at even distances, and the second one starts a sample later,
        // so even samples come from a and odd samples from b. Sample 0 is 0.5 * 0.2365 = 0.1182
        // and sample 1 is 0.5 * 0.7145 = 0.3573.
        double const expected = 0.5 * (allpass(a, n) + (n > 0 ? allpass(b, n - 1) : 0.0));
        EXPECT_NEAR(frames[2 * n], expected, 1e-6) << n;
        EXPECT_NEAR(frames[2 * n + 1], -2 * expected, 1e-6) << n;
    }
}

TEST(HalfbandFilter, CompressedBuffersPassUnchangedWithoutAdvancingTheState) {
    engine::HalfrateStereo filter(4, false, 64);
    std::unique_ptr<engine::AudioBuffer, decltype(&std::free)> in(engine::AudioBuffer::create(64, 2), &std::free);
    std::unique_ptr<engine::AudioBuffer, decltype(&std::free)> out(engine::AudioBuffer::create(64, 2), &std::free);
    float* pattern = in->data();
    // Left is 0.5 and right is -0.25, so the checks below can tell the channels apart.
    for (int i = 0; i < 8; ++i)
        pattern[i] = i % 2 ? -0.25f : 0.5f;
    in->afterWrite(true);
    // Works in place, so both the state and the pattern of the same buffer must come through
    // unchanged.
    filter.process(*in, 64);
    EXPECT_EQ(in->state, 0);
    EXPECT_EQ(in->data()[0], 0.5f);
    filter.processD2(*in, *out, 64);
    EXPECT_EQ(out->state, 0);
    EXPECT_EQ(out->data()[1], -0.25f);
    filter.processU2(*in, *out, 64);
    EXPECT_EQ(out->state, 0);

    // The state did not move: an impulse now gives the same output as from a fresh filter.
    engine::HalfrateStereo fresh(4, false, 64);
    // The outputs are compared bit for bit; even a tiny remainder from the three compressed calls
    // would make them differ.
    std::vector<float> a(128, 0.0f), b(128, 0.0f);
    a[0] = b[0] = 1;
    filter.processBlock(a.data(), 64);
    fresh.processBlock(b.data(), 64);
    EXPECT_EQ(a, b);

    // The block holds a constant again, but now as real samples. The state decides, not the
    // values, so this call does run the filter and its output is marked as two channels.
    in->setUncompressedValue(1.0f, 64);
    filter.processD2(*in, *out, 64);
    EXPECT_EQ(out->state, 2);
}

} // namespace
