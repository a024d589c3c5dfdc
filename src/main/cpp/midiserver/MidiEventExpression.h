// MIDI event expressions: small integer expression trees over a packed MIDI message (its status,
// channel and data bytes) with which the application's hardware-controller support selects incoming
// MIDI and extracts values from it. They arrive over the MIDI provider connection, one tree per message,
// and are immutable once read, so any thread may evaluate a tree that it holds a reference to.
//
// Real-time: evaluate() allocates nothing and never traps: the arithmetic wraps around in 32 bits, and
// division and remainder by 0 (and the one overflowing quotient) have defined answers below.
#pragma once

#include "base/core/InputStream.h"
#include "base/core/Object.h"
#include "src/main/include/engine/event/Events.h"

#include <cstdint>

namespace MidiSystem {

class MidiEventExpression : public base::core::Object {
public:
    // The kind numbers of the serialised form.
    enum Kind : int32_t {
        AND = 0,
        OR = 1,
        NOT = 2,
        EQUALS = 3,
        NOT_EQUALS = 4,
        LESS_THAN = 5,
        LESS_THAN_EQUALS = 6,
        GREATER_THAN = 7,
        GREATER_THAN_EQUALS = 8,
        BIT_AND = 9,
        BIT_OR = 10,
        BIT_XOR = 11,
        PLUS = 12,
        MINUS = 13,
        MULTIPLY = 14,
        DIVIDE = 15,
        REMAINDER = 16,
        SHIFT_LEFT = 17,
        SHIFT_RIGHT = 18,
        TRUE_LITERAL = 19,
        FALSE_LITERAL = 20,
        INT_LITERAL = 21,
        EVENT_VARIABLE = 22,
        STATUS_VARIABLE = 23,
        DATA1_VARIABLE = 24,
        DATA2_VARIABLE = 25,
        CHANNEL_VARIABLE = 26,
    };

    virtual int32_t evaluate(engine::MidiEvent const& event) const = 0;

    // Reads one tree, depth first, left operand before right (int32 kinds and literals in the stream's
    // byte order). An undefined kind stops the process.
    static base::core::SmartPtr<MidiEventExpression> read(base::core::InputStream* in);
};

using MidiEventExpressionRef = base::core::SmartPtr<MidiEventExpression>;

// The operation of a two-operand kind (AND and OR excepted, which short-circuit) on evaluated operands.
int32_t applyBinaryOperation(int32_t kind, int32_t left, int32_t right);

class AndMidiEventExpression : public MidiEventExpression {
public:
    AndMidiEventExpression(MidiEventExpressionRef left, MidiEventExpressionRef right)
        : mLeft(std::move(left)), mRight(std::move(right)) {}
    int32_t evaluate(engine::MidiEvent const& event) const override {
        return mLeft->evaluate(event) != 0 && mRight->evaluate(event) != 0 ? 1 : 0;
    }

private:
    MidiEventExpressionRef mLeft;
    MidiEventExpressionRef mRight;
};

class OrMidiEventExpression : public MidiEventExpression {
public:
    OrMidiEventExpression(MidiEventExpressionRef left, MidiEventExpressionRef right)
        : mLeft(std::move(left)), mRight(std::move(right)) {}
    int32_t evaluate(engine::MidiEvent const& event) const override {
        return mLeft->evaluate(event) != 0 || mRight->evaluate(event) != 0 ? 1 : 0;
    }

private:
    MidiEventExpressionRef mLeft;
    MidiEventExpressionRef mRight;
};

class NotMidiEventExpression : public MidiEventExpression {
public:
    explicit NotMidiEventExpression(MidiEventExpressionRef operand) : mOperand(std::move(operand)) {}
    int32_t evaluate(engine::MidiEvent const& event) const override { return mOperand->evaluate(event) == 0 ? 1 : 0; }

private:
    MidiEventExpressionRef mOperand;
};

// Kinds 3 to 18: both operands evaluated, left first, then combined by the kind's operation.
template <int32_t KIND>
class BinaryMidiEventExpression : public MidiEventExpression {
public:
    BinaryMidiEventExpression(MidiEventExpressionRef left, MidiEventExpressionRef right)
        : mLeft(std::move(left)), mRight(std::move(right)) {}
    int32_t evaluate(engine::MidiEvent const& event) const override {
        int32_t left = mLeft->evaluate(event);
        int32_t right = mRight->evaluate(event);
        return applyBinaryOperation(KIND, left, right);
    }

private:
    MidiEventExpressionRef mLeft;
    MidiEventExpressionRef mRight;
};

using EqualsMidiEventExpression = BinaryMidiEventExpression<MidiEventExpression::EQUALS>;
using NotEqualsMidiEventExpression = BinaryMidiEventExpression<MidiEventExpression::NOT_EQUALS>;
using LessThanMidiEventExpression = BinaryMidiEventExpression<MidiEventExpression::LESS_THAN>;
using LessThanEqualsMidiEventExpression = BinaryMidiEventExpression<MidiEventExpression::LESS_THAN_EQUALS>;
using GreaterThanMidiEventExpression = BinaryMidiEventExpression<MidiEventExpression::GREATER_THAN>;
using GreaterThanEqualsMidiEventExpression = BinaryMidiEventExpression<MidiEventExpression::GREATER_THAN_EQUALS>;
using BitAndMidiEventExpression = BinaryMidiEventExpression<MidiEventExpression::BIT_AND>;
using BitOrMidiEventExpression = BinaryMidiEventExpression<MidiEventExpression::BIT_OR>;
using BitXOrMidiEventExpression = BinaryMidiEventExpression<MidiEventExpression::BIT_XOR>;
using PlusMidiEventExpression = BinaryMidiEventExpression<MidiEventExpression::PLUS>;
using MinusMidiEventExpression = BinaryMidiEventExpression<MidiEventExpression::MINUS>;
using MultiplyMidiEventExpression = BinaryMidiEventExpression<MidiEventExpression::MULTIPLY>;
using DivideMidiEventExpression = BinaryMidiEventExpression<MidiEventExpression::DIVIDE>;
using RemainderMidiEventExpression = BinaryMidiEventExpression<MidiEventExpression::REMAINDER>;
using ShiftLeftMidiEventExpression = BinaryMidiEventExpression<MidiEventExpression::SHIFT_LEFT>;
using ShiftRightMidiEventExpression = BinaryMidiEventExpression<MidiEventExpression::SHIFT_RIGHT>;

// Kinds 19 (1), 20 (0) and 21 (the value read after the kind).
class IntLiteralMidiEventExpression : public MidiEventExpression {
public:
    explicit IntLiteralMidiEventExpression(int32_t value) : mValue(value) {}
    int32_t evaluate(engine::MidiEvent const&) const override { return mValue; }

private:
    int32_t mValue;
};

// The status byte and the two data bytes as one big-endian number.
class EventVariableMidiEventExpression : public MidiEventExpression {
public:
    int32_t evaluate(engine::MidiEvent const& event) const override {
        return (event.midi & 0xFF) << 16 | (event.midi >> 8 & 0xFF) << 8 | (event.midi >> 16 & 0xFF);
    }
};

class StatusVariableMidiEventExpression : public MidiEventExpression {
public:
    int32_t evaluate(engine::MidiEvent const& event) const override { return event.midi & 0xFF; }
};

class Data1VariableMidiEventExpression : public MidiEventExpression {
public:
    int32_t evaluate(engine::MidiEvent const& event) const override { return event.midi >> 8 & 0x7F; }
};

class Data2VariableMidiEventExpression : public MidiEventExpression {
public:
    int32_t evaluate(engine::MidiEvent const& event) const override { return event.midi >> 16 & 0x7F; }
};

// System messages (status 0xF0 and above) have no channel: 0.
class ChannelVariableMidiEventExpression : public MidiEventExpression {
public:
    int32_t evaluate(engine::MidiEvent const& event) const override {
        int32_t status = event.midi & 0xFF;
        return status >= 0xF0 ? 0 : status & 0x0F;
    }
};

} // namespace MidiSystem
