// The complex worker: its Hilbert taps and imaginary ring, voice starts mirrored across the timeline, the
// phase alignment's rotator and the fade-time setting.
#include "src/main/model-cpp/engine_configuration/DrevanoEngineSettings.h"
#include "stretch/BackgroundProcessingTimeStretchEngine.h"
#include "stretch/ComplexTimeStretchWorker.h"
#include "stretch/TimeStretchWriter.h"
#include "stretch/test/StretchTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <typeinfo>

using namespace mvr::core;
using namespace stretchtest;

namespace {

constexpr engine::SampleTime HALF = QUARTER / 2;

std::vector<float> render(ComplexTimeStretchWorker& worker, TimeStretchReader& reader, unsigned frames,
                          engine::SampleTime rate, float pitch, std::vector<float>* right = nullptr) {
    std::vector<float> ring(2 * 8192, -9.0f);
    engine::IncQNInterpolator gain, level, pan;
    gain.set(1, 0);
    level.set(1, 0);
    std::vector<float> left;
    for (unsigned done = 0; done < frames;) {
        unsigned const n = std::min(1024u, frames - done);
        TimeStretchWriter writer(ring.data(), int(ring.size()), 0, 0, gain, level, pan);
        worker.process(reader, writer, n, rate, pitch, 0.0f, 0);
        for (unsigned i = 0; i < n; ++i) {
            left.push_back(ring[2 * i]);
            if (right)
                right->push_back(ring[2 * i + 1]);
        }
        done += n;
    }
    return left;
}

// Starts from the process-wide settings' defaults (a configuration test earlier in the same process
// may have published others) and restores them after a test that changes them.
struct Settings {
    Settings() {
        UHD_FADE_TIME.store(50);
        UHD_ENABLE_AMPLIFIER.store(true);
    }
    ~Settings() {
        UHD_FADE_TIME.store(50);
        UHD_ENABLE_AMPLIFIER.store(true);
    }
};

float sine(int64_t f, double hz) {
    return float(std::sin(2.0 * M_PI * hz * double(f) / 48000.0));
}

TEST(ComplexStretchWorker, HilbertTapsHaveTheirTellingValuesAndZeroEvenOffsets) {
    float const* taps = ComplexTimeStretchReader::coefficients();
    struct Tap {
        int index;
        double value, tolerance;
    } const tapCases[] = {{256, -0.6366178, 1e-7}, {258, 0.6366178, 1e-7},    {254, -0.2122006, 1e-7},
                          {260, 0.2122006, 1e-7},  {0, -0.0019411774, 1e-10}, {512, 0.0019651461, 1e-10}};
    for (Tap const& t : tapCases)
        EXPECT_NEAR(t.value, taps[t.index], t.tolerance) << t.index;
    for (int n = 1; n < 513; n += 2) // even offsets from the centre at 257
        EXPECT_EQ(0.0f, taps[n]) << n;
    // The taper falls smoothly: |tap| x m never rises away from the centre.
    for (int m = 3; m <= 255; m += 2)
        EXPECT_LE(std::abs(taps[257 + m]) * m, std::abs(taps[257 + m - 2]) * (m - 2) + 1e-7) << m;
}

TEST(ComplexStretchWorker, TheImaginaryRingIsTheHilbertTransformLaggingBy257Frames) {
    // The analytic signal of a sine has minus the cosine as its imaginary part, to within the ripple of a
    // 513-tap transformer whose outer taps are not tapered to 0 (about 2e-3 / sin(w)); the ring holds
    // exactly the FIR over the buffered frames, channel by channel and across the history's wrap.
    struct Case {
        double hz, ripple;
    } const cases[] = {{500.0, 2e-2}, {3000.0, 6e-3}, {12000.0, 3e-3}};
    float const* taps = ComplexTimeStretchReader::coefficients();
    for (Case const& c : cases) {
        ScriptedReader reader([&](int64_t f, int ch) { return sine(f, c.hz) * (ch == 0 ? 1.0f : -0.5f); });
        ComplexTimeStretchReader ring;
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(ring.fill(reader));
        double worstFir = 0, worstCos = 0;
        for (int64_t f = 0; f < 6144; ++f) {
            for (int ch = 0; ch < 2; ++ch) {
                double fir = 0;
                for (int k = 0; k < 513 && k <= f; ++k)
                    fir += double(taps[k]) * double(reader.value(f - k, ch));
                worstFir = std::max(worstFir, std::abs(fir - ring.imaginary(ch)[f]));
            }
            if (f >= 600) {
                double const expected = -std::cos(2.0 * M_PI * c.hz * double(f - 257) / 48000.0);
                worstCos = std::max(worstCos, std::abs(expected - ring.imaginary(0)[f]));
            }
        }
        EXPECT_LT(worstFir, 1e-5) << c.hz;
        EXPECT_LT(worstCos, c.ripple) << c.hz;
    }
}

TEST(ComplexStretchWorker, AStereoSourceGivesTheLeftChannelOnBothSides) {
    ScriptedReader reader; // the right channel differs by 0.25
    ComplexTimeStretchWorker worker(2, 48000, 48000, WarpGrainSizeEnum::NORMAL);
    std::vector<float> right;
    std::vector<float> left = render(worker, reader, 3000, HALF, 1.0f, &right);
    EXPECT_EQ(left, right);
    // Before the first voice change (640 frames of drift at normal grain) the output is the left channel.
    for (unsigned i : {0u, 300u, 1278u})
        EXPECT_NEAR(sincSample(i * QUARTER, 0), left[i], 1e-5) << i;
}

TEST(ComplexStretchWorker, EqualSpeedsNeverDriftSoNoSecondVoiceStarts) {
    ScriptedReader reader;
    ComplexTimeStretchWorker worker(2, 48000, 48000, WarpGrainSizeEnum::SMALL);
    std::vector<float> left = render(worker, reader, 5000, QUARTER, 1.0f);
    EXPECT_EQ(0, worker.getFadeCounter());
    EXPECT_EQ(0, worker.getOldPosition());
    EXPECT_EQ(std::complex<float>(1.0f, 0.0f), worker.getCurrentRotator());
    for (unsigned i : {0u, 2500u, 4999u})
        EXPECT_NEAR(sincSample(i * QUARTER, 0), left[i], 1e-5) << i;
}

TEST(ComplexStretchWorker, ANewVoiceMirrorsTheDriftAndNeverStartsBeforeTheSample) {
    Settings defaults;
    struct Case {
        engine::SampleTime rate;
        float pitch;
        unsigned frames;      // up to and including the frame that starts the voice
        int64_t currentFrame; // where the new voice starts
        int64_t oldFrame;
    } const cases[] = {
        // small grain, 480 frames: a = 2 against s = 0.5 drifts 1.5 per frame, the mirror lies before 0
        {HALF, 2.0f, 320, 0, 640},
        // a = 0.5 against s = 1: the voice falls behind, the mirror lies ahead of the timeline
        {QUARTER, 0.5f, 960, 1440, 480},
    };
    for (Case const& c : cases) {
        ScriptedReader reader;
        ComplexTimeStretchWorker worker(2, 48000, 48000, WarpGrainSizeEnum::SMALL);
        render(worker, reader, c.frames - 1, c.rate, c.pitch);
        EXPECT_EQ(0, worker.getFadeCounter());
        render(worker, reader, 1, c.rate, c.pitch);
        EXPECT_EQ(50, worker.getFadeCounter());
        EXPECT_EQ(c.currentFrame * QUARTER, worker.getCurrentPosition()) << c.frames;
        EXPECT_EQ(c.oldFrame * QUARTER, worker.getOldPosition()) << c.frames;
    }
}

TEST(ComplexStretchWorker, TheRotatorTurnsOnlyForSoundWithTheAlignmentOn) {
    Settings restore;
    struct Case {
        bool silent, amplifier, turns;
    } const cases[] = {{false, true, true}, {true, true, false}, {false, false, false}};
    for (Case const& c : cases) {
        UHD_ENABLE_AMPLIFIER.store(c.amplifier);
        ScriptedReader reader([&](int64_t f, int) { return c.silent ? 0.0f : sine(f, 441.0); });
        ComplexTimeStretchWorker worker(2, 48000, 48000, WarpGrainSizeEnum::SMALL);
        render(worker, reader, 960, QUARTER, 0.5f);
        ASSERT_EQ(50, worker.getFadeCounter());
        std::complex<float> const r = worker.getCurrentRotator();
        if (c.turns) {
            EXPECT_NEAR(1.0, std::abs(r), 1e-5);
            EXPECT_GT(std::abs(r - std::complex<float>(1.0f, 0.0f)), 1e-3);
            // The new voice continues the old one: at the middle of the fade both give the same sample.
            ScriptedReader again([&](int64_t f, int) { return sine(f, 441.0); });
            ComplexTimeStretchWorker probe(2, 48000, 48000, WarpGrainSizeEnum::SMALL);
            std::complex<float> const o = probe.analyticSample(again, worker.getOldPosition() + 25 * HALF);
            std::complex<float> const n = probe.analyticSample(again, worker.getCurrentPosition() + 25 * HALF);
            EXPECT_NEAR((worker.getOldRotator() * o).real(), (r * n).real(), 0.02);
        } else {
            EXPECT_EQ(std::complex<float>(1.0f, 0.0f), r) << c.silent;
        }
    }
}

TEST(ComplexStretchWorker, AFadeTimeOfOneCrossfadesInASingleFrameOfTheOldVoice) {
    Settings restore;
    UHD_FADE_TIME.store(1);
    ScriptedReader reader;
    ComplexTimeStretchWorker worker(2, 48000, 48000, WarpGrainSizeEnum::SMALL);
    UHD_ENABLE_AMPLIFIER.store(false);
    render(worker, reader, 960, QUARTER, 0.5f);
    ASSERT_EQ(1, worker.getFadeCounter());
    engine::SampleTime const old = worker.getOldPosition();
    std::vector<float> out = render(worker, reader, 2, QUARTER, 0.5f);
    EXPECT_EQ(0, worker.getFadeCounter());
    // The fade's only frame is all old voice, the next all new.
    EXPECT_NEAR(sincSample(old, 0), out[0], 1e-5);
    EXPECT_NEAR(sincSample(1440 * QUARTER + HALF, 0), out[1], 1e-5);
}

TEST(ComplexStretchWorker, TheWarpModeTableBuildsItForModeSevenWithTheGrainSizesDriftLimit) {
    struct Case {
        int32_t grain;
        int64_t frames;
    } const cases[] = {{0, 441}, {1, 588}, {2, 882}, {5, 0}};
    for (Case const& c : cases) {
        auto worker =
            BackgroundProcessingTimeStretchEngine::createWorker(7, 2, 44100, 48000, 0, 0, c.grain, 0, false, 128);
        auto* complex = dynamic_cast<ComplexTimeStretchWorker*>(worker.get());
        ASSERT_NE(nullptr, complex);
        EXPECT_EQ(c.frames * QUARTER, complex->getDriftLimit()) << c.grain;
    }
}

} // namespace
