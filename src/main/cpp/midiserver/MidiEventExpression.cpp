/*
 * Builds expression trees from a stream of int32 values and does the arithmetic for their
 * two-operand nodes. read() calls itself for the operands and then picks the node class from the
 * kind number. At evaluation the binary nodes pass their operand values to applyBinaryOperation(),
 * while AND, OR and NOT compute their own result.
 */
#include "src/main/cpp/midiserver/MidiEventExpression.h"

#include "base/core/Assert.h"
#include "base/core/String.h"

using base::core::SmartPtr;

namespace MidiSystem {

namespace {

// Fatal reports of the expression reader name this path.
constexpr char MATCHER_SOURCE_PATH[] = "src/main/cpp/midiserver/MidiEventMatcher";

// Keeps the low 32 bits of a 64-bit result, so 2147483647 + 1 becomes -2147483648. Overflow in
// int32_t itself would be undefined behaviour, which is why the callers widen an operand first;
// even the largest product fits in 64 bits.
int32_t wrap(int64_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

template <int32_t KIND>
MidiEventExpression* binary(MidiEventExpressionRef left, MidiEventExpressionRef right) {
    return new BinaryMidiEventExpression<KIND>(std::move(left), std::move(right));
}

// Turns the kind number known at run time into a template argument. The default stands for
// SHIFT_RIGHT, so the caller must pass only two-operand kinds, as read() does.
MidiEventExpression* makeBinary(int32_t kind, MidiEventExpressionRef left, MidiEventExpressionRef right) {
    using E = MidiEventExpression;
    switch (kind) {
    case E::AND:
        return new AndMidiEventExpression(std::move(left), std::move(right));
    case E::OR:
        return new OrMidiEventExpression(std::move(left), std::move(right));
    case E::EQUALS:
        return binary<E::EQUALS>(std::move(left), std::move(right));
    case E::NOT_EQUALS:
        return binary<E::NOT_EQUALS>(std::move(left), std::move(right));
    case E::LESS_THAN:
        return binary<E::LESS_THAN>(std::move(left), std::move(right));
    case E::LESS_THAN_EQUALS:
        return binary<E::LESS_THAN_EQUALS>(std::move(left), std::move(right));
    case E::GREATER_THAN:
        return binary<E::GREATER_THAN>(std::move(left), std::move(right));
    case E::GREATER_THAN_EQUALS:
        return binary<E::GREATER_THAN_EQUALS>(std::move(left), std::move(right));
    case E::BIT_AND:
        return binary<E::BIT_AND>(std::move(left), std::move(right));
    case E::BIT_OR:
        return binary<E::BIT_OR>(std::move(left), std::move(right));
    case E::BIT_XOR:
        return binary<E::BIT_XOR>(std::move(left), std::move(right));
    case E::PLUS:
        return binary<E::PLUS>(std::move(left), std::move(right));
    case E::MINUS:
        return binary<E::MINUS>(std::move(left), std::move(right));
    case E::MULTIPLY:
        return binary<E::MULTIPLY>(std::move(left), std::move(right));
    case E::DIVIDE:
        return binary<E::DIVIDE>(std::move(left), std::move(right));
    case E::REMAINDER:
        return binary<E::REMAINDER>(std::move(left), std::move(right));
    case E::SHIFT_LEFT:
        return binary<E::SHIFT_LEFT>(std::move(left), std::move(right));
    default:
        return binary<E::SHIFT_RIGHT>(std::move(left), std::move(right));
    }
}

} // namespace

// Comparisons give 1 or 0. AND and OR are not handled here and would fall to the default, 0.
int32_t applyBinaryOperation(int32_t kind, int32_t left, int32_t right) {
    using E = MidiEventExpression;
    switch (kind) {
    case E::EQUALS:
        return left == right;
    case E::NOT_EQUALS:
        return left != right;
    case E::LESS_THAN:
        return left < right;
    case E::LESS_THAN_EQUALS:
        return left <= right;
    case E::GREATER_THAN:
        return left > right;
    case E::GREATER_THAN_EQUALS:
        return left >= right;
    case E::BIT_AND:
        return left & right;
    case E::BIT_OR:
        return left | right;
    case E::BIT_XOR:
        return left ^ right;
    case E::PLUS:
        return wrap(static_cast<int64_t>(left) + right);
    case E::MINUS:
        return wrap(static_cast<int64_t>(left) - right);
    case E::MULTIPLY:
        return wrap(static_cast<int64_t>(left) * right);
    // The hardware traps on both of these (SIGFPE), and the evaluating thread is a real-time one: a
    // division by 0 gives 0, and INT_MIN / -1 wraps around to INT_MIN with remainder 0.
    case E::DIVIDE:
        if (right == 0)
            return 0;
        // The quotient is rounded towards 0, so -7 / 2 gives -3, and the remainder below takes the
        // sign of the left operand, here -1.
        return wrap(static_cast<int64_t>(left) / right);
    case E::REMAINDER:
        if (right == 0)
            return 0;
        return static_cast<int32_t>(static_cast<int64_t>(left) % right);
    case E::SHIFT_LEFT:
        // Only the low five bits of the count are used, because shifting by 32 or more is
        // undefined; 1 shifted by 33 gives 2. The left operand is shifted as unsigned so that bits
        // may run into the sign bit.
        return static_cast<int32_t>(static_cast<uint32_t>(left) << (right & 31));
    case E::SHIFT_RIGHT:
        // A negative left operand keeps its sign: -8 shifted right by 1 gives -4.
        return left >> (right & 31);
    default:
        return 0;
    }
}

// The values 3, 23, 21, 144 read as EQUALS, its left operand STATUS_VARIABLE, then its right
// operand INT_LITERAL with the value 144. The tree gives 1 for a message with status 0x90 and 0
// for others.
SmartPtr<MidiEventExpression> MidiEventExpression::read(base::core::InputStream* in) {
    int32_t kind = in->readInt32();
    // NOT has number 2, between OR and EQUALS, but takes one operand, so the test leaves a gap for
    // it.
    if ((kind >= AND && kind <= OR) || (kind >= EQUALS && kind <= SHIFT_RIGHT)) {
        // The operands are read in two statements because C++ leaves the order of evaluation of
        // function arguments open, and the left one comes first in the stream.
        MidiEventExpressionRef left = read(in);
        MidiEventExpressionRef right = read(in);
        return makeBinary(kind, std::move(left), std::move(right));
    }
    switch (kind) {
    case NOT:
        return new NotMidiEventExpression(read(in));
    case TRUE_LITERAL:
        // The literal 1 is also what a true comparison gives, so the two compare as equal.
        return new IntLiteralMidiEventExpression(1);
    case FALSE_LITERAL:
        return new IntLiteralMidiEventExpression(0);
    case INT_LITERAL:
        return new IntLiteralMidiEventExpression(in->readInt32());
    case EVENT_VARIABLE:
        return new EventVariableMidiEventExpression();
    case STATUS_VARIABLE:
        return new StatusVariableMidiEventExpression();
    case DATA1_VARIABLE:
        return new Data1VariableMidiEventExpression();
    case DATA2_VARIABLE:
        return new Data2VariableMidiEventExpression();
    case CHANNEL_VARIABLE:
        return new ChannelVariableMidiEventExpression();
    default:
        base::core::abort(base::core::String("Illegal state: Invalid MIDI event Expression type"), MATCHER_SOURCE_PATH,
                          __LINE__);
    }
}

} // namespace MidiSystem
