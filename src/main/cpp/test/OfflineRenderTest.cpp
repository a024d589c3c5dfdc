#include "src/main/cpp/test/EngineLoopSupport.h"

#include "base/core/Exception.h"
#include "src/main/cpp/core/OfflineRenderingTask.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

using namespace engine;
using engine::test::LoopEngine;
using engine::test::RecordingRoot;
using engine::test::TestDevice;

namespace {

constexpr unsigned BLOCK = 256;
constexpr unsigned ROLL_BLOCKS = 65536 / BLOCK;

// Frames of a range, then -1; records when the engine called it relative to the rendered blocks.
class RangeCallback : public Engine::RenderFinishedCallback {
public:
    RangeCallback(int range, RecordingRoot* root) : mRemaining(range), mRoot(root) {}
    int updateProgress() override {
        ++progressCalls;
        if (mRemaining <= 0)
            return -1;
        int const n = mRemaining < int(BLOCK) ? mRemaining : int(BLOCK);
        mRemaining -= n;
        return n;
    }
    void prepareRendering() override { preparedAt = int(mRoot->chunks.size()); }
    void beforeRendering() override { beforeAt = int(mRoot->chunks.size()); }
    void afterRendering() override { afterAt = int(mRoot->chunks.size()); }

    int preparedAt = -1, beforeAt = -1, afterAt = -1, progressCalls = 0;

private:
    int mRemaining;
    RecordingRoot* mRoot;
};

// Collects the left channel of what it is given; can fail on a chosen write.
class CollectingTask : public OfflineRenderingTask {
public:
    CollectingTask(AudioOutport* source, int latency) : mSource(source), mLatency(latency) {}
    AudioOutport* getOfflineRenderingAudioSource() override { return mSource; }
    int getOfflineRenderingAudioSourceLatency() override { return mLatency; }
    void startOfflineRendering(SampleDescription const& d, bool isFirst) override {
        if (failStart)
            throw base::core::IOException(base::core::String("cannot create"));
        description = d;
        started = true;
        first = isFirst;
    }
    void writeOfflineRenderedInterleavedSamples(float* samples, unsigned int frames) override {
        if (++writes == failOnWrite)
            throw base::core::IOException(base::core::String("disk full"));
        if (failOnWrite == -writes)
            throw std::runtime_error("not an engine exception");
        for (unsigned i = 0; i < frames; ++i) {
            left.push_back(samples[2 * i]);
            right.push_back(samples[2 * i + 1]);
        }
    }
    void finishedOfflineRendering(bool isLast) override {
        ++finishes;
        last = isLast;
    }

    SampleDescription description;
    std::vector<float> left, right;
    bool started = false, first = false, last = false, failStart = false;
    int finishes = 0, writes = 0, failOnWrite = 0;

private:
    AudioOutport* mSource;
    int mLatency;
};

// An engine whose graph writes each frame's position since the engine started (L) and its negative (R).
struct OfflineFixture : ::testing::Test {
    OfflineFixture() : device(new TestDevice(48000, BLOCK)), engine(device.get()), source(BLOCK, 2) {
        engine.init();
        root = new RecordingRoot;
        root->onChunk = [this](Context const* c) {
            AudioBuffer* b = source.getBuffer();
            float* p = b->data();
            float const first = float(c->getSampleTimeSinceEngineStart());
            for (unsigned i = 0; i < c->getLen(); ++i) {
                p[2 * i] = first + float(i) + constant;
                p[2 * i + 1] = -(first + float(i));
            }
            b->afterWrite(false);
        };
        engine.setRootNode(root);
        engine.start();
    }

    base::core::SmartPtr<TestDevice> device;
    LoopEngine engine;
    AudioOutport source;
    RecordingRoot* root;
    float constant = 0;
};

TEST_F(OfflineFixture, EveryFileHoldsExactlyTheRangeAfterItsSourcesLatency) {
    CollectingTask late(&source, 100), prompt(&source, 0);
    RangeCallback range(1000, root);
    engine.renderToFilesOffline({&late, &prompt}, &range, SampleDescription::BIT_DEPTH_FLOAT, false);

    float const loopStart = float(ROLL_BLOCKS * BLOCK); // the pre-roll rendered before the loop
    ASSERT_EQ(late.left.size(), 1000u);
    ASSERT_EQ(prompt.left.size(), 1000u);
    for (size_t i = 0; i < 1000; ++i) {
        ASSERT_EQ(late.left[i], loopStart + 100 + float(i)) << i;
        ASSERT_EQ(late.right[i], -(loopStart + 100 + float(i))) << i;
        ASSERT_EQ(prompt.left[i], loopStart + float(i)) << i;
    }
    EXPECT_EQ(engine.getState(), Engine::Halted);
    EXPECT_TRUE(late.first);
    EXPECT_FALSE(prompt.first);
    EXPECT_FALSE(late.last);
    EXPECT_TRUE(prompt.last);
    EXPECT_EQ(late.finishes, 1);
    EXPECT_EQ(prompt.finishes, 1);
    EXPECT_EQ(late.description.channels, 2u);
    EXPECT_EQ(late.description.sampleRate, 48000u);
    EXPECT_EQ(late.description.bitDepth, SampleDescription::BIT_DEPTH_FLOAT);
}

TEST_F(OfflineFixture, PreAndPostRollRenderAWholeNumberOfBlocksOf65536Frames) {
    CollectingTask task(&source, 100);
    RangeCallback range(1000, root);
    engine.renderToFilesOffline({&task}, &range, SampleDescription::BIT_DEPTH_FLOAT, false);
    EXPECT_EQ(range.preparedAt, 0);
    EXPECT_EQ(range.beforeAt, int(ROLL_BLOCKS));
    // 1000 + 100 frames need five blocks; the sixth finds nothing left to write.
    int const loopBlocks = 6;
    EXPECT_EQ(range.afterAt, int(ROLL_BLOCKS) + loopBlocks);
    EXPECT_EQ(int(root->chunks.size()), int(2 * ROLL_BLOCKS) + loopBlocks);
    // Once the range reported its end, progress is not asked again.
    EXPECT_EQ(range.progressCalls, 5);
    for (auto const& chunk : root->chunks)
        ASSERT_EQ(chunk.len, BLOCK);
}

TEST_F(OfflineFixture, IntegerDepthsAreClippedFloatIsNot) {
    constant = 100000.0f;
    CollectingTask clipped(&source, 0);
    RangeCallback range(10, root);
    engine.renderToFilesOffline({&clipped}, &range, SampleDescription::BIT_DEPTH_16, false);
    ASSERT_EQ(clipped.left.size(), 10u);
    EXPECT_EQ(clipped.left[0], 1.0f);
    EXPECT_EQ(clipped.right[0], -1.0f);

    CollectingTask unclipped(&source, 0);
    RangeCallback again(10, root);
    engine.renderToFilesOffline({&unclipped}, &again, SampleDescription::BIT_DEPTH_FLOAT, true);
    ASSERT_EQ(unclipped.left.size(), 10u);
    EXPECT_GT(unclipped.left[0], 100000.0f); // float is neither clipped nor dithered
}

TEST_F(OfflineFixture, DitherAddsAtMostOneLsbEachWay) {
    root->onChunk = [this](Context const* c) { source.getBuffer()->setUncompressedValue(0.25f, c->getLen()); };
    CollectingTask task(&source, 0);
    RangeCallback range(512, root);
    engine.renderToFilesOffline({&task}, &range, SampleDescription::BIT_DEPTH_16, true);
    ASSERT_EQ(task.left.size(), 512u);
    bool changed = false;
    for (float v : task.left) {
        ASSERT_LE(std::abs(v - 0.25f), 1.0f / 32768.0f);
        changed = changed || v != 0.25f;
    }
    EXPECT_TRUE(changed);
}

TEST_F(OfflineFixture, AFailedWriteStillFinishesEveryFileAndHaltsBeforeItIsReported) {
    CollectingTask failing(&source, 0), other(&source, 0);
    failing.failOnWrite = 2;
    RangeCallback range(1000, root);
    try {
        engine.renderToFilesOffline({&failing, &other}, &range, SampleDescription::BIT_DEPTH_24, false);
        ADD_FAILURE() << "no exception";
    } catch (base::core::IOException const& e) {
        EXPECT_EQ(e.getMessage().getStdString(), "disk full");
    }
    EXPECT_EQ(failing.finishes, 1);
    EXPECT_EQ(other.finishes, 1);
    EXPECT_TRUE(other.last);
    EXPECT_GE(range.afterAt, 0);
    EXPECT_EQ(int(root->chunks.size()), range.afterAt + int(ROLL_BLOCKS)); // the post-roll ran
    EXPECT_EQ(engine.getState(), Engine::Halted);
}

TEST_F(OfflineFixture, AFailureBeforeTheLoopFinishesTheStartedFilesAndHalts) {
    CollectingTask first(&source, 0), second(&source, 0);
    second.failStart = true;
    RangeCallback range(1000, root);
    try {
        engine.renderToFilesOffline({&first, &second}, &range, SampleDescription::BIT_DEPTH_16, false);
        ADD_FAILURE() << "no exception";
    } catch (base::core::IOException const& e) {
        EXPECT_EQ(e.getMessage().getStdString(), "cannot create");
    }
    EXPECT_EQ(first.finishes, 1);
    EXPECT_TRUE(first.last); // the last one that started
    EXPECT_EQ(second.finishes, 0);
    EXPECT_EQ(range.preparedAt, -1);
    EXPECT_TRUE(root->chunks.empty());
    EXPECT_EQ(engine.getState(), Engine::Halted);
}

TEST_F(OfflineFixture, OtherExceptionsAreRethrownAsTheyAreAfterTheSameCleanUp) {
    CollectingTask task(&source, 0);
    task.failOnWrite = -1;
    RangeCallback range(1000, root);
    EXPECT_THROW(engine.renderToFilesOffline({&task}, &range, SampleDescription::BIT_DEPTH_16, false),
                 std::runtime_error);
    EXPECT_EQ(task.finishes, 1);
    EXPECT_GE(range.afterAt, 0);
    EXPECT_EQ(engine.getState(), Engine::Halted);
}

TEST_F(OfflineFixture, AnEmptyRangeWritesNothing) {
    CollectingTask task(&source, 300);
    RangeCallback range(0, root);
    engine.renderToFilesOffline({&task}, &range, SampleDescription::BIT_DEPTH_16, false);
    EXPECT_TRUE(task.left.empty());
    EXPECT_EQ(task.finishes, 1);
}

} // namespace
