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

// One frame at a time through a worker whose rate may change on any frame: every frame is checked for
// continuity. Both voices advance by exactly d (a voice jumps only where a crossfade starts it afresh,
// at the weight 0), the timeline by s, and the weights move by no more than the steepest fade allows.
struct FrameByFrame {
    explicit FrameByFrame(OLATimeStretchWorker& w) : worker(w) {}

    void frame(engine::SampleTime s, float pitch = 1.0f) {
        engine::SampleTime const d = int64_t(double(pitch) * TWO_POW_32);
        engine::SampleTime const before[2] = {worker.getVoicePosition(0), worker.getVoicePosition(1)};
        engine::SampleTime const timeline = worker.getOutputPosition();
        out.run(worker, reader, s, pitch, 0.0f, 1);
        ++frames;
        ASSERT_EQ(timeline + s, worker.getOutputPosition()) << frames;
        bool const started = worker.getSegmentFrame() == 1;
        for (int v = 0; v < 2; ++v) {
            bool const fresh = started && (worker.getNewerVoice() == 1 ? v == 0 : v == 1);
            if (fresh) {
                ASSERT_EQ(0.0f, worker.getWeight(v)) << frames;
                ++crossfades;
            } else {
                ASSERT_EQ(before[v] + d, worker.getVoicePosition(v)) << "voice " << v << ", frame " << frames;
            }
        }
        if (frames > 1) {
            ASSERT_LE(std::fabs(worker.getWeight(0) - weightA), maxStep) << frames;
        }
        weightA = worker.getWeight(0);
    }
    // The distance of a voice from the timeline, in source frames.
    double offset(int voice) const {
        return double(worker.getVoicePosition(voice) - worker.getOutputPosition()) / TWO_POW_32;
    }

    OLATimeStretchWorker& worker;
    ScriptedReader reader;
    Rendering out{1};
    int frames = 0, crossfades = 0;
    float weightA = 0.0f;
    // The steepest fade: the shortest rest of a crossfade timed again.
    float maxStep = 1.0f / float(OLATimeStretchWorker::MIN_RETIMED - 1) + 1e-4f;
};

// A change of rate inside a crossfade moves neither voice: the fade goes on from its weight and ends where
// the fading-in voice now meets the timeline, at least 64 frames on, at most the longest crossfade. Where
// that voice moves away from the timeline the crossfade turns back to the voice that comes towards it;
// where neither meets it the nearer fades in over the new rate's crossfade length. Then the next crossfade
// starts a fresh voice with the new rate's length. Without that a crossfade planned for a small drift (up
// to 8000 frames) would hand over to a voice that plays the source of the old rate.
TEST(CyclicStretchWorker, ARateChangeInsideACrossfadeEndsItWhereTheFadingInVoiceMeetsTheTimeline) {
    struct Case {
        engine::SampleTime before; // the rate of the first 700 frames
        engine::SampleTime s;      // the rate from there on
        int32_t rest;              // frames of the crossfade after the change
        int32_t newer;             // the voice fading in after the change
        int32_t next;              // the length of the next crossfade
        double off;                // source frames between that voice and the timeline at the end of the rest
    } const cases[] = {
        // 8000 frames without drift, both voices on the timeline: the rest is the minimum.
        {QUARTER, HALF, 64, 1, 1467, 32.0},
        {QUARTER, QUARTER + HALF, 64, 1, 1467, 32.0},
        {QUARTER, QUARTER - QUARTER / 10, 64, 1, 7338, 6.4},
        // 1467 frames at a drift of a half: A, 383.5 frames behind the timeline, meets it at the new drift.
        {HALF, QUARTER / 4, 511, 1, 978, 0.25},         // after 383.5 / 0.75 frames
        {HALF, QUARTER - HALF / 2, 1534, 1, 2935, 0.0}, // after 383.5 / 0.25 frames
        // After 383.5 / 0.001 frames: the rest is no longer than the longest crossfade, A comes 8 frames nearer.
        {HALF, QUARTER - HALF / 500, 8000, 1, 8000, 375.5},
        // The timeline outruns the voices: A falls further behind, B (350 frames ahead) meets it.
        {HALF, QUARTER + HALF, 700, 0, 1467, 0.0},
        // No drift: neither ever meets it; B, the nearer, fades in over the new rate's 8000 frames.
        {HALF, QUARTER, 8000, 0, 8000, 350.0},
    };
    for (Case const& c : cases) {
        OLATimeStretchWorker worker(2, 48000, 48000, WarpGrainSizeEnum::NORMAL);
        FrameByFrame run(worker);
        for (int f = 0; f < 700; ++f)
            run.frame(c.before);
        ASSERT_EQ(1, worker.getNewerVoice());
        ASSERT_EQ(700, worker.getSegmentFrame());
        run.frame(c.s);
        EXPECT_EQ(700 + c.rest, worker.getSegmentLength()) << c.s;
        EXPECT_EQ(c.newer, worker.getNewerVoice()) << c.s;
        // The rest of the crossfade; its last frame gives the voice fading in the weight 1.
        while (worker.getSegmentFrame() < worker.getSegmentLength() && !HasFatalFailure())
            run.frame(c.s);
        int const voice = c.newer == 1 ? 0 : 1;
        EXPECT_NEAR(1.0f, worker.getWeight(voice), 1e-5f) << c.s;
        EXPECT_NEAR(c.off, std::fabs(run.offset(voice)), 1e-3) << c.s;
        // The next frame starts the next crossfade at the new rate's length, the other voice fading in.
        run.frame(c.s);
        EXPECT_EQ(1 - c.newer, worker.getNewerVoice()) << c.s;
        EXPECT_EQ(c.next, worker.getSegmentLength()) << c.s;
        ASSERT_FALSE(HasFatalFailure()) << c.s;
    }
}

// A tempo glide changes the rate on every frame: down from the sample's own speed to half of it, up to
// one and a half, and back, a second each. No voice ever jumps while it sounds, the weights glide, and
// the voices stay on the timeline: the voice that carries the most weight is never further from it than
// one period of the grain's note (734 frames at 48 kHz), and the mix of both, weighted, stays within half
// of that (crossfades planned only as they begin go 1120 and 667 frames off).
TEST(CyclicStretchWorker, ATempoGlideNeverMovesASoundingVoiceAndStaysOnTheTimeline) {
    OLATimeStretchWorker worker(2, 48000, 48000, WarpGrainSizeEnum::NORMAL);
    FrameByFrame run(worker);
    double const period = 65662242.0 / TWO_POW_32 * 48000.0;
    double worstHeavy = 0.0, worstMix = 0.0;
    auto const glide = [&](double from, double to, int frames) {
        for (int f = 0; f < frames && !::testing::Test::HasFatalFailure(); ++f) {
            double const s = from + (to - from) * double(f) / double(frames);
            run.frame(engine::SampleTime(s * TWO_POW_32));
            double const a = run.offset(0), b = run.offset(1);
            float const wa = worker.getWeight(0);
            worstHeavy = std::max(worstHeavy, std::fabs(wa >= 0.5f ? a : b));
            worstMix = std::max(worstMix, std::fabs(double(wa) * a + double(1.0f - wa) * b));
        }
    };
    glide(1.0, 0.5, 48000);
    glide(0.5, 1.5, 48000);
    glide(1.5, 1.0, 48000);
    glide(1.0, 1.0, 16000);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    std::printf("crossfades %d, heaviest voice at most %.1f frames off, the mix %.1f\n", run.crossfades, worstHeavy,
                worstMix);
    EXPECT_GT(run.crossfades, 30);
    EXPECT_LE(worstHeavy, period);
    EXPECT_LE(worstMix, period / 2);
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
