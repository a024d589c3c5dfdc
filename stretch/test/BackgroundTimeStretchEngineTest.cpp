// The background stretch engine: playback one processing delay late, the block parameters it hands its
// tasks, the tail after a stop, worker reuse across restarts, the start position, silence without a
// worker, and late tasks on the real "Audio Task" pool.
#include "base/test/HangBound.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "stretch/BackgroundProcessingTimeStretchEngine.h"
#include "stretch/ElastiqueInstanceCache.h"
#include "stretch/InterpolatingTimeStrechWorker.h"
#include "stretch/NeutralRawTimeStrechWorker.h"
#include "stretch/test/StretchTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <typeinfo>

using namespace mvr::core;
using namespace stretchtest;
using base::core::SmartPtr;

namespace {

constexpr int64_t FILE_FRAMES = 200000;

// Waits (bounded only to end a hung test) until the condition holds; false if it never did.
bool eventually(std::function<bool()> const& condition) {
    return testsupport::eventually(condition, std::chrono::milliseconds(1));
}

class StretchEngineTest : public ::testing::Test {
protected:
    explicit StretchEngineTest(bool offline = true) : fixture(64, offline) {
        std::string const path = dir.file("source.wav");
        writeWave(path, FILE_FRAMES, 2, 48000);
        stream = std::make_unique<OpenedStream>(path);
        voice = new BackgroundProcessingTimeStretchEngine;
    }
    ~StretchEngineTest() override {
        voice->shutdown();
        voice = nullptr;
    }
    void start(WarpModeEnum mode, float stopSeconds = 4.0f, float fadeSeconds = 0.0f, bool reverse = false) {
        voice->setWarpMode(mode, WarpGrainSizeEnum(1));
        voice->start(stream->get(), reverse, false, 0, stopSeconds, fadeSeconds);
        voice->setOnsetSettings(nullptr, PreserveTransientsModeEnum(0), TransientRateEnum(0), false);
        voice->setGainExpression(1, 0);
        voice->setLevelExpression(1, 0);
        voice->setPanExpression(0, 0);
    }
    // One block of 64 frames; the next chunk's context afterwards.
    std::vector<float> block(bool* result = nullptr) {
        std::vector<float> out(128, 7.0f);
        bool const ok = voice->process(&clock.context, out.data(), 0, 64, false);
        if (result != nullptr)
            *result = ok;
        clock.next();
        return out;
    }
    static void expectFrames(std::vector<float> const& out, int64_t first) {
        for (int i = 0; i < 64; ++i) {
            ASSERT_EQ(frameValue(first + i, 0), out[size_t(2 * i)]) << i;
            ASSERT_EQ(frameValue(first + i, 1), out[size_t(2 * i + 1)]) << i;
        }
    }
    static void expectSilence(std::vector<float> const& out) {
        for (float v : out)
            ASSERT_EQ(0.0f, v);
    }

    EngineFixture fixture;
    engine::test::TemporaryDirectory dir;
    std::unique_ptr<OpenedStream> stream;
    SmartPtr<BackgroundProcessingTimeStretchEngine> voice;
    Clock clock;
};

TEST_F(StretchEngineTest, TheOutputComesOneProcessingDelayAfterItsBlock) {
    // Delay 0: this call's task has run inside the call.
    start(WarpModeEnum::RAW);
    expectFrames(block(), 0);
    expectFrames(block(), 64);
    // Delay 128 frames: two blocks of silence (the ring as made), then the start of the sample.
    voice->stop(&clock.context);
    voice->setAudioProcessingDelay(128);
    EXPECT_EQ(2, voice->getDelayChunks());
    start(WarpModeEnum::RAW);
    block();
    block();
    expectFrames(block(), 0);
    expectFrames(block(), 64);
    // Adding mixes onto what the buffer holds.
    std::vector<float> out(128, 1.0f);
    EXPECT_TRUE(voice->process(&clock.context, out.data(), 0, 64, true));
    EXPECT_EQ(1.0f + frameValue(128, 0), out[0]);
}

TEST_F(StretchEngineTest, OfflineWithoutADelayTheFramesRunOnPastTheRingAndALongerDelayStartsFromSilence) {
    start(WarpModeEnum::RAW);
    // 200 blocks: more than the ring's 8192 frames.
    for (int b = 0; b < 200; ++b)
        expectFrames(block(), 64 * b);
    // A longer delay while playing: as long as the delay, silence (no block heard twice, nothing older),
    // then the frames go on where they stopped.
    voice->setAudioProcessingDelay(128);
    expectSilence(block());
    expectSilence(block());
    for (int b = 200; b < 330; ++b)
        expectFrames(block(), 64 * b);
}

TEST_F(StretchEngineTest, TheDelayIsClampedToFitTheRingWithABlock) {
    struct Case {
        int frames, delay, chunks;
    };
    Case const cases[] = {{128, 128, 2}, {100, 100, 1}, {8192, 7168, 112}, {7169, 7168, 112}, {-5, 0, 0}};
    for (Case const& c : cases) {
        voice->setAudioProcessingDelay(c.frames);
        EXPECT_EQ(c.delay, voice->getAudioProcessingDelay()) << c.frames;
        EXPECT_EQ(c.chunks, voice->getDelayChunks()) << c.frames;
    }
}

TEST_F(StretchEngineTest, ARateWithinOneHundredThousandthOfOneIsExactlyOne) {
    // 1/64 quarter per frame at 48 kHz: a second per quarter note plays 750 source frames per output frame.
    struct Case {
        double secondsPerBeat;
        engine::SampleTime rate;
    };
    Case const cases[] = {
        {0.0, 0},
        {1.0 / 750.0, QUARTER},
        {(1.0 + 5e-6) / 750.0, QUARTER},
        {-(1.0 - 5e-6) / 750.0, QUARTER},
        {(1.0 + 2e-5) / 750.0, engine::SampleTime((1.0 + 2e-5) * TWO_POW_32)},
        {1.25 / 750.0, engine::SampleTime(1.25 * TWO_POW_32)},
    };
    for (Case const& c : cases) {
        start(WarpModeEnum::REPITCH);
        voice->setWarpMarker(0.0, c.secondsPerBeat);
        block();
        EXPECT_NEAR(double(c.rate), double(voice->getScheduledRate()), 2.0) << c.secondsPerBeat;
        EXPECT_EQ(voice->getScheduledRate(), voice->getReader().rate) << "handed to the reader";
        if (c.rate == QUARTER) {
            EXPECT_EQ(QUARTER, voice->getScheduledRate());
        }
    }
}

TEST_F(StretchEngineTest, TheTransposeReachesThePitchFactorAndCanBeTakenFromTheFormant) {
    struct Case {
        bool subtract;
        float transpose, formant;
        float expectedFormant;
    };
    Case const cases[] = {{true, 5.0f, 0.0f, -5.0f}, {false, 5.0f, 0.0f, 0.0f}, {true, -2.0f, 3.0f, 5.0f}};
    for (Case const& c : cases) {
        start(WarpModeEnum::REPITCH);
        voice->setSubtractTransposeFromFormant(c.subtract);
        voice->setTransposeExpression(c.transpose, 0.0f);
        voice->setFormantExpression(c.formant, 0.0f);
        block();
        EXPECT_EQ(c.expectedFormant, voice->getScheduledFormant());
        EXPECT_EQ(powf(2.0f, 0.083333336f * c.transpose) * 1.0f, voice->getScheduledPitchFactor());
    }
    // A start forgets transpose and formant.
    start(WarpModeEnum::REPITCH);
    EXPECT_EQ(0.0f, voice->getTranspose().get());
    EXPECT_EQ(0.0f, voice->getFormant().get());
}

TEST_F(StretchEngineTest, AfterAStopTheVoiceRunsOnForExactlyItsProcessingDelay) {
    for (int delay : {0, 100, 128}) {
        SCOPED_TRACE(delay);
        voice->setAudioProcessingDelay(delay);
        start(WarpModeEnum::RAW);
        block();
        voice->setGainExpression(1.0f, 2.0f);
        voice->stop(&clock.context);
        EXPECT_EQ(0.0f, voice->getGain().getIncPerQN()) << "a stop ends every ramp";
        int64_t frames = 0;
        while (voice->isStillProcessing() && frames < 10000) {
            block();
            frames += 64;
        }
        EXPECT_EQ((delay + 63) / 64 * 64, frames);
        EXPECT_EQ(0, voice->getTailFrames());
        EXPECT_EQ(nullptr, voice->getWorker()) << "the stop task let the worker go";
    }
}

TEST_F(StretchEngineTest, ARestartInTheSameModeOnlyResetsTheWorkerAndAStopLetsItGo) {
    start(WarpModeEnum::RAW, 1.0f);
    block();
    auto const* raw = dynamic_cast<NeutralRawTimeStrechWorker const*>(voice->getWorker());
    ASSERT_NE(nullptr, raw);
    EXPECT_EQ(48000, raw->getFade().end);
    // Restarted without a stop: the same worker keeps the stop it was built with, from the first frame.
    start(WarpModeEnum::RAW, 0.5f);
    expectFrames(block(), 0);
    raw = dynamic_cast<NeutralRawTimeStrechWorker const*>(voice->getWorker());
    ASSERT_NE(nullptr, raw);
    EXPECT_EQ(48000, raw->getFade().end);
    // Until the stop time changes.
    voice->setSampleStopTime(0.25f);
    block();
    EXPECT_EQ(12000, raw->getFade().end);
    // Another mode replaces the worker.
    start(WarpModeEnum::REPITCH);
    voice->setWarpMarker(0.0, 1.0 / 750.0);
    block();
    EXPECT_EQ(typeid(InterpolatingTimeStrechWorker), typeid(*voice->getWorker()));
    // After a stop the next start builds a new worker.
    voice->stop(&clock.context);
    block();
    EXPECT_EQ(nullptr, voice->getWorker());
    start(WarpModeEnum::RAW, 0.5f);
    block();
    raw = dynamic_cast<NeutralRawTimeStrechWorker const*>(voice->getWorker());
    ASSERT_NE(nullptr, raw);
    EXPECT_EQ(24000, raw->getFade().end);
}

TEST_F(StretchEngineTest, AWarpMarkerMovesTheStartOnlyBeforeTheFirstBlock) {
    start(WarpModeEnum::RAW);
    voice->setWarpMarker(0.5, 0.0);
    EXPECT_EQ(24000, voice->getStartPosition());
    expectFrames(block(), 24000);
    voice->setWarpMarker(2.0, 0.0);
    EXPECT_EQ(24000, voice->getStartPosition());
    expectFrames(block(), 24064);
    // Reversed: counted from the end.
    start(WarpModeEnum::RAW, 0.0f, 0.0f, true);
    voice->setWarpMarker(0.5, 0.0);
    EXPECT_EQ(FILE_FRAMES - 1 - 24000, voice->getStartPosition());
    // The stop of a reversed voice counts from the end as well.
    EXPECT_EQ(FILE_FRAMES, voice->getStopPosition());
}

TEST_F(StretchEngineTest, AModeWithoutAWorkerPlaysSilenceNotTheRingsOldAudio) {
    start(WarpModeEnum::RAW);
    // More than the ring's 8192 frames: every ring index held audio.
    for (int b = 0; b < 130; ++b)
        block();
    for (int mode : {9, 14, 99}) {
        voice->setWarpMode(WarpModeEnum(mode), WarpGrainSizeEnum(1));
        voice->start(stream->get(), false, false, 0, 4.0f, 0.0f);
        for (int b = 0; b < 130; ++b) {
            bool ok = false;
            expectSilence(block(&ok));
            ASSERT_TRUE(ok);
        }
        EXPECT_EQ(nullptr, voice->getWorker()) << mode;
    }
}

TEST_F(StretchEngineTest, TheAudioThreadTakesTasksFromItsListAndGetsThemBack) {
    size_t const all = voice->getFreeTaskCount();
    EXPECT_GT(all, 2 * (8192 / 64));
    start(WarpModeEnum::RAW);
    for (int b = 0; b < 3 * int(all); ++b)
        block();
    voice->stop(&clock.context);
    block();
    EXPECT_EQ(all, voice->getFreeTaskCount());
}

// Holds every consumer of the engine's "Audio Task" pool until it opens, so that no stretch task runs. The
// semaphores live until the last gate has left them, not only as long as the gate's scope.
class PoolGate {
public:
    explicit PoolGate(engine::Engine& e)
        : mCount(base::core::Thread::getNumHardwareThreads()), mState(std::make_shared<State>()) {
        for (int i = 0; i < mCount; ++i)
            e.addAudioTask(SmartPtr<base::core::DeadlineThreadPool::Task>(new Gate(mState)));
        for (int i = 0; i < mCount; ++i)
            mState->entered.wait();
    }
    ~PoolGate() { open(); }
    void open() {
        if (!mOpened)
            mState->open.release(mCount);
        mOpened = true;
    }

private:
    struct State {
        base::core::Semaphore entered{0};
        base::core::Semaphore open{0};
    };
    class Gate : public base::core::DeadlineThreadPool::Task {
    public:
        explicit Gate(std::shared_ptr<State> state) : Task(0, nullptr), mState(std::move(state)) {}
        void run() override {
            mState->entered.release(1);
            mState->open.wait();
        }

    private:
        std::shared_ptr<State> mState;
    };

    int mCount;
    bool mOpened = false;
    std::shared_ptr<State> mState;
};

// The same engine on the real "Audio Task" pool.
class StretchEnginePoolTest : public StretchEngineTest {
protected:
    StretchEnginePoolTest() : StretchEngineTest(false) {}
    // The tasks still queued hold the engine; they all end once it lets go of its last one.
    ~StretchEnginePoolTest() override {
        voice->shutdown();
        eventually([&] { return voice->getRefCount() == 1; });
    }
    // Plays blocks of 64 frames, each once its task has finished (two chunks later), waiting without a
    // std::function, which may allocate.
    void playFinished(int blocks) {
        for (int b = 0; b < blocks; ++b) {
            int64_t const deadline = int64_t(clock.context.getIteration()) + 2;
            ASSERT_TRUE(voice->process(&clock.context, played.data(), 0, 64, false));
            clock.next();
            for (auto const until = testsupport::hangDeadline();
                 voice->getCompletedDeadline() != deadline && std::chrono::steady_clock::now() < until;)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_EQ(deadline, voice->getCompletedDeadline());
        }
    }
    std::vector<float> played = std::vector<float>(128, 0.0f);
};

TEST_F(StretchEnginePoolTest, ALateTaskSilencesTheVoiceUntilTheNextStartStress) {
    settleReadUnderrunIndicator();
    voice->setAudioProcessingDelay(128);
    start(WarpModeEnum::RAW);
    for (int b = 0; b < 20; ++b) {
        int64_t const deadline = int64_t(clock.context.getIteration()) + 2;
        std::vector<float> out = block();
        if (b >= 2)
            expectFrames(out, int64_t(b - 2) * 64);
        ASSERT_TRUE(eventually([&] { return voice->getCompletedDeadline() == deadline; })) << b;
    }
    EXPECT_FALSE(engine::MediaManager::statisticsIsReadUnderrun());
    {
        // No task runs now: the block scheduled next is late when it is due two chunks later.
        PoolGate gate(fixture.engine);
        bool ok = false;
        expectFrames(block(&ok), 18 * 64);
        EXPECT_TRUE(ok);
        expectFrames(block(&ok), 19 * 64);
        EXPECT_TRUE(ok);
        std::vector<float> late = block(&ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(std::vector<float>(128, 7.0f), late) << "the buffer is left alone";
        EXPECT_TRUE(engine::MediaManager::statisticsIsReadUnderrun());
        EXPECT_TRUE(voice->isSilenced());
        EXPECT_EQ(0u, voice->getPendingDeadlineCount());
        // The ring is shared with the tasks, so it is read as they write it.
        for (uint32_t i = 0; i < BackgroundProcessingTimeStretchEngine::RING_SIZE; ++i)
            ASSERT_EQ(0.0f,
                      std::atomic_ref<float>(const_cast<float&>(voice->getRing()[i])).load(std::memory_order_relaxed))
                << i;
        EXPECT_TRUE(voice->isStillProcessing());
    }
    // The tasks still queued write silence; the voice plays out its tail in silence.
    while (voice->isStillProcessing())
        expectSilence(block());
    // The stop task clears the silence when it has let the worker and the stream go.
    ASSERT_TRUE(eventually([&] { return !voice->isSilenced(); }));
    // A new start plays again.
    start(WarpModeEnum::RAW);
    for (int b = 0; b < 4; ++b) {
        int64_t const deadline = int64_t(clock.context.getIteration()) + 2;
        bool ok = false;
        std::vector<float> out = block(&ok);
        EXPECT_TRUE(ok);
        if (b >= 2)
            expectFrames(out, int64_t(b - 2) * 64);
        ASSERT_TRUE(eventually([&] { return voice->getCompletedDeadline() == deadline; })) << b;
    }
}

// On the pool, a delay shorter than the block reads back part of the block scheduled in the same call,
// which no task has written yet (the ring there holds what played one ring length before): that block is
// late as it is made. The voice goes silent at once, without touching the buffer, and stays so until the
// next start. Before it, a ring length played with a delay of two blocks has left that old audio where the
// block is read.
TEST_F(StretchEnginePoolTest, ADelayShorterThanTheBlockIsLateAtOnceNotTheRingsOldAudioStress) {
    for (int delay : {0, 32}) {
        settleReadUnderrunIndicator();
        voice->setAudioProcessingDelay(128);
        start(WarpModeEnum::RAW);
        playFinished(int(BackgroundProcessingTimeStretchEngine::RING_FRAMES / 64) + 4);
        voice->stop(&clock.context);
        while (voice->isStillProcessing())
            block();
        // The worker is the tasks' own: it is read once none of them is left running.
        ASSERT_TRUE(eventually([&] { return voice->getTasksNotThrough() == 0; }));
        ASSERT_EQ(voice->getWorker(), nullptr);
        voice->setAudioProcessingDelay(delay);
        start(WarpModeEnum::RAW);
        EXPECT_FALSE(engine::MediaManager::statisticsIsReadUnderrun());
        PoolGate gate(fixture.engine);
        bool ok = true;
        std::vector<float> const late = block(&ok);
        EXPECT_FALSE(ok) << delay;
        EXPECT_EQ(std::vector<float>(128, 7.0f), late) << "delay " << delay << ": the buffer is left alone";
        EXPECT_TRUE(engine::MediaManager::statisticsIsReadUnderrun()) << delay;
        EXPECT_TRUE(voice->isSilenced()) << delay;
        // What is left of the delay plays out in silence.
        while (voice->isStillProcessing())
            expectSilence(block());
        gate.open();
        ASSERT_TRUE(eventually([&] { return voice->getTasksNotThrough() == 0; })) << delay;
        EXPECT_FALSE(voice->isSilenced()) << delay;
        EXPECT_EQ(voice->getWorker(), nullptr) << delay;
    }
}

TEST_F(StretchEnginePoolTest, SteadyPlaybackAllocatesNothingAnywhere) {
    voice->setAudioProcessingDelay(128);
    start(WarpModeEnum::RAW);
    playFinished(8); // the segment task has built the worker and primed the stream
    enginetest::startCountingAllocations();
    playFinished(50);
    voice->setGainExpression(0.5f, 0.25f);
    voice->setSampleStopTime(3.0f);
    playFinished(4);
    long const allocations = enginetest::stopCountingAllocations();
    EXPECT_EQ(0, allocations) << "the audio thread, the tasks, the worker, the reader and the writer";
}

// An élastique clip playing on the pool, its kit instance warm from the document's reservation: a pitch
// change and a formant change allocate nothing on the stretch tasks or the audio thread.
TEST_F(StretchEnginePoolTest, APitchOrFormantChangeOfAPlayingElastiqueClipAllocatesNothing) {
    ElastiqueInstanceCache cache;
    for (int kitMode = 0; kitMode < 4; ++kitMode) // one warm instance of each, as a reservation leaves them
        cache.free(cache.allocate(int(stream->get()->getNumChannels()), kitMode));
    voice->setAudioProcessingDelay(128);
    for (WarpModeEnum mode : {WarpModeEnum::ELASTIQUE_PRO, WarpModeEnum::ELASTIQUE, WarpModeEnum::ELASTIQUE_ECO,
                              WarpModeEnum::ELASTIQUE_SOLO}) {
        start(mode);
        voice->setWarpMarker(0.0, 0.8 * 64.0 / 48000.0); // a rate of 0.8
        playFinished(8);
        enginetest::startCountingAllocations();
        playFinished(10);
        voice->setTransposeExpression(7.0f, 0.0f);
        playFinished(10);
        voice->setFormantExpression(-5.0f, 0.0f);
        playFinished(10);
        voice->setTransposeExpression(-3.0f, 0.0f);
        voice->setFormantExpression(4.0f, 0.0f);
        playFinished(10);
        long const allocations = enginetest::stopCountingAllocations();
        EXPECT_EQ(0, allocations) << int(mode);
        voice->stop(&clock.context);
        while (voice->isStillProcessing())
            block();
        // Every task done, the stop task's return of the instance included, before the cache goes.
        voice->shutdown();
        ASSERT_TRUE(eventually([&] { return voice->getRefCount() == 1; }));
    }
}

TEST_F(StretchEnginePoolTest, NothingIsLateBeforeAnyTaskFinishedStress) {
    voice->setAudioProcessingDelay(64);
    start(WarpModeEnum::RAW);
    {
        PoolGate gate(fixture.engine);
        for (int b = 0; b < 6; ++b) {
            bool ok = false;
            block(&ok);
            EXPECT_TRUE(ok) << b;
        }
        EXPECT_EQ(0, voice->getCompletedDeadline());
        EXPECT_EQ(6u, voice->getPendingDeadlineCount());
    }
    ASSERT_TRUE(eventually([&] { return voice->getCompletedDeadline() == 6; }));
    voice->stop(&clock.context);
}

} // namespace
