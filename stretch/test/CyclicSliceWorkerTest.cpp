// The cyclic (two alternating voices) and slice workers on scripted readers: crossfade lengths and voice
// starts, the slice machine's tails and handovers, and the warp-mode table's choice.
#include "stretch/BackgroundProcessingTimeStretchEngine.h"
#include "stretch/OLATimeStretchWorker.h"
#include "stretch/Slice2TimeStrechWorker.h"
#include "stretch/TimeStretchWriter.h"
#include "stretch/test/StretchTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <typeinfo>

using namespace mvr::core;
using namespace stretchtest;

namespace {

// A whole rendering into one long ring, so that a test can look at every frame.
struct Rendering {
    explicit Rendering(unsigned frames) : ring(2 * 65536, -9.0f), total(frames) {}

    void run(TimeStretchWorker& worker, TimeStretchReader& reader, engine::SampleTime rate, float pitch,
             float formant = 0.0f, unsigned block = 1024) {
        engine::IncQNInterpolator gain, level, pan;
        gain.set(1, 0);
        level.set(1, 0);
        for (unsigned done = 0; done < total; done += block) {
            TimeStretchWriter writer(ring.data(), int(ring.size()), int(2 * done), 0, gain, level, pan);
            worker.process(reader, writer, std::min(block, total - done), rate, pitch, formant, 0);
        }
    }
    float left(unsigned i) const { return ring[2 * i]; }
    float right(unsigned i) const { return ring[2 * i + 1]; }

    std::vector<float> ring;
    unsigned total;
};

// A scripted reader with transients at the given frames; it records each question.
struct TransientReader : ScriptedReader {
    struct Question {
        int64_t position, threshold;
        int offset;
    };
    explicit TransientReader(std::vector<int64_t> frames) : transients(std::move(frames)) {}
    int64_t getNextTransient(int64_t position, int64_t threshold, int offset) override {
        questions.push_back({position, threshold, offset});
        for (int64_t f : transients)
            if (f * QUARTER > threshold)
                return f * QUARTER;
        return INT64_MAX;
    }
    std::vector<int64_t> transients;
    std::vector<Question> questions;
};

constexpr engine::SampleTime HALF = QUARTER / 2;

TEST(CyclicStretchWorker, PeriodsAndCrossfadeLengthsFollowTheGrainSizeAndTheDrift) {
    struct Period {
        int32_t grainSize;
        int64_t period;
    } const periods[] = {{0, 16416188}, {1, 65662242}, {2, 262689131}, {3, 19522578}, {-1, 19522578}};
    for (Period const& p : periods)
        EXPECT_EQ(p.period, OLATimeStretchWorker::cyclePeriod(p.grainSize)) << p.grainSize;

    struct Length {
        float w;
        engine::SampleTime d, s;
        int32_t frames;
    } const lengths[] = {
        {1.0f, QUARTER, HALF, 1467},        // 15.3 ms of 48 kHz over a drift of one half
        {1.0f, HALF, QUARTER, 1467},        // the drift's sign does not matter
        {0.5f, QUARTER, HALF, 733},         // the formant shift scales the period
        {1.0f, QUARTER, QUARTER, 8000},     // no drift: an infinite quotient
        {1.0f, QUARTER, QUARTER + 1, 8000}, // a tiny drift
        {1.0f, QUARTER, 1000 * QUARTER, 8}, // a huge drift
        {1e-12f, QUARTER, HALF, 8},         // a vanishing period
    };
    OLATimeStretchWorker worker(2, 48000, 48000, WarpGrainSizeEnum::NORMAL);
    for (Length const& l : lengths)
        EXPECT_EQ(l.frames, worker.segmentLengthFor(l.w, l.d, l.s)) << l.w << " " << l.d << " " << l.s;
}

TEST(CyclicStretchWorker, EqualSpeedsGiveFullLengthCrossfadesStartingAtTheTimelineAndTheSourceUnchanged) {
    ScriptedReader reader;
    OLATimeStretchWorker worker(2, 48000, 48000, WarpGrainSizeEnum::SMALL);
    Rendering first(1);
    first.run(worker, reader, QUARTER, 1.0f);
    // The first frame starts a crossfade with the new voice in A.
    EXPECT_EQ(1, worker.getNewerVoice());
    EXPECT_EQ(8000, worker.getSegmentLength());
    EXPECT_EQ(1, worker.getSegmentFrame());

    Rendering out(8500);
    worker.reset();
    ScriptedReader restarted; // the engine starts its reader again with the worker
    out.run(worker, restarted, QUARTER, 1.0f);
    // The crossfade counters survived the reset; the second crossfade began at frame 7999 of this run
    // with voice B placed on the timeline.
    EXPECT_EQ(0, worker.getNewerVoice());
    EXPECT_EQ(8000, worker.getSegmentLength());
    EXPECT_EQ(8500 - 7999, worker.getSegmentFrame());
    EXPECT_EQ(worker.getOutputPosition(), worker.getVoicePosition(1));
    EXPECT_EQ(worker.getVoicePosition(0), worker.getVoicePosition(1));
    for (unsigned i : {0u, 1u, 4000u, 7999u, 8499u}) {
        EXPECT_NEAR(sincSample(i * QUARTER, 0), out.left(i), 1e-5) << i;
        EXPECT_NEAR(sincSample(i * QUARTER, 1), out.right(i), 1e-5) << i;
    }
}

TEST(CyclicStretchWorker, TheNewVoiceStartsWhereItMeetsTheTimelineAtTheEndOfItsFade) {
    ScriptedReader reader;
    OLATimeStretchWorker worker(2, 48000, 48000, WarpGrainSizeEnum::NORMAL);
    Rendering out(1467 + 1);
    out.run(worker, reader, HALF, 1.0f);
    // Second crossfade, voice B: output position + length x (s - d).
    engine::SampleTime const timeline = 1467 * HALF;
    EXPECT_EQ(timeline + 1467 * (HALF - QUARTER) + QUARTER, worker.getVoicePosition(1));
    EXPECT_EQ(timeline + 1 * HALF, worker.getOutputPosition());
    // Halfway through the first crossfade A (weight r) and B (read from 0 on) mix linearly.
    unsigned const k = 700;
    float const r = float(k) / 1466.0f;
    engine::SampleTime const a = -1467 * HALF + k * QUARTER;
    double const expected = r * (a < 0 ? 0.0 : sincSample(a, 0)) + (1 - r) * sincSample(k * QUARTER, 0);
    EXPECT_NEAR(expected, out.left(k), 1e-4);
}

// Halfway through a crossfade planned with no drift (8000 frames, voice A fading in from the timeline),
// the rate changes: the rest of the crossfade lasts at most the new rate's crossfade length, the weight
// goes on from where it was to 1, and A moves to where it meets the timeline at the new end. Without
// that A would reach the end of the long crossfade far from the timeline, on the source of the old rate.
TEST(CyclicStretchWorker, ARateChangeInsideACrossfadePlansItsRestWithTheNewRate) {
    struct Case {
        engine::SampleTime s;
        int32_t rest, next;
    } const cases[] = {
        {HALF, 1467, 1467},                   // slower: 1467 frames over a drift of one half, not the 4000 left
        {QUARTER + HALF, 1467, 1467},         // faster by the same drift
        {QUARTER - QUARTER / 10, 4000, 7338}, // a drift of a tenth: 7338 frames, so the 4000 left stay
    };
    for (Case const& c : cases) {
        ScriptedReader reader;
        OLATimeStretchWorker worker(2, 48000, 48000, WarpGrainSizeEnum::NORMAL);
        Rendering steady(4000);
        steady.run(worker, reader, QUARTER, 1.0f);
        ASSERT_EQ(8000, worker.getSegmentLength());
        ASSERT_EQ(4000, worker.getSegmentFrame());
        ASSERT_EQ(1, worker.getNewerVoice());
        float const fade = worker.getFade();
        engine::SampleTime const timeline = worker.getOutputPosition();

        Rendering changed(1);
        changed.run(worker, reader, c.s, 1.0f);
        EXPECT_EQ(4000 + c.rest, worker.getSegmentLength()) << c.s;
        EXPECT_EQ(timeline + c.s, worker.getOutputPosition()) << c.s;
        EXPECT_EQ(timeline + c.rest * (c.s - QUARTER) + QUARTER, worker.getVoicePosition(0)) << c.s;
        // The fading-out voice goes on where it was.
        EXPECT_EQ(timeline + QUARTER, worker.getVoicePosition(1)) << c.s;
        EXPECT_NEAR(fade + (1.0f - fade) / float(c.rest - 1), worker.getFade(), 1e-6f) << c.s;

        // The last frame of the crossfade has the weight 1; after it A is on the timeline.
        Rendering rest(unsigned(c.rest) - 2);
        rest.run(worker, reader, c.s, 1.0f);
        EXPECT_EQ(4000 + c.rest - 1, worker.getSegmentFrame()) << c.s;
        EXPECT_NEAR(1.0f, worker.getFade(), 1e-5f) << c.s;
        Rendering last(1);
        last.run(worker, reader, c.s, 1.0f);
        EXPECT_EQ(worker.getSegmentLength(), worker.getSegmentFrame()) << c.s;
        EXPECT_EQ(worker.getOutputPosition(), worker.getVoicePosition(0)) << c.s;
        // The next frame starts the next crossfade at the new rate's length, B fading in.
        Rendering next(1);
        next.run(worker, reader, c.s, 1.0f);
        EXPECT_EQ(0, worker.getNewerVoice()) << c.s;
        EXPECT_EQ(c.next, worker.getSegmentLength()) << c.s;
        EXPECT_EQ(worker.getOutputPosition() + (c.next - 1) * (c.s - QUARTER), worker.getVoicePosition(1)) << c.s;
    }
}

TEST(SliceStretchWorker, FadeLengthsAreTenAndFiveMillisecondsOfEngineFrames) {
    struct Case {
        int32_t rate, p, q;
    } const cases[] = {{48000, 480, 240}, {44100, 441, 220}, {96000, 960, 480}};
    for (Case const& c : cases) {
        Slice2TimeStrechWorker worker(2, 44100, c.rate, WarpGrainSizeEnum::NORMAL);
        EXPECT_EQ(c.p, worker.fadeInFrames());
        EXPECT_EQ(c.q, worker.tailFadeFrames());
    }
}

TEST(SliceStretchWorker, WithoutTransientsTheSamplePlaysAsOneSliceAtItsOwnSpeed) {
    for (float a : {1.0f, 0.5f}) {
        TransientReader reader({100}); // within the first 2 P frames: not a slice
        Slice2TimeStrechWorker worker(2, 48000, 48000, WarpGrainSizeEnum::NORMAL);
        Rendering out(3000);
        out.run(worker, reader, HALF, a);
        ASSERT_FALSE(reader.questions.empty());
        EXPECT_EQ(0, reader.questions[0].position);
        EXPECT_EQ(960 * QUARTER, reader.questions[0].threshold);
        EXPECT_EQ(1u, reader.questions.size());
        engine::SampleTime const d = engine::SampleTime(double(a) * TWO_POW_32);
        for (unsigned i : {0u, 500u, 2999u}) {
            EXPECT_NEAR(sincSample(i * d, 0), out.left(i), 1e-5) << a << " " << i;
            EXPECT_NEAR(sincSample(i * d, 1), out.right(i), 1e-5) << a << " " << i;
        }
    }
}

// A slice from 0 to the transient at 10000 at half the timeline speed: A reaches the slice end (9520)
// near output frame 9520, the next slice fades in from output frame 19520.
TEST(SliceStretchWorker, ASliceShorterThanItsTimeFillsTheGapWithItsTailUnlessTheGrainIsSmall) {
    struct Case {
        WarpGrainSizeEnum grain;
        int64_t loopStart; // frames
        bool tailHeard;
    } const cases[] = {
        {WarpGrainSizeEnum::NORMAL, 10000 - 1440 - 480 - 240, true},             // 30 ms before the slice end
        {WarpGrainSizeEnum::LARGE, 10000 - (10000 - 480) / 2 - 480 - 240, true}, // half the slice
        {WarpGrainSizeEnum(7), 9520 - 240, true},
        {WarpGrainSizeEnum::SMALL, 0, false},
    };
    for (Case const& c : cases) {
        TransientReader reader({10000});
        Slice2TimeStrechWorker worker(2, 48000, 48000, c.grain);
        Rendering out(19000);
        out.run(worker, reader, HALF, 1.0f);
        EXPECT_TRUE(worker.isSliceEndReached());
        EXPECT_EQ(9520 * QUARTER, worker.getSliceEnd());
        EXPECT_EQ(!c.tailHeard, worker.hasNoTail());
        if (c.tailHeard) {
            EXPECT_EQ(c.loopStart * QUARTER, worker.getLoopStart()) << int(c.grain);
        }
        // The gap after the slice end: the tail sounds, or silence after A's 5 ms fade.
        unsigned heard = 0;
        for (unsigned i = 9520 + 300; i < 19000; ++i)
            heard += out.left(i) != 0.0f;
        if (c.tailHeard)
            EXPECT_GT(heard, 9000u) << int(c.grain);
        else
            EXPECT_EQ(0u, heard);
        // The tail never reads past the slice end; A only during its 5 ms fade-out there.
        EXPECT_LE(worker.getPositionA(), (9520 + 241) * QUARTER);
        EXPECT_LE(worker.getPositionB(), 9520 * QUARTER);
    }
}

TEST(SliceStretchWorker, ATimelineThatOutrunsTheSliceHandsOverBeforeTheTailAndClearsTheSliceEnd) {
    TransientReader reader({10000, 40000});
    Slice2TimeStrechWorker worker(2, 48000, 48000, WarpGrainSizeEnum::NORMAL);
    // s = 2, a = 1: the next slice starts once the timeline is P x s before 10000, at output frame 4520,
    // when A has only reached 4520.
    Rendering early(4520);
    early.run(worker, reader, 2 * QUARTER, 1.0f);
    EXPECT_TRUE(worker.isNextSliceActive());
    EXPECT_FALSE(worker.isSliceEndReached());
    ASSERT_EQ(2u, reader.questions.size());
    EXPECT_EQ(4520 * 2 * QUARTER, reader.questions[1].position);
    EXPECT_EQ(10000 * QUARTER, reader.questions[1].threshold);
    EXPECT_EQ(4519 - 4 * 1024, reader.questions[1].offset);
    EXPECT_EQ(40000 * QUARTER, worker.getNextTransient());

    Rendering handover(480);
    handover.run(worker, reader, 2 * QUARTER, 1.0f);
    // C faded in over P frames and became A at the transient.
    EXPECT_FALSE(worker.isNextSliceActive());
    EXPECT_FALSE(worker.isSliceEndReached());
    EXPECT_FALSE(worker.isTailActive());
    EXPECT_EQ(1.0f, worker.getGainA());
    EXPECT_EQ(10000 * QUARTER, worker.getPositionA());
}

TEST(SliceStretchWorker, AResetAsksForTheFirstTransientAgainAndStartsWithoutATail) {
    TransientReader reader({5000});
    Slice2TimeStrechWorker worker(2, 48000, 48000, WarpGrainSizeEnum::NORMAL);
    Rendering out(8000);
    out.run(worker, reader, HALF, 1.0f);
    EXPECT_TRUE(worker.isTailActive() || worker.isSliceEndReached());
    size_t const asked = reader.questions.size();
    worker.reset();
    EXPECT_FALSE(worker.isSliceEndReached());
    EXPECT_FALSE(worker.isTailActive());
    EXPECT_EQ(1.0f, worker.getGainA());
    Rendering again(16);
    again.run(worker, reader, HALF, 1.0f);
    ASSERT_EQ(asked + 1, reader.questions.size());
    EXPECT_EQ(0, reader.questions.back().position);
    EXPECT_EQ(960 * QUARTER, reader.questions.back().threshold);
}

TEST(CyclicSliceWorkers, TheWarpModeTableBuildsThemForModesFiveSixAndEight) {
    struct Case {
        int32_t mode;
        bool slice;
    } const cases[] = {{6, false}, {8, false}, {5, true}};
    for (Case const& c : cases) {
        auto worker =
            BackgroundProcessingTimeStretchEngine::createWorker(c.mode, 2, 44100, 48000, 0, 0, 1, 0, false, 128);
        ASSERT_NE(nullptr, worker) << c.mode;
        if (c.slice)
            EXPECT_EQ(typeid(Slice2TimeStrechWorker), typeid(*worker));
        else
            EXPECT_EQ(typeid(OLATimeStretchWorker), typeid(*worker));
        EXPECT_EQ(44100, worker->getSourceRate());
        EXPECT_EQ(48000, worker->getEngineRate());
    }
}

} // namespace
