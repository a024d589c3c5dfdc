// The MIDI clock slave's follower on stamped rings: chunks of a test context at 48 kHz whose block
// stamps are fixed, so that every record falls at a known frame.
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/midiserver/MidiClockSlaveBuffer.h"
#include "src/main/cpp/test/NodeManagerTestSupport.h"
#include "src/main/model-cpp/transport/MidiClockSlaveComponentNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace {

using Buffer = MidiSystem::MidiClockSlaveBuffer;
using Node = mvr::core::MidiClockSlaveComponentNode;

constexpr double RATE = 48000.0;
constexpr int64_t TICK_NS = 20833333; // 120 beats per minute
constexpr int64_t T0 = 1000000000;    // the Start's stamp
// 1000 frames at 48 kHz last one tick period.
constexpr unsigned int TICK_FRAMES = 1000;

class MidiClockSlaveNodeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { nodetest::ensurePools(); }
    MidiClockSlaveNodeTest() : node(new Node(nullptr)) {
        node->setClockSlaveBuffer(&buffer);
        context.setSampleRate(RATE);
    }
    // One chunk of `len` frames whose block starts at `blockTime`.
    void chunk(int64_t blockTime, unsigned int len = TICK_FRAMES) {
        context.setBlockTimeNanos(blockTime);
        context.setIoDeviceOffset(0);
        context.setLen(len);
        node->processf(&context);
    }
    // Chunks of one tick period each, the first starting 10 ms before `from`, ticks at `from` + n periods:
    // every chunk takes exactly one tick. Calls `after(n)` after the chunk of tick n (counted from 1).
    template <typename After>
    void tickChunks(int64_t from, int count, After after) {
        for (int n = 0; n < count; ++n) {
            buffer.addTickEvent(Buffer::TICK, from + n * TICK_NS);
            chunk(from - 10000000 + n * TICK_NS);
            after(n + 1);
        }
    }

    Buffer buffer;
    engine::Context context;
    std::unique_ptr<Node> node;
};

TEST_F(MidiClockSlaveNodeTest, TicksAfterAStartRaiseTheEstimateThroughTheFourStagesWithoutOvershoot) {
    EXPECT_EQ(0.5, node->getSmoothness());
    buffer.addTransportEvent(Buffer::START, T0);
    double previous = 110.0;
    tickChunks(T0, 43, [&](int tick) {
        EXPECT_EQ(Node::RUNNING, node->getTransportState());
        EXPECT_EQ(tick, node->getTickCount());
        if (tick == 2) {
            // k = 4 / (16 pi) = 0.0796 s, a = 0.020833 / (k + 0.020833) = 0.2075.
            EXPECT_NEAR(112.07481, node->getStage(0), 1e-5);
            EXPECT_NEAR(110.43048, node->getStage(1), 1e-5);
            EXPECT_NEAR(110.08932, node->getStage(2), 1e-5);
            EXPECT_NEAR(110.01853, node->getStage(3), 1e-5);
        }
        EXPECT_GE(node->getTempoEstimate(), previous) << "tick " << tick;
        EXPECT_LT(node->getTempoEstimate(), 120.0) << "tick " << tick;
        previous = node->getTempoEstimate();
        if (tick == 42) {
            EXPECT_LT(node->getTempoEstimate(), 119.9);
        }
    });
    EXPECT_NEAR(120.0, node->getTempoEstimate(), 0.1);
    EXPECT_EQ(node->getTempoEstimate(), node->getStage(3));
}

TEST_F(MidiClockSlaveNodeTest, AContinueAfterAPauseKeepsTheStagesAndMeasuresAgainstASyntheticTick) {
    buffer.addTransportEvent(Buffer::START, T0);
    tickChunks(T0, 60, [](int) {});
    double const estimate = node->getTempoEstimate();
    int64_t const lastTick = T0 + 59 * TICK_NS;
    buffer.addTransportEvent(Buffer::STOP, lastTick + TICK_NS);
    chunk(lastTick + 15000000);
    EXPECT_EQ(Node::STOPPED, node->getTransportState());

    int64_t const resume = lastTick + TICK_NS + 1000000000;
    buffer.addTransportEvent(Buffer::CONTINUE, resume);
    tickChunks(resume, 1, [&](int) {
        EXPECT_EQ(Node::RUNNING, node->getTransportState());
        // The first tick after the pause measured one period of the estimate: the stages barely move.
        EXPECT_NEAR(estimate, node->getTempoEstimate(), 1e-6);
        EXPECT_EQ(61, node->getTickCount()) << "a Continue keeps counting";
    });
}

TEST_F(MidiClockSlaveNodeTest, ASongPositionCountsOnlyWhileStopped) {
    struct Case {
        bool running;
        bool pending;
        double position;
    };
    for (Case const c : {Case{false, true, 24.0}, Case{true, false, 0.0}}) {
        SCOPED_TRACE(c.running);
        node.reset(new Node(nullptr));
        node->setClockSlaveBuffer(&buffer);
        if (c.running)
            buffer.addTransportEvent(Buffer::START, T0);
        buffer.addSPPEvent(Buffer::SONG_POSITION, 96, T0 + 1000);
        chunk(T0);
        EXPECT_EQ(c.pending, node->isPositionPending());
        EXPECT_EQ(c.position, node->getSongPosition());
    }
}

TEST_F(MidiClockSlaveNodeTest, AStartInsideTheChunkResetsTheTicksAtItsFrameALateOneAtOnce) {
    struct Case {
        char const* name;
        int64_t startAt; // ns from the block's start
        int32_t ticks;   // counted after the chunk
    };
    // A tick at frame 100 (2.083 ms) counts only when the reset came before it.
    for (Case const c : {Case{"inside, after the tick", 10000000, 0}, Case{"late", -5000000, 1}}) {
        SCOPED_TRACE(c.name);
        node.reset(new Node(nullptr));
        node->setClockSlaveBuffer(&buffer);
        buffer.addTransportEvent(Buffer::START, T0 + c.startAt);
        buffer.addTickEvent(Buffer::TICK, T0 + 2083333);
        chunk(T0, 1024);
        EXPECT_EQ(c.ticks, node->getTickCount());
        EXPECT_EQ(Node::RUNNING, node->getTransportState());
    }
}

TEST_F(MidiClockSlaveNodeTest, RecordsAtOrAfterTheChunksEndWaitForTheNextChunk) {
    int64_t const end = T0 + 1024 * 1000000000LL / 48000;
    buffer.addTransportEvent(Buffer::START, end);
    buffer.addTickEvent(Buffer::TICK, end);
    chunk(T0, 1024);
    EXPECT_EQ(Node::STOPPED, node->getTransportState());
    EXPECT_EQ(0, node->getTickCount());
    chunk(end, 1024);
    EXPECT_EQ(Node::RUNNING, node->getTransportState());
    EXPECT_EQ(1, node->getTickCount());
}

TEST_F(MidiClockSlaveNodeTest, ARecordOfAnUnknownTypeIsConsumedAndSkipped) {
    buffer.addTransportEvent(Buffer::START, T0);
    buffer.addTransportEvent(Buffer::EventType(9), T0 + 1000);
    buffer.addTransportEvent(Buffer::STOP, T0 + 2000);
    chunk(T0, 1024);
    EXPECT_EQ(Node::STOPPED, node->getTransportState());
    Buffer::Event event;
    EXPECT_FALSE(buffer.peekTransportEvent(event));
}

TEST_F(MidiClockSlaveNodeTest, TheOutputIncrementCatchesUpSlowsDownAndKeepsItsLimits) {
    double const frame = 1.0 / RATE;
    double const step = 120.0 / 60.0 * frame;
    double const fast = std::pow(1.5, 0.91875); // 44100 / 48000
    double const slow = std::pow(1.00000005, 0.91875);
    struct Case {
        char const* name;
        double step;
        double d;
        double inc;
    };
    for (Case const c : {
             Case{"1000 frames behind", step, 1000 * step, step * fast},
             Case{"the fast step capped at 400 bpm", 350.0 / 60.0 * frame, 1000 * 350.0 / 60.0 * frame,
                  6.666666666666667 * frame},
             Case{"a little behind", step, 2 * step, step * slow},
             Case{"just on target", step, step, step},
             Case{"ahead", step, -step, step / fast},
             Case{"half a step behind", step, step / 2, step / slow},
             Case{"within 1/700 of a step", step, step / 1000, step / fast},
             Case{"never below 20 bpm", 20.0 / 60.0 * frame * 0.9, -1.0, frame / 3.0},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.inc, node->outputIncrement(c.step, c.d, frame), c.inc * 1e-12);
    }
    EXPECT_NEAR(1.4514, fast, 5e-5);
}

TEST_F(MidiClockSlaveNodeTest, TheTemposFollowTheOutputOnTarget) {
    buffer.addTransportEvent(Buffer::START, T0);
    tickChunks(T0, 200, [](int) {});
    double const* tempos = node->getTempos();
    for (unsigned int i = 0; i < TICK_FRAMES; ++i)
        ASSERT_NEAR(120.0, tempos[i], 0.05) << i;
}

TEST_F(MidiClockSlaveNodeTest, WithoutABufferTheNodeWritesNothing) {
    node->setClockSlaveBuffer(nullptr);
    buffer.addTransportEvent(Buffer::START, T0);
    chunk(T0);
    EXPECT_EQ(Node::STOPPED, node->getTransportState());
    EXPECT_FALSE(node->canProcess());
}

} // namespace

namespace {

// The model's messages change what the node derives: the smoothness sets the weight of a tick, the offset
// moves the target by its frames' worth at the estimated tempo.
TEST_F(MidiClockSlaveNodeTest, TheSmoothnessAndOffsetMessagesChangeTheFollower) {
    Buffer plainBuffer;
    Node plain(nullptr);
    plain.setClockSlaveBuffer(&plainBuffer);
    std::unique_ptr<engine::Arguments> smoothness(engine::Arguments::createWithDouble(0.0));
    node->onMessage(2, smoothness.get());
    plain.onMessage(2, smoothness.get());
    std::unique_ptr<engine::Arguments> offset(engine::Arguments::createWithDouble(10.0));
    node->onMessage(1, offset.get());
    EXPECT_EQ(0.0, node->getSmoothness());
    EXPECT_EQ(480, node->getOffsetFrames());
    buffer.addTransportEvent(Buffer::START, T0);
    plainBuffer.addTransportEvent(Buffer::START, T0);
    tickChunks(T0, 2, [&](int n) {
        plainBuffer.addTickEvent(Buffer::TICK, T0 + (n - 1) * TICK_NS);
        context.setBlockTimeNanos(T0 - 10000000 + (n - 1) * TICK_NS);
        plain.processf(&context);
    });
    // k = 1 / (16 pi) = 0.0199 s: a = 0.020833 / (k + 0.020833) = 0.5115.
    double const a = 0.020833333 / (0.019894367886486918 + 0.020833333);
    EXPECT_NEAR(110.0 + a * 10.0, node->getStage(0), 1e-4);
    EXPECT_EQ(plain.getStage(3), node->getStage(3));
    EXPECT_NEAR(480.0 * node->getTempoEstimate() / 60.0 / RATE, node->getTarget() - plain.getTarget(), 1e-12);
}

} // namespace

namespace {

// Two ticks with one stamp (a burst the input thread stamped at once) would mean an infinite tempo: they
// count, and the estimate stays where it was.
TEST_F(MidiClockSlaveNodeTest, TicksWithOneStampCountButLeaveTheEstimate) {
    buffer.addTransportEvent(Buffer::START, T0);
    buffer.addTickEvent(Buffer::TICK, T0);
    buffer.addTickEvent(Buffer::TICK, T0);
    chunk(T0 - 1000000);
    EXPECT_EQ(2, node->getTickCount());
    EXPECT_NEAR(110.0, node->getTempoEstimate(), 1e-6);
    for (unsigned int i = 0; i < TICK_FRAMES; ++i)
        ASSERT_TRUE(std::isfinite(node->getTempos()[i])) << i;
}

} // namespace
