/*
 * Runs the switcher, mute and fixed delay processors block by block and checks what leaves their
 * first output. Fixtures connect constant or click signals and a scripted on/off source, then call
 * configureProcessFunc, before a test processes blocks. An output can either forward another port
 * unchanged or carry rendered samples, so tests compare port addresses in the first case and
 * buffer contents in the second. State carried between blocks, such as fades and pending delay, is
 * followed over several runs.
 */
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/processor/AudioSwitcherProcessor.h"
#include "src/main/cpp/processor/FixedDelayProcessor.h"
#include "src/main/cpp/processor/MuteProcessor.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace engine;
using namespace engine::test;

namespace {

constexpr unsigned BLOCK = 256;

// Gives the port that the first output currently forwards to. Comparing its address tells a plain
// pass-through from a rendered block, even if the samples would be equal.
AudioOutport const* target(Processor& p) {
    return static_cast<AudioOutport const*>(p.getOutport(0)->getNext());
}

class Switchers : public ::testing::Test {
protected:
    template <typename T>
    std::unique_ptr<T> make() {
        // Inputs 0 and 1 are the signals and input 2 the toggle; false selects a and true selects
        // b.
        auto p = makeProcessor<T>(portList(0, 0, 25), portList(0));
        p->connectInport(0, &a);
        p->connectInport(1, &b);
        p->connectInport(2, toggle.port());
        p->configureProcessFunc();
        return p;
    }
    void SetUp() override {
        // Opposite constants make it visible in each sample which input it came from.
        setCompressed(a, {-1.0f});
        setCompressed(b, {1.0f});
    }

    TestEngine engine{BLOCK, 48000};
    AudioOutport a{BLOCK, 1};
    AudioOutport b{BLOCK, 1};
    BoolSource toggle;
};

TEST_F(Switchers, PlainSwitcherForwardsWhileRestingAndSplitsTheBlockAtTheEvent) {
    auto s = make<AudioSwitcherProcessor>();
    toggle.start(false);
    s->process(engine.context());
    EXPECT_EQ(target(*s), &a);
    // The event falls inside the block, so nothing can be forwarded: samples 0 to 99 come from a
    // and those from 100 on from b.
    toggle.start(false).at(100, true);
    s->process(engine.context());
    AudioBuffer const* out = bufferOf(s->getOutport(0));
    for (unsigned i = 0; i < BLOCK; ++i)
        ASSERT_EQ(out->data()[i], i < 100 ? -1.0f : 1.0f) << i;
    EXPECT_TRUE(s->getState());
    toggle.start(true);
    s->process(engine.context());
    EXPECT_EQ(target(*s), &b);
}

TEST_F(Switchers, FadingSwitcherJumpsAfterARestartAndFadesOverTenMilliseconds) {
    auto s = make<FadingAudioSwitcherProcessor>();
    // The first change after a (re)start jumps.
    toggle.start(false).at(10, true);
    s->process(engine.context());
    EXPECT_EQ(bufferOf(s->getOutport(0))->data()[9], -1.0f);
    EXPECT_EQ(bufferOf(s->getOutport(0))->data()[10], 1.0f);
    EXPECT_FALSE(s->isFading());

    // This is the second change since the start, so it fades from b to a instead of jumping.
    toggle.start(true).at(0, false);
    unsigned samples = 0;
    float previous = 1.0f;
    // Four blocks are 1024 samples, more than the 480 of the fade, so the last ones run after it
    // has ended.
    for (int block = 0; block < 4; ++block) {
        s->process(engine.context());
        // The event belongs to the first block alone; later blocks start at its resulting value.
        toggle.start(false);
        AudioBuffer const* out = bufferOf(s->getOutport(0));
        // Once the fade is over the output forwards a again, and there are no mixed samples left
        // to count.
        if (target(*s) != &a) {
            for (unsigned i = 0; i < BLOCK; ++i) {
                // Maps -1 to 1 onto 0 to 1, the share of b in the mix. It may only fall during
                // this fade.
                float mix = (out->data()[i] + 1.0f) / 2.0f;
                if (mix > 0.0f)
                    ++samples;
                ASSERT_LE(mix, previous);
                previous = mix;
            }
        }
    }
    // Ten milliseconds at 48000 Hz are 480 samples; the margin of 2 allows for the ends of the
    // ramp.
    EXPECT_NEAR(double(samples), 480.0, 2.0);
    EXPECT_EQ(target(*s), &a);
    EXPECT_TRUE(s->needsInputThisBlock(0));
    EXPECT_FALSE(s->needsInputThisBlock(1));

    // Stopping counts as a restart, so the next change jumps again and sample 50 is already at the
    // new input.
    s->stopProcessing();
    toggle.start(false).at(50, true);
    s->process(engine.context());
    EXPECT_EQ(bufferOf(s->getOutport(0))->data()[50], 1.0f);
}

class Mute : public ::testing::Test {
protected:
    void SetUp() override {
        mute = makeProcessor<MuteProcessor>(portList(1, 25), portList(1));
        mute->connectInport(0, &signal);
        mute->connectInport(1, toggle.port());
        mute->configureProcessFunc();
        setCompressed(signal, {1.0f, 1.0f});
    }
    void run() {
        // The processor notices gaps by the iteration number, so it has to advance by one for each
        // block that is meant to be continuous.
        engine.context()->incrementIteration();
        mute->process(engine.context());
    }

    TestEngine engine{BLOCK, 44100};
    AudioOutport signal{BLOCK, 2};
    BoolSource toggle;
    // Declared last and therefore destroyed first, while the ports it is connected to still exist.
    std::unique_ptr<MuteProcessor> mute;
};

TEST_F(Mute, FadesOutOverTwentyMillisecondsThenForwardsTheSilentPort) {
    toggle.start(false);
    run();
    EXPECT_EQ(target(*mute), &signal);
    toggle.start(false).at(0, true);
    unsigned faded = 0;
    // Five blocks are 1280 frames, enough to cover the fade of 0.02 * 44100 = 882 frames.
    for (int block = 0; block < 5; ++block) {
        run();
        toggle.start(true);
        // A forwarded port means that nothing was rendered, so such blocks add nothing to the
        // count.
        if (target(*mute) == &signal || target(*mute) == &NULLPORT_STEREO)
            continue;
        AudioBuffer const* out = bufferOf(mute->getOutport(0));
        for (unsigned i = 0; i < BLOCK; ++i)
            if (out->data()[2 * i] > 0.0f)
                ++faded;
    }
    EXPECT_NEAR(double(faded), 882.0, 2.0);
    EXPECT_EQ(target(*mute), &NULLPORT_STEREO);
}

TEST_F(Mute, AGapInProcessingMakesTheGainJump) {
    toggle.start(false);
    run();
    // The extra step skips an iteration, which makes the next run look like a restart: the gain
    // goes straight to zero instead of fading.
    engine.context()->incrementIteration();
    toggle.start(true);
    run();
    EXPECT_EQ(target(*mute), &NULLPORT_STEREO);
    EXPECT_FALSE(mute->getFade().isFading());
}

TEST_F(Mute, InvertedTrueMeansOn) {
    std::unique_ptr<Arguments> message(Arguments::createWithBool(true));
    // The test keeps ownership of the message; the processor gets a plain pointer.
    mute->onMessage(0, message.get());
    EXPECT_TRUE(mute->isInverted());
    toggle.start(true);
    run();
    EXPECT_EQ(target(*mute), &signal);
    // With inversion on, a false toggle means mute, hence a target gain of 0.
    EXPECT_EQ(mute->calculateTarget(false), 0.0f);
    EXPECT_TRUE(mute->invertIfNeeded(false));
}

class FixedDelay : public ::testing::Test {
protected:
    void SetUp() override {
        delay = makeProcessor<FixedDelayProcessor>(portList(1), portList(1));
        delay->connectInport(0, &signal);
        delay->configureProcessFunc();
    }
    AudioBuffer const* run() {
        delay->process(engine.context());
        return bufferOf(delay->getOutport(0));
    }

    TestEngine engine{BLOCK, 44100};
    AudioOutport signal{BLOCK, 2};
    std::unique_ptr<FixedDelayProcessor> delay;
};

TEST_F(FixedDelay, IrrelevantInputFromTheStartIsTheSilentPortAndNothingRuns) {
    // With no relevant input and an empty line there is nothing to compute, so no process function
    // is set at all.
    EXPECT_FALSE(delay->getProcessFunc().hasFunction());
    EXPECT_EQ(target(*delay), &NULLPORT_STEREO);
}

TEST_F(FixedDelay, NoDelayForwardsTheInput) {
    delay->setIsInputRelevant(true);
    run();
    EXPECT_EQ(target(*delay), &signal);
}

TEST_F(FixedDelay, AClickLeavesAfterTheDelayAndTheLineFlushesBeforeSilence) {
    delay->setDelay(300);
    delay->setIsInputRelevant(true);
    // A single click in frame 0 with a delay of 300 misses the first block of 256 and leaves at
    // frame 300 - 256 = 44 of the second.
    setFull(signal, BLOCK, [](unsigned i, unsigned) { return i == 0 ? 1.0f : 0.0f; });
    AudioBuffer const* out = run();
    for (unsigned i = 0; i < 2 * BLOCK; ++i)
        ASSERT_EQ(out->data()[i], 0.0f);
    setCompressed(signal, {0.0f, 0.0f});
    out = run();
    for (unsigned i = 0; i < BLOCK; ++i)
        ASSERT_EQ(out->data()[2 * i], i == 44 ? 1.0f : 0.0f) << i;
    // While the input is relevant the pending count stays at the full delay.
    EXPECT_EQ(delay->getPending(), 300);

    // From here each run takes a block off the pending count: 300, 44, -212. The process function
    // must stay until the count is no longer positive, or the tail of the line would be cut off.
    delay->setIsInputRelevant(false);
    EXPECT_TRUE(delay->hasPendingContentInBuffer());
    run();
    EXPECT_EQ(delay->getPending(), 44);
    EXPECT_TRUE(delay->getProcessFunc().hasFunction());
    run();
    EXPECT_EQ(delay->getPending(), -212);
    EXPECT_FALSE(delay->getProcessFunc().hasFunction());
    EXPECT_EQ(target(*delay), &NULLPORT_STEREO);
    EXPECT_FALSE(delay->hasPendingContentInBuffer());
}

TEST_F(FixedDelay, ANewDelayDropsTheLineAndZeroRemovesIt) {
    delay->setIsInputRelevant(true);
    delay->setDelay(300);
    setFull(signal, BLOCK, [](unsigned i, unsigned) { return i == 0 ? 1.0f : 0.0f; });
    run();
    std::unique_ptr<Arguments> message(Arguments::createWithInt(301));
    // The changed delay starts with an empty line. Had the old content been kept, the click would
    // still come out in this second block.
    delay->onMessage(0, message.get());
    setCompressed(signal, {0.0f, 0.0f});
    AudioBuffer const* out = run();
    for (unsigned i = 0; i < 2 * BLOCK; ++i)
        ASSERT_EQ(out->data()[i], 0.0f) << i;
    delay->setDelay(0);
    EXPECT_FALSE(delay->hasDelayLine());
    run();
    EXPECT_EQ(target(*delay), &signal);
}

// The audio thread's form: a line made ahead is swapped in, the replaced one comes back to the caller.
TEST_F(FixedDelay, ALineMadeAheadIsSwappedInAndTheReplacedOneHandedBackWithoutAllocating) {
    delay->setIsInputRelevant(true);
    delay->setDelay(100);
    // Allocates here, before counting starts, so that the swap itself can be checked for zero
    // allocations.
    std::unique_ptr<SampleDelay> line = FixedDelayProcessor::createLine(300, 2);
    SampleDelay const* made = line.get();
    enginetest::startCountingAllocations();
    // The line is passed by reference and exchanged: afterwards the variable holds the former line
    // of 100 samples, which the caller then frees.
    delay->setDelay(300, line);
    EXPECT_EQ(enginetest::stopCountingAllocations(), 0);
    ASSERT_NE(line, nullptr);
    EXPECT_NE(line.get(), made);
    EXPECT_EQ(line->delayTime(), 100u);

    setFull(signal, BLOCK, [](unsigned i, unsigned) { return i == 0 ? 1.0f : 0.0f; });
    run();
    setCompressed(signal, {0.0f, 0.0f});
    AudioBuffer const* out = run();
    for (unsigned i = 0; i < BLOCK; ++i)
        ASSERT_EQ(out->data()[2 * i], i == 44 ? 1.0f : 0.0f) << i;

    std::unique_ptr<SampleDelay> back;
    enginetest::startCountingAllocations();
    // A delay of zero needs no line, so the one in use moves into the empty pointer.
    delay->setDelay(0, back);
    EXPECT_EQ(enginetest::stopCountingAllocations(), 0);
    EXPECT_EQ(back.get(), made);
    EXPECT_FALSE(delay->hasDelayLine());
}

// A line made for another delay or channel count is not used: the processor makes its own.
TEST_F(FixedDelay, AnUnfittingLineIsReplacedByOneOfTheRightLength) {
    struct Case {
        int lineDelay;
        unsigned channels;
    };
    // The first line has the wrong length and the second the wrong channel count.
    for (Case c : {Case{200, 2}, Case{300, 1}}) {
        // Called again by hand to give each case a new processor without a delay line from the
        // previous one.
        SetUp();
        delay->setIsInputRelevant(true);
        std::unique_ptr<SampleDelay> line = FixedDelayProcessor::createLine(c.lineDelay, c.channels);
        delay->setDelay(300, line);
        setFull(signal, BLOCK, [](unsigned i, unsigned) { return i == 0 ? 1.0f : 0.0f; });
        run();
        setCompressed(signal, {0.0f, 0.0f});
        AudioBuffer const* out = run();
        // Both channels are checked, since a mono line could not carry the right one. A line of
        // 200 would have let the click out in the first block already.
        EXPECT_EQ(out->data()[2 * 44], 1.0f) << c.lineDelay << " " << c.channels;
        EXPECT_EQ(out->data()[2 * 44 + 1], 1.0f) << c.lineDelay << " " << c.channels;
    }
}

} // namespace
