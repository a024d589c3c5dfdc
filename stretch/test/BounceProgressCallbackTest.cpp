// What the bounce's progress callback answers the engine block by block, driven by hand-made block
// contexts: the frames of the block that holds the end beat, the progress published on calls 1, 33, 65
// and never outside [0, 1], the stop when every output failed, when the application cancels and when the
// beat time stands still.
#include "stretch/BounceProgressCallback.h"
#include "stretch/test/RenderTestSupport.h"

#include "src/main/cpp/core/Context.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace rendertest;
using mvr::core::BounceProgressCallback;
using mvr::core::RenderingTask;

constexpr engine::BeatTime QUARTER = engine::BeatTime(1) << 32;
constexpr unsigned LEN = 64;

// Reads the blocks from a context the test fills: LEN frames, one beat per LEN frames.
class HandDrivenCallback : public BounceProgressCallback {
public:
    explicit HandDrivenCallback(RenderingTask* task) : BounceProgressCallback(nullptr, nullptr, task) {
        mContext.setSampleRate(48000.0);
        mContext.setLen(LEN);
        mContext.setBeatTimeArray(mBeatTimes, mBeatTimes, mBeatTimes);
        mContext.setBeatTimeTicks(nullptr, 0);
    }
    // The next block starts at `first` and moves `step` per frame.
    int block(engine::BeatTime first, engine::BeatTime step = QUARTER / LEN) {
        for (unsigned i = 0; i < LEN; ++i)
            mBeatTimes[i] = first + engine::BeatTime(i) * step;
        return updateProgress();
    }

protected:
    engine::Context const* getBlockContext() const override { return &mContext; }

private:
    engine::Context mContext;
    engine::BeatTime mBeatTimes[LEN] = {};
};

SmartPtr<RenderingTask> taskFor(double start, double end, int outputs) {
    TaskSpec values;
    values.startBeat = start;
    values.endBeat = end;
    auto task = addTask(nullptr, values, 100);
    for (int i = 0; i < outputs; ++i)
        addSubTask(task.get(), {"/nonexistent/out.wav"}, nullptr, 101 + i);
    return task;
}

TEST(BounceProgressCallbackTest, TheBlockHoldingTheEndReturnsTheFramesBeforeItAndTheNextReturnsNone) {
    auto task = taskFor(0.0, 1.5, 1);
    HandDrivenCallback callback(task.get());
    EXPECT_EQ(callback.block(0), int(LEN));
    // Beats 1 to 2 - 1/64: the end (1.5) is frame 32.
    EXPECT_EQ(callback.block(QUARTER), 32);
    EXPECT_EQ(callback.block(2 * QUARTER), 0);
}

TEST(BounceProgressCallbackTest, ProgressIsPublishedOnCalls1And33And65OnlyAndNeverOutsideTheRange) {
    SharedProgressRecord record;
    struct Case {
        char const* name;
        double start;
        engine::BeatTime blockStart;
        std::vector<int> writtenOnCalls;
    };
    Case const cases[] = {
        {"inside the range", 0.0, 0, {1, 33, 65}},
        // The blocks lie before the start beat: the quotient is negative and never written.
        {"before the range", 1000.0, 0, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto task = taskFor(c.start, 10000.0, 1);
        record.attach(task.get());
        HandDrivenCallback callback(task.get());
        std::vector<int> written;
        for (int call = 1; call <= 70; ++call) {
            record.setProgress(-1.0);
            ASSERT_EQ(callback.block(c.blockStart + call * QUARTER), int(LEN));
            if (record.progress() != -1.0) {
                written.push_back(call);
                EXPECT_GE(record.progress(), 0.0);
                EXPECT_LE(record.progress(), 1.0);
            }
        }
        EXPECT_EQ(written, c.writtenOnCalls);
    }
}

TEST(BounceProgressCallbackTest, TheRenderStopsWhenEveryOutputFailedOrTheApplicationCancels) {
    SharedProgressRecord record;
    {
        auto task = taskFor(0.0, 100.0, 2);
        HandDrivenCallback callback(task.get());
        EXPECT_EQ(callback.block(0), int(LEN));
        static_cast<mvr::core::AudioRenderingSubTask*>(task->getSubTaskAt(0))->onError(String("one"));
        EXPECT_EQ(callback.block(QUARTER), int(LEN)) << "one output of two failed";
        // A second failure of the same output counts once.
        static_cast<mvr::core::AudioRenderingSubTask*>(task->getSubTaskAt(0))->onError(String("again"));
        EXPECT_EQ(callback.block(2 * QUARTER), int(LEN));
        static_cast<mvr::core::AudioRenderingSubTask*>(task->getSubTaskAt(1))->onError(String("two"));
        EXPECT_EQ(callback.getErrorCount(), 2);
        EXPECT_EQ(callback.block(3 * QUARTER), -1);
    }
    {
        auto task = taskFor(0.0, 100.0, 1);
        record.attach(task.get());
        record.setCancel(0);
        HandDrivenCallback callback(task.get());
        EXPECT_EQ(callback.block(0), int(LEN));
        record.setCancel(1);
        EXPECT_EQ(callback.block(QUARTER), -1);
        EXPECT_FALSE(callback.hasStalled());
    }
}

TEST(BounceProgressCallbackTest, ABeatTimeThatStandsStillStopsTheRenderAfterTheStallLimit) {
    auto task = taskFor(0.0, 4.0, 1);
    HandDrivenCallback callback(task.get());
    int64_t frames = 0;
    int answer = 0;
    int64_t const limit = BounceProgressCallback::STALLED_FRAMES_LIMIT;
    while ((answer = callback.block(QUARTER, 0)) == int(LEN) && frames < 10 * limit)
        frames += LEN;
    EXPECT_EQ(answer, -1);
    EXPECT_TRUE(callback.hasStalled());
    EXPECT_LE(frames, BounceProgressCallback::STALLED_FRAMES_LIMIT);
    EXPECT_GE(frames, BounceProgressCallback::STALLED_FRAMES_LIMIT - int64_t(LEN));
}

TEST(BounceProgressCallbackTest, TheCallbackIsGivenToEveryOutputForTheRenderOnly) {
    auto task = taskFor(0.0, 4.0, 2);
    auto* first = static_cast<mvr::core::AudioRenderingSubTask*>(task->getSubTaskAt(0));
    {
        HandDrivenCallback callback(task.get());
        EXPECT_EQ(first->getBounceProgressCallback(), &callback);
        EXPECT_EQ(callback.getSubTaskCount(), 2);
    }
    EXPECT_EQ(first->getBounceProgressCallback(), nullptr);
}

} // namespace
