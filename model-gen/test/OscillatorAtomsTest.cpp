// The oscillator and LFO atoms: their members in wire order with their defaults, what a change from the
// application sends to the node (the bank's five matrix rows included), the processors each atom creates,
// and the sine oscillator's and the LFOs' processors run chunk by chunk on the test thread as the audio
// thread (the sine against values from numpy).
#include "model-gen/mavro_common_atoms/LfoAtomClass.h"
#include "model-gen/mavro_common_atoms/MultiphaseLfoAtomClass.h"
#include "model-gen/mavro_common_atoms/NoiseAtomClass.h"
#include "model-gen/mavro_common_atoms/PhasemodOscillatorAtomClass.h"
#include "model-gen/mavro_common_atoms/PhasemodOscillatorBankAtomClass.h"
#include "model-gen/mavro_common_atoms/PulseOscillatorAtomClass.h"
#include "model-gen/mavro_common_atoms/SineOscillatorAtomClass.h"
#include "model-gen/mavro_common_atoms/SineResonatorAtomClass.h"
#include "model-gen/mavro_common_atoms/SurgeClassicOscillatorAtomClass.h"
#include "model-gen/mavro_common_atoms/TriangleLfoAtomClass.h"
#include "model-gen/test/AtomTestSupport.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/MessageRecordingNode.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/FloatArrayAttributeDefinition.h"
#include "pindra/json_io/JSONSerializationFormat.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/PortList.h"
#include "src/main/cpp/core/TypedDelay.h"
#include "src/main/cpp/test/DspTestSupport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/model-cpp/atoms/oscillator/ClassicOscillator.h"
#include "src/main/model-cpp/atoms/oscillator/LfoAtom.h"
#include "src/main/model-cpp/atoms/oscillator/MultiphaseLfoAtom.h"
#include "src/main/model-cpp/atoms/oscillator/OscillatorProcessors.h"
#include "src/main/model-cpp/atoms/oscillator/PhasemodOscillatorAtom.h"
#include "src/main/model-cpp/atoms/oscillator/PhasemodOscillatorBankAtom.h"
#include "src/main/model-cpp/atoms/oscillator/SineOscillatorAtom.h"
#include "src/main/model-cpp/atoms/oscillator/SineResonatorAtom.h"
#include "src/main/model-cpp/atoms/oscillator/SurgeClassicOscillatorAtom.h"
#include "src/main/model-cpp/atoms/oscillator/TriangleLfoAtom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using namespace engine::test;
using namespace mvr::common_atoms;
using atomtest::atomWith;
using atomtest::madeFor;
using atomtest::memberIds;
using base::core::SmartPtr;
using pindra::core::ClassDefinition;

constexpr unsigned BLOCK = 64;
constexpr engine::PortType MONO = 0;
constexpr engine::PortType INT_PARAMETER = 24;
constexpr engine::PortType EVENTS = 8;

// The member ids the object's JSON carries at its own level, in the order written.
std::vector<int32_t> writtenIds(pindra::core::ModelObject const* object, pindra::core::WriteOptions* options) {
    std::vector<unsigned char> bytes;
    object->asByteArray(bytes, pindra::json_io::JSONSerializationFormat::getUTF8Format(), options);
    std::istringstream lines(std::string(bytes.begin(), bytes.end()));
    std::vector<int32_t> ids;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("\t\t\"", 0) == 0)
            ids.push_back(std::stoi(line.substr(line.find('(') + 1)));
    return ids;
}

class OscillatorAtoms : public atomtest::AtomNodeFixture {
protected:
    TestEngine engine{BLOCK};
    engine::Context context = makeContext(BLOCK);
};

} // namespace

// --- Classes ---

TEST(OscillatorAtomClasses, MembersComeInWireOrderAfterTheSixOfAtom) {
    modeltest::registeredModel();
    struct Case {
        ClassDefinition const* definition;
        std::vector<int32_t> own;
    } const cases[] = {
        {SineOscillatorAtomClass::getInstance(), {1863}},
        {PhasemodOscillatorAtomClass::getInstance(), {}},
        {PhasemodOscillatorBankAtomClass::getInstance(), {3700, 3707, 3708, 3702, 3771}},
        {SurgeClassicOscillatorAtomClass::getInstance(), {}},
        {LfoAtomClass::getInstance(), {1750, 5325}},
        {TriangleLfoAtomClass::getInstance(), {}},
        {MultiphaseLfoAtomClass::getInstance(), {2320}},
        {SineResonatorAtomClass::getInstance(), {1926}},
        {PulseOscillatorAtomClass::getInstance(), {}},
        {NoiseAtomClass::getInstance(), {}},
    };
    for (auto const& c : cases)
        EXPECT_EQ(memberIds(c.definition), atomWith(c.own)) << memberIds(c.definition).size();
}

TEST(OscillatorAtomClasses, NewObjectsHoldTheDefaults) {
    auto sine = modeltest::withDefaults<SineOscillatorAtom>(SineOscillatorAtomClass::getInstance());
    auto bank = modeltest::withDefaults<PhasemodOscillatorBankAtom>(PhasemodOscillatorBankAtomClass::getInstance());
    auto lfo = modeltest::withDefaults<LfoAtom>(LfoAtomClass::getInstance());
    auto multiphase = modeltest::withDefaults<MultiphaseLfoAtom>(MultiphaseLfoAtomClass::getInstance());
    auto resonator = modeltest::withDefaults<SineResonatorAtom>(SineResonatorAtomClass::getInstance());
    EXPECT_FALSE(sine->getHighQuality());
    EXPECT_EQ(bank->getNumOperators(), 4);
    EXPECT_EQ(bank->getAdditionalInputsString(), base::core::String(""));
    EXPECT_EQ(bank->getNumAdditionalInputs(), 0);
    EXPECT_TRUE(bank->getOperatorMatrix().empty());
    EXPECT_FALSE(
        PhasemodOscillatorBankAtomClass::getInstance()->getOperatorMatrixAttributeDefinition()->hasADefaultValue());
    EXPECT_EQ(bank->getPresetIdentifier(), base::core::String(""));
    EXPECT_TRUE(lfo->getBipolar());
    EXPECT_EQ(lfo->getTransportTimeAlignmentDelay(), 0);
    EXPECT_EQ(multiphase->getNumPhases(), 2);
    EXPECT_FALSE(resonator->getIsFreqExponentialPitch());
}

// A file leaves the transient members out; the connection carries them.
TEST(OscillatorAtomClasses, TheConnectionCarriesTheTransientMembersAndAFileDoesNot) {
    auto bank = modeltest::withDefaults<PhasemodOscillatorBankAtom>(PhasemodOscillatorBankAtomClass::getInstance(), 3);
    auto lfo = modeltest::withDefaults<LfoAtom>(LfoAtomClass::getInstance(), 4);
    auto noise = modeltest::withDefaults<mvr::core::Atom>(NoiseAtomClass::getInstance(), 5);
    auto own = [](std::vector<int32_t> ids) { return std::vector<int32_t>(ids.begin() + 6, ids.end()); };
    auto* all = pindra::core::WriteOptions::ALL_PROPERTIES;
    EXPECT_EQ(own(writtenIds(bank.get(), all)), (std::vector<int32_t>{3700, 3707, 3708, 3702, 3771}));
    EXPECT_EQ(own(writtenIds(lfo.get(), all)), (std::vector<int32_t>{1750, 5325}));
    EXPECT_TRUE(own(writtenIds(noise.get(), all)).empty());
    auto file = [](std::vector<int32_t> ids) { return std::vector<int32_t>(ids.begin() + 3, ids.end()); };
    auto* filed = pindra::core::WriteOptions::DEFAULT;
    EXPECT_EQ(file(writtenIds(bank.get(), filed)), (std::vector<int32_t>{3700, 3707, 3702, 3771}));
    EXPECT_EQ(file(writtenIds(lfo.get(), filed)), (std::vector<int32_t>{1750}));
}

// --- Changes from the application ---

TEST_F(OscillatorAtoms, HooksWithMessagesSendAlsoWhenTheValueIsUnchanged) {
    auto sine = recorded<SineOscillatorAtom>();
    auto lfo = recorded<LfoAtom>();
    auto resonator = recorded<SineResonatorAtom>();
    auto multiphase = recorded<MultiphaseLfoAtom>();
    auto sineNode = nodeOf(sine.get());
    auto lfoNode = nodeOf(lfo.get());
    auto resonatorNode = nodeOf(resonator.get());
    auto multiphaseNode = nodeOf(multiphase.get());
    change([&] {
        sine->doSetHighQuality(false);
        sine->doSetHighQuality(true);
        lfo->doSetBipolar(true);
        lfo->doSetTransportTimeAlignmentDelay(0);
        lfo->doSetTransportTimeAlignmentDelay(-128);
        resonator->doSetIsFreqExponentialPitch(false);
        multiphase->doSetNumPhases(8);
    });
    EXPECT_EQ(sine->sent, (componenttest::Journal{"0 code 3 false", "0 code 3 true"}));
    EXPECT_EQ(lfo->sent, (componenttest::Journal{"0 code 3 true", "1 code 1 0", "1 code 1 -128"}));
    EXPECT_EQ(resonator->sent, (componenttest::Journal{"0 code 3 false"}));
    EXPECT_TRUE(multiphase->sent.empty());
    EXPECT_TRUE(sine->getHighQuality());
    EXPECT_EQ(lfo->getTransportTimeAlignmentDelay(), -128);
    EXPECT_EQ(multiphase->getNumPhases(), 8);
    for (auto* node : {&sineNode, &lfoNode, &resonatorNode, &multiphaseNode})
        finish(*node);
}

// Five rows of four, sent also for an equal matrix; missing values are 0 and extras are ignored.
TEST_F(OscillatorAtoms, TheOperatorMatrixGoesToTheNodeRowByRow) {
    auto bank = recorded<PhasemodOscillatorBankAtom>();
    auto node = nodeOf(bank.get());
    std::vector<float> matrix(20);
    for (size_t i = 0; i < matrix.size(); ++i)
        matrix[i] = float(i);
    change([&] { bank->doSetOperatorMatrix(matrix); });
    componenttest::Journal const rows{
        "0 code 1 0 code 4 0.000000 code 4 1.000000 code 4 2.000000 code 4 3.000000",
        "0 code 1 1 code 4 4.000000 code 4 5.000000 code 4 6.000000 code 4 7.000000",
        "0 code 1 2 code 4 8.000000 code 4 9.000000 code 4 10.000000 code 4 11.000000",
        "0 code 1 3 code 4 12.000000 code 4 13.000000 code 4 14.000000 code 4 15.000000",
        "0 code 1 4 code 4 16.000000 code 4 17.000000 code 4 18.000000 code 4 19.000000",
    };
    EXPECT_EQ(bank->sent, rows);
    EXPECT_EQ(bank->getOperatorMatrix(), matrix);
    bank->sent.clear();
    change([&] { bank->doSetOperatorMatrix(matrix); });
    EXPECT_EQ(bank->sent, rows);

    bank->sent.clear();
    std::vector<float> const shortMatrix{1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f};
    change([&] { bank->doSetOperatorMatrix(shortMatrix); });
    EXPECT_EQ(bank->sent, (componenttest::Journal{
                              "0 code 1 0 code 4 1.500000 code 4 2.500000 code 4 3.500000 code 4 4.500000",
                              "0 code 1 1 code 4 5.500000 code 4 6.500000 code 4 0.000000 code 4 0.000000",
                              "0 code 1 2 code 4 0.000000 code 4 0.000000 code 4 0.000000 code 4 0.000000",
                              "0 code 1 3 code 4 0.000000 code 4 0.000000 code 4 0.000000 code 4 0.000000",
                              "0 code 1 4 code 4 0.000000 code 4 0.000000 code 4 0.000000 code 4 0.000000",
                          }));
    EXPECT_EQ(bank->getOperatorMatrix(), shortMatrix);
    // The engine's own change only asks the application: without a connection nothing is stored.
    bank->setOperatorMatrix(matrix);
    EXPECT_EQ(bank->getOperatorMatrix(), shortMatrix);
    finish(node);
}

// --- Processor creators ---

TEST(OscillatorAtomCreators, EachAtomNamesItsProcessor) {
    modeltest::registeredModel();
    auto creatorOf = [](mvr::core::Atom const& atom) { return atom.getProcessorCreator().getSingleton(); };
    EXPECT_EQ(creatorOf(SineOscillatorAtom()), engine::processorCreator<SineOscillatorProcessor>().getSingleton());
    EXPECT_EQ(creatorOf(LfoAtom()), engine::processorCreator<LfoAtomProcessor>().getSingleton());
    EXPECT_EQ(creatorOf(MultiphaseLfoAtom()), engine::processorCreator<MultiphaseLfoAtomProcessor>().getSingleton());
    EXPECT_EQ(creatorOf(TriangleLfoAtom()), engine::processorCreator<TriangleLfoProcessor>().getSingleton());
    EXPECT_EQ(creatorOf(SurgeClassicOscillatorAtom()),
              engine::processorCreator<SurgeClassicOscillatorAtomProcessor>().getSingleton());
}

// --- Sine oscillator ---

TEST(SineOscillatorShape, IncrementsAndShapesMatchTheReference) {
    EXPECT_EQ(sinePhaseIncrement(1000, 48000), 89478485);
    EXPECT_EQ(sinePhaseIncrement(-1000, 48000), -89478485);
    EXPECT_EQ(sinePhaseIncrement(24000, 48000), INT32_MIN);
    EXPECT_EQ(sinePhaseIncrement(-24000, 48000), INT32_MIN);
    EXPECT_EQ(sinePhaseIncrement(30000, 48000), INT32_MIN);
    EXPECT_EQ(sinePhaseIncrement(std::nan(""), 48000), INT32_MIN);
    // numpy, float32: the parabola and its refinement at k x 89478485 (1 kHz at 48 kHz).
    struct Case {
        uint32_t k;
        float plain, refined;
    } const cases[] = {
        {0, 0.0f, 0.0f},
        {5, 0.659722209f, 0.60921222f},
        {12, 1.0f, 1.0f},
        {31, -0.826388896f, -0.794108093f},
        {47, -0.159722254f, -0.129524767f},
        {63, 0.9375f, 0.924316406f},
    };
    for (auto const& c : cases) {
        uint32_t const phase = c.k * 89478485u;
        EXPECT_FLOAT_EQ(sineOfPhase(phase, false), c.plain) << c.k;
        EXPECT_FLOAT_EQ(sineOfPhase(phase, true), c.refined) << c.k;
    }
}

TEST_F(OscillatorAtoms, TheSineOscillatorSwitchesQualityFromTheNextChunkWithThePhaseGoingOn) {
    auto atom = modeltest::withDefaults<SineOscillatorAtom>(SineOscillatorAtomClass::getInstance());
    auto sine = madeFor<SineOscillatorProcessor>(atom.get(), engine::portList(MONO), engine::portList(MONO));
    EXPECT_FALSE(sine->isHighQuality());
    AudioSource frequency(BLOCK, 1);
    frequency.setConstant(1000.0f);
    sine->connectInport(0, frequency.port());
    sine->process(&context);
    engine::AudioBuffer const* out = audioOf(sine.get());
    EXPECT_FALSE(out->isCompressed());
    EXPECT_FLOAT_EQ(out->data()[5], 0.659722209f);
    EXPECT_FLOAT_EQ(out->data()[63], 0.9375f);
    EXPECT_EQ(sine->getPhase(), 64u * 89478485u);

    std::unique_ptr<engine::Arguments> on(engine::Arguments::createWithBool(true));
    sine->onMessage(SineOscillatorProcessor::MESSAGE_SET_HIGH_QUALITY, on.get());
    EXPECT_TRUE(sine->isHighQuality());
    sine->process(&context);
    for (uint32_t k : {0u, 17u, 40u})
        EXPECT_FLOAT_EQ(out->data()[k], sineOfPhase((64 + k) * 89478485u, true)) << k;

    // A frequency per frame: each frame's own increment after it.
    std::vector<float> ramp(BLOCK);
    for (unsigned i = 0; i < BLOCK; ++i)
        ramp[i] = 100.0f * float(i);
    frequency.setSamples(ramp);
    uint32_t phase = sine->getPhase();
    sine->process(&context);
    for (unsigned k = 0; k < BLOCK; ++k) {
        ASSERT_FLOAT_EQ(out->data()[k], sineOfPhase(phase, true)) << k;
        phase += uint32_t(sinePhaseIncrement(100.0 * k, 48000));
    }
    EXPECT_EQ(sine->getPhase(), phase);
}

// --- LFOs ---

TEST(LfoShapes, SevenShapesBipolarAndUnipolarAtFixedPhases) {
    std::srand(86);
    float ring[6];
    for (float& value : ring)
        value = float(double(std::rand()) * 0x1p-31);
    std::srand(86);
    RandomSegments random;
    struct Case {
        int32_t shape;
        double d;
        float bipolar, unipolar;
    } const cases[] = {
        {0, 0.0, 0.0f, 0.5f},
        {0, 0.25, 1.0f, 1.0f},
        {0, 0.75, -1.0f, 0.0f},
        {1, 0.0, -1.0f, 0.0f},
        {1, 0.25, 0.0f, 0.5f},
        {1, 0.5, 1.0f, 1.0f},
        {1, 0.75, 0.0f, 0.5f},
        {2, 0.25, -1.0f, 0.0f},
        {2, 0.5, 1.0f, 1.0f},
        {3, 0.25, -0.5f, 0.25f},
        {4, 0.25, 0.5f, 0.75f},
        {5, 0.3, 2 * ring[2] - 1, ring[2]},
        {6, 0.0, 2 * ring[2] - 1, ring[2]},
        {7, 0.3, -1.0f, 0.0f},
        {-1, 0.3, -1.0f, 0.0f},
    };
    for (auto const& c : cases) {
        EXPECT_NEAR(lfoShapeValue(c.shape, c.d, 0, true, random), c.bipolar, 1e-6) << c.shape << " " << c.d;
        EXPECT_NEAR(lfoShapeValue(c.shape, c.d, 0, false, random), c.unipolar, 1e-6) << c.shape << " " << c.d;
    }
    // Offsets past 1 or below 0 select the next or previous segment; the cubic runs from one held value to
    // the next.
    EXPECT_EQ(random.heldValue(1), ring[3]);
    EXPECT_EQ(random.heldValue(-1), ring[1]);
    EXPECT_NEAR(random.smoothValue(0, 1.0), ring[3], 1e-6);
    EXPECT_NEAR(random.smoothValue(-1, 1.0), ring[2], 1e-6);
    // A push draws one value and moves every segment on by one.
    std::srand(7);
    float const drawn = float(double(std::rand()) * 0x1p-31);
    std::srand(7);
    random.push();
    EXPECT_EQ(random.heldValue(0), ring[3]);
    EXPECT_EQ(random.heldValue(3), drawn);
    EXPECT_NEAR(random.smoothValue(-1, 0.0), ring[2], 1e-6);
}

// Without a retrigger a change ramps over 64 frames; a retrigger jumps to the new target at its frame.
TEST_F(OscillatorAtoms, TheLfoRampsBetweenTargetsAndJumpsOnARetrigger) {
    auto atom = modeltest::withDefaults<LfoAtom>(LfoAtomClass::getInstance());
    auto lfo =
        madeFor<LfoAtomProcessor>(atom.get(), engine::portList(MONO, INT_PARAMETER, EVENTS), engine::portList(MONO));
    EXPECT_TRUE(lfo->isBipolar());
    AudioSource rate(BLOCK, 1);
    rate.setConstant(187.5f); // a quarter cycle per control step at 48 kHz
    EventSource<engine::IntEvent> shape(INT_PARAMETER);
    engine::IntEvent ramp;
    ramp.time = 0;
    ramp.value = 3; // ramp up
    shape.add(ramp);
    EventSource<engine::Event, false> retrigger(EVENTS);
    lfo->connectInport(0, rate.port());
    lfo->connectInport(1, shape.port());
    lfo->connectInport(2, retrigger.port());
    lfo->process(&context);
    engine::AudioBuffer const* out = audioOf(lfo.get());
    // The first target (phase 0.25: -0.5) is reached over 64 frames from 0.
    EXPECT_EQ(out->data()[0], 0.0f);
    EXPECT_NEAR(out->data()[32], -0.25f, 1e-6);
    EXPECT_NEAR(out->data()[63], -0.5f * 63 / 64, 1e-6);
    EXPECT_DOUBLE_EQ(lfo->getPhase(), 0.25);

    shape.nextChunk();
    engine::Event strike;
    strike.time = 10 << 8;
    retrigger.add(strike);
    lfo->process(&context);
    EXPECT_NEAR(out->data()[0], -0.5f, 1e-6);
    EXPECT_NEAR(out->data()[9], -0.5f + 9 * 0.5f / 64, 1e-6);
    // Phase 0 at the strike, one control step on: the target of phase 0.25 at once, held until the next one.
    EXPECT_NEAR(out->data()[10], -0.5f, 1e-6);
    for (unsigned i = 10; i < BLOCK; ++i)
        ASSERT_NEAR(out->data()[i], -0.5f, 1e-6) << i;
    EXPECT_DOUBLE_EQ(lfo->getPhase(), 0.25);
}

TEST_F(OscillatorAtoms, AnUnknownShapeGivesTheBottomOfItsRange) {
    auto atom = modeltest::withDefaults<LfoAtom>(LfoAtomClass::getInstance());
    for (bool bipolar : {true, false}) {
        auto lfo = madeFor<LfoAtomProcessor>(atom.get(), engine::portList(MONO, INT_PARAMETER), engine::portList(MONO));
        std::unique_ptr<engine::Arguments> flag(engine::Arguments::createWithBool(bipolar));
        lfo->onMessage(LfoAtomProcessor::MESSAGE_SET_BIPOLAR, flag.get());
        AudioSource rate(BLOCK, 1);
        rate.setConstant(1.0f);
        EventSource<engine::IntEvent> shape(INT_PARAMETER);
        engine::IntEvent unknown;
        unknown.value = 9;
        shape.add(unknown);
        lfo->connectInport(0, rate.port());
        lfo->connectInport(1, shape.port());
        // Retriggered at frame 0 so that the first frame is the target itself.
        EventSource<engine::Event, false> retrigger(EVENTS);
        retrigger.add(engine::Event{});
        lfo->connectInport(2, retrigger.port());
        lfo->process(&context);
        EXPECT_EQ(audioOf(lfo.get())->data()[0], bipolar ? -1.0f : 0.0f);
    }
}

TEST_F(OscillatorAtoms, TheTriangleLfoStartsAtZeroGoingUpAndTurnsAtTheEnds) {
    auto atom = modeltest::withDefaults<TriangleLfoAtom>(TriangleLfoAtomClass::getInstance());
    auto triangle = madeFor<TriangleLfoProcessor>(atom.get(), engine::portList(MONO), engine::portList(MONO));
    AudioSource rate(BLOCK, 1);
    rate.setConstant(5000.0f); // a step of 0.2083
    triangle->connectInport(0, rate.port());
    triangle->process(&context);
    float const step = 5000.0f * (2.0f / 48000.0f);
    float const expected[] = {step, 2 * step, 3 * step, 4 * step, 5 * step, 4 * step, 3 * step};
    engine::AudioBuffer const* out = audioOf(triangle.get());
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_NEAR(out->data()[i], expected[i], 1e-5) << i;
    float low = 0;
    for (unsigned i = 0; i < BLOCK; ++i)
        low = std::min(low, out->data()[i]);
    EXPECT_LE(low, -1.0f);
    EXPECT_GT(low, -1.0f - step);
}

TEST_F(OscillatorAtoms, AMultiphaseLfoWithoutOffsetHoldsItsSampleAndHoldValue) {
    auto atom = modeltest::withDefaults<MultiphaseLfoAtom>(MultiphaseLfoAtomClass::getInstance());
    std::srand(3);
    auto lfo = madeFor<MultiphaseLfoAtomProcessor>(atom.get(), engine::portList(MONO, INT_PARAMETER, MONO),
                                                   engine::portList(MONO, MONO));
    AudioSource rate(BLOCK, 1), offset(BLOCK, 1);
    rate.setConstant(200.0f);
    offset.setConstant(0.0f);
    EventSource<engine::IntEvent> shape(INT_PARAMETER);
    engine::IntEvent hold;
    hold.value = 5;
    shape.add(hold);
    lfo->connectInport(0, rate.port());
    lfo->connectInport(1, shape.port());
    lfo->connectInport(2, offset.port());
    std::vector<float> seen;
    for (int chunk = 0; chunk < 40; ++chunk) {
        lfo->process(&context);
        shape.nextChunk();
        if (chunk >= 2)
            seen.push_back(audioOf(lfo.get(), 1)->data()[BLOCK - 1]);
    }
    for (float value : seen)
        ASSERT_NEAR(value, seen.front(), 1e-6);
}

// Synced and playing, the phase is the delayed beat position times the rate (cycles per quarter note);
// stopped, it runs on at the tempo; a rate of 0 while playing keeps it where it is.
TEST_F(OscillatorAtoms, ASyncedLfoFollowsTheDelayedBeatWhilePlayingAndTheTempoWhenStopped) {
    constexpr int RING = 256;
    engine::TypedDelay<char> playing(RING);
    engine::TypedDelay<engine::BeatTime> beats(RING);
    for (int k = 0; k < 200; ++k) {
        playing.write(1);
        beats.write(engine::BeatTime(k) << 26); // 1/64 quarter note per entry
    }
    std::vector<double> tempos(BLOCK + 1, 120.0);
    context.setDelayedBufferPointers(&beats, nullptr, nullptr, &playing, nullptr);
    context.setTempoArray(tempos.data());

    auto atom = modeltest::withDefaults<LfoAtom>(LfoAtomClass::getInstance());
    auto lfo = madeFor<LfoAtomProcessor>(atom.get(), engine::portList(MONO, INT_PARAMETER, EVENTS, INT_PARAMETER),
                                         engine::portList(MONO));
    AudioSource rate(BLOCK, 1);
    rate.setConstant(1.0f);
    EventSource<engine::IntEvent> shape(INT_PARAMETER), sync(INT_PARAMETER);
    engine::IntEvent on;
    on.value = 1;
    sync.add(on);
    lfo->connectInport(0, rate.port());
    lfo->connectInport(1, shape.port());
    lfo->connectInport(3, sync.port());

    // Frame 0 reads 63 entries back without a delay (entry 136: 2.125 quarters), 73 with 10 (1.96875).
    lfo->process(&context);
    EXPECT_DOUBLE_EQ(lfo->getPhase(), 0.125);
    std::unique_ptr<engine::Arguments> delay(engine::Arguments::createWithInt(10));
    lfo->onMessage(LfoAtomProcessor::MESSAGE_SET_ALIGNMENT_DELAY, delay.get());
    EXPECT_EQ(lfo->getAlignmentDelay(), 10);
    lfo->process(&context);
    EXPECT_DOUBLE_EQ(lfo->getPhase(), 0.96875);

    rate.setConstant(0.0f);
    lfo->process(&context);
    EXPECT_DOUBLE_EQ(lfo->getPhase(), 0.96875);

    rate.setConstant(1.0f);
    for (int k = 0; k < RING; ++k)
        playing.write(0);
    lfo->process(&context);
    EXPECT_NEAR(lfo->getPhase(), 0.96875 + 64.0 / 48000 * 120 / 60, 1e-12);
    context.setDelayedBufferPointers(nullptr, nullptr, nullptr, nullptr, nullptr);
}

// --- Classic oscillator ---

namespace {

constexpr engine::PortType STEREO = 1;

// A classic oscillator with its nine inputs fed by the test: audio inputs 0-6 as constants, the voice count
// and the retrigger events.
struct ClassicRig {
    std::unique_ptr<SurgeClassicOscillatorAtomProcessor> processor;
    std::vector<std::unique_ptr<AudioSource>> audio;
    EventSource<engine::IntEvent> voices{INT_PARAMETER};
    EventSource<engine::Event, false> retrigger{EVENTS};

    explicit ClassicRig(std::vector<float> const& values, int voiceCount = 1) {
        engine::PortList in(9);
        for (size_t i = 0; i < 7; ++i)
            in[i] = MONO;
        in[7] = INT_PARAMETER;
        in[8] = EVENTS;
        engine::ProcessorSpecification spec(engine::processorCreator<SurgeClassicOscillatorAtomProcessor>(),
                                            std::move(in), engine::portList(STEREO), 0);
        processor.reset(
            static_cast<SurgeClassicOscillatorAtomProcessor*>(spec.createInstance(engine::ProcessorEnvironment())));
        processor->configureProcessFunc();
        for (unsigned i = 0; i < 7; ++i) {
            audio.push_back(std::make_unique<AudioSource>(BLOCK, 1));
            audio.back()->setConstant(values[i]);
            processor->connectInport(i, audio.back()->port());
        }
        engine::IntEvent count;
        count.value = voiceCount;
        voices.add(count);
        processor->connectInport(7, voices.port());
        processor->connectInport(8, retrigger.port());
    }
    // One chunk; the stereo frames it wrote.
    std::vector<float> run(engine::Context const& context) {
        processor->process(&context);
        float const* data = audioOf(processor.get())->data();
        std::vector<float> frames(data, data + 2 * context.getLen());
        voices.nextChunk();
        retrigger.nextChunk();
        return frames;
    }
};

// pitch, shape, pulse width, sub pulse width, sub level, sync, unison detune
std::vector<float> const SAW{60, 1, 0.5f, 0.5f, 0, 0, 0.1f};

} // namespace

TEST_F(OscillatorAtoms, TheClassicOscillatorsChannelsAndVoices) {
    std::srand(11);
    ClassicRig one(SAW);
    std::vector<float> frames;
    for (int chunk = 0; chunk < 4; ++chunk)
        frames = one.run(context);
    float peak = 0;
    for (unsigned i = 0; i < BLOCK; ++i) {
        ASSERT_EQ(frames[2 * i], frames[2 * i + 1]) << i;
        peak = std::max(peak, std::fabs(frames[2 * i]));
    }
    EXPECT_GT(peak, 0.05f);
    EXPECT_LT(peak, 4.0f);

    ClassicRig two(SAW, 2);
    bool differ = false;
    for (int chunk = 0; chunk < 4; ++chunk)
        frames = two.run(context);
    for (unsigned i = 0; i < BLOCK; ++i)
        differ = differ || frames[2 * i] != frames[2 * i + 1];
    EXPECT_TRUE(differ); // no voice of an even count sits in the centre
    EXPECT_EQ(two.processor->getOscillator().getNumVoices(), 2);
    ClassicRig many(SAW, 40);
    many.run(context);
    EXPECT_EQ(many.processor->getOscillator().getNumVoices(), 16);
}

// Renders that must come out the same: a pitch clamped at 148, a constant sync of 0 and none, one
// retrigger at frame 0 and two (which also make the random start phases irrelevant).
TEST_F(OscillatorAtoms, TheClassicOscillatorsClampsSyncAndRetriggers) {
    auto render = [&](unsigned seed, std::vector<float> values, bool syncConnected, int retriggers,
                      float laterPitch = 0) {
        std::srand(seed);
        ClassicRig rig(values);
        if (!syncConnected)
            rig.processor->disconnect(5);
        for (int k = 0; k < retriggers; ++k)
            rig.retrigger.add(engine::Event{});
        std::vector<float> all;
        for (int chunk = 0; chunk < 3; ++chunk) {
            if (chunk == 1 && laterPitch != 0)
                rig.audio[0]->setConstant(laterPitch);
            std::vector<float> frames = rig.run(context);
            all.insert(all.end(), frames.begin(), frames.end());
        }
        return all;
    };
    // Pitches are clamped where a piece is rendered (the first chunk's start sets the leak from its own).
    EXPECT_EQ(render(5, SAW, true, 0, 148), render(5, SAW, true, 0, 200));
    EXPECT_EQ(render(5, SAW, true, 0), render(5, SAW, false, 0));
    std::vector<float> const once = render(1, SAW, true, 1);
    EXPECT_EQ(once, render(2, SAW, true, 1));
    EXPECT_EQ(once, render(3, SAW, true, 2));
    EXPECT_NE(render(1, SAW, true, 0), render(2, SAW, true, 0));
}

// A 5 kHz saw at 48 kHz: numpy's spectrum (Hann window) of the left channel, its strongest component away
// from the four harmonics below Nyquist, relative to the fundamental, anywhere and below 16 kHz.
TEST_F(OscillatorAtoms, TheClassicSawKeepsItsAliasedPartialsLow) {
    constexpr unsigned CHUNKS = 160;
    std::srand(1);
    std::vector<float> values = SAW;
    values[0] = float(69 + 12 * std::log2(5000.0 / 440.0));
    values[2] = 0; // a pulse width of 0.5 would make two saws, an octave up
    ClassicRig rig(values);
    std::vector<float> left;
    for (unsigned chunk = 0; chunk < CHUNKS; ++chunk) {
        std::vector<float> frames = rig.run(context);
        for (unsigned i = 0; i < BLOCK; ++i)
            left.push_back(frames[2 * i]);
    }
    left.erase(left.begin(), left.begin() + 1024); // the start's transient
    TemporaryDirectory directory;
    ASSERT_TRUE(directory.valid());
    writeRaw(directory.file("saw.f32"), left);
    std::string const script = "import numpy as np\n"
                               "x = np.fromfile('" +
                               directory.file("saw.f32") +
                               "', dtype=np.float32).astype(np.float64)\n"
                               "x -= x.mean()\n"
                               "s = np.abs(np.fft.rfft(x * np.hanning(len(x))))\n"
                               "f = np.fft.rfftfreq(len(x), 1 / 48000.0)\n"
                               "near = np.zeros(len(f), bool)\n"
                               "for h in (5000, 10000, 15000, 20000):\n"
                               "    near |= np.abs(f - h) < 150\n"
                               "near |= f < 150\n"
                               "fundamental = s[np.abs(f - 5000) < 150].max()\n"
                               "worst = 20 * np.log10(s[~near].max() / fundamental)\n"
                               "low = 20 * np.log10(s[~near & (f < 16000)].max() / fundamental)\n"
                               "np.array([worst, f[~near][np.argmax(s[~near])], low]).tofile('" +
                               directory.file("worst.f64") + "')\n";
    writeRaw(directory.file("script.py"), std::vector<char>(script.begin(), script.end()));
    ASSERT_EQ(run(std::string(debianPython()) + " " + directory.file("script.py")), 0);
    std::vector<double> worst = readRaw<double>(directory.file("worst.f64"));
    ASSERT_EQ(worst.size(), 3u);
    // The fifth partial folds to 23 kHz, inside the short kernel's transition band: about -25 dB there.
    EXPECT_LT(worst[0], -20.0) << worst[0] << " dB at " << worst[1] << " Hz";
    EXPECT_LT(worst[2], -40.0) << worst[2] << " dB below 16 kHz";
}

// A retrigger at frame 60 puts the first impulses at the end of the oscillator's 64-frame block, so their
// tails land in entries 64..75 and must reach the next block; one at frame 4 keeps them inside. From the
// retrigger on (which clears the buffers and the integrators) both renders are the same signal.
TEST_F(OscillatorAtoms, TheClassicOscillatorCarriesImpulseTailsIntoTheNextBlock) {
    auto render = [&](uint32_t retriggerFrame) {
        std::srand(3);
        std::vector<float> values = SAW;
        values[0] = 84; // about 1 kHz: a step every 48 frames
        ClassicRig rig(values);
        engine::Event strike;
        strike.time = engine::time_fx1616(retriggerFrame << 8);
        rig.retrigger.add(strike);
        std::vector<float> left;
        for (int chunk = 0; chunk < 5; ++chunk) {
            std::vector<float> frames = rig.run(context);
            for (unsigned i = 0; i < BLOCK; ++i)
                left.push_back(frames[2 * i]);
        }
        return std::vector<float>(left.begin() + retriggerFrame, left.begin() + retriggerFrame + 4 * BLOCK);
    };
    std::vector<float> const early = render(4), late = render(60);
    float peak = 0;
    for (size_t n = 0; n < early.size(); ++n) {
        ASSERT_NEAR(late[n], early[n], 1e-5f) << "frame " << n << " after the retrigger";
        peak = std::max(peak, std::fabs(early[n]));
    }
    EXPECT_GT(peak, 0.1f);
}

// A low saw after a retrigger at frame 0 has its next step event half a period (about 2,900 frames) later:
// a shape, pulse width or sub level that changes between the two and is back before the next event
// leaves the waveform as it was; one still changed at the later events changes it.
TEST_F(OscillatorAtoms, TheClassicOscillatorReadsItsShapeAndWidthsAtStepEventsOnly) {
    constexpr int CHUNKS = 240;
    std::vector<float> base = SAW;
    base[0] = 0;    // 8.2 Hz
    base[4] = 0.5f; // with some of the sub oscillator
    auto render = [&](unsigned input, float other, int untilChunk) {
        std::srand(9);
        std::vector<float> const values = base;
        ClassicRig rig(values);
        rig.retrigger.add(engine::Event{});
        std::vector<float> all;
        for (int chunk = 0; chunk < CHUNKS; ++chunk) {
            rig.audio[input]->setConstant(chunk >= 1 && chunk < untilChunk ? other : values[input]);
            std::vector<float> frames = rig.run(context);
            all.insert(all.end(), frames.begin(), frames.end());
        }
        return all;
    };
    std::vector<float> const plain = render(1, base[1], 0);
    struct Case {
        unsigned input;
        float other;
    } const cases[] = {{1, -1.0f}, {2, 0.9f}, {3, 0.1f}, {4, 1.0f}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(render(c.input, c.other, 40), plain) << "changed between two step events";
        EXPECT_NE(render(c.input, c.other, CHUNKS), plain) << "still changed at the next step event";
    }
}
