// The shared DSP tables (interpolation, Kaiser windows, curvature, cosine fades) and the FIR filter bank.
// The Kaiser windows are checked against scipy's.
#include "src/main/cpp/test/DspTestSupport.h"

#include "src/main/cpp/dsp/FirFilterbank.h"
#include "src/main/cpp/dsp/SharedConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

namespace sc = engine::shared_constants;
using engine::test::TemporaryDirectory;

constexpr double PI = 3.14159265358979323846;

// The reference windows come from scipy in a child process, pass through raw files and are
// compared point by point. A window has taps * 1024 points, so 16 taps give 16384 values, and
// scipy's sym=True makes both ends of it equal.
TEST(KaiserWindow, EqualsScipysKaiserWithBetaSix) {
    TemporaryDirectory dir;
    ASSERT_TRUE(dir.valid());
    std::string const script = dir.file("kaiser.py");
    {
        // The enclosing braces close the stream, which flushes the script to disk before python
        // opens it. The script writes '<f8', little-endian doubles, which readRaw<double> takes
        // over byte for byte.
        std::ofstream out(script);
        out << "import sys\nfrom scipy.signal import windows\n"
               "for taps in (16, 32, 64):\n"
               "    windows.kaiser(taps * 1024, 6.0, sym=True).astype('<f8').tofile(sys.argv[1] + '/kaiser%d.raw' % "
               "taps)\n";
    }
    std::string const dirPath = dir.file("");
    // run sends the child's output to /dev/null, so the message after this assertion is the only
    // hint when python or scipy fails.
    ASSERT_EQ(engine::test::run(std::string(engine::test::debianPython()) + " '" + script + "' '" + dirPath + "'"), 0)
        << "python3 with scipy must be installed (python3-scipy)";
    for (int taps : {16, 32, 64}) {
        std::vector<double> const reference =
            engine::test::readRaw<double>(dir.file("kaiser" + std::to_string(taps) + ".raw"));
        // A missing file makes readRaw return an empty vector. Without this check the loop below
        // would then compare nothing and pass.
        ASSERT_EQ(reference.size(), size_t(taps) * 1024);
        double const* ours = sc::getKaiserWindow(taps);
        for (size_t n = 0; n < reference.size(); ++n)
            ASSERT_NEAR(ours[n], reference[n], 1e-13) << taps << " taps, point " << n;
        // The table holds one value more than scipy's window: index taps * 1024, which is 16384
        // for 16 taps.
        EXPECT_EQ(ours[reference.size()], 0.0) << "the closing 0.0";
    }
}

TEST(KaiserWindowDeathTest, AnotherSizeStopsTheProcess) {
    // The call runs in a child process, and the text is matched against what that child writes to
    // stderr before it dies.
    EXPECT_DEATH(sc::getKaiserWindow(8), "Illegal state: invalid size");
}

TEST(InterpolationTable2, TableIndexForPlaybackSteps) {
    // Steps are fixed point with 32 fractional bits, so 1.5 becomes 0x180000000.
    auto step = [](double s) { return engine::SampleTime(s * 4294967296.0); };
    struct Case {
        double step;
        // Above 1.0 each octave has 16 tables. 3.0 is 2 * 24/16, so octave 1 and table 16 + 8 =
        // 24; 15.9 is 8 * 15.9/8, which truncates to octave 3 and table 48 + 15 = 63. Steps up to
        // 1.0 share table 0, and those from 16.0 on share table 64.
        int table;
    } const cases[] = {{0.5, 0}, {1.0, 0}, {1.5, 8}, {2.0, 16}, {3.0, 24}, {15.9, 63}, {16.0, 64}, {1000.0, 64}};
    for (Case const& c : cases) {
        EXPECT_EQ(sc::fir_interpolation_table2::tableIndex(step(c.step)), c.table) << c.step;
        EXPECT_EQ(sc::fir_interpolation_table2::tableIndexRef(step(c.step)), c.table) << c.step;
    }
    // Taken as unsigned, -1 is the largest step there is and lands in the last table. A signed
    // comparison would put it below 1.0 and pick table 0.
    EXPECT_EQ(sc::fir_interpolation_table2::tableIndex(-1), 64) << "compared as unsigned";
    // The two forms agree everywhere.
    std::mt19937_64 rng(1);
    for (int i = 0; i < 20000; ++i) {
        // The random shift of 0 to 39 bits spreads the values over many magnitudes. Unshifted
        // 64-bit numbers would nearly all be far above 16.0 and test table 64 alone.
        engine::SampleTime const s = engine::SampleTime(rng() >> (rng() % 40));
        ASSERT_EQ(sc::fir_interpolation_table2::tableIndex(s), sc::fir_interpolation_table2::tableIndexRef(s)) << s;
    }
    EXPECT_EQ(sc::fir_interpolation_table2::entrySizeForTable(0), 16);
    EXPECT_EQ(sc::fir_interpolation_table2::entrySizeForTable(2), 32);
    EXPECT_EQ(sc::fir_interpolation_table2::entrySizeForTable(3), 64);
    // The first tap lies 31 frames before the current one, so that tap n/2 - 1 = 31 falls on the
    // frame at the read position.
    EXPECT_EQ(sc::fir_interpolation_table2::readOffsetForEntrySize(64), -31);
}

TEST(InterpolationTable2, RowsHaveUnitDcGainAndPhaseZeroOfTableZeroIsAnImpulse) {
    for (int t : {0, 1, 2, 8, 16, 40, 63, 64})
        for (int r : {0, 300, 1023}) {
            // Row r serves the fractional position r / 1024, so 1023 is the last row of a table.
            float const* row = sc::sinc_table_future.row(t, r);
            double sum = 0;
            for (int j = 0; j < sc::fir_interpolation_table2::entrySizeForTable(t); ++j)
                sum += row[j];
            // A windowed sinc of finite length sums to nearly one, not exactly one, hence the wide
            // tolerance.
            EXPECT_NEAR(sum, 1.0, 2e-3) << "table " << t << " row " << r;
        }
    float const* row = sc::sinc_table_future.row(0, 0);
    // At fraction 0 and cutoff 1 the sinc is sampled at whole numbers, where it is zero except at
    // its centre. For 16 taps the centre is tap 16/2 - 1 = 7, so the input frame passes through
    // unchanged.
    for (int j = 0; j < 16; ++j)
        EXPECT_NEAR(row[j], j == 7 ? 1.0 : 0.0, 1e-6) << j;
}

TEST(InterpolationTable2, CoefficientsAreTheKaiserWindowedSincOfTheirTable) {
    // Each table t of cutoff 16 / ((16 + m) 2^k), t = 16k + m, and the last one of cutoff 1/16.
    for (int t : {0, 1, 5, 17, 33, 50, 63, 64}) {
        int const n = sc::fir_interpolation_table2::entrySizeForTable(t);
        // Table 17 has k = 1 and m = 1, so its cutoff is 16 / (17 << 1) = 0.4706. Table 64
        // continues the series with 16 / (16 << 4) = 0.0625.
        double const cutoff = t == 64 ? 0.0625 : double(16.0f / float((16 + t % 16) << (t / 16)));
        double const* w = sc::getKaiserWindow(n);
        for (int r : {0, 1, 511, 1023}) {
            float const* row = sc::sinc_table_future.row(t, r);
            for (int j = 0; j < n; ++j) {
                // The distance from the read position to tap j, in frames, scaled by the cutoff.
                // With n = 16 and r = 512, tap 7 lies half a frame before the position and tap 8
                // half a frame after it.
                double const x = cutoff * (r / 1024.0 + (n / 2 - 1) - j);
                // The centre tap of row 0 gives x = 0, where the quotient would be 0/0.
                double const sinc = x == 0 ? 1.0 : std::sin(PI * x) / (PI * x);
                // Neighbouring taps are 1024 window points apart and run backwards through the
                // window. For n = 16, r = 0 and j = 7 the index is 8 * 1024 = 8192, the middle of
                // the window. The factor cutoff keeps the sum of a row near one.
                ASSERT_NEAR(row[j], cutoff * w[(n - 1 - j) * 1024 + r] * sinc, 1e-7)
                    << "table " << t << " row " << r << " tap " << j;
            }
        }
    }
}

// A sample stream as the lookups use it: a reader count and frame reads, here of a generated signal.
struct FakeStream {
    explicit FakeStream(int channels_) : channels(channels_) {}
    float sample(int channel, int64_t frame) const {
        // Frames outside the generated range read as silence, so a lookup near either end still
        // gets defined values.
        if (frame < 0 || frame >= 100000)
            return 0.0f;
        // The channel number shifts the phase by one radian, so swapped or doubled channels show
        // up in the results.
        return float(std::sin(0.01 * double(frame) + channel));
    }
    int lockData() {
        ++locks;
        // Returns the number of readers before this one, which is 0 for the first.
        return readers++;
    }
    void unlockData() { --readers; }
    void readData(float* dst, int channel, int64_t first, int count) {
        ++reads;
        // Exactly one reader is expected, so both a read without a lock and a nested lock fail
        // here.
        EXPECT_EQ(readers, 1) << "reads happen inside lockData/unlockData";
        EXPECT_LT(channel, channels);
        for (int i = 0; i < count; ++i)
            dst[i] = sample(channel, first + i);
    }
    int channels;
    int readers = 0;
    int locks = 0;
    int reads = 0;
};

TEST(InterpolationTable2, LookupInterpolatesAStreamAndRefillsItsCacheOnlyWhenNeeded) {
    FakeStream mono(1);
    sc::fir_read_state state;
    engine::SampleTime const one = engine::SampleTime(1) << 32;
    engine::SampleTime const step = one / 2 + one / 4; // 0.75: table 0
    // Starting a third of a frame past 200 keeps the taps away from the silence before frame 0 and
    // makes the fraction matter from the first lookup.
    engine::SampleTime pos = 200 * one + one / 3;
    for (int i = 0; i < 200; ++i, pos += step) {
        double const at = double(pos) / double(one);
        // The same state is passed to every lookup and carries the cached frames from one to the
        // next. The signal is slow, 0.01 radians per frame, so its exact value at the fractional
        // position is the reference.
        ASSERT_NEAR(sc::sinc_table_future.lookupMono(&mono, pos, step, state), std::sin(0.01 * at), 2e-3) << at;
    }
    // Each lockData must have been paired with an unlockData.
    EXPECT_EQ(mono.readers, 0);
    EXPECT_LE(mono.locks, 3) << "150 frames fit in two 128-frame windows";

    FakeStream stereo(2);
    sc::fir_read_state stereoState;
    engine::SampleTime const fast = 3 * one; // table 24, 64 taps
    auto const lr = sc::sinc_table_future.lookupStereo(&stereo, 500 * one, fast, stereoState);
    // Frame 500 is at phase 0.01 * 500 = 5 radians, and the second channel is one radian ahead.
    EXPECT_NEAR(lr.first, std::sin(5.0), 2e-2);
    EXPECT_NEAR(lr.second, std::sin(5.0 + 1.0), 2e-2);
    // One read per channel: both are filled from the same first frame, which the 64-tap read
    // offset of -31 puts at 469.
    EXPECT_EQ(stereo.reads, 2);
    EXPECT_EQ(stereoState.firstFrame, 500 - 31);
}

TEST(InterpolationTable, ConstantInputGivesOneAndPositionZeroWeightsTapSeven) {
    sc::fir_interpolation_table const& table = sc::sinc_table_default;
    EXPECT_EQ(table.num_entries(), 256);
    EXPECT_EQ(table.cutoff(), 0.85f);
    float const* e0 = table.entry(0);
    int largest = 0;
    for (int j = 0; j < 16; ++j)
        if (e0[j] > e0[largest])
            largest = j;
    // Position 0 puts its greatest weight on tap 7, so a lookup at offset i is centred on sample i
    // + 7.
    EXPECT_EQ(largest, 7);
    EXPECT_NEAR(e0[7], 0.85 * 0.999999, 1e-6);

    std::vector<float> ones(64, 1.0f);
    // The last position, 0xFFFFFF00, uses entry 255 with the largest fraction, 0xFFFF, and so
    // checks the upper end of the table.
    for (unsigned pos : {0u, 0x01000000u, 0x40008000u, 0x80000000u, 0xFFFFFF00u})
        EXPECT_NEAR(table.lookup(pos, ones.data(), 0), 1.0f, 0.02f) << std::hex << pos;
}

TEST(InterpolationTable, AllLookupFormsAgreeWithTheCoefficientDefinition) {
    sc::fir_interpolation_table const& table = sc::sinc_table_default;
    unsigned const pos = 0x5A3C7F12u;
    // The top byte selects one of 256 entries, here 0x5A = 90. The next 16 bits, 0x3C7F = 15487,
    // are the fraction within it, and the low byte is not used.
    int const p = int(pos >> 24);
    float const u = float((pos >> 8) & 0xFFFF);
    float k[16];
    // An entry holds 16 coefficients followed by their 16 slopes. The fraction is used as a whole
    // number from 0 to 65535, so the slopes have to be stored per unit of it.
    for (int j = 0; j < 16; ++j)
        k[j] = table.entry(p)[j] + table.entry(p)[16 + j] * u;
    std::vector<float> x(64), y(64), interleaved(64);
    for (int i = 0; i < 64; ++i) {
        x[size_t(i)] = float(std::sin(0.3 * i));
        y[size_t(i)] = float(std::cos(0.2 * i));
    }
    for (int j = 0; j < 32; ++j) {
        interleaved[size_t(2 * j)] = x[size_t(j)];
        interleaved[size_t(2 * j + 1)] = y[size_t(j)];
    }
    double ex = 0, ey = 0, partial = 0;
    for (int j = 0; j < 16; ++j) {
        ex += k[j] * x[size_t(3 + j)];
        ey += k[j] * y[size_t(3 + j)];
        // The half-open range from 4 to 9 that maskedLookup gets below, so taps 4 to 8 count.
        if (j >= 4 && j < 9)
            partial += k[j] * x[size_t(3 + j)];
    }
    EXPECT_NEAR(table.lookup(pos, x.data(), 3), ex, 1e-5);
    auto const stereo = table.lookupStereo(pos, x.data(), y.data(), 3);
    EXPECT_NEAR(stereo.first, ex, 1e-5);
    EXPECT_NEAR(stereo.second, ey, 1e-5);
    // Three stereo frames are six floats, which matches offset 3 of the separate channels.
    auto const inter = table.lookupInterleaved2(pos, interleaved.data() + 6);
    EXPECT_NEAR(inter.first, ex, 1e-5);
    EXPECT_NEAR(inter.second, ey, 1e-5);

    // Rings: the samples start near the end and wrap to the front in groups of four.
    std::vector<float> ring(64);
    // Sixteen stereo frames take 32 floats. From index 40 the first 24 reach the end of the ring
    // and the other 8 continue at index 0.
    for (int j = 0; j < 32; ++j)
        ring[size_t((40 + j) % 64)] = interleaved[size_t(6 + j)];
    auto const wrapped2 = table.lookupInterleaved2(pos, ring.data(), 40, 64);
    EXPECT_NEAR(wrapped2.first, ex, 1e-5);
    EXPECT_NEAR(wrapped2.second, ey, 1e-5);
    std::vector<float> monoRing(32);
    // From index 24 of 32 the ring wraps after 8 of the 16 samples.
    for (int j = 0; j < 16; ++j)
        monoRing[size_t((24 + j) % 32)] = x[size_t(3 + j)];
    float wrapped = 0;
    table.lookupWrapped(&wrapped, pos, monoRing.data(), 24, 32);
    EXPECT_NEAR(wrapped, ex, 1e-5);

    float masked = 1.0f;
    // With true the result is added to the 1.0 already there; the second call, with false,
    // overwrites what this one left.
    table.maskedLookup(&masked, pos, x.data(), 3, 4, 9, true);
    EXPECT_NEAR(masked, 1.0 + partial, 1e-5);
    table.maskedLookup(&masked, pos, x.data(), 3, 4, 9, false);
    EXPECT_NEAR(masked, partial, 1e-5);

    std::vector<float> acc(16, 1.0f), acc2(32, 0.0f);
    // The reverse of a lookup: one input value is spread over 16 outputs. The buffer starts at 1.0
    // to show that the call adds rather than stores.
    table.accumulateTo(2.0f, pos, acc.data());
    table.accumulateToInterleaved2(1.0f, -1.0f, pos, acc2.data());
    for (int j = 0; j < 16; ++j) {
        EXPECT_NEAR(acc[size_t(j)], 1.0f + 2.0f * k[j], 1e-6) << j;
        EXPECT_NEAR(acc2[size_t(2 * j)], k[j], 1e-6) << j;
        EXPECT_NEAR(acc2[size_t(2 * j + 1)], -k[j], 1e-6) << j;
    }
}

TEST(SharedTables, CosineFadeAndCurvatureTables) {
    sc::init();
    sc::init(); // once per process; a second call changes nothing
    // 3 and 2048 lie just outside the lengths that have a table, and the answer for them is null,
    // not a neighbouring table.
    EXPECT_EQ(sc::getCosineFadeTable(3), nullptr);
    EXPECT_EQ(sc::getCosineFadeTable(2048), nullptr);
    float const* fade = sc::getCosineFadeTable(6);
    ASSERT_NE(fade, nullptr);
    // Length 6 is rounded down to 4, giving four rising values 0.5 * (1 - cos(pi * (i + 1) / 5))
    // and ones after them.
    float const expected[] = {0.095492f, 0.345492f, 0.654508f, 0.904508f, 1, 1, 1};
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(fade[i], expected[i], 1e-6) << i;
    // The ones continue to index 2047, so a reader that runs past the fade stays at full gain.
    EXPECT_EQ(fade[2047], 1.0f);
    float const* longest = sc::getCosineFadeTable(2047);
    ASSERT_NE(longest, nullptr);
    // 2047 rounds down to 2044 rising values, so the last one, at index 2043, has the fraction
    // 2044/2045.
    EXPECT_NEAR(longest[2043], 0.5 * (1 - std::cos(PI * 2044 / 2045)), 1e-6);

    struct LengthCase {
        unsigned in, out;
    } const lengths[] = {{0, 4}, {3, 4}, {4, 4}, {7, 4}, {9, 8}, {2043, 2040}, {2044, 2044}, {5000, 2044}};
    for (auto const& c : lengths)
        EXPECT_EQ(sc::getLengthCompatibleWithCosineFadeTable(c.in), c.out) << c.in;

    EXPECT_EQ(sc::getPowerCurvature(0.5, 0), 0.5);
    EXPECT_EQ(sc::getPowerCurvature(0, 0.7), 0);
    EXPECT_EQ(sc::getPowerCurvature(1, -0.7), 1);
    // 0.5 to the power log2(20) is 1/20, so the midpoint drops to 0.05 here and rises to 0.95 with
    // the opposite sign.
    EXPECT_NEAR(sc::getPowerCurvature(0.5, -0.9), std::pow(0.5, std::log2(20.0)), 1e-3);
    EXPECT_NEAR(sc::getPowerCurvature(0.5, 0.9), 1 - std::pow(0.5, std::log2(20.0)), 1e-3);
    EXPECT_NEAR(sc::CURVATURE_TABLE[0 * 64 + 63], 1.0f, 1e-6);
    EXPECT_NEAR(sc::calulatePowerCurvature(0.25, 0), 0.25, 0);
    // Input above 1 is clamped to 1.
    EXPECT_EQ(sc::calulatePowerCurvature(1.5, 0), 1.0);
}

TEST(FirFilterbank, TwoBandsSumToTheDelayedInput) {
    engine::firFilterbank bank;
    unsigned const length = 255;
    float const edge = 2000.0f;
    // Two bands need one edge, so the address of a single float serves as the array of edges.
    bank.init(2, 1, length, (length - 1) / 2, &edge, 48000.0f, false);
    EXPECT_EQ(bank.blockSize(), 8192u);
    // Each output needs 254 earlier samples as well as its own, so a block of 8192 yields 7938
    // outputs.
    EXPECT_EQ(bank.stepSize(), 8192u - 254u);
    EXPECT_EQ(bank.latency(), 127 - 254); // alignment - L + 1

    std::mt19937 rng(3);
    std::uniform_real_distribution<float> dist(-1, 1);
    std::vector<float> block(8192);
    for (auto& v : block)
        v = dist(rng);
    std::vector<float> low(bank.stepSize()), high(bank.stepSize());
    float* bands[2] = {low.data(), high.data()};
    bank.filter(block.data(), bands);
    double lowEnergy = 0, highEnergy = 0;
    for (unsigned j = 0; j < bank.stepSize(); ++j) {
        // Output j is centred on the middle tap, 127 samples into the stretch it was computed
        // from. Adding the bands cancels the split and leaves that input sample.
        ASSERT_NEAR(low[j] + high[j], block[j + (length - 1) / 2], 2e-5) << j;
        lowEnergy += low[j] * low[j];
        highEnergy += high[j] * high[j];
    }
    // White noise split at 2 kHz of 24: most energy lands in the high band.
    EXPECT_GT(highEnergy, 5 * lowEnergy);

    // Into rings: the same samples at (start + j) mod size.
    std::vector<float> ringLow(16384), ringHigh(16384);
    float* rings[2] = {ringLow.data(), ringHigh.data()};
    // From 12000 there is room for 4384 samples before the end of the ring, so the 7938 outputs
    // wrap once.
    bank.filter(block.data(), rings, 12000, 16384);
    for (unsigned j = 0; j < bank.stepSize(); j += 97) {
        EXPECT_EQ(ringLow[(12000 + j) % 16384], low[j]) << j;
        EXPECT_EQ(ringHigh[(12000 + j) % 16384], high[j]) << j;
    }
}

// A sample buffer as the whole-buffer split uses it.
struct FakeSampleData {
    FakeSampleData(int64_t frames, unsigned channels_, unsigned streams)
        : frames_(frames), channels(channels_),
          samples(size_t(streams) * channels_, std::vector<float>(size_t(frames))) {}
    int64_t length() const { return frames_; }
    unsigned numChannels() const { return channels; }
    // Channels of one stream lie next to each other: with two channels, stream 2 and channel 1 is
    // index 5.
    float* data(unsigned stream, unsigned channel) { return samples[stream * channels + channel].data(); }
    int64_t frames_;
    unsigned channels;
    std::vector<std::vector<float>> samples;
};

TEST(FirFilterbank, WholeBufferSplitLinesUpWithTheInput) {
    engine::firFilterbank bank;
    unsigned const length = 101;
    float const edges[2] = {500.0f, 4000.0f};
    bank.init(3, 2, length, (length - 1) / 2, edges, 44100.0f, false);
    // The output has one stream per band. The 500 frames before it are more than the 100 earlier
    // samples a filter of length 101 can reach.
    FakeSampleData in(20000, 2, 1), out(20000, 2, 3), before(500, 2, 1);
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> dist(-1, 1);
    for (unsigned c = 0; c < 2; ++c) {
        for (int64_t f = 0; f < 20000; ++f)
            in.data(0, c)[f] = dist(rng);
        for (int64_t f = 0; f < 500; ++f)
            before.data(0, c)[f] = dist(rng);
    }
    // The cast gives the null pointer a type, as the other arguments have. It stands for no buffer
    // after this one.
    bank.filter(&in, &out, &before, static_cast<FakeSampleData*>(nullptr));
    for (unsigned c = 0; c < 2; ++c)
        for (int64_t f = 0; f < 20000; f += 7) {
            // Unlike the single block above, no shift is needed: frame f of the bands adds up to
            // frame f of the input.
            float const sum = out.data(0, c)[f] + out.data(1, c)[f] + out.data(2, c)[f];
            ASSERT_NEAR(sum, in.data(0, c)[f], 3e-5) << "channel " << c << " frame " << f;
        }
    // Near the start the low band depends on the frames taken from `before`.
    FakeSampleData withoutBefore(20000, 2, 3);
    bank.filter(&in, &withoutBefore, static_cast<FakeSampleData*>(nullptr), static_cast<FakeSampleData*>(nullptr));
    EXPECT_NE(withoutBefore.data(0, 0)[0], out.data(0, 0)[0]);
    // Frame 10000 is far beyond the filter's reach from the start, so the missing earlier frames
    // make no difference there.
    EXPECT_NEAR(withoutBefore.data(0, 0)[10000], out.data(0, 0)[10000], 1e-6);
}

} // namespace
