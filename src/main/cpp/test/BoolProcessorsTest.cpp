#include "base/core/Assert.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/processor/BoolAttributeProcessor.h"
#include "src/main/cpp/processor/BoolExpressionProcessor.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>

using namespace engine;
using namespace engine::test;

namespace {

using Events = std::vector<std::pair<time_fx1616, bool>>;

PortList boolPorts(unsigned n) {
    switch (n) {
    case 1:
        return portList(25);
    case 2:
        return portList(25, 25);
    case 3:
        return portList(25, 25, 25);
    default:
        return portList(25, 25, 25, 25);
    }
}

class BoolExpression : public ::testing::Test {
protected:
    BoolExpressionProcessor& make(char const* expression, unsigned inputs) {
        processor = makeProcessor<BoolExpressionProcessor>(boolPorts(inputs), portList(25));
        for (unsigned i = 0; i < inputs; ++i)
            processor->connectInport(i, sources[i].port());
        processor->setExpression(expression);
        processor->configureProcessFunc();
        return *processor;
    }
    Events run() {
        processor->process(engine.context());
        return boolEvents(processor->getOutport(0));
    }

    TestEngine engine{256};
    BoolSource sources[4];
    std::unique_ptr<BoolExpressionProcessor> processor;
};

// Every combination of the inputs, against the same expression written in C++.
TEST_F(BoolExpression, MuteExpressionsMatchTheirTruthTables) {
    struct {
        char const* text;
        unsigned inputs;
        std::function<bool(bool, bool, bool, bool)> expected;
    } const cases[] = {
        {"!b&(a|c)", 3, [](bool a, bool b, bool c, bool) { return !b && (a || c); }},
        {"(!b|d)&(a|c)", 4, [](bool a, bool b, bool c, bool d) { return (!b || d) && (a || c); }},
        {"a&b|c", 3, [](bool a, bool b, bool c, bool) { return (a && b) || c; }},
        {"a|b&c", 3, [](bool a, bool b, bool c, bool) { return a || (b && c); }},
        {" a | b ", 2, [](bool a, bool b, bool, bool) { return a || b; }},
        {"!!a&b", 2, [](bool a, bool b, bool, bool) { return a && b; }},
        {"(a|b", 2, [](bool a, bool b, bool, bool) { return a || b; }},
    };
    for (auto const& c : cases) {
        for (unsigned bits = 0; bits < (1u << c.inputs); ++bits) {
            make(c.text, c.inputs);
            bool v[4] = {};
            for (unsigned i = 0; i < c.inputs; ++i) {
                v[i] = (bits >> i) & 1;
                sources[i].start(false).at(10, v[i]);
            }
            Events events = run();
            bool const expected = c.expected(v[0], v[1], v[2], v[3]);
            EXPECT_EQ(processor->getOutputValue(), expected) << c.text << " inputs " << bits;
            // The block starts from the value set when the expression was given (all false).
            bool const initial = c.expected(false, false, false, false);
            Events want{{INT32_MIN, initial}};
            if (expected != initial)
                want.emplace_back(10 * 256, expected);
            EXPECT_EQ(events, want) << c.text << " inputs " << bits;
        }
    }
}

TEST_F(BoolExpression, SimultaneousEventsGiveOneEvaluation) {
    make("!b&(a|c)", 3);
    sources[0].start(false).at(5, true);
    sources[1].start(false);
    sources[2].start(false);
    EXPECT_EQ(run(), (Events{{INT32_MIN, false}, {5 * 256, true}}));
    // a falls while c rises at the same time: the result stays true and nothing is emitted.
    sources[0].start(true).at(7, false);
    sources[1].start(false);
    sources[2].start(false).at(7, true);
    EXPECT_EQ(run(), (Events{{INT32_MIN, true}}));
    // No events at all: nothing is evaluated and the last value carries over.
    sources[0].start(false);
    sources[1].start(false);
    sources[2].start(true);
    EXPECT_EQ(run(), (Events{{INT32_MIN, true}}));
}

// The first block of a processor joined to inputs that already hold values: an input whose carried start
// value is all it brings in that block still counts when another input changes.
TEST_F(BoolExpression, AnInputHoldingOnlyItsStartValueCountsInTheFirstBlock) {
    make("a|b", 2);
    sources[0].start(true);
    sources[1].start(false).at(4, false);
    EXPECT_EQ(run(), (Events{{INT32_MIN, false}, {4 * 256, true}}));
    EXPECT_TRUE(processor->getOutputValue());
    make("a&b", 2);
    sources[0].start(true);
    sources[1].start(false).at(6, true);
    EXPECT_EQ(run(), (Events{{INT32_MIN, false}, {6 * 256, true}}));
}

// The first block brings no event at all, only the inputs' carried start values: they count all the
// same, and a result they change is emitted at the block's start. The next block with the same start
// values emits nothing new.
TEST_F(BoolExpression, CarriedStartValuesCountInABlockWithoutEvents) {
    struct {
        char const* text;
        unsigned inputs;
        std::function<bool(bool, bool, bool, bool)> expected;
    } const cases[] = {
        {"a|b", 2, [](bool a, bool b, bool, bool) { return a || b; }},
        {"a&b", 2, [](bool a, bool b, bool, bool) { return a && b; }},
        {"!b&(a|c)", 3, [](bool a, bool b, bool c, bool) { return !b && (a || c); }},
        {"(!b|d)&(a|c)", 4, [](bool a, bool b, bool c, bool d) { return (!b || d) && (a || c); }},
    };
    for (auto const& c : cases) {
        for (unsigned bits = 0; bits < (1u << c.inputs); ++bits) {
            make(c.text, c.inputs);
            bool v[4] = {};
            for (unsigned i = 0; i < c.inputs; ++i) {
                v[i] = (bits >> i) & 1;
                sources[i].start(v[i]);
            }
            bool const initial = c.expected(false, false, false, false);
            bool const expected = c.expected(v[0], v[1], v[2], v[3]);
            Events want{{INT32_MIN, initial}};
            if (expected != initial)
                want.emplace_back(0, expected);
            EXPECT_EQ(run(), want) << c.text << " start values " << bits;
            EXPECT_EQ(processor->getOutputValue(), expected) << c.text << " start values " << bits;
            EXPECT_EQ(run(), (Events{{INT32_MIN, expected}})) << c.text << " start values " << bits;
        }
    }
    // The case that was wrong: "a|b" with a carried true on a and a false b gives true.
    make("a|b", 2);
    sources[0].start(true);
    sources[1].start(false);
    EXPECT_EQ(run(), (Events{{INT32_MIN, false}, {0, true}}));
    EXPECT_TRUE(processor->getOutputValue());
}

// More changes in one block than the output has room for: processf allocates nothing, keeps the room it
// was made with, and the block still ends with the right value.
TEST_F(BoolExpression, ABlockOfMoreChangesThanTheOutputHoldsAllocatesNothingAndEndsRight) {
    make("a|b", 2);
    unsigned const changes = BoolExpressionProcessor::OUTPUT_CAPACITY + 45;
    BoolSource& a = sources[0].start(false);
    for (unsigned i = 1; i <= changes; ++i)
        a.at(i, i % 2 == 1);
    sources[1].start(false);
    enginetest::startCountingAllocations();
    processor->process(engine.context());
    EXPECT_EQ(enginetest::stopCountingAllocations(), 0);
    Events const events = boolEvents(processor->getOutport(0));
    ASSERT_EQ(events.size(), BoolExpressionProcessor::OUTPUT_CAPACITY);
    EXPECT_EQ(events[1], (std::pair<time_fx1616, bool>(1 * 256, true)));
    // The last change (an odd count of them: true) sits in the last record.
    EXPECT_EQ(events.back(), (std::pair<time_fx1616, bool>(time_fx1616(changes) * 256, true)));
    EXPECT_TRUE(processor->getOutputValue());
}

TEST_F(BoolExpression, AnUnconnectedInportStopsTheProcessor) {
    processor = makeProcessor<BoolExpressionProcessor>(boolPorts(2), portList(25));
    processor->connectInport(0, sources[0].port());
    processor->configureProcessFunc();
    EXPECT_FALSE(processor->getProcessFunc().hasFunction());
    processor->connectInport(1, sources[1].port());
    EXPECT_TRUE(processor->getProcessFunc().hasFunction());
}

TEST_F(BoolExpression, AndProcessorEmitsFalseWhenMade) {
    auto andProcessor = makeProcessor<BoolAndProcessor>(boolPorts(2), portList(25));
    EXPECT_EQ(boolEvents(andProcessor->getOutport(0)), (Events{{0, false}}));
    auto orProcessor = makeProcessor<BoolOrProcessor>(boolPorts(2), portList(25));
    orProcessor->connectInport(0, sources[0].port());
    orProcessor->connectInport(1, sources[1].port());
    sources[0].start(false);
    sources[1].start(false).at(3, true);
    orProcessor->process(engine.context());
    EXPECT_EQ(boolEvents(orProcessor->getOutport(0)), (Events{{INT32_MIN, false}, {3 * 256, true}}));
}

TEST_F(BoolExpression, OneInputIsReportedAsNotImplementedAndEmitsNothing) {
    make("a", 1);
    sources[0].start(false).at(4, true);
    EXPECT_THROW(processor->process(engine.context()), base::core::AssertionFailedException);
    EXPECT_EQ(boolEvents(processor->getOutport(0)), (Events{{INT32_MIN, false}}));
}

using BoolExpressionDeathTest = BoolExpression;

TEST_F(BoolExpressionDeathTest, MalformedExpressionsEndWithTheParseError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (char const* text : {"a)", "A", "a^b", "a|", "&a", "", "a!b", "i", "z&a", "()"}) {
        EXPECT_DEATH(make(text, 2), "Illegal state: Parsing error: expected token not found") << text;
    }
}

TEST(BoolAttribute, EmitsOnceAfterEachChangeThenSwitchesItselfOff) {
    TestEngine engine{256};
    auto attribute = makeProcessor<BoolAttributeProcessor>(portList(), portList(25));
    attribute->configureProcessFunc();
    EXPECT_EQ(boolEvents(attribute->getOutport(0)), (Events{{0, false}}));
    attribute->setValue(true);
    attribute->process(engine.context());
    EXPECT_EQ(boolEvents(attribute->getOutport(0)), (Events{{INT32_MIN, false}, {0, true}}));
    attribute->process(engine.context());
    EXPECT_EQ(boolEvents(attribute->getOutport(0)), (Events{{INT32_MIN, true}}));
    EXPECT_TRUE(attribute->isDisabled());
    EXPECT_FALSE(attribute->getProcessFunc().hasFunction());

    std::unique_ptr<Arguments> message(Arguments::createWithBool(false));
    attribute->onMessage(2, message.get());
    EXPECT_TRUE(attribute->isDisabled());
    attribute->onMessage(1, message.get());
    EXPECT_FALSE(attribute->isDisabled());
    ASSERT_TRUE(attribute->getProcessFunc().hasFunction());
    attribute->process(engine.context());
    EXPECT_EQ(boolEvents(attribute->getOutport(0)), (Events{{INT32_MIN, true}, {0, false}}));
}

} // namespace
