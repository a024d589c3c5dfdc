// The stretch engine's reader over real sample streams (blocks of 65536 frames, reversed reads, mono,
// underruns), its transient search, and the buffering reader's sinc interpolation.
#include "stretch/AbstractTimeStretchEngine.h"
#include "stretch/BufferingTimeStretchReader.h"
#include "stretch/test/StretchTestSupport.h"

#include "src/main/cpp/io/SimpleSamplePrimeLocation.h"

#include <gtest/gtest.h>

#include <climits>

using mvr::core::AbstractTimeStretchEngine;
using mvr::core::BufferingTimeStretchReader;
using namespace stretchtest;

namespace {

class StretchReaderTest : public ::testing::Test {
protected:
    ~StretchReaderTest() override {
        if (location != nullptr)
            location->deleteOnMediaManagerThread();
    }
    engine::SampleStream* open(int64_t frames, unsigned channels, bool load = true) {
        std::string const path = dir.file("reader-" + std::to_string(frames) + "-" + std::to_string(channels) + ".wav");
        writeWave(path, frames, channels, 48000);
        stream = std::make_unique<OpenedStream>(path);
        if (load) {
            location = new engine::SimpleSamplePrimeLocation;
            location->assignStream(stream->get());
            location->setSampleDataRange(engine::SampleRange(0, frames), false, 1);
        }
        return stream->get();
    }

    engine::test::TemporaryDirectory dir;
    std::unique_ptr<OpenedStream> stream;
    engine::SimpleSamplePrimeLocation* location = nullptr;
    AbstractTimeStretchEngine::Reader reader;
};

TEST_F(StretchReaderTest, ForwardReadsInsideABlockPointIntoItAndOthersIntoTheReadersBuffers) {
    engine::SampleStream* s = open(140000, 2);
    struct Case {
        bool reverse;
        int64_t position;
        bool inBlock;
        int64_t firstFrame; // the stream frame delivered first
    };
    Case const cases[] = {
        {false, 1000, true, 1000},
        {false, 65536 - 1000, false, 65536 - 1000}, // crosses into block 1
        {false, 65536, true, 65536},
        // Reversed position p delivers stream frame length - 2 - p first.
        {true, 0, false, 140000 - 2},
        {true, 5000, false, 140000 - 2 - 5000},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.position);
        reader.reset(s, c.reverse, c.position, 0);
        float const* left = nullptr;
        float const* right = nullptr;
        s->lockData();
        ASSERT_TRUE(reader.read(2048, left, right));
        s->unlockData();
        EXPECT_EQ(c.position + 2048, reader.position);
        EXPECT_EQ(c.inBlock, left != reader.leftBuffer.get());
        EXPECT_EQ(c.inBlock, right != reader.rightBuffer.get());
        EXPECT_EQ(left, reader.lastLeft);
        EXPECT_EQ(right, reader.lastRight);
        int64_t const direction = c.reverse ? -1 : 1;
        for (int i : {0, 1, 1000, 2047}) {
            EXPECT_EQ(frameValue(c.firstFrame + direction * i, 0), left[i]) << i;
            EXPECT_EQ(frameValue(c.firstFrame + direction * i, 1), right[i]) << i;
        }
    }
}

TEST_F(StretchReaderTest, AMonoStreamHandsOutOnePointerForBothChannels) {
    engine::SampleStream* s = open(10000, 1);
    reader.reset(s, false, 0, 0);
    float const* left = nullptr;
    float const* right = nullptr;
    s->lockData();
    ASSERT_TRUE(reader.read(2048, left, right));
    s->unlockData();
    EXPECT_EQ(left, right);
    EXPECT_EQ(frameValue(7, 0), right[7]);
}

TEST_F(StretchReaderTest, AnUnderrunKeepsThePositionAndTheNextReadAsksAgain) {
    engine::SampleStream* s = open(140000, 2, false); // no block loaded
    reader.reset(s, false, 70000, 0);
    float const* left = nullptr;
    float const* right = nullptr;
    s->lockData();
    EXPECT_FALSE(reader.read(2048, left, right));
    s->unlockData();
    EXPECT_EQ(70000, reader.position);
    EXPECT_EQ(0.0f, left[0]);
    EXPECT_EQ(0.0f, right[2047]);
    EXPECT_TRUE(engine::MediaManager::statisticsIsReadUnderrun());
    // The blocks arrive; the same frames come now.
    location = new engine::SimpleSamplePrimeLocation;
    location->assignStream(s);
    location->setSampleDataRange(engine::SampleRange(65536, 80000), false, 1);
    s->lockData();
    EXPECT_TRUE(reader.read(2048, left, right));
    s->unlockData();
    EXPECT_EQ(frameValue(70000, 0), left[0]);
    EXPECT_EQ(72048, reader.position);
}

TEST(StretchReaderTransients, TheNextTransientLiesStrictlyAfterTheThreshold) {
    AbstractTimeStretchEngine::Reader reader;
    reader.reset(nullptr, false, 0, 0);
    struct Case {
        std::vector<int64_t> transients;
        int64_t threshold;
        int64_t expected;
    };
    Case const cases[] = {
        {{}, 0, INT64_MAX},
        {{10, 20}, 20 * QUARTER, INT64_MAX},        // all at or before the threshold
        {{10, 20}, 10 * QUARTER, 20 * QUARTER},     // one on the threshold is skipped
        {{10, 20}, 10 * QUARTER + 5, 20 * QUARTER}, // the fraction of the threshold does not count
        {{10, 20}, 9 * QUARTER + 5, 10 * QUARTER},
        {{-5, 10}, -1000 * QUARTER, -5 * QUARTER},
    };
    for (Case const& c : cases) {
        reader.transients = c.transients;
        EXPECT_EQ(c.expected, reader.getNextTransient(0, c.threshold, 0)) << c.threshold;
    }
}

TEST(StretchReaderTransients, GridRatesFindTheNextGridLineInSourceFrames) {
    AbstractTimeStretchEngine::Reader reader;
    reader.reset(nullptr, false, 0, 0);
    // Sixteenths (4 lines per quarter) at 1/64 quarter per frame and one source frame per output frame:
    // a line every 16 frames.
    reader.transientRate = 2;
    reader.beatTimePerFrame = QUARTER / 64;
    reader.rate = QUARTER; // 1.0 in 32.32
    reader.blockBeatTime = 0;
    struct Case {
        int64_t position, threshold;
        int offset;
        int64_t expected;
    };
    Case const cases[] = {
        {0, -1, 0, 16 * QUARTER},           // on a line now: the next one
        {0, 16 * QUARTER, 0, 32 * QUARTER}, // a line exactly on the threshold is skipped
        {0, 16 * QUARTER - 1, 0, 16 * QUARTER},
        {100 * QUARTER, 0, 4, 112 * QUARTER}, // 4 frames into the block: 12 frames to the next line
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.expected, reader.getNextTransient(c.position, c.threshold, c.offset)) << c.threshold;
    reader.beatTimePerFrame = 0;
    EXPECT_EQ(INT64_MAX, reader.getNextTransient(0, 0, 0));
    reader.beatTimePerFrame = QUARTER / 64;
    reader.rate = 0; // no warp rate: no grid line can be reached
    EXPECT_EQ(INT64_MAX, reader.getNextTransient(0, 0, 0));
}

TEST(BufferingStretchReader, InterpolationWeighsSixteenFramesWithTheSincTable) {
    ScriptedReader source;
    BufferingTimeStretchReader<16384> buffer;
    struct Case {
        int64_t frame;
        uint32_t fraction;
    };
    // The table's cutoff of 0.85 weighs the neighbours even at a zero fraction; frames before the start
    // count as zeros.
    Case const cases[] = {{100, 0}, {100, 0x80000000u}, {2040, 0x12345678u},
                          {0, 0},   {0, 0xFFFFFF00u},   {3, 0x00010000u}};
    for (Case const& c : cases) {
        int64_t const position = c.frame * QUARTER + c.fraction;
        EXPECT_NEAR(sincSample(position, 0), buffer.getInterpolatedSample(source, position, 0), 1e-5) << c.frame;
        EXPECT_NEAR(sincSample(position, 1), buffer.getInterpolatedSample(source, position, 1), 1e-5) << c.frame;
    }
    // Frame 2040 needs frames up to 2048: a second chunk came in, each of 2048 frames.
    EXPECT_EQ((std::vector<int>{2048, 2048}), source.requests);
    EXPECT_EQ(4096, buffer.getBufferedCount());
    // The interpolation is the table's: at the centre tap of phase 0 the sample weighs 0.85 x the window.
    EXPECT_NEAR(0.85, engine::shared_constants::sinc_table_default.entry(0)[7], 1e-5);
}

TEST(BufferingStretchReader, AnUnderrunAnswersZeroAndTheChunkIsFetchedAgain) {
    ScriptedReader source;
    source.underruns = {0};
    BufferingTimeStretchReader<16384> buffer;
    EXPECT_EQ(0.0f, buffer.getInterpolatedSample(source, 10 * QUARTER, 0));
    EXPECT_EQ(0, buffer.getBufferedCount());
    EXPECT_NEAR(sincSample(10 * QUARTER, 0), buffer.getInterpolatedSample(source, 10 * QUARTER, 0), 1e-5);
    EXPECT_EQ(2, source.reads);
    EXPECT_EQ(2048, buffer.getBufferedCount());
}

} // namespace
