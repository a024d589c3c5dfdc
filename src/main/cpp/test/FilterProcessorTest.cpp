/*
 * Runs the filter processors block by block on synthetic input and checks their output, their
 * coefficients and their allocations. Fixtures connect audio and event sources to a processor's
 * inports, call process() with a shared context and then read its outport. The biquad side is
 * tested in two halves: one processor turns mode, frequency, gain and Q into coefficient events,
 * and another filters audio with such events, which the tests build themselves. The ladder filters
 * are tested both through whole processors and through their coefficient and shaping functions.
 * One test compares the biquad output with SciPy and so needs Python at run time.
 */
#include "src/main/cpp/test/DspTestSupport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"

#include "src/main/cpp/port/EventInport.h"
#include "src/main/cpp/processor/BiquadCoeffProcessor.h"
#include "src/main/cpp/processor/IIRProcessor.h"
#include "src/main/cpp/processor/MoogFilterProcessor.h"
#include "src/main/cpp/processor/MultimodeFilterProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>

using namespace engine;
using namespace engine::test;

namespace {

// Frames per process() call. The ramps of 512 samples used below therefore last exactly two
// blocks.
constexpr unsigned BLOCK = 256;

// The mode values are the filter types themselves.
class PlainCoeffProcessor : public BiquadCoeffProcessor {
public:
    using BiquadCoeffProcessor::BiquadCoeffProcessor;
    FilterType filterTypeForMode(int32_t mode) override { return FilterType(mode); }
};

// The default seed is fixed, so two calls with the same length return identical samples. Pass
// another seed when a test needs a different signal.
std::vector<float> noise(unsigned n, unsigned seed = 7) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> dist(-0.8f, 0.8f);
    std::vector<float> v(n);
    for (float& x : v)
        x = dist(random);
    return v;
}

// Packs a coefficient set into an event. The ramp length in samples travels in producerValue, and
// 0 means the new coefficients apply without a glide. Index 2 of the array is b0, which the tests
// below rely on.
BiquadEvent biquadEvent(BiquadCoeff<double> const& c, int32_t ramp, time_fx1616 time = 0) {
    BiquadEvent e;
    e.time = time;
    e.producerValue = ramp;
    c.get(e.coefficients[0], e.coefficients[1], e.coefficients[2], e.coefficients[3], e.coefficients[4]);
    return e;
}

// One mono biquad filter with its sources: inport 0 takes audio, 1 coefficient events and 2 enable
// events. SetUp leaves inport 2 unconnected, and a test that switches the filter off connects it
// first.
class IirFilter : public ::testing::Test {
protected:
    TestEngine engine{BLOCK};
    Context context = makeContext(BLOCK);
    AudioSource input{BLOCK, 1};
    EventSource<BiquadEvent> coefficients{26};
    EventSource<BoolEvent> enable{25};
    std::unique_ptr<IIRProcessor> filter = makeConfiguredProcessor<IIRProcessor>(portList(0, 26, 25), portList(0));

    void SetUp() override {
        filter->connectInport(0, input.port());
        filter->connectInport(1, coefficients.port());
    }
    // Opens a new chunk before adding the event, so call it ahead of the step() that should apply
    // it.
    void send(BiquadEvent const& e) {
        coefficients.nextChunk();
        coefficients.add(e);
    }
    // Processes first and moves the event sources on afterwards, so events added between two steps
    // belong to the later one.
    void step() {
        filter->process(&context);
        coefficients.nextChunk();
        enable.nextChunk();
    }
};

} // namespace

// With b0 = 1 and the other coefficients 0 the filter equation reduces to y = x. A constant block
// must stay compressed, and a full block must come out bit for bit the same, hence memcmp.
TEST_F(IirFilter, IdentityEventCopiesTheInputInEitherForm) {
    send(biquadEvent(BiquadCoeff<double>().fromCoefficients(1, 0, 0, 1, 0, 0), 0));
    input.setConstant(0.25f);
    step();
    EXPECT_TRUE(audioOf(filter.get())->isCompressed());
    EXPECT_EQ(audioOf(filter.get())->data()[0], 0.25f);
    std::vector<float> x = noise(BLOCK);
    input.setSamples(x);
    step();
    ASSERT_FALSE(audioOf(filter.get())->isCompressed());
    EXPECT_EQ(std::memcmp(audioOf(filter.get())->data(), x.data(), BLOCK * sizeof(float)), 0);
}

// The ramp of 512 samples has 256 left after one block and none after the second. The final
// comparison is exact, so the filter has to end on the target values themselves and not on a sum
// of increments that carries rounding errors.
TEST_F(IirFilter, RampReachesItsTargetExactlyAfterItsLength) {
    BiquadCoeff<double> target;
    target.calcLowpass(0.3, 0.8);
    send(biquadEvent(target, 512));
    input.setSamples(noise(BLOCK));
    step();
    EXPECT_EQ(filter->getRampCount(), 256);
    // Halfway through, b0 must still differ from the target; otherwise a filter that jumps at once
    // would pass as well.
    EXPECT_NE(filter->getCoefficients()[2], target.b0());
    step();
    EXPECT_EQ(filter->getRampCount(), 0);
    double const expected[5] = {target.a1(), target.a2(), target.b0(), target.b1(), target.b2()};
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ(filter->getCoefficients()[j], expected[j]) << j;
}

// Switches the filter off with 256 of 512 ramp samples left and on again one block later. The ramp
// must have run out in between, so filtering resumes with the target coefficients and not with
// those from the moment it was switched off.
TEST_F(IirFilter, ReenabledMidRampResumesAtTheTarget) {
    filter->connectInport(2, enable.port());
    BiquadCoeff<double> target;
    target.calcHighpass(0.2, 0.7);
    send(biquadEvent(target, 512));
    input.setSamples(noise(BLOCK));
    step();
    BoolEvent off;
    off.value = false;
    enable.add(off);
    step(); // disabled: the input is copied while the ramp runs out
    EXPECT_EQ(std::memcmp(audioOf(filter.get())->data(), input.buffer()->data(), BLOCK * 4), 0);
    BoolEvent on;
    on.value = true;
    enable.add(on);
    step();
    EXPECT_TRUE(filter->isEnabled());
    EXPECT_EQ(filter->getRampCount(), 0);
    EXPECT_EQ(filter->getCoefficients()[2], target.b0());
    EXPECT_EQ(filter->getCoefficients()[0], target.a1());
}

// Checks the recursion against an independent implementation. The output of four consecutive
// blocks is joined before the comparison, so filter state lost at a block border would show up as
// an error.
TEST_F(IirFilter, FixedCoefficientsMatchScipyLfilter) {
    TemporaryDirectory dir;
    ASSERT_TRUE(dir.valid());
    BiquadCoeff<double> c =
        BiquadCoeffProcessor::calcCoefficients(1200.0f, 1.0f, 0.9f, BiquadCoeffProcessor::LOWPASS, 48000.0);
    send(biquadEvent(c, 0));
    std::vector<float> x = noise(BLOCK * 4, 11), y;
    for (unsigned b = 0; b < 4; ++b) {
        input.setSamples(std::vector<float>(x.begin() + b * BLOCK, x.begin() + (b + 1) * BLOCK));
        step();
        float const* out = audioOf(filter.get())->data();
        y.insert(y.end(), out, out + BLOCK);
    }
    // Samples go through raw float files, which keeps them free of the rounding a text format
    // could add.
    writeRaw(dir.file("x.raw"), x);
    char script[512];
    // %.17g prints enough digits for a double to be read back unchanged. lfilter takes the
    // numerator b first and then the denominator with its leading 1. The script keeps to single
    // quotes because the shell command wraps it in double ones.
    std::snprintf(script, sizeof script,
                  "import numpy as n, scipy.signal as s; x = n.fromfile('%s', n.float32).astype(n.float64); "
                  "s.lfilter([%.17g, %.17g, %.17g], [1, %.17g, %.17g], x).astype(n.float32).tofile('%s')",
                  dir.file("x.raw").c_str(), c.b0(), c.b1(), c.b2(), c.a1(), c.a2(), dir.file("y.raw").c_str());
    ASSERT_EQ(run(std::string(debianPython()) + " -c \"" + script + "\""), 0) << "python3-scipy is needed";
    std::vector<float> expected = readRaw<float>(dir.file("y.raw"));
    // The loop below indexes expected by the size of y, so the lengths must agree first.
    ASSERT_EQ(expected.size(), y.size());
    for (size_t i = 0; i < y.size(); ++i)
        ASSERT_NEAR(y[i], expected[i], 1e-6) << i;
}

// Four channels are more than the filter handles. It must still write its output, because a stale
// buffer would be heard downstream.
TEST_F(IirFilter, UnsupportedChannelCountWritesCompressedSilence) {
    AudioSource quad(BLOCK, 4);
    auto wide = makeConfiguredProcessor<IIRProcessor>(portList(2, 26, 25), portList(2));
    wide->connectInport(0, quad.port());
    wide->connectInport(1, coefficients.port());
    quad.setSamples(noise(BLOCK * 4));
    // Fills the output with 0.5 beforehand, so that silence afterwards can only come from
    // process().
    audioOf(wide.get())->setUncompressedValue(0.5f, BLOCK);
    wide->process(&context);
    EXPECT_TRUE(audioOf(wide.get())->isSilent());
    EXPECT_TRUE(audioOf(wide.get())->isCompressed());
}

namespace {

// Drives the processor that turns control inputs into coefficient events: inport 0 is the mode,
// then frequency, gain and Q as audio-rate signals. The starting values are constant, which the
// tests change as needed.
class CoefficientEvents : public ::testing::Test {
protected:
    TestEngine engine{BLOCK};
    Context context = makeContext(BLOCK);
    EventSource<IntEvent> mode{24};
    AudioSource frequency{BLOCK, 1}, gain{BLOCK, 1}, q{BLOCK, 1};
    std::unique_ptr<PlainCoeffProcessor> source =
        makeConfiguredProcessor<PlainCoeffProcessor>(portList(24, 0, 0, 0), portList(26));

    void SetUp() override {
        // A default event is enough, since its mode value selects the lowpass that the first test
        // expects.
        IntEvent lowpass;
        mode.add(lowpass);
        frequency.setConstant(1000);
        gain.setConstant(1);
        q.setConstant(0.7f);
        source->connectInport(0, mode.port());
        source->connectInport(1, frequency.port());
        source->connectInport(2, gain.port());
        source->connectInport(3, q.port());
    }
    // Processes one block and returns the events it produced. The mode source moves on afterwards,
    // so the mode event is offered to the first block only.
    std::vector<BiquadEvent> step() {
        source->process(&context);
        mode.nextChunk();
        return newEventsOf<BiquadEvent>(source->getOutport(0));
    }
};

} // namespace

// The first block has nothing to glide from, so its event sits at time 0 with a ramp of 0.
// Unchanged inputs must then stay quiet, or the filter would restart its ramp for nothing.
TEST_F(CoefficientEvents, ConstantInputsGiveOneEventThenNone) {
    std::vector<BiquadEvent> first = step();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].time, 0);
    EXPECT_EQ(first[0].producerValue, 0);
    BiquadCoeff<double> expected;
    // The cut-off is an angle per sample: 1000 / 48000 * 2 * pi is about 0.131. b0 is compared
    // exactly, so Q stays the float 0.7f that the input carries.
    expected.calcLowpass(1000.0 / 48000 * 2 * M_PI, 0.7f);
    EXPECT_EQ(first[0].coefficients[2], expected.b0());
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(step().empty()) << i;
}

TEST_F(CoefficientEvents, ChangeIsNoticedWithinOneCheckIntervalAndGlides) {
    ASSERT_EQ(step().size(), 1u);
    // A full buffer defeats the skip test: the hold counter decides.
    std::vector<float> ramp(BLOCK, 1000.0f);
    frequency.setSamples(ramp);
    EXPECT_TRUE(step().empty());
    std::fill(ramp.begin(), ramp.end(), 2000.0f);
    frequency.setSamples(ramp);
    std::vector<BiquadEvent> events;
    int frames = 0;
    // The bound of 2048 frames ends the loop if no event ever arrives, and the size check below
    // then fails.
    while (events.empty() && frames < 2048) {
        events = step();
        frames += BLOCK;
    }
    // Two blocks, 512 frames, have passed before the frequency changes. Event times count 1/256 of
    // a frame, so an event one frame into the third block has time 256 and the sum becomes 512 +
    // 256 - 256 + 1 = 513.
    ASSERT_EQ(events.size(), 1u);
    // The first check was at frame 0; the next one falls 513 frames later.
    EXPECT_EQ(2 * int(BLOCK) + frames - int(BLOCK) + events[0].time / 256, 513);
    // Unlike the first event, a later change asks the filter to glide over 512 samples.
    EXPECT_EQ(events[0].producerValue, 512);
}

// At a gain of 1 these types do nothing to the signal. The checks are exact and also want a1 and
// a2 at 0, so a numerator that merely equals its denominator is not enough.
TEST_F(CoefficientEvents, ShelvesAndPeaksAtUnityGainAreTheIdentity) {
    for (auto type : {BiquadCoeffProcessor::PEAK, BiquadCoeffProcessor::PEAK2, BiquadCoeffProcessor::LOSHELF,
                      BiquadCoeffProcessor::HISHELF}) {
        BiquadCoeff<double> c = BiquadCoeffProcessor::calcCoefficients(500, 1.0f, 2, type, 48000);
        EXPECT_EQ(c.a1(), 0);
        EXPECT_EQ(c.a2(), 0);
        EXPECT_EQ(c.b0(), 1);
        EXPECT_EQ(c.b1(), 0);
        EXPECT_EQ(c.b2(), 0);
    }
}

// The statement runs in a child process, which has to die with the given text on stderr; the test
// process itself goes on.
TEST(CoefficientEventsDeathTest, UnknownFilterTypeEndsTheProcess) {
    EXPECT_DEATH(BiquadCoeffProcessor::calcCoefficients(500, 1.0f, 1, BiquadCoeffProcessor::FilterType(9), 48000),
                 "Illegal state: Unknown FilterType: 9");
}

namespace {

// Sources shared by the ladder tests: noise as input and a constant resonance of 0.3. Pitch has no
// default here, so each test sets it before processing.
class LadderFilters : public ::testing::Test {
protected:
    TestEngine engine{BLOCK};
    Context context = makeContext(BLOCK);
    AudioSource input{BLOCK, 1}, pitch{BLOCK, 1}, resonance{BLOCK, 1};

    void SetUp() override {
        resonance.setConstant(0.3f);
        input.setSamples(noise(BLOCK));
    }
    // Builds a new filter on each call, so every run starts from the same state and two runs can
    // be compared exactly. The same input block is repeated for all blocks, and the outputs are
    // joined.
    std::vector<float> runMoog(float key, int blocks) {
        auto moog = makeConfiguredProcessor<MoogFilterProcessor>(portList(0, 0, 0), portList(0));
        pitch.setConstant(key);
        moog->connectInport(0, input.port());
        moog->connectInport(1, pitch.port());
        moog->connectInport(2, resonance.port());
        std::vector<float> y;
        for (int b = 0; b < blocks; ++b) {
            moog->process(&context);
            float const* out = audioOf(moog.get())->data();
            y.insert(y.end(), out, out + BLOCK);
        }
        return y;
    }
};

} // namespace

// Exact equality shows that the pitch is limited before it is used. The second check proves that
// pitch changes the output at all, without which the first would mean nothing.
TEST_F(LadderFilters, PitchAbove160ActsAs160) {
    EXPECT_EQ(runMoog(200, 3), runMoog(160, 3));
    EXPECT_NE(runMoog(100, 3), runMoog(160, 3));
}

TEST_F(LadderFilters, OnePoleCoefficientIsBoundedAtEveryPitch) {
    std::vector<float> keys(BLOCK);
    for (unsigned i = 0; i < BLOCK; ++i)
        keys[i] = -20.0f + float(i);
    pitch.setSamples(keys);
    LadderFilterProcessor::Coefficients c;
    for (double rate : {22050.0, 44100.0, 96000.0}) {
        Context ctx = makeContext(BLOCK, rate);
        LadderFilterProcessor::calcCoefficients(&ctx, c, *pitch.buffer(), *resonance.buffer(), 0, BLOCK);
        ASSERT_FALSE(c.isConstant);
        for (unsigned i = 0; i < BLOCK; ++i) {
            EXPECT_LE(c.g[i], 1.0f - std::exp(-1.1749557f) + 1e-5f) << i;
            EXPECT_GT(c.g[i], 0.0f) << i;
        }
    }
}

TEST_F(LadderFilters, ResonanceGivesFeedbackAndInputGain) {
    // Resonance is limited to 0..1, then k = 2.15 * resonance and comp = 3 / (3 - k). For 0.5 that
    // gives k = 1.075 and comp = 3 / 1.925, about 1.56; -1 acts as 0 and 4 acts as 1.
    struct Case {
        float resonance, k, comp;
    } const cases[] = {{0, 0, 1}, {-1, 0, 1}, {0.5f, 1.075f, 3 / 1.925f}, {1, 2.15f, 3 / 0.85f}, {4, 2.15f, 3 / 0.85f}};
    pitch.setConstant(60);
    // Reused for all cases on purpose: every call has to overwrite what the previous one left.
    LadderFilterProcessor::Coefficients c;
    for (Case const& t : cases) {
        resonance.setConstant(t.resonance);
        LadderFilterProcessor::calcCoefficients(&context, c, *pitch.buffer(), *resonance.buffer(), 0, BLOCK);
        EXPECT_TRUE(c.isConstant);
        EXPECT_FLOAT_EQ(c.k[0], t.k) << t.resonance;
        EXPECT_FLOAT_EQ(c.comp[0], t.comp) << t.resonance;
    }
}

// The curve is x - x^3 / 3456 with x held to -12..12. At 12 it gives 12 - 1728 / 3456 = 11.5, and
// 40 gives the same.
TEST(LadderShape, HoldsAt12ThenShapesCubically) {
    EXPECT_FLOAT_EQ(ladderShape(12), 11.5f);
    EXPECT_FLOAT_EQ(ladderShape(40), 11.5f);
    EXPECT_FLOAT_EQ(ladderShape(-13), -11.5f);
    EXPECT_FLOAT_EQ(ladderShape(0.5f), 0.5f - 0.125f / 3456);
}

TEST_F(LadderFilters, MultimodeWeightsSelectTaps) {
    // Sines well below and two octaves above a cut-off of about 1 kHz (key 83).
    auto gainAt = [&](float hz, float const(&weights)[5]) {
        // Eight inputs: audio, pitch and resonance at 0 to 2, then the five tap weights at 3 to 7.
        ProcessorSpecification spec(processorCreator<MultimodeFilterProcessor>(), PortList(8), portList(0), 0);
        std::unique_ptr<Processor> mm(spec.createInstance(ProcessorEnvironment()));
        mm->configureProcessFunc();
        AudioSource w[5] = {{BLOCK, 1}, {BLOCK, 1}, {BLOCK, 1}, {BLOCK, 1}, {BLOCK, 1}};
        AudioSource sine{BLOCK, 1};
        pitch.setConstant(83);
        resonance.setConstant(0);
        mm->connectInport(0, sine.port());
        mm->connectInport(1, pitch.port());
        mm->connectInport(2, resonance.port());
        for (int j = 0; j < 5; ++j) {
            w[j].setConstant(weights[j]);
            mm->connectInport(unsigned(3 + j), w[j].port());
        }
        float peak = 0;
        std::vector<float> x(BLOCK);
        // The sine's phase is computed from the overall frame number b * BLOCK + i, so it runs on
        // smoothly from block to block.
        for (int b = 0; b < 40; ++b) {
            for (unsigned i = 0; i < BLOCK; ++i)
                x[i] = 0.5f * float(std::sin(2 * M_PI * hz * (b * BLOCK + i) / 48000.0));
            sine.setSamples(x);
            mm->process(&context);
            // The first 30 blocks, 160 ms at 48 kHz, let the start-up transient die away; the peak
            // is taken from the last 10.
            if (b >= 30)
                peak = std::max(peak, audioOf(mm.get())->maxabs(BLOCK));
        }
        return peak / 0.5f;
    };
    // Weight 0 takes the unfiltered input and weight 4 the output of the fourth stage. Two octaves
    // above the cut-off an ideal one-pole stage passes about 0.24, and four of them about 0.0033,
    // well under the 0.01 allowed below.
    float const lowpass[5] = {0, 0, 0, 0, 1};
    float const inputTap[5] = {1, 0, 0, 0, 0};
    EXPECT_NEAR(gainAt(50, lowpass), 1.0f, 0.01f);
    EXPECT_LT(gainAt(4000, lowpass), 0.01f); // 24 dB per octave: well below -40 dB
    EXPECT_NEAR(gainAt(4000, inputTap), 1.0f, 0.01f);
}

TEST_F(LadderFilters, ChunksOfEveryFilterAllocateNothing) {
    AudioSource stereo(BLOCK, 2);
    stereo.setSamples(noise(BLOCK * 2));
    // A full buffer of equal values, not a compressed constant, so the filters see pitch as a
    // per-sample signal.
    pitch.setSamples(std::vector<float>(BLOCK, 70.0f));
    auto moog = makeConfiguredProcessor<MoogFilterProcessor>(portList(1, 0, 0), portList(1));
    moog->connectInport(0, stereo.port());
    moog->connectInport(1, pitch.port());
    moog->connectInport(2, resonance.port());
    ProcessorSpecification spec(processorCreator<MultimodeFilterProcessor>(), PortList(8), portList(0), 0);
    std::unique_ptr<Processor> multimode(spec.createInstance(ProcessorEnvironment()));
    multimode->configureProcessFunc();
    multimode->connectInport(0, input.port());
    // Resonance also serves as all five tap weights. Their values do not matter here, since the
    // test looks only at memory.
    for (unsigned i = 1; i < 8; ++i)
        multimode->connectInport(i, i == 1 ? pitch.port() : resonance.port());
    auto iir = makeConfiguredProcessor<IIRProcessor>(portList(1, 26, 25), portList(1));
    EventSource<BiquadEvent> coefficients{26};
    BiquadCoeff<double> target;
    target.calcLowpass(0.2, 0.7);
    coefficients.add(biquadEvent(target, 512));
    iir->connectInport(0, stereo.port());
    iir->connectInport(1, coefficients.port());
    EventSource<IntEvent> mode{24};
    mode.add(IntEvent{});
    auto source = makeConfiguredProcessor<PlainCoeffProcessor>(portList(24, 0, 0, 0), portList(26));
    source->connectInport(0, mode.port());
    for (unsigned i = 1; i < 4; ++i)
        source->connectInport(i, pitch.port());
    Processor* all[] = {moog.get(), multimode.get(), iir.get(), source.get()};
    // One uncounted pass comes first, so that set-up work done on a processor's first chunk is not
    // held against it.
    for (Processor* p : all)
        p->process(&context);
    enginetest::startCountingAllocations();
    // 16 process() calls in all must run without a single allocation, as the audio thread
    // requires.
    for (int round = 0; round < 4; ++round)
        for (Processor* p : all)
            p->process(&context);
    EXPECT_EQ(enginetest::stopCountingAllocations(), 0);
}
