// The phase-modulation oscillator, the four-operator bank and the sine resonator, run chunk by chunk with
// test sources, against the phase arithmetic they are made of.
#include "src/main/model-cpp/atoms/oscillator/PhaseModulationProcessors.h"
#include "model-gen/mavro_common_atoms/PhasemodOscillatorAtomClass.h"
#include "model-gen/mavro_common_atoms/PhasemodOscillatorBankAtomClass.h"
#include "model-gen/mavro_common_atoms/SineResonatorAtomClass.h"
#include "model-gen/test/AtomTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/UnitConversions.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/model-cpp/atoms/oscillator/OscillatorProcessors.h"
#include "src/main/model-cpp/atoms/oscillator/PhasemodOscillatorAtom.h"
#include "src/main/model-cpp/atoms/oscillator/PhasemodOscillatorBankAtom.h"
#include "src/main/model-cpp/atoms/oscillator/SineResonatorAtom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace engine::test;
using namespace mvr::common_atoms;
using atomtest::madeFor;

// Runs three sine-like processors in chunks of 64 frames and compares their output, mostly bit for
// bit, with phases worked out in the test. A phase is a uint32_t in which 2^32 is one cycle, so
// overflow is the wrap-around. Oscillator, Bank and Resonator each hold an atom, the processor
// made for it and the sources wired to its inports. A test sets the sources, calls process with
// the fixture's context, then reads the outport's buffer. Phase and amplitude stay in the
// processor from chunk to chunk, so a fresh start needs a new object.
constexpr unsigned BLOCK = 64;
constexpr engine::PortType MONO = 0;
constexpr engine::PortType STEREO = 1;
constexpr engine::PortType EVENTS = 8;
// 2^32 / 48 is 89478485.33; the fraction is dropped, and the exact comparisons depend on that
// truncated value.
constexpr uint32_t INC_1K = 89478485; // 1 kHz at 48 kHz

engine::PortList ports(unsigned count, engine::PortType type) {
    engine::PortList list(count);
    for (unsigned i = 0; i < count; ++i)
        list[i] = type;
    return list;
}

// Bends the parabola closer to a sine while 0, 1 and -1 stay where they are: 0.5 becomes 0.5 * (1
// - 0.1125) = 0.44375. The oscillator's output is expected with this step, the bank's and the
// resonator's without it.
float refined(float p) {
    return p * (1 + 0.225f * (std::fabs(p) - 1));
}

class PhaseModulationProcessors : public ::testing::Test {
protected:
    void SetUp() override { modeltest::registeredModel(); }

    TestEngine engine{BLOCK};
    engine::Context context = makeContext(BLOCK);
};

// Compares the creators' singletons, so an atom that answered with another processor's creator
// would fail here.
TEST_F(PhaseModulationProcessors, EachAtomNamesItsProcessor) {
    EXPECT_EQ(PhasemodOscillatorAtom().getProcessorCreator().getSingleton(),
              engine::processorCreator<PhasemodOscillatorAtomProcessor>().getSingleton());
    EXPECT_EQ(PhasemodOscillatorBankAtom().getProcessorCreator().getSingleton(),
              engine::processorCreator<PhasemodOscillatorBankAtomProcessor>().getSingleton());
    EXPECT_EQ(SineResonatorAtom().getProcessorCreator().getSingleton(),
              engine::processorCreator<SineResonatorAtomProcessor>().getSingleton());
}

// ---- single oscillator ----

struct Oscillator {
    // The atom is declared before the processor because members initialise in declaration order
    // and madeFor needs the atom. Both sources exist by the time the body connects them: frequency
    // in hertz on inport 0, modulation in cycles on inport 1.
    explicit Oscillator(engine::PortType out = MONO)
        : atom(modeltest::withDefaults<PhasemodOscillatorAtom>(PhasemodOscillatorAtomClass::getInstance())),
          processor(madeFor<PhasemodOscillatorAtomProcessor>(atom.get(), engine::portList(MONO, MONO),
                                                             engine::portList(out))) {
        processor->connectInport(0, frequency.port());
        processor->connectInport(1, modulation.port());
    }
    base::core::SmartPtr<PhasemodOscillatorAtom> atom;
    std::unique_ptr<PhasemodOscillatorAtomProcessor> processor;
    AudioSource frequency{BLOCK, 1}, modulation{BLOCK, 1};
};

TEST_F(PhaseModulationProcessors, TheOscillatorsGroupsOfFourStepByTheGroupsIncrement) {
    Oscillator osc;
    // The frequency changes inside each group: only a group's first frame counts.
    std::vector<float> hertz(BLOCK);
    // Reading any other frame of a group would bring in 7000 Hz and throw the phase off the
    // expected i * INC_1K.
    for (unsigned i = 0; i < BLOCK; ++i)
        hertz[i] = i % 4 == 0 ? 1000.0f : 7000.0f;
    osc.frequency.setSamples(hertz);
    osc.modulation.setConstant(0.0f);
    osc.processor->process(&context);
    engine::AudioBuffer const* out = audioOf(osc.processor.get());
    EXPECT_FALSE(out->isCompressed());
    // Frame 0 is heard at phase 0, so the output of a frame is taken before the phase advances.
    for (uint32_t i = 0; i < BLOCK; ++i)
        ASSERT_EQ(out->data()[i], refined(parabolaOfPhase(i * INC_1K))) << i;
    // 64 * 89478485 is 5726623040, which wraps to 1431655744 in 32 bits; the stored phase has to
    // wrap in the same way.
    EXPECT_EQ(osc.processor->getPhase(), BLOCK * INC_1K);
}

TEST_F(PhaseModulationProcessors, TheOscillatorsModulationIsInCycles) {
    struct Case {
        float modulation;
        uint32_t offset;
    } const cases[] = {
        {0.5f, 1u << 31},       // half a cycle inverts the output
        {0.25f, 1u << 30},      // a quarter cycle
        {-1.0f, 0},             // whole cycles leave it
        {9.0f, 0},              // beyond 8 cycles the conversion gives no offset
        {1.0f / 4096, 1u << 20} // fractions to 2^-28 of a cycle
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.modulation);
        // A new oscillator starts at phase 0, which the expected i * INC_1K relies on. The offset
        // is added once per frame and never accumulates in the phase.
        Oscillator osc;
        osc.frequency.setConstant(1000.0f);
        osc.modulation.setConstant(c.modulation);
        osc.processor->process(&context);
        float const* out = audioOf(osc.processor.get())->data();
        for (uint32_t i = 0; i < BLOCK; ++i)
            ASSERT_EQ(out[i], refined(parabolaOfPhase(i * INC_1K + c.offset))) << i;
    }
    // The inversion, as a listener hears it.
    Oscillator plain, inverted;
    plain.frequency.setConstant(440.0f);
    inverted.frequency.setConstant(440.0f);
    plain.modulation.setConstant(0.0f);
    inverted.modulation.setConstant(0.5f);
    plain.processor->process(&context);
    inverted.processor->process(&context);
    // Both oscillators start at phase 0 and take the same steps, so they stay half a cycle apart
    // in each frame.
    for (uint32_t i = 0; i < BLOCK; ++i)
        ASSERT_NEAR(audioOf(inverted.processor.get())->data()[i], -audioOf(plain.processor.get())->data()[i], 1e-6);
}

TEST_F(PhaseModulationProcessors, AStereoOutputCarriesSilenceAndAHugeIncrementIsTheMostNegative) {
    Oscillator stereo(STEREO);
    stereo.frequency.setConstant(1000.0f);
    stereo.modulation.setConstant(0.0f);
    stereo.processor->process(&context);
    engine::AudioBuffer const* out = audioOf(stereo.processor.get());
    // A compressed buffer stands for a constant chunk, so its first slots are enough to check.
    EXPECT_TRUE(out->isCompressed());
    EXPECT_EQ(out->data()[0], 0.0f);
    EXPECT_EQ(out->data()[1], 0.0f);

    Oscillator fast;
    // 30000 * 2^32 / 48000 is 2684354560, above the int32 maximum of 2147483647; the increment
    // expected in that case is 0x80000000, half a cycle.
    fast.frequency.setConstant(30000.0f);
    fast.modulation.setConstant(0.0f);
    fast.processor->process(&context);
    // 64 steps of half a cycle are 32 whole cycles, so this product wraps to 0.
    EXPECT_EQ(fast.processor->getPhase(), uint32_t(BLOCK) * 0x80000000u);
    EXPECT_EQ(audioOf(fast.processor.get())->data()[1], refined(parabolaOfPhase(0x80000000u)));
}

// ---- operator bank ----

struct Bank {
    // The matrix goes into the atom before madeFor runs, because the processor copies it when it
    // is made; hence the processor is assigned in the body and not in the initialiser list. All
    // nine inputs start at 0, so a test sets only those it needs.
    explicit Bank(std::vector<float> const& matrix)
        : atom(modeltest::withDefaults<PhasemodOscillatorBankAtom>(PhasemodOscillatorBankAtomClass::getInstance())) {
        atom->PhasemodOscillatorBankAtomBase::doSetOperatorMatrix(matrix);
        processor = madeFor<PhasemodOscillatorBankAtomProcessor>(atom.get(), ports(9, MONO), ports(4, MONO));
        for (unsigned i = 0; i < 9; ++i) {
            inputs.push_back(std::make_unique<AudioSource>(BLOCK, 1));
            inputs.back()->setConstant(0.0f);
            processor->connectInport(i, inputs.back()->port());
        }
    }
    // Inport 0 is the extra modulation input; after it come frequency and level in pairs, so
    // operator 3 uses inports 7 and 8.
    AudioSource& frequency(int k) { return *inputs[size_t(1 + 2 * k)]; }
    AudioSource& level(int k) { return *inputs[size_t(2 + 2 * k)]; }
    float const* output(int k) { return audioOf(processor.get(), unsigned(k))->data(); }

    base::core::SmartPtr<PhasemodOscillatorBankAtom> atom;
    std::unique_ptr<PhasemodOscillatorBankAtomProcessor> processor;
    // Held by pointer so that a source keeps its address while the vector grows: its port is
    // connected before the next one is added.
    std::vector<std::unique_ptr<AudioSource>> inputs;
};

// The matrix is five rows of four, stored row by row, so (1, 1) is index 5 and (4, 3) is index 19.
TEST_F(PhaseModulationProcessors, TheBankCopiesTheAtomsMatrixAndTakesRowsByMessage) {
    // A short matrix: the values it lacks are 0; a long one: past the twentieth nothing is read.
    Bank shortOne({1, 2, 3, 4, 5, 6});
    EXPECT_EQ(shortOne.processor->getMatrix(0, 3), 4.0f);
    EXPECT_EQ(shortOne.processor->getMatrix(1, 1), 6.0f);
    EXPECT_EQ(shortOne.processor->getMatrix(1, 2), 0.0f);
    EXPECT_EQ(shortOne.processor->getMatrix(4, 3), 0.0f);
    std::vector<float> longMatrix(24);
    for (size_t i = 0; i < longMatrix.size(); ++i)
        longMatrix[i] = float(i);
    Bank longOne(longMatrix);
    EXPECT_EQ(longOne.processor->getMatrix(4, 3), 19.0f);

    // Packs a row message: the row number as an int, then four floats from v to v + 3. The test
    // keeps ownership, and the temporary lives until its onMessage call has returned.
    auto row = [](int32_t r, float v) {
        auto* a = new engine::Arguments();
        a->addInt(r);
        for (int k = 0; k < 4; ++k)
            a->addFloat(v + float(k));
        return std::unique_ptr<engine::Arguments>(a);
    };
    longOne.processor->onMessage(PhasemodOscillatorBankAtomProcessor::MESSAGE_SET_MATRIX_ROW, row(2, 100).get());
    EXPECT_EQ(longOne.processor->getMatrix(2, 0), 100.0f);
    EXPECT_EQ(longOne.processor->getMatrix(2, 3), 103.0f);
    // Rows outside 0 to 4 have to be ignored, not clamped: a clamp would put 500 into (0, 0) and
    // (4, 0), which must still read 0 and 16.
    for (int32_t outside : {-1, 5})
        longOne.processor->onMessage(PhasemodOscillatorBankAtomProcessor::MESSAGE_SET_MATRIX_ROW,
                                     row(outside, 500).get());
    EXPECT_EQ(longOne.processor->getMatrix(4, 0), 16.0f);
    EXPECT_EQ(longOne.processor->getMatrix(0, 0), 0.0f);
}

TEST_F(PhaseModulationProcessors, TheBanksOperatorsModulateEachOtherThroughTheMatrix) {
    float const perHertz = float(0x1p32 / 48000.0);
    // Operator 1 listens to operator 0 (0.25 of its output times its level); the extra input shifts
    // operator 2 by 2.0, half a cycle; operator 3 runs beyond the int32 increment.
    std::vector<float> matrix(20, 0.0f);
    // The row is the source, with row 4 for the extra input, and the column is the operator being
    // modulated.
    matrix[0 * 4 + 1] = 0.25f;
    matrix[4 * 4 + 2] = 2.0f;
    Bank bank(matrix);
    bank.frequency(0).setConstant(1000.0f);
    bank.frequency(1).setConstant(500.0f);
    bank.frequency(2).setConstant(1000.0f);
    bank.frequency(3).setConstant(30000.0f);
    // Operators 1 to 3 keep level 0 and are still expected at full output.
    bank.level(0).setConstant(0.5f);
    bank.inputs[0]->setConstant(1.0f);
    bank.processor->process(&context);

    // Worked out in float on purpose: at this size a float holds only multiples of 8, so inc0
    // cannot equal INC_1K, which is odd.
    uint32_t const inc0 = uint32_t(int32_t(1000.0f * perHertz)), inc1 = uint32_t(int32_t(500.0f * perHertz));
    // Holds what operator 0 fed into the matrix one frame earlier, and 0 before the first frame:
    // modulation arrives with a delay of one frame.
    float source0 = 0.0f;
    for (uint32_t i = 0; i < BLOCK; ++i) {
        // The bank advances the phase before it computes a frame, hence i + 1, where the single
        // oscillator starts at phase 0.
        float const y0 = parabolaOfPhase((i + 1) * inc0);
        ASSERT_EQ(bank.output(0)[i], y0) << i;
        // A matrix product of 1 is 2^30, a quarter of a cycle. With source0 at 0.5 the shift is
        // 0.25 * 0.5 * 2^30 = 2^27, or 1/32 of a cycle. The cast goes through int32_t because
        // converting a negative float straight to an unsigned type is undefined.
        uint32_t const shift1 = uint32_t(int32_t(0.25f * source0 * 0x1p30f));
        ASSERT_EQ(bank.output(1)[i], parabolaOfPhase((i + 1) * inc1 + shift1)) << i;
        ASSERT_EQ(bank.output(2)[i], parabolaOfPhase((i + 1) * inc0 + 0x80000000u)) << i;
        ASSERT_EQ(bank.output(3)[i], parabolaOfPhase((i + 1) * 0x80000000u)) << i;
        // The level scales only what the operator feeds into the matrix.
        source0 = y0 * 0.5f;
    }
}

// ---- sine resonator ----

struct Resonator {
    Resonator()
        : atom(modeltest::withDefaults<SineResonatorAtom>(SineResonatorAtomClass::getInstance())),
          processor(madeFor<SineResonatorAtomProcessor>(atom.get(), engine::portList(EVENTS, MONO, MONO),
                                                        engine::portList(MONO))) {
        processor->connectInport(0, strikes.port());
        processor->connectInport(1, frequency.port());
        processor->connectInport(2, decay.port());
        frequency.setConstant(1000.0f);
        decay.setConstant(0.5f);
    }
    // A strike record carries its amplitude as the float in its data word.
    void strike(uint32_t frame, float amplitude) {
        engine::Event e;
        // The frame number is shifted left by 8, so frame 5 is passed as 1280.
        e.time = engine::time_fx1616(frame << 8);
        // Copies the bits instead of converting the value, so 0.8f arrives unchanged.
        std::memcpy(&e.data, &amplitude, sizeof amplitude);
        strikes.add(e);
    }
    float const* out() { return audioOf(processor.get())->data(); }

    base::core::SmartPtr<SineResonatorAtom> atom;
    std::unique_ptr<SineResonatorAtomProcessor> processor;
    EventSource<engine::Event, false> strikes{EVENTS};
    AudioSource frequency{BLOCK, 1}, decay{BLOCK, 1};
};

TEST_F(PhaseModulationProcessors, AResonatorStruckAtFrameZeroSoundsFromFrameOneAtItsPeak) {
    Resonator r;
    r.strike(0, 0.8f);
    r.processor->process(&context);
    // The decay is the time taken to fall to 1 %: 0.5 s is 24000 frames, and 0.01^(1/24000) is
    // about 0.999808 per frame.
    float const factor = float(std::pow(0.01, 1.0 / (0.5 * 48000)));
    EXPECT_EQ(r.processor->getDecayFactor(), factor);
    EXPECT_EQ(r.out()[0], 0.0f);
    // A strike puts the phase at a quarter cycle, 2^30, and one increment is added before the
    // first audible frame. That frame has the full strike amplitude; the decay factor applies from
    // the next one.
    EXPECT_EQ(r.out()[1], parabolaOfPhase((1u << 30) + INC_1K) * 0.8f);
    float amplitude = 0.8f * factor;
    EXPECT_EQ(r.out()[2], parabolaOfPhase((1u << 30) + 2 * INC_1K) * amplitude);
}

TEST_F(PhaseModulationProcessors, StrikesInTheLastFrameOrTogetherSoundInTheNextFrames) {
    Resonator last;
    // Frame 63 leaves no later frame in its chunk, so the strike has to survive in the processor
    // until the next process call.
    last.strike(BLOCK - 1, 0.5f);
    last.processor->process(&context);
    for (uint32_t i = 0; i < BLOCK; ++i)
        ASSERT_EQ(last.out()[i], 0.0f) << i;
    last.strikes.nextChunk();
    last.processor->process(&context);
    EXPECT_EQ(last.out()[0], parabolaOfPhase((1u << 30) + INC_1K) * 0.5f);

    Resonator two;
    two.decay.setConstant(0.0f);
    // Strikes on the same frame are taken one per frame, neither merged nor dropped: the first
    // sounds in frame 6, the second in frame 7, each starting from the quarter cycle again.
    two.strike(5, 0.25f);
    two.strike(5, 0.75f);
    two.processor->process(&context);
    EXPECT_EQ(two.out()[5], 0.0f);
    EXPECT_EQ(two.out()[6], parabolaOfPhase((1u << 30) + INC_1K) * 0.25f);
    EXPECT_EQ(two.out()[7], parabolaOfPhase((1u << 30) + INC_1K) * 0.75f);
    // Decay 0: each strike sounds for one frame.
    EXPECT_EQ(two.out()[8], 0.0f);
}

TEST_F(PhaseModulationProcessors, ASilentResonatorIsACompressedZeroAndKeepsItsPhase) {
    Resonator r;
    r.decay.setConstant(0.0f);
    // This strike sounds in frame 3 only, so the second chunk begins with amplitude 0 and nothing
    // to play.
    r.strike(2, 1.0f);
    r.processor->process(&context);
    uint32_t const phase = r.processor->getPhase();
    r.strikes.nextChunk();
    r.processor->process(&context);
    EXPECT_TRUE(audioOf(r.processor.get())->isCompressed());
    EXPECT_EQ(r.out()[0], 0.0f);
    EXPECT_EQ(r.processor->getPhase(), phase);
    EXPECT_EQ(r.processor->getAmplitude(), 0.0f);
}

TEST_F(PhaseModulationProcessors, TheResonatorReadsItsControlsEveryEighthFrame) {
    struct Case {
        float decay;
        float factor;
    } const decays[] = {{0.5f, float(std::pow(0.01, 1.0 / 24000.0))}, {0.0f, 0.0f}, {-1.0f, 0.0f}};
    // A decay of 0 or less has to give factor 0. Put through the formula, -1 would give
    // 0.01^(-1/48000), slightly above 1, and the sound would grow; the bound on the last frame
    // guards against that.
    for (Case const& c : decays) {
        Resonator r;
        r.decay.setConstant(c.decay);
        r.strike(0, 1.0f);
        r.processor->process(&context);
        EXPECT_EQ(r.processor->getDecayFactor(), c.factor) << "a decay of " << c.decay;
        EXPECT_LE(std::fabs(r.out()[BLOCK - 1]), 1.0f);
    }
    // A new frequency from frame 3 on is read at frame 8; in semitones once the flag is set.
    Resonator r;
    std::vector<float> hertz(BLOCK, 1000.0f);
    for (uint32_t i = 3; i < BLOCK; ++i)
        hertz[i] = 2000.0f;
    r.frequency.setSamples(hertz);
    r.strike(0, 1.0f);
    r.processor->process(&context);
    uint32_t phase = (1u << 30) + INC_1K;
    float amplitude = 1.0f;
    float const factor = r.processor->getDecayFactor();
    for (uint32_t i = 1; i < 12; ++i) {
        ASSERT_EQ(r.out()[i], parabolaOfPhase(phase) * amplitude) << i;
        amplitude *= factor;
        // The step made after frame 7 leads into frame 8 and is the first at 2000 Hz; frames 3 to
        // 7 still advance by INC_1K.
        phase += i + 1 < 8 ? INC_1K : uint32_t(sinePhaseIncrement(2000.0, 48000));
    }
    std::unique_ptr<engine::Arguments> on(engine::Arguments::createWithBool(true));
    r.processor->onMessage(SineResonatorAtomProcessor::MESSAGE_SET_EXPONENTIAL_PITCH, on.get());
    EXPECT_TRUE(r.processor->isExponentialPitch());
    // Without the flag, 69 would be taken as 69 Hz.
    r.frequency.setConstant(69.0f);
    r.strikes.nextChunk();
    // The strike still has about 0.988 of its amplitude, so the phase moves through all 64 frames;
    // a silent resonator would keep it still.
    uint32_t const before = r.processor->getPhase();
    r.processor->process(&context);
    // The countdown carries over: the chunk's first frame is an update frame (64 is a multiple of 8).
    EXPECT_EQ(r.processor->getPhase(),
              before + BLOCK * uint32_t(sinePhaseIncrement(double(engine::semitoneToHertz(69.0f)), 48000)));
}

} // namespace
