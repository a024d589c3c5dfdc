#include "src/main/cpp/processor/BoolExpressionProcessor.h"

#include "base/core/Assert.h"
#include "base/core/String.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/port/EventInport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/include/engine/event/Events.h"

#include <climits>
#include <cstring>

namespace engine {

namespace {

// The places these reports have always named, kept so that reports read the same.
constexpr char const* REPORT_FILE = "src/main/cpp/processor/BoolExpressionProcessor";
constexpr int PARSE_ERROR_LINE = 304;
constexpr int NOT_IMPLEMENTED_LINE = 650;
constexpr int MAX_EVALUATED_INPORTS = 4;

[[noreturn]] void parseError() {
    base::core::abort(base::core::String("Illegal state: Parsing error: expected token not found"), REPORT_FILE,
                      PARSE_ERROR_LINE);
}

void reportNotImplemented() {
    static bool skipAlways = false;
    if (!base::core::ARE_ASSERTIONS_ENABLED || skipAlways)
        return;
    if (base::core::assertionFailed(base::core::String("false"), base::core::String("Not implemented"), REPORT_FILE,
                                    NOT_IMPLEMENTED_LINE, &skipAlways))
        base::core::breakIntoDebugger();
}

// One token per step over a zero-terminated text; reading a token retires the current one to previous.
class Tokenizer {
public:
    explicit Tokenizer(char const* text) : mText(text), mCurrent(std::make_unique<UndefinedToken>()) {}

    Token const& current() const { return *mCurrent; }
    bool atEnd() const { return mEnd; }

    void read() {
        mPrevious = std::move(mCurrent);
        while (mText[mPosition] == ' ')
            ++mPosition;
        char const c = mText[mPosition];
        if (c == 0) {
            mEnd = true;
            mCurrent = std::make_unique<EndOfStreamToken>();
            return;
        }
        ++mPosition;
        switch (c) {
        case '!':
            mCurrent = std::make_unique<ExclamationMarkToken>();
            break;
        case '&':
            mCurrent = std::make_unique<BooleanAndToken>();
            break;
        case '(':
            mCurrent = std::make_unique<OpenParanthesisToken>();
            break;
        case ')':
            mCurrent = std::make_unique<CloseParanthesisToken>();
            break;
        case '|':
            mCurrent = std::make_unique<BooleanOrToken>();
            break;
        default:
            if (c >= 'a' && c <= 'z')
                mCurrent = std::make_unique<IdentifierToken>(c);
            else
                mCurrent = std::make_unique<UndefinedToken>();
        }
    }

private:
    char const* mText;
    size_t mPosition = 0;
    bool mEnd = false;
    std::unique_ptr<Token> mCurrent;
    std::unique_ptr<Token> mPrevious;
};

// Recursive descent: or := and ("|" and)*; and := factor ("&" factor)*; factor := "(" or ")" | letter |
// "!" factor. An empty operand, or a letter without a variable, is a parse error: the tree never has a
// place that evaluation cannot read.
class Parser {
public:
    Parser(char const* text, bool* variables) : mTokens(text), mVariables(variables) { mTokens.read(); }

    std::unique_ptr<BoolExpression> parse() {
        std::unique_ptr<BoolExpression> tree = parseOr();
        expect(EndOfStreamToken::TYPE);
        return tree;
    }

private:
    std::unique_ptr<BoolExpression> parseOr() {
        std::unique_ptr<BoolExpression> result = parseAnd();
        while (mTokens.current().getType() == BooleanOrToken::TYPE) {
            mTokens.read();
            result = std::make_unique<BoolOrExpression>(std::move(result), parseAnd());
        }
        return result;
    }

    std::unique_ptr<BoolExpression> parseAnd() {
        std::unique_ptr<BoolExpression> result = parseFactor();
        while (mTokens.current().getType() == BooleanAndToken::TYPE) {
            mTokens.read();
            result = std::make_unique<BoolAndExpression>(std::move(result), parseFactor());
        }
        return result;
    }

    std::unique_ptr<BoolExpression> parseFactor() {
        Token const& token = mTokens.current();
        if (token.getType() == OpenParanthesisToken::TYPE) {
            mTokens.read();
            std::unique_ptr<BoolExpression> inner = parseOr();
            expect(CloseParanthesisToken::TYPE);
            return inner;
        }
        if (token.getType() == IdentifierToken::TYPE) {
            int const variable = static_cast<IdentifierToken const&>(token).getLetter() - 'a';
            if (variable >= BoolExpressionProcessor::NUM_VARIABLES)
                parseError();
            mTokens.read();
            return std::make_unique<ValueBoolExpression>(&mVariables[variable]);
        }
        if (token.getType() == ExclamationMarkToken::TYPE) {
            mTokens.read();
            return std::make_unique<BoolNotExpression>(parseFactor());
        }
        parseError();
    }

    // At the end of the text a missing token is accepted (an unclosed parenthesis).
    void expect(int type) {
        if (mTokens.atEnd())
            return;
        if (mTokens.current().getType() != type)
            parseError();
        mTokens.read();
    }

    Tokenizer mTokens;
    bool* mVariables;
};

} // namespace

BoolExpressionProcessor::BoolExpressionProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    createPorts(spec, env);
    // The room processf writes into: it never grows the buffer there.
    if (auto* outport = static_cast<EventOutport*>(getOutport(0));
        outport != nullptr && outport->getOwnBuffer() != nullptr)
        static_cast<EventBufferBase*>(outport->getOwnBuffer())->reserve(OUTPUT_CAPACITY);
    updateNeedProcess();
}

BoolExpressionProcessor::~BoolExpressionProcessor() = default;

void BoolExpressionProcessor::setExpression(char const* text) {
    mExpression = Parser(text, mVariables).parse();
    mOutputValue = mExpression->evaluate();
    appendOutputEvent(0, mOutputValue, true);
}

void BoolExpressionProcessor::appendOutputEvent(time_fx1616 time, bool value, bool mayGrow) {
    auto* outport = static_cast<EventOutport*>(getOutport(0));
    if (outport == nullptr || outport->getOwnBuffer() == nullptr)
        return;
    BoolEvent event;
    event.time = time;
    event.value = value;
    auto* buffer = static_cast<EventBufferBase*>(outport->getOwnBuffer());
    if (!mayGrow && buffer->getCount() > 0 && buffer->getCount() >= buffer->getCapacity()) {
        // Full on the audio thread: the last change of the block takes the last record, so the value the
        // block ends with (the next block's start state) stays right; the changes in between are lost.
        std::memcpy(buffer->getRecord(buffer->getCount() - 1u), &event, sizeof event);
        return;
    }
    buffer->appendRecord(&event);
}

ProcessableAndProcessFunc BoolExpressionProcessor::chooseProcessFunc(ProcessableOptions*) {
    for (unsigned int i = 0; i < numInports(); ++i)
        if (!getInport(i)->isConnected())
            return {};
    return ProcessableAndProcessFunc::of(this, &BoolExpressionProcessor::processf);
}

void BoolExpressionProcessor::inportWasConnected(unsigned int index) {
    DynamicPortsProcessor::inportWasConnected(index);
    reconfigureAndNotifyParent();
}

void BoolExpressionProcessor::onDisconnect(unsigned int index) {
    DynamicPortsProcessor::onDisconnect(index);
    reconfigureAndNotifyParent();
}

// Audio thread.
void BoolExpressionProcessor::processf(Context const*) {
    auto* outport = static_cast<DiscreteParameterOutport*>(getOutport(0));
    outport->clear();
    unsigned int const inports = numInports();
    bool anyEvents = false;
    for (unsigned int i = 0; i < inports; ++i)
        anyEvents = anyEvents || static_cast<DiscreteParameterInport*>(getInport(i))->hasEventsInThisBlock();
    if (!anyEvents) {
        // No input changes in this block, but an input may start it with a value its variable has not
        // taken (the first block after the inputs were joined, or after a time without processing).
        if (inports >= 2 && inports <= MAX_EVALUATED_INPORTS)
            takeUnseenStartValues(inports);
        return;
    }
    if (inports < 2 || inports > MAX_EVALUATED_INPORTS) {
        reportNotImplemented();
        return;
    }

    // Slots past the inport count are never read.
    auto inport = [this, inports](unsigned int i) {
        return static_cast<EventInport const*>(getInport(i < inports ? i : 0));
    };
    EventIterator<BoolEvent> cursors[MAX_EVALUATED_INPORTS] = {EventIterator<BoolEvent>(inport(0)),
                                                               EventIterator<BoolEvent>(inport(1)),
                                                               EventIterator<BoolEvent>(inport(2)),
                                                               EventIterator<BoolEvent>(inport(3))};
    // A carried-over first event is the value the input holds from the block's start: no time to evaluate
    // at, but the input's variable (its last value) takes it, so that an input whose start value is all it
    // has counts from the first block on.
    for (unsigned int i = 0; i < inports; ++i)
        if (!cursors[i].isAtEnd() && cursors[i].getTime() == INT32_MIN) {
            mVariables[i] = cursors[i].get()->value;
            cursors[i].next();
        }
    for (;;) {
        time_fx1616 t = INT32_MAX;
        for (unsigned int i = 0; i < inports; ++i)
            if (!cursors[i].isAtEnd() && cursors[i].getTime() < t)
                t = cursors[i].getTime();
        if (t == INT32_MAX || t == INT32_MIN)
            return;
        bool const before = mOutputValue;
        for (unsigned int i = 0; i < inports; ++i) {
            if (!cursors[i].isAtEnd() && cursors[i].getTime() == t) {
                mVariables[i] = cursors[i].get()->value;
                cursors[i].next();
            }
        }
        mOutputValue = mExpression ? mExpression->evaluate() : false;
        if (mOutputValue != before)
            appendOutputEvent(t, mOutputValue, false);
    }
}

// Audio thread. Only carried-over start values in this block: each input's start value that differs from
// its variable is taken, and a result that changes by it is emitted at the block's start.
void BoolExpressionProcessor::takeUnseenStartValues(unsigned int inports) {
    bool changed = false;
    for (unsigned int i = 0; i < inports; ++i) {
        EventIterator<BoolEvent> cursor(static_cast<EventInport const*>(getInport(i)));
        if (cursor.isAtEnd() || cursor.getTime() != INT32_MIN)
            continue;
        bool const value = cursor.get()->value;
        if (mVariables[i] != value) {
            mVariables[i] = value;
            changed = true;
        }
    }
    if (!changed)
        return;
    bool const before = mOutputValue;
    mOutputValue = mExpression ? mExpression->evaluate() : false;
    if (mOutputValue != before)
        appendOutputEvent(0, mOutputValue, false);
}

BoolAndProcessor::BoolAndProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env)
    : BoolExpressionProcessor(spec, env) {
    setExpression("a&b");
}

BoolOrProcessor::BoolOrProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env)
    : BoolExpressionProcessor(spec, env) {
    setExpression("a|b");
}

} // namespace engine
