// The audio utility and envelope atoms: their members in wire order with their defaults and what a change
// from the application sends, their compact-binary forms, the processor each atom creates, and the
// processors run chunk by chunk on the test thread as the audio thread (the frequency shifter against
// numpy's FFT).
#include "model-gen/mavro_common_atoms/AhdsrAtomClass.h"
#include "model-gen/mavro_common_atoms/AmpAndPanAtomClass.h"
#include "model-gen/mavro_common_atoms/AnalogAdsrAtomClass.h"
#include "model-gen/mavro_common_atoms/AudioDelayAtomClass.h"
#include "model-gen/mavro_common_atoms/DeinterleaveAtomClass.h"
#include "model-gen/mavro_common_atoms/EnvelopeFollowerAtomClass.h"
#include "model-gen/mavro_common_atoms/ExponentialDecayAtomClass.h"
#include "model-gen/mavro_common_atoms/FixedDelayAtomClass.h"
#include "model-gen/mavro_common_atoms/FrequencyShifterAtomClass.h"
#include "model-gen/mavro_common_atoms/InterleaveAtomClass.h"
#include "model-gen/mavro_common_atoms/MixAtomClass.h"
#include "model-gen/mavro_common_atoms/MuteAtomBase.h"
#include "model-gen/mavro_common_atoms/MuteAtomClass.h"
#include "model-gen/mavro_common_atoms/NoiseAtomClass.h"
#include "model-gen/mavro_common_atoms/PanAtomClass.h"
#include "model-gen/mavro_common_atoms/SlewRateAtomClass.h"
#include "model-gen/mavro_common_atoms/StereoWidthAtomClass.h"
#include "model-gen/mavro_common_atoms/VelocityAmpMultiplierAtomClass.h"
#include "model-gen/mavro_common_atoms/VibratoDelaytimeModulationAtomBase.h"
#include "model-gen/mavro_common_atoms/VibratoDelaytimeModulationAtomClass.h"
#include "model-gen/test/AtomTestSupport.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/io/SampleFormatConversion.h"
#include "src/main/cpp/processor/AnalogAdsrProcessor.h"
#include "src/main/cpp/processor/MixerModuleProcessor.h"
#include "src/main/cpp/test/DspTestSupport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "src/main/model-cpp/atoms/audio-utility/AhdsrAtom.h"
#include "src/main/model-cpp/atoms/audio-utility/AmpAndPanAtom.h"
#include "src/main/model-cpp/atoms/audio-utility/AnalogAdsrAtom.h"
#include "src/main/model-cpp/atoms/audio-utility/AudioDelayAtom.h"
#include "src/main/model-cpp/atoms/audio-utility/AudioUtilityAtomProcessors.h"
#include "src/main/model-cpp/atoms/audio-utility/DeinterleaveAtom.h"
#include "src/main/model-cpp/atoms/audio-utility/EnvelopeAtomProcessors.h"
#include "src/main/model-cpp/atoms/audio-utility/EnvelopeFollowerAtom.h"
#include "src/main/model-cpp/atoms/audio-utility/ExponentialDecayAtom.h"
#include "src/main/model-cpp/atoms/audio-utility/FrequencyShifterAtom.h"
#include "src/main/model-cpp/atoms/audio-utility/InterleaveAtom.h"
#include "src/main/model-cpp/atoms/audio-utility/MixAtom.h"
#include "src/main/model-cpp/atoms/audio-utility/NoiseAtom.h"
#include "src/main/model-cpp/atoms/audio-utility/PanAtom.h"
#include "src/main/model-cpp/atoms/audio-utility/SlewRateAtom.h"
#include "src/main/model-cpp/atoms/audio-utility/SmallAudioAtomProcessors.h"
#include "src/main/model-cpp/atoms/audio-utility/StereoWidthAtom.h"
#include "src/main/model-cpp/atoms/audio-utility/VelocityAmpMultiplierAtom.h"
#include "src/main/model-cpp/atoms/frames-delays/FixedDelayAtom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace engine::test;
using namespace mvr::common_atoms;
using atomtest::atomWith;
using atomtest::madeFor;
using atomtest::memberIds;
using pindra::core::ClassDefinition;

// A chunk is a multiple of four frames. The AHDSR works in groups of four and the shifter's
// carriers turn once in four samples, so both end a chunk on a whole group or turn: 256 / 4 = 64.
constexpr unsigned BLOCK = 256;
// Raw port type numbers. The audio types 0, 1 and 2 have 1, 2 and 4 channels; engine::numChannels
// gives the count wherever a test indexes interleaved samples.
constexpr engine::PortType MONO = 0;
constexpr engine::PortType STEREO = 1;
constexpr engine::PortType QUAD = 2;
constexpr engine::PortType FLOAT_EVENTS = 9;
// Serves below as an input type whose channel count the audio processors do not support, to reach
// the branch in which they write silence.
constexpr engine::PortType INT_EVENTS = 13;
constexpr engine::PortType INT_PARAMETER = 24;
constexpr engine::PortType BOOL_PARAMETER = 25;

// The tests that run processors share this fixture. Each test gets a fresh engine and context, so
// state never passes from one test to the next; the tests on classes and creators need neither and
// use plain TEST.
class AudioUtilityAtoms : public atomtest::AtomNodeFixture {
protected:
    // The member has the same name as the namespace. Before "::" the lookup considers namespaces,
    // types and templates but not variables, so engine::Context below still finds the namespace.
    TestEngine engine{BLOCK};
    engine::Context context = makeContext(BLOCK);
};

// An audio port list of n inputs of one type after a first one.
engine::PortList portsOf(engine::PortType first, unsigned more, engine::PortType type = MONO) {
    // Sized up front for the first port and the rest: portsOf(BOOL_PARAMETER, 8) gives nine ports,
    // type 25 in slot 0 and mono audio in slots 1 to 8.
    engine::PortList list(1 + more);
    list[0] = first;
    // Starts at 1 to leave slot 0 to the first type; with more == 0 the loop does not run and the
    // list holds that one port.
    for (unsigned i = 1; i <= more; ++i)
        list[i] = type;
    return list;
}

// The most significant byte comes first: 10000 is 0x2710 and gives 00 00 27 10. The cast to
// unsigned comes before the shift so that a negative value is shifted as its bit pattern, without
// sign fill.
std::vector<unsigned char> bigEndian(int32_t v) {
    return {uint8_t(uint32_t(v) >> 24), uint8_t(uint32_t(v) >> 16), uint8_t(uint32_t(v) >> 8), uint8_t(v)};
}

} // namespace

// --- Classes ---

TEST(AudioUtilityAtomClasses, MembersComeInWireOrderAfterTheSixOfAtom) {
    // Called for its effect, before any class definition is used; the returned model is not needed
    // here.
    modeltest::registeredModel();
    // The ids a class adds to those inherited from Atom. atomWith puts them together with the
    // inherited ones, so an empty list asserts that the class adds nothing, and an extra, missing
    // or reordered member fails the comparison.
    struct Case {
        ClassDefinition const* definition;
        std::vector<int32_t> own;
    } const cases[] = {
        {MixAtomClass::getInstance(), {721}},
        {PanAtomClass::getInstance(), {}},
        {AmpAndPanAtomClass::getInstance(), {}},
        {StereoWidthAtomClass::getInstance(), {}},
        {MuteAtomClass::getInstance(), {833}},
        {InterleaveAtomClass::getInstance(), {}},
        {DeinterleaveAtomClass::getInstance(), {}},
        {VelocityAmpMultiplierAtomClass::getInstance(), {}},
        {AudioDelayAtomClass::getInstance(), {740}},
        {FixedDelayAtomClass::getInstance(), {2071}},
        {VibratoDelaytimeModulationAtomClass::getInstance(), {858}},
        {FrequencyShifterAtomClass::getInstance(), {}},
        {NoiseAtomClass::getInstance(), {}},
        {AhdsrAtomClass::getInstance(), {}},
        {AnalogAdsrAtomClass::getInstance(), {}},
        {ExponentialDecayAtomClass::getInstance(), {}},
        {EnvelopeFollowerAtomClass::getInstance(), {}},
        {SlewRateAtomClass::getInstance(), {}},
    };
    // EXPECT rather than ASSERT, so that one wrong class does not hide the others; the class name
    // in the message tells which row failed.
    for (auto const& c : cases)
        EXPECT_EQ(memberIds(c.definition), atomWith(c.own)) << c.definition->getName().getStdString();
}

// The five envelope classes have nothing beyond "atom": a change naming another member finds none.
TEST(AudioUtilityAtomClasses, TheEnvelopeClassesFindNoMemberBeyondThoseOfAtom) {
    modeltest::registeredModel();
    // The element type of a braced list in a range-for is deduced, and all elements must agree on
    // it. The casts to the common base pointer ensure that, whatever pointer type each getInstance
    // returns.
    for (ClassDefinition const* definition :
         {static_cast<ClassDefinition const*>(AhdsrAtomClass::getInstance()),
          static_cast<ClassDefinition const*>(AnalogAdsrAtomClass::getInstance()),
          static_cast<ClassDefinition const*>(ExponentialDecayAtomClass::getInstance()),
          static_cast<ClassDefinition const*>(EnvelopeFollowerAtomClass::getInstance()),
          static_cast<ClassDefinition const*>(SlewRateAtomClass::getInstance())}) {
        // These ids do exist, but on other classes: 721 on the mix, 740 on the audio delay, 833 on
        // the mute, 858 on the vibrato and 2071 on the fixed delay. A lookup that searched beyond
        // the class and its bases would find them.
        for (int32_t id : {721, 740, 833, 858, 2071})
            EXPECT_EQ(definition->getMemberDefinition(id), nullptr)
                << definition->getName().getStdString() << " " << id;
        // The counterpart to the nulls above: an id that is found. Without it, a definition that
        // found nothing at all would pass as well.
        EXPECT_NE(definition->getMemberDefinition(607), nullptr);
    }
}

// The defaults are part of what a newly made atom means to the engine: the ring of the audio
// delay, for one, is sized from the 1.0 s checked here, as the test of the delay after a stop
// shows.
TEST(AudioUtilityAtomClasses, NewObjectsHoldTheDefaults) {
    auto mix = modeltest::withDefaults<MixAtom>(MixAtomClass::getInstance());
    auto mute = modeltest::withDefaults<MuteAtomBase>(MuteAtomClass::getInstance());
    auto delay = modeltest::withDefaults<AudioDelayAtom>(AudioDelayAtomClass::getInstance());
    auto fixed = modeltest::withDefaults<FixedDelayAtom>(FixedDelayAtomClass::getInstance());
    auto vibrato =
        modeltest::withDefaults<VibratoDelaytimeModulationAtomBase>(VibratoDelaytimeModulationAtomClass::getInstance());
    // Checked as the enum object and as its id, since the object is what the setters take and the
    // number is what the processor receives in its message.
    EXPECT_EQ(mix->getMixMode(), MixMode::EQUAL_GAIN);
    EXPECT_EQ(mix->getMixMode()->getId(), 0);
    EXPECT_FALSE(mute->getInvert());
    // Exact comparison of doubles is right here: the default is stored and read back without
    // arithmetic in the test, so no tolerance is needed.
    EXPECT_EQ(delay->getMaxDelayTime(), 1.0);
    EXPECT_EQ(fixed->getLengthInSamplesAt44khz(), 32);
    EXPECT_EQ(vibrato->getTimeRangeInSeconds(), 0.05);
}

// Covers the two kinds of setter among these atoms: one that sends a message to the processor and
// two that store the value and send nothing.
TEST_F(AudioUtilityAtoms, TheMixModeIsSentOnEveryChangeAndTheDelayLengthsAreOnlyStored) {
    auto mix = recorded<MixAtom>();
    auto fixed = recorded<FixedDelayAtom>();
    auto delay = recorded<AudioDelayAtom>();
    // Each atom gets a node before its setter runs. An atom without one would have no processor
    // side to send to, and an empty journal would prove little.
    auto mixNode = nodeOf(mix.get());
    auto fixedNode = nodeOf(fixed.get());
    auto delayNode = nodeOf(delay.get());
    // All four calls share one change. The mix's journal shows that sending works within it, so
    // the empty journals of the two delays mean that their setters send nothing.
    change([&] {
        mix->doSetMixMode(MixMode::EQUAL_POWER);
        // The same value a second time, on purpose: the journal must then hold two equal entries,
        // which shows that the setter does not drop a change to the value already set.
        mix->doSetMixMode(MixMode::EQUAL_POWER);
        fixed->doSetLengthInSamplesAt44khz(10000);
        delay->doSetMaxDelayTime(2.5);
    });
    EXPECT_EQ(mix->sent, (componenttest::Journal{"0 code 1 1", "0 code 1 1"}));
    EXPECT_EQ(mix->getMixMode(), MixMode::EQUAL_POWER);
    EXPECT_TRUE(fixed->sent.empty());
    EXPECT_EQ(fixed->getLengthInSamplesAt44khz(), 10000);
    EXPECT_TRUE(delay->sent.empty());
    EXPECT_EQ(delay->getMaxDelayTime(), 2.5);
    // The nodes are finished last, after the journals and the members have been read.
    for (auto* node : {&mixNode, &fixedNode, &delayNode})
        finish(*node);
}

// After the inherited members, a fixed delay writes its length as an int32; the classes without members
// of their own write the inherited ones only and differ from each other in the class id alone.
TEST(AudioUtilityAtomClasses, CompactBinaryCarriesTheOwnMembersAfterTheInheritedOnes) {
    // Every object in this test is made with the same last argument, 7. Their bytes can then
    // differ by the class id and the class's own members, which is what the comparison relies on.
    auto fixed = modeltest::withDefaults<FixedDelayAtom>(FixedDelayAtomClass::getInstance(), 7);
    fixed->doSetLengthInSamplesAt44khz(10000);
    auto pan = modeltest::withDefaults<mvr::core::Atom>(PanAtomClass::getInstance(), 7);
    std::vector<unsigned char> const fixedBytes = modeltest::bytesOf(fixed.get());
    std::vector<unsigned char> panBytes = modeltest::bytesOf(pan.get());
    // The pan atom's bytes with the fixed delay's class id, then the length: the fixed delay's bytes.
    auto withClass = [](std::vector<unsigned char> bytes, int32_t from, int32_t to) {
        // Replaces the first place where the four bytes of the old id occur: 369 is 00 00 01 71
        // and 564 is 00 00 02 34. The length stays the same. The vector comes in by value, so
        // panBytes remains intact for the later calls.
        std::vector<unsigned char> const a = bigEndian(from), b = bigEndian(to);
        auto at = std::search(bytes.begin(), bytes.end(), a.begin(), a.end());
        EXPECT_NE(at, bytes.end()) << from;
        // EXPECT_NE does not leave the lambda, and ASSERT could not be used in a function that
        // returns a value. Without this check a failed search would copy past the end of the
        // vector.
        if (at != bytes.end())
            std::copy(b.begin(), b.end(), at);
        return bytes;
    };
    // The form a fixed delay would have without its own member: the pan atom's bytes with the
    // class id exchanged.
    std::vector<unsigned char> expected = withClass(panBytes, 369, 564);
    std::vector<unsigned char> const length = bigEndian(10000);
    // Fatal, because the two comparisons below read expected.size() bytes from the start and four
    // bytes back from the end of fixedBytes. The difference of four is the int32 length.
    ASSERT_EQ(fixedBytes.size(), expected.size() + 4);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), fixedBytes.begin()));
    EXPECT_TRUE(std::equal(length.begin(), length.end(), fixedBytes.end() - 4));

    // Class definitions with the class id each must write. The first row maps 369 to itself, so it
    // also checks that two pan atoms made alike give the same bytes.
    struct Plain {
        ClassDefinition* definition;
        int32_t id;
    } const plain[] = {
        {PanAtomClass::getInstance(), 369},
        {AmpAndPanAtomClass::getInstance(), 431},
        {StereoWidthAtomClass::getInstance(), 297},
        {InterleaveAtomClass::getInstance(), 306},
        {DeinterleaveAtomClass::getInstance(), 368},
        {VelocityAmpMultiplierAtomClass::getInstance(), 471},
        {AhdsrAtomClass::getInstance(), 466},
        {AnalogAdsrAtomClass::getInstance(), 372},
        {ExponentialDecayAtomClass::getInstance(), 398},
        {EnvelopeFollowerAtomClass::getInstance(), 300},
        {SlewRateAtomClass::getInstance(), 316},
    };
    for (auto const& p : plain) {
        auto atom = modeltest::withDefaults<mvr::core::Atom>(p.definition, 7);
        // The whole vectors are compared, so a class that wrote one member too many would fail by
        // its size.
        EXPECT_EQ(modeltest::bytesOf(atom.get()), withClass(panBytes, 369, p.id)) << p.id;
    }
}

// Creators are compared through their singletons: the atom must hand out the very creator that
// engine::processorCreator gives for the expected processor type. No processor is made here.
TEST(AudioUtilityAtomCreators, EachAtomNamesItsProcessor) {
    modeltest::registeredModel();
    // The atom arrives as a temporary bound to a const reference. It lives until the end of the
    // full expression at the call, which is long enough for the virtual query inside.
    auto creatorOf = [](mvr::core::Atom const& atom) { return atom.getProcessorCreator().getSingleton(); };
    EXPECT_EQ(creatorOf(MixAtom()), engine::processorCreator<MixAtomProcessor>().getSingleton());
    EXPECT_EQ(creatorOf(PanAtom()), engine::processorCreator<PanAtomProcessor>().getSingleton());
    // Not every atom has a processor of its own kind: this one uses the engine's
    // MixerModuleProcessor, and the analog ADSR further down uses the engine's
    // AnalogAdsrProcessor.
    EXPECT_EQ(creatorOf(AmpAndPanAtom()), engine::processorCreator<engine::MixerModuleProcessor>().getSingleton());
    EXPECT_EQ(creatorOf(StereoWidthAtom()), engine::processorCreator<StereoWidthAtomProcessor>().getSingleton());
    EXPECT_EQ(creatorOf(InterleaveAtom()), engine::processorCreator<InterleaveProcessor>().getSingleton());
    EXPECT_EQ(creatorOf(DeinterleaveAtom()), engine::processorCreator<DeinterleaveProcessor>().getSingleton());
    EXPECT_EQ(creatorOf(VelocityAmpMultiplierAtom()),
              engine::processorCreator<VelocityAmpMultiplierAtomProcessor>().getSingleton());
    EXPECT_EQ(creatorOf(AudioDelayAtom()), engine::processorCreator<AudioDelayProcessor>().getSingleton());
    EXPECT_EQ(creatorOf(FrequencyShifterAtom()),
              engine::processorCreator<FrequencyShifterAtomProcessor>().getSingleton());
    EXPECT_EQ(creatorOf(NoiseAtom()), engine::processorCreator<NoiseProcessor>().getSingleton());
    EXPECT_EQ(creatorOf(AhdsrAtom()), engine::processorCreator<AhdsrAtomProcessor>().getSingleton());
    EXPECT_EQ(creatorOf(AnalogAdsrAtom()), engine::processorCreator<engine::AnalogAdsrProcessor>().getSingleton());
    EXPECT_EQ(creatorOf(ExponentialDecayAtom()),
              engine::processorCreator<ExponentialDecayAtomProcessor>().getSingleton());
    EXPECT_EQ(creatorOf(EnvelopeFollowerAtom()), engine::processorCreator<EnvelopeFollowerProcessor>().getSingleton());
    EXPECT_EQ(creatorOf(SlewRateAtom()), engine::processorCreator<SlewRateProcessor>().getSingleton());
}

// --- AHDSR ---

namespace {

// The AHDSR's nine inputs: the gate and eight constants.
struct AhdsrRig {
    // The defaults of 1 s for hold, decay and release last far longer than a chunk of 256 frames
    // (about 5.3 ms at 48 kHz). A test that passes the attack alone never reaches the end of those
    // stages by itself.
    explicit AhdsrRig(float attack, float hold = 1.0f, float decay = 1.0f, float sustain = 0.5f, float release = 1.0f) {
        // In the order of the input ports 1 to 8. Ports 2, 5 and 8 are held at 0 in every test and
        // therefore have no constructor argument.
        float const values[8] = {attack, 0.0f, hold, decay, 0.0f, sustain, release, 0.0f};
        for (unsigned i = 0; i < 8; ++i) {
            // Held by pointer, so that a source stays at its address when the vector grows; the
            // ports handed to connectInport below must not move afterwards.
            parameters.emplace_back(std::make_unique<AudioSource>(BLOCK, 1));
            parameters.back()->setConstant(values[i]);
        }
        // Two outputs: port 0 is the envelope as audio, port 1 the gate output with its on and off
        // events.
        ahdsr = engine::test::makeConfiguredProcessor<AhdsrAtomProcessor>(portsOf(BOOL_PARAMETER, 8),
                                                                          engine::portList(MONO, BOOL_PARAMETER));
        ahdsr->connectInport(0, gate.port());
        for (unsigned i = 0; i < 8; ++i)
            ahdsr->connectInport(1 + i, parameters[i]->port());
    }
    engine::AudioBuffer const* out() { return audioOf(ahdsr.get()); }
    // The events that the last chunk added to the gate output, as pairs of time and value. Times
    // count 256 to a frame, so frame 20 reads as 5120. The state a port already had is not
    // reported, which lets an idle chunk give an empty list.
    std::vector<std::pair<engine::time_fx1616, bool>> gateEvents() {
        std::vector<std::pair<engine::time_fx1616, bool>> events;
        for (auto const& e : newEventsOf<engine::BoolEvent>(ahdsr->getOutport(1)))
            events.emplace_back(e.time, e.value);
        return events;
    }
    // The sources are declared before the processor that is connected to them. Members are
    // destroyed in reverse order, so the processor goes first, while the ports it refers to still
    // exist.
    BoolSource gate;
    std::vector<std::unique_ptr<AudioSource>> parameters;
    std::unique_ptr<AhdsrAtomProcessor> ahdsr;
};

} // namespace

TEST_F(AudioUtilityAtoms, TheAhdsrIdlesAsCompressedZeroAndStartsWithAnOffOnItsGateOutput) {
    AhdsrRig rig(0.01f);
    // Read before the first chunk: the gate output already holds one event, so a reader connected
    // to it has a defined state from the beginning.
    EXPECT_EQ(eventsOf<engine::BoolEvent>(rig.ahdsr->getOutport(1)).size(), 1u);
    rig.gate.empty();
    rig.ahdsr->process(&context);
    EXPECT_TRUE(rig.out()->isCompressed());
    EXPECT_TRUE(rig.out()->isSilent());
    EXPECT_TRUE(rig.gateEvents().empty());
}

// An attack of 0.001 s is too short to render: the first group goes from the present level to 1 with the
// weights (0.75, 0.25), (0.5, 0.5), (0.25, 0.75), (0, 1), and the gate output reports on at the group.
TEST_F(AudioUtilityAtoms, AShortAttackStartsAtTheHoldAndGroupsRampLinearly) {
    // Attack, hold and decay are all too short to last beyond a group, which packs the way from 0
    // to the sustain into the first eight frames.
    AhdsrRig rig(0.001f, 0.0f, 0.0f, 0.5f);
    // The on falls at frame 1, inside the first group. It still acts on the whole group, and the
    // gate output stamps it with time 0, the group's start, not with 256.
    rig.gate.start(false).at(1, true);
    rig.ahdsr->process(&context);
    float const* y = rig.out()->data();
    EXPECT_FALSE(rig.out()->isCompressed());
    float const expected[] = {0.25f,  0.5f,  0.75f,  1.0f,  // hold, from 0 to 1
                              0.875f, 0.75f, 0.625f, 0.5f,  // decay of 0 s, to the sustain
                              0.5f,   0.5f,  0.5f,   0.5f}; // sustain
    // A group's first sample has already moved a quarter of the way: y[0] is 0.25, and y[4] is
    // 0.75 * 1 + 0.25 * 0.5 = 0.875. The target itself is reached on the group's last sample.
    for (unsigned i = 0; i < std::size(expected); ++i)
        EXPECT_FLOAT_EQ(y[i], expected[i]) << i;
    EXPECT_EQ(rig.ahdsr->getStage(), AhdsrAtomProcessor::SUSTAIN);
    EXPECT_EQ(rig.gateEvents(), (std::vector<std::pair<engine::time_fx1616, bool>>{{0, true}}));
    // Sustaining on a constant level with no event: the level's buffer, compressed.
    rig.gate.empty();
    // The same processor goes on from the sustain reached above; nothing is struck again.
    rig.ahdsr->process(&context);
    EXPECT_TRUE(rig.out()->isCompressed());
    EXPECT_FLOAT_EQ(rig.out()->data()[0], 0.5f);
}

TEST_F(AudioUtilityAtoms, AGateOffInTheSameGroupAsTheOnIsHandledInTheNextGroup) {
    // The hold keeps its default of 1 s here. A level below 1 at frame 7 can then come from the
    // release alone; if the off were lost, the level would still be held at 1.
    AhdsrRig rig(0.001f);
    rig.gate.start(false).at(0, true).at(2, false);
    rig.ahdsr->process(&context);
    float const* y = rig.out()->data();
    // The on is handled first: the group of frames 0 to 3 rises all the way to 1, although the off
    // at frame 2 lies within it.
    EXPECT_FLOAT_EQ(y[3], 1.0f);
    EXPECT_LT(y[7], 1.0f); // releasing from the second group on
    EXPECT_EQ(rig.ahdsr->getStage(), AhdsrAtomProcessor::RELEASE);
}

TEST_F(AudioUtilityAtoms, AGateOffAtLevelZeroGoesIdleWithoutAnOff) {
    AhdsrRig rig(0.01f);
    // The gate goes off without having been on. The envelope must neither enter a release from
    // level 0 nor report an off that has no on before it.
    rig.gate.start(false).at(5, false);
    rig.ahdsr->process(&context);
    EXPECT_EQ(rig.ahdsr->getStage(), AhdsrAtomProcessor::IDLE);
    EXPECT_TRUE(rig.gateEvents().empty());
    EXPECT_EQ(rig.out()->maxabs(BLOCK), 0.0f);
}

// The release ends after four groups; the "off" carries the start of the group in which it ended, and
// the envelope ends at 0, not below.
TEST_F(AudioUtilityAtoms, TheOffComesWhenTheReleaseEndsStampedWithItsGroup) {
    // 15.5 samples of release run out within the fourth group of four. The half sample short of 16
    // makes the end fall inside a group, where a straight line continued to the group's last frame
    // would pass below 0.
    AhdsrRig rig(0.001f, 0.0f, 0.0f, 0.5f, 15.5f / 48000.0f);
    rig.gate.start(false).at(0, true).at(8, false);
    rig.ahdsr->process(&context);
    // The on takes frames 0 to 3 and the decay to 0.5 frames 4 to 7. The release has the groups at
    // 8, 12, 16 and 20, so the off is stamped 20 * 256 = 5120.
    EXPECT_EQ(rig.gateEvents(), (std::vector<std::pair<engine::time_fx1616, bool>>{{0, true}, {20 * 256, false}}));
    EXPECT_EQ(rig.ahdsr->getStage(), AhdsrAtomProcessor::IDLE);
    float const* y = rig.out()->data();
    EXPECT_EQ(y[23], 0.0f);
    for (unsigned i = 8; i < 24; ++i)
        EXPECT_GE(y[i], 0.0f) << i;
    // Idle again: compressed zero in the next chunk.
    rig.gate.empty();
    // The off was reported within the previous chunk, so nothing remains to be rendered and the
    // idle path takes over.
    rig.ahdsr->process(&context);
    EXPECT_TRUE(rig.out()->isCompressed());
}

TEST_F(AudioUtilityAtoms, StoppingTheAhdsrReportsOffAndSilencesIt) {
    AhdsrRig rig(0.01f);
    rig.gate.start(false).at(0, true);
    rig.ahdsr->process(&context);
    // Confirms that the gate is on before the stop; otherwise the checks after it would hold for
    // an envelope that had never started.
    EXPECT_TRUE(rig.ahdsr->isGateOutputOn());
    rig.ahdsr->stopProcessing();
    EXPECT_FALSE(rig.ahdsr->isGateOutputOn());
    EXPECT_EQ(rig.ahdsr->getLevel(), 0.0f);
    // The list must hold exactly this one event. The on of the chunk before is gone from the port,
    // and the off is written by stopProcessing itself, without another process call.
    EXPECT_EQ(boolEvents(rig.ahdsr->getOutport(1)), (std::vector<std::pair<engine::time_fx1616, bool>>{{0, false}}));
}

// --- Exponential decay ---

namespace {

// An exponential decay with its triggers and constant times. Without withAttack the third input
// stays unconnected, and the level then jumps to the peak instead of rising to it.
struct DecayRig {
    explicit DecayRig(float decayTime, bool withAttack = false, float attackTime = 0) {
        decay.setConstant(decayTime);
        attack.setConstant(attackTime);
        envelope = engine::test::makeConfiguredProcessor<ExponentialDecayAtomProcessor>(
            engine::portList(FLOAT_EVENTS, MONO, MONO), engine::portList(MONO));
        envelope->connectInport(0, triggers.port());
        envelope->connectInport(1, decay.port());
        if (withAttack)
            envelope->connectInport(2, attack.port());
        // The processor is started here, after its ports are connected; the tests then go straight
        // to process.
        envelope->startProcessing();
    }
    // Adds a trigger whose value is the peak. The frame is scaled by 256 to the engine's event
    // time: frame 3 becomes 768. Call nextChunk on the triggers before the following process call,
    // or the strike stays in the source for that chunk too.
    void strike(unsigned frame, float peak) {
        engine::FloatEvent e;
        e.time = engine::time_fx1616(frame * 256);
        e.value = peak;
        triggers.add(e);
    }
    engine::AudioBuffer const* out() { return audioOf(envelope.get()); }
    // Declared before the envelope, as are the two audio sources, so that they outlive the
    // processor connected to them.
    EventSource<engine::FloatEvent, false> triggers{FLOAT_EVENTS};
    AudioSource decay{BLOCK, 1};
    AudioSource attack{BLOCK, 1};
    std::unique_ptr<ExponentialDecayAtomProcessor> envelope;
};

} // namespace

// 0.01 s at 48 kHz is 480 samples: 40 dB down after them.
TEST_F(AudioUtilityAtoms, AStruckDecayJumpsToThePeakAndFallsFortyDecibelsInTheDecayTime) {
    DecayRig rig(0.01f);
    // Struck at frame 3 rather than 0, so that the frame before it can show silence and the jump
    // is seen to fall on the exact sample.
    rig.strike(3, 0.8f);
    rig.envelope->process(&context);
    float const* y = rig.out()->data();
    EXPECT_EQ(y[2], 0.0f);
    EXPECT_FLOAT_EQ(y[3], 0.8f);
    EXPECT_LT(y[4], 0.8f);
    EXPECT_TRUE(rig.envelope->isDecaying());
    // Moves the trigger source on, so that the strike belongs to the first chunk and the second
    // one shows the decay running undisturbed.
    rig.triggers.nextChunk();
    rig.envelope->process(&context);
    // The strike was at frame 3, so 480 samples later is frame 483, or index 227 in the second
    // chunk. Forty decibels are a factor of 100: 0.8 / 100 = 0.008.
    EXPECT_NEAR(rig.out()->data()[3 + 480 - BLOCK], 0.008f, 2e-6);
}

TEST_F(AudioUtilityAtoms, ATriggerAboveOnePointFiveStaysInTheAttack) {
    // An attack of 0.001 s is 48 samples at 48 kHz. The rise heads for 1.5, so a peak of 2.0 is
    // never reached and the change to the decay never comes.
    DecayRig rig(0.01f, true, 0.001f);
    rig.strike(0, 2.0f);
    rig.envelope->process(&context);
    float const* y = rig.out()->data();
    // Starts at 1 to compare neighbours. ASSERT stops at the first bad frame instead of reporting
    // each one after it.
    for (unsigned i = 1; i < BLOCK; ++i) {
        ASSERT_GE(y[i], y[i - 1]) << i;
        ASSERT_LT(y[i], 1.5f) << i;
    }
    // Reaching 1.0 of 1.5 in 48 samples leaves a third of the way, and each further 48 samples
    // leave a third of that. After 256 samples about 1.5 * 3^-5.33 = 0.004 remains, so the last
    // frame is near 1.496.
    EXPECT_GT(y[BLOCK - 1], 1.49f);
    EXPECT_FALSE(rig.envelope->isDecaying());
    // With an attack time the level passes 1.0 after it: 48 samples.
    EXPECT_LT(y[46], 1.0f);
    // Frame 47, the 48th sample, is where the level meets 1.0. Rounding could put it on either
    // side, so the frames around it are tested.
    EXPECT_GT(y[48], 1.0f);
}

TEST_F(AudioUtilityAtoms, ADecayOfNoTimeDropsToZeroOnTheNextSampleAndThenIdles) {
    // A negative time must act like zero: used as it is in an exponent, it would make the level
    // grow instead of fall.
    for (float decay : {0.0f, -1.0f}) {
        DecayRig rig(decay);
        rig.strike(0, 0.5f);
        rig.envelope->process(&context);
        EXPECT_FLOAT_EQ(rig.out()->data()[0], 0.5f) << decay;
        EXPECT_EQ(rig.out()->data()[1], 0.0f) << decay;
        rig.triggers.nextChunk();
        rig.envelope->process(&context);
        EXPECT_TRUE(rig.out()->isCompressed()) << decay;
        EXPECT_TRUE(rig.out()->isSilent()) << decay;
    }
}

// --- Frequency shifter ---

TEST_F(AudioUtilityAtoms, AShiftOfZeroRunsBothCarriersAtAQuarterOfTheRate) {
    // Looks at the oscillators inside the shifter rather than at its sound. Both start from the
    // state (0, -1), and the input signal has no part in where they stand.
    auto atom = modeltest::withDefaults<FrequencyShifterAtom>(FrequencyShifterAtomClass::getInstance());
    auto shifter =
        madeFor<FrequencyShifterAtomProcessor>(atom.get(), engine::portList(MONO, MONO), engine::portList(MONO));
    AudioSource in(BLOCK, 1), shift(BLOCK, 1);
    in.setConstant(0.5f);
    shift.setConstant(0.0f);
    shifter->connectInport(0, in.port());
    shifter->connectInport(1, shift.port());
    shifter->process(&context);
    // pi/2 a sample: after a whole number of four-sample turns both are back at (0, -1).
    for (auto const* carrier : {&shifter->carrierA(), &shifter->carrierB()}) {
        EXPECT_NEAR(carrier->x(0), 0.0, 1e-9);
        EXPECT_NEAR(carrier->y(0), -1.0, 1e-9);
    }
    shift.setConstant(1.0f);
    in.setConstant(0.0f);
    // The rate of a carrier shows after one sample: (sin r, -cos r) from the reset state.
    engine::Context one = makeContext(1);
    shifter->process(&one);
    // The extra angle per sample for a shift of 1 Hz, about 1.309e-4. Carrier A keeps its quarter
    // turn whatever the shift; carrier B turns by the quarter plus this step.
    double const step = 2 * std::numbers::pi / 48000;
    EXPECT_NEAR(shifter->carrierA().x(0), 1.0, 1e-9); // pi/2
    // The sine is 1 - 8.6e-9, so the tolerance of 1e-9 does tell carrier B from carrier A. The y
    // value below is the more sensitive one: it equals sin(step), about 1.309e-4, where carrier A
    // would have 0.
    EXPECT_NEAR(shifter->carrierB().x(0), std::sin(std::numbers::pi / 2 + step), 1e-9);
    EXPECT_NEAR(shifter->carrierB().y(0), -std::cos(std::numbers::pi / 2 + step), 1e-9);
}

// A 1 kHz sine shifted by 0 and by +-100 Hz, mono and stereo: numpy finds the peak and the level of the
// mirror image (1 kHz - shift) against it.
TEST_F(AudioUtilityAtoms, TheShifterMovesASineByTheShiftWithTheImageSuppressed) {
    TemporaryDirectory dir;
    // Fatal: every later step writes into this directory.
    ASSERT_TRUE(dir.valid());
    auto atom = modeltest::withDefaults<FrequencyShifterAtom>(FrequencyShifterAtomClass::getInstance());
    struct Case {
        float shift;
        engine::PortType type;
    } const cases[] = {{0.0f, MONO}, {100.0f, MONO}, {-100.0f, MONO}, {100.0f, STEREO}};
    // 96 chunks are 24576 frames. The script drops the first 8192 as settling time, which leaves
    // 16384 frames and bins of 48000 / 16384 = 2.93 Hz.
    constexpr unsigned CHUNKS = 96;
    for (auto const& c : cases) {
        unsigned const channels = engine::numChannels(c.type);
        auto shifter = madeFor<FrequencyShifterAtomProcessor>(atom.get(), engine::portList(c.type, MONO),
                                                              engine::portList(c.type));
        AudioSource in(BLOCK, channels), shift(BLOCK, 1);
        shift.setConstant(c.shift);
        shifter->connectInport(0, in.port());
        shifter->connectInport(1, shift.port());
        std::vector<float> left;
        for (unsigned chunk = 0; chunk < CHUNKS; ++chunk) {
            setFull(*in.port(), BLOCK, [&](unsigned f, unsigned) {
                // The phase is computed from the frame number since the start, in double, so the
                // sine runs on across chunk borders. A restart in every chunk would add lines to
                // the spectrum.
                return float(0.5 * std::sin(2 * std::numbers::pi * 1000 * double(chunk * BLOCK + f) / 48000));
            });
            shifter->process(&context);
            engine::AudioBuffer const* out = audioOf(shifter.get());
            // The left channel stands for all of them; stepping by the channel count picks it from
            // the interleaved frames.
            for (unsigned f = 0; f < BLOCK; ++f)
                left.push_back(out->data()[f * channels]);
        }
        writeRaw(dir.file("out.f32"), left);
        // The Hann window keeps the peak's leakage away from the image bin. The level is the
        // amplitude of a sine with the measured mean square, sqrt(2 * mean(x * x)), so an input of
        // 0.5 should give 0.5. The 1e-30 keeps the logarithm finite. A negative shift prints as
        // "1000 - -100.000000", which Python reads as 1100.
        std::string const script =
            "import numpy as np\n"
            "x = np.fromfile('" +
            dir.file("out.f32") +
            "', dtype=np.float32)[8192:].astype(np.float64)\n"
            "s = np.abs(np.fft.rfft(x * np.hanning(len(x))))\n"
            "f = np.fft.rfftfreq(len(x), 1 / 48000.0)\n"
            "peak = f[np.argmax(s)]\n"
            "image = s[np.argmin(np.abs(f - (1000 - " +
            std::to_string(c.shift) +
            ")))]\n"
            "level = np.sqrt(2 * np.mean(x * x))\n"
            "open('" +
            dir.file("result.txt") +
            "', 'w').write('%f %f %f' % (peak, 20 * np.log10(image / s.max() + 1e-30), level))\n";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the script before Python is started on it.
        std::ofstream(dir.file("fft.py")) << script;
        ASSERT_EQ(run(std::string(debianPython()) + " " + dir.file("fft.py")), 0);
        // If the result cannot be read, peak and level do not get their expected values and the
        // checks below fail.
        double peak = 0, imageDb = 0, level = 0;
        std::ifstream(dir.file("result.txt")) >> peak >> imageDb >> level;
        // The peak is a bin's centre, at most half a bin (1.46 Hz) from the true frequency, so 3
        // Hz allows for about one bin.
        EXPECT_NEAR(peak, 1000 + c.shift, 3.0) << c.shift << " " << channels;
        EXPECT_NEAR(level, 0.5, 0.02) << c.shift << " " << channels;
        // With a shift of 0 the image lies at 1000 Hz, on the peak itself, and its level would be
        // 0 dB.
        if (c.shift != 0) {
            EXPECT_LT(imageDb, -60.0) << c.shift << " " << channels;
        }
    }
}

// --- Stereo width ---

TEST_F(AudioUtilityAtoms, TheWidthMixesMidAndSide) {
    auto atom = modeltest::withDefaults<StereoWidthAtom>(StereoWidthAtomClass::getInstance());
    // With mid = (l + r) / 2 and side = (l - r) / 2 the outputs are mid + width * side and mid -
    // width * side. For (1, 0) both are 0.5: width 0 gives 0.5 on both sides, width 2 gives 1.5
    // and -0.5, and width 1 returns the input.
    struct Case {
        float l, r, width, outL, outR;
    } const cases[] = {
        {1.0f, 0.0f, 0.0f, 0.5f, 0.5f},
        {0.3f, -0.7f, 1.0f, 0.3f, -0.7f},
        {1.0f, 0.0f, 2.0f, 1.5f, -0.5f},
    };
    for (auto const& c : cases) {
        auto width =
            madeFor<StereoWidthAtomProcessor>(atom.get(), engine::portList(STEREO, MONO), engine::portList(STEREO));
        AudioSource in(BLOCK, 2), w(BLOCK, 1);
        // The input is compressed but not silent; the output is written in full all the same, so
        // frame 100 can be read directly.
        setCompressed(*in.port(), {c.l, c.r});
        w.setConstant(c.width);
        width->connectInport(0, in.port());
        width->connectInport(1, w.port());
        width->process(&context);
        engine::AudioBuffer const* out = audioOf(width.get());
        EXPECT_FALSE(out->isCompressed());
        EXPECT_FLOAT_EQ(out->data()[2 * 100], c.outL) << c.width;
        EXPECT_FLOAT_EQ(out->data()[2 * 100 + 1], c.outR) << c.width;
    }
    // Silence stays compressed; one channel passes unchanged.
    auto width =
        madeFor<StereoWidthAtomProcessor>(atom.get(), engine::portList(STEREO, MONO), engine::portList(STEREO));
    AudioSource silent(BLOCK, 2), w(BLOCK, 1);
    // The silent input must not be expanded: the output keeps the compressed form that lets later
    // processors skip work.
    silent.setConstant(0.0f);
    w.setConstant(0.0f);
    width->connectInport(0, silent.port());
    width->connectInport(1, w.port());
    width->process(&context);
    EXPECT_TRUE(audioOf(width.get())->isCompressed());
    EXPECT_TRUE(audioOf(width.get())->isSilent());
    auto mono = madeFor<StereoWidthAtomProcessor>(atom.get(), engine::portList(MONO, MONO), engine::portList(MONO));
    AudioSource one(BLOCK, 1);
    // A ramp, so that every frame has its own value and a shifted or scaled output would show. The
    // width is still 0 here, which in stereo would alter the signal.
    setFull(*one.port(), BLOCK, [](unsigned f, unsigned) { return float(f); });
    mono->connectInport(0, one.port());
    mono->connectInport(1, w.port());
    mono->process(&context);
    EXPECT_EQ(audioOf(mono.get())->data()[77], 77.0f);
}

// --- Interleave and deinterleave ---

TEST_F(AudioUtilityAtoms, InterleavingWeavesChannelsAndDeinterleavingTakesThemApart) {
    auto atom = modeltest::withDefaults<InterleaveAtom>(InterleaveAtomClass::getInstance());
    auto weave = madeFor<InterleaveProcessor>(atom.get(), engine::portList(MONO, MONO), engine::portList(STEREO));
    // Reads the weaver's output port directly, below. The two therefore have to be processed in
    // this order in each round, or the splitter would work on the chunk before.
    auto split = madeFor<DeinterleaveProcessor>(atom.get(), engine::portList(STEREO), engine::portList(MONO, MONO));
    AudioSource a(BLOCK, 1), b(BLOCK, 1);
    a.setConstant(1.0f);
    b.setConstant(2.0f);
    weave->connectInport(0, a.port());
    weave->connectInport(1, b.port());
    split->connectInport(0, weave->getOutport(0));
    weave->process(&context);
    split->process(&context);
    engine::AudioBuffer const* woven = audioOf(weave.get());
    EXPECT_TRUE(woven->isCompressed());
    // The two constants repeat as frames of (1, 2) at the start of the compressed buffer, so four
    // frames can be read from it.
    EXPECT_EQ(std::vector<float>(woven->data(), woven->data() + 8), (std::vector<float>{1, 2, 1, 2, 1, 2, 1, 2}));
    // Output k carries channel k: 1.0 from the first output and 2.0 from the second.
    for (unsigned k = 0; k < 2; ++k) {
        EXPECT_TRUE(audioOf(split.get(), k)->isCompressed()) << k;
        EXPECT_EQ(audioOf(split.get(), k)->data()[5], float(k + 1)) << k;
    }
    // One full input makes the whole output full; the compressed one repeats its value.
    setFull(*b.port(), BLOCK, [](unsigned f, unsigned) { return float(f); });
    weave->process(&context);
    split->process(&context);
    EXPECT_FALSE(woven->isCompressed());
    // Frame 9 of the woven pair: the constant 1 on the left, repeated from the compressed input,
    // and the ramp's own 9 on the right.
    EXPECT_EQ(woven->data()[2 * 9], 1.0f);
    EXPECT_EQ(woven->data()[2 * 9 + 1], 9.0f);
    EXPECT_FALSE(audioOf(split.get(), 1)->isCompressed());
    EXPECT_EQ(audioOf(split.get(), 0)->data()[9], 1.0f);
    EXPECT_EQ(audioOf(split.get(), 1)->data()[9], 9.0f);
}

// --- Multiplexer ---

TEST_F(AudioUtilityAtoms, TheMultiplexerPassesTheSelectedInputOrSilence) {
    AudioSource first(BLOCK, 1), second(BLOCK, 1);
    first.setConstant(1.0f);
    setFull(*second.port(), BLOCK, [](unsigned f, unsigned) { return 100.0f + float(f); });
    // A fresh multiplexer for every case, so that no selection carries over. Input 0 is the
    // selector and signal s sits on input s + 1.
    auto makeMux = [&] {
        auto mux = engine::test::makeConfiguredProcessor<MultiplexerAtomProcessor>(portsOf(INT_PARAMETER, 3),
                                                                                   engine::portList(MONO));
        mux->connectInport(1, first.port());
        mux->connectInport(2, second.port()); // input 3 (selector 2) stays unconnected
        return mux;
    };
    struct Case {
        int32_t selector;
        float at5; // the output at frame 5; NAN: compressed silence
    } const cases[] = {{-1, NAN}, {0, 1.0f}, {1, 105.0f}, {2, NAN}, {3, NAN}, {99, NAN}};
    // Covers both ends: -1 and 3 are just outside the three signals, 99 is far outside, and 2 is a
    // valid number whose input is not connected. All four give the same compressed silence.
    for (auto const& c : cases) {
        auto mux = makeMux();
        EventSource<engine::IntEvent> selector(INT_PARAMETER);
        engine::IntEvent value;
        // The earliest possible time marks a value that was set before this chunk; it applies from
        // frame 0 on.
        value.time = INT_MIN;
        value.value = c.selector;
        selector.add(value);
        mux->connectInport(0, selector.port());
        mux->process(&context);
        engine::AudioBuffer const* out = audioOf(mux.get());
        // NAN is a marker in the table and has to be tested with isnan, since it is equal to
        // nothing, not even itself.
        if (std::isnan(c.at5)) {
            EXPECT_TRUE(out->isCompressed() && out->isSilent()) << c.selector;
        } else {
            // A compressed output is read at index 0, a full one at frame 5. Selecting the
            // constant input keeps the output compressed, which the next check requires for
            // selector 0 alone among the audible cases.
            EXPECT_EQ(out->data()[out->isCompressed() ? 0 : 5], c.at5) << c.selector;
            EXPECT_EQ(out->isCompressed(), c.selector == 0) << c.selector;
        }
    }
    // A change from 0 to 1 at frame 10, then to an unconnected input at frame 20.
    auto mux = makeMux();
    EventSource<engine::IntEvent> selector(INT_PARAMETER);
    engine::IntEvent carried, switched, away;
    // Leaves its value at the event's default; the first signal is expected from frame 0, so that
    // default has to be 0.
    carried.time = INT_MIN;
    switched.time = 10 * 256;
    switched.value = 1;
    away.time = 20 * 256;
    away.value = 2;
    selector.add(carried);
    selector.add(switched);
    selector.add(away);
    mux->connectInport(0, selector.port());
    mux->process(&context);
    float const* y = audioOf(mux.get())->data();
    // Each change takes effect on its own frame: frame 9 still has the constant 1, frame 10 has
    // 100 + 10 of the ramp, frame 19 has 119, and frame 20 is silent because input 3 has nothing
    // connected.
    EXPECT_EQ(y[9], 1.0f);
    EXPECT_EQ(y[10], 110.0f);
    EXPECT_EQ(y[19], 119.0f);
    EXPECT_EQ(y[20], 0.0f);
}

// --- Velocity amp multiplier ---

TEST_F(AudioUtilityAtoms, TheVelocityScalesOverTheRangeInDecibels) {
    auto atom = modeltest::withDefaults<VelocityAmpMultiplierAtom>(VelocityAmpMultiplierAtomClass::getInstance());
    // The gain in decibels is -(1 - velocity) * range. Velocity 0.25 over 48 dB gives -0.75 * 48 =
    // -36 dB; full velocity leaves the signal alone whatever the range.
    struct Case {
        float velocity, range;
        double gain;
    } const cases[] = {
        {0.0f, 24.0f, std::pow(10.0, -24.0 / 20)},
        {1.0f, 24.0f, 1.0},
        {0.5f, 12.0f, std::pow(10.0, -6.0 / 20)},
        {0.25f, 48.0f, std::pow(10.0, -36.0 / 20)},
    };
    for (engine::PortType type : {MONO, STEREO})
        for (auto const& c : cases) {
            unsigned const channels = engine::numChannels(type);
            auto amp = madeFor<VelocityAmpMultiplierAtomProcessor>(atom.get(), engine::portList(type, MONO, MONO),
                                                                   engine::portList(type));
            AudioSource signal(BLOCK, channels), velocity(BLOCK, 1), range(BLOCK, 1);
            // The value depends on the channel as well as the frame, so that exchanged channels or
            // a wrong stride would be noticed.
            setFull(*signal.port(), BLOCK, [](unsigned f, unsigned ch) { return 0.5f + 0.001f * float(f + ch); });
            velocity.setConstant(c.velocity);
            range.setConstant(c.range);
            amp->connectInport(0, signal.port());
            amp->connectInport(1, velocity.port());
            amp->connectInport(2, range.port());
            amp->process(&context);
            float const* y = audioOf(amp.get())->data();
            // The first and the last frame and one between them, to catch errors at the edges of a
            // processing loop. The tolerance scales with the gain and so stays relative for
            // strongly damped cases.
            for (unsigned f : {0u, 77u, BLOCK - 1})
                for (unsigned ch = 0; ch < channels; ++ch)
                    EXPECT_NEAR(y[f * channels + ch], (0.5 + 0.001 * (f + ch)) * c.gain, 2e-6 * c.gain)
                        << c.velocity << " " << c.range << " " << f;
        }
}

// --- Noise ---

TEST_F(AudioUtilityAtoms, NoiseStaysWithinOneAndContinuesItsSeed) {
    // The generator is seeded twice with the same number: once to learn what rand will return
    // first, and again so that the processor draws that same number as its seed. Nothing between
    // the second srand and the making of the processor may call rand.
    std::srand(88);
    uint32_t const drawn = uint32_t(std::rand());
    std::srand(88);
    auto atom = modeltest::withDefaults<NoiseAtom>(NoiseAtomClass::getInstance());
    auto noise = madeFor<NoiseProcessor>(atom.get(), engine::portList(), engine::portList(STEREO));
    EXPECT_EQ(noise->getSeed(), drawn);
    uint32_t seed = drawn;
    // One draw per sample, not per frame: a stereo chunk takes 512 values from the sequence.
    std::vector<float> expected(2 * BLOCK);
    float low = 0, high = 0;
    for (int chunk = 0; chunk < 8; ++chunk) {
        noise->process(&context);
        // The local seed is advanced in step with the processor's. The chunks match beyond the
        // first because the processor keeps its seed from one process call to the next.
        engine::randUniformDirect(expected.data(), int(expected.size()), -1.0f, 1.0f, &seed);
        engine::AudioBuffer const* out = audioOf(noise.get());
        ASSERT_FALSE(out->isCompressed());
        // Compared bit for bit, since both sides run the same generator from the same seed.
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), out->data())) << chunk;
        low = std::min(low, out->min(BLOCK));
        high = std::max(high, out->max(BLOCK));
    }
    EXPECT_EQ(noise->getSeed(), seed);
    EXPECT_GE(low, -1.0f);
    EXPECT_LE(high, 1.0f);
    // With 4096 draws spread evenly over a range of 2, about twenty should fall within 0.01 of
    // each end. The two checks show that the full range is used and not just respected.
    EXPECT_LT(low, -0.99f);
    EXPECT_GT(high, 0.99f);
}

// The dither's sequence is the same step on the shared seed.
TEST(UniformGenerator, TheSharedSeedAndACallersSeedRunTheSameSequence) {
    uint32_t mine = 12345678;
    float values[4];
    engine::randUniformDirect(values, 4, -1.0f, 1.0f, &mine);
    uint32_t expected = 12345678;
    for (float v : values) {
        // The multiplication and addition wrap modulo 2^32, which is defined for unsigned numbers
        // and is the generator's modulus. The next line maps the state to the range from -1 to 1,
        // so state 2^31 gives 0.
        expected = expected * 1664525u + 1013904223u;
        EXPECT_EQ(v, float(double(expected) / 4294967296.0 * 2.0 - 1.0));
    }
    // The caller's seed ends at the state behind the last value, so a further call carries on the
    // sequence.
    EXPECT_EQ(mine, expected);
}

// --- Audio delay ---

TEST(AudioDelayRing, HoldsThreeMaximumDelaysAndAMarginRoundedUpToAPowerOfTwo) {
    // Lengths are in samples over all channels: 3 * rate * time * channels + 32, then up to a
    // power of two. For 48 kHz mono and 1 s that is 144032; 131072 is too small, so the ring gets
    // 262144. A negative or NaN time counts as no time and must not turn into a huge or empty
    // ring.
    struct Case {
        int32_t rate;
        unsigned channels;
        double maxTime;
        uint32_t length;
    } const cases[] = {
        {48000, 1, 1.0, 262144}, // 144032
        {48000, 2, 1.0, 524288}, // 288032
        {44100, 1, 0.5, 131072}, // 66182
        {96000, 1, 1.0, 524288}, // 48 kHz oversampled twice
        {48000, 4, 0.001, 1024}, // 608
        {48000, 8, 0.0, 256},    // 32, but the shortest delay needs 16 frames of 8 channels
        {48000, 1, -3.0, 64},    // no time: the shortest delay
        {48000, 1, std::nan(""), 64},
    };
    for (auto const& c : cases)
        EXPECT_EQ(AudioDelayProcessor::ringLength(c.rate, c.channels, c.maxTime), c.length)
            << c.rate << " " << c.channels << " " << c.maxTime;
}

namespace {

// A delay on a 32768 Hz context, where 1/1024 of a sample is exact in floats.
struct DelayRig {
    // Input 0 is the signal, then come time, mix and feedback. The mix starts at 1 and the
    // feedback at 0, so that a test hears the delayed signal alone, once, unless it changes them.
    explicit DelayRig(mvr::core::Atom* atom, engine::PortType type = MONO) : channels(engine::numChannels(type)) {
        delay = madeFor<AudioDelayProcessor>(atom, engine::portList(type, MONO, MONO, MONO), engine::portList(type));
        delay->connectInport(0, signal.port());
        delay->connectInport(1, time.port());
        delay->connectInport(2, mix.port());
        delay->connectInport(3, feedback.port());
        mix.setConstant(1.0f);
        feedback.setConstant(0.0f);
    }
    // Takes frames and sets seconds. Division by 32768 changes the exponent of a float and nothing
    // else, so the processor gets back exactly the delay that was asked for.
    void setTime(float frames) { time.setConstant(frames / 32768.0f); }
    // The output for a unit impulse at frame 0 of the first chunk, `chunks` chunks long (channel 0).
    std::vector<float> impulseResponse(unsigned chunks) {
        // To be called on a fresh rig: the ring keeps what went in earlier, and that would mix
        // into the response.
        std::vector<float> y;
        for (unsigned k = 0; k < chunks; ++k) {
            // The impulse goes into the first chunk alone; from the second on, the input is silent
            // and what comes out is the ring's content.
            if (k == 0)
                setFull(*signal.port(), BLOCK, [](unsigned f, unsigned) { return f == 0 ? 1.0f : 0.0f; });
            else
                signal.setConstant(0.0f);
            delay->process(&context);
            engine::AudioBuffer const* out = audioOf(delay.get());
            for (unsigned f = 0; f < BLOCK; ++f)
                y.push_back(out->data()[f * channels]);
        }
        return y;
    }
    // Has to stay before signal, whose initialiser reads it: members are initialised in the order
    // of their declaration.
    unsigned channels;
    // The rig's own context at 32768 Hz, which hides nothing of the ring's size: that is set when
    // the processor is made, at the engine's 48 kHz.
    engine::Context context = makeContext(BLOCK, 32768);
    AudioSource signal{BLOCK, channels}, time{BLOCK, 1}, mix{BLOCK, 1}, feedback{BLOCK, 1};
    std::unique_ptr<AudioDelayProcessor> delay;
};

// The index of the largest value, the first one if several are equal. The sign counts, so the
// negative lobes of the interpolation are never taken for the peak.
unsigned peakOf(std::vector<float> const& y) {
    return unsigned(std::max_element(y.begin(), y.end()) - y.begin());
}

} // namespace

// The interpolation centres its 16 taps on the eighth: a whole delay of w frames reads the input w - 8
// frames back. The response has the shape of the windowed sinc, with unit gain at DC.
TEST_F(AudioUtilityAtoms, TheDelayWithoutFeedbackIsTheInputDelayed) {
    auto atom = modeltest::withDefaults<AudioDelayAtom>(AudioDelayAtomClass::getInstance());
    for (engine::PortType type : {MONO, STEREO, QUAD}) {
        DelayRig rig(atom.get(), type);
        // The peak for 300 frames lies at 292, in the second chunk, so the delayed read has to
        // work across a chunk border. The sum of the response is the gain for a constant signal.
        rig.setTime(300);
        std::vector<float> const y = rig.impulseResponse(3);
        EXPECT_EQ(peakOf(y), 292u) << type;
        float sum = 0;
        for (float v : y)
            sum += v;
        EXPECT_NEAR(sum, 1.0f, 0.01f) << type;
        // Mix 0: the input as it is.
        rig.mix.setConstant(0.0f);
        // Halves and whole numbers up to 256 are exact in floats, so the dry signal can be
        // compared for equality.
        setFull(*rig.signal.port(), BLOCK, [](unsigned f, unsigned c) { return float(f) + 0.5f * float(c); });
        rig.delay->process(&rig.context);
        engine::AudioBuffer const* out = audioOf(rig.delay.get());
        for (unsigned f : {0u, 100u, BLOCK - 1})
            for (unsigned c = 0; c < rig.channels; ++c)
                EXPECT_EQ(out->data()[f * rig.channels + c], float(f) + 0.5f * float(c)) << type;
    }
}

// Below 16 frames the whole delay is 16 and the fraction stays; a negative delay is no delay (16 frames),
// one beyond the ring the longest it holds: neither wraps to another delay.
TEST_F(AudioUtilityAtoms, DelaysOutsideTheRingAreClampedNotWrapped) {
    auto atom = modeltest::withDefaults<AudioDelayAtom>(AudioDelayAtomClass::getInstance());
    // Makes a new rig for each response, so that every one starts with an empty ring and two of
    // them can be compared as whole vectors.
    auto responseTo = [&](float frames, unsigned chunks) {
        DelayRig rig(atom.get());
        rig.setTime(frames);
        return rig.impulseResponse(chunks);
    };
    // 5.5 frames become 16 whole frames with the fraction 0.5 kept, the same as 16.5. The next
    // check shows that the fraction does matter, so the equality does not come from rounding both
    // to 16.
    EXPECT_EQ(responseTo(5.5f, 1), responseTo(16.5f, 1));
    EXPECT_NE(responseTo(5.5f, 1), responseTo(16.0f, 1));
    EXPECT_EQ(responseTo(-40.0f, 1), responseTo(16.0f, 1));
    // NaN fails every comparison, so an ordinary clamp may let it through; it has to end at the
    // shortest delay like the negative time.
    EXPECT_EQ(responseTo(std::nanf(""), 1), responseTo(16.0f, 1));
    DelayRig rig(atom.get());
    uint32_t const longest = rig.delay->getMaxWholeDelay();
    EXPECT_EQ(longest, 144000u); // three seconds at the engine's 48 kHz
    // (144000 + 256) / 256 rounds down to 563 chunks, or 144128 frames. That covers the peak at
    // 143992 with 136 frames to spare.
    unsigned const chunks = (longest + BLOCK) / BLOCK;
    std::vector<float> const beyond = responseTo(1e9f, chunks);
    // 144000 is below 2^24, so the conversion to float is exact and asks for the longest delay
    // itself.
    EXPECT_EQ(beyond, responseTo(float(longest), chunks));
    EXPECT_EQ(peakOf(beyond), longest - 8);
}

TEST_F(AudioUtilityAtoms, FeedbackRepeatsTheDelayedSignal) {
    auto atom = modeltest::withDefaults<AudioDelayAtom>(AudioDelayAtomClass::getInstance());
    DelayRig rig(atom.get());
    rig.setTime(100);
    rig.feedback.setConstant(0.5f);
    std::vector<float> const y = rig.impulseResponse(1);
    EXPECT_EQ(peakOf(y), 92u);
    // The echo of the echo: the first echo through the delay once more at half the level, 92 frames on.
    std::vector<float> const second(y.begin() + 150, y.end());
    EXPECT_EQ(peakOf(second) + 150, 184u);
    float expected = 0;
    // A convolution of the first echo with itself, times the feedback of 0.5. The range 60 to 124
    // is symmetric about 92, so 184 - k runs over the same frames, and it covers all 16 taps with
    // room on both sides.
    for (unsigned k = 60; k <= 124; ++k)
        expected += 0.5f * y[k] * y[184 - k];
    EXPECT_NEAR(y[184], expected, 1e-4);
}

TEST_F(AudioUtilityAtoms, AfterAStopTheDelayStartsSilent) {
    auto atom = modeltest::withDefaults<AudioDelayAtom>(AudioDelayAtomClass::getInstance());
    DelayRig rig(atom.get(), STEREO);
    rig.setTime(100);
    rig.signal.setConstant(0.75f);
    rig.delay->process(&rig.context);
    // Frame 200 lies well behind the delay of 100 frames, so the ring is known to hold the signal.
    // Without this check, the silence after the stop could come from a delay that had stored
    // nothing.
    EXPECT_NEAR(audioOf(rig.delay.get())->data()[2 * 200], 0.75f, 1e-3);
    rig.delay->stopProcessing();
    rig.signal.setConstant(0.0f);
    // Were the ring not emptied by the stop, the first frames of this chunk would still play the
    // 0.75 from before.
    rig.delay->process(&rig.context);
    EXPECT_EQ(audioOf(rig.delay.get())->maxabs(BLOCK), 0.0f);
    // The ring is the one made for "max_delay_time" 1 s of stereo at 48 kHz.
    EXPECT_EQ(rig.delay->getRingLength(), 524288u);
}

// --- Bend curve, slew rate, envelope follower ---

TEST_F(AudioUtilityAtoms, TheBendCurveKeepsItsEndsAndIsTheIdentityAtZero) {
    // Builds a new processor for each pair of values. With both inputs constant the output must be
    // compressed, and this is checked on every call. For x = 0.5 and h = 1 the curve gives 0.5 *
    // 1.5 = 0.75, then 0.75 * 1.25 = 0.9375.
    auto bendWith = [&](float x, float amount) {
        auto bend = engine::test::makeConfiguredProcessor<BendCurveAtomProcessor>(engine::portList(MONO, MONO),
                                                                                  engine::portList(MONO));
        AudioSource in(BLOCK, 1), h(BLOCK, 1);
        in.setConstant(x);
        h.setConstant(amount);
        bend->connectInport(0, in.port());
        bend->connectInport(1, h.port());
        bend->process(&context);
        EXPECT_TRUE(audioOf(bend.get())->isCompressed());
        return audioOf(bend.get())->data()[3];
    };
    for (float x : {0.0f, 0.1f, 0.5f, 0.9f, 1.0f})
        EXPECT_FLOAT_EQ(bendWith(x, 0.0f), x) << x;
    // Includes 3.0, an amount beyond 1: the ends have to stay at 0 and 1 there too.
    for (float h : {-1.0f, -0.5f, 0.5f, 1.0f, 3.0f}) {
        EXPECT_EQ(bendWith(0.0f, h), 0.0f) << h;
        EXPECT_FLOAT_EQ(bendWith(1.0f, h), 1.0f) << h;
    }
    // h = 1: u = x (2 - x) twice; toward 1 for positive amounts, toward 0 for negative ones.
    EXPECT_FLOAT_EQ(bendWith(0.5f, 1.0f), 0.9375f);
    EXPECT_LT(bendWith(0.5f, -0.5f), 0.5f);
}

TEST_F(AudioUtilityAtoms, TheSlewLimiterStartsAtItsInputAndThenRisesByTheRate) {
    auto slew =
        engine::test::makeConfiguredProcessor<SlewRateProcessor>(engine::portList(MONO, MONO), engine::portList(MONO));
    AudioSource in(BLOCK, 1), rate(BLOCK, 1);
    in.setConstant(0.0f);
    rate.setConstant(1.0f);
    slew->connectInport(0, in.port());
    slew->connectInport(1, rate.port());
    // Settles the limiter at 0, so that the step to 1 below starts from a known level.
    slew->process(&context);
    EXPECT_EQ(audioOf(slew.get())->data()[0], 0.0f);
    in.setConstant(1.0f);
    slew->process(&context);
    float const* y = audioOf(slew.get())->data();
    // A rate of 1 is one unit per second, or 1 / 48000 per sample. The first sample has already
    // taken a step, hence f + 1; after the whole chunk the level is 256 / 48000 = 0.0053.
    for (unsigned f : {0u, 1u, 100u, BLOCK - 1})
        EXPECT_NEAR(y[f], float(f + 1) / 48000.0f, 1e-7) << f;
    // After a stop the next chunk starts at the input, without a ramp.
    slew->stopProcessing();
    // A jump of this size would take two seconds at the rate of 1, so reaching it on frame 0 shows
    // that the stop made the limiter forget its level.
    in.setConstant(-2.0f);
    slew->process(&context);
    EXPECT_EQ(audioOf(slew.get())->data()[0], -2.0f);
}

TEST_F(AudioUtilityAtoms, TheFollowerWithNoTimesFollowsTheMagnitude) {
    auto follower = engine::test::makeConfiguredProcessor<EnvelopeFollowerProcessor>(
        engine::portList(STEREO, MONO, MONO), engine::portList(STEREO));
    AudioSource in(BLOCK, 2), attack(BLOCK, 1), release(BLOCK, 1);
    // The two channels have different phases, so a follower that mixed them or used one for both
    // would fail.
    setFull(*in.port(), BLOCK, [](unsigned f, unsigned c) { return std::sin(0.1f * float(f) + float(c)); });
    attack.setConstant(0.0f);
    release.setConstant(0.0f);
    follower->connectInport(0, in.port());
    follower->connectInport(1, attack.port());
    follower->connectInport(2, release.port());
    follower->process(&context);
    float const* y = audioOf(follower.get())->data();
    for (unsigned i = 0; i < 2 * BLOCK; ++i)
        ASSERT_FLOAT_EQ(y[i], std::fabs(in.buffer()->data()[i])) << i;
    // Long times: an exponential rise toward a constant, e^(-1 / (T R)) per sample.
    attack.setConstant(0.01f);
    in.setConstant(1.0f);
    // A second follower, because the first one still holds the level of the sine; this one rises
    // from 0.
    auto slow = engine::test::makeConfiguredProcessor<EnvelopeFollowerProcessor>(engine::portList(STEREO, MONO, MONO),
                                                                                 engine::portList(STEREO));
    slow->connectInport(0, in.port());
    slow->connectInport(1, attack.port());
    slow->connectInport(2, release.port());
    slow->process(&context);
    double const k = std::exp(-1.0 / (0.01 * 48000));
    // The smoothing runs on the squares and the output is the root. With 480 samples of attack,
    // k^100 is e^(-100 / 480) = 0.812, and sqrt(1 - 0.812) is about 0.434. Index 2 * 99 is the
    // left channel after 100 samples.
    EXPECT_NEAR(audioOf(slow.get())->data()[2 * 99], std::sqrt(1 - std::pow(k, 100)), 2e-3);
}

// A port type outside 1, 2, 4 and 8 channels: compressed silence, not stale samples marked written.
TEST_F(AudioUtilityAtoms, AnUnsupportedChannelCountWritesCompressedSilence) {
    auto atom = modeltest::withDefaults<AudioDelayAtom>(AudioDelayAtomClass::getInstance());
    AudioSource signal(BLOCK, 1);
    signal.setConstant(0.5f);
    // Connects the signal input alone; the control inputs stay open. The signal is 0.5 and not
    // silent, so a silent output cannot simply be passed on from the input.
    auto check = [&](engine::Processor* p, char const* name) {
        p->connectInport(0, signal.port());
        engine::AudioBuffer* out = audioOf(p);
        // Fills the output with sevens as a full buffer first. A processor that returned early
        // without touching it would leave them there and fail both checks.
        setFull(*static_cast<engine::AudioOutport*>(p->getOutport(0)), BLOCK, [](unsigned, unsigned) { return 7.0f; });
        p->process(&context);
        EXPECT_TRUE(out->isCompressed()) << name;
        EXPECT_TRUE(out->isSilent()) << name;
    };
    auto delay = madeFor<AudioDelayProcessor>(atom.get(), engine::portList(INT_EVENTS, MONO, MONO, MONO),
                                              engine::portList(MONO));
    check(delay.get(), "delay");
    auto bend =
        makeConfiguredProcessor<BendCurveAtomProcessor>(engine::portList(INT_EVENTS, MONO), engine::portList(MONO));
    check(bend.get(), "bend");
    auto slew = makeConfiguredProcessor<SlewRateProcessor>(engine::portList(INT_EVENTS, MONO), engine::portList(MONO));
    check(slew.get(), "slew");
    auto follower = makeConfiguredProcessor<EnvelopeFollowerProcessor>(engine::portList(INT_EVENTS, MONO, MONO),
                                                                       engine::portList(MONO));
    check(follower.get(), "follower");
}

// --- Mix and pan ---

TEST_F(AudioUtilityAtoms, TheMixerHandsOnAnInputOrSilenceInsteadOfCopying) {
    auto atom = modeltest::withDefaults<MixAtom>(MixAtomClass::getInstance());
    // The mixer's output is a proxy: it points at one of the inputs, at the shared silent port or
    // at the mixer's own port. Readers have to follow getProxyTarget and not assume the mixer's
    // own buffer.
    auto mix = madeFor<MixAtomProcessor>(atom.get(), engine::portList(STEREO, STEREO, MONO), engine::portList(STEREO));
    EXPECT_FALSE(mix->isEqualPower());
    AudioSource a(BLOCK, 2), b(BLOCK, 2), amount(BLOCK, 1);
    mix->connectInport(0, a.port());
    mix->connectInport(1, b.port());
    mix->connectInport(2, amount.port());
    a.setConstant(0.0f);
    b.setConstant(0.0f);
    amount.setConstant(0.3f);
    mix->process(&context);
    // Two silent inputs lead to the engine's shared null port, which is mono although this output
    // is stereo.
    EXPECT_EQ(mix->getProxyTarget(), &engine::NULLPORT_MONO);
    setFull(*a.port(), BLOCK, [](unsigned f, unsigned) { return float(f); });
    // Input b is audible too, so the choice of a below rests on the amount of 0 and not on b being
    // silent.
    b.setConstant(1.0f);
    amount.setConstant(0.0f);
    mix->process(&context);
    EXPECT_EQ(mix->getProxyTarget(), a.port());
    amount.setConstant(1.0f);
    mix->process(&context);
    EXPECT_EQ(mix->getProxyTarget(), b.port());
    // Equal gain at 0.5, then equal power after message 0: 0.625 each.
    a.setConstant(1.0f);
    b.setConstant(0.0f);
    amount.setConstant(0.5f);
    struct Case {
        int32_t mode;
        float fromA, fromB;
    } const cases[] = {{0, 0.5f, 0.5f}, {1, 0.625f, 0.625f}};
    for (auto const& c : cases) {
        // The arguments belong to the test and are released at the end of the loop body; the
        // processor is given a plain pointer for the call.
        std::unique_ptr<engine::Arguments> mode(engine::Arguments::createWithInt(c.mode));
        mix->onMessage(MixAtomProcessor::MESSAGE_SET_MIX_MODE, mode.get());
        EXPECT_EQ(mix->isEqualPower(), c.mode == 1);
        // One input at 1 and the other at 0 makes the output equal to one gain at a time. A sum of
        // both could not tell a wrong gain on one side from a wrong one on the other.
        a.setConstant(1.0f);
        b.setConstant(0.0f);
        mix->process(&context);
        // At 0.5 both inputs count, so the mixer has to compute and hands on its own port, even
        // though one input is silent.
        EXPECT_EQ(mix->getProxyTarget(), mix->getOwnOutport());
        EXPECT_FLOAT_EQ(mix->getOwnOutport()->getBuffer()->data()[2 * 10 + 1], c.fromA) << c.mode;
        a.setConstant(0.0f);
        b.setConstant(1.0f);
        mix->process(&context);
        EXPECT_FLOAT_EQ(mix->getOwnOutport()->getBuffer()->data()[2 * 10], c.fromB) << c.mode;
    }
}

TEST_F(AudioUtilityAtoms, TheMixerReadsItsModeWhenMade) {
    auto atom = modeltest::withDefaults<MixAtom>(MixAtomClass::getInstance());
    // Set before the processor exists, and no message follows: the processor has to take its first
    // mode from the atom.
    atom->doSetMixMode(MixMode::EQUAL_POWER);
    auto mix = madeFor<MixAtomProcessor>(atom.get(), engine::portList(MONO, MONO, MONO), engine::portList(MONO));
    EXPECT_TRUE(mix->isEqualPower());
}

TEST_F(AudioUtilityAtoms, ThePanGainsAtTheCentreAndTheSides) {
    auto pan = makeConfiguredProcessor<PanAtomProcessor>(engine::portList(MONO, MONO), engine::portList(STEREO));
    AudioSource signal(BLOCK, 1), position(BLOCK, 1);
    signal.setConstant(0.5f);
    pan->connectInport(0, signal.port());
    pan->connectInport(1, position.port());
    // Gains per side, not output levels: with the signal at 0.5 the centre gives about 0.50008 on
    // each side, and a hard left gives 0.8198 on the left and nothing on the right.
    struct Case {
        float pan, left, right;
    } const cases[] = {{0.0f, 1.0001561f, 1.0001561f}, {-1.0f, 1.6396f, 0.0f}, {1.0f, 0.0f, 1.6396f}};
    for (auto const& c : cases) {
        position.setConstant(c.pan);
        pan->process(&context);
        engine::AudioBuffer const* out = audioOf(pan.get());
        // Even with a constant signal and position the output is written in full, so frame 7 is
        // read at its own place.
        EXPECT_FALSE(out->isCompressed());
        EXPECT_NEAR(out->data()[2 * 7], 0.5f * c.left, 1e-6) << c.pan;
        EXPECT_NEAR(out->data()[2 * 7 + 1], 0.5f * c.right, 1e-6) << c.pan;
    }
}

// --- Real time ---

TEST_F(AudioUtilityAtoms, ProcessingAllocatesNothing) {
    // Everything that may allocate, such as making, configuring and connecting the processors,
    // happens before the counting begins. What is counted is the process calls alone.
    AudioSource stereo(BLOCK, 2), mono(BLOCK, 1), control(BLOCK, 1);
    setFull(*stereo.port(), BLOCK, [](unsigned f, unsigned c) { return std::sin(0.01f * float(f + c)); });
    setFull(*mono.port(), BLOCK, [](unsigned f, unsigned) { return std::cos(0.02f * float(f)); });
    control.setConstant(0.4f);
    std::vector<std::unique_ptr<engine::Processor>> processors;
    // Takes ownership of a processor after connecting its inputs in port order. The list of ports
    // may be empty, as for the noise.
    auto add = [&](std::unique_ptr<engine::Processor> p, std::vector<engine::Outport const*> inputs) {
        for (unsigned i = 0; i < inputs.size(); ++i)
            p->connectInport(i, inputs[i]);
        processors.push_back(std::move(p));
    };
    auto delayAtom = modeltest::withDefaults<AudioDelayAtom>(AudioDelayAtomClass::getInstance());
    auto mixAtom = modeltest::withDefaults<MixAtom>(MixAtomClass::getInstance());
    // The event changes the input at frame 10, so that the multiplexer runs its path for a switch
    // within a chunk and not just the one for a fixed selection.
    EventSource<engine::IntEvent> selector(INT_PARAMETER);
    engine::IntEvent change;
    change.time = 10 * 256;
    change.value = 1;
    selector.add(change);
    add(madeFor<FrequencyShifterAtomProcessor>(nullptr, engine::portList(STEREO, MONO), engine::portList(STEREO)),
        {stereo.port(), control.port()});
    add(madeFor<FrequencyShifterAtomProcessor>(nullptr, engine::portList(MONO, MONO), engine::portList(MONO)),
        {mono.port(), control.port()});
    add(makeConfiguredProcessor<StereoWidthAtomProcessor>(engine::portList(STEREO, MONO), engine::portList(STEREO)),
        {stereo.port(), control.port()});
    add(makeConfiguredProcessor<NoiseProcessor>(engine::portList(), engine::portList(STEREO)), {});
    add(makeConfiguredProcessor<InterleaveProcessor>(engine::portList(MONO, MONO), engine::portList(STEREO)),
        {mono.port(), control.port()});
    add(makeConfiguredProcessor<DeinterleaveProcessor>(engine::portList(STEREO), engine::portList(MONO, MONO)),
        {stereo.port()});
    add(makeConfiguredProcessor<MultiplexerAtomProcessor>(engine::portList(INT_PARAMETER, MONO, MONO),
                                                          engine::portList(MONO)),
        {selector.port(), mono.port(), control.port()});
    add(makeConfiguredProcessor<VelocityAmpMultiplierAtomProcessor>(engine::portList(STEREO, MONO, MONO),
                                                                    engine::portList(STEREO)),
        {stereo.port(), control.port(), control.port()});
    add(madeFor<AudioDelayProcessor>(delayAtom.get(), engine::portList(STEREO, MONO, MONO, MONO),
                                     engine::portList(STEREO)),
        {stereo.port(), control.port(), control.port(), control.port()});
    add(makeConfiguredProcessor<BendCurveAtomProcessor>(engine::portList(STEREO, MONO), engine::portList(STEREO)),
        {stereo.port(), control.port()});
    add(makeConfiguredProcessor<SlewRateProcessor>(engine::portList(STEREO, MONO), engine::portList(STEREO)),
        {stereo.port(), control.port()});
    add(makeConfiguredProcessor<EnvelopeFollowerProcessor>(engine::portList(STEREO, MONO, MONO),
                                                           engine::portList(STEREO)),
        {stereo.port(), control.port(), control.port()});
    add(madeFor<MixAtomProcessor>(mixAtom.get(), engine::portList(STEREO, STEREO, MONO), engine::portList(STEREO)),
        {stereo.port(), stereo.port(), control.port()});
    add(makeConfiguredProcessor<PanAtomProcessor>(engine::portList(MONO, MONO), engine::portList(STEREO)),
        {mono.port(), control.port()});
    AhdsrRig ahdsr(0.01f);
    // The off at 100 and the on at 101 fall into the same group of four, which brings in the path
    // where an event waits for the next group.
    ahdsr.gate.start(false).at(3, true).at(100, false).at(101, true);
    DecayRig decay(0.01f, true, 0.001f);
    decay.strike(5, 0.9f);
    // The count applies to this thread, which plays the part of the audio thread here.
    enginetest::startCountingAllocationsOnThisThread();
    // Three chunks, so that a buffer grown on first use as well as one that fills up later would
    // be counted.
    for (int chunk = 0; chunk < 3; ++chunk) {
        for (auto const& p : processors)
            p->process(&context);
        ahdsr.ahdsr->process(&context);
        decay.envelope->process(&context);
    }
    EXPECT_EQ(enginetest::stopCountingAllocations(), 0);
}
