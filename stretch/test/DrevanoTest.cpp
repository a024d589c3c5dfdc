// The grain stretcher on scripted readers: its fade, search and grain-length figures, identity at rate and
// pitch 1, the alignment search and its measures, the voices' read kinds, fades and tails, the handling
// of transients, the process-wide settings, and the warp-mode table's entries.
#include "stretch/DREVANO.h"
#include "src/main/cpp/dsp/SharedConstants.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "src/main/model-cpp/engine_configuration/DrevanoEngineSettings.h"
#include "stretch/BackgroundProcessingTimeStretchEngine.h"
#include "stretch/TimeStretchWriter.h"
#include "stretch/test/StretchTestSupport.h"
#include "stretch/test/ToneChanges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <vector>

using namespace mvr::core;
using namespace stretchtest;

namespace {

constexpr int64_t ONE = int64_t(1) << 32;
using PT = PreserveTransientsModeEnum;
using GS = WarpGrainSizeEnum;

// The fade tables, as the engine builds them at start-up.
bool const tablesBuilt = (engine::shared_constants::init(), true);

// A scripted reader that also reports transients at the listed frames.
class TransientReader : public ScriptedReader {
public:
    using ScriptedReader::ScriptedReader;
    // Returns the first listed frame strictly after the threshold, so asking again with an onset's
    // own position moves on to the next one. The threshold and result are 32.32 positions, and
    // INT64_MAX means that no transient is left.
    int64_t getNextTransient(int64_t, int64_t threshold, int) override {
        for (int64_t t : transients)
            if ((t << 32) > threshold)
                return t << 32;
        return INT64_MAX;
    }
    // Whole source frames, in ascending order: the scan stops at the first entry past the
    // threshold, so an unsorted list would skip transients.
    std::vector<int64_t> transients;
};

// Restores the process-wide settings a test changes.
struct SettingsGuard {
    // Writes back fixed values, not the ones found at construction, so these two numbers must stay
    // equal to the settings' defaults. As a destructor it also runs when a failed ASSERT leaves
    // the test early.
    ~SettingsGuard() {
        DREVANO_FADE_MS = 7.0;
        DREVANO_ONSET_EXTEND_MS = 30.0;
    }
};

// process() calls of `block` frames, the stereo output appended.
struct Rendered {
    // Cuts the request into blocks, with a shorter last one when the count does not divide evenly.
    // A block may be at most 1024 frames, since the ring holds 2048 interleaved floats and is read
    // back from its start.
    void operator()(DREVANO& d, TimeStretchReader& reader, int frames, double rate = 1.0, float pitch = 1.0f,
                    unsigned block = 1000) {
        for (int done = 0; done < frames;) {
            unsigned const n = std::min<unsigned>(block, unsigned(frames - done));
            // A fresh zeroed ring for each call means that frames the stretcher leaves unwritten
            // show up as silence, not as the previous block's samples.
            std::vector<float> ring(2048, 0.0f);
            engine::IncQNInterpolator gain, level, pan;
            gain.set(1, 0);
            level.set(1, 0);
            TimeStretchWriter writer(ring.data(), int(ring.size()), 0, 0, gain, level, pan);
            // The rate arrives as a plain factor and is scaled to 32.32 here: 0.5 becomes half of
            // ONE per output frame.
            d.process(reader, writer, n, engine::SampleTime(rate * TWO_POW_32), pitch, 0.0f, 0);
            for (unsigned i = 0; i < n; ++i) {
                left.push_back(ring[2 * i]);
                right.push_back(ring[2 * i + 1]);
            }
            done += int(n);
        }
    }
    // Output accumulates over successive calls on the same object, so the index is the output
    // frame counted from the first call.
    std::vector<float> left, right;
};

// Uses one rate for source and output and resets at once, because the fade length is 0 until the
// first reset. A test that needs the state before a reset, or two different rates, constructs the
// stretcher directly.
std::unique_ptr<DREVANO> make(int channels = 2, int rate = 48000, bool subbands = false, PT mode = PT::OFF,
                              bool onsetFlag = false, GS size = GS::NORMAL) {
    auto d = std::make_unique<DREVANO>(channels, rate, rate, subbands, mode, onsetFlag, size);
    d->reset();
    return d;
}

// The length is the setting in frames, cut down to a multiple of 4 and held between 4 and 2044. At
// 44100 Hz, 7 ms is 308.7 frames and gives 308; at 1000 Hz, 9 ms gives 8 and 3 ms is raised to 4.
// A negative setting ends at the upper bound, while zero ends at the lower one.
TEST(DrevanoFigures, FadeLengthFromTheSettingAtReset) {
    SettingsGuard guard;
    struct Case {
        double ms;
        int rate;
        int32_t expected;
    } const cases[] = {
        {7.0, 44100, 308},  {7.0, 48000, 336},    {3.0, 1000, 4},     {0.0, 1000, 4},
        {4.0, 1000, 4},     {7.0, 1000, 4},       {9.0, 1000, 8},     {2044.0, 1000, 2044},
        {2045, 1000, 2044}, {2047.0, 1000, 2044}, {-1.0, 1000, 2044}, {1e12, 1000, 2044},
    };
    for (Case const& c : cases) {
        DREVANO_FADE_MS = c.ms;
        DREVANO d(2, c.rate, c.rate, false, PT::OFF, false, GS::NORMAL);
        EXPECT_EQ(0, d.fadeLength) << "computed only by reset";
        d.reset();
        EXPECT_EQ(c.expected, d.fadeLength) << c.ms << " ms at " << c.rate;
    }
}

// A running fade keeps its proportion when the length changes: position 100 of 308 becomes 100 x
// 616 / 308 = 200, and a completed fade stays complete. An inactive voice's position is left as it
// is.
TEST(DrevanoFigures, ANewFadeLengthMapsTheFadePositionsOfActiveVoices) {
    SettingsGuard guard;
    auto d = make(2, 44100);
    ASSERT_EQ(308, d->fadeLength);
    DREVANO_FADE_MS = 14.0; // 617.4 frames: 616
    struct Case {
        bool active;
        int32_t before, after;
    } const cases[] = {{true, 308, 616}, {true, 100, 200}, {true, 0, 0}, {false, 100, 100}};
    for (Case const& c : cases) {
        // The old length is put back for each case because updateFadeLength overwrites it. Without
        // this the second case would map from 616 to 616 and change nothing.
        d->fadeLength = 308;
        d->voices[0].active = c.active;
        d->voices[0].fadePosition = c.before;
        d->updateFadeLength();
        EXPECT_EQ(616, d->fadeLength);
        EXPECT_EQ(c.after, d->voices[0].fadePosition) << c.before;
    }
}

// The full range is 30 ms of source, so 44100 Hz gives 1323 frames. Bands 0 and 1 search all of
// it, band 2 a third (441) and band 3 a sixth (220). The shift is 2 up to 80000 Hz, 3 up to 160000
// and 4 above, which the pairs one hertz apart pin down.
TEST(DrevanoFigures, SearchRangesAndDecimationBySourceRate) {
    struct Case {
        int rate;
        int32_t range;
        int32_t bands[4];
        int32_t shift;
    } const cases[] = {
        {44100, 1323, {1323, 1323, 441, 220}, 2},       {48000, 1440, {1440, 1440, 480, 240}, 2},
        {80000, 2400, {2400, 2400, 800, 400}, 2},       {80001, 2400, {2400, 2400, 800, 400}, 3},
        {160000, 4800, {4800, 4800, 1600, 800}, 3},     {160001, 4800, {4800, 4800, 1600, 800}, 4},
        {384000, 11520, {11520, 11520, 3840, 1920}, 4},
    };
    for (Case const& c : cases) {
        DREVANO d(2, c.rate, 48000, true, PT::OFF, false, GS::NORMAL);
        EXPECT_EQ(c.range, d.searchRange) << c.rate;
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(c.bands[b], d.bandSearchRanges[b]) << c.rate << " band " << b;
        EXPECT_EQ(c.shift, d.undersampleShift) << c.rate;
        // The span plus one window fits the scratch and, decimated, the windows.
        EXPECT_LE(d.maxSearchSpan() + DREVANO::MATCH_FRAMES, DREVANO::SCRATCH_FRAMES);
        // After decimation the same span must also fit the window buffers. This is why the shift
        // has to grow with the rate: at a fixed shift the decimated span would grow along with the
        // search range.
        EXPECT_LE((d.maxSearchSpan() + DREVANO::MATCH_FRAMES) >> d.undersampleShift, DREVANO::WINDOW_SAMPLES);
        EXPECT_GE(d.maxSearchSpan(), c.range) << "no clamp up to 384 kHz";
    }
}

// Sizes 0, 1 and 2 last 20, 30 and 45 ms, and an onset grain adds the 30 ms extension: at 44100 Hz
// size 0 gives 882 frames, or 882 + 1323 = 2205 for an onset. Values outside the three sizes, here
// 3 and -1, give the same lengths as size 1.
TEST(DrevanoFigures, GrainLengthsBySizeNeverBelowTheFadeLengthPlusEight) {
    SettingsGuard guard;
    struct Case {
        int32_t size;
        bool onset;
        int expected;
    } const cases[] = {{0, false, 882}, {1, false, 1323}, {2, false, 1984}, {0, true, 2205},
                       {1, true, 2646}, {2, true, 3307},  {3, false, 1323}, {-1, true, 2646}};
    for (Case const& c : cases) {
        DREVANO d(2, 44100, 44100, false, PT::OFF, false, GS(c.size));
        d.reset();
        EXPECT_EQ(c.expected, d.calculateGrainLength(c.onset)) << c.size << " " << c.onset;
    }
    DREVANO_FADE_MS = 100.0; // 4410 frames: 2044
    // The small grain of 882 frames would be shorter than the 2044-frame fade, so the lower bound
    // takes over: 2044 + 8 = 2052.
    auto d = make(2, 44100, false, PT::OFF, false, GS::SMALL);
    EXPECT_EQ(2052, d->calculateGrainLength(false));
}

// A table read backwards is the matching fade-out, so two voices that play the same signal through
// a crossfade add up to unit gain. The identity test relies on this. The loop covers the lengths
// that updateFadeLength can produce, the multiples of 4 from 4 to 2044.
TEST(DrevanoFigures, EveryFadeTableIsComplementary) {
    for (unsigned c = 4; c <= 2044; c += 4) {
        float const* f = engine::shared_constants::getCosineFadeTable(c);
        ASSERT_NE(nullptr, f);
        for (unsigned k = 0; k < c; ++k)
            ASSERT_NEAR(1.0f, f[k] + f[c - 1 - k], 1e-6f) << c << " " << k;
    }
}

// ---- identity ----

TEST(DrevanoIdentity, RateAndPitchOneReproduceTheSource) {
    struct Case {
        int channels;
        bool subbands;
        PT mode;
        double tolerance;
    } const cases[] = {{2, false, PT::OFF, 1e-6}, {2, false, PT::SOFT, 1e-6}, {1, false, PT::OFF, 1e-6},
                       {2, true, PT::OFF, 1e-6},  {2, true, PT::SOFT, 1e-6},  {1, true, PT::SOFT, 1e-6}};
    for (Case const& c : cases) {
        TransientReader reader;
        reader.transients = {3000, 3100, 9000, 15000};
        auto d = make(c.channels, 48000, c.subbands, c.mode);
        Rendered run;
        // Blocks of 700 frames do not line up with the grains, so grain starts and crossfades fall
        // inside blocks: the first grain ends at frame 2880, which is 80 frames into the fifth
        // block.
        run(*d, reader, 20000, 1.0, 1.0f, 700);
        for (int64_t i = 0; i < 20000; ++i) {
            ASSERT_NEAR(frameValue(i, 0), run.left[size_t(i)], c.tolerance) << i << " " << c.subbands;
            // A mono source is expected on both outputs, so the right side is compared with
            // channel 0 when there is only one channel.
            ASSERT_NEAR(frameValue(i, c.channels == 2 ? 1 : 0), run.right[size_t(i)], c.tolerance) << i;
        }
        // At rate 1 each output frame adds exactly ONE, so the position must match to the last
        // bit, with no tolerance.
        EXPECT_EQ(20000 * ONE, d->position);
    }
}

// ---- the sub-band reader ----

// The four kernels, back from their spectra.
std::vector<std::vector<float>> kernelsOf(engine::firFilterbank const& bank) {
    // The argument is the base-2 logarithm of the size: 13 gives the 8192 points that each kernel
    // buffer holds.
    engine::fftF32Real fft(13);
    std::vector<std::vector<float>> kernels;
    for (unsigned b = 0; b < 4; ++b) {
        std::vector<float> k(8192);
        fft.FFTinvPerm(bank.kernelFFT()[b], k.data());
        kernels.push_back(k);
    }
    return kernels;
}

// The four kernels add up to a single 1 at tap 512, so adding the bands returns the source delayed
// by 512 frames, and the reader takes that delay out again. With 1025 taps in blocks of 8192, each
// block yields 8192 - 1024 = 7168 finished frames.
TEST(SubbandReader, TheKernelsSumToAUnitImpulseAndTheBandsToTheFullBand) {
    auto d = make(2, 44100, true);
    auto const kernels = kernelsOf(d->getReader().getFilterbank());
    for (int n = 0; n < 8192; ++n) {
        float const sum = kernels[0][size_t(n)] + kernels[1][size_t(n)] + kernels[2][size_t(n)] + kernels[3][size_t(n)];
        ASSERT_NEAR(n == 512 ? 1.0f : 0.0f, sum, 1e-5f) << n;
        if (n > 1024) {
            ASSERT_NEAR(0.0f, kernels[0][size_t(n)], 1e-6f) << "1025 taps";
        }
    }
    ScriptedReader reader;
    SubbandTimeStretchReader& r = d->getReader();
    r.fillBands(reader);
    // The second fill brings the seam between two blocks into the comparison. The step of 7 in the
    // loop below lands exactly on it, as 7168 = 7 x 1024.
    r.fillBands(reader);
    EXPECT_EQ(2 * 7168, r.getFilteredCount());
    for (int64_t p = 0; p < 2 * 7168; p += 7) {
        for (int c = 0; c < 2; ++c) {
            float sum = 0.0f;
            for (int b = 0; b < 4; ++b)
                sum += r.bandRing(c, b)[p];
            ASSERT_NEAR(frameValue(p, c), sum, 1e-5f) << p << " " << c;
        }
    }
}

// A band frame needs 512 source frames on either side of it, so the first block runs from -512 to
// 7679, with zeros before frame 0. This makes band frame 0 line up with source frame 0.
TEST(SubbandReader, TheFirstBlockAfterAResetStartsAt512BeforeZero) {
    auto d = make(2, 48000, true);
    auto const kernels = kernelsOf(d->getReader().getFilterbank());
    ScriptedReader reader;
    SubbandTimeStretchReader& r = d->getReader();
    // The block needs 7680 real frames, which is 3.75 reads of 2048, so a fourth read is made and
    // 512 frames more than this block uses are buffered.
    r.fillBands(reader);
    // The block reached frame 7679: four reads of 2048.
    EXPECT_EQ((std::vector<int>{2048, 2048, 2048, 2048}), reader.requests);
    EXPECT_EQ(8192, r.getBufferedCount());
    // Band frame p = sum over j of kernel[j] x source(p + 512 - j), no source before 0.
    for (int64_t p : {int64_t(0), int64_t(1), int64_t(300), int64_t(7167)}) {
        // The reference is the convolution written out directly. Frame 0 uses only the taps up to
        // 512, because the later ones fall before the source, and frame 7167 reaches the last
        // source frame of the block, 7679.
        for (int b = 0; b < 4; ++b) {
            double expected = 0;
            for (int j = 0; j <= 1024; ++j) {
                int64_t const f = p + 512 - j;
                if (f >= 0)
                    expected += double(kernels[size_t(b)][size_t(j)]) * double(frameValue(f, 1));
            }
            EXPECT_NEAR(expected, r.bandRing(1, b)[p], 2e-5) << p << " band " << b;
        }
    }
    // After a reset the next split starts over at -512.
    d->reset();
    EXPECT_EQ(0, r.getFilteredCount());
    EXPECT_EQ(0, r.getBufferedCount());
}

// Bands of a mono source are compared for exact equality, since both channels should come from the
// same samples. The second half shows that a failed read costs only sound: the counters move on,
// so the timeline does not shift.
TEST(SubbandReader, AMonoSourceGivesEqualBandChannelsAndFailedReadsLeaveSilence) {
    auto d = make(1, 48000, true);
    ScriptedReader mono([](int64_t i, int) { return frameValue(i, 0); });
    SubbandTimeStretchReader& r = d->getReader();
    r.fillBands(mono);
    for (int b = 0; b < 4; ++b)
        for (int64_t p = 0; p < 7168; ++p)
            ASSERT_EQ(r.bandRing(0, b)[p], r.bandRing(1, b)[p]) << b << " " << p;
    // A read that fails: that channel's block is silent and the filtered count still advances.
    ScriptedReader failing;
    // The list holds the numbers of the reads that fail, counted from 0, so this makes the very
    // first read fail.
    failing.underruns = {0};
    d->reset();
    r.fillBands(failing);
    EXPECT_EQ(7168, r.getFilteredCount());
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(0.0f, r.bandRing(0, b)[100]);
    float full[16];
    // The reader's current count names its next read, so the readFrames call that follows is the
    // one that fails.
    failing.underruns = {failing.reads};
    r.readFrames(failing, false, 0, 20000, 16, 0, full);
    for (float v : full)
        EXPECT_EQ(0.0f, v);
    // Frames before 0 read as zeros.
    r.readFrames(failing, false, 0, -4, 8, 0, full);
    EXPECT_EQ(0.0f, full[3]);
    EXPECT_EQ(frameValue(0, 0), full[4]);
}

// The band edges are fixed frequencies, independent of the source rate, which is why two rates
// share one list. Neighbouring bands meet where each passes half the amplitude: 125, 460 and 1575
// Hz. With 2^18 points a bin is about 0.37 Hz wide at 96 kHz, fine enough for the tolerance of 1
// Hz.
TEST(SubbandReader, NumpyFindsTheBandEdgesAtHalfTheSplitFrequencies) {
    engine::test::TemporaryDirectory dir;
    for (int rate : {44100, 96000}) {
        DREVANO d(2, rate, 48000, true, PT::OFF, false, GS::NORMAL);
        auto const kernels = kernelsOf(d.getReader().getFilterbank());
        // Only the first 1025 values of each kernel are written, because the script reshapes the
        // file to 4 rows of 1025.
        std::vector<float> taps;
        for (auto const& k : kernels)
            taps.insert(taps.end(), k.begin(), k.begin() + 1025);
        engine::test::writeRaw(dir.file("kernels.f32"), taps);
        std::string const script = dir.file("edges.py");
        // Where each band's magnitude crosses one half: the rising and falling edges of the four bands.
        std::ofstream(script) << "import numpy, sys\n"
                                 "rate = float(sys.argv[2])\n"
                                 "k = numpy.fromfile(sys.argv[1], dtype=numpy.float32).reshape(4, 1025)\n"
                                 "n = 1 << 18\n"
                                 "f = numpy.arange(n // 2 + 1) * rate / n\n"
                                 "def crossings(h):\n"
                                 "    m = numpy.abs(numpy.fft.rfft(h.astype(numpy.float64), n)) - 0.5\n"
                                 "    i = numpy.nonzero(numpy.sign(m[1:]) != numpy.sign(m[:-1]))[0]\n"
                                 "    return list(f[i])\n"
                                 "want = [[125.0], [125.0, 460.0], [460.0, 1575.0], [1575.0]]\n"
                                 "for b in range(4):\n"
                                 "    got = crossings(k[b])\n"
                                 "    print(b, got)\n"
                                 "    if len(got) != len(want[b]) or any(abs(g - w) > 1.0 for g, w in "
                                 "zip(got, want[b])):\n"
                                 "        sys.exit(1)\n";
        // The script ends with status 1 when a band has the wrong number of crossings or one is
        // more than 1 Hz off, so a zero status is the whole check.
        EXPECT_EQ(0, engine::test::run(std::string(engine::test::debianPython()) + " '" + script + "' '" +
                                       dir.file("kernels.f32") + "' " + std::to_string(rate)))
            << rate;
    }
}

// ---- the alignment search ----

TEST(DrevanoSearch, DecimationAndSumsInGroupsOfFour) {
    float const a[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    float const b[8] = {0, 2, 0, 4, 0, 6, 0, 8};
    float d[2];
    // The second argument is the shift: 2 averages 4 neighbouring values, so the first result is
    // (1 + 2 + 3 + 4) / 4 = 2.5.
    undersample(d, 2, 2, a);
    EXPECT_EQ(2.5f, d[0]);
    EXPECT_EQ(6.5f, d[1]);
    // With two channels a shift of 1 already takes 4 values, two frames from each channel, so the
    // divisor is the same as in the mono call above.
    undersample2(d, 1, 2, a, b);
    EXPECT_EQ(1.25f, d[0]); // (1 + 2 + 0 + 2) / 4
    EXPECT_EQ(2.75f, d[1]);
    // The sums work on whole groups of four: a count of 1 gives 1 + 4 + 9 + 16 = 30, the same as a
    // count of 4, and 5 gives the sum over all 8. Both inputs must therefore be readable up to the
    // next multiple of 4.
    struct Case {
        unsigned n;
        float squares, diffSquares, diffs;
    } const cases[] = {{0, 0, 0, 0}, {1, 30, 10, 4}, {4, 30, 10, 4}, {5, 204, 84, 16}, {8, 204, 84, 16}};
    for (Case const& c : cases) {
        EXPECT_EQ(c.squares, calcGrainSquaredSum(a, c.n)) << c.n;
        EXPECT_EQ(c.diffSquares, calcDiffSquare(a, b, c.n)) << "n rounded up to 4: " << c.n;
        EXPECT_EQ(c.diffs, calcDiff(a, b, c.n)) << c.n;
    }
}

// The measure adds up squared differences over a window of 4 samples. In the loud case window 5
// differs by 0.004 per sample, 4 x 0.000016 = 0.000064, which is below 1 x 0.0001, so the search
// ends there although window 20 is exact. Of two equal minima the first stays, so a later window
// has to be strictly better.
TEST(DrevanoSearch, TheDifferentialMeasureStopsBelowItsThresholdAndKeepsTheEarliestMinimum) {
    auto d = make();
    engine::float_array reference(4), candidates(256);
    struct Case {
        char const* what;
        float referenceLevel;
        std::vector<std::pair<int, float>> candidateSteps; // from index on: value
        int count;
        int expected;
    } const cases[] = {
        // Silence: the first window is below 0.000001 absolute and ends the search, though window 9 is exact.
        {"quiet, stops at once", 0.0f, {{0, 0.0001f}, {9, 0.0f}}, 20, 0},
        {"quiet, no stop", 0.0f, {{0, 0.01f}, {9, 0.0f}}, 20, 9},
        // Loud (E = 1 > 0.01): the threshold is E x 0.0001.
        {"loud, first below", 0.5f, {{0, 0.6f}, {5, 0.504f}, {20, 0.5f}}, 40, 5},
        {"loud, equal minima", 0.5f, {{0, 0.6f}, {3, 0.55f}, {7, 0.6f}, {80, 0.55f}, {84, 0.6f}}, 100, 3},
        {"no candidates", 0.5f, {{0, 0.5f}}, 0, 0},
    };
    for (Case const& c : cases) {
        reference.set(c.referenceLevel);
        // Each candidate takes the value of the last step at or before its index. The lists begin
        // at index 0, so a case overwrites the whole buffer and nothing remains from the case
        // before.
        for (int i = 0; i < 256; ++i)
            for (auto const& [from, value] : c.candidateSteps)
                if (i >= from)
                    candidates.data[i] = value;
        EXPECT_EQ(c.expected, d->bestSimilarityMatchSimpleDifferential(0, reference, candidates, c.count, 4)) << c.what;
    }
}

TEST(DrevanoSearch, CrossCorrelationAndPeaksReturnNegatedLags) {
    std::vector<float> a(640, 0.0f), b(640, 0.0f);
    for (int k = 0; k < 5; ++k)
        a[size_t(20 + k)] = float(5 - k);
    for (int k = 0; k < 5; ++k)
        b[size_t(57 + k)] = float(5 - k);
    // The result is the position in the first sequence minus the position in the second: 20 - 57 =
    // -37. It is the shift that moves the second one onto the first.
    EXPECT_EQ(-37, DREVANO::bestSimilarityNaiveCrossCorrelation(a.data(), b.data()));
    // With the second sequence at -1 throughout, the products are zero or negative, so no lag
    // beats the starting value of 0 and the answer is no shift.
    std::fill(b.begin(), b.end(), -1.0f);
    EXPECT_EQ(0, DREVANO::bestSimilarityNaiveCrossCorrelation(a.data(), b.data())) << "nothing above 0";

    // Peaks read from index -1: the sequences sit one float into their storage.
    std::vector<float> pa(260, 0.0f), pb(260, 0.0f);
    pa[1 + 10] = 0.8f;
    pa[1 + 100] = 0.9f; // the smaller peak (at 10) is the one chosen
    // The cost is the difference in height plus 0.0001 for each frame of distance. Here that is 0
    // + 20 x 0.0001, against 0.3 + 2 x 0.0001 for the nearer peak, so the similar height wins and
    // the result is 10 - 30 = -20.
    pb[1 + 30] = 0.8f;  // cost 0.002
    pb[1 + 12] = 0.5f;  // cost 0.3002
    EXPECT_EQ(-20, DREVANO::bestSimilarityPeaks(pa.data() + 1, pb.data() + 1));
    std::fill(pb.begin(), pb.end(), 0.0f);
    EXPECT_EQ(0, DREVANO::bestSimilarityPeaks(pa.data() + 1, pb.data() + 1)) << "no peak in b";
}

// A period of 400 frames with harmonics, the same on both channels but for a level.
float periodic(int64_t i, int c) {
    // The period is a multiple of 4, the decimation step at 48 kHz, so an exact match exists on
    // the decimated grid. The fundamental keeps the third harmonic's shorter repeats from passing
    // as matches.
    double const x = 2.0 * M_PI * double(i % 400) / 400.0;
    return float((std::sin(x) + 0.5 * std::sin(3.0 * x)) * (c == 0 ? 0.5 : 0.4));
}

// The offset moves the new grain at P back until it matches what the previous voice plays at Q.
// With P = 10000 and Q = 10040, frame 9640 lies exactly one period before Q, so the offset is
// -360. The cases that expect no reads return 0 before touching the source.
TEST(DrevanoSearch, TheSearchFindsTheLagAndKeepsToItsBounds) {
    struct Case {
        char const* what;
        int64_t P, Q, lastOnset;
        bool subbands;
        int32_t expected;
        bool reads;
    } const cases[] = {
        // 4i = P - Q (mod 400) at i = 90: the new grain starts 360 frames back.
        {"known lag", 10000, 10040, 0, false, -360, true},
        {"known lag, sub-band 0", 10000, 10040, 0, true, -360, true},
        {"first grain", 0, 2000, 0, false, 0, false},
        {"no stretch", 10000, 10000, 0, false, 0, false},
        {"within one decimated step", 10000, 10003, 0, false, 0, false},
        {"bounded by the last onset grain", 10000, 10040, 9900, false, -100, true},
        {"at the last onset grain", 10000, 10040, 10000, false, 0, false},
    };
    for (Case const& c : cases) {
        auto d = make(2, 48000, c.subbands);
        d->lastOnsetGrainStart = c.lastOnset;
        ScriptedReader reader(periodic);
        int32_t const offset = d->alignBand(reader, 0, c.P, c.Q, d->searchRange, c.subbands);
        // A shifted grain may not begin before the latest onset grain, or the transient could be
        // heard a second time. With that grain at 9900 the search can go back at most 100 frames.
        EXPECT_GE(offset, -(c.P - c.lastOnset)) << c.what;
        // Within only 100 frames there is no exact match for this signal, so that case checks the
        // bound, the sign and the step of 4 instead of a single value.
        if (c.lastOnset != 9900)
            EXPECT_EQ(c.expected, offset) << c.what;
        else
            EXPECT_TRUE(offset <= 0 && offset >= -100 && offset % 4 == 0) << c.what << " " << offset;
        EXPECT_EQ(c.reads, reader.reads > 0) << c.what;
    }
}

// The grain start takes the nearest candidate that matches, not a barely better one further back, and
// none where nothing matches: each frame further back would make the grain that much late. At half speed
// the previous voice reads 661 frames ahead of the new grain (Q - P); a tone of 100.3 frames a period
// matches first within one period back (only near, its lags being off the decimated grid), and noise
// matches nowhere.
TEST(DrevanoSearch, TheGrainStartTakesTheNearestMatchAndNoneWhereNothingMatches) {
    auto const tone = [](int64_t i, int c) { return float(0.5 * std::sin(2.0 * M_PI * double(i) / 100.3)) * (c + 1); };
    // Noise from a fixed seed keeps runs repeatable, and being static it can be used by the lambda
    // without a capture. The table holds 65536 stereo frames, well beyond the positions used here,
    // so the search cannot meet a repetition. Frame numbers must not be negative, as they index
    // the table directly.
    static std::vector<float> const samples = [] {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
        std::vector<float> v(2 * 65536);
        for (float& x : v)
            x = uniform(random);
        return v;
    }();
    auto const noise = [](int64_t i, int c) { return samples[size_t(2 * (i % 65536) + c)]; };
    for (bool subbands : {false, true}) {
        for (int64_t P : {20000, 20400, 31000}) {
            auto d = make(2, 44100, subbands);
            ScriptedReader toneReader(tone);
            // The tone is about 440 Hz, which lies inside band 1. A lead of 661 frames is six
            // periods and 59.2 frames, so the nearest match is about 41 frames back. The limit of
            // -104 is one period rounded up to the decimation step.
            int32_t const shift = d->alignBand(toneReader, 1, P, P + 661, d->bandSearchRanges[1], subbands);
            int32_t const full = d->alignBand(toneReader, 0, P, P + 661, d->searchRange, false);
            EXPECT_TRUE(shift <= 0 && shift > -104) << subbands << " " << P << " " << shift;
            EXPECT_TRUE(full <= 0 && full > -104) << P << " " << full;
            // A new stretcher keeps the tone searches' state out of the noise search.
            auto fresh = make(2, 44100, subbands);
            ScriptedReader noiseReader(noise);
            EXPECT_EQ(0, fresh->alignBand(noiseReader, 0, P, P + 661, fresh->searchRange, false)) << P;
        }
    }
}

TEST(DrevanoSearch, SilentWindowsStopAtOnceAndAnyRateStaysInsideTheScratch) {
    for (int rate : {44100, 48000, 192000, 384000, 768000, 2000000}) {
        auto d = make(2, rate);
        ScriptedReader silence([](int64_t, int) { return 0.0f; });
        // Q lies more than 64 frames ahead of P, beyond one decimated step, so the search really
        // runs instead of returning early. P is far enough from the start to leave room for going
        // back.
        int64_t const P = 40000, Q = 40000 + d->searchRange / 2 + 64;
        EXPECT_EQ(0, d->alignBand(silence, 0, P, Q, d->searchRange, false)) << rate;
        ScriptedReader periodicReader(periodic);
        int32_t const offset = d->alignBand(periodicReader, 0, P, Q, d->searchRange, false);
        // At the highest rates 30 ms is far more than the buffers hold, 60000 frames at 2 MHz, so
        // what the search must respect is the clamped span and not the nominal range.
        EXPECT_LE(-offset, d->maxSearchSpan()) << rate;
    }
}

// ---- the voices ----

struct VoiceRig {
    // Sets by hand what the scheduler would give a voice in the middle of a grain: the fade-in
    // finished, no early fade-out, and more frames left than a test renders. A test then changes
    // only the fields it is about.
    explicit VoiceRig(int channels = 2, bool subbands = false) : d(make(channels, 48000, subbands)) {
        v = &d->voices[0];
        v->active = true;
        v->audible = true;
        v->bandCount = subbands ? 4 : 1;
        v->channelCount = channels;
        v->fadePosition = d->fadeLength;
        v->framesRemaining = 100000;
        v->fadeOutLimit = DREVANO::NO_FADE_OUT_LIMIT;
        v->step = ONE;
    }
    void render(unsigned frames, bool add = false) {
        // When the voice overwrites, the buffers start at -9, so an untouched frame stands out.
        // When it adds, they start at 0.25, so a result that replaced the old content would miss
        // that amount.
        left.assign(frames, add ? 0.25f : -9.0f);
        right.assign(frames, add ? 0.25f : -9.0f);
        v->processVoice(reader, d.get(), left.data(), right.data(), frames, false, add);
    }
    std::unique_ptr<DREVANO> d;
    DREVANO::voice* v;
    TransientReader reader;
    std::vector<float> left, right;
};

// A whole-frame position with a step of exactly ONE is copied from the source and has to be
// bit-exact. A step off by as little as a millionth goes through the interpolator, which is
// compared with the reference within 1e-6.
TEST(DrevanoVoice, ReadKindsByStep) {
    struct Case {
        int64_t start;
        int64_t step;
        bool interpolated;
    } const cases[] = {{1000 * ONE, ONE, false},
                       {1000 * ONE, int64_t(1.000001 * TWO_POW_32), true},
                       {0, int64_t(1.000001 * TWO_POW_32), true}, // frames before 0 interpolate as zeros
                       {3 * ONE, int64_t(0.75 * TWO_POW_32), true}};
    for (Case const& c : cases) {
        VoiceRig rig;
        rig.v->readPosition = c.start;
        rig.v->step = c.step;
        rig.render(256);
        for (unsigned i = 0; i < 256; ++i) {
            int64_t const at = c.start + int64_t(i) * c.step;
            if (c.interpolated) {
                ASSERT_NEAR(sincSample(at, 0), rig.left[i], 1e-6) << i;
                ASSERT_NEAR(sincSample(at, 1), rig.right[i], 1e-6) << i;
            } else {
                ASSERT_EQ(frameValue(at >> 32, 0), rig.left[i]) << "bit-exact " << i;
                ASSERT_EQ(frameValue(at >> 32, 1), rig.right[i]) << i;
            }
        }
    }
}

TEST(DrevanoVoice, AntiAliasingAboveOnePointTwoAsAFloatWidened) {
    struct Case {
        float pitch;
        bool antiAliasing;
    } const cases[] = {{1.0f, false}, {1.19f, false}, {1.2f, true}, {2.0f, true}};
    for (Case const& c : cases) {
        auto d = make();
        ScriptedReader reader;
        Rendered run;
        run(*d, reader, 64, 1.0, c.pitch);
        EXPECT_EQ(c.antiAliasing, d->voices[1].antiAliasing) << c.pitch;
        EXPECT_EQ(int64_t(double(c.pitch) * TWO_POW_32), d->voices[1].step);
    }
    // At step 2 a sine at 0.3 of the source rate would alias to 0.4 of the output rate; the half-band
    // filter holds it far down, while a sine at 0.05 passes.
    for (double frequency : {0.05, 0.3}) {
        VoiceRig rig(1);
        rig.reader.value = [frequency](int64_t i, int) { return float(std::sin(2.0 * M_PI * frequency * double(i))); };
        rig.v->step = 2 * ONE;
        // The flag is set by hand because the rig calls the voice directly and skips process,
        // where it would be derived from the pitch.
        rig.v->antiAliasing = true;
        rig.render(1000);
        double power = 0;
        // The first 200 frames are left out so that the filter can settle. At step 2 the lower
        // sine makes 0.1 cycles per output frame, so the remaining 800 frames hold 80 full
        // periods, and their mean square is 0.5 for unit amplitude.
        for (unsigned i = 200; i < 1000; ++i)
            power += double(rig.left[i]) * rig.left[i];
        power /= 800.0;
        if (frequency < 0.1)
            EXPECT_NEAR(0.5, power, 0.05);
        else
            EXPECT_LT(power, 0.5 * 1e-3) << "at least 30 dB down";
        EXPECT_EQ(rig.left, rig.right) << "mono plays on both outputs";
    }
}

// With a source of constant 1 the output is the gain itself. In front of the limit the gain
// depends on the distance left: 50 frames before it the voice is at fade[50], and it reaches
// fade[0] at the limit. It holds that small gain through its 100 remaining frames and the tail of
// 336, then ends.
TEST(DrevanoVoice, HardModeFadesOutAtTheLimitAndPlaysOnAtTheBottomGain) {
    VoiceRig rig;
    rig.reader.value = [](int64_t, int) { return 1.0f; };
    int32_t const c = rig.d->fadeLength;
    float const* fade = engine::shared_constants::getCosineFadeTable(unsigned(c));
    rig.v->readPosition = 5000 * ONE;
    rig.v->fadeOutLimit = 5050;
    rig.v->framesRemaining = 100;
    rig.render(1024);
    for (unsigned k = 0; k < 1024; ++k) {
        float const expected = k < 50 ? fade[50 - k] : k < unsigned(100 + c) ? fade[0] : 0.0f;
        ASSERT_EQ(expected, rig.left[k]) << k;
    }
    EXPECT_FALSE(rig.v->active) << "the tail ended";
}

// Follows the gain through a whole grain: 336 frames of fade-in, full level up to frame 400, then
// the same table backwards until 736. The tail comes after framesRemaining and is not part of it,
// so a voice sounds for one fade length longer than its grain.
TEST(DrevanoVoice, FadeInTailAndAnInaudibleVoice) {
    VoiceRig rig;
    rig.reader.value = [](int64_t, int) { return 1.0f; };
    int32_t const c = rig.d->fadeLength;
    float const* fade = engine::shared_constants::getCosineFadeTable(unsigned(c));
    rig.v->fadePosition = 0;
    rig.v->framesRemaining = 400;
    rig.render(1024, true); // added to 0.25
    for (unsigned k = 0; k < 1024; ++k) {
        float const gain = k < unsigned(c)         ? fade[k]
                           : k < 400               ? 1.0f
                           : k < unsigned(400 + c) ? fade[c - 1 - (k - 400)]
                                                   : 0.0f;
        ASSERT_EQ(0.25f + gain, rig.left[k]) << k;
    }
    EXPECT_FALSE(rig.v->active);

    // An inaudible voice still counts down its frames. When overwriting it has to write zeros,
    // since the caller relies on the buffer being filled; when adding it leaves the buffer alone.
    // Neither way does it read the source.
    for (bool add : {false, true}) {
        VoiceRig quiet;
        quiet.v->audible = false;
        quiet.v->framesRemaining = 100;
        quiet.render(128, add);
        for (unsigned k = 0; k < 128; ++k)
            ASSERT_EQ(add ? 0.25f : 0.0f, quiet.left[k]) << k;
        EXPECT_FALSE(quiet.v->active) << "no tail";
        EXPECT_EQ(0, quiet.reader.reads);
    }
}

// ---- transients ----

// 48 kHz: fade 336, regular grains 1440, onset grains 2880. The first 1000 frames play the first grain.
struct OnsetRig {
    explicit OnsetRig(PT mode, bool subbands = false, bool onsetFlag = false)
        : d(make(2, 48000, subbands, mode, onsetFlag)) {}
    void play(int frames, double rate = 1.0, unsigned block = 1000) { out(*d, reader, frames, rate, 1.0f, block); }
    std::unique_ptr<DREVANO> d;
    TransientReader reader;
    Rendered out;
};

// An onset grain has to begin one fade length before its transient, so a transient nearer than 336
// frames comes too late. At 536 ahead the grain is due in 200 frames, and 100 remain after playing
// 100. A dropped transient leaves the running count alone: 1880 - 100 = 1780.
TEST(DrevanoOnsets, ATransientLessThanAFadeLengthAheadIsDropped) {
    struct Case {
        int64_t ahead;
        bool scheduled;
        int32_t framesToNextGrain;
    } const cases[] = {{100, false, 1780}, {335, false, 1780}, {336 + 200, true, 100}};
    for (Case const& c : cases) {
        OnsetRig rig(PT::SOFT);
        rig.play(1000);
        ASSERT_EQ(1880, rig.d->framesToNextGrain);
        rig.d->nextOnset = (1000 + c.ahead) << 32;
        rig.play(100);
        EXPECT_EQ(c.scheduled, rig.d->onsetGrainPending) << c.ahead;
        EXPECT_EQ(c.framesToNextGrain, rig.d->framesToNextGrain) << c.ahead;
        EXPECT_EQ(INT64_MAX, rig.d->nextOnset) << "handled either way";
    }
}

// At rate 1.5 a fade covers 504 source frames, so the onset 579 ahead leaves 75, or 50 output
// frames, before its grain would start. Starting another grain while the current one is still
// fading in would cut that crossfade short, so none is scheduled, yet the start correction is set,
// and in hard mode the old voice's limit too.
TEST(DrevanoOnsets, OneArrivingDuringTheFadeInIsDroppedButItsCorrectionAndLimitApply) {
    for (PT mode : {PT::SOFT, PT::HARD}) {
        OnsetRig rig(mode);
        rig.play(1000);
        DREVANO::voice& current = rig.d->voices[rig.d->currentVoice];
        current.fadePosition = 10;
        // At rate 1.5 the onset is 50 output frames past a fade length ahead: 10 + 50 is still in the fade-in.
        rig.d->nextOnset = int64_t(1000 + 579) << 32;
        rig.play(10, 1.5);
        EXPECT_FALSE(rig.d->onsetGrainPending);
        EXPECT_EQ(1870, rig.d->framesToNextGrain);
        EXPECT_EQ(168, rig.d->onsetStartCorrection) << "(1.5 - 1) x 336";
        EXPECT_EQ(mode == PT::HARD ? 1579 - 336 : DREVANO::NO_FADE_OUT_LIMIT, current.fadeOutLimit);
    }
}

TEST(DrevanoOnsets, OfTwoTransientsInOneLookAheadOnlyTheFirstCountsAndItsGrainStartsAFadeBefore) {
    OnsetRig rig(PT::SOFT);
    rig.reader.transients = {3000, 3100};
    rig.play(2000, 1.0, 500); // seen by the call at 1500: 1164 frames to go
    EXPECT_EQ(1164 - 500, rig.d->framesToNextGrain);
    EXPECT_TRUE(rig.d->onsetGrainPending);
    EXPECT_EQ(int64_t(3100) << 32, rig.d->nextOnset);
    rig.play(500, 1.0, 500); // 3100 is passed over: an onset grain is already pending
    EXPECT_EQ(INT64_MAX, rig.d->nextOnset);
    // This call runs from 2500 to 3000 and crosses 2664, where the pending onset grain begins. By
    // its end 336 of the grain's 2880 frames have been played.
    rig.play(500, 1.0, 500);
    EXPECT_EQ(3000 - 336, rig.d->lastOnsetGrainStart);
    DREVANO::voice const& onset = rig.d->voices[rig.d->currentVoice];
    EXPECT_EQ(2880 - (3000 - 2664), onset.framesRemaining);
    EXPECT_FALSE(rig.d->onsetGrainPending);
}

TEST(DrevanoOnsets, OnsetGrainsAreNeverShifted) {
    for (bool subbands : {false, true}) {
        for (PT mode : {PT::SOFT, PT::HARD}) {
            OnsetRig rig(mode, subbands);
            // The periodic part gives the search something to lock on to, so regular grains do
            // shift. The small added part varies from frame to frame, which keeps the repeats from
            // being exact.
            rig.reader.value = [](int64_t i, int c) { return periodic(i, c) + 0.1f * frameValue(i, c); };
            for (int64_t t = 8000; t < 40000; t += 8000)
                rig.reader.transients.push_back(t);
            int onsets = 0, shifted = 0;
            int64_t lastOnset = rig.d->lastOnsetGrainStart;
            int voice = rig.d->currentVoice;
            for (int block = 0; block < 200; ++block) {
                // 256 frames are fewer than a fade-in, during which no onset grain is started, so
                // the voice cannot change twice within one call and comparing currentVoice catches
                // each new grain. The 200 blocks cover 200 x 256 x 0.8 = 40960 source frames, past
                // the last transient at 32000.
                rig.play(256, 0.8, 256);
                if (rig.d->currentVoice == voice)
                    continue;
                voice = rig.d->currentVoice;
                DREVANO::voice const& v = rig.d->voices[voice];
                bool anyShift = false;
                for (int b = 0; b < 4; ++b)
                    anyShift = anyShift || v.bandOffsets[b] != 0;
                // Only an onset grain moves lastOnsetGrainStart, so a change of voice without a
                // change here means a regular grain.
                if (rig.d->lastOnsetGrainStart != lastOnset) {
                    lastOnset = rig.d->lastOnsetGrainStart;
                    ++onsets;
                    EXPECT_FALSE(anyShift) << subbands << " " << block;
                } else if (anyShift) {
                    ++shifted;
                }
            }
            EXPECT_EQ(4, onsets) << subbands;
            EXPECT_GT(shifted, 3) << "the search is at work between onset grains";
        }
    }
}

// Regular grains are still scheduled but stay inaudible. The first grain sounds for 2880 + 336
// frames. The onset grain begins a fade before its transient, at 5664, and has faded out by 5664 +
// 2880 + 336 = 8880.
TEST(DrevanoOnsets, WithTheOnsetFlagOnlyOnsetGrainsAndTheFirstSound) {
    OnsetRig rig(PT::SOFT, false, true);
    rig.reader.transients = {6000};
    rig.play(12000);
    auto silent = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            if (rig.out.left[size_t(i)] != 0.0f || rig.out.right[size_t(i)] != 0.0f)
                return false;
        return true;
    };
    // Takes a single zero sample for silence, so it is used on the right channel only and needs a
    // source that has no zeros there in the ranges tested.
    auto sounding = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            if (rig.out.right[size_t(i)] == 0.0f)
                return false;
        return true;
    };
    EXPECT_TRUE(sounding(0, 2880 + 335)) << "the first grain and its tail";
    EXPECT_TRUE(silent(2880 + 336, 6000 - 336)) << "regular grains keep the time silently";
    EXPECT_TRUE(sounding(6000 - 336, 6000 - 336 + 2880 + 335)) << "the onset grain";
    EXPECT_TRUE(silent(6000 - 336 + 2880 + 336, 12000));
}

// With the position standing still, the transient at 2000 is never reached and no onset grain is
// scheduled. Grains go on starting all the same, each from the same place.
TEST(DrevanoOnsets, RateZeroKeepsThePosition) {
    OnsetRig rig(PT::HARD);
    rig.reader.transients = {2000};
    rig.play(10000, 0.0);
    EXPECT_EQ(0, rig.d->position);
    EXPECT_EQ(0, rig.d->lastOnsetGrainStart);
    EXPECT_FALSE(rig.d->onsetGrainPending);
    // Grains of 1440 after the first of 2880: the last began at 8640, from source frame 0.
    DREVANO::voice const& v = rig.d->voices[rig.d->currentVoice];
    // Half of the drift would put the start 888 frames before the source; the limit at the latest
    // onset grain holds it at 0. The voice has since read 1360 frames at pitch 1.
    EXPECT_EQ((10000 - 8640) * ONE, v.readPosition);
    EXPECT_EQ(DREVANO::NO_FADE_OUT_LIMIT, v.fadeOutLimit);
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(0, v.bandOffsets[b]);
}

// A regular grain is heard centred on the timeline: its voice drifts by (pitch - rate) per frame over the
// grain and the crossfade after it (1440 + 336 frames), so it starts half that drift from the position,
// but never before the latest onset grain. After the first grain (2880 frames) and one frame of the next.
TEST(DrevanoPlacement, ARegularGrainStartsHalfItsDriftFromThePosition) {
    // The expected value is the timeline position less half the drift, plus one step of reading.
    // At rate 0.5 and pitch 2 the timeline is at 1440 and the drift 1.5 x 1776 = 2664, so the
    // grain starts at 108 and stands at 110. At 0.25 the result would be 720 - 1554, so it is held
    // at 0.
    struct Case {
        double rate;
        float pitch;
        int64_t read;
    } const cases[] = {
        {1.0, 1.0f, 2880 + 1},        // no drift: where the timeline is
        {0.5, 1.0f, 1440 - 444 + 1},  // slowed down: half of 0.5 x 1776 behind
        {2.0, 1.0f, 5760 + 888 + 1},  // sped up: ahead
        {0.5, 2.0f, 1440 - 1332 + 2}, // read at twice the speed
        {0.25, 2.0f, 0 + 2},          // not before the first grain, an onset grain at 0
    };
    for (Case const& c : cases) {
        ScriptedReader reader;
        auto d = make();
        Rendered run;
        // Plays exactly the first grain, so the next one is due but not yet placed. The one-frame
        // call further down places it, which lets the test see its start only one step later.
        run(*d, reader, 2880, c.rate, c.pitch);
        ASSERT_EQ(0, d->framesToNextGrain);
        run(*d, reader, 1, c.rate, c.pitch);
        DREVANO::voice const& v = d->voices[d->currentVoice];
        EXPECT_EQ(1439, d->framesToNextGrain) << c.rate;
        EXPECT_EQ(c.read * ONE, v.readPosition) << c.rate << " " << c.pitch;
    }
}

// After a change of rate the grains stay on the timeline: a 4 s source at 44.1 kHz whose sine alternates
// between 440 and 660 Hz every half second, played at its own speed for 2 s and then at half speed, or at
// half speed for 2 s and then at one and a half times, or at half speed throughout, in both modes of the
// stretcher: every change of tone sounds within 15 ms of where the rates put it, after the change of
// rate as before it.
TEST(DrevanoPlacement, EveryChangeOfTheSourceSoundsOnTheTimelineAfterAChangeOfRate) {
    using tonechanges::Piece;
    constexpr int RATE = 44100;
    auto const tones = [](int64_t f, int) {
        double const t = double(f) / RATE;
        double const hz = int64_t(t / 0.5) % 2 == 0 ? 440.0 : 660.0;
        return f < 4 * RATE ? float(0.5 * std::sin(2.0 * M_PI * hz * t)) : 0.0f;
    };
    // Each piece holds the output time at which it starts and its rate. The lengths are what the 4
    // s source takes: 2 s at rate 1 leave 2 s of source, which last 4 s at half speed, 6 s in all;
    // 2 s at half speed use 1 s, and the other 3 s take 2 s at rate 1.5.
    struct Case {
        std::vector<Piece> pieces;
        double length;
    } const cases[] = {
        {{{0.0, 1.0}, {2.0, 0.5}}, 6.0},
        {{{0.0, 0.5}, {2.0, 1.5}}, 4.0},
        {{{0.0, 0.5}}, 8.0},
    };
    for (bool subbands : {false, true}) {
        for (Case const& c : cases) {
            ScriptedReader reader(tones);
            auto d = make(2, RATE, subbands);
            Rendered run;
            for (size_t p = 0; p < c.pieces.size(); ++p) {
                // A piece lasts until the next one begins, the last until the end of the output.
                // The same stretcher and reader continue across the boundary, since the change of
                // rate while running is what is being tested.
                double const end = p + 1 < c.pieces.size() ? c.pieces[p + 1].at : c.length;
                run(*d, reader, int(std::lround((end - c.pieces[p].at) * RATE)), c.pieces[p].rate, 1.0f, 512);
            }
            std::vector<double> const left(run.left.begin(), run.left.end());
            for (tonechanges::Change const& change : tonechanges::changesOf(c.pieces, 0.5, 4.0, 440.0, 660.0)) {
                // A change so close to the end that too little of the new tone follows cannot be
                // located, so it is left out.
                if (change.at + 0.5 * change.after > c.length)
                    continue;
                double const heard = tonechanges::changeNear(left, RATE, change);
                EXPECT_NEAR(change.at, heard, 0.015) << "sub-bands " << subbands << ", rates " << c.pieces.front().rate
                                                     << " then " << c.pieces.back().rate << ", change at " << change.at;
            }
        }
    }
}

// ---- settings and the warp-mode table ----

TEST(DrevanoSettings, TheFadeActsAtTheNextResetTheOnsetExtensionAtTheNextGrain) {
    // Only 2000 of the first grain's 2880 frames are played before the reset, so no new grain
    // starts under the new extension. The fade length holds at 336 until the reset and then
    // becomes 14 ms, 672 frames.
    SettingsGuard guard;
    OnsetRig rig(PT::OFF);
    rig.play(1000);
    DREVANO_FADE_MS = 14.0;
    DREVANO_ONSET_EXTEND_MS = 50.0;
    rig.play(1000);
    EXPECT_EQ(336, rig.d->fadeLength);
    rig.d->reset();
    EXPECT_EQ(672, rig.d->fadeLength);
    // Playing after the reset starts a new first grain, which has the length of an onset grain and
    // therefore picks up the changed extension.
    rig.play(100);
    EXPECT_EQ(3840 - 100, rig.d->framesToNextGrain) << "an onset grain of 30 + 50 ms";
}

// Checks that the arguments reach the right fields: one channel, 44100 and 48000 as source and
// output rate, the two 2s as hard transients and large grains, and true as the onset flag. The
// casted pointer belongs to worker and is valid only while that lives.
TEST(DrevanoSettings, TheWarpModeTableBuildsTheStretcherForModesOneAndThree) {
    struct Case {
        int32_t mode;
        bool subbands;
    } const cases[] = {{1, false}, {3, true}};
    for (Case const& c : cases) {
        auto worker =
            BackgroundProcessingTimeStretchEngine::createWorker(c.mode, 1, 44100, 48000, 1000, 0, 2, 2, true, 128);
        auto* d = dynamic_cast<DREVANO*>(worker.get());
        ASSERT_NE(nullptr, d) << c.mode;
        EXPECT_EQ(c.subbands, d->useSubbands);
        EXPECT_EQ(PT::HARD, d->preserveTransientsMode);
        EXPECT_TRUE(d->onsetFlag);
        EXPECT_EQ(GS::LARGE, d->grainSize);
        EXPECT_EQ(1, d->getChannels());
        EXPECT_EQ(44100, d->sourceSampleRate);
        EXPECT_EQ(48000, d->outputSampleRate);
        EXPECT_EQ(WarpModeEnum::RAW, d->warpMode) << "only setWarpMode writes it";
    }
}

// A reader that hands out frames from buffers of its own, allocating nothing once built.
class FixedReader : public TimeStretchReader {
public:
    FixedReader() : left(2048), right(2048) {}
    // Both buffers are reused, so the returned pointers hold their data only until the next read.
    // A caller may ask for at most 2048 frames, as no more than that is filled.
    bool read(int count, float const*& l, float const*& r) override {
        for (int i = 0; i < count && i < 2048; ++i) {
            left[size_t(i)] = frameValue(position + i, 0);
            right[size_t(i)] = frameValue(position + i, 1);
        }
        position += count;
        l = left.data();
        r = right.data();
        return true;
    }
    int64_t getNextTransient(int64_t, int64_t threshold, int) override {
        // Gives the next multiple of 5000 strictly after the threshold: 4999 leads to 5000, and
        // 5000 leads to 10000. Computing it needs no list and so no storage.
        int64_t const next = ((threshold >> 32) / 5000 + 1) * 5000;
        return next << 32;
    }
    void skip(int64_t frames) override { position += frames; }
    std::vector<float> left, right;
    int64_t position = 0;
};

TEST(DrevanoRealtime, ProcessAllocatesNothing) {
    struct Case {
        bool subbands;
        float pitch;
    } const cases[] = {{false, 1.0f}, {false, 1.3f}, {true, 1.0f}, {true, 0.9f}};
    // The pitches select different reading paths: 1.0 copies frames, 0.9 interpolates, and 1.3 is
    // above the point where the anti-aliasing filter comes in.
    for (Case const& c : cases) {
        auto d = make(2, 48000, c.subbands, PT::HARD);
        FixedReader reader;
        std::vector<float> ring(2048);
        engine::IncQNInterpolator gain, level, pan;
        gain.set(1, 0);
        level.set(1, 0);
        auto block = [&] {
            TimeStretchWriter writer(ring.data(), int(ring.size()), 0, 0, gain, level, pan);
            // 1024 stereo frames fill the ring of 2048 floats exactly, so the block cannot be made
            // larger without a larger ring.
            d->process(reader, writer, 1024, engine::SampleTime(0.8 * TWO_POW_32), c.pitch, 0.0f, 0);
        };
        // One block runs before counting starts, so anything set up on first use is not counted.
        block();
        enginetest::startCountingAllocations();
        // The 40 blocks advance 40 x 1024 x 0.8 = 32768 source frames and pass several transients,
        // so the counted stretch includes onset grains in hard mode as well as regular ones. The
        // reset and the first block after it are counted too.
        for (int i = 0; i < 40; ++i)
            block();
        d->reset();
        block();
        EXPECT_EQ(0, enginetest::stopCountingAllocations()) << c.subbands << " " << c.pitch;
    }
}

} // namespace
