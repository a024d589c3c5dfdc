// The MIDI clock master on a test context whose delayed rings a small stand-in transport writes: the
// messages it puts into its outport, by frame, and the loop-back of those messages into the clock slave.
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/TypedDelay.h"
#include "src/main/cpp/midiserver/MidiClockSlaveBuffer.h"
#include "src/main/cpp/midiserver/MidiInputDispatcher.h"
#include "src/main/cpp/test/NodeManagerTestSupport.h"
#include "src/main/model-cpp/routing/NoteStreams.h"
#include "src/main/model-cpp/transport/MidiClockMasterComponentNode.h"
#include "src/main/model-cpp/transport/MidiClockSlaveComponentNode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using Node = mvr::core::MidiClockMasterComponentNode;
constexpr double RATE = 48000.0;
constexpr unsigned int LEN = 1024;
constexpr double QUARTER = 4294967296.0;

struct Sent {
    int64_t frame; // counted from the first chunk
    int32_t midi;
    bool operator==(Sent const& other) const { return frame == other.frame && midi == other.midi; }
};

std::ostream& operator<<(std::ostream& out, Sent const& sent) {
    return out << "{" << sent.frame << ", " << std::hex << sent.midi << std::dec << "}";
}

// A transport at 120 beats per minute: its beat advances while it plays; it writes the rings and the
// chunk's beat array as the transport node does. No processing delay.
class MidiClockMasterNodeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { nodetest::ensurePools(); }
    MidiClockMasterNodeTest()
        : beats(int32_t(2 * RATE)), diffs(int32_t(2 * RATE)), steady(int32_t(2 * RATE)), flags(int32_t(2 * RATE)),
          tempos(int32_t(2 * RATE)), node(new Node(nullptr)) {
        context.setSampleRate(RATE);
        context.setFullLen(LEN);
        context.setDelayedBufferPointers(&beats, &diffs, &steady, &flags, &tempos);
    }
    // One chunk; `jumpTo` (quarter notes) moves the position at frame `jumpAt`.
    void chunk(int jumpAt = -1, double jumpTo = 0.0) {
        context.setLen(LEN);
        context.setTransportJumped(jumpAt >= 0);
        context.setTransportJumpedAt(jumpAt, 0, 0);
        for (unsigned int i = 0; i < LEN; ++i) {
            if (int(i) == jumpAt)
                position = jumpTo;
            beatArray[i] = engine::BeatTime(position * QUARTER);
            beats.write(beatArray[i]);
            flags.write(char(playing ? 1 : 0));
            tempos.write(120.0);
            if (playing)
                position += 120.0 / 60.0 / RATE;
        }
        context.setBeatTimeArray(beatArray, beatArray, beatArray);
        node->processf(&context);
        NoteEventBufferView events = node->getOutport();
        for (unsigned int i = 0; i < events->getCount(); ++i) {
            engine::NoteEvent const& event = *events->getEvent(i);
            EXPECT_EQ(engine::NoteEvent::WRAPPED_MIDI, event.type);
            sent.push_back({frames + (event.time >> 8), event.midi});
        }
        frames += LEN;
    }
    // What was sent but the clocks, and the clocks' frames apart.
    std::vector<Sent> takeTransport() {
        std::vector<Sent> taken;
        for (Sent const& s : sent)
            if (s.midi != 0xF8)
                taken.push_back(s);
        sent.clear();
        return taken;
    }
    void enableSongPosition(bool on) {
        std::unique_ptr<engine::Arguments> arguments(engine::Arguments::createWithBool(on));
        node->onMessage(1, arguments.get());
    }
    struct NoteEventBufferView {
        NoteEventBufferView(engine::EventOutport* port) : buffer(mvr::core::noteBufferOf(port)) {}
        mvr::core::NoteEventBuffer* operator->() const { return buffer; }
        mvr::core::NoteEventBuffer* buffer;
    };

    engine::TypedDelay<engine::BeatTime> beats, diffs, steady;
    engine::TypedDelay<char> flags;
    engine::TypedDelay<double> tempos;
    engine::BeatTime beatArray[LEN];
    engine::Context context;
    std::unique_ptr<Node> node;
    bool playing = false;
    double position = 0.0;
    int64_t frames = 0;
    std::vector<Sent> sent;
};

TEST_F(MidiClockMasterNodeTest, At120BeatsPerMinuteAClockFallsEvery1000FramesOnTarget) {
    playing = true;
    for (int k = 0; k < 20; ++k)
        chunk();
    std::vector<int64_t> clockFrames;
    for (Sent const& s : sent)
        if (s.midi == 0xF8)
            clockFrames.push_back(s.frame);
    ASSERT_GT(clockFrames.size(), 10u);
    EXPECT_EQ((std::vector<Sent>{{0, 0xFA}}), takeTransport()) << "a start from position 0";
    // Once the clock follows the target (after two blocks at half speed), one every 1000 frames: the
    // summed steps may cross a clock's boundary one frame early or late, never drift.
    size_t firstOnTarget = 0;
    while (clockFrames[firstOnTarget] <= 3 * LEN)
        ++firstOnTarget;
    for (size_t n = firstOnTarget + 1; n < clockFrames.size(); ++n)
        EXPECT_NEAR(1000, clockFrames[n] - clockFrames[n - 1], 1) << n;
    EXPECT_NEAR(1000.0 * double(clockFrames.size() - 1 - firstOnTarget),
                double(clockFrames.back() - clockFrames[firstOnTarget]), 1.0);
    // One device block behind the transport.
    EXPECT_NEAR(position - LEN / 24000.0, node->getClockPosition(), 1e-9);
    EXPECT_DOUBLE_EQ(node->getTarget(), node->getClockPosition());
}

TEST_F(MidiClockMasterNodeTest, StartsAndStopsSendStartContinueAndStop) {
    struct Case {
        char const* name;
        bool songPosition;
        double restartAt; // quarter notes, the stop's position when negative
        std::vector<int32_t> atRestart;
    };
    for (Case const& c : {Case{"same position", false, -1.0, {0xFB}}, Case{"another position", false, 3.0, {0xFA}},
                          Case{"song position on", true, 1.5, {0xFC, 0x0006F2, 0xFB}}}) {
        SCOPED_TRACE(c.name);
        node.reset(new Node(nullptr));
        enableSongPosition(c.songPosition);
        sent.clear();
        frames = 0;
        position = 0.0;
        playing = true;
        chunk();
        chunk();
        playing = false;
        chunk();
        std::vector<Sent> stopped = takeTransport();
        ASSERT_FALSE(stopped.empty());
        EXPECT_EQ(0xFC, stopped.back().midi);
        EXPECT_EQ(2 * LEN, stopped.back().frame);
        if (c.restartAt >= 0.0)
            position = c.restartAt;
        playing = true;
        chunk();
        std::vector<Sent> expected;
        for (int32_t midi : c.atRestart)
            expected.push_back({3 * LEN, midi});
        EXPECT_EQ(expected, takeTransport());
    }
}

TEST_F(MidiClockMasterNodeTest, AJumpSendsOnlyClocksUnlessTheSongPositionIsOn) {
    for (bool songPosition : {false, true}) {
        SCOPED_TRACE(songPosition);
        node.reset(new Node(nullptr));
        enableSongPosition(songPosition);
        sent.clear();
        frames = 0;
        position = 0.0;
        playing = true;
        chunk();
        takeTransport();
        chunk(100, 40.0);
        std::vector<Sent> expected;
        if (songPosition)
            expected = {{LEN + 100, 0xFC}, {LEN + 100, 0x0120F2}, {LEN + 100, 0xFB}};
        EXPECT_EQ(expected, takeTransport());
    }
}

TEST_F(MidiClockMasterNodeTest, TheSongPositionCountsSixteenthsInTwoSevenBitBytes) {
    struct Case {
        double position;
        int32_t midi;
    };
    for (Case const c : {Case{1.5, 0x0006F2}, Case{40.0, 0x0120F2}, Case{0.125, 0x0001F2}, Case{0.0, 0x0000F2}}) {
        engine::EventOutport port(mvr::core::NOTE_EVENT_PORT_TYPE, 4);
        Node::sendMidiSongPosition(port, 7, c.position);
        mvr::core::NoteEventBuffer* events = mvr::core::noteBufferOf(&port);
        ASSERT_EQ(1u, events->getCount());
        EXPECT_EQ(c.midi, events->getEvent(0)->midi) << c.position;
        EXPECT_EQ(7 << 8, events->getEvent(0)->time);
        EXPECT_EQ(0, events->getEvent(0)->channel);
    }
}

// The master's messages, each stamped with its frame's time, go through a MIDI input's dispatcher into
// the clock slave, which follows the tempo and takes the song position of the start.
TEST_F(MidiClockMasterNodeTest, TheSlaveFollowsTheMastersMessagesLoopedBack) {
    enableSongPosition(true);
    MidiSystem::MidiInputDispatcher dispatcher(3);
    mvr::core::MidiClockSlaveComponentNode slave(nullptr);
    slave.setClockSlaveBuffer(&dispatcher.getClockSlave());
    engine::Context slaveContext;
    slaveContext.setSampleRate(RATE);
    int64_t const origin = 2000000000;
    auto timeOf = [&](int64_t frame) { return origin + frame * 1000000000 / 48000; };

    position = 8.0;
    chunk(); // stopped: clocks only
    playing = true;
    bool positionSeen = false;
    for (int k = 1; k < 150; ++k) {
        int64_t const first = frames;
        chunk();
        for (Sent const& s : sent) {
            if (s.midi == 0xF8 || s.midi == 0xFA || s.midi == 0xFB || s.midi == 0xFC)
                dispatcher.onRealtimeMessage(uint8_t(s.midi), timeOf(s.frame));
            else
                dispatcher.onShortMessage(s.midi, timeOf(s.frame));
        }
        sent.clear();
        slaveContext.setLen(LEN);
        slaveContext.setBlockTimeNanos(timeOf(first));
        slave.processf(&slaveContext);
        if (slave.isPositionPending()) {
            EXPECT_EQ(8.0, slave.getSongPosition());
            slave.clearPositionPending();
            positionSeen = true;
        }
    }
    EXPECT_TRUE(positionSeen);
    EXPECT_EQ(mvr::core::MidiClockSlaveComponentNode::RUNNING, slave.getTransportState());
    EXPECT_NEAR(120.0, slave.getTempoEstimate(), 0.01);
}

} // namespace

namespace {

// The settings messages of the model change what the node sends.
TEST_F(MidiClockMasterNodeTest, TheStartStopSwitchAndTheOffsetChangeWhatIsSent) {
    std::unique_ptr<engine::Arguments> off(engine::Arguments::createWithBool(false));
    node->onMessage(2, off.get());
    EXPECT_FALSE(node->isStartStopEnabled());
    std::unique_ptr<engine::Arguments> offset(engine::Arguments::createWithDouble(10.0));
    node->onMessage(0, offset.get());
    EXPECT_EQ(480, node->getOffsetFrames());
    playing = true;
    for (int k = 0; k < 10; ++k)
        chunk();
    EXPECT_TRUE(takeTransport().empty()) << "no Start, Continue or Stop";
    // The clock now aims 480 frames ahead of one block behind.
    EXPECT_NEAR(position + (480.0 - LEN) / 24000.0, node->getClockPosition(), 1e-9);
}

} // namespace
