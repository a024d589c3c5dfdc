/*
 * Checks that serialised MIDI expression trees evaluate to the right integers, and that lists of
 * such trees answer by index. Most tests write a tree as words with Wire, let readTree build the
 * nodes, and call evaluate with a packed short message. The short-circuit test builds its operator
 * nodes directly, so that it can watch whether an operand is visited. The matcher tests put trees
 * in a MidiEventMatchers and then name some of them as direct inputs by index, so an expression
 * has to be added before its index is accepted.
 */
#include "src/main/cpp/midiserver/MidiEventExpression.h"
#include "base/core/InputStream.h"
#include "base/core/TextEncoding.h"
#include "src/main/cpp/midiserver/MidiEventMatchers.h"
#include "src/main/cpp/test/MidiProviderTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace MidiSystem;
using midi_test::Bytes;
using midi_test::Wire;

namespace {

using midi_test::readTree;

// Status goes in the lowest byte, data1 in the next and data2 above it, so 0x90, 0x3C, 0x64 packs
// to 0x643C90. Nothing is masked: an argument above 0xFF would spill into its neighbour.
engine::MidiEvent eventOf(int status, int data1, int data2) {
    engine::MidiEvent event;
    event.midi = status | data1 << 8 | data2 << 16;
    return event;
}

// An integer literal is kind 21 followed by its value.
Wire literal(int32_t value) {
    return Wire().int32(21).int32(value);
}

// A tree is written in prefix order, the operator's kind and then each operand as a complete
// subtree: binary(15, -7, 2) gives 15, 21, -7, 21, 2.
Wire binary(int kind, int32_t left, int32_t right) {
    return Wire().int32(kind).int32(21).int32(left).int32(21).int32(right);
}

Bytes const CONTROLLER_7_TREE = midi_test::controllerSevenTree();

// The first event matches on channel 3. The other two each change one thing, the controller number
// or the status, and either change alone must bring the result to 0.
TEST(MidiEventExpressionTest, TheSerialisedAndEqualsTreeSelectsControllerSeven) {
    MidiEventExpressionRef tree = readTree(CONTROLLER_7_TREE);
    EXPECT_EQ(tree->evaluate(eventOf(0xB3, 0x07, 0x40)), 1);
    EXPECT_EQ(tree->evaluate(eventOf(0xB3, 0x08, 0x40)), 0);
    EXPECT_EQ(tree->evaluate(eventOf(0x93, 0x07, 0x40)), 0);
}

// The name becomes the suffix of the test's name, so it has to be unique in the suite and free of
// spaces and punctuation.
struct ExpressionCase {
    char const* name;
    Bytes tree;
    engine::MidiEvent event;
    int32_t expected;
};

class MidiEventExpressionValueTest : public ::testing::TestWithParam<ExpressionCase> {};

TEST_P(MidiEventExpressionValueTest, EvaluatesToTheKindsValue) {
    ExpressionCase const& c = GetParam();
    EXPECT_EQ(readTree(c.tree)->evaluate(c.event), c.expected);
}

// Serves the trees that contain no event variable, where the choice of event cannot affect the
// result.
engine::MidiEvent const ANY = eventOf(0x90, 0x3C, 0x64);

// EventVariable puts the status on top, the reverse of the packed message: 9452644 is 0x903C64,
// while the event holds 0x643C90. The channel of 0xF2 is 0 and not its low nibble 2, since system
// messages have no channel. Logical kinds give exactly 0 or 1, whatever non-zero value an operand
// has. The overflow and zero-divisor cases pin results that plain C++ signed arithmetic leaves
// undefined. Shift counts use their low five bits, so 33 shifts by 1 and 34 by 2.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MidiEventExpressionValueTest,
    ::testing::Values(ExpressionCase{"EventVariable", Wire().int32(22), eventOf(0x90, 0x3C, 0x64), 9452644},
                      ExpressionCase{"StatusVariable", Wire().int32(23), eventOf(0xF2, 0x10, 0x02), 0xF2},
                      ExpressionCase{"Data1Variable", Wire().int32(24), eventOf(0x90, 0x3C, 0x64), 0x3C},
                      ExpressionCase{"Data2Variable", Wire().int32(25), eventOf(0x90, 0x3C, 0x64), 0x64},
                      ExpressionCase{"ChannelOfSystemMessage", Wire().int32(26), eventOf(0xF2, 0x10, 0x02), 0},
                      ExpressionCase{"ChannelOfNoteOn", Wire().int32(26), eventOf(0x9A, 0x3C, 0x64), 10},
                      ExpressionCase{"TrueLiteral", Wire().int32(19), ANY, 1},
                      ExpressionCase{"FalseLiteral", Wire().int32(20), ANY, 0},
                      ExpressionCase{"IntLiteral", literal(-5), ANY, -5},
                      ExpressionCase{"NotOfZero", Wire().int32(2).int32(20), ANY, 1},
                      ExpressionCase{"NotOfSeven", Wire().int32(2).add(literal(7)), ANY, 0},
                      ExpressionCase{"OrRightOnly", Wire().int32(1).int32(20).int32(21).int32(3), ANY, 1},
                      ExpressionCase{"OrNeither", Wire().int32(1).int32(20).int32(20), ANY, 0},
                      ExpressionCase{"AndBothNonZero", Wire().int32(0).add(literal(-2)).add(literal(9)), ANY, 1},
                      ExpressionCase{"NotEquals", binary(4, 3, 4), ANY, 1},
                      ExpressionCase{"LessThanIsSigned", binary(5, -1, 1), ANY, 1},
                      ExpressionCase{"LessThanEquals", binary(6, 2, 2), ANY, 1},
                      ExpressionCase{"GreaterThan", binary(7, 2, 2), ANY, 0},
                      ExpressionCase{"GreaterThanEquals", binary(8, -3, -4), ANY, 1},
                      ExpressionCase{"BitOr", binary(10, 0x90, 0x0A), ANY, 0x9A},
                      ExpressionCase{"BitXOr", binary(11, 0xFF, 0x0F), ANY, 0xF0},
                      ExpressionCase{"PlusWrapsAround", binary(12, INT_MAX, 1), ANY, INT_MIN},
                      ExpressionCase{"MinusWrapsAround", binary(13, INT_MIN, 1), ANY, INT_MAX},
                      ExpressionCase{"MultiplyWrapsAround", binary(14, 0x10000, 0x10000), ANY, 0},
                      ExpressionCase{"DivideTruncatesTowardZero", binary(15, -7, 2), ANY, -3},
                      ExpressionCase{"RemainderHasTheSignOfLeft", binary(16, -7, 3), ANY, -1},
                      ExpressionCase{"DivideByZeroIsZero", binary(15, 7, 0), ANY, 0},
                      ExpressionCase{"RemainderByZeroIsZero", binary(16, 7, 0), ANY, 0},
                      ExpressionCase{"DivideOverflowWraps", binary(15, INT_MIN, -1), ANY, INT_MIN},
                      ExpressionCase{"RemainderOfOverflowIsZero", binary(16, INT_MIN, -1), ANY, 0},
                      ExpressionCase{"ShiftLeftTakesFiveBits", binary(17, 1, 33), ANY, 2},
                      ExpressionCase{"ShiftRightIsArithmetic", binary(18, -8, 1), ANY, -4},
                      ExpressionCase{"ShiftRightTakesFiveBits", binary(18, 8, 34), ANY, 2}),
    [](auto const& info) { return std::string(info.param.name); });

TEST(MidiEventExpressionTest, AndWithAZeroLeftNeverEvaluatesItsRight) {
    // The right operand would divide by zero; a counting leaf shows it is not even visited.
    struct Counting : MidiEventExpression {
        // Mutable because evaluate is const, yet has to record the visit.
        mutable int calls = 0;
        int32_t evaluate(engine::MidiEvent const&) const override { return ++calls; }
    };
    MidiEventExpressionRef zero(new IntLiteralMidiEventExpression(0));
    // The raw pointer is kept beside the reference because calls cannot be reached through the
    // base type.
    auto* counting = new Counting();
    MidiEventExpressionRef right(counting);
    AndMidiEventExpression andExpression(zero, right);
    andExpression.allocatedOnStack();
    EXPECT_EQ(andExpression.evaluate(ANY), 0);
    EXPECT_EQ(counting->calls, 0);
    // The left operand is 4 but the expected result is 1: Or answers with a truth value, not with
    // the operand. A non-zero left settles it, so the shared counting leaf stays at 0.
    OrMidiEventExpression orExpression(MidiEventExpressionRef(new IntLiteralMidiEventExpression(4)), right);
    orExpression.allocatedOnStack();
    EXPECT_EQ(orExpression.evaluate(ANY), 1);
    EXPECT_EQ(counting->calls, 0);

    MidiEventExpressionRef tree = readTree(Wire().int32(0).int32(20).add(binary(15, 1, 0)));
    EXPECT_EQ(tree->evaluate(ANY), 0);
}

// The expressions are, by index, the literal 11, the controller 7 test and the data2 variable.
TEST(MidiEventMatchersTest, IndexesOutsideTheListsAnswerZeroAndFalse) {
    base::core::SmartPtr<MidiEventMatchers> matchers(new MidiEventMatchers());
    matchers->addEventExpression(readTree(literal(11)));
    matchers->addEventExpression(readTree(CONTROLLER_7_TREE));
    matchers->addEventExpression(readTree(Wire().int32(25)));
    engine::MidiEvent volume = eventOf(0xB0, 0x07, 0x33);
    EXPECT_EQ(matchers->evaluate(0, volume), 11);
    EXPECT_EQ(matchers->evaluate(2, volume), 0x33);
    EXPECT_EQ(matchers->evaluate(5, volume), 0);
    EXPECT_EQ(matchers->evaluate(-1, volume), 0);

    // Expressions that evaluate to non-zero, such as the literal 11, do not make an event a direct
    // input until their index is added.
    EXPECT_FALSE(matchers->isDirectInputEvent(volume)) << "no direct inputs yet";
    // With three expressions the valid indexes are 0 to 2, so 3 is refused and, as the final count
    // of 1 shows, leaves no entry behind.
    EXPECT_FALSE(matchers->addDirectInput(3));
    EXPECT_TRUE(matchers->addDirectInput(1));
    EXPECT_TRUE(matchers->isDirectInputEvent(volume));
    EXPECT_FALSE(matchers->isDirectInputEvent(eventOf(0xB0, 0x08, 0x33)));
    // This index counts direct inputs, not expressions: direct input 0 refers to expression 1, and
    // there is no direct input 1.
    EXPECT_TRUE(matchers->isDirectInputEvent(0, volume));
    EXPECT_FALSE(matchers->isDirectInputEvent(1, volume));
    EXPECT_EQ(matchers->getNumDirectInputs(), 1);
}

TEST(MidiEventMatchersTest, ListsKeepEveryExpressionPastOneSegment) {
    base::core::SmartPtr<MidiEventMatchers> matchers(new MidiEventMatchers());
    // The values i * 3 are all different, so a lost, repeated or misplaced entry shows up in the
    // loop that reads them back.
    for (int32_t i = 0; i < 100; ++i) {
        matchers->addEventExpression(readTree(literal(i * 3)));
        ASSERT_TRUE(matchers->addDirectInput(i));
    }
    for (int32_t i = 0; i < 100; ++i)
        ASSERT_EQ(matchers->evaluate(i, ANY), i * 3) << i;
    // Expression 0 is the literal 0 and so does not match; expression 99 is 297, and a non-zero
    // value counts as a match.
    EXPECT_FALSE(matchers->isDirectInputEvent(0, ANY));
    EXPECT_TRUE(matchers->isDirectInputEvent(99, ANY));
}

} // namespace
