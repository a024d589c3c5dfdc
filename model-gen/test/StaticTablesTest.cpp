// The window and classic-oscillator tables against references computed by Debian's python3 (numpy and
// scipy) from the windows' definitions and the oscillator's recipe, every value of every table, and the
// fact that they are there before main (the lookup computes nothing).
#include "src/main/cpp/test/DspTestSupport.h"
#include "src/main/model-cpp/atoms/fft/WindowFunctions.h"
#include "src/main/model-cpp/atoms/oscillator/OscillatorTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace mvr::common_atoms;

// The distance between |reference| and the next float away from zero.
double floatUlp(float reference) {
    float const magnitude = std::fabs(reference);
    return double(std::nextafter(magnitude, INFINITY)) - double(magnitude);
}

// Writes `script` and runs it with the output file as its argument; the floats it wrote.
std::vector<float> runReference(engine::test::TemporaryDirectory const& dir, std::string const& script) {
    std::string const path = dir.file("reference.py"), out = dir.file("reference.f32");
    std::ofstream(path) << script;
    EXPECT_EQ(engine::test::run(std::string(engine::test::debianPython()) + " " + path + " " + out), 0);
    return engine::test::readRaw<float>(out);
}

// scipy where it has the window (sym=False gives the periodic form), else the sum of the coefficients.
char const* const WINDOWS_SCRIPT = R"(
import sys
import numpy as np
import scipy.signal.windows as W
sums = {
    6: [0.375, -0.5, 0.125], 7: [0.3125, -0.46875, 0.1875, -0.03125], 8: [0.40897, -0.5, 0.09103],
    10: [0.4243801, -0.4973406, 0.0782793], 11: [0.338946, -0.481973, 0.161054, -0.018027],
    13: [0.355768, -0.487396, 0.144232, -0.012604], 17: [0.26526, -0.5, 0.23474], 18: [0.28235, -0.52105, 0.19659],
    19: [0.2810639, -0.5208972, 0.1980399], 20: [0.21706, -0.42103, 0.28294, -0.07897],
    21: [0.1881, -0.36923, 0.28702, -0.13077, 0.02488], 22: [0.241906, -0.460841, 0.255381, -0.041872],
    23: [1.0, -1.912510941, 1.079173272, -0.1832630879], 24: [1.0, -1.90796, 1.07349, -0.18199],
    25: [1.0, -1.93, 1.29, -0.388, 0.028], 26: [0.209671, -0.407331, 0.281225, -0.092669, 0.0091036],
    27: [1.0, -1.942604, 1.340318, -0.440811, 0.043097], 28: [1.0, -1.9383379, 1.3045202, -0.402827, 0.0350665],
    29: [1.0, -1.9575375, 1.4780705, -0.6367431, 0.1228389, -0.0066288],
    30: [1.0, -1.96760033, 1.57983607, -0.81123644, 0.22583558, -0.02773848, 0.0009036],
    31: [1.0, -1.97441842, 1.65409888, -0.95788186, 0.3367342, -0.06364621, 0.00521942, -0.00010599],
    32: [1.0, -1.97928042, 1.710288951, -1.081629853, 0.448734314, -0.112376628, 0.015122992, -0.000871252,
         0.000011896],
    33: [1.0, -1.98298997309, 1.75556083063, -1.19037717712, 0.56155440797, -0.17296769663, 0.03233247087,
         -0.00324954578, 0.0001380104, -0.00000132725],
}
kaiser = {9: 3, 14: 4, 16: 5}
out = np.zeros((34, 2**17 - 4))
for k in range(2, 17):
    N = 2**k
    n = np.arange(N)
    theta, x = 2 * np.pi * n / N, 2.0 * n / N
    block = {0: W.boxcar(N, sym=False), 1: np.zeros(N), 2: W.bartlett(N, sym=False), 3: 1 - (x - 1)**2,
             4: W.hann(N, sym=False), 5: W.hamming(N, sym=False), 12: W.blackmanharris(N, sym=False),
             15: W.nuttall(N, sym=False)}
    for w, alpha in kaiser.items():
        block[w] = W.kaiser(N, beta=np.pi * alpha, sym=False)
    for w, c in sums.items():
        block[w] = sum(c[j] * np.cos(j * theta) for j in range(len(c)))
    offset = 2**17 - 2**(k + 1)
    for w in range(34):
        out[w, offset:offset + N] = block[w]
out.astype(np.float32).tofile(sys.argv[1])
)";

TEST(WindowTables, EveryWindowAtEveryOrderMatchesScipyAndNumpyWithinOneFloatUlp) {
    engine::test::TemporaryDirectory dir;
    ASSERT_TRUE(dir.valid());
    std::vector<float> const reference = runReference(dir, WINDOWS_SCRIPT);
    ASSERT_EQ(reference.size(), size_t(WINDOW_TABLE_COUNT) * WINDOW_BLOCK_FLOATS);
    for (int w = 0; w < WINDOW_TABLE_COUNT; ++w) {
        // Where a window crosses zero both sides lose digits to cancellation in double precision; there
        // the bound is that rounding (a few 1e-16 of the window's peak, the sum of its |c|), not the
        // float's ulp.
        float const* block = reference.data() + size_t(w) * WINDOW_BLOCK_FLOATS;
        double peak = 0;
        for (size_t i = 0; i < WINDOW_BLOCK_FLOATS; ++i)
            peak = std::fmax(peak, std::fabs(double(block[i])));
        double const cancellation = 4e-16 * peak;
        double worstUlps = 0;
        for (int order = MIN_WINDOW_ORDER; order <= MAX_WINDOW_ORDER; ++order) {
            float const* ours = getWindowFunction(mvr::core::WindowFunctionEnum(w), order);
            float const* theirs = block + windowOffset(order);
            for (int n = 0; n < (1 << order); ++n) {
                double const difference = std::fabs(double(ours[n]) - double(theirs[n]));
                double const ulp = floatUlp(theirs[n]);
                if (difference > ulp && difference > cancellation)
                    ADD_FAILURE() << "window " << w << " order " << order << " point " << n << ": " << ours[n]
                                  << " against " << theirs[n];
                if (ulp > 0 && difference / ulp > worstUlps && difference > cancellation)
                    worstUlps = difference / ulp;
            }
        }
        EXPECT_LE(worstUlps, 1.0) << "window " << w;
    }
}

TEST(WindowTables, AreFilledBeforeMainAndTheLookupComputesNothing) {
    // Read straight from the table, never through the lookup: the values were written before main ran.
    float const* hanning = tables + 4 * WINDOW_BLOCK_FLOATS;
    EXPECT_EQ(hanning[windowOffset(2) + 2], 1.0f);
    EXPECT_EQ(hanning[windowOffset(16) + 32768], 1.0f);
    EXPECT_EQ(tables[0], 1.0f); // "Rectangular", order 16, point 0
    // "HFT223D", order 2, point 3 (theta = 3 pi / 2): c0 - c2 + c4 - c6 + c8.
    EXPECT_NEAR(tables[WINDOW_TABLE_COUNT * WINDOW_BLOCK_FLOATS - 1],
                1.0 - 1.75556083063 + 0.56155440797 - 0.03233247087 + 0.0001380104, 1e-6);
}

char const* const OSCILLATOR_SCRIPT = R"(
import sys
import numpy as np
c = float(np.float32(0.91))
j = np.arange(257)[:, None] / 256.0
k = np.arange(12)[None, :]
u = j - 1 - k
w = 0.42 - 0.5 * np.cos(np.pi * u / 6) + 0.08 * np.cos(np.pi * u / 3)
y = c * (5 + j - k)
with np.errstate(invalid='ignore', divide='ignore'):
    taps = np.where(y == 0, c * w, c * w * np.sin(np.pi * y) / (np.pi * y)).astype(np.float32)
steps = np.zeros((257, 12), dtype=np.float32)
steps[:256] = (taps[1:] - taps[:-1]) * np.float32(2.0**-16)
# The exponents in float32, as the tables take them; the powers in float64, rounded once (numpy's own
# float32 power is not correctly rounded on every processor).
exponent = (np.arange(512) - 256).astype(np.float32) * np.float32(0.083333336)
pitch = np.power(2.0, exponent.astype(np.float64)).astype(np.float32)
inverse = (1.0 / pitch.astype(np.float64)).astype(np.float32)
np.concatenate([np.hstack([taps, steps]).ravel(), pitch, inverse]).astype(np.float32).tofile(sys.argv[1])
)";

TEST(OscillatorTables, MatchNumpyFromTheRecipeWithinOneFloatUlp) {
    engine::test::TemporaryDirectory dir;
    ASSERT_TRUE(dir.valid());
    std::vector<float> const reference = runReference(dir, OSCILLATOR_SCRIPT);
    size_t const sincFloats = size_t(OSC_SINC_ROWS) * OSC_SINC_ROW_FLOATS;
    ASSERT_EQ(reference.size(), sincFloats + 2 * OSC_PITCH_ENTRIES);
    for (int j = 0; j < OSC_SINC_ROWS; ++j) {
        for (int k = 0; k < OSC_SINC_TAPS; ++k) {
            float const theirs = reference[size_t(j) * OSC_SINC_ROW_FLOATS + size_t(k)];
            EXPECT_LE(std::fabs(double(osc_sinc_table[j][k]) - double(theirs)), floatUlp(theirs))
                << "row " << j << " tap " << k;
            // The step to the next row is taken from the stored taps, in float.
            float const step = j < 256 ? (osc_sinc_table[j + 1][k] - osc_sinc_table[j][k]) * (1.0f / 65536) : 0.0f;
            EXPECT_EQ(osc_sinc_table[j][OSC_SINC_TAPS + k], step) << "row " << j << " step " << k;
        }
    }
    float const* pitch = reference.data() + sincFloats;
    float const* inverse = pitch + OSC_PITCH_ENTRIES;
    for (int i = 0; i < OSC_PITCH_ENTRIES; ++i) {
        EXPECT_LE(std::fabs(double(osc_pitch_table[i]) - double(pitch[i])), floatUlp(pitch[i])) << i;
        EXPECT_LE(std::fabs(double(osc_pitch_inv_table[i]) - double(inverse[i])), floatUlp(inverse[i])) << i;
    }
}

TEST(OscillatorTables, SpotValuesOfTheRecipe) {
    EXPECT_EQ(osc_pitch_table[256], 1.0f);
    EXPECT_EQ(osc_pitch_inv_table[256], 1.0f);
    EXPECT_LE(std::fabs(double(osc_pitch_table[268]) - 2.0), floatUlp(2.0f)); // one octave up
    EXPECT_LE(std::fabs(double(osc_pitch_inv_table[268]) - 0.5), floatUlp(0.5f));
    EXPECT_NEAR(osc_pitch_table[0], 3.7846573e-7f, 2 * floatUlp(3.7846573e-7f));
    EXPECT_NEAR(osc_pitch_table[511], 2493948.0f, 2 * floatUlp(2493948.0f));
    // Row 0, tap 5 is the centre of the window and of the sinc: the cutoff itself, as a float.
    EXPECT_EQ(osc_sinc_table[0][5], 0.91f);
    // The window's two edges; 0.42 - 0.5 + 0.08 leaves only double rounding there.
    EXPECT_LT(std::fabs(osc_sinc_table[256][0]), 1e-16f);
    EXPECT_LT(std::fabs(osc_sinc_table[0][11]), 1e-16f);
    for (int k = OSC_SINC_TAPS; k < OSC_SINC_ROW_FLOATS; ++k)
        EXPECT_EQ(osc_sinc_table[256][k], 0.0f) << k;
}

} // namespace
