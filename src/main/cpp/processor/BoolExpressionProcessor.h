#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/core/TimeTypes.h"

#include <cstdint>
#include <memory>

namespace engine {

// Tokens of a boolean expression text: "&", "|", "(", ")", "!", a lowercase letter, the end, and
// anything else (undefined).
class Token {
public:
    virtual ~Token() = default;
    // The token's text; null for the end and for an undefined character.
    virtual char const* getText() const = 0;
    virtual int getType() const = 0;
};

class BooleanAndToken final : public Token {
public:
    static constexpr int TYPE = 0;
    char const* getText() const override { return "&"; }
    int getType() const override { return TYPE; }
};

class BooleanOrToken final : public Token {
public:
    static constexpr int TYPE = 1;
    char const* getText() const override { return "|"; }
    int getType() const override { return TYPE; }
};

class OpenParanthesisToken final : public Token {
public:
    static constexpr int TYPE = 2;
    char const* getText() const override { return "("; }
    int getType() const override { return TYPE; }
};

class CloseParanthesisToken final : public Token {
public:
    static constexpr int TYPE = 3;
    char const* getText() const override { return ")"; }
    int getType() const override { return TYPE; }
};

class ExclamationMarkToken final : public Token {
public:
    static constexpr int TYPE = 4;
    char const* getText() const override { return "!"; }
    int getType() const override { return TYPE; }
};

class EndOfStreamToken final : public Token {
public:
    static constexpr int TYPE = 5;
    char const* getText() const override { return nullptr; }
    int getType() const override { return TYPE; }
};

class IdentifierToken final : public Token {
public:
    static constexpr int TYPE = 6;
    explicit IdentifierToken(char letter) : mText{letter, 0} {}
    char const* getText() const override { return mText; }
    int getType() const override { return TYPE; }
    char getLetter() const { return mText[0]; }

private:
    char mText[2];
};

class UndefinedToken final : public Token {
public:
    static constexpr int TYPE = 7;
    char const* getText() const override { return nullptr; }
    int getType() const override { return TYPE; }
};

// A node of a parsed expression; a node owns its children.
class BoolExpression {
public:
    virtual ~BoolExpression() = default;
    virtual bool evaluate() const = 0;
};

class ValueBoolExpression final : public BoolExpression {
public:
    explicit ValueBoolExpression(bool const* variable) : mVariable(variable) {}
    bool evaluate() const override { return *mVariable; }

private:
    bool const* mVariable;
};

class BoolNotExpression final : public BoolExpression {
public:
    explicit BoolNotExpression(std::unique_ptr<BoolExpression> child) : mChild(std::move(child)) {}
    bool evaluate() const override { return !mChild->evaluate(); }

private:
    std::unique_ptr<BoolExpression> mChild;
};

class TwoOpBoolExpression : public BoolExpression {
public:
    TwoOpBoolExpression(std::unique_ptr<BoolExpression> left, std::unique_ptr<BoolExpression> right)
        : mLeft(std::move(left)), mRight(std::move(right)) {}

protected:
    std::unique_ptr<BoolExpression> mLeft;
    std::unique_ptr<BoolExpression> mRight;
};

// The right side is read only when the left one is true.
class BoolAndExpression final : public TwoOpBoolExpression {
public:
    using TwoOpBoolExpression::TwoOpBoolExpression;
    bool evaluate() const override { return mLeft->evaluate() && mRight->evaluate(); }
};

// The right side is read only when the left one is false.
class BoolOrExpression final : public TwoOpBoolExpression {
public:
    using TwoOpBoolExpression::TwoOpBoolExpression;
    bool evaluate() const override { return mLeft->evaluate() || mRight->evaluate(); }
};

// Combines two to four bool event inputs (inport i is the letter "a" + i) through an expression such as
// "!b&(a|c)"; "&" binds tighter than "|", "!" negates the factor after it. Emits an event whenever the
// result changes, one evaluation per distinct event time; an input's carried start value counts from the
// block it first appears in, whether or not another input changes there. A malformed expression ends
// the program with "Parsing error: expected token not found". setExpression on the object-manager thread;
// processf on the audio thread.
class BoolExpressionProcessor : public DynamicPortsProcessor {
public:
    static constexpr int NUM_VARIABLES = 8;
    // Output events per block that processf can write (reserved at construction): one per distinct input
    // event time, far beyond what mute and solo inputs produce. Past it the last record is rewritten.
    static constexpr uint32_t OUTPUT_CAPACITY = 256;

    BoolExpressionProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env);
    ~BoolExpressionProcessor() override;

    ProcessableAndProcessFunc chooseProcessFunc(ProcessableOptions* options) override;
    void inportWasConnected(unsigned int index) override;
    void onDisconnect(unsigned int index) override;

    void setExpression(char const* text);
    bool getOutputValue() const { return mOutputValue; }

    void processf(Context const* context);

private:
    // mayGrow: off the audio thread (setExpression), where the buffer may double as it fills.
    void appendOutputEvent(time_fx1616 time, bool value, bool mayGrow);
    // A block whose inputs bring only their carried-over start values.
    void takeUnseenStartValues(unsigned int inports);

    std::unique_ptr<BoolExpression> mExpression;
    bool mVariables[NUM_VARIABLES] = {};
    bool mOutputValue = false;
};

class BoolAndProcessor final : public BoolExpressionProcessor {
public:
    BoolAndProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env);
};

class BoolOrProcessor final : public BoolExpressionProcessor {
public:
    BoolOrProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env);
};

} // namespace engine
