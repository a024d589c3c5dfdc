/*
 * Runs audio processors on blocks of 64 frames and compares the samples they write with values
 * worked out by hand or by the standard maths functions. Test outports stand in for the upstream
 * modules: a test fills them either with one held value per channel (compressed) or with a value
 * per frame (full), connects them by inport index, processes one block and reads the buffer of
 * outport 0. Much of the checking is about that form, since a processor may take a different path
 * for held input and must then mark its result accordingly. Stereo samples are interleaved, so
 * frame i is at 2 * i and 2 * i + 1.
 */
#include "src/main/cpp/processor/ArithmeticProcessors.h"
#include "src/main/cpp/processor/MixerModuleProcessor.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace engine;
using namespace engine::test;

namespace {

constexpr unsigned BLOCK = 64;
// The factor on both channels when a pan of 0 is given frame by frame; a held pan of 0 leaves the
// signal unscaled instead.
constexpr float CENTRE = 1.0001561f;
// The factor on the right channel at pan 1, where the left is exactly 0.
constexpr float FULL_SIDE = 1.6396f;

class MixerModule : public ::testing::Test {
protected:
    // Makes a fresh mixer for each call. Port type 0 is a mono signal and 1 a stereo one; the
    // output is stereo for both. The crossfade port is left unconnected unless asked for, because
    // its connection alone changes which kernel runs.
    void build(PortType signalType, bool crossfade) {
        mixer = makeProcessor<MixerModuleProcessor>(portList(signalType, 0, 0, 24), portList(1));
        mixer->connectInport(0, &signal);
        mixer->connectInport(1, &gain);
        mixer->connectInport(2, &pan);
        if (crossfade)
            mixer->connectInport(3, &mode);
        mixer->configureProcessFunc();
    }
    void setMode(int32_t value) {
        // Without the clear, the event of an earlier case would stay in the buffer next to the new
        // one.
        mode.getEventBuffer()->clear();
        IntEvent e;
        // The earliest possible time puts the event before every frame, so the mode holds for the
        // whole block.
        e.time = INT32_MIN;
        e.value = value;
        mode.getEventBuffer()->appendRecord(&e);
    }
    AudioBuffer* run() {
        mixer->process(engine.context());
        return bufferOf(mixer->getOutport(0));
    }

    TestEngine engine{BLOCK};
    // Has two channels even where the mixer is built for a mono signal.
    AudioOutport signal{BLOCK, 2};
    AudioOutport gain{BLOCK, 1};
    AudioOutport pan{BLOCK, 1};
    // Not connected to an inport: the mixer gets the crossfader position through the engine
    // context.
    AudioOutport crossfader{BLOCK, 1};
    DiscreteParameterOutport mode{24, 4};
    // Declared last and so destroyed first, while the outports it is connected to and the engine
    // still exist.
    std::unique_ptr<MixerModuleProcessor> mixer;
};

TEST_F(MixerModule, CompressedZeroSignalGivesCompressedSilenceWhateverTheControls) {
    build(1, true);
    setCompressed(signal, {0.0f, 0.0f});
    // A full gain, so that the silent result cannot come merely from all inputs being held.
    setFull(gain, BLOCK, [](unsigned i, unsigned) { return float(i); });
    setCompressed(pan, {0.7f});
    setMode(0);
    AudioBuffer* out = run();
    EXPECT_TRUE(out->isSilent());
}

TEST_F(MixerModule, CentredStereoIsSignalTimesGainAndFullZeroPanAddsTheCentreFactor) {
    build(1, false);
    setFull(signal, BLOCK, [](unsigned i, unsigned c) { return c ? -float(i) : float(i); });
    setCompressed(gain, {0.5f});
    setCompressed(pan, {0.0f});
    AudioBuffer* out = run();
    // With a held pan of 0 the product is exact, hence EXPECT_EQ: frame 10 gives 5 and -5.
    for (unsigned i = 0; i < BLOCK; ++i) {
        EXPECT_EQ(out->data()[2 * i], 0.5f * float(i));
        EXPECT_EQ(out->data()[2 * i + 1], -0.5f * float(i));
    }
    // The same pan value in full form now brings in the centre factor: frame 10 becomes about
    // 5.00078 and -5.00078.
    setFull(pan, BLOCK, [](unsigned, unsigned) { return 0.0f; });
    out = run();
    EXPECT_EQ(out->getChannels(), 2u);
    EXPECT_FALSE(out->isCompressed());
    // Starts at 1 because frame 0 is zero and the ratio would be 0 / 0.
    for (unsigned i = 1; i < BLOCK; ++i) {
        EXPECT_NEAR(out->data()[2 * i] / (0.5f * float(i)), CENTRE, 1e-6);
        EXPECT_NEAR(out->data()[2 * i + 1] / (-0.5f * float(i)), CENTRE, 1e-6);
    }
}

TEST_F(MixerModule, HardRightSilencesTheLeftAndLiftsTheRight) {
    for (PortType type : {PortType(0), PortType(1)}) {
        build(type, false);
        setCompressed(signal, {1.0f, 1.0f});
        setCompressed(gain, {1.0f});
        setCompressed(pan, {1.0f});
        AudioBuffer* out = run();
        EXPECT_EQ(out->data()[0], 0.0f) << type;
        EXPECT_NEAR(out->data()[1], FULL_SIDE, 1e-4) << type;
    }
}

// Gain and pan held for the block (compressed) and the same values given frame by frame: the same samples,
// for mono and stereo signals, full and held.
TEST_F(MixerModule, HeldGainAndPanGiveTheSamplesOfTheFrameByFrameKernel) {
    for (PortType type : {PortType(0), PortType(1)})
    for (bool heldSignal : {false, true}) {
        build(type, false);
        if (heldSignal)
            setCompressed(signal, {0.61f, -0.37f});
        else
            setFull(signal, BLOCK, [](unsigned i, unsigned c) { return (c ? -0.37f : 0.61f) * float(i + 1); });
        setCompressed(gain, {0.8125f});
        // The pan must not be 0 here: at 0 the held and the frame-by-frame results differ by the
        // centre factor, as the centred test shows.
        setCompressed(pan, {-0.3f});
        float const* first = run()->data();
        // Copied because the next run of the same mixer writes its output again.
        std::vector<float> const held(first, first + 2 * BLOCK);
        // The mixer is neither rebuilt nor reconfigured between the runs, so it has to notice the
        // changed form of its inputs while processing.
        setFull(gain, BLOCK, [](unsigned, unsigned) { return 0.8125f; });
        setFull(pan, BLOCK, [](unsigned, unsigned) { return -0.3f; });
        AudioBuffer* out = run();
        for (unsigned i = 0; i < 2 * BLOCK; ++i)
            EXPECT_EQ(out->data()[i], held[i]) << "type " << type << " held signal " << heldSignal << " sample " << i;
    }
}

struct CrossfadeCase {
    int32_t mode;
    float position;
    float expected; // the attenuation
};

TEST_F(MixerModule, CrossfaderAttenuatesBySideAndModeForMonoAndStereoSignals) {
    // Mode 0 attenuates towards position 1, mode 2 towards -1 and mode 1 at neither end. Half way
    // to the attenuated side leaves 0.375 rather than 0.5, so the curve is not a straight line.
    CrossfadeCase const cases[] = {
        {0, 1.0f, 0.0f},   {0, 0.0f, 1.0f},  {0, -1.0f, 1.0f}, {2, -1.0f, 0.0f},
        {2, 0.0f, 1.0f},   {2, 1.0f, 1.0f},  {1, 1.0f, 1.0f},  {1, -1.0f, 1.0f},
        {0, 0.5f, 0.375f}, {2, -0.5f, 0.375f},
    };
    for (PortType type : {PortType(0), PortType(1)}) {
        for (CrossfadeCase const& c : cases) {
            build(type, true);
            // A mono source of BLOCK frames: the mono kernel must not read past them.
            AudioOutport mono(BLOCK, 1);
            setFull(mono, BLOCK, [](unsigned, unsigned) { return 1.0f; });
            setFull(signal, BLOCK, [](unsigned, unsigned) { return 1.0f; });
            if (type == 0)
                mixer->connectInport(0, &mono);
            setCompressed(gain, {1.0f});
            // Full rather than held, so that the centre factor applies to each expected value:
            // 0.375 becomes about 0.37506.
            setFull(pan, BLOCK, [](unsigned, unsigned) { return 0.0f; });
            setCompressed(crossfader, {c.position});
            engine.context()->setCrossfaderOutput(crossfader.getBuffer());
            setMode(c.mode);
            AudioBuffer* out = run();
            for (unsigned i = 0; i < BLOCK; ++i) {
                ASSERT_NEAR(out->data()[2 * i], c.expected * CENTRE, 1e-5) << type << " " << c.mode << " " << i;
                ASSERT_NEAR(out->data()[2 * i + 1], c.expected * CENTRE, 1e-5) << type << " " << c.mode;
            }
            // The crossfader outport is destroyed before the engine, so the context should not be
            // left with its buffer.
            engine.context()->setCrossfaderOutput(nullptr);
        }
    }
}

TEST_F(MixerModule, ConnectingTheCrossfadePortSwitchesKernels) {
    build(1, false);
    // The process function follows the connections by itself: connecting port 3 replaces it and
    // disconnecting brings the same one back, with no call to configureProcessFunc in between.
    auto plain = mixer->getProcessFunc();
    mixer->connectInport(3, &mode);
    EXPECT_NE(mixer->getProcessFunc(), plain);
    mixer->disconnect(3);
    EXPECT_EQ(mixer->getProcessFunc(), plain);
    EXPECT_TRUE(mixer->isInportOptional(3));
    EXPECT_FALSE(mixer->isInportOptional(2));
    EXPECT_EQ(mixer->getInport(4), nullptr);
}

class Arithmetic : public ::testing::Test {
protected:
    // Connects the sources to the inports in list order, which decides the operands of a
    // subtraction. The returned buffer belongs to the new processor, which the fixture keeps.
    template <typename T>
    AudioBuffer* run(PortList in, PortType out, std::initializer_list<AudioOutport*> sources) {
        processors.push_back(makeProcessor<T>(std::move(in), portList(out)));
        Processor* processor = processors.back().get();
        unsigned i = 0;
        for (AudioOutport* s : sources)
            processor->connectInport(i++, s);
        processor->configureProcessFunc();
        processor->process(engine.context());
        return bufferOf(processor->getOutport(0));
    }

    TestEngine engine{BLOCK};
    // Kept alive: the cases read the buffers of several processors at once.
    std::vector<std::unique_ptr<Processor>> processors;
};

TEST_F(Arithmetic, StereoByMonoOperationsKeepTheCompressedForm) {
    AudioOutport a(BLOCK, 2), b(BLOCK, 1);
    setCompressed(a, {1.0f, 2.0f});
    setCompressed(b, {0.5f});
    using Check = std::pair<AudioBuffer* (Arithmetic::*)(PortList, PortType, std::initializer_list<AudioOutport*>),
                            std::pair<float, float>>;
    Check const cases[] = {
        {&Arithmetic::run<SubtractionProcessor21>, {0.5f, 1.5f}},
        {&Arithmetic::run<AdditionProcessor21>, {1.5f, 2.5f}},
        {&Arithmetic::run<MinProcessor21>, {0.5f, 0.5f}},
        {&Arithmetic::run<MaxProcessor21>, {1.0f, 2.0f}},
        {&Arithmetic::run<MultiplicationProcessor21>, {0.5f, 1.0f}},
    };
    for (auto const& [runner, expected] : cases) {
        AudioBuffer* out = (this->*runner)(portList(1, 0), 1, {&a, &b});
        EXPECT_TRUE(out->isCompressed());
        // A compressed result still has its value repeated over the first samples; the test reads
        // four stereo frames of it.
        for (unsigned i = 0; i < 8; i += 2) {
            EXPECT_EQ(out->data()[i], expected.first);
            EXPECT_EQ(out->data()[i + 1], expected.second);
        }
    }
}

TEST_F(Arithmetic, StereoByMonoWithAFullInputIsFullFrameByFrame) {
    AudioOutport a(BLOCK, 2), b(BLOCK, 1);
    setCompressed(a, {1.0f, 2.0f});
    // One full operand is enough to make the result full: frame 10 gives 1 - 10 = -9 on the left
    // and 2 - 10 = -8 on the right.
    setFull(b, BLOCK, [](unsigned i, unsigned) { return float(i); });
    AudioBuffer* out = run<SubtractionProcessor21>(portList(1, 0), 1, {&a, &b});
    EXPECT_FALSE(out->isCompressed());
    for (unsigned i = 0; i < BLOCK; ++i) {
        EXPECT_EQ(out->data()[2 * i], 1.0f - float(i));
        EXPECT_EQ(out->data()[2 * i + 1], 2.0f - float(i));
    }
}

TEST_F(Arithmetic, TwoCompressedOperandsGiveACompressedResult) {
    AudioOutport a(BLOCK, 1), b(BLOCK, 1), c(BLOCK, 1);
    setCompressed(a, {3.0f});
    setCompressed(b, {2.0f});
    setCompressed(c, {0.25f});
    struct {
        AudioBuffer* out;
        float expected;
    } const cases[] = {
        {run<AdditionProcessor11>(portList(0, 0), 0, {&a, &b}), 5.0f},
        {run<SubtractionProcessor11>(portList(0, 0), 0, {&a, &b}), 1.0f},
        {run<MultiplicationProcessor11>(portList(0, 0), 0, {&a, &b}), 6.0f},
        {run<MinProcessor11>(portList(0, 0), 0, {&a, &b}), 2.0f},
        {run<MaxProcessor11>(portList(0, 0), 0, {&a, &b}), 3.0f},
        {run<MultiplyAddProcessor>(portList(0, 0, 0), 0, {&a, &b, &c}), 6.25f},
        {run<Pow3Processor>(portList(0), 0, {&b}), 8.0f},
    };
    // Exact comparison works because these operands and results are all representable as floats,
    // such as 3 * 2 + 0.25 = 6.25.
    for (auto const& x : cases) {
        EXPECT_TRUE(x.out->isCompressed());
        EXPECT_EQ(x.out->data()[0], x.expected);
    }
}

TEST_F(Arithmetic, MultiplyAddWithAZeroFactorGivesTheAddend) {
    AudioOutport a(BLOCK, 1), zero(BLOCK, 1), c(BLOCK, 1);
    setFull(a, BLOCK, [](unsigned i, unsigned) { return float(i); });
    // Only the factor is held; the addend changes per frame and has to come through unchanged, so
    // frame 10 is 90.
    setCompressed(zero, {0.0f});
    setFull(c, BLOCK, [](unsigned i, unsigned) { return 100.0f - float(i); });
    AudioBuffer* out = run<MultiplyAddProcessor>(portList(0, 0, 0), 0, {&a, &zero, &c});
    for (unsigned i = 0; i < BLOCK; ++i)
        EXPECT_EQ(out->data()[i], 100.0f - float(i));
}

TEST_F(Arithmetic, FunctionsKeepTheFormOfTheirInput) {
    AudioOutport zero(BLOCK, 1), ramp(BLOCK, 2);
    setCompressed(zero, {0.0f});
    AudioBuffer* out = run<CosProcessor>(portList(0), 0, {&zero});
    EXPECT_TRUE(out->isCompressed());
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_EQ(out->data()[i], 1.0f);

    // The largest input is 0.63 + 0.5 = 1.13, below pi / 2, so the tangent stays clear of its
    // pole.
    setFull(ramp, BLOCK, [](unsigned i, unsigned c) { return 0.01f * float(i) + (c ? 0.5f : 0.0f); });
    struct {
        AudioBuffer* out;
        // The pointer type selects the double overload of each standard function.
        double (*reference)(double);
    } const cases[] = {
        {run<SinProcessor>(portList(1), 1, {&ramp}), std::sin},   {run<TanProcessor>(portList(1), 1, {&ramp}), std::tan},
        {run<ArcTanProcessor>(portList(1), 1, {&ramp}), std::atan}, {run<SinhProcessor>(portList(1), 1, {&ramp}), std::sinh},
        {run<CoshProcessor>(portList(1), 1, {&ramp}), std::cosh}, {run<TanhProcessor>(portList(1), 1, {&ramp}), std::tanh},
        {run<ExpProcessor>(portList(1), 1, {&ramp}), std::exp},
    };
    for (auto const& c : cases) {
        ASSERT_FALSE(c.out->isCompressed());
        for (unsigned i = 0; i < 2 * BLOCK; ++i) {
            // Rebuilds the input from the interleaved index: sample 7 is frame 3 of the right
            // channel, 0.03 + 0.5 = 0.53.
            double x = 0.01 * double(i / 2) + (i % 2 ? 0.5 : 0.0);
            // The tolerance is absolute for results up to 1 and relative above that: exp(1.13) is
            // about 3.1 and may be off by about 3.1e-5.
            EXPECT_NEAR(c.out->data()[i], c.reference(x), 1e-5 * std::max(1.0, std::fabs(c.reference(x))));
        }
    }
}

TEST_F(Arithmetic, LogOfZeroAndNegativeValuesIsWhatTheRoutineGives) {
    AudioOutport in(BLOCK, 2);
    // One channel per special case: 0 has to give minus infinity and -1 has to give NaN, with no
    // clamping of the input.
    setCompressed(in, {0.0f, -1.0f});
    AudioBuffer* out = run<LogProcessor>(portList(1), 1, {&in});
    EXPECT_TRUE(out->isCompressed());
    EXPECT_TRUE(std::isinf(out->data()[0]) && out->data()[0] < 0);
    EXPECT_TRUE(std::isnan(out->data()[1]));
}

} // namespace
