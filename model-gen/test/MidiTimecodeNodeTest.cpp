// The MIDI timecode node on a test context at 48 kHz: the quarter frames and full frames it writes, by
// frame, for starts, jumps and relocations, and the fields of each rate.
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/test/NodeManagerTestSupport.h"
#include "src/main/model-cpp/routing/NoteStreams.h"
#include "src/main/model-cpp/transport/MidiTimecodeComponentNode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using Node = mvr::core::MidiTimecodeComponentNode;
// The audio sample rate, not the timecode rate. At 25 timecode frames a second it gives 1920
// samples a frame and, with four quarter frames in each, 480 samples between messages.
constexpr double RATE = 48000.0;
// Samples in one chunk. At 480 samples a quarter frame, a chunk holds two or three of them, so
// their spacing has to carry over from chunk to chunk.
constexpr unsigned int LEN = 1024;

struct Sent {
    int64_t frame;
    std::vector<int> bytes;
    // Position and bytes both count, so comparing a whole Sent also checks when the message went
    // out.
    bool operator==(Sent const& other) const { return frame == other.frame && bytes == other.bytes; }
};

// Shows the bytes in hexadecimal in failure messages, as the expectations are written. The stream
// is set back to decimal at the end, because the caller goes on using it.
std::ostream& operator<<(std::ostream& out, Sent const& sent) {
    out << "{" << sent.frame << ":" << std::hex;
    for (int b : sent.bytes)
        out << " " << b;
    return out << std::dec << "}";
}

class MidiTimecodeNodeTest : public ::testing::Test {
protected:
    // The pools have to exist before the first node is built, and once is enough for the suite.
    static void SetUpTestSuite() { nodetest::ensurePools(); }
    MidiTimecodeNodeTest() : node(new Node(nullptr)) { context.setSampleRate(RATE); }
    // Sends the same message 0 as the component does: the exact rate, the whole rate and the
    // rate's code, in this order.
    void rate(double fps, int whole, int code) {
        std::unique_ptr<engine::Arguments> arguments(engine::Arguments::createWithDouble(fps));
        arguments->addInt(whole)->addInt(code);
        node->onMessage(0, arguments.get());
    }
    // One chunk starting at `seconds`; what it sent, with frames counted from the first chunk.
    std::vector<Sent> chunk(double seconds, bool playing) {
        context.setLen(LEN);
        context.setTimeInSeconds(seconds);
        context.setIsPlaying(playing);
        node->processf(&context);
        std::vector<Sent> sent;
        mvr::core::NoteEventBuffer* events = mvr::core::noteBufferOf(node->getOutport());
        for (unsigned int i = 0; i < events->getCount(); ++i) {
            engine::NoteEvent const& event = *events->getEvent(i);
            // The low eight bits of an event's time are a fraction of a sample, so the shift
            // leaves the whole offset in the chunk: 122880 >> 8 is 480. Adding frames makes it a
            // position counted over all chunks so far.
            Sent s{frames + (event.time >> 8), {}};
            // For a system exclusive event, midi holds the number of bytes and reserved the bytes
            // themselves. For the other kind, midi is the packed message, of which a quarter frame
            // uses two bytes.
            if (event.type == engine::NoteEvent::SYSEX) {
                for (int b = 0; b < event.midi; ++b)
                    s.bytes.push_back(event.reserved[b]);
            } else {
                EXPECT_EQ(engine::NoteEvent::WRAPPED_MIDI, event.type);
                s.bytes = {event.midi & 0xFF, (event.midi >> 8) & 0xFF};
            }
            sent.push_back(s);
        }
        // Moves on after the events are read, also when nothing was sent. A caller that wants the
        // start of the chunk just run has to take frames - LEN.
        frames += LEN;
        return sent;
    }
    // Chunks playing on from `seconds` until `count` messages were sent.
    std::vector<Sent> play(double seconds, size_t count) {
        std::vector<Sent> all;
        while (all.size() < count) {
            std::vector<Sent> sent = chunk(seconds, true);
            all.insert(all.end(), sent.begin(), sent.end());
            seconds += LEN / RATE;
        }
        // The last chunk may bring more messages than asked for. The surplus is dropped and is not
        // returned by a later call, although the node has sent it.
        all.resize(count);
        return all;
    }

    engine::Context context;
    std::unique_ptr<Node> node;
    int64_t frames = 0;
};

// The high half of a data byte is the piece number, 0 to 7, the low half its share of the time.
// Eight pieces take two frames, so the second round starts with 0x02 for frame 2. Piece 7 also
// carries the rate code shifted left by one: code 1 gives 0x72.
TEST_F(MidiTimecodeNodeTest, AStartAtZeroSendsQuarterFramesOnlyOneEvery480Frames) {
    rate(25.0, 25, 1);
    std::vector<Sent> sent = play(0.0, 16);
    int const data[16] = {0x00, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x72,
                          0x02, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x72};
    for (size_t n = 0; n < sent.size(); ++n) {
        SCOPED_TRACE(n);
        ASSERT_EQ(2u, sent[n].bytes.size()) << "no full frame";
        EXPECT_EQ(0xF1, sent[n].bytes[0]);
        EXPECT_EQ(data[n], sent[n].bytes[1]);
        // The summed frame durations may reach a quarter frame's boundary one frame late.
        EXPECT_NEAR(double(480 * n), double(sent[n].frame), 1.0);
    }
}

TEST_F(MidiTimecodeNodeTest, AStartAwayFromZeroSendsAFullFrameThenQuarterFramesFromPieceZero) {
    rate(30.0, 30, 3);
    // 3723 seconds are 1 hour, 2 minutes and 3 seconds; 4.5 frames land in the middle of frame 4,
    // away from a rounding edge. The hours byte is the code 3 << 5 plus 1, which is 0x61. Seventy
    // messages are the full frame and 69 quarter frames.
    std::vector<Sent> sent = play(3723.0 + 4.5 / 30.0, 70);
    EXPECT_EQ((Sent{0, {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x61, 0x02, 0x03, 0x04, 0xF7}}), sent[0]);
    int const data[8] = {0x04, 0x10, 0x23, 0x30, 0x42, 0x50, 0x61, 0x76};
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ((std::vector<int>{0xF1, data[n]}), sent[size_t(n) + 1].bytes) << n;
    EXPECT_EQ(0, sent[1].frame);
    // Then quarter frames alone, one full timecode every eight.
    for (size_t n = 9; n < sent.size(); ++n)
        EXPECT_EQ(0xF1, sent[n].bytes[0]) << sent[n];
    EXPECT_EQ((std::vector<int>{0xF1, 0x06}), sent[9].bytes) << "frame 6 two frames on";
}

TEST_F(MidiTimecodeNodeTest, AJumpBackWhilePlayingSendsAFullFrameAndRestartsThePieces) {
    rate(25.0, 25, 1);
    // Two chunks in a row establish a running position, so that the step to 5.0 is a jump and not
    // a first start. Their messages are not looked at.
    chunk(10.0, true);
    chunk(10.0 + LEN / RATE, true);
    std::vector<Sent> sent = chunk(5.0, true);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ((Sent{2 * LEN, {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x20, 0x00, 0x05, 0x00, 0xF7}}), sent[0]);
    EXPECT_EQ((Sent{2 * LEN, {0xF1, 0x00}}), sent[1]);
    for (size_t n = 2; n < sent.size(); ++n)
        EXPECT_EQ(0xF1, sent[n].bytes[0]) << sent[n];
    // Playing on from the new position must not bring a second full frame: one jump, one full
    // frame. The position is computed from the start each time, not summed.
    for (int k = 1; k < 8; ++k)
        for (Sent const& s : chunk(5.0 + k * LEN / RATE, true))
            EXPECT_EQ(0xF1, s.bytes[0]) << s;
}

TEST_F(MidiTimecodeNodeTest, WhileStoppedOnlyAMoveOtherThanOneFrameForwardSendsAFullFrame) {
    rate(25.0, 25, 1);
    struct Case {
        char const* name;
        int frame; // at 25 frames per second
        bool full;
    };
    // The middle of the frame, so that rounding cannot tip a position into its neighbour.
    auto at = [](int frame) { return (frame + 0.5) / 25.0; };
    // The expected frame moves only with a full frame.
    for (Case const c : {Case{"the first position", 25, true}, Case{"one forward", 26, false},
                         Case{"the same", 26, false}, Case{"one back", 24, true}, Case{"two forward", 26, true}}) {
        SCOPED_TRACE(c.name);
        std::vector<Sent> sent = chunk(at(c.frame), false);
        if (!c.full) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(1u, sent.size());
        // chunk has already moved frames on, so the start of the chunk is one length back: the
        // full frame goes out on its first sample.
        EXPECT_EQ(frames - LEN, sent[0].frame);
        EXPECT_EQ((std::vector<int>{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x20, 0x00, c.frame / 25, c.frame % 25, 0xF7}),
                  sent[0].bytes);
    }
}

// 29.97 frames per second is drop-frame timecode: the frame field runs 0 to 29 and frame numbers 0
// and 1 are skipped at each minute but every tenth.
TEST_F(MidiTimecodeNodeTest, At2997FramesPerSecondTheFieldsAreDropFrameTimecode) {
    // The three values describe one rate: 29.97 exact, 29 whole, code 2. The fields still count up
    // to 29, so the whole rate cannot serve as their limit.
    rate(29.97, 29, 2);
    struct Case {
        int frame; // counted at 29.97 per second
        Node::Fields fields;
    };
    // Frame 1800 is the first of minute 1 and is numbered 2, as 0 and 1 are skipped. Ten minutes
    // hold 18000 - 9 * 2 = 17982 frames, and the tenth minute starts at number 0 again. Six times
    // that is 107892, one hour.
    for (Case const c :
         {Case{29, {0, 0, 0, 29}}, Case{30, {0, 0, 1, 0}}, Case{1799, {0, 0, 59, 29}}, Case{1800, {0, 1, 0, 2}},
          Case{17982, {0, 10, 0, 0}}, Case{17983, {0, 10, 0, 1}}, Case{107892, {1, 0, 0, 0}}}) {
        SCOPED_TRACE(c.frame);
        Node::Fields const f = node->fieldsOf(c.frame / 29.97, c.frame);
        EXPECT_EQ(c.fields.hours, f.hours);
        EXPECT_EQ(c.fields.minutes, f.minutes);
        EXPECT_EQ(c.fields.seconds, f.seconds);
        EXPECT_EQ(c.fields.frames, f.frames);
    }
    // Stopped at 0.97 s: frame 29 of second 0, the rate code 2 in the hours byte.
    std::vector<Sent> sent = chunk(0.97, false);
    ASSERT_EQ(1u, sent.size());
    // The hours byte is 2 << 5 = 0x40, and 0.97 * 29.97 is about 29.07, so the frame byte is 29,
    // or 0x1D.
    EXPECT_EQ((std::vector<int>{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x40, 0x00, 0x00, 0x1D, 0xF7}), sent[0].bytes);
}

} // namespace

namespace {

// Changes the rate on a node that has already played. What follows must use the new spacing and
// the new code: 48000 / 96 = 500 samples before, 48000 / 120 = 400 after.
TEST_F(MidiTimecodeNodeTest, ARateMessageChangesTheRateAndItsCodeInWhatIsSent) {
    rate(24.0, 24, 0);
    std::vector<Sent> first = play(0.0, 8);
    EXPECT_EQ((std::vector<int>{0xF1, 0x70}), first[7].bytes) << "rate code 0";
    EXPECT_NEAR(500.0, double(first[1].frame - first[0].frame), 1.0) << "96 quarter frames a second";
    rate(30.0, 30, 3);
    // Moving to 10 seconds is a jump, so the nine messages are one full frame and one round of
    // eight pieces.
    std::vector<Sent> next = play(10.0, 9);
    EXPECT_EQ((std::vector<int>{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x60, 0x00, 0x0A, 0x00, 0xF7}), next[0].bytes);
    EXPECT_EQ((std::vector<int>{0xF1, 0x76}), next[8].bytes) << "rate code 3";
    // Measured from next[1], the first quarter frame, since next[0] is the full frame and says
    // nothing about the spacing.
    EXPECT_NEAR(400.0, double(next[2].frame - next[1].frame), 1.0) << "120 quarter frames a second";
}

} // namespace
