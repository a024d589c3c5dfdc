// The élastique stretch worker on the recording kit fake (what it passes to the kit, chunk by chunk), and
// the kit layer over SoundTouch on real sound.
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "stretch/BackgroundProcessingTimeStretchEngine.h"
#include "stretch/ElastiqueInstanceCache.h"
#include "stretch/ElastiqueTimeStretchEngine.h"
#include "stretch/TimeStretchWriter.h"
#include "stretch/test/KitFake.h"
#include "stretch/test/StretchTestSupport.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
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
    EXPECT_EQ((odd | 0x9FC0u) & ~0x6000u, rig.kit.log.mxcsrInside);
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

// ---- the kit layer over SoundTouch ----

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
    // Hold: no input until the next setting; the pipeline drains to silence.
    layer.kit->SetHold(true, false);
    int const held = layer.kit->GetCurrentTimePos();
    for (int chunk = 0; chunk < 40; ++chunk)
        EXPECT_EQ(0, layer.step(512, sine440, left.data(), right.data()));
    EXPECT_EQ(held, layer.kit->GetCurrentTimePos());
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

TEST(ElastiqueKitLayer, ProcessDataAllocatesNothingAfterCreation) {
    Layer layer;
    float pitch = 1.5f;
    std::vector<float> left(512), right(512);
    for (float stretch : {1.0f, 0.3f, 3.0f}) {
        layer.kit->SetStretchPitchQFactor(stretch, pitch, false);
        for (int chunk = 0; chunk < 50; ++chunk) {
            int const m = layer.kit->GetFramesNeeded(512);
            float* inputs[2] = {layer.in[0].data(), layer.in[1].data()};
            float* outputs[2] = {left.data(), right.data()};
            enginetest::startCountingAllocations();
            int const result = layer.kit->ProcessData(inputs, m, outputs);
            long const allocations = enginetest::stopCountingAllocations();
            ASSERT_EQ(0, result);
            ASSERT_EQ(0, allocations) << stretch << " " << chunk;
        }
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
    while (layer.fed < int64_t(source.size())) {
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
