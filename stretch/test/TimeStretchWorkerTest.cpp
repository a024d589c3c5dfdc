// The raw, neutral raw and repitch workers on a scripted reader: stepping and oversampling, the end
// fade and its moves, underruns, and the engine's choice between the raw workers.
#include "stretch/BackgroundProcessingTimeStretchEngine.h"
#include "stretch/InterpolatingTimeStrechWorker.h"
#include "stretch/NeutralRawTimeStrechWorker.h"
#include "stretch/RawTimeStrechWorker.h"
#include "stretch/TimeStretchWriter.h"
#include "stretch/test/StretchTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <typeinfo>

using namespace mvr::core;
using namespace stretchtest;

namespace {

// The output of one worker call into a ring of its own.
struct Output {
    explicit Output(unsigned frames) : ring(2 * 4096, -9.0f), count(frames) {}
    TimeStretchWriter writer() {
        engine::IncQNInterpolator gain, level, pan;
        gain.set(1, 0);
        level.set(1, 0);
        return TimeStretchWriter(ring.data(), int(ring.size()), 0, 0, gain, level, pan);
    }
    float left(unsigned i) const { return ring[2 * i]; }
    float right(unsigned i) const { return ring[2 * i + 1]; }

    std::vector<float> ring;
    unsigned count;
};

void render(TimeStretchWorker& worker, ScriptedReader& reader, Output& out, engine::SampleTime rate, float pitch) {
    TimeStretchWriter writer = out.writer();
    worker.process(reader, writer, out.count, rate, pitch, 0.0f, 0);
}

TEST(InterpolatingStretchWorker, StepsAboveOnePointTwoOversampleChosenAgainAfterAReset) {
    struct Case {
        engine::SampleTime step;
        bool oversampled;
    };
    Case const cases[] = {{5153960754LL, false}, {5153960755LL, true}, {QUARTER / 2, false}, {2 * QUARTER, true}};
    for (Case const& c : cases) {
        ScriptedReader reader;
        InterpolatingTimeStrechWorker repitch(2, 48000, 48000, true);
        Output out(64);
        render(repitch, reader, out, c.step, 1.0f);
        EXPECT_EQ(c.oversampled, repitch.isOversampled()) << c.step;
        // Oversampled, a frame takes two half steps (each shifted right by one).
        EXPECT_EQ(64 * (c.oversampled ? 2 * (c.step >> 1) : c.step), repitch.getPosition());
        // After a reset the first frame is read at position 0 and the choice is made again.
        repitch.reset();
        EXPECT_EQ(0, repitch.getPosition());
        render(repitch, reader, out, QUARTER, 1.0f);
        EXPECT_FALSE(repitch.isOversampled());
    }
}

TEST(InterpolatingStretchWorker, ARepitchAtUnitRateReproducesTheSourceAndTheRawWorkerFollowsThePitch) {
    ScriptedReader reader;
    InterpolatingTimeStrechWorker repitch(2, 48000, 48000, true);
    Output out(256);
    render(repitch, reader, out, QUARTER, 3.0f); // the pitch factor plays no part here
    for (unsigned i : {0u, 1u, 100u, 255u}) {
        EXPECT_NEAR(sincSample(i * QUARTER, 0), out.left(i), 1e-5) << i;
        EXPECT_NEAR(sincSample(i * QUARTER, 1), out.right(i), 1e-5) << i;
    }
    // The raw worker steps by the pitch factor: 0.5 reads every frame twice (on whole frames every other).
    ScriptedReader rawReader;
    RawTimeStrechWorker raw(2, 44100, 48000, 100000, 0);
    Output slow(256);
    render(raw, rawReader, slow, QUARTER * 7, 0.5f);
    EXPECT_EQ(128 * QUARTER, raw.getPosition());
    EXPECT_NEAR(sincSample(10 * QUARTER, 0), slow.left(20), 1e-5);
    EXPECT_NEAR(sincSample(10 * QUARTER + QUARTER / 2, 1), slow.right(21), 1e-5);
}

TEST(RawStretchWorkers, TheEndFadeFallsLinearlyAndSilencesAfterTheStopFrame) {
    struct Case {
        int64_t stop, fade;
    };
    Case const cases[] = {{100, 10}, {100, 0}, {0, 0}, {40, 60}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.stop * 1000 + c.fade);
        RawStopFade const fade(c.stop, c.fade);
        EXPECT_EQ(c.fade > 0 ? 1.0f / float(c.fade) : 1.0f, fade.scale);
        ScriptedReader neutralReader, rawReader;
        NeutralRawTimeStrechWorker neutral(2, 48000, 48000, c.stop, c.fade);
        RawTimeStrechWorker raw(2, 44100, 48000, c.stop, c.fade);
        Output a(160), b(160);
        render(neutral, neutralReader, a, 0, 1.0f);
        render(raw, rawReader, b, 0, 1.0f);
        for (unsigned i = 0; i < 160; ++i) {
            int64_t const f = int64_t(i);
            float const g = f > c.stop            ? 0.0f
                            : f > c.stop - c.fade ? 1.0f - float(f - (c.stop - c.fade)) * fade.scale
                                                  : 1.0f;
            EXPECT_EQ(frameValue(f, 0) * g, a.left(i)) << i;
            EXPECT_EQ(frameValue(f, 1) * g, a.right(i)) << i;
            // The resampling raw worker at a pitch factor of one interpolates at whole frames.
            EXPECT_NEAR(sincSample(f * QUARTER, 0) * g, b.left(i), 1e-5) << i;
            EXPECT_NEAR(sincSample(f * QUARTER, 1) * g, b.right(i), 1e-5) << i;
        }
        // Past the fade's end every later call is silent.
        Output later(64);
        render(neutral, neutralReader, later, 0, 1.0f);
        for (unsigned i = 0; i < 64; ++i)
            EXPECT_EQ(0.0f, later.left(i));
    }
}

TEST(RawStretchWorkers, AStopMovesTheFadeOnlyBeforeItBeganAndNeverBeforeTheCurrentFrame) {
    struct Case {
        int64_t played; // frames rendered before the move
        int64_t newStop;
        int64_t start, end; // the fade afterwards
    };
    Case const cases[] = {
        {0, 500, 490, 500},  // moved, keeping its length of 10
        {64, 50, 64, 74},    // never before the current frame
        {128, 500, 90, 100}, // the fade began at 90: nothing changes
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.newStop);
        ScriptedReader reader, rawReader;
        NeutralRawTimeStrechWorker neutral(2, 48000, 48000, 100, 10);
        RawTimeStrechWorker raw(2, 44100, 48000, 100, 10);
        for (int64_t done = 0; done < c.played; done += 64) {
            Output out(64);
            render(neutral, reader, out, 0, 1.0f);
            render(raw, rawReader, out, 0, 1.0f);
        }
        neutral.setStopPosition(c.newStop);
        raw.setStopPosition(c.newStop);
        EXPECT_EQ(c.start, neutral.getFade().start);
        EXPECT_EQ(c.end, neutral.getFade().end);
        EXPECT_EQ(c.start, raw.getFade().start);
        EXPECT_EQ(c.end, raw.getFade().end);
    }
}

TEST(RawStretchWorkers, TheNeutralWorkerIgnoresTransposeAndAnUnderrunSilencesOneCall) {
    ScriptedReader reader;
    NeutralRawTimeStrechWorker neutral(2, 48000, 48000, 100000, 0);
    Output first(64);
    render(neutral, reader, first, 3 * QUARTER, 1.7f);
    EXPECT_EQ(frameValue(0, 0), first.left(0));
    EXPECT_EQ(frameValue(63, 0), first.left(63));
    // The next read underruns: this call (frames 64 ...) is silent, the position still moves.
    reader.underruns = {1};
    Output missing(64);
    render(neutral, reader, missing, QUARTER, 1.0f);
    EXPECT_EQ(0.0f, missing.left(0));
    EXPECT_EQ(0.0f, missing.right(63));
    Output next(64);
    render(neutral, reader, next, QUARTER, 1.0f);
    EXPECT_EQ(frameValue(128, 0), next.left(0));
    EXPECT_EQ(frameValue(191, 1), next.right(63));
    EXPECT_EQ(192, neutral.getPosition());
    // Each call reads the frames it plays, no more.
    EXPECT_EQ((std::vector<int>{64, 64, 64}), reader.requests);
}

TEST(RawStretchWorkers, TheEngineTakesTheNeutralWorkerOnlyForEqualRates) {
    auto neutral = BackgroundProcessingTimeStretchEngine::createWorker(0, 2, 48000, 48000, 1000, 10, 1, 0, false, 128);
    auto raw = BackgroundProcessingTimeStretchEngine::createWorker(0, 2, 44100, 48000, 1000, 10, 1, 0, false, 128);
    auto repitch = BackgroundProcessingTimeStretchEngine::createWorker(2, 2, 48000, 48000, 0, 0, 1, 0, false, 128);
    ASSERT_NE(nullptr, neutral);
    ASSERT_NE(nullptr, raw);
    ASSERT_NE(nullptr, repitch);
    EXPECT_EQ(typeid(NeutralRawTimeStrechWorker), typeid(*neutral));
    EXPECT_EQ(typeid(RawTimeStrechWorker), typeid(*raw));
    EXPECT_EQ(typeid(InterpolatingTimeStrechWorker), typeid(*repitch));
    // The stop frame and the fade length pass through single precision.
    auto far = BackgroundProcessingTimeStretchEngine::createWorker(0, 2, 48000, 48000, 16777217, 3, 1, 0, false, 128);
    EXPECT_EQ(16777216, static_cast<NeutralRawTimeStrechWorker&>(*far).getFade().end);
    for (int mode : {9, 14, -1})
        EXPECT_EQ(nullptr,
                  BackgroundProcessingTimeStretchEngine::createWorker(mode, 2, 48000, 48000, 0, 0, 1, 0, false, 128));
}

} // namespace
