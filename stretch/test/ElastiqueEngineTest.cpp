// The élastique stretch worker on the recording kit fake (what it passes to the kit, chunk by chunk), and
// the kit layer over Rubber Band on real sound: on time, formants heard, nothing allocated while it runs.
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "stretch/BackgroundProcessingTimeStretchEngine.h"
#include "stretch/ElastiqueInstanceCache.h"
#include "stretch/ElastiqueTimeStretchEngine.h"
#include "stretch/TimeStretchWriter.h"
#include "stretch/test/KitFake.h"
#include "stretch/test/StretchTestSupport.h"
#include "stretch/test/SweepClock.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <xmmintrin.h>

using namespace mvr::core;
using namespace stretchtest;

namespace {

using Calls = std::vector<std::string>;

struct Rig {
    Rig() { kit.log.quiet = false; }
    // Only the calls of one kind, in order.
    Calls only(std::string const& prefix) const {
        Calls out;
        for (std::string const& c : kit.log.calls)
            if (c.rfind(prefix, 0) == 0)
                out.push_back(c);
        return out;
    }
    void render(ElastiqueTimeStretchEngine& worker, unsigned frames, engine::SampleTime rate, float pitch,
                float formant = 0.0f) {
        engine::IncQNInterpolator gain, level, pan;
        gain.set(1, 0);
        level.set(1, 0);
        TimeStretchWriter writer(ring.data(), int(ring.size()), 0, 0, gain, level, pan);
        worker.process(reader, writer, frames, rate, pitch, formant, 0);
    }
    EngineFixture engine{64};
    kitfake::Installed kit;
    ElastiqueInstanceCache cache;
    ScriptedReader reader;
    std::vector<float> ring = std::vector<float>(2 * 4096, -9.0f);
};

TEST(ElastiqueStretchEngine, BorrowsAnInstanceOfItsKitModeResetsItAndReturnsIt) {
    struct Case {
        int32_t warpMode, kitMode;
    } const cases[] = {{10, 0}, {11, 1}, {12, 2}, {13, 3}};
    for (Case const& c : cases) {
        Rig rig;
        auto worker =
            BackgroundProcessingTimeStretchEngine::createWorker(c.warpMode, 2, 44100, 48000, 0, 0, 1, 0, false, 128);
        ASSERT_NE(nullptr, dynamic_cast<ElastiqueTimeStretchEngine*>(worker.get()));
        EXPECT_EQ((Calls{kitfake::format("CreateInstance(64,2,48000,%g,0.115000002)", c.kitMode),
                         "SetStereoInputMode(0)", "Reset()", "SetEnvelopeOrder(128)"}),
                  rig.kit.log.calls);
        worker.reset(); // nothing reaches the kit
        EXPECT_EQ(4u, rig.kit.log.calls.size());
        worker = nullptr;
        EXPECT_EQ(0, rig.kit.log.destroyed) << "back in the queue";
        ElastiqueInstance* again = rig.cache.allocate(2, c.kitMode);
        EXPECT_EQ(1, rig.kit.log.created);
        rig.cache.free(again);
    }
}

TEST(ElastiqueStretchEngine, FramesGoToTheKitInChunksOfAtMost512) {
    Rig rig;
    ElastiqueTimeStretchEngine worker(2, 48000, 48000, 1, 128);
    rig.render(worker, 1300, QUARTER, 1.0f);
    EXPECT_EQ((Calls{"GetFramesNeeded(512)", "GetFramesNeeded(512)", "GetFramesNeeded(276)"}),
              rig.only("GetFramesNeeded"));
    EXPECT_EQ((Calls{"ProcessData(256)", "ProcessData(256)", "ProcessData(138)"}), rig.only("ProcessData"));
    EXPECT_EQ(1300 * QUARTER, worker.getExpectedSourcePosition());
    EXPECT_EQ(256 + 256 + 138, rig.reader.position) << "the fake's m = n / 2 frames were read";
    // Stereo output: the fake's left 0.5, right 0.75.
    EXPECT_EQ(0.5f, rig.ring[0]);
    EXPECT_EQ(0.75f, rig.ring[2 * 1299 + 1]);
    rig.render(worker, 0, QUARTER, 1.0f);
    EXPECT_EQ(3u, rig.only("GetFramesNeeded").size()) << "no frames, no calls";
}

TEST(ElastiqueStretchEngine, StretchPitchAndEnvelopeAreClampedAsTheKitExpects) {
    struct Case {
        engine::SampleTime rate;
        float pitch, formant;
        Calls expected;
    } const cases[] = {
        {0, 1.0f, 0.0f, {"SetStretchPitchQFactor(6,1,0)", "SetHold(1,0)", "SetEnvelopeFactor(1)"}},
        {QUARTER, 8.0f, 30.0f, {"SetStretchPitchQFactor(1,4,0)", "SetEnvelopeFactor(0.25)"}},
        {QUARTER, 0.1f, -30.0f, {"SetStretchPitchQFactor(1,0.25,0)", "SetEnvelopeFactor(4)"}},
        {QUARTER * 2, 1.0f, 12.0f, {"SetStretchPitchQFactor(0.5,1,0)", "SetEnvelopeFactor(0.5)"}},
        // stretch 0.1 x pitch 1 is below 0.125: the pitch rises to 1.25
        {QUARTER * 10, 1.0f, 0.0f, {"SetStretchPitchQFactor(0.100000001,1.25,0)", "SetEnvelopeFactor(1)"}},
        // stretch 1/64: the pitch stops at 4, the stretch rises to 0.125 / 4
        {QUARTER * 64, 1.0f, 0.0f, {"SetStretchPitchQFactor(0.03125,4,0)", "SetEnvelopeFactor(1)"}},
    };
    for (Case const& c : cases) {
        Rig rig;
        ElastiqueTimeStretchEngine worker(1, 48000, 48000, 1, 128);
        rig.kit.log.calls.clear();
        rig.render(worker, 100, c.rate, c.pitch, c.formant);
        Calls settings;
        for (std::string const& s : rig.kit.log.calls)
            if (s.rfind("Set", 0) == 0)
                settings.push_back(s);
        EXPECT_EQ(c.expected, settings) << c.rate << " " << c.pitch;
    }
}

// A sample at another rate than the engine's is played at its own speed through the pitch factor, which
// carries the rate ratio: the envelope is read at that ratio too, so that its formants move with it.
TEST(ElastiqueStretchEngine, TheEnvelopeFactorCarriesTheSourceToEngineRateRatio) {
    struct Case {
        int sourceRate;
        float formant;
        char const* expected;
    } const cases[] = {
        {48000, 0.0f, "SetEnvelopeFactor(1)"},
        {48000, 12.0f, "SetEnvelopeFactor(0.5)"},
        {44100, 0.0f, "SetEnvelopeFactor(1.08843541)"},
        {44100, 12.0f, "SetEnvelopeFactor(0.544217706)"},
        {96000, 0.0f, "SetEnvelopeFactor(0.5)"},
        {96000, 30.0f, "SetEnvelopeFactor(0.125)"}, // the shift's clamp to 0.25 first
    };
    for (Case const& c : cases) {
        Rig rig;
        ElastiqueTimeStretchEngine worker(1, c.sourceRate, 48000, 1, 128);
        rig.kit.log.calls.clear();
        rig.render(worker, 100, QUARTER * c.sourceRate / 48000, float(c.sourceRate) / 48000.0f, c.formant);
        EXPECT_EQ(c.expected, rig.only("SetEnvelopeFactor").at(0)) << c.sourceRate << " " << c.formant;
    }
}

TEST(ElastiqueStretchEngine, TheStretchSteersTheKitBackToTheEnginesCount) {
    // After one chunk the engine expects 512 source frames consumed; the kit reports otherwise.
    struct Case {
        int timePos;
        char const* expected;
    } const cases[] = {
        {512, "SetStretchPitchQFactor(1,1,0)"},
        // 32768 frames ahead: a drift of one frame per output frame (2^47 >> 15 = 2^32), clamped to rate / 2
        {512 + 32768, "SetStretchPitchQFactor(2,1,0)"},
        {512 + 8192, "SetStretchPitchQFactor(1.33333337,1,0)"},
        {512 - 8192, "SetStretchPitchQFactor(0.800000012,1,0)"},
    };
    for (Case const& c : cases) {
        Rig rig;
        ElastiqueTimeStretchEngine worker(2, 48000, 48000, 1, 128);
        rig.render(worker, 512, QUARTER, 1.0f);
        rig.kit.log.timePos = c.timePos;
        rig.kit.log.calls.clear();
        rig.render(worker, 512, QUARTER, 1.0f);
        EXPECT_EQ(c.expected, rig.only("SetStretchPitchQFactor").at(0)) << c.timePos;
    }
}

TEST(ElastiqueStretchEngine, TheFloatingPointStateIsSetAroundTheKitAndRestored) {
    Rig rig;
    ElastiqueTimeStretchEngine worker(2, 48000, 48000, 1, 128);
    unsigned const before = _mm_getcsr();
    unsigned const odd = (before & ~0x9FC0u) | 0x6000u | 0x0080u; // round toward zero, one mask only
    _mm_setcsr(odd);
    rig.render(worker, 64, QUARTER, 1.0f);
    unsigned const after = _mm_getcsr();
    _mm_setcsr(before);
    EXPECT_EQ(odd, after);
    EXPECT_EQ((odd | 0x9FC0u) & ~0x6000u, rig.kit.log.mxcsrInside.load());
}

TEST(ElastiqueStretchEngine, AFailingChunkIsSilentAndTheNextPlaysAgain) {
    Rig rig;
    rig.kit.log.failProcessCall = 1;
    ElastiqueTimeStretchEngine worker(2, 48000, 48000, 1, 128);
    rig.render(worker, 1300, QUARTER, 1.0f);
    EXPECT_EQ(0.5f, rig.ring[2 * 511]);
    for (int i : {512, 700, 1023})
        EXPECT_EQ(0.0f, rig.ring[size_t(2 * i)]) << i;
    EXPECT_EQ(0.5f, rig.ring[2 * 1024]);
    EXPECT_EQ(0.75f, rig.ring[2 * 1299 + 1]);
    EXPECT_EQ(1300 * QUARTER, worker.getExpectedSourcePosition());
}

TEST(ElastiqueStretchEngine, WithoutAnInstanceTheWorkerRendersSilence) {
    EngineFixture engine(64);
    kitfake::Installed kit;
    kit.log.failCreate = true;
    ElastiqueInstanceCache cache;
    ScriptedReader reader;
    ElastiqueTimeStretchEngine worker(2, 48000, 48000, 1, 128);
    EXPECT_EQ(nullptr, worker.getKitInstance());
    std::vector<float> ring(2 * 2048, -9.0f);
    engine::IncQNInterpolator gain, level, pan;
    gain.set(1, 0);
    level.set(1, 0);
    TimeStretchWriter writer(ring.data(), int(ring.size()), 0, 0, gain, level, pan);
    worker.process(reader, writer, 700, QUARTER, 1.0f, 0.0f, 0);
    EXPECT_TRUE(std::all_of(ring.begin(), ring.begin() + 1400, [](float v) { return v == 0.0f; }));
    EXPECT_EQ(-9.0f, ring[1400]);
}

// ---- the kit layer over Rubber Band ----

struct Layer {
    explicit Layer(int channels = 2, int mode = 1) {
        EXPECT_EQ(0, CElastiqueProV3If::CreateInstance(kit, 512, channels, 48000.0f, mode, 0.115f));
    }
    ~Layer() { CElastiqueProV3If::DestroyInstance(kit); }
    // One chunk of n frames from a source function; returns the frames the kit took.
    int step(int n, std::function<float(int64_t)> const& source, float* left, float* right) {
        int const m = kit->GetFramesNeeded(n);
        for (int i = 0; i < m; ++i)
            in[0][size_t(i)] = in[1][size_t(i)] = source(fed + i);
        fed += m;
        float* inputs[2] = {in[0].data(), in[1].data()};
        float* outputs[2] = {left, right};
        EXPECT_EQ(0, kit->ProcessData(inputs, m, outputs));
        return m;
    }
    CElastiqueProV3If* kit = nullptr;
    std::vector<float> in[2] = {std::vector<float>(32768), std::vector<float>(32768)};
    int64_t fed = 0;
};

float sine440(int64_t f) {
    return 0.5f * float(std::sin(2.0 * M_PI * 440.0 * double(f) / 48000.0));
}

TEST(ElastiqueKitLayer, WritesExactlyTheRequestedFramesForEveryCount) {
    Layer layer;
    float pitch = 1.0f;
    layer.kit->SetStretchPitchQFactor(1.0f, pitch, false);
    for (int n : {0, 1, 7, 276, 511, 512, 300, 512}) {
        std::vector<float> left(600, -9.0f), right(600, -9.0f);
        layer.step(n, sine440, left.data(), right.data());
        for (int i = 0; i < n; ++i)
            ASSERT_NE(-9.0f, left[size_t(i)]) << n << " " << i;
        EXPECT_EQ(-9.0f, left[size_t(n)]) << n;
        EXPECT_EQ(-9.0f, right[size_t(n)]) << n;
    }
}

TEST(ElastiqueKitLayer, RejectsLayoutsAndModesItCannotServe) {
    struct Case {
        int channels, mode;
        float rate;
    } const cases[] = {{3, 1, 48000.0f}, {0, 1, 48000.0f}, {2, 4, 48000.0f}, {2, -1, 48000.0f}, {1, 0, 0.0f}};
    for (Case const& c : cases) {
        CElastiqueProV3If* kit = reinterpret_cast<CElastiqueProV3If*>(&kit);
        EXPECT_NE(0, CElastiqueProV3If::CreateInstance(kit, 512, c.channels, c.rate, c.mode, 0.115f));
        EXPECT_EQ(nullptr, kit);
    }
}

TEST(ElastiqueKitLayer, TheConsumedCountFollowsTheStretchAndHoldStopsTheInput) {
    Layer layer;
    float pitch = 1.0f;
    layer.kit->SetStretchPitchQFactor(1.25f, pitch, false);
    std::vector<float> left(512), right(512);
    double expected = 0;
    for (int chunk = 0; chunk < 48000 * 10 / 512; ++chunk) {
        layer.step(512, sine440, left.data(), right.data());
        expected += 512.0 / 1.25;
        ASSERT_LE(std::abs(double(layer.kit->GetCurrentTimePos()) - expected), 512.0) << chunk;
    }
    // Hold: no input until the next setting; what the stretcher holds plays out (and is counted), then
    // silence that counts nothing.
    layer.kit->SetHold(true, false);
    int const held = layer.kit->GetCurrentTimePos();
    for (int chunk = 0; chunk < 40; ++chunk)
        EXPECT_EQ(0, layer.step(512, sine440, left.data(), right.data()));
    int const drained = layer.kit->GetCurrentTimePos();
    EXPECT_GE(drained, held);
    EXPECT_EQ(0, layer.step(512, sine440, left.data(), right.data()));
    EXPECT_EQ(drained, layer.kit->GetCurrentTimePos());
    EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](float v) { return v == 0.0f; }));
    layer.kit->SetStretchPitchQFactor(1.25f, pitch, false);
    EXPECT_GT(layer.step(512, sine440, left.data(), right.data()), 0);
    layer.kit->Reset();
    EXPECT_EQ(0, layer.kit->GetCurrentTimePos());
}

TEST(ElastiqueKitLayer, APitchOfSevenSemitonesRaisesA440HzSineTo659Hz) {
    Layer layer(1, 0);
    float pitch = float(std::pow(2.0, 7.0 / 12.0));
    layer.kit->SetStretchPitchQFactor(1.0f, pitch, false);
    std::vector<float> out;
    std::vector<float> left(512), right(512);
    for (int chunk = 0; chunk < 100; ++chunk) {
        layer.step(512, sine440, left.data(), right.data());
        out.insert(out.end(), left.begin(), left.end());
    }
    // Upward zero crossings over the second half, with linear interpolation between frames.
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = out.size() / 2; i + 1 < out.size(); ++i)
        if (out[i] <= 0.0f && out[i + 1] > 0.0f) {
            double const at = double(i) + double(out[i]) / double(out[i] - out[i + 1]);
            if (first < 0)
                first = at;
            last = at;
            ++crossings;
        }
    ASSERT_GT(crossings, 10);
    double const hz = 48000.0 * (crossings - 1) / (last - first);
    EXPECT_NEAR(659.255, hz, 659.255 * 0.005);
}

// After creation nothing allocates: not the start (its pad and dropped delay), not processing, not a
// change of stretch, pitch, formant, envelope order or hold, in any mode, out to the engine's extremes.
TEST(ElastiqueKitLayer, NothingAllocatesAfterCreation) {
    for (int mode = 0; mode < 4; ++mode) {
        Layer layer(2, mode);
        std::vector<float> left(512), right(512);
        for (size_t i = 0; i < layer.in[0].size(); ++i)
            layer.in[0][i] = layer.in[1][i] = sine440(int64_t(i));
        struct Setting {
            float stretch, pitch, envelope;
            int order;
            bool hold;
        } const settings[] = {{1.0f, 1.0f, 1.0f, 128, false},   {0.3f, 1.5f, 1.0f, 128, false},
                              {3.0f, 0.7f, 0.5f, 128, false},   {2.0f, 2.0f, 2.0f, 0, false},
                              {6.0f, 1.0f, 1.0f, 128, true},    {0.125f, 4.0f, 0.25f, 128, false},
                              {40.0f, 0.25f, 4.0f, 128, false}, {1.25f, 1.0f, 1.0f, 128, false}};
        enginetest::startCountingAllocations();
        layer.kit->Reset();
        for (Setting const& s : settings) {
            for (int chunk = 0; chunk < 40; ++chunk) {
                float pitch = s.pitch;
                layer.kit->SetStretchPitchQFactor(s.stretch, pitch, false);
                if (s.hold)
                    layer.kit->SetHold(true, false);
                layer.kit->SetEnvelopeOrder(s.order);
                layer.kit->SetEnvelopeFactor(s.envelope);
                int const m = layer.kit->GetFramesNeeded(chunk % 2 == 0 ? 512 : 256);
                float* inputs[2] = {layer.in[0].data(), layer.in[1].data()};
                float* outputs[2] = {left.data(), right.data()};
                ASSERT_EQ(0, layer.kit->ProcessData(inputs, m, outputs));
            }
        }
        EXPECT_EQ(0, enginetest::stopCountingAllocations()) << mode;
    }
}

// A 440 Hz sine that turns into 660 Hz at 1 s of source, stretched by 2 from its first frame: every mode
// sounds from frame 0, puts out the ratio's frames with no gap, changes at 2.000 s of output, and counts
// the source frames it has put out.
TEST(ElastiqueKitLayer, EveryModeIsOnTimeFromItsFirstFrame) {
    auto const source = [](int64_t f) {
        double const t = double(f) / 48000.0;
        return 0.5f * float(std::sin(2.0 * M_PI * (t < 1.0 ? 440.0 * t : 440.0 + 660.0 * (t - 1.0))));
    };
    for (int mode = 0; mode < 4; ++mode) {
        Layer layer(1, mode);
        std::vector<float> out, left(512), right(512);
        while (out.size() < 3 * 48000) {
            float pitch = 1.0f;
            layer.kit->SetStretchPitchQFactor(2.0f, pitch, false);
            layer.step(512, source, left.data(), right.data());
            out.insert(out.end(), left.begin(), left.end());
        }
        EXPECT_EQ(int(out.size() / 2), layer.kit->GetCurrentTimePos()) << mode;
        EXPECT_GT(std::abs(out[24]), 0.02f) << "sounding within half a millisecond, mode " << mode;
        // No silent stretch of 2 ms after the start.
        for (size_t at = 0; at + 96 < out.size(); at += 96) {
            float loudest = 0.0f;
            for (size_t i = at; i < at + 96; ++i)
                loudest = std::max(loudest, std::abs(out[i]));
            ASSERT_GT(loudest, 0.1f) << mode << " " << at;
        }
        // Where 660 Hz first outweighs 440 Hz over a sliding 20 ms window.
        auto const weight = [&](size_t from, double hz) {
            double re = 0, im = 0;
            for (size_t i = 0; i < 960; ++i) {
                double const w = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / 960.0);
                re += w * out[from + i] * std::cos(2.0 * M_PI * hz * double(i) / 48000.0);
                im += w * out[from + i] * std::sin(2.0 * M_PI * hz * double(i) / 48000.0);
            }
            return re * re + im * im;
        };
        double change = -1;
        for (size_t from = 0; from + 960 < out.size(); from += 48)
            if (weight(from, 660.0) > weight(from, 440.0)) {
                change = double(from + 480) / 48000.0;
                break;
            }
        EXPECT_NEAR(2.0, change, 0.005) << mode;
    }
}

// A synthetic vowel, 150 Hz harmonics under one spectral peak at 1 kHz (a Gaussian of half an octave in
// log frequency), in the finest mode: its pitch and its spectral peak (the harmonics' power centroid in
// octaves, python3 and numpy measure) with and without a formant shift and a pitch factor.
TEST(ElastiqueKitLayer, AFormantShiftMovesTheVowelsPeakAndKeepsItsPitch) {
    engine::test::TemporaryDirectory dir;
    auto const vowel = [](int64_t f) {
        double const t = double(f) / 48000.0;
        double v = 0;
        for (int h = 1; h * 150 < 20000; ++h) {
            double const octaves = std::log2(150.0 * h / 1000.0);
            v += std::exp(-octaves * octaves / (2 * 0.5 * 0.5)) * std::sin(2.0 * M_PI * 150.0 * h * t);
        }
        return float(0.1 * v);
    };
    std::string const script = dir.file("vowel.py");
    std::ofstream(script)
        << "import numpy, sys\n"
           "rate = 48000.0\n"
           "x = numpy.fromfile(sys.argv[1], dtype=numpy.float32).astype(numpy.float64)[48000:]\n"
           "spectrum = numpy.abs(numpy.fft.rfft(x * numpy.hanning(x.size)))\n"
           "c = numpy.fft.irfft(numpy.abs(numpy.fft.rfft(x, 2 * x.size)) ** 2)[:x.size]\n"
           "lo, hi = int(rate / 500), int(rate / 80)\n"
           "# the shortest lag that matches nearly as well as the best (not a multiple of the period)\n"
           "lag = lo + numpy.nonzero(c[lo:hi] >= 0.9 * c[lo:hi].max())[0][0]\n"
           "while c[lag + 1] > c[lag]:\n"
           "    lag += 1\n"
           "y0, y1, y2 = c[lag - 1], c[lag], c[lag + 1]\n"
           "pitch = rate / (lag + 0.5 * (y0 - y2) / (y0 - 2 * y1 + y2))\n"
           "f = numpy.arange(1, int(8000 / pitch) + 1) * pitch\n"
           "bins = numpy.rint(f * x.size / rate).astype(int)\n"
           "power = numpy.array([spectrum[b - 3:b + 4].max() ** 2 for b in bins])\n"
           "keep = f >= 250\n"
           "peak = 2 ** (numpy.sum(power[keep] * numpy.log2(f[keep])) / numpy.sum(power[keep]))\n"
           "want_pitch, want_peak = float(sys.argv[2]), float(sys.argv[3])\n"
           "print(pitch, peak)\n"
           "ok = abs(pitch - want_pitch) <= 0.01 * want_pitch and abs(numpy.log2(peak / want_peak)) <= 1.0 / 3\n"
           "sys.exit(0 if ok else 1)\n";
    struct Case {
        float pitch, formantSemitones;
        int wantPitch, wantPeak;
    } const cases[] = {{1.0f, 12.0f, 150, 2000}, {1.0f, 0.0f, 150, 1000}, {2.0f, 0.0f, 300, 1000}};
    for (Case const& c : cases) {
        Layer layer(1, 0);
        layer.kit->SetEnvelopeOrder(128);
        std::vector<float> out, left(512), right(512);
        while (out.size() < 3 * 48000) {
            float pitch = c.pitch;
            layer.kit->SetStretchPitchQFactor(1.0f, pitch, false);
            layer.kit->SetEnvelopeFactor(std::pow(2.0f, -c.formantSemitones / 12.0f));
            layer.step(512, vowel, left.data(), right.data());
            out.insert(out.end(), left.begin(), left.end());
        }
        std::string const file = dir.file("out.f32");
        engine::test::writeRaw(file, out);
        EXPECT_EQ(0, engine::test::run(std::string(engine::test::debianPython()) + " '" + script + "' '" + file + "' " +
                                       std::to_string(c.wantPitch) + " " + std::to_string(c.wantPeak)))
            << c.pitch << " " << c.formantSemitones;
    }
}

// Marks at known source frames: a 1 kHz tone burst of 10 ms under a Hann window, centred on frame
// first + i x spacing. Where a stretcher puts a mark is the centre of its energy.
struct Marks {
    int64_t first, spacing;
    float operator()(int64_t f) const {
        int64_t const k = f < first - 240 ? -1 : (f - first + spacing / 2) / spacing;
        int64_t const p = f - (first + k * spacing) + 240;
        if (k < 0 || p < 0 || p >= 480)
            return 0.0f;
        double const w = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(p) / 480.0);
        return float(0.8 * w * std::sin(2.0 * M_PI * 1000.0 * double(p) / 48000.0));
    }
    // The energy centre of the mark heard near output frame `near`, looking `reach` frames either side.
    static double heardAt(std::vector<float> const& out, double near, double reach) {
        auto const from = size_t(std::max(0.0, near - reach));
        auto const to = size_t(std::min(double(out.size()), near + reach));
        double sum = 0, moment = 0;
        for (size_t i = from; i < to; ++i) {
            double const e = double(out[i]) * double(out[i]);
            sum += e;
            moment += e * double(i);
        }
        return sum > 0 ? moment / sum : -1.0;
    }
};

// The kit's reported position against the marks heard, chunk by chunk of 256 frames at the stretch the
// schedule gives for the share of the run done (0 ... 1): for every mark the output frame where the
// reported position passes its source frame, and where it is heard; the largest difference in frames.
double worstMarkOffset(int mode, std::function<float(double)> const& stretchAt, double seconds) {
    Marks const marks{100, 4801};
    Layer layer(1, mode);
    layer.kit->SetEnvelopeOrder(128);
    std::vector<float> out, left(512), right(512);
    std::vector<std::pair<double, double>> reported{{0.0, 0.0}}; // output frames handed out, position
    int const chunks = int(48000.0 * seconds / 256.0);
    for (int chunk = 0; chunk < chunks; ++chunk) {
        float pitch = 1.0f;
        layer.kit->SetStretchPitchQFactor(stretchAt(double(chunk) / chunks), pitch, false);
        layer.step(256, marks, left.data(), right.data());
        out.insert(out.end(), left.begin(), left.begin() + 256);
        reported.emplace_back(double(out.size()), double(layer.kit->GetCurrentTimePos()));
    }
    double worst = 0;
    int checked = 0;
    for (int64_t mark = marks.first; mark < int64_t(reported.back().second); mark += marks.spacing) {
        size_t k = 1;
        while (reported[k].second < double(mark))
            ++k;
        auto const [o0, p0] = reported[k - 1];
        auto const [o1, p1] = reported[k];
        double const expected = o0 + (o1 - o0) * (double(mark) - p0) / std::max(1.0, p1 - p0);
        double const outputPerSource = (o1 - o0) / std::max(1.0, p1 - p0);
        double const heard = Marks::heardAt(out, expected, std::min(3000.0, 0.4 * 4801.0 * outputPerSource));
        if (std::abs(heard - expected) > std::abs(worst))
            worst = heard - expected;
        ++checked;
    }
    EXPECT_GT(checked, 30) << mode;
    return worst;
}

// GetCurrentTimePos against the source frame heard, through steps and ramps of the stretch. Within a
// tenth of the source's speed the stretcher places a mark within a millisecond or so of where it belongs,
// and the reported position agrees to 1.5 ms. Over larger steps the
// stretcher itself puts the marks up to 8 ms early at a stretch of 2 even at a constant ratio from the first frame (the
// rubberband tool's offline stretch is 10 ms early there), and a little more while it is steered back after a step: the
// bounds are its own placement, where counting every frame at the ratio in force when it is handed out was 5 to 8 ms
// off for the small steps and 55 to 60 ms off after the large ones.
TEST(ElastiqueKitLayer, ThePositionIsTheSourceFrameHeardAcrossStepsAndRampsOfTheStretch) {
    struct Schedule {
        char const* name;
        std::function<float(double)> stretchAt;
        double bound;
    } const schedules[] = {
        {"small steps", [](double t) { return t < 0.25   ? 1.0f
                                              : t < 0.5  ? 1.1f
                                              : t < 0.75 ? 0.9f
                                                         : 1.0f; }, 72},
        {"small ramp", [](double t) { return float(1.0 + 0.1 * std::sin(2.0 * M_PI * 4.0 * t)); }, 72},
        {"large steps",
         [](double t) { return t < 0.2   ? 1.0f
                               : t < 0.4 ? 2.0f
                               : t < 0.6 ? 0.5f
                               : t < 0.8 ? 1.5f
                                         : 0.8f; }, 720},
        {"large ramp", [](double t) { return float(0.75 + 0.25 * std::sin(2.0 * M_PI * 4.0 * t)); }, 240},
    };
    for (int mode = 0; mode < 4; ++mode)
        for (Schedule const& s : schedules)
            EXPECT_LE(std::abs(worstMarkOffset(mode, s.stretchAt, 12.0)), s.bound) << s.name << ", mode " << mode;
}

// The stretch schedules of the position tests, by the share of the run done (0 ... 1).
float scheduledStretch(int schedule, double t) {
    switch (schedule) {
    case 0: // small steps
        return t < 0.25 ? 1.0f : t < 0.5 ? 1.1f : t < 0.75 ? 0.9f : 1.0f;
    case 1: // small ramp
        return float(1.0 + 0.1 * std::sin(2.0 * M_PI * 4.0 * t));
    case 2: // large steps
        return t < 0.2 ? 1.0f : t < 0.4 ? 2.0f : t < 0.6 ? 0.5f : t < 0.8 ? 1.5f : 0.8f;
    default: // large ramp
        return float(0.75 + 0.25 * std::sin(2.0 * M_PI * 4.0 * t));
    }
}

// The kit's reported position against the source frame heard, read by the sweep ruler: a source at
// `sourceRate` in a 48 kHz layer (stretched by 48000 / sourceRate more and shifted by sourceRate / 48000,
// its envelope read at 48000 / sourceRate too, as the engine plays it at its own speed), transposed by
// `transpose`. Without that envelope factor the stretcher would keep the envelope of a source at another
// rate where it lies before the rate shift, 48000 / sourceRate off where the engine has it for a source
// played at its own speed: on a pure sweep that shift of the envelope bends the frequency heard, which the
// ruler reads as time (with a 44.1 kHz source the frame heard then scattered by 5 ms from chunk to chunk
// at a stretch of 2, and near a stretcher ratio of 1 a band of the sweep was heard 4 to 10 ms ahead of
// the position for a second at a time). After every chunk of 256 frames,
// the source frame heard at the output frame reached against GetCurrentTimePos, in ms of output (positive:
// the position is ahead of what is heard). The stretcher's output wanders about the frame it carries from
// hop to hop by a few ms, and at times by 20 ms or more for some tens of ms (a clean tone of another
// moment of the source, around an exact ratio of 1, where it changes how it works, and after large
// steps): the figure is the median of 21 chunks (112 ms) about each one, the worst of the run.
double worstSweepOffset(int mode, double sourceRate, float transpose, int schedule, double seconds) {
    SweepClock clock;
    clock.rate = sourceRate;
    clock.period = int64_t(4 * sourceRate);
    double const rateRatio = 48000.0 / sourceRate;
    float const pitchFactor = float(double(transpose) / rateRatio);
    Layer layer(1, mode);
    layer.kit->SetEnvelopeOrder(128);
    std::vector<float> out, left(512), right(512);
    struct Point {
        double output, position, stretch;
    };
    std::vector<Point> points;
    int const chunks = int(48000.0 * seconds / 256.0);
    for (int chunk = 0; chunk < chunks; ++chunk) {
        float const stretch = float(double(scheduledStretch(schedule, double(chunk) / chunks)) * rateRatio);
        float pitch = pitchFactor;
        layer.kit->SetStretchPitchQFactor(stretch, pitch, false);
        layer.kit->SetEnvelopeFactor(float(rateRatio));
        layer.step(256, clock, left.data(), right.data());
        out.insert(out.end(), left.begin(), left.begin() + 256);
        points.push_back({double(out.size()), double(layer.kit->GetCurrentTimePos()), double(stretch)});
    }
    double const outputPerSourceHz = double(pitchFactor) * rateRatio;
    std::vector<double> offsets;
    for (Point const& p : points) {
        // Not the start, and not where the sweep jumps back within the stretcher's windows.
        if (p.position < 0.2 * sourceRate || clock.fromJump(p.position) < 0.15 * sourceRate)
            continue;
        double const hz =
            SweepClock::heardHz(out, p.output, clock.frequencyAt(p.position) * outputPerSourceHz, 48000.0);
        if (hz < 0)
            continue;
        double const heard = clock.frameOf(hz / outputPerSourceHz, p.position);
        offsets.push_back((p.position - heard) * p.stretch / 48.0);
    }
    EXPECT_GT(offsets.size(), size_t(chunks / 2)) << mode;
    double worst = 0;
    for (size_t i = 10; i + 10 < offsets.size(); ++i) {
        std::vector<double> near(offsets.begin() + long(i) - 10, offsets.begin() + long(i) + 11);
        std::nth_element(near.begin(), near.begin() + 10, near.end());
        if (std::abs(near[10]) > std::abs(worst))
            worst = near[10];
    }
    return worst;
}

// GetCurrentTimePos against the sweep heard, in ms of output. The bounds are what the layer reaches over
// Rubber Band, a fifth above what was measured where that is above 1 ms. The finest mode keeps within
// 0.6 ms through small steps and ramps at the engine's rate, with a 96 kHz or a 44.1 kHz source and
// transposed up, and within 1.2 ms through the large steps (with each source rate, and transposed up):
// there, at a steady stretch of 2, the position is a straight line and the frame heard wanders about it
// by a millisecond in a median of 112 ms. With the short window (the other three modes, one stretcher
// setup) the position is off the frame heard by an amount that grows with the distance of the ratio from
// 1, held (behind it by about 300 source frames at a stretch of 0.5, ahead by 110 at 2): 1.3 to 1.9 ms
// within a tenth of the source's speed, up to 5.8 ms through the large steps at the engine's rate and 7 to
// 11 ms with other source rates or transposed. Steering the output by where that is heard puts a change of
// tone 7 to 8 ms early (the stretcher brings changes forward at a stretch of 2), off the warp modes'
// timing, so it stays. Above a pitch of 1 the output is steered after each change of the ratio as below it
// (before, it was placed only): while it is steered the frame heard moves off the position by up to 2 ms
// more in the short window through the large steps with a 96 kHz source (6.7 to 8.7 ms), 0.25 ms through
// the small ramp transposed up (2.1 to 2.3 ms), and the finest mode transposed up through the large steps
// reaches 1.1 ms (0.8 ms before).
TEST(ElastiqueKitLayer, ThePositionIsTheSweepFrameHeardAcrossStepsRampsAndPitchFactors) {
    struct Case {
        int mode;
        double sourceRate;
        float transpose;
        int schedule;
        double bound; // ms
    } const cases[] = {
        {0, 48000, 1.0f, 0, 1.0}, {0, 48000, 1.0f, 1, 1.0},  {0, 48000, 1.0f, 2, 1.3}, {0, 48000, 1.0f, 3, 1.0},
        {1, 48000, 1.0f, 0, 1.7}, {1, 48000, 1.0f, 1, 1.8},  {1, 48000, 1.0f, 2, 7.0}, {1, 48000, 1.0f, 3, 3.8},
        {2, 48000, 1.0f, 2, 7.0}, {3, 48000, 1.0f, 2, 7.0},  {0, 96000, 1.0f, 1, 1.0}, {0, 96000, 1.0f, 2, 1.3},
        {1, 96000, 1.0f, 1, 1.8}, {1, 96000, 1.0f, 2, 10.4}, {0, 44100, 1.0f, 1, 1.0}, {0, 44100, 1.0f, 2, 1.4},
        {1, 44100, 1.0f, 1, 2.3}, {1, 44100, 1.0f, 2, 9.1},  {0, 48000, 1.5f, 1, 1.0}, {0, 48000, 1.5f, 2, 1.3},
        {1, 48000, 1.5f, 1, 2.8}, {1, 48000, 1.5f, 2, 13.5},
    };
    for (Case const& c : cases) {
        double const worst = worstSweepOffset(c.mode, c.sourceRate, c.transpose, c.schedule, 6.0);
        std::printf("mode %d, source at %.0f Hz, transposed by %.1f, schedule %d: %+.2f ms\n", c.mode, c.sourceRate,
                    double(c.transpose), c.schedule, worst);
        EXPECT_LE(std::abs(worst), c.bound) << "mode " << c.mode << ", source at " << c.sourceRate
                                            << " Hz, transposed by " << c.transpose << ", schedule " << c.schedule;
    }
}

// The dominant frequency of a sine-like signal from its upward zero crossings over the middle half.
double crossingFrequency(std::vector<float> const& v, double rate) {
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = v.size() / 4; i + 1 < 3 * v.size() / 4; ++i)
        if (v[i] <= 0.0f && v[i + 1] > 0.0f) {
            double const at = double(i) + double(v[i]) / double(v[i] - v[i + 1]);
            if (first < 0)
                first = at;
            last = at;
            ++crossings;
        }
    return crossings > 1 ? rate * (crossings - 1) / (last - first) : 0.0;
}

std::vector<float> readMono(std::string const& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    std::vector<float> frames;
    if (file == nullptr)
        return frames;
    std::vector<float> all(size_t(info.frames) * size_t(info.channels));
    sf_readf_float(file, all.data(), info.frames);
    sf_close(file);
    for (sf_count_t i = 0; i < info.frames; ++i)
        frames.push_back(all[size_t(i) * size_t(info.channels)]);
    return frames;
}

TEST(ElastiqueKitLayer, StretchesAndShiftsLikeSoundstretchAndRubberbandDo) {
    char pattern[] = "/tmp/kit-layer-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    std::string const dir = pattern;
    std::string const in = dir + "/in.wav";
    ASSERT_EQ(
        0, std::system(("sox -n -r 48000 -b 32 -e floating-point -c 1 '" + in + "' synth 3 sine 440 vol 0.5").c_str()));
    ASSERT_EQ(0, std::system(
                     ("soundstretch '" + in + "' '" + dir + "/st.wav' -tempo=-20 -pitch=+7 >/dev/null 2>&1").c_str()));
    ASSERT_EQ(0, std::system(("rubberband -t 1.25 -p 7 '" + in + "' '" + dir + "/rb.wav' >/dev/null 2>&1").c_str()));
    std::vector<float> const source = readMono(in);
    ASSERT_EQ(144000u, source.size());

    Layer layer(1, 1);
    float pitch = float(std::pow(2.0, 7.0 / 12.0));
    layer.kit->SetStretchPitchQFactor(1.25f, pitch, false);
    std::vector<float> ours;
    std::vector<float> left(512), right(512);
    auto const sample = [&](int64_t f) { return f < int64_t(source.size()) ? source[size_t(f)] : 0.0f; };
    while (layer.kit->GetCurrentTimePos() < int(source.size())) {
        layer.step(512, sample, left.data(), right.data());
        ours.insert(ours.end(), left.begin(), left.end());
    }
    for (char const* peer : {"/st.wav", "/rb.wav"}) {
        std::vector<float> const theirs = readMono(dir + peer);
        ASSERT_FALSE(theirs.empty()) << peer;
        EXPECT_NEAR(double(theirs.size()), double(ours.size()), 1024.0) << peer;
        double const f = crossingFrequency(theirs, 48000.0);
        EXPECT_NEAR(f, crossingFrequency(ours, 48000.0), f * 0.005) << peer;
    }
    std::filesystem::remove_all(dir);
}

} // namespace
