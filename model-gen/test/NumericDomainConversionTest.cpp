// Numeric-domain conversion: known pairs, the unknown-domain and same-domain rules, and the buffer form
// against the scalar form for every pair of domains (the damping domain included, at two rates).
#include "src/main/model-cpp/atoms/values/NumericDomainConversion.h"

#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/test/DspTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using mvr::core::convertNumericDomain;
using D = mvr::core::NumericDomainEnum;

namespace {

// Frees the block with std::free, so no AudioBuffer destructor runs. A plain unique_ptr would call
// delete on it instead.
struct BufferDeleter {
    void operator()(engine::AudioBuffer* buffer) const { std::free(buffer); }
};
using BufferPtr = std::unique_ptr<engine::AudioBuffer, BufferDeleter>;

// Makes a one-channel buffer exactly as long as the list, so a caller that converts it must not
// pass a length above values.size().
BufferPtr monoBuffer(std::vector<float> const& values) {
    BufferPtr buffer(engine::AudioBuffer::create(uint32_t(values.size()), 1));
    buffer->importFromFloatPtr(values.data(), uint32_t(values.size()));
    return buffer;
}

// One row of the scalar table. The parameter is the sample rate in the damping rows and 0 in the
// rest, and a tolerance of 0 demands the exact double.
struct ScalarCase {
    D from;
    D to;
    double value;
    double parameter;
    double expected;
    double tolerance;
};

TEST(NumericDomainConversionTest, KnownPairs) {
    // The first constant is ln(0.001), which is a fall of 60 dB. Spread over 48000 samples it
    // gives a factor of about 0.999856 per sample, and that factor raised to the power 48000 is
    // 0.001 again.
    double const oneSecondAt48k = std::exp(-6.907755374908447 / 48000.0);
    // Rows between two non-linear domains check the way through linear: 12 relative semitones
    // become a factor of 2, then 6.0206 dB, and pitch 81 becomes 880, then about 58.89 dB.
    ScalarCase const cases[] = {
        {D::DECIBEL, D::LINEAR, -6, 0, 0.501187, 1e-6},
        {D::LINEAR, D::DECIBEL, 0.5, 0, -6.0206, 1e-4},
        {D::LINEAR, D::DECIBEL, 1, 0, 0, 1e-6},
        {D::LINEAR, D::PITCH, 440, 0, 69, 1e-4},
        {D::PITCH, D::LINEAR, 69, 0, 440, 1e-4},
        {D::PITCH, D::LINEAR, 81, 0, 880, 1e-3},
        {D::PITCH_RELATIVE, D::DECIBEL, 12, 0, 6.0206, 1e-4},
        {D::PITCH_RELATIVE, D::LINEAR, -12, 0, 0.5, 1e-6},
        {D::LINEAR, D::PITCH_RELATIVE, 2, 0, 12, 1e-4},
        {D::LOG10, D::LINEAR, 2, 0, 100, 1e-4},
        {D::LINEAR, D::LOG10, 1000, 0, 3, 1e-6},
        {D::RECIPROCAL, D::LINEAR, 4, 0, 0.25, 0},
        {D::LINEAR, D::RECIPROCAL, 0.5, 0, 2, 0},
        {D::CUBE_ROOT, D::LINEAR, 2, 0, 8, 0},
        {D::LINEAR, D::CUBE_ROOT, 27, 0, 3, 1e-6},
        {D::LOG, D::LINEAR, 1, 0, 2.718282, 1e-6},
        {D::LINEAR, D::LOG, 1, 0, 0, 0},
        {D::PITCH, D::DECIBEL, 81, 0, 20 * std::log10(880.0), 1e-3},
        // The 60 dB decay time of one second at 48 kHz and the coefficient that decays so.
        {D::LINEAR, D::DAMP_COEFFICIENT_60, 1, 48000, oneSecondAt48k, 1e-7},
        {D::DAMP_COEFFICIENT_60, D::LINEAR, std::exp(-6.907755374908447 / 4800.0), 48000, 0.1, 1e-5},
        // A domain outside the enumeration leaves its step alone.
        {D(42), D::DECIBEL, 1, 0, 0, 1e-6},
        {D::DECIBEL, D(42), 0, 0, 1, 1e-6},
        {D(-1), D(42), 3.5, 0, 3.5, 0},
    };
    // The rows share one assertion, so the trace is what tells which row failed.
    for (ScalarCase const& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.from) << " -> " << int(c.to) << " of " << c.value);
        EXPECT_NEAR(c.expected, convertNumericDomain(c.from, c.to, c.value, c.parameter), c.tolerance);
    }
}

// Compares exactly, with no tolerance. For the damping domain -12.125 also has no logarithm, so a
// trip through linear would give NaN rather than a small rounding error.
TEST(NumericDomainConversionTest, SameDomainReturnsTheValueUntouched) {
    for (int domain = 0; domain <= 8; ++domain) {
        EXPECT_EQ(-12.125, convertNumericDomain(D(domain), D(domain), -12.125, 48000));
        // Without the shortcut, decibel or reciprocal round trips would change it in the last bits.
        EXPECT_EQ(0.1, convertNumericDomain(D(domain), D(domain), 0.1, 48000));
    }
}

// Values that every domain accepts as input and that give positive linear values.
std::vector<float> inputsFor(D domain) {
    switch (domain) {
    // Zero is left out because logarithmic and reciprocal targets have no finite result for it.
    case D::LINEAR:
        return {0.001f, 0.25f, 1.0f, 3.0f, 440.0f, 1000.0f, 0.7f, 12.0f};
    case D::DECIBEL:
        return {-60.0f, -6.0f, 0.0f, 6.0f, 12.0f, -0.5f, 3.0f, -24.0f};
    // Zero is a usable pitch, since the exponential turns it into about 8.18 Hz.
    case D::PITCH:
        return {0.0f, 21.0f, 60.0f, 69.0f, 81.0f, 127.0f, 33.5f, 100.0f};
    case D::LOG10:
        return {-3.0f, -1.0f, 0.0f, 0.5f, 1.0f, 2.0f, 3.0f, -0.25f};
    case D::RECIPROCAL:
        return {0.01f, 0.5f, 1.0f, 2.0f, 10.0f, 100.0f, 0.3f, 7.0f};
    case D::CUBE_ROOT:
        return {0.1f, 0.5f, 1.0f, 2.0f, 3.0f, 10.0f, 0.75f, 5.5f};
    case D::PITCH_RELATIVE:
        return {-24.0f, -12.0f, -1.0f, 0.0f, 1.0f, 7.0f, 12.0f, 24.0f};
    case D::LOG:
        return {-5.0f, -1.0f, 0.0f, 0.5f, 1.0f, 2.0f, 5.0f, -0.1f};
    // Coefficients stay strictly between 0 and 1. Their logarithm is then negative and the decay
    // time positive: 0.5 at 48 kHz gives about 0.0002 seconds. At 1 the logarithm is 0 and the
    // time would be a division by zero.
    case D::DAMP_COEFFICIENT_60:
        return {0.5f, 0.9f, 0.99f, 0.999f, 0.9999f, 0.7f, 0.95f, 0.2f};
    }
    // Reached just for a value outside the nine domains. The empty list would make a comparison
    // loop check nothing, so a new domain needs its own case above.
    return {};
}

TEST(NumericDomainConversionTest, BufferFormGivesTheScalarResultForEveryPairOfDomains) {
    // The rate matters to the damping domain alone. A linear 1 becomes about 0.999856 at 48000 but
    // 0.001 at 1, so the second rate moves the coefficients away from the crowded range just below
    // 1.
    for (float rate : {48000.0f, 1.0f}) {
        for (int from = 0; from <= 8; ++from) {
            for (int to = 0; to <= 8; ++to) {
                SCOPED_TRACE(::testing::Message() << from << " -> " << to << " at " << rate);
                std::vector<float> const inputs = inputsFor(D(from));
                BufferPtr buffer = monoBuffer(inputs);
                // Converts in place, with one buffer as output and input. The scalar form below
                // must therefore read from inputs, because the buffer no longer holds them.
                convertNumericDomain(D(from), D(to), *buffer, *buffer, int(inputs.size()), rate);
                for (size_t i = 0; i < inputs.size(); ++i) {
                    double const scalar = convertNumericDomain(D(from), D(to), double(inputs[i]), rate);
                    // The relative part covers large results and the fixed part those near zero: a
                    // scalar of 440 allows about 0.0044, a scalar of 0 still allows 0.00002.
                    double const tolerance = 1e-5 * std::fabs(scalar) + 2e-5;
                    EXPECT_NEAR(scalar, double(buffer->data()[i]), tolerance) << "input " << inputs[i];
                }
            }
        }
    }
}

// A single value is written for 64 samples, and the conversion must not expand it. -6 dB is
// 0.501187 linear, which is a pitch of about -48.34.
TEST(NumericDomainConversionTest, CompressedBufferStaysCompressedWithTheScalarValue) {
    BufferPtr buffer(engine::AudioBuffer::create(64, 1));
    float const minusSix = -6.0f;
    buffer->afterCompressedWrite<1>(&minusSix);
    convertNumericDomain(D::DECIBEL, D::PITCH, *buffer, *buffer, 64, 48000);
    EXPECT_TRUE(buffer->isCompressed());
    EXPECT_NEAR(convertNumericDomain(D::DECIBEL, D::PITCH, -6.0, 48000), double(buffer->data()[0]), 1e-4);
}

// The buffer form limits its input before the logarithm: 20 * log10(1e-15) is -300. Silence is
// tried both as imported zeros and through clear(), and both must end at the same floor.
TEST(NumericDomainConversionTest, SilenceInDecibelIsMinus300) {
    std::vector<float> zeros(40, 0.0f);
    BufferPtr full = monoBuffer(zeros);
    convertNumericDomain(D::LINEAR, D::DECIBEL, *full, *full, 40, 48000);
    for (size_t i = 0; i < zeros.size(); ++i)
        ASSERT_NEAR(-300.0f, full->data()[i], 1e-3f) << i;

    BufferPtr compressed(engine::AudioBuffer::create(40, 1));
    compressed->clear();
    convertNumericDomain(D::LINEAR, D::DECIBEL, *compressed, *compressed, 40, 48000);
    EXPECT_NEAR(-300.0f, compressed->data()[0], 1e-3f);
    // The scalar form has no floor.
    EXPECT_TRUE(std::isinf(convertNumericDomain(D::LINEAR, D::DECIBEL, 0.0, 0)));
}

TEST(NumericDomainConversionTest, SeparateOutputReceivesTheConversionAndTheInputStays) {
    std::vector<float> const values = {-6.0f, 0.0f, 6.0f, -12.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
    // The same-domain round matters with separate buffers: returning early because nothing needs
    // converting would leave the output unwritten.
    for (bool sameDomain : {false, true}) {
        SCOPED_TRACE(sameDomain);
        BufferPtr in = monoBuffer(values);
        // 99 marks samples that were not written. The expected results stay at or below 6, so a
        // skipped sample fails the comparison.
        BufferPtr out = monoBuffer(std::vector<float>(values.size(), 99.0f));
        D const to = sameDomain ? D::DECIBEL : D::LINEAR;
        // The output comes before the input in the argument list.
        convertNumericDomain(D::DECIBEL, to, *out, *in, int(values.size()), 48000);
        for (size_t i = 0; i < values.size(); ++i) {
            EXPECT_EQ(values[i], in->data()[i]);
            EXPECT_NEAR(convertNumericDomain(D::DECIBEL, to, double(values[i]), 48000), out->data()[i], 1e-5);
        }
    }
}

// The formulas of the nine domains in float64, applied by Debian's numpy to the same float inputs.
char const* const DOMAINS_SCRIPT = R"(
import sys
import numpy as np
r = 48000.0
to_linear = [
    lambda x: x,
    lambda x: np.exp(0.115129255 * x),
    lambda x: np.exp(0.057762265 * x + 2.1011784),
    lambda x: np.exp(2.3025851 * x),
    lambda x: 1.0 / x,
    lambda x: x ** 3,
    lambda x: np.exp(0.057762265 * x),
    lambda x: np.exp(x),
    lambda x: -6.9077554 / (r * np.log(x)),
]
from_linear = [
    lambda x: x,
    lambda x: 20.0 * np.log10(np.maximum(x, 1e-15)),
    lambda x: 17.31234 * np.log(x) - 36.37632,
    lambda x: np.log10(x),
    lambda x: 1.0 / x,
    lambda x: np.cbrt(x),
    lambda x: 17.31234 * np.log(x),
    lambda x: np.log(x),
    lambda x: np.exp(-6.9077554 / (r * x)),
]
inputs = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64).reshape(9, -1)
out = np.zeros((9, 9, inputs.shape[1]))
for a in range(9):
    for b in range(9):
        out[a, b] = inputs[a] if a == b else from_linear[b](to_linear[a](inputs[a]))
out.tofile(sys.argv[2])
)";

// Holds the buffer form and the scalar form against one outside reference, so an error that both
// share shows up too, which comparing them with each other cannot reveal.
TEST(NumericDomainConversionTest, EveryPairAgreesWithNumpyOverASweep) {
    constexpr int N = 64;
    // A sweep inside each domain's meaningful values, in ordinal order.
    struct Sweep {
        // The position in this table picks the script's formula, so the order of rows must match
        // its two lists. The ranges keep away from 0 and 1 where a formula would divide by zero or
        // take the logarithm of zero.
        float from, to;
    } const sweeps[9] = {{0.01f, 10.0f}, {-60.0f, 12.0f}, {0.0f, 127.0f}, {-2.0f, 1.0f}, {0.1f, 10.0f},
                         {0.2f, 3.0f},   {-24.0f, 24.0f}, {-3.0f, 2.0f},  {0.5f, 0.999f}};
    std::vector<float> inputs;
    // Dividing by N - 1 includes both ends: for decibel, i = 0 gives -60 and i = 63 gives 12.
    for (Sweep const& sweep : sweeps)
        for (int i = 0; i < N; ++i)
            inputs.push_back(sweep.from + (sweep.to - sweep.from) * float(i) / float(N - 1));
    engine::test::TemporaryDirectory dir;
    std::string const script = dir.file("domains.py"), in = dir.file("in.f32"), out = dir.file("out.f64");
    // Both streams are temporaries that close at the end of their statement, so the files are
    // complete before the script reads them.
    std::ofstream(script) << DOMAINS_SCRIPT;
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<char const*>(inputs.data()), std::streamsize(inputs.size() * sizeof(float)));
    // A non-zero exit, as from an exception in Python, ends the test here, before the result file
    // is read.
    ASSERT_EQ(engine::test::run(std::string(engine::test::debianPython()) + " " + script + " " + in + " " + out), 0);
    std::vector<double> const reference = engine::test::readRaw<double>(out);
    // 9 * 9 * 64 is 5184 doubles. The check also keeps the index computed below within the vector.
    ASSERT_EQ(reference.size(), size_t(9 * 9 * N));
    for (int a = 0; a < 9; ++a) {
        for (int b = 0; b < 9; ++b) {
            std::vector<float> const sweep(inputs.begin() + a * N, inputs.begin() + (a + 1) * N);
            BufferPtr buffer = monoBuffer(sweep);
            convertNumericDomain(D(a), D(b), *buffer, *buffer, N, 48000.0f);
            for (int i = 0; i < N; ++i) {
                // The script writes its array with the last index running fastest. Decibel to
                // pitch (a = 1, b = 2) at i = 3 is element (9 + 2) * 64 + 3 = 707.
                double const expected = reference[size_t((a * 9 + b) * N + i)];
                // Absolute up to a magnitude of 1 and relative above it: an expected -60 allows
                // 0.03. The script's constants are rounded, so even the float64 scalar form cannot
                // be held to exact equality.
                double const tolerance = 5e-4 * std::max(1.0, std::fabs(expected));
                ASSERT_NEAR(buffer->data()[i], expected, tolerance) << a << " -> " << b << " at " << sweep[size_t(i)];
                ASSERT_NEAR(convertNumericDomain(D(a), D(b), double(sweep[size_t(i)]), 48000.0), expected, tolerance)
                    << a << " -> " << b << " at " << sweep[size_t(i)];
            }
        }
    }
}

} // namespace
