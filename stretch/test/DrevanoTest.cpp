// The grain stretcher on scripted readers: its fade, search and grain-length figures, identity at rate and
// pitch 1, the alignment search and its measures, the voices' read kinds, fades and tails, the handling
// of transients, the process-wide settings, and the warp-mode table's entries.
#include "stretch/DREVANO.h"
#include "src/main/cpp/dsp/SharedConstants.h"
#include "src/main/model-cpp/engine_configuration/DrevanoEngineSettings.h"
#include "stretch/BackgroundProcessingTimeStretchEngine.h"
#include "stretch/TimeStretchWriter.h"
#include "stretch/test/StretchTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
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
    int64_t getNextTransient(int64_t, int64_t threshold, int) override {
        for (int64_t t : transients)
            if ((t << 32) > threshold)
                return t << 32;
        return INT64_MAX;
    }
    std::vector<int64_t> transients;
};

// Restores the process-wide settings a test changes.
struct SettingsGuard {
    ~SettingsGuard() {
        DREVANO_FADE_MS = 7.0;
        DREVANO_ONSET_EXTEND_MS = 30.0;
    }
};

// process() calls of `block` frames, the stereo output appended.
struct Rendered {
    void operator()(DREVANO& d, TimeStretchReader& reader, int frames, double rate = 1.0, float pitch = 1.0f,
                    unsigned block = 1000) {
        for (int done = 0; done < frames;) {
            unsigned const n = std::min<unsigned>(block, unsigned(frames - done));
            std::vector<float> ring(2048, 0.0f);
            engine::IncQNInterpolator gain, level, pan;
            gain.set(1, 0);
            level.set(1, 0);
            TimeStretchWriter writer(ring.data(), int(ring.size()), 0, 0, gain, level, pan);
            d.process(reader, writer, n, engine::SampleTime(rate * TWO_POW_32), pitch, 0.0f, 0);
            for (unsigned i = 0; i < n; ++i) {
                left.push_back(ring[2 * i]);
                right.push_back(ring[2 * i + 1]);
            }
            done += int(n);
        }
    }
    std::vector<float> left, right;
};

std::unique_ptr<DREVANO> make(int channels = 2, int rate = 48000, bool subbands = false, PT mode = PT::OFF,
                              bool onsetFlag = false, GS size = GS::NORMAL) {
    auto d = std::make_unique<DREVANO>(channels, rate, rate, subbands, mode, onsetFlag, size);
    d->reset();
    return d;
}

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
        d->fadeLength = 308;
        d->voices[0].active = c.active;
        d->voices[0].fadePosition = c.before;
        d->updateFadeLength();
        EXPECT_EQ(616, d->fadeLength);
        EXPECT_EQ(c.after, d->voices[0].fadePosition) << c.before;
    }
}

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
        EXPECT_LE((d.maxSearchSpan() + DREVANO::MATCH_FRAMES) >> d.undersampleShift, DREVANO::WINDOW_SAMPLES);
        EXPECT_GE(d.maxSearchSpan(), c.range) << "no clamp up to 384 kHz";
    }
}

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
    auto d = make(2, 44100, false, PT::OFF, false, GS::SMALL);
    EXPECT_EQ(2052, d->calculateGrainLength(false));
}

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
        run(*d, reader, 20000, 1.0, 1.0f, 700);
        for (int64_t i = 0; i < 20000; ++i) {
            ASSERT_NEAR(frameValue(i, 0), run.left[size_t(i)], c.tolerance) << i << " " << c.subbands;
            ASSERT_NEAR(frameValue(i, c.channels == 2 ? 1 : 0), run.right[size_t(i)], c.tolerance) << i;
        }
        EXPECT_EQ(20000 * ONE, d->position);
    }
}

// ---- the sub-band reader ----

// The four kernels, back from their spectra.
std::vector<std::vector<float>> kernelsOf(engine::firFilterbank const& bank) {
    engine::fftF32Real fft(13);
    std::vector<std::vector<float>> kernels;
    for (unsigned b = 0; b < 4; ++b) {
        std::vector<float> k(8192);
        fft.FFTinvPerm(bank.kernelFFT()[b], k.data());
        kernels.push_back(k);
    }
    return kernels;
}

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

TEST(SubbandReader, TheFirstBlockAfterAResetStartsAt512BeforeZero) {
    auto d = make(2, 48000, true);
    auto const kernels = kernelsOf(d->getReader().getFilterbank());
    ScriptedReader reader;
    SubbandTimeStretchReader& r = d->getReader();
    r.fillBands(reader);
    // The block reached frame 7679: four reads of 2048.
    EXPECT_EQ((std::vector<int>{2048, 2048, 2048, 2048}), reader.requests);
    EXPECT_EQ(8192, r.getBufferedCount());
    // Band frame p = sum over j of kernel[j] x source(p + 512 - j), no source before 0.
    for (int64_t p : {int64_t(0), int64_t(1), int64_t(300), int64_t(7167)}) {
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
    failing.underruns = {0};
    d->reset();
    r.fillBands(failing);
    EXPECT_EQ(7168, r.getFilteredCount());
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(0.0f, r.bandRing(0, b)[100]);
    float full[16];
    failing.underruns = {failing.reads};
    r.readFrames(failing, false, 0, 20000, 16, 0, full);
    for (float v : full)
        EXPECT_EQ(0.0f, v);
    // Frames before 0 read as zeros.
    r.readFrames(failing, false, 0, -4, 8, 0, full);
    EXPECT_EQ(0.0f, full[3]);
    EXPECT_EQ(frameValue(0, 0), full[4]);
}

TEST(SubbandReader, NumpyFindsTheBandEdgesAtHalfTheSplitFrequencies) {
    engine::test::TemporaryDirectory dir;
    for (int rate : {44100, 96000}) {
        DREVANO d(2, rate, 48000, true, PT::OFF, false, GS::NORMAL);
        auto const kernels = kernelsOf(d.getReader().getFilterbank());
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
        EXPECT_EQ(0, engine::test::run(std::string(engine::test::debianPython()) + " '" + script + "' '" +
                                       dir.file("kernels.f32") + "' " + std::to_string(rate)))
            << rate;
    }
}

} // namespace
