// The filter atom classes: members in wire order with their ids, defaults and storage, the node messages of
// the state-variable filter and the low-or-high-cut base (reaching every voice's processor), the creators;
// the moving-window, allpass and low-cut processors run chunk by chunk on the test thread as the audio
// thread, and a biquad filter atom fed by a coefficient atom against scipy's lfilter.
#include "model-gen/mavro_common_atoms/AllpassFilterAtomClass.h"
#include "model-gen/mavro_common_atoms/BiquadCoefficientAtomClass.h"
#include "model-gen/mavro_common_atoms/BiquadFilterAtomClass.h"
#include "model-gen/mavro_common_atoms/FrequencyShifterAtomClass.h"
#include "model-gen/mavro_common_atoms/HighCutAtomClass.h"
#include "model-gen/mavro_common_atoms/LowCutAtomClass.h"
#include "model-gen/mavro_common_atoms/LowOrHighCutAtomClass.h"
#include "model-gen/mavro_common_atoms/MoogLpfAtomClass.h"
#include "model-gen/mavro_common_atoms/MovingAverageFilterAtomClass.h"
#include "model-gen/mavro_common_atoms/MovingMaximumFilterAtomClass.h"
#include "model-gen/mavro_common_atoms/MultimodeFilterAtomClass.h"
#include "model-gen/mavro_common_atoms/NestedAllpassFilterAtomClass.h"
#include "model-gen/mavro_common_atoms/SvfFilterAtomClass.h"
#include "model-gen/test/AtomTestSupport.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/MessageRecordingNode.h"
#include "model-gen/test/ModelTestSupport.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/processor/IIRProcessor.h"
#include "src/main/cpp/processor/MoogFilterProcessor.h"
#include "src/main/cpp/processor/MultimodeFilterProcessor.h"
#include "src/main/cpp/test/DspTestSupport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/model-cpp/component/AbstractAtomNode.h"
#include "src/main/model-cpp/component/AtomProcessor.h"
#include "src/main/model-cpp/filter/AllpassFilterAtom.h"
#include "src/main/model-cpp/filter/AllpassFilterAtomProcessors.h"
#include "src/main/model-cpp/filter/BiquadCoefficientAtom.h"
#include "src/main/model-cpp/filter/BiquadCoefficientAtomProcessor.h"
#include "src/main/model-cpp/filter/BiquadFilterAtom.h"
#include "src/main/model-cpp/filter/LowCutAtom.h"
#include "src/main/model-cpp/filter/LowCutAtomProcessor.h"
#include "src/main/model-cpp/filter/MoogLpfAtom.h"
#include "src/main/model-cpp/filter/MovingAverageFilterAtom.h"
#include "src/main/model-cpp/filter/MovingFilterAtomProcessors.h"
#include "src/main/model-cpp/filter/MovingMaximumFilterAtom.h"
#include "src/main/model-cpp/filter/MultimodeFilterAtom.h"
#include "src/main/model-cpp/filter/NestedAllpassFilterAtom.h"
#include "src/main/model-cpp/filter/SvfFilterAtom.h"
#include "src/main/model-cpp/filter/SvfFilterAtomProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace engine::test;
using namespace mvr::common_atoms;
using atomtest::atomWith;
using atomtest::madeFor;
using atomtest::memberIds;
using pindra::core::ClassDefinition;

// Chunk length in samples for the engines, sources and contexts here. The chunk-by-chunk tests
// size their signals as whole multiples of it and index by it, so y[BLOCK] is the first output
// sample of the second chunk.
constexpr unsigned BLOCK = 64;

// The same seed gives the same signal on each run, so a failing sample index can be reproduced.
// The values stay within half of full scale.
std::vector<float> noise(size_t n, unsigned seed = 85) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    std::vector<float> v(n);
    for (float& x : v)
        x = dist(random);
    return v;
}

// Runs a one-input processor over x chunk by chunk; its output.
std::vector<float> runThrough(engine::Processor& p, AudioSource& in, std::vector<float> const& x, double rate = 48000) {
    // The output is collected chunk by chunk, and the processor is not restarted first: a second
    // call on the same processor continues from the state the first one left, which the delay
    // tests rely on.
    std::vector<float> y;
    engine::Context context = makeContext(BLOCK, rate);
    // x must hold a whole number of chunks. The slice runs to at + BLOCK without a bounds check,
    // so a shorter tail would read past the end of the vector.
    for (size_t at = 0; at < x.size(); at += BLOCK) {
        in.setSamples(std::vector<float>(x.begin() + long(at), x.begin() + long(at + BLOCK)));
        p.process(&context);
        // The samples are copied out before the next process call, since the processor writes each
        // chunk to its output buffer.
        float const* out = audioOf(&p)->data();
        y.insert(y.end(), out, out + BLOCK);
    }
    return y;
}

// Fixture for tests in which atoms talk to their engine nodes. Its member engine stands for the
// whole test, and withVoices supplies a node with real processors, so a test can follow a value
// from the setter to each voice.
class FilterAtomNodes : public atomtest::AtomNodeFixture {
protected:
    TestEngine engine{BLOCK};

    // The atom's node with `voices` processors made through the atom's creator.
    template <typename A>
    std::unique_ptr<mvr::core::AbstractAtomNode> withVoices(A* atom, unsigned voices) {
        std::unique_ptr<mvr::core::AbstractAtomNode> node(
            static_cast<mvr::core::AbstractAtomNode*>(atom->createEngineObjectNodeHierarchy()));
        // Specification and array are allocated here and handed over as raw pointers in the
        // message below. Nothing in this function deletes them, so they must not be used as locals
        // once the message is sent.
        auto* array = new mvr::core::AtomProcessorArray;
        engine::ProcessorSpecification* specification = atom->createProcessorSpecification(nullptr);
        for (unsigned v = 0; v < voices; ++v)
            array->processors.push_back(atom->createProcessor(*specification, v, voices));
        // The processors go in through the node's replace message inside change(), the same route
        // the later value changes take, so they are in place before a test sets anything on the
        // atom.
        change([&] {
            manager.sendMessageToNode(node.get(), mvr::core::AbstractAtomNode::REPLACE_PROCESSORS_MESSAGE,
                                      engine::Arguments::createWithPointer(specification)->addPointer(array));
        });
        return node;
    }
};

// Fixture for processors driven directly on the test thread, without a node. The model is
// registered once for the suite, because the tests ask the atom classes for their defaults; each
// test makes its own engine.
class FilterProcessors : public ::testing::Test {
protected:
    // Runs before the first test of the suite.
    static void SetUpTestSuite() { modeltest::registeredModel(); }
};

} // namespace

// --- Classes ---

TEST(FilterAtomClasses, MembersComeInWireOrderAfterTheInheritedOnes) {
    // A plain TEST has no fixture to register the model, so it is done here before the first
    // getInstance.
    modeltest::registeredModel();
    struct Case {
        ClassDefinition const* definition;
        // The ids expected on top of the ones all atoms share, in wire order. An empty list means
        // the class adds no member. 2291 stands in three rows because the low and the high cut
        // inherit it from their common base.
        std::vector<int32_t> own;
    } const cases[] = {
        {SvfFilterAtomClass::getInstance(), {2205, 2207, 3676, 3682}},
        {BiquadFilterAtomClass::getInstance(), {}},
        {BiquadCoefficientAtomClass::getInstance(), {755}},
        {AllpassFilterAtomClass::getInstance(), {751}},
        {NestedAllpassFilterAtomClass::getInstance(), {738}},
        {LowOrHighCutAtomClass::getInstance(), {2291}},
        {LowCutAtomClass::getInstance(), {2291}},
        {HighCutAtomClass::getInstance(), {2291}},
        {MoogLpfAtomClass::getInstance(), {}},
        {MultimodeFilterAtomClass::getInstance(), {}},
        {MovingAverageFilterAtomClass::getInstance(), {2072}},
        {MovingMaximumFilterAtomClass::getInstance(), {2073}},
        {FrequencyShifterAtomClass::getInstance(), {}},
    };
    // The whole list is compared in order, so a moved, missing or additional member fails, not
    // just a wrong id. The class name in the message tells which row failed.
    for (auto const& c : cases)
        EXPECT_EQ(memberIds(c.definition), atomWith(c.own)) << modeltest::text(c.definition->getName());
    // The casts give both list elements one type; a braced list of two different pointer types
    // would not compile in a range-for.
    for (ClassDefinition const* cut : {static_cast<ClassDefinition const*>(LowCutAtomClass::getInstance()),
                                       static_cast<ClassDefinition const*>(HighCutAtomClass::getInstance())})
        EXPECT_EQ(cut->getParentClass(), LowOrHighCutAtomClass::getInstance());
    EXPECT_TRUE(LowOrHighCutAtomClass::getInstance()->isAbstract());
}

// One member name, two ids: each id names the member only on its own class.
TEST(FilterAtomClasses, SharedMemberNamesHaveTheirOwnIdsPerClass) {
    // Each pair of classes is listed in both directions, so each id is checked to be present on
    // its owner and absent from the other class.
    modeltest::registeredModel();
    struct Case {
        ClassDefinition const* owner;
        ClassDefinition const* other;
        int32_t id;
        char const* name;
    } const cases[] = {
        {AllpassFilterAtomClass::getInstance(), NestedAllpassFilterAtomClass::getInstance(), 751, "max_delay_time"},
        {NestedAllpassFilterAtomClass::getInstance(), AllpassFilterAtomClass::getInstance(), 738, "max_delay_time"},
        {MovingAverageFilterAtomClass::getInstance(), MovingMaximumFilterAtomClass::getInstance(), 2072,
         "length_in_samples_at_44khz"},
        {MovingMaximumFilterAtomClass::getInstance(), MovingAverageFilterAtomClass::getInstance(), 2073,
         "length_in_samples_at_44khz"},
    };
    for (auto const& c : cases) {
        // ASSERT, because the next line dereferences the definition and a null would crash the
        // test run instead of failing it.
        ASSERT_NE(c.owner->getMemberDefinition(c.id), nullptr) << c.id;
        EXPECT_EQ(modeltest::text(c.owner->getMemberDefinition(c.id)->getName()), c.name);
        EXPECT_EQ(c.other->getMemberDefinition(c.id), nullptr) << c.id;
    }
}

// The defaults are read through the typed getters, so this covers both the value in the class
// definition and the conversion to the field's own type. Exact comparison of 0.2 works because the
// stored double and the literal are the same value.
TEST(FilterAtomClasses, NewObjectsHoldTheDefaultsAndTheFieldsHoldTheRange) {
    auto svf = modeltest::withDefaults<SvfFilterAtom>(SvfFilterAtomClass::getInstance());
    EXPECT_EQ(svf->getInternalOversampling(), 1);
    EXPECT_EQ(svf->getNonlinearity(), SvfFilterNonlinearity::SOFT_LIMIT);
    // The level is in decibels, so 0.0 means a gain of 1, not silence; the clip level test below
    // has the conversion.
    EXPECT_EQ(svf->getClipLevel(), 0.0);
    EXPECT_EQ(svf->getResonanceMode(), SvfFilterResonanceMode::Q);
    auto coefficient = modeltest::withDefaults<BiquadCoefficientAtom>(BiquadCoefficientAtomClass::getInstance());
    EXPECT_EQ(coefficient->getFilterType(), BiquadFilterType::PEAK);
    auto allpass = modeltest::withDefaults<AllpassFilterAtom>(AllpassFilterAtomClass::getInstance());
    auto nested = modeltest::withDefaults<NestedAllpassFilterAtom>(NestedAllpassFilterAtomClass::getInstance());
    EXPECT_EQ(allpass->getMaxDelayTime(), 0.2);
    EXPECT_EQ(nested->getMaxDelayTime(), 0.2);
    auto average = modeltest::withDefaults<MovingAverageFilterAtom>(MovingAverageFilterAtomClass::getInstance());
    auto maximum = modeltest::withDefaults<MovingMaximumFilterAtom>(MovingMaximumFilterAtomClass::getInstance());
    EXPECT_EQ(average->getLengthInSamplesAt44khz(), 32);
    EXPECT_EQ(maximum->getLengthInSamplesAt44khz(), 32);
    auto lowCut = modeltest::withDefaults<LowCutAtom>(LowCutAtomClass::getInstance());
    EXPECT_EQ(lowCut->getPoleCount(), 1);
    // The narrow fields hold the ends of their ranges.
    average->doSetLengthInSamplesAt44khz(10000);
    // 10000 does not fit in 8 bits, so a field narrower than needed would read back a different
    // number here.
    maximum->doSetLengthInSamplesAt44khz(10000);
    EXPECT_EQ(average->getLengthInSamplesAt44khz(), 10000);
    EXPECT_EQ(maximum->getLengthInSamplesAt44khz(), 10000);
    lowCut->doSetPoleCount(4);
    EXPECT_EQ(lowCut->getPoleCount(), 4);
    svf->doSetInternalOversampling(4);
    EXPECT_EQ(svf->getInternalOversampling(), 4);
}

// --- Changes from the application ---

TEST_F(FilterAtomNodes, HandWrittenHooksSendOnEveryChangeAndStoredOnlyMembersSendNothing) {
    // The recorded atoms keep a journal of the messages they send in `sent`, in the order of the
    // setter calls.
    auto svf = recorded<SvfFilterAtom>();
    auto lowCut = recorded<LowCutAtom>();
    auto allpass = recorded<AllpassFilterAtom>();
    auto average = recorded<MovingAverageFilterAtom>();
    auto coefficient = recorded<BiquadCoefficientAtom>();
    // Declared after the atoms, so the nodes would also be destroyed before them if an assertion
    // left the test early.
    std::vector<std::unique_ptr<mvr::core::EngineObjectNode>> nodes;
    // The list type is spelled out because the five pointers have different types and only share
    // the Atom base.
    for (mvr::core::Atom* atom : std::initializer_list<mvr::core::Atom*>{svf.get(), lowCut.get(), allpass.get(),
                                                                         average.get(), coefficient.get()})
        nodes.push_back(nodeOf(atom));
    change([&] {
        // 1 is already the default, and the journal still starts with a message for it: these
        // hooks send on each set and do not compare with the old value.
        svf->doSetInternalOversampling(1);
        svf->doSetNonlinearity(SvfFilterNonlinearity::TANH);
        svf->doSetResonanceMode(SvfFilterResonanceMode::R2);
        svf->doSetClipLevel(6.0);
        // 0 lies below the range. The stored 1 stays, and the last journal entry repeats that 1
        // rather than the refused 0.
        svf->doSetInternalOversampling(0);
        lowCut->doSetPoleCount(3);
        lowCut->doSetPoleCount(3);
        lowCut->doSetPoleCount(5);
        allpass->doSetMaxDelayTime(0.5);
        average->doSetLengthInSamplesAt44khz(100);
        coefficient->doSetFilterType(BiquadFilterType::NOTCH);
    });
    // A value outside the range is refused by the store; the message carries the stored one.
    EXPECT_EQ(svf->sent,
              (componenttest::Journal{"0 code 1 1", "1 code 1 2", "3 code 1 1", "2 code 4 1.995262", "0 code 1 1"}));
    // The stored clip level remains 6.0 decibels, while the message carried the linear gain
    // 10^(6/20) = 1.995262. The conversion happens on sending and leaves the member alone.
    EXPECT_EQ(svf->getInternalOversampling(), 1);
    EXPECT_EQ(svf->getResonanceMode(), SvfFilterResonanceMode::R2);
    EXPECT_EQ(svf->getClipLevel(), 6.0);
    // Three sets make three messages: the change to 3, the repeat of 3, and the refused 5, which
    // goes out as the stored 3.
    EXPECT_EQ(lowCut->sent, (componenttest::Journal{"0 code 1 3", "0 code 1 3", "0 code 1 3"}));
    EXPECT_EQ(lowCut->getPoleCount(), 3);
    // These three members are stored, as the getters below show, but send nothing to the node. A
    // new value has no effect on processors that already exist.
    EXPECT_TRUE(allpass->sent.empty());
    EXPECT_TRUE(average->sent.empty());
    EXPECT_TRUE(coefficient->sent.empty());
    EXPECT_EQ(allpass->getMaxDelayTime(), 0.5);
    EXPECT_EQ(coefficient->getFilterType(), BiquadFilterType::NOTCH);
    for (auto& node : nodes)
        finish(node);
}

TEST_F(FilterAtomNodes, TheClipLevelReachesEveryVoiceAsTheNearestFloatOfItsGain) {
    auto atom = modeltest::withDefaults<SvfFilterAtom>(SvfFilterAtomClass::getInstance());
    // More than one voice is needed to see that the message goes to each of them and not just to
    // the first.
    auto node = withVoices(atom.get(), 3);
    ASSERT_EQ(node->getProcessors().size(), 3u);
    // The static_cast is valid because this atom's creator makes SvfFilterAtomProcessor, which the
    // creator test checks.
    auto voice = [&](size_t v) { return static_cast<SvfFilterAtomProcessor*>(node->getProcessors()[v]); };
    struct Case {
        double level;
        // gain = 10^(level / 20), as a float: 6 gives 1.9952623, -36 gives 0.015848932, 0 gives 1
        // and 36 gives 63.095734. The 0 row comes after -36, so it tests a real change although 0
        // is the default.
        float gain;
    } const cases[] = {{6.0, 1.9952623f}, {-36.0, 0.015848932f}, {0.0, 1.0f}, {36.0, 63.095734f}};
    for (auto const& c : cases) {
        change([&] { atom->doSetClipLevel(c.level); });
        for (size_t v = 0; v < 3; ++v) {
            EXPECT_EQ(voice(v)->getClipLevel(), c.gain) << c.level << " " << v;
            // The inverse must equal the float division of the rounded gain. Working it out from
            // the decibels on its own could differ in the last bit and fail this exact comparison.
            EXPECT_EQ(voice(v)->getInverseClipLevel(), 1.0f / c.gain) << c.level << " " << v;
        }
    }
    // A NaN is not stored; the message carries the stored level's gain, so the voices keep it too.
    change([&] { atom->doSetClipLevel(std::nan("")); });
    // 36.0 is what the last row of the table left behind, so this check depends on the order of
    // the cases.
    EXPECT_EQ(atom->getClipLevel(), 36.0);
    EXPECT_EQ(voice(0)->getClipLevel(), 63.095734f);
    // An integer member takes the same route, read here on the last voice.
    change([&] { atom->doSetInternalOversampling(2); });
    EXPECT_EQ(voice(2)->getInternalOversampling(), 2);
    // The node goes first, while the atom it was built from still exists; idle() follows once it
    // is released.
    node.reset();
    idle();
}

TEST_F(FilterAtomNodes, APoleCountReachesEveryVoiceWithoutNewProcessors) {
    auto atom = modeltest::withDefaults<LowCutAtom>(LowCutAtomClass::getInstance());
    auto node = withVoices(atom.get(), 4);
    // A copy, not a reference, so the comparison after the change is against the old pointers even
    // if the node's own list were replaced.
    std::vector<engine::Processor*> const made = node->getProcessors();
    ASSERT_EQ(made.size(), 4u);
    for (engine::Processor* p : made)
        EXPECT_EQ(static_cast<LowCutAtomProcessor*>(p)->getPoleCount(), 1);
    change([&] { atom->doSetPoleCount(4); });
    // Same pointers in the same order: the count was set on the running processors, which
    // therefore keep their state.
    EXPECT_EQ(node->getProcessors(), made);
    for (engine::Processor* p : made)
        EXPECT_EQ(static_cast<LowCutAtomProcessor*>(p)->getPoleCount(), 4);
    node.reset();
    idle();
}

// The ring is sized when the processor is made. A new maximum is stored in the atom, but the
// running voices keep their memory and its contents.
TEST_F(FilterAtomNodes, AMaxDelayTimeChangeLeavesTheRunningRings) {
    auto atom = modeltest::withDefaults<AllpassFilterAtom>(AllpassFilterAtomClass::getInstance());
    auto node = withVoices(atom.get(), 2);
    auto ring = [&](size_t v) {
        return static_cast<AllpassFilterAtomProcessor*>(node->getProcessors()[v])->getRingLength();
    };
    EXPECT_EQ(ring(0), 16384u);
    // At 48 kHz, 2.0 seconds are 96000 samples, far more than the 16384 in the ring, so a resize
    // would show in the lengths below.
    change([&] { atom->doSetMaxDelayTime(2.0); });
    EXPECT_EQ(atom->getMaxDelayTime(), 2.0);
    EXPECT_EQ(ring(0), 16384u);
    EXPECT_EQ(ring(1), 16384u);
    node.reset();
    idle();
}

// --- Creators ---

TEST(FilterAtomCreators, EachAtomNamesItsProcessor) {
    modeltest::registeredModel();
    // Creators are compared by their singleton, one object per processor type, so no processor has
    // to be made. The temporary atoms live until the end of each full expression, long enough for
    // the call.
    auto creatorOf = [](mvr::core::Atom const& atom) { return atom.getProcessorCreator().getSingleton(); };
    EXPECT_EQ(creatorOf(SvfFilterAtom()), engine::processorCreator<SvfFilterAtomProcessor>().getSingleton());
    // The biquad, Moog and multimode atoms have no processor of their own in the filter model;
    // they name engine processors directly.
    EXPECT_EQ(creatorOf(BiquadFilterAtom()), engine::processorCreator<engine::IIRProcessor>().getSingleton());
    EXPECT_EQ(creatorOf(BiquadCoefficientAtom()),
              engine::processorCreator<BiquadCoefficientAtomProcessor>().getSingleton());
    EXPECT_EQ(creatorOf(AllpassFilterAtom()), engine::processorCreator<AllpassFilterAtomProcessor>().getSingleton());
    EXPECT_EQ(creatorOf(NestedAllpassFilterAtom()),
              engine::processorCreator<NestedAllpassFilterAtomProcessor>().getSingleton());
    EXPECT_EQ(creatorOf(LowCutAtom()), engine::processorCreator<LowCutAtomProcessor>().getSingleton());
    EXPECT_EQ(creatorOf(MoogLpfAtom()), engine::processorCreator<engine::MoogFilterProcessor>().getSingleton());
    EXPECT_EQ(creatorOf(MultimodeFilterAtom()),
              engine::processorCreator<engine::MultimodeFilterProcessor>().getSingleton());
    EXPECT_EQ(creatorOf(MovingAverageFilterAtom()),
              engine::processorCreator<MovingAverageFilterAtomProcessor>().getSingleton());
    EXPECT_EQ(creatorOf(MovingMaximumFilterAtom()),
              engine::processorCreator<MovingMaximumFilterAtomProcessor>().getSingleton());
}

// --- Moving average and maximum ---

TEST_F(FilterProcessors, TheWindowScalesWithTheRate) {
    struct Case {
        double rate;
        int oversampling;
        // window = length × a rate factor × 2^oversampling. The factor is 1 at 44.1 and 48 kHz, 2
        // at 96 kHz and 4 at 192 kHz; the last two rows pin the step from 1 to 2 at exactly 64000
        // Hz, where 7 becomes 14. With oversampling 2 at 48 kHz, 10000 becomes 10000 × 1 × 4 =
        // 40000.
        int32_t length, window;
    } const cases[] = {{44100, 0, 32, 32}, {48000, 0, 32, 32},       {96000, 0, 32, 64}, {192000, 0, 32, 128},
                       {48000, 1, 32, 64}, {48000, 2, 10000, 40000}, {63999, 0, 7, 7},   {64000, 0, 7, 14}};
    for (auto const& c : cases) {
        // A new engine per row, made before the processor, since the rate is the engine's.
        TestEngine engine{BLOCK, c.rate};
        auto atom = modeltest::withDefaults<MovingAverageFilterAtom>(MovingAverageFilterAtomClass::getInstance());
        atom->setLengthInSamplesAt44khz(c.length);
        // The specification is built by hand because the oversampling exponent has to be passed
        // in.
        engine::ProcessorSpecification spec(engine::processorCreator<MovingAverageFilterAtomProcessor>(),
                                            engine::portList(0), engine::portList(0), c.oversampling);
        // The component must be set before createInstance: the window is checked straight after
        // creation, without a chunk being processed, so the atom's length has to be available by
        // then.
        spec.setComponent(atom.get());
        std::unique_ptr<MovingAverageFilterAtomProcessor> p(
            static_cast<MovingAverageFilterAtomProcessor*>(spec.createInstance(engine::ProcessorEnvironment())));
        EXPECT_EQ(p->getLength(), c.window) << c.rate << " " << c.oversampling;
    }
}

TEST_F(FilterProcessors, TheMovingAverageStartsAtAConstantAndRampsOverItsWindow) {
    TestEngine engine{BLOCK};
    // 1 is the window that passes its input unchanged, 7 is no power of two, and 100 is longer
    // than a chunk, so its window reaches back over a chunk border.
    for (int32_t n : {1, 7, 32, 100}) {
        auto atom = modeltest::withDefaults<MovingAverageFilterAtom>(MovingAverageFilterAtomClass::getInstance());
        atom->setLengthInSamplesAt44khz(n);
        auto p = madeFor<MovingAverageFilterAtomProcessor>(atom.get(), engine::portList(0), engine::portList(0));
        AudioSource in(BLOCK, 1);
        p->connectInport(0, in.port());
        // The output equals the constant from the first sample on. If the window began filled with
        // zeros, the first values would climb from 0.375 / n.
        std::vector<float> const c = runThrough(*p, in, std::vector<float>(BLOCK * 4, 0.375f));
        for (float v : c)
            ASSERT_FLOAT_EQ(v, 0.375f) << n;
        // After a start from silence a unit step ramps from 1/n to 1 over n samples, and stays.
        p->startProcessing();
        std::vector<float> x(BLOCK * 8, 1.0f);
        // The first chunk is silence, so the window starts from zero and the step falls on sample
        // BLOCK.
        std::fill(x.begin(), x.begin() + BLOCK, 0.0f);
        std::vector<float> const y = runThrough(*p, in, x);
        // For n = 7 the third sample after the step is 3/7, the seventh is 1, and 64 more samples
        // must stay there. For n = 100 the last index read is 64 + 163 = 227, inside the 512
        // samples.
        for (int32_t i = 0; i < n + 64; ++i)
            ASSERT_NEAR(y[size_t(BLOCK) + size_t(i)], std::min(1.0f, float(i + 1) / float(n)), 1e-6f) << n << " " << i;
    }
}

TEST_F(FilterProcessors, TheMovingMaximumHoldsASpikeForItsWindow) {
    TestEngine engine{BLOCK};
    struct Case {
        int32_t n;
        // How many output samples show the spike. It equals n for 1, 8, 9, 16 and 100, while 3 is
        // held for 4 samples and 6 for 8.
        size_t held;
    } const cases[] = {{16, 16}, {6, 8}, {8, 8}, {1, 1}, {100, 100}, {9, 9}, {3, 4}};
    for (auto const& c : cases) {
        // One spike in the first chunk and one in the second, at samples 5 and 80. With n = 100
        // the later one is held up to sample 179, across a chunk border and still inside the 256
        // samples.
        for (size_t at : {size_t(5), size_t(BLOCK + 16)}) {
            auto atom = modeltest::withDefaults<MovingMaximumFilterAtom>(MovingMaximumFilterAtomClass::getInstance());
            atom->setLengthInSamplesAt44khz(c.n);
            auto p = madeFor<MovingMaximumFilterAtomProcessor>(atom.get(), engine::portList(0), engine::portList(0));
            AudioSource in(BLOCK, 1);
            p->connectInport(0, in.port());
            std::vector<float> x(BLOCK * 4, -0.25f);
            x[at] = 0.9f;
            std::vector<float> const y = runThrough(*p, in, x);
            size_t count = 0;
            for (size_t i = 0; i < y.size(); ++i) {
                // Exact comparison is right here, because a maximum returns one of its inputs
                // unchanged and does no arithmetic on it.
                if (y[i] == 0.9f) {
                    // The spike may not show before it arrives at the input.
                    EXPECT_GE(i, at);
                    ++count;
                }
            }
            EXPECT_EQ(count, c.held) << c.n << " at " << at;
        }
    }
}

// --- Allpasses ---

TEST_F(FilterProcessors, RingsAndDelaysAreSizedFromTheMaximumAndHeldInsideTheRing) {
    // 0.2 s at 48 kHz are 9600 samples, and the next power of two is 16384. Likewise 1.0 s at 96
    // kHz gives 96000, then 131072.
    EXPECT_EQ(allpassRingLength(48000, 0.2), 16384u);
    // Zero, negative and NaN maxima all fall back to the smallest ring, 128 samples.
    EXPECT_EQ(allpassRingLength(48000, 0.0), 128u);
    EXPECT_EQ(allpassRingLength(48000, -3.0), 128u);
    EXPECT_EQ(allpassRingLength(48000, std::nan("")), 128u);
    EXPECT_EQ(allpassRingLength(96000, 1.0), 131072u);
    struct Case {
        float seconds;
        // seconds × rate, held between 4 and the ring length minus 4. 0.001 s gives 48; 0.00001 s
        // would be 0.48 and is raised to 4; 1 s would be 48000 and is cut to 16380. NaN ends at
        // the lower limit too.
        uint32_t samples;
    } const cases[] = {{0.001f, 48}, {0.0f, 4}, {-1.0f, 4}, {0.00001f, 4}, {1.0f, 16380}, {NAN, 4}, {0.1f, 4800}};
    for (auto const& c : cases)
        EXPECT_EQ(allpassDelaySamples(c.seconds, 48000, 16384), c.samples) << c.seconds;
}

TEST_F(FilterProcessors, ZeroCoefficientsMakePureDelaysThatChangeAtTheNextChunk) {
    TestEngine engine{BLOCK};
    auto atom = modeltest::withDefaults<AllpassFilterAtom>(AllpassFilterAtomClass::getInstance());
    auto p = madeFor<AllpassFilterAtomProcessor>(atom.get(), engine::portList(0, 0, 0), engine::portList(0));
    EXPECT_EQ(p->getRingLength(), 16384u);
    // The ports are 0 to 2: signal, delay time in seconds and coefficient. Asking for one more
    // gives null.
    EXPECT_EQ(p->getInport(3), nullptr);
    AudioSource in(BLOCK, 1), delay(BLOCK, 1), k(BLOCK, 1);
    p->connectInport(0, in.port());
    p->connectInport(1, delay.port());
    p->connectInport(2, k.port());
    // With a coefficient of 0 the allpass has neither direct path nor feedback, so the output is
    // the delayed input and can be compared exactly.
    k.setConstant(0.0f);
    // 10 samples at 48 kHz; the second half of the first chunk asks for 20, which waits for the next chunk.
    std::vector<float> times(BLOCK, 10.5f / 48000);
    std::fill(times.begin() + BLOCK / 2, times.end(), 20.5f / 48000);
    delay.setSamples(times);
    std::vector<float> const x = noise(BLOCK * 3);
    std::vector<float> const y = runThrough(*p, in, std::vector<float>(x.begin(), x.begin() + BLOCK));
    EXPECT_EQ(p->getDelay(), 10);
    // The first 10 outputs come from before the input began, so the comparison starts after them.
    for (size_t i = 10; i < BLOCK; ++i)
        ASSERT_EQ(y[i], x[i - 10]) << i;
    delay.setConstant(20.5f / 48000);
    std::vector<float> const y2 = runThrough(*p, in, std::vector<float>(x.begin() + BLOCK, x.begin() + 2 * BLOCK));
    EXPECT_EQ(p->getDelay(), 20);
    // For i = 0 this is x[44], a sample of the previous call: the ring carries over, and the new
    // delay applies from the first sample of the chunk, without a fade.
    for (size_t i = 0; i < BLOCK; ++i)
        ASSERT_EQ(y2[i], x[BLOCK + i - 20]) << i;
    // A stop silences the ring.
    p->stopProcessing();
    p->startProcessing();
    // With silence going in, a nonzero output could only be old noise left in the ring; at a delay
    // of 20 it would show in the first 20 samples.
    std::vector<float> const y3 = runThrough(*p, in, std::vector<float>(BLOCK, 0.0f));
    for (float v : y3)
        ASSERT_EQ(v, 0.0f);
}

TEST_F(FilterProcessors, TheNestedAllpassDelaysByBothDelaysAndKeepsItsRingsAcrossAStop) {
    TestEngine engine{BLOCK};
    auto atom = modeltest::withDefaults<NestedAllpassFilterAtom>(NestedAllpassFilterAtomClass::getInstance());
    auto p =
        madeFor<NestedAllpassFilterAtomProcessor>(atom.get(), engine::portList(0, 0, 0, 0, 0), engine::portList(0));
    EXPECT_EQ(p->getRingLength(), 16384u);
    EXPECT_EQ(p->getInport(5), nullptr);
    AudioSource in(BLOCK, 1), d1(BLOCK, 1), d2(BLOCK, 1), f(BLOCK, 1), g(BLOCK, 1);
    p->connectInport(0, in.port());
    p->connectInport(1, d1.port());
    p->connectInport(2, d2.port());
    p->connectInport(3, f.port());
    p->connectInport(4, g.port());
    // Port 1 sets the outer delay and port 2 the inner one. The two differ, so swapped ports would
    // fail the getter checks even though the sum stayed the same.
    d1.setConstant(7.5f / 48000);
    d2.setConstant(30.5f / 48000);
    f.setConstant(0.0f);
    g.setConstant(0.0f);
    std::vector<float> const x = noise(BLOCK * 3);
    std::vector<float> const y = runThrough(*p, in, std::vector<float>(x.begin(), x.begin() + 2 * BLOCK));
    EXPECT_EQ(p->getOuterDelay(), 7);
    EXPECT_EQ(p->getInnerDelay(), 30);
    // 37 = 7 + 30: with both coefficients at 0 the two delays simply add up.
    for (size_t i = 37; i < y.size(); ++i)
        ASSERT_EQ(y[i], x[i - 37]) << i;
    p->stopProcessing();
    p->startProcessing();
    std::vector<float> const y2 = runThrough(*p, in, std::vector<float>(x.begin() + 2 * BLOCK, x.end()));
    // The first 37 outputs come from before the stop; i = 0 expects x[91]. Unlike the plain
    // allpass above, this processor does not clear its rings when stopped.
    for (size_t i = 0; i < BLOCK; ++i)
        ASSERT_EQ(y2[i], x[2 * BLOCK + i - 37]) << i;
}

// --- Low cut ---

TEST_F(FilterProcessors, TheLowCutPassesItsInput) {
    TestEngine engine{BLOCK};
    auto atom = modeltest::withDefaults<LowCutAtom>(LowCutAtomClass::getInstance());
    // A pole count other than the default, set before the processor is made, shows that the
    // processor takes it from the atom at creation. Later changes come by message.
    atom->setPoleCount(2);
    auto p = madeFor<LowCutAtomProcessor>(atom.get(), engine::portList(1, 0), engine::portList(1));
    EXPECT_EQ(p->getPoleCount(), 2);
    EXPECT_EQ(p->numInports(), 2u);
    AudioSource in(BLOCK, 2);
    p->connectInport(0, in.port());
    // Two channels of BLOCK samples, so this is one chunk and not two. That is why process is
    // called directly: runThrough hands over only BLOCK samples at a time.
    std::vector<float> const x = noise(BLOCK * 2);
    in.setSamples(x);
    engine::Context context = makeContext(BLOCK);
    p->process(&context);
    engine::AudioBuffer const* out = audioOf(p.get());
    // The samples come out bit for bit as they went in, on both channels, also with two poles set.
    EXPECT_EQ(std::vector<float>(out->data(), out->data() + 2 * BLOCK), x);
    // The test owns the arguments and lends them to onMessage.
    std::unique_ptr<engine::Arguments> three(engine::Arguments::createWithInt(3));
    p->onMessage(LowOrHighCutAtomProcessor::MESSAGE_SET_POLE_COUNT, three.get());
    EXPECT_EQ(p->getPoleCount(), 3);
    p->onMessage(1, three.get());
    EXPECT_EQ(p->getPoleCount(), 3);
}

// --- Biquad and coefficient atoms ---

TEST_F(FilterProcessors, PeakAndShelvesAtUnityGainSendIdentityCoefficients) {
    TestEngine engine{BLOCK};
    auto atom = modeltest::withDefaults<BiquadCoefficientAtom>(BiquadCoefficientAtomClass::getInstance());
    // The filter types whose gain shapes only part of the spectrum: 3 is the peak, 5 and 6 are the
    // shelves. At a gain of 1 they must leave the signal alone.
    for (int32_t type : {3, 5, 6}) {
        auto p =
            madeFor<BiquadCoefficientAtomProcessor>(atom.get(), engine::portList(24, 0, 0, 0), engine::portList(26));
        EventSource<engine::IntEvent> mode(24);
        AudioSource frequency(BLOCK, 1), gain(BLOCK, 1), q(BLOCK, 1);
        // The event sits at offset 0, so the type is known from the first sample of the chunk.
        mode.add(engine::IntEvent{0, type});
        frequency.setConstant(700);
        gain.setConstant(1.0f);
        q.setConstant(1.5f);
        p->connectInport(0, mode.port());
        p->connectInport(1, frequency.port());
        p->connectInport(2, gain.port());
        p->connectInport(3, q.port());
        engine::Context context = makeContext(BLOCK);
        p->process(&context);
        std::vector<engine::BiquadEvent> events = newEventsOf<engine::BiquadEvent>(p->getOutport(0));
        // One event for the chunk, as the controls stay constant. ASSERT, because events[0] is
        // read next.
        ASSERT_EQ(events.size(), 1u) << type;
        // The third coefficient is the direct gain; the other four weigh past samples. In the
        // cookbook formulas b equals a at unity gain and the terms cancel only in theory, whereas
        // exact zeros and a 1 pass the signal without rounding.
        EXPECT_EQ(std::vector<double>(events[0].coefficients, events[0].coefficients + 5),
                  (std::vector<double>{0, 0, 1, 0, 0}))
            << type;
    }
}

TEST_F(FilterProcessors, ABiquadAtomFedByACoefficientAtomMatchesLfilter) {
    TestEngine engine{BLOCK};
    TemporaryDirectory dir;
    ASSERT_TRUE(dir.valid());
    auto coefficientAtom = modeltest::withDefaults<BiquadCoefficientAtom>(BiquadCoefficientAtomClass::getInstance());
    auto filterAtom = modeltest::withDefaults<BiquadFilterAtom>(BiquadFilterAtomClass::getInstance());
    auto source = madeFor<BiquadCoefficientAtomProcessor>(coefficientAtom.get(), engine::portList(24, 0, 0, 0),
                                                          engine::portList(26));
    // The second port takes type 26, the type the coefficient processor puts out, so the two can
    // be joined directly.
    auto filter = madeFor<engine::IIRProcessor>(filterAtom.get(), engine::portList(0, 26, 25), engine::portList(0));
    EventSource<engine::IntEvent> mode(24);
    AudioSource frequency(BLOCK, 1), gain(BLOCK, 1), q(BLOCK, 1), in(BLOCK, 1);
    mode.add(engine::IntEvent{0, 3}); // "peak"
    // These numbers appear again in the script below and must be changed together with it. They
    // give al = 0.0780 and A = 1.4142, so the first normalised coefficient is (1 + 0.1104) / (1 +
    // 0.0552) = 1.052.
    frequency.setConstant(1500);
    gain.setConstant(2.0f);
    q.setConstant(1.25f);
    source->connectInport(0, mode.port());
    source->connectInport(1, frequency.port());
    source->connectInport(2, gain.port());
    source->connectInport(3, q.port());
    filter->connectInport(0, in.port());
    // The filter reads the coefficient processor's output in place, so no node or engine graph is
    // involved and the test itself has to keep the order of processing.
    filter->connectInport(1, source->getOutport(0));
    std::vector<float> const x = noise(BLOCK * 8, 3);
    std::vector<float> y;
    engine::Context context = makeContext(BLOCK);
    for (size_t at = 0; at < x.size(); at += BLOCK) {
        in.setSamples(std::vector<float>(x.begin() + long(at), x.begin() + long(at + BLOCK)));
        // The source must run before the filter in each chunk; the other way round the filter
        // would miss the coefficients meant for the chunk it is filtering.
        source->process(&context);
        filter->process(&context);
        float const* out = audioOf(filter.get())->data();
        y.insert(y.end(), out, out + BLOCK);
        // Advanced only after both processors are done with the chunk, as runThrough knows nothing
        // of event sources and this loop replaces it.
        mode.nextChunk();
    }
    // The input goes out as raw floats, so the script filters exactly the samples the processors
    // saw. It works in double precision and rounds to float at the end; lfilter divides by a[0]
    // itself and starts from a zero state, as the new filter does.
    writeRaw(dir.file("x.raw"), x);
    // The peaking equaliser of the audio cookbook, A = sqrt(gain).
    std::string const script =
        "import numpy as n, scipy.signal as s\n"
        "x = n.fromfile('" +
        dir.file("x.raw") +
        "', n.float32).astype(n.float64)\n"
        "w = 2 * n.pi * 1500 / 48000; al = n.sin(w) / (2 * 1.25); A = n.sqrt(2.0); c = n.cos(w)\n"
        "b = [1 + al * A, -2 * c, 1 - al * A]; a = [1 + al / A, -2 * c, 1 - al / A]\n"
        "s.lfilter(b, a, x).astype(n.float32).tofile('" +
        dir.file("y.raw") + "')\n";
    std::string const path = dir.file("ref.py");
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(script.c_str(), f);
    std::fclose(f);
    // A nonzero exit code stops the test here, before a result file that was never written is
    // read.
    ASSERT_EQ(run(std::string(debianPython()) + " " + path), 0) << "python3-scipy is needed";
    std::vector<float> const expected = readRaw<float>(dir.file("y.raw"));
    // Checked first, since the loop indexes both vectors by the length of y.
    ASSERT_EQ(expected.size(), y.size());
    // A small tolerance instead of equality: the order of the arithmetic in the two filters may
    // differ, and with it the rounding.
    for (size_t i = 0; i < y.size(); ++i)
        ASSERT_NEAR(y[i], expected[i], 1e-6) << i;
}
