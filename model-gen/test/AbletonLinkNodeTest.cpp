// The Link node's arithmetic apart from any session: the quantum of each launch quantisation, and how a
// chunk's beats follow the session's by the drift between the two clocks.
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/test/NodeManagerTestSupport.h"
#include "src/main/model-cpp/transport/AbletonLinkComponent.h"
#include "src/main/model-cpp/transport/AbletonLinkComponentNode.h"
#include "src/main/model-cpp/transport/LaunchQuantization.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using Node = mvr::core::AbletonLinkComponentNode;
// Beat times are 64-bit fixed point with 32 fractional bits, so this is one quarter note. A 24th
// of it is 178956970 units, the fraction cut off.
constexpr int64_t QUARTER = int64_t(1) << 32;

// The quantum is counted in quarter notes, and a bar holds 4 * numerator / denominator of them:
// 6/8 gives 3.0, and eight bars of 3/4 give 24.0. A half note is 2.0 whatever the signature.
// Sixteenth, quarter, off and a value outside the enumeration (42) give 1.0, while the default
// counts as one bar.
TEST(AbletonLinkNodeTest, TheQuantumFollowsTheLaunchQuantisation) {
    struct Case {
        int numerator;
        int denominator;
        int32_t quantization;
        double quantum;
    };
    for (Case const c :
         {Case{6, 8, mvr::core::LAUNCH_QUANTIZATION_BAR, 3.0}, Case{4, 4, mvr::core::LAUNCH_QUANTIZATION_BARS_2, 8.0},
          Case{4, 4, mvr::core::LAUNCH_QUANTIZATION_BARS_4, 16.0},
          Case{3, 4, mvr::core::LAUNCH_QUANTIZATION_BARS_8, 24.0}, Case{7, 8, mvr::core::LAUNCH_QUANTIZATION_HALF, 2.0},
          Case{4, 4, mvr::core::LAUNCH_QUANTIZATION_SIXTEENTH, 1.0},
          Case{4, 4, mvr::core::LAUNCH_QUANTIZATION_QUARTER, 1.0}, Case{4, 4, mvr::core::LAUNCH_QUANTIZATION_OFF, 1.0},
          Case{5, 4, mvr::core::LAUNCH_QUANTIZATION_DEFAULT, 5.0}, Case{4, 4, 42, 1.0},
          // Bars shorter than a quarter note are not raised to one.
          Case{3, 16, mvr::core::LAUNCH_QUANTIZATION_BAR, 0.75}, Case{1, 16, mvr::core::LAUNCH_QUANTIZATION_DEFAULT, 0.25},
          Case{3, 16, mvr::core::LAUNCH_QUANTIZATION_BARS_2, 1.5}, Case{1, 32, mvr::core::LAUNCH_QUANTIZATION_OFF, 1.0}}) {
        // Exact comparison works here because the expected quanta, down to 0.25, are exactly
        // representable in a double.
        EXPECT_EQ(c.quantum, Node::calculateQuantum(c.numerator, c.denominator, c.quantization))
            << c.numerator << "/" << c.denominator << " at " << c.quantization;
    }
}

// The two ends differ by a gap, and one chunk's drift is a hundredth of that gap in quarter notes.
// A drift of 0.005 (half a quarter note) is ignored, 0.06 (six quarter notes) moves the end by a
// quarter of the gap, which is 1.5 quarter notes, and 0.2 (twenty) takes the session's end
// outright. The sign gives the direction, not the size of the correction.
TEST(AbletonLinkNodeTest, TheChunkRunsFreeMovesPartOfTheWayOrJumpsByTheDrift) {
    constexpr unsigned int F = 1000;
    // 1000 frames at 120 beats per minute and 48 kHz: 1/24 quarter note.
    constexpr int64_t FREE_END = QUARTER / 24;
    struct Case {
        char const* name;
        double drift;    // the chunk's drift, all from the session's end
        double fraction; // of the way from the free end to the session's
    };
    for (Case const c : {Case{"runs free", 0.005, 0.0}, Case{"a quarter of the way", 0.06, 0.25},
                         Case{"jumps", 0.2, 1.0}, Case{"behind, a quarter of the way", -0.06, 0.25}}) {
        SCOPED_TRACE(c.name);
        // Turns the wanted drift back into a gap: 0.06 * 100 puts the session's end six quarter
        // notes past the free one.
        int64_t const linkEnd = FREE_END + int64_t(c.drift * 100.0 * double(QUARTER));
        // One entry more than there are frames: the last is the beat time at the chunk's end. The
        // -1 fill makes an entry that was not written stand out.
        std::vector<engine::BeatTime> beats(F + 1, -1);
        std::vector<double> tempos(F, -1.0);
        Node::ChunkBeats const result =
            Node::stepChunk(0, linkEnd, FREE_END, 0.0, F, 48000.0, beats.data(), tempos.data());
        EXPECT_NEAR(c.drift, result.drift, 1e-9);
        int64_t const expectedEnd = FREE_END + int64_t(c.fraction * double(linkEnd - FREE_END));
        EXPECT_NEAR(double(expectedEnd), double(result.end), 2.0);
        EXPECT_EQ(result.end, beats[F]);
        // The step per frame is a whole number of units, so its remainder is lost. Running free,
        // 178956970 / 1000 gives 178956, and 1000 such steps fall 970 units short. That is why the
        // entry at F must hold the end itself and not the sum of the steps; otherwise the error
        // would pass into the next chunk.
        int64_t const step = result.end / F;
        EXPECT_EQ(int64_t(999) * step, beats[999]);
        // The tempo comes from the truncated step, not from the session: running free it is about
        // 119.9993 instead of 120.
        EXPECT_DOUBLE_EQ(double(step) * 48000.0 * 60.0 / double(QUARTER), tempos[0]);
        EXPECT_EQ(tempos[0], tempos[999]);
        EXPECT_EQ(result.tempo, tempos[0]);
    }
}

TEST(AbletonLinkNodeTest, TheDriftCarriesOverAndAChunkOfNoFramesChangesNothing) {
    engine::BeatTime beats[2] = {7, 7};
    double tempos[1] = {99.0};
    // The session's end lies a whole quarter note ahead and the carried drift is far above the one
    // that jumps, yet with zero frames the position, the drift and both arrays stay as they were.
    Node::ChunkBeats const none = Node::stepChunk(QUARTER, 2 * QUARTER, QUARTER, 0.5, 0, 48000.0, beats, tempos);
    EXPECT_EQ(QUARTER, none.end);
    EXPECT_EQ(0.5, none.drift);
    EXPECT_EQ(7, beats[0]);
    EXPECT_EQ(99.0, tempos[0]);
    // A carried drift of 0.2 jumps even when the session agrees with the free run this chunk.
    Node::ChunkBeats const carried = Node::stepChunk(0, QUARTER, QUARTER - 1000, 0.2, 1, 48000.0, beats, tempos);
    // The gap of 1000 units adds only about 2e-9 to the drift, so the jump comes from the carried
    // 0.2. Running free, the chunk would have ended 1000 units earlier.
    EXPECT_EQ(QUARTER, carried.end);
}

TEST(AbletonLinkNodeTest, WithoutASessionMessagesSetTheStateAndAChunkWritesNothing) {
    nodetest::ensurePools();
    Node node(nullptr);
    EXPECT_FALSE(node.isOnline());
    EXPECT_EQ(Node::IDLE, node.getSyncState());
    // The start request is recorded without a session and without arguments, so this message must
    // be handled with a null pointer.
    node.onMessage(mvr::core::AbletonLinkComponent::RESET_BEAT_TIME, nullptr);
    EXPECT_EQ(Node::START_REQUESTED, node.getSyncState());
    // The test keeps ownership of the arguments; the node may only read them during the call.
    std::unique_ptr<engine::Arguments> on(engine::Arguments::createWithBool(true));
    node.onMessage(mvr::core::AbletonLinkComponent::SET_START_STOP_SYNC, on.get());
    EXPECT_TRUE(node.useStartStopSync());
    // An activation without a session in it (a dropped reference) resets and stays offline.
    std::unique_ptr<engine::Arguments> tempo(engine::Arguments::createWithDouble(128.0));
    // The state is START_REQUESTED at this point, so the return to IDLE shows that the activation
    // did reset the node although it found no session.
    node.onMessage(mvr::core::AbletonLinkComponent::ACTIVATE, tempo.get());
    EXPECT_FALSE(node.isOnline());
    EXPECT_EQ(Node::IDLE, node.getSyncState());

    engine::Context context;
    context.setSampleRate(48000.0);
    context.setLen(256);
    // Set again so that a chunk which did any work on the start would show as a change of state.
    node.setSyncState(Node::START_REQUESTED);
    node.processf(&context, 0, engine::TimeSignature());
    EXPECT_EQ(Node::START_REQUESTED, node.getSyncState());
    EXPECT_EQ(110.0, node.getLastTempo());
    // The bound is inclusive because the beat times have one entry more than the longest chunk has
    // frames. The whole array still holds its initial value, one quarter note before beat 0.
    for (unsigned int i = 0; i <= Node::MAX_CHUNK_FRAMES; ++i)
        ASSERT_EQ(-QUARTER, node.getBeatTimes()[i]) << i;
    for (unsigned int i = 0; i < Node::MAX_CHUNK_FRAMES; ++i)
        ASSERT_EQ(110.0, node.getTempos()[i]) << i;
}

} // namespace
