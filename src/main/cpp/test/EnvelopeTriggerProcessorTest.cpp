/*
 * Runs the envelope, timer, event switch and impulse processors chunk by chunk, without a device,
 * and compares their output with values worked out by hand. Each fixture holds an engine, since
 * processors are built for the engine instance, and a context for the chunk. A test connects
 * sources to the inports, calls process() and reads the outports. Event times count 1/256 of a
 * sample from the start of the chunk, so sample 100 is 100 * 256. Where events must arrive just
 * once, the source is moved on with nextChunk() after process().
 */
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"

#include "src/main/cpp/dsp/SharedConstants.h"
#include "src/main/cpp/processor/AnalogAdsrProcessor.h"
#include "src/main/cpp/processor/BandlimitedImpulseProcessor.h"
#include "src/main/cpp/processor/EventSwitchProcessor.h"
#include "src/main/cpp/processor/TimerProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;
using namespace engine::test;

namespace {

constexpr unsigned BLOCK = 256;

// Members are built in this order and destroyed in reverse, so the engine exists before adsr is
// made and the sources outlive it. The inports are the gate (25, bool events) and four mono
// control signals (0); the outports are the envelope and its activity.
class AnalogEnvelope : public ::testing::Test {
protected:
    TestEngine engine{BLOCK};
    Context context = makeContext(BLOCK);
    EventSource<BoolEvent> gate{25};
    AudioSource attack{BLOCK, 1}, decay{BLOCK, 1}, sustain{BLOCK, 1}, release{BLOCK, 1};
    std::unique_ptr<AnalogAdsrProcessor> adsr =
        makeConfiguredProcessor<AnalogAdsrProcessor>(portList(25, 0, 0, 0, 0), portList(0, 25));

    void SetUp() override {
        attack.setConstant(0);
        decay.setConstant(0);
        // The held level is the square of this input: 0.5 gives 0.25.
        sustain.setConstant(0.5f);
        release.setConstant(0);
        // INT32_MIN marks the value that holds before the chunk's first real event, here a gate
        // that is off.
        gate.add(boolEventAt(INT32_MIN, false));
        adsr->connectInport(0, gate.port());
        adsr->connectInport(1, attack.port());
        adsr->connectInport(2, decay.port());
        adsr->connectInport(3, sustain.port());
        adsr->connectInport(4, release.port());
    }
    // Gate events are timed relative to the chunk about to run, so they are added between steps.
    // Moving the gate on after process() keeps an event from being seen again in the next chunk.
    void step() {
        adsr->process(&context);
        gate.nextChunk();
    }
    float const* envelope() { return audioOf(adsr.get())->data(); }
    // Empty for a chunk in which the activity does not change; the release test loops on that.
    std::vector<BoolEvent> activity() { return newEventsOf<BoolEvent>(adsr->getOutport(1)); }
};

} // namespace

TEST_F(AnalogEnvelope, StartsInactive) {
    std::vector<BoolEvent> initial = eventsOf<BoolEvent>(adsr->getOutport(1));
    ASSERT_EQ(initial.size(), 1u);
    EXPECT_EQ(initial[0].time, 0);
    EXPECT_FALSE(initial[0].value);
}

// The level moves every four samples by v += (1.5 - v) * c. At 48 kHz that is 12000 steps a
// second, so c = e^6 / 12000 = 0.0336, and the first two steps end at about 0.0504 and 0.0992.
TEST_F(AnalogEnvelope, AttackApproachesOnePointFiveAndInterpolates) {
    gate.add(boolEventAt(0, true));
    step();
    float c = std::exp(6.0f - std::log(48000.0f / 4));
    EXPECT_NEAR(c, 0.0336f, 0.0001f);
    float v1 = 1.5f * c, v2 = v1 + (1.5f - v1) * c;
    EXPECT_FLOAT_EQ(envelope()[3], v1);
    // Samples 0 to 3 lie at 1/4, 1/2, 3/4 and all of the way to the step's end value, so the new
    // level is reached on the step's last sample.
    EXPECT_FLOAT_EQ(envelope()[0], 0.25f * v1);
    EXPECT_FLOAT_EQ(envelope()[1], 0.5f * v1);
    EXPECT_FLOAT_EQ(envelope()[7], v2);
    EXPECT_FLOAT_EQ(envelope()[5], 0.5f * v1 + 0.5f * v2);
    std::vector<BoolEvent> events = activity();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].time, 0);
    EXPECT_TRUE(events[0].value);
}

// Aiming at 1.5 lets the attack cross 1 in finite time: after about 33 steps, or 132 samples. A
// step from just below 1 adds at most 0.5 * 0.0336 = 0.017, which keeps the peak well under 1.1.
TEST_F(AnalogEnvelope, PeakPassesOneThenDecaysToSustainSquared) {
    gate.add(boolEventAt(0, true));
    float peak = 0;
    for (int b = 0; b < 40; ++b) {
        step();
        peak = std::max(peak, audioOf(adsr.get())->max(BLOCK));
    }
    EXPECT_GT(peak, 1.0f);
    EXPECT_LT(peak, 1.1f);
    EXPECT_NEAR(adsr->getLevel(), 0.25f, 1e-5f);
}

TEST_F(AnalogEnvelope, ReleaseEndsActivityAtTheThreshold) {
    gate.add(boolEventAt(0, true));
    for (int b = 0; b < 10; ++b)
        step();
    // Sample 100 of the eleventh chunk, as ten have been run already.
    gate.add(boolEventAt(100 * 256, false));
    std::vector<BoolEvent> off;
    int blocks = 0;
    for (; blocks < 200 && off.empty(); ++blocks) {
        step();
        off = activity();
    }
    ASSERT_EQ(off.size(), 1u);
    EXPECT_FALSE(off[0].value);
    // The event stands on the first sample of a four-sample step, though the level gets down to
    // the threshold only at that step's last sample, stepSample + 3.
    EXPECT_EQ(off[0].time % (4 * 256), 0);
    unsigned stepSample = unsigned(off[0].time / 256);
    EXPECT_LE(envelope()[stepSample + 3], AnalogAdsrProcessor::ACTIVE_THRESHOLD);
    // In the chunk's first step the previous step's end lies in the chunk before, and stepSample -
    // 1 would wrap around.
    if (stepSample >= 4) {
        EXPECT_GT(envelope()[stepSample - 1], AnalogAdsrProcessor::ACTIVE_THRESHOLD);
    }
    EXPECT_FALSE(adsr->isActive());
}

// Samples 1 and 2 both fall in the first step (0 to 3). The short gate must not get lost: it earns
// one full attack step, and the release starts with the next one.
TEST_F(AnalogEnvelope, GateOnAndOffWithinOneStepGivesOneStepOfAttack) {
    gate.add(boolEventAt(256, true));
    gate.add(boolEventAt(512, false));
    step();
    float c = std::exp(6.0f - std::log(48000.0f / 4));
    EXPECT_FLOAT_EQ(envelope()[3], 1.5f * c);
    EXPECT_LT(envelope()[7], envelope()[3]);
}

TEST_F(AnalogEnvelope, StopProcessingReturnsToIdle) {
    gate.add(boolEventAt(0, true));
    step();
    step();
    adsr->stopProcessing();
    EXPECT_EQ(adsr->getLevel(), 0.0f);
    // The activity output is back to the single "off" event at time 0 that a new processor has.
    std::vector<BoolEvent> events = eventsOf<BoolEvent>(adsr->getOutport(1));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FALSE(events[0].value);
    EXPECT_EQ(events[0].time, 0);
    step(); // the gate is still on: a new attack from 0
    float c = std::exp(6.0f - std::log(48000.0f / 4));
    EXPECT_FLOAT_EQ(envelope()[3], 1.5f * c);
}

// Six samples hold one and a half steps, so the second chunk has to begin with the last two
// samples of step two. Restarting the step there would shift all later samples.
TEST_F(AnalogEnvelope, ShortChunksCarryTheRestOfAStep) {
    gate.add(boolEventAt(0, true));
    Context six = makeContext(6);
    adsr->process(&six);
    gate.nextChunk();
    // Copied out before the next process() call produces its own six samples.
    std::vector<float> got(envelope(), envelope() + 6);
    adsr->process(&six);
    got.insert(got.end(), envelope(), envelope() + 6);
    // The twelve samples are those of three whole steps.
    float c = std::exp(6.0f - std::log(48000.0f / 4));
    float v1 = 1.5f * c, v2 = v1 + (1.5f - v1) * c, v3 = v2 + (1.5f - v2) * c;
    EXPECT_FLOAT_EQ(got[3], v1);
    EXPECT_FLOAT_EQ(got[7], v2);
    EXPECT_FLOAT_EQ(got[11], v3);
    EXPECT_FLOAT_EQ(got[6], 0.25f * v1 + 0.75f * v2);
}

namespace {

class Triggers : public ::testing::Test {
protected:
    TestEngine engine{BLOCK};
    Context context = makeContext(BLOCK);
};

std::vector<time_fx1616> timesOf(Outport* outport) {
    std::vector<time_fx1616> times;
    for (Event const& e : eventsOf<Event>(outport))
        times.push_back(e.time);
    return times;
}

} // namespace

// Pitch 69 is 440 Hz, a tick every 109.09 samples. The third tick is at 218.18 and the fourth at
// 327.27, which is 71.27 in the second chunk, so the remainder must cross the chunk border. The
// tolerance does not grow with k: a period cut to 109 samples would already fail at the second
// tick.
TEST_F(Triggers, TimerTicksAtTheRateOfItsPitchCarryingTheFraction) {
    auto timer = makeConfiguredProcessor<TimerProcessor>(portList(0), portList(8));
    AudioSource pitch(BLOCK, 1);
    pitch.setConstant(69);
    timer->connectInport(0, pitch.port());
    std::vector<double> ticks;
    for (int b = 0; b < 8; ++b) {
        timer->process(&context);
        for (time_fx1616 t : timesOf(timer->getOutport(0)))
            ticks.push_back(b * double(BLOCK) + t / 256.0);
    }
    ASSERT_GE(ticks.size(), 18u);
    EXPECT_EQ(ticks[0], 0.0);
    for (size_t k = 0; k < ticks.size(); ++k)
        EXPECT_NEAR(ticks[k], k * 48000.0 / 440.0, 0.02) << k;
}

// Samples set one by one, though equal, instead of a constant: the ticks must match those of the
// constant pitch. Three fit in 256 samples, at 0, 109.09 and 218.18.
TEST_F(Triggers, TimerFollowsAVaryingPitchSampleBySample) {
    auto timer = makeConfiguredProcessor<TimerProcessor>(portList(0), portList(8));
    AudioSource pitch(BLOCK, 1);
    pitch.setSamples(std::vector<float>(BLOCK, 69.0f));
    timer->connectInport(0, pitch.port());
    timer->process(&context);
    std::vector<time_fx1616> times = timesOf(timer->getOutport(0));
    ASSERT_EQ(times.size(), 3u);
    EXPECT_EQ(times[0], 0);
    EXPECT_NEAR(times[1] / 256.0, 48000.0 / 440, 0.01);
    EXPECT_NEAR(times[2] / 256.0, 2 * 48000.0 / 440, 0.01);
}

TEST_F(Triggers, TimerAt220HzAt44100) {
    // Made before the timer, which is built for the engine instance; the context below has the
    // same rate. Pitch 57 is 220 Hz, so the period is 44100 / 220 = 200.45 samples, and a third
    // tick at 400.9 is past the chunk.
    TestEngine slower(BLOCK, 44100);
    auto timer = makeConfiguredProcessor<TimerProcessor>(portList(0), portList(8));
    AudioSource pitch(BLOCK, 1);
    pitch.setConstant(57);
    timer->connectInport(0, pitch.port());
    Context ctx = makeContext(BLOCK, 44100);
    timer->process(&ctx);
    std::vector<time_fx1616> times = timesOf(timer->getOutport(0));
    ASSERT_EQ(times.size(), 2u);
    EXPECT_EQ(times[0], 0);
    EXPECT_NEAR(times[1] / 256.0, 200.45, 0.01);
}

// A huge or NaN pitch gives no usable period, so the tick loop needs a bound of its own. The test
// accepts at most one tick per sample.
TEST_F(Triggers, TimerWithAnUnreachablePitchStillEndsItsChunk) {
    auto timer = makeConfiguredProcessor<TimerProcessor>(portList(0), portList(8));
    AudioSource pitch(BLOCK, 1);
    for (float p : {1e9f, NAN}) {
        pitch.setConstant(p);
        timer->connectInport(0, pitch.port());
        timer->process(&context);
        EXPECT_LE(timesOf(timer->getOutport(0)).size(), BLOCK) << p;
    }
}

TEST_F(Triggers, EventSwitchPassesWhileTrueFromTheWholeSample) {
    auto gate = makeConfiguredProcessor<EventSwitchProcessor>(portList(8, 25), portList(8));
    EventSource<Event, false> triggers(8);
    EventSource<BoolEvent> control(25);
    gate->connectInport(0, triggers.port());
    gate->connectInport(1, control.port());
    // The control turns true at sample 100: the triggers at samples 50 and 99.5 are dropped, those
    // just after 100 and at 200 pass with their times unchanged.
    for (time_fx1616 t : {50 * 256, 99 * 256 + 128, 100 * 256 + 10, 200 * 256}) {
        Event e;
        e.time = t;
        triggers.add(e);
    }
    control.add(boolEventAt(INT32_MIN, false));
    control.add(boolEventAt(100 * 256, true));
    gate->process(&context);
    EXPECT_EQ(timesOf(gate->getOutport(0)), (std::vector<time_fx1616>{100 * 256 + 10, 200 * 256}));
    control.nextChunk(); // steady true
    gate->process(&context);
    // The triggers are not moved on, so the same four come again, and now all of them pass.
    EXPECT_EQ(timesOf(gate->getOutport(0)).size(), 4u);
    control.buffer()->getEvent(0)->value = false; // steady false
    gate->process(&context);
    EXPECT_TRUE(timesOf(gate->getOutport(0)).empty());
}

namespace {

class Impulses : public ::testing::Test {
protected:
    static constexpr unsigned SMALL = 16;
    TestEngine engine{SMALL};
    Context context = makeContext(SMALL);
    EventSource<FloatEvent, false> events{9};

    // Returns the samples of all chunks in one row, channels interleaved, so that an impulse can
    // be followed across chunk borders. Each event is delivered in the first chunk only.
    std::vector<float> run(std::unique_ptr<BandlimitedImpulseProcessor>& p, int blocks, unsigned channels) {
        std::vector<float> all;
        p->connectInport(0, events.port());
        for (int b = 0; b < blocks; ++b) {
            p->process(&context);
            AudioBuffer* out = audioOf(p.get());
            // A compressed buffer holds one value per channel for the whole chunk, so its index
            // wraps at the channel count.
            for (unsigned i = 0; i < SMALL * channels; ++i)
                all.push_back(out->data()[out->isCompressed() ? i % channels : i]);
            events.nextChunk();
        }
        return all;
    }
};

} // namespace

TEST_F(Impulses, ImpulseIsCentredEightSamplesLaterAndItsTailCarried) {
    auto p = makeConfiguredProcessor<BandlimitedImpulseProcessor>(portList(9), portList(0));
    EXPECT_EQ(p->getLatency(), 8);
    // Room for the chunk and the 16 taps that an impulse near its end writes past it.
    EXPECT_GE(audioOf(p.get())->getFrames(), SMALL + 16);
    FloatEvent e;
    e.time = 10 * 256 + 128;
    e.value = 1.0f;
    events.add(e);
    std::vector<float> y = run(p, 3, 1);
    double energy = 0, moment = 0, sum = 0;
    for (size_t i = 0; i < y.size(); ++i) {
        energy += double(y[i]) * y[i];
        moment += double(i) * y[i] * y[i];
        sum += y[i];
    }
    // The energy-weighted mean position is the impulse's centre: event at 10.5 plus 8 samples of
    // latency.
    EXPECT_NEAR(moment / energy, 18.5, 0.5);
    // The table entry is chosen by the time's fraction, 128 of 256 for half a sample.
    float const* taps = shared_constants::sinc_table_default.entry(128);
    double tapSum = 0;
    for (int j = 0; j < 16; ++j)
        tapSum += taps[j];
    EXPECT_NEAR(sum, tapSum, 1e-5);
    // Taps from frame 11 on: frames 16 to 26 came with the second chunk, nothing with the third.
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_EQ(y[16 + i], i < 11 ? taps[5 + i] : 0.0f) << i;
    EXPECT_TRUE(audioOf(p.get())->isCompressed());
}

// An event on whole sample 3 uses entry 0 and puts its taps on frames 4 to 19, so the last four
// need the second chunk.
TEST_F(Impulses, StereoWritesTheImpulseToBothChannels) {
    auto p = makeConfiguredProcessor<BandlimitedImpulseProcessor>(portList(9), portList(1));
    FloatEvent e;
    e.time = 3 * 256;
    e.value = 0.5f;
    events.add(e);
    std::vector<float> y = run(p, 2, 2);
    float const* taps = shared_constants::sinc_table_default.entry(0);
    for (unsigned j = 0; j < 16; ++j) {
        EXPECT_EQ(y[2 * (4 + j)], 0.5f * taps[j]) << j;
        EXPECT_EQ(y[2 * (4 + j) + 1], 0.5f * taps[j]) << j;
    }
}

TEST_F(Impulses, NoEventsAndNoTailGiveCompressedSilence) {
    auto p = makeConfiguredProcessor<BandlimitedImpulseProcessor>(portList(9), portList(0));
    run(p, 1, 1);
    EXPECT_TRUE(audioOf(p.get())->isCompressed());
    EXPECT_TRUE(audioOf(p.get())->isSilent());
}

// One event is a sample before the chunk, the other just after its last sample, 15. The second
// chunk shows that the late one is not kept for later either.
TEST_F(Impulses, EventsOutsideTheChunkAreNotPlaced) {
    auto p = makeConfiguredProcessor<BandlimitedImpulseProcessor>(portList(9), portList(0));
    FloatEvent late, early;
    late.time = int32_t(SMALL) * 256 + 5;
    early.time = -256;
    late.value = early.value = 1;
    events.add(early);
    events.add(late);
    std::vector<float> y = run(p, 2, 1);
    for (float v : y)
        EXPECT_EQ(v, 0.0f);
}

namespace {

class FilterAndTriggerChunks : public ::testing::Test {
protected:
    TestEngine engine{BLOCK};
    Context context = makeContext(BLOCK);
};

} // namespace

// Once built and connected, a chunk of each processor touches no heap.
TEST_F(FilterAndTriggerChunks, ProcessingAllocatesNothing) {
    AudioSource audio(BLOCK, 1), control(BLOCK, 1);
    audio.setSamples(std::vector<float>(BLOCK, 0.3f));
    control.setConstant(69);
    EventSource<BoolEvent> gate(25);
    // With the gate held on, the switch lets its trigger through, so the measured chunks include
    // writing an event.
    gate.add(boolEventAt(INT32_MIN, true));
    EventSource<FloatEvent, false> impulses(9);
    FloatEvent e;
    e.time = 256 * 5;
    e.value = 1;
    impulses.add(e);
    EventSource<Event, false> triggers(8);
    triggers.add(Event{});

    auto adsr = makeConfiguredProcessor<AnalogAdsrProcessor>(portList(25, 0, 0, 0, 0), portList(0, 25));
    adsr->connectInport(0, gate.port());
    for (unsigned i = 1; i <= 4; ++i)
        adsr->connectInport(i, control.port());
    auto timer = makeConfiguredProcessor<TimerProcessor>(portList(0), portList(8));
    timer->connectInport(0, audio.port());
    auto eventSwitch = makeConfiguredProcessor<EventSwitchProcessor>(portList(8, 25), portList(8));
    eventSwitch->connectInport(0, triggers.port());
    eventSwitch->connectInport(1, gate.port());
    auto impulse = makeConfiguredProcessor<BandlimitedImpulseProcessor>(portList(9), portList(1));
    impulse->connectInport(0, impulses.port());
    Processor* all[] = {adsr.get(), timer.get(), eventSwitch.get(), impulse.get()};
    for (Processor* p : all)
        p->process(&context); // event buffers reach their size
    // Only process() calls run while counting, because the test's own containers use the heap as
    // well.
    enginetest::startCountingAllocations();
    for (int round = 0; round < 4; ++round)
        for (Processor* p : all)
            p->process(&context);
    EXPECT_EQ(enginetest::stopCountingAllocations(), 0);
}
