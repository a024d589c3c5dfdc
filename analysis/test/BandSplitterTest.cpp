/*
 * Checks the band splitter against a slow reference computed in double precision. referenceTap
 * gives single kernel taps; the first test compares them with designKernel, the second convolves
 * them directly with random input and compares the sums with process. There one splitter, designed
 * once, handles three consecutive blocks and is handed each block's neighbours.
 */
#include "analysis/BandSplitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using analysis::BandSplitter;

// The kernels written out from their definition, in double precision.
double referenceTap(unsigned band, double fs, int n) {
    // Upper band edges in Hz. A band's lower edge is the entry before its own, and band 0 has
    // none, so it is a plain low-pass.
    static constexpr double edges[] = {200.0, 800.0, 2000.0, 5000.0};
    auto lowPass = [&](double f) {
        double const ratio = f / fs;
        // At the centre x is 0 and sin(x) / x would be 0 / 0; its limit is 1, which leaves the
        // ratio alone.
        if (n == 128)
            return ratio;
        double const x = M_PI * (n - 128) * ratio;
        return ratio * std::sin(x) / x;
    };
    // Subtracting two low-passes leaves the band between their edges: at 48000 Hz the centre tap
    // of band 1 is (800 - 200) / 48000 = 0.0125.
    double tap = lowPass(edges[band]) - (band > 0 ? lowPass(edges[band - 1]) : 0.0);
    return tap * (0.54 - 0.46 * std::cos(2.0 * M_PI * n / 256.0));
}

TEST(BandSplitter, KernelsAreWindowedSincDifferencesWithTheFactorFOverFs) {
    for (double fs : {44100.0, 48000.0}) {
        for (unsigned b = 0; b < BandSplitter::BANDS; ++b) {
            float taps[BandSplitter::KERNEL_LENGTH];
            BandSplitter::designKernel(b, float(fs), taps);
            for (int n = 0; n < int(BandSplitter::KERNEL_LENGTH); ++n)
                ASSERT_NEAR(taps[n], referenceTap(b, fs, n), 1e-7) << "band " << b << " tap " << n;
        }
    }
    // The Hamming window's ends are 0.08; the centre tap of band 0 is 200 / fs.
    float taps[BandSplitter::KERNEL_LENGTH];
    BandSplitter::designKernel(0, 48000.0f, taps);
    EXPECT_NEAR(taps[128], 200.0 / 48000.0, 1e-9);
    EXPECT_NEAR(taps[0], 0.08 * referenceTap(0, 48000.0, 0) / (0.54 - 0.46), 1e-9);
}

// The overlap-save outputs equal a direct FIR over the concatenated blocks, also across block and
// segment boundaries, with zeros before the first block and after the last.
TEST(BandSplitter, OverlapSaveEqualsTheDirectFir) {
    float const fs = 48000.0f;
    unsigned const length = 20000; // three segments, the last one partial
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> signal(3 * length);
    for (float& v : signal)
        v = uniform(random);

    BandSplitter splitter;
    splitter.design(fs);
    std::vector<std::vector<float>> bands(BandSplitter::BANDS, std::vector<float>(length));
    float* out[BandSplitter::BANDS];
    for (unsigned b = 0; b < BandSplitter::BANDS; ++b)
        out[b] = bands[b].data();

    for (int block : {0, 1, 2}) {
        // Null stands for a missing neighbour, at the start and at the end of the signal.
        float const* previous = block > 0 ? &signal[size_t(block - 1) * length] : nullptr;
        float const* next = block < 2 ? &signal[size_t(block + 1) * length] : nullptr;
        splitter.process(previous, &signal[size_t(block) * length], next, length, out);
        for (unsigned b = 0; b < BandSplitter::BANDS; ++b) {
            double taps[BandSplitter::KERNEL_LENGTH];
            for (int n = 0; n < int(BandSplitter::KERNEL_LENGTH); ++n)
                taps[n] = referenceTap(b, fs, n);
            for (unsigned j = 0; j < length; ++j) {
                // Position in the whole signal: sample 0 of block 1 is p = 20000, so its taps from
                // n = 1 on read block 0.
                int64_t const p = int64_t(block) * length + j;
                double y = 0.0;
                for (int n = 0; n < int(BandSplitter::KERNEL_LENGTH); ++n) {
                    if (p - n >= 0)
                        y += taps[n] * signal[size_t(p - n)];
                }
                ASSERT_NEAR(bands[b][j], y, 1e-5) << "block " << block << " band " << b << " sample " << j;
            }
        }
    }
}

} // namespace
