// The math and logic atoms: their members on the wire, what a change from the application sends to the
// node, the processors each atom creates, and the processors run chunk by chunk on the test thread as the
// audio thread (the transcendental ones against numpy); and the port-reading rules of atom processors.
#include "model-gen/mavro_common_atoms/AbsAtomClass.h"
#include "model-gen/mavro_common_atoms/AddAtomClass.h"
#include "model-gen/mavro_common_atoms/AndAtomClass.h"
#include "model-gen/mavro_common_atoms/AudioSwitcherAtomClass.h"
#include "model-gen/mavro_common_atoms/BeattimeToTimeAtomClass.h"
#include "model-gen/mavro_common_atoms/BendCurveAtomClass.h"
#include "model-gen/mavro_common_atoms/BoolAndAtomClass.h"
#include "model-gen/mavro_common_atoms/BoolOrAtomClass.h"
#include "model-gen/mavro_common_atoms/CompareAtomClass.h"
#include "model-gen/mavro_common_atoms/Comparison.h"
#include "model-gen/mavro_common_atoms/DivideAtomClass.h"
#include "model-gen/mavro_common_atoms/EventSwitchAtomClass.h"
#include "model-gen/mavro_common_atoms/ExponentialAtomClass.h"
#include "model-gen/mavro_common_atoms/IntToAudioAtomClass.h"
#include "model-gen/mavro_common_atoms/IntToBoolAtomClass.h"
#include "model-gen/mavro_common_atoms/KeyToFrequencyAtomClass.h"
#include "model-gen/mavro_common_atoms/LimitRangeAtomClass.h"
#include "model-gen/mavro_common_atoms/LinearToRangedLogAtomClass.h"
#include "model-gen/mavro_common_atoms/LogarithmAtomClass.h"
#include "model-gen/mavro_common_atoms/MaxAtomClass.h"
#include "model-gen/mavro_common_atoms/MinAtomClass.h"
#include "model-gen/mavro_common_atoms/MultiplexerAtomClass.h"
#include "model-gen/mavro_common_atoms/MultiplyAddAtomClass.h"
#include "model-gen/mavro_common_atoms/MultiplyAtomClass.h"
#include "model-gen/mavro_common_atoms/NotAtomClass.h"
#include "model-gen/mavro_common_atoms/OrAtomClass.h"
#include "model-gen/mavro_common_atoms/ReciprocalAtomClass.h"
#include "model-gen/mavro_common_atoms/SelectAtomClass.h"
#include "model-gen/mavro_common_atoms/SineAtomClass.h"
#include "model-gen/mavro_common_atoms/SubtractAtomClass.h"
#include "model-gen/mavro_common_atoms/TanhAtomClass.h"
#include "model-gen/mavro_common_atoms/XorAtomClass.h"
#include "model-gen/test/AtomTestSupport.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/MessageRecordingNode.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/ValueOutOfRangeException.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/TypedDelay.h"
#include "src/main/cpp/processor/AudioSwitcherProcessor.h"
#include "src/main/cpp/processor/BoolExpressionProcessor.h"
#include "src/main/cpp/processor/EventSwitchProcessor.h"
#include "src/main/cpp/test/DspTestSupport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/model-cpp/atoms/TransportAlignment.h"
#include "src/main/model-cpp/atoms/audio-utility/AudioUtilityAtomProcessors.h"
#include "src/main/model-cpp/atoms/audio-utility/SmallAudioAtomProcessors.h"
#include "src/main/model-cpp/atoms/math/AbsAtom.h"
#include "src/main/model-cpp/atoms/math/AddAtom.h"
#include "src/main/model-cpp/atoms/math/AndAtom.h"
#include "src/main/model-cpp/atoms/math/ArithmeticAtomProcessors.h"
#include "src/main/model-cpp/atoms/math/AudioSwitcherAtom.h"
#include "src/main/model-cpp/atoms/math/BeattimeToTimeAtom.h"
#include "src/main/model-cpp/atoms/math/BendCurveAtom.h"
#include "src/main/model-cpp/atoms/math/BoolAndAtom.h"
#include "src/main/model-cpp/atoms/math/BoolOrAtom.h"
#include "src/main/model-cpp/atoms/math/CompareAtom.h"
#include "src/main/model-cpp/atoms/math/ConversionAtomProcessors.h"
#include "src/main/model-cpp/atoms/math/DivideAtom.h"
#include "src/main/model-cpp/atoms/math/EventSwitchAtom.h"
#include "src/main/model-cpp/atoms/math/ExponentialAtom.h"
#include "src/main/model-cpp/atoms/math/IntToAudioAtom.h"
#include "src/main/model-cpp/atoms/math/IntToBoolAtom.h"
#include "src/main/model-cpp/atoms/math/KeyToFrequencyAtom.h"
#include "src/main/model-cpp/atoms/math/LimitRangeAtom.h"
#include "src/main/model-cpp/atoms/math/LinearToRangedLogAtom.h"
#include "src/main/model-cpp/atoms/math/LogarithmAtom.h"
#include "src/main/model-cpp/atoms/math/LogicAtomProcessors.h"
#include "src/main/model-cpp/atoms/math/MaxAtom.h"
#include "src/main/model-cpp/atoms/math/MinAtom.h"
#include "src/main/model-cpp/atoms/math/MultiplexerAtom.h"
#include "src/main/model-cpp/atoms/math/MultiplyAddAtom.h"
#include "src/main/model-cpp/atoms/math/MultiplyAtom.h"
#include "src/main/model-cpp/atoms/math/NotAtom.h"
#include "src/main/model-cpp/atoms/math/OrAtom.h"
#include "src/main/model-cpp/atoms/math/ReciprocalAtom.h"
#include "src/main/model-cpp/atoms/math/SelectAtom.h"
#include "src/main/model-cpp/atoms/math/SineAtom.h"
#include "src/main/model-cpp/atoms/math/SubtractAtom.h"
#include "src/main/model-cpp/atoms/math/TanhAtom.h"
#include "src/main/model-cpp/atoms/math/XorAtom.h"
#include "src/main/model-cpp/component/AbstractAtomNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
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

// Frames in one chunk. The engine, the context and the sources are made with this same size, and a
// source of two channels holds BLOCK * 2 interleaved values.
constexpr unsigned BLOCK = 64;

// Gives the bits of a float so that results can be compared exactly. With ==, a NaN differs from
// itself and -0.0 equals +0.0, which would spoil the checks of masks and signs. memcpy is the
// defined way to do this; a cast pointer would break the aliasing rules.
uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The inverse of bitsOf, used to put bit patterns and masks into audio buffers. Many of those
// patterns are not ordinary numbers: 0xFFFFFFFF, for one, is a NaN.
float fromBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A compressed source whose one frame is `frame` (its channel count of values).
void setFrame(AudioSource& source, std::vector<float> const& frame) {
    // Repeats the frame over the pattern slots: {1, 2} becomes 1, 2, 1, 2 and so on. The frame
    // must not be empty, as its size is the divisor of the modulo, and its size should divide the
    // slot count so that the pattern repeats evenly.
    engine::AudioBuffer* b = source.buffer();
    for (unsigned i = 0; i < engine::AudioBuffer::PATTERN_SLOTS; ++i)
        b->data()[i] = frame[i % frame.size()];
    // Called after the slots are filled; true marks the buffer as compressed, so readers take the
    // pattern for the whole chunk.
    b->afterWrite(true);
}

// Adds an engine and a context of BLOCK frames to the atom fixture. GoogleTest builds a new
// fixture object for each test, so a tempo set on the context in one test does not reach another.
class MathAtoms : public atomtest::AtomNodeFixture {
protected:
    // Declared before the context and therefore constructed before it and destroyed after it.
    TestEngine engine{BLOCK};
    engine::Context context = makeContext(BLOCK);
};

} // namespace

// --- Schema ---

TEST(MathAndLogicAtomClasses, MembersComeInWireOrderAfterTheSixOfAtom) {
    modeltest::registeredModel();
    // Lists just the ids a class adds. 3154 is second_input_is_scalar, shared by the nine
    // two-operand atoms and by the compare atom, which has 741 after it. An empty list means the
    // class adds nothing to Atom's members.
    struct Case {
        ClassDefinition const* definition;
        std::vector<int32_t> own;
    } const cases[] = {
        {AddAtomClass::getInstance(), {3154}},
        {SubtractAtomClass::getInstance(), {3154}},
        {MultiplyAtomClass::getInstance(), {3154}},
        {DivideAtomClass::getInstance(), {3154}},
        {MinAtomClass::getInstance(), {3154}},
        {MaxAtomClass::getInstance(), {3154}},
        {AndAtomClass::getInstance(), {3154}},
        {OrAtomClass::getInstance(), {3154}},
        {XorAtomClass::getInstance(), {3154}},
        {CompareAtomClass::getInstance(), {3154, 741}},
        {IntToAudioAtomClass::getInstance(), {844, 845, 846}},
        {MultiplyAddAtomClass::getInstance(), {724}},
        {LinearToRangedLogAtomClass::getInstance(), {730}},
        {MultiplexerAtomClass::getInstance(), {4763}},
        {AbsAtomClass::getInstance(), {}},
        {LimitRangeAtomClass::getInstance(), {}},
        {LogarithmAtomClass::getInstance(), {}},
        {ExponentialAtomClass::getInstance(), {}},
        {TanhAtomClass::getInstance(), {}},
        {SineAtomClass::getInstance(), {}},
        {ReciprocalAtomClass::getInstance(), {}},
        {NotAtomClass::getInstance(), {}},
        {SelectAtomClass::getInstance(), {}},
        {BoolAndAtomClass::getInstance(), {}},
        {BoolOrAtomClass::getInstance(), {}},
        {IntToBoolAtomClass::getInstance(), {}},
        {AudioSwitcherAtomClass::getInstance(), {}},
        {EventSwitchAtomClass::getInstance(), {}},
        {BeattimeToTimeAtomClass::getInstance(), {}},
        {BendCurveAtomClass::getInstance(), {}},
        {KeyToFrequencyAtomClass::getInstance(), {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(modeltest::text(c.definition->getName()));
        // atomWith builds the full expected list from the ids in the row, so an id inserted among
        // the inherited ones or a changed order fails here.
        EXPECT_EQ(memberIds(c.definition), atomWith(c.own));
        EXPECT_FALSE(c.definition->isAbstract());
    }
    // The second argument skips the six members of Atom, which leaves the class's own with their
    // names.
    EXPECT_EQ(modeltest::memberList(CompareAtomClass::getInstance(), 6),
              (std::vector<std::string>{"3154 second_input_is_scalar", "741 comparison"}));
    EXPECT_EQ(modeltest::memberList(IntToAudioAtomClass::getInstance(), 6),
              (std::vector<std::string>{"844 multiplier", "845 offset", "846 smoothing"}));
}

TEST(MathAndLogicAtomClasses, DefaultsAndBoundsComeFromTheMemberTables) {
    // One object of each class that adds a member with a default worth pinning. AddAtom stands in
    // for the classes that share second_input_is_scalar.
    auto compare = modeltest::withDefaults<CompareAtom>(CompareAtomClass::getInstance());
    auto toAudio = modeltest::withDefaults<IntToAudioAtom>(IntToAudioAtomClass::getInstance());
    auto ranged = modeltest::withDefaults<LinearToRangedLogAtom>(LinearToRangedLogAtomClass::getInstance());
    auto madd = modeltest::withDefaults<MultiplyAddAtom>(MultiplyAddAtomClass::getInstance());
    auto mux = modeltest::withDefaults<MultiplexerAtom>(MultiplexerAtomClass::getInstance());
    auto add = modeltest::withDefaults<AddAtom>(AddAtomClass::getInstance());
    // Checks the six pointers at once before they are dereferenced.
    ASSERT_TRUE(compare && toAudio && ranged && madd && mux && add);
    EXPECT_EQ(compare->getComparison(), Comparison::EQUAL);
    EXPECT_EQ(toAudio->getMultiplier(), 1.0);
    EXPECT_EQ(toAudio->getOffset(), 0.0);
    EXPECT_TRUE(toAudio->getSmoothing());
    EXPECT_EQ(ranged->getRangeInDecibels(), 60.0);
    EXPECT_EQ(madd->getMultiplierPairs(), 1);
    EXPECT_EQ(mux->getInputs(), 2);
    EXPECT_FALSE(add->getSecondInputIsScalar());
    auto* range = LinearToRangedLogAtomClass::getInstance()->getRangeInDecibelsAttributeDefinition();
    // Null means that no bound is declared, so a read takes negative and very large spans. The
    // processor has to cope with them, as the test of the ranged logarithm shows for 0 and -6.
    EXPECT_EQ(range->getMinValue(), nullptr);
    EXPECT_EQ(range->getMaxValue(), nullptr);
    // The id matters beyond the document: it is the number sent to the node when the comparison
    // changes, and the processor takes the relation by number.
    EXPECT_EQ(Comparison::NOT_EQUAL->getId(), 5);
}

namespace {

// The JSON text with the number of the member (written "name(id)" : number) replaced.
std::string withMember(std::string json, std::string const& name, std::string const& number) {
    // The opening parenthesis is part of the search, so a member whose name merely begins with the
    // same letters is not taken for this one.
    size_t at = json.find("\"" + name + "(");
    EXPECT_NE(at, std::string::npos) << json;
    // Without this, the searches below would start from npos and the replace would throw instead
    // of leaving a plain test failure.
    if (at == std::string::npos)
        return json;
    // The search for the number starts at the colon because the id in the parentheses consists of
    // digits too. In "inputs(4763)" : 2 it would otherwise hit 4763 and change the key.
    size_t from = json.find_first_of("-0123456789", json.find(':', at));
    // The set includes the point, the exponent letter and the signs, so a number such as 60.0 is
    // taken out whole. Replacing just the digits before the point would leave a stray ".0" behind
    // the new text.
    size_t to = json.find_first_not_of("-0123456789.eE", from);
    return json.replace(from, to - from, number);
}

} // namespace

// A read holds every number inside the declared range and refuses those just beyond it; "range_in_decibels"
// has none.
TEST(MathAndLogicAtomClasses, AReadHoldsTheRangeAndRefusesWhatLiesBeyond) {
    // The held values include both bounds and their inner neighbours; the refused ones include the
    // first value outside on either side. So multiplier_pairs runs from 1 to 32 and inputs from 2
    // to 99.
    struct Case {
        ClassDefinition* definition;
        char const* member;
        std::vector<int> held;
        std::vector<int> refused;
    } const cases[] = {
        {MultiplyAddAtomClass::getInstance(), "multiplier_pairs", {1, 2, 17, 31, 32}, {0, 33, -1}},
        {MultiplexerAtomClass::getInstance(), "inputs", {2, 3, 50, 98, 99}, {1, 100, 0}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.member);
        auto object = modeltest::withDefaults<pindra::core::ModelObject>(c.definition, 3);
        // Made once per class; withMember works on a copy, so each value starts from the same
        // text.
        std::string const json = modeltest::jsonOf(object.get());
        for (int value : c.held) {
            auto read = modeltest::readJson(c.definition, withMember(json, c.member, std::to_string(value)));
            // The read is checked for null first, because the casts below decide between two
            // classes and treat null as "the other one".
            ASSERT_NE(read, nullptr);
            // One of the two casts succeeds, depending on the class of the row, and the comparison
            // takes the getter of that one. This lets both classes share the loop; a third class
            // would need its own branch, as inputs would be null for it.
            auto* pairs = dynamic_cast<MultiplyAddAtom*>(read.get());
            auto* inputs = dynamic_cast<MultiplexerAtom*>(read.get());
            EXPECT_EQ(pairs ? pairs->getMultiplierPairs() : inputs->getInputs(), value);
        }
        for (int value : c.refused)
            EXPECT_THROW(modeltest::readJson(c.definition, withMember(json, c.member, std::to_string(value))),
                         pindra::core::ValueOutOfRangeException)
                << value;
    }
    auto ranged = modeltest::withDefaults<LinearToRangedLogAtom>(LinearToRangedLogAtomClass::getInstance(), 4);
    std::string const json = modeltest::jsonOf(ranged.get());
    // A negative number, zero and one far too large for a float. std::stod parses the same text
    // for the expected value, so 1e300 comes back equal only if the member stays a double all the
    // way.
    for (char const* number : {"-1000000.5", "0", "1e300"}) {
        auto read = modeltest::readJson(LinearToRangedLogAtomClass::getInstance(),
                                        withMember(json, "range_in_decibels", number));
        ASSERT_NE(dynamic_cast<LinearToRangedLogAtom*>(read.get()), nullptr) << number;
        EXPECT_EQ(dynamic_cast<LinearToRangedLogAtom*>(read.get())->getRangeInDecibels(), std::stod(number));
    }
}

// --- Messages ---

TEST_F(MathAtoms, IntToAudioSendsTheMemberMessageOnAChangeThenItsOwnOnEveryCall) {
    // The recorded atom notes what it sends in its journal, so the test can compare messages
    // without running a processor.
    auto atom = recorded<IntToAudioAtom>();
    auto node = nodeOf(atom.get());
    double const nan = std::nan("");
    // The calls are chosen in pairs: a new value followed by the same value again or by a NaN. The
    // journal then shows which message depends on a real change and which is sent by the call
    // itself.
    change([&] {
        atom->doSetOffset(0.5);
        atom->doSetOffset(0.5);
        atom->doSetMultiplier(2.0);
        atom->doSetMultiplier(nan);
        atom->doSetOffset(nan);
        atom->doSetSmoothing(false);
        atom->doSetSmoothing(false);
    });
    // The large numbers are 0x40000000 plus the member's id: 1073741824 + 845 = 1073742669 for
    // offset. That message comes once per changed value. The small number is the processor's own
    // message and is sent again for an equal value. A NaN sends neither, which is why two of the
    // seven calls leave no trace.
    EXPECT_EQ(atom->sent, (componenttest::Journal{
                              "1073742669 code 5 0.500000", // 0x4000034D "offset"
                              "0 code 5 0.500000",
                              "0 code 5 0.500000",
                              "1073742668 code 5 2.000000", // 0x4000034C "multiplier"
                              "1 code 5 2.000000",
                              "1073742670 code 3 false", // 0x4000034E "smoothing"
                              "2 code 3 false",
                              "2 code 3 false",
                          }));
    // The NaNs set last were dropped before they were stored, so the earlier numbers remain.
    EXPECT_EQ(atom->getOffset(), 0.5);
    EXPECT_EQ(atom->getMultiplier(), 2.0);
    EXPECT_FALSE(atom->getSmoothing());
    finish(node);
}

// The compare atom differs from the int-to-audio atom: it sends its own message and no member
// message.
TEST_F(MathAtoms, ComparisonSendsItsIdOnEveryCallAndNoOtherMemberReachesTheNode) {
    auto compare = recorded<CompareAtom>();
    auto add = recorded<AddAtom>();
    auto madd = recorded<MultiplyAddAtom>();
    auto ranged = recorded<LinearToRangedLogAtom>();
    auto mux = recorded<MultiplexerAtom>();
    // The nodes are made before the changes so that there is a receiver; an empty journal then
    // means that the member sends nothing.
    auto compareNode = nodeOf(compare.get());
    auto addNode = nodeOf(add.get());
    auto maddNode = nodeOf(madd.get());
    auto rangedNode = nodeOf(ranged.get());
    auto muxNode = nodeOf(mux.get());
    change([&] {
        // EQUAL is the default, so this call changes nothing, yet it sends "0 code 1 0". The next
        // call sends 5, the id of NOT_EQUAL.
        compare->doSetComparison(Comparison::EQUAL);
        compare->doSetComparison(Comparison::NOT_EQUAL);
        compare->doSetSecondInputIsScalar(true);
        add->doSetSecondInputIsScalar(true);
        madd->doSetMultiplierPairs(5);
        ranged->doSetRangeInDecibels(40.0);
        mux->doSetInputs(7);
    });
    EXPECT_EQ(compare->sent, (componenttest::Journal{"0 code 1 0", "0 code 1 5"}));
    EXPECT_EQ(compare->getComparison(), Comparison::NOT_EQUAL);
    // These members reach no running processor. Together with the getters below this shows that a
    // change is stored in the atom without the node hearing of it.
    for (auto const* journal : {&add->sent, &madd->sent, &ranged->sent, &mux->sent})
        EXPECT_TRUE(journal->empty());
    EXPECT_TRUE(add->getSecondInputIsScalar());
    EXPECT_EQ(madd->getMultiplierPairs(), 5);
    EXPECT_EQ(ranged->getRangeInDecibels(), 40.0);
    EXPECT_EQ(mux->getInputs(), 7);
    // Loops over pointers because the nodes are separate local variables and finish has to work on
    // the originals, not on copies.
    for (auto* node : {&compareNode, &addNode, &maddNode, &rangedNode, &muxNode})
        finish(*node);
}

// --- Processor creators ---

TEST(MathAndLogicAtomClasses, EachAtomAnswersTheCreatorOfItsProcessor) {
    // Pairs an atom class with the type name of its processor. A creator of the wrong processor
    // would still compile and run, so this table is what ties the two together. A new atom needs a
    // row here.
    struct Case {
        ClassDefinition* definition;
        char const* processor;
    } const cases[] = {
        {AddAtomClass::getInstance(), typeid(AddProcessor).name()},
        {SubtractAtomClass::getInstance(), typeid(SubtractProcessor).name()},
        {MultiplyAtomClass::getInstance(), typeid(MultiplyProcessor).name()},
        {DivideAtomClass::getInstance(), typeid(DivideAtomProcessor).name()},
        {MinAtomClass::getInstance(), typeid(MinProcessor).name()},
        {MaxAtomClass::getInstance(), typeid(MaxProcessor).name()},
        {AbsAtomClass::getInstance(), typeid(AbsProcessor).name()},
        {LimitRangeAtomClass::getInstance(), typeid(LimitRangeProcessor).name()},
        {LogarithmAtomClass::getInstance(), typeid(LogarithmProcessor).name()},
        {ExponentialAtomClass::getInstance(), typeid(ExponentialProcessor).name()},
        {TanhAtomClass::getInstance(), typeid(TanhProcessor).name()},
        {SineAtomClass::getInstance(), typeid(SineProcessor).name()},
        {ReciprocalAtomClass::getInstance(), typeid(ReciprocalProcessor).name()},
        {MultiplyAddAtomClass::getInstance(), typeid(MultiplyAddProcessor).name()},
        {CompareAtomClass::getInstance(), typeid(CompareProcessor).name()},
        {AndAtomClass::getInstance(), typeid(AndAtomProcessor).name()},
        {OrAtomClass::getInstance(), typeid(OrAtomProcessor).name()},
        {XorAtomClass::getInstance(), typeid(XorAtomProcessor).name()},
        {NotAtomClass::getInstance(), typeid(NotAtomProcessor).name()},
        {SelectAtomClass::getInstance(), typeid(SelectAtomProcessor).name()},
        {IntToBoolAtomClass::getInstance(), typeid(IntToBoolAtomProcessor).name()},
        {LinearToRangedLogAtomClass::getInstance(), typeid(LinearToRangedLogAtomProcessor).name()},
        {BeattimeToTimeAtomClass::getInstance(), typeid(BeattimeToTimeAtomProcessor).name()},
        {BendCurveAtomClass::getInstance(), typeid(BendCurveAtomProcessor).name()},
        {KeyToFrequencyAtomClass::getInstance(), typeid(KeyToFrequencyProcessor).name()},
        {IntToAudioAtomClass::getInstance(), typeid(IntToAudioAtomProcessor).name()},
        {MultiplexerAtomClass::getInstance(), typeid(MultiplexerAtomProcessor).name()},
        {BoolAndAtomClass::getInstance(), typeid(engine::BoolAndProcessor).name()},
        {BoolOrAtomClass::getInstance(), typeid(engine::BoolOrProcessor).name()},
        {AudioSwitcherAtomClass::getInstance(), typeid(engine::FadingAudioSwitcherProcessor).name()},
        {EventSwitchAtomClass::getInstance(), typeid(engine::EventSwitchProcessor).name()},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(modeltest::text(c.definition->getName()));
        auto atom = modeltest::withDefaults<mvr::core::Atom>(c.definition);
        ASSERT_NE(atom, nullptr);
        // Compares the texts and not the pointers, as two equal type names may lie at different
        // addresses.
        EXPECT_STREQ(atom->getProcessorCreator().debugName(), c.processor);
    }
}

// The int-to-audio processor takes the atom's factors when made, then those of its messages.
TEST_F(MathAtoms, AnIntToAudioProcessorTakesTheAtomsFactorsAndItsMessages) {
    // Made without defaults, which is why the changes that follow set all three factors.
    auto atom = componenttest::make<IntToAudioAtom>(IntToAudioAtomClass::getInstance());
    change([&] {
        atom->doSetMultiplier(3.0);
        atom->doSetOffset(-1.5);
        atom->doSetSmoothing(false);
    });
    // The creator reads the atom's members when the processor is made, so the changes have to come
    // before this line.
    auto p = madeFor<IntToAudioAtomProcessor>(atom.get(), engine::portList(24), engine::portList(0));
    EXPECT_EQ(p->numInports(), 1u);
    EXPECT_EQ(p->numOutports(), 1u);
    // The atom holds doubles and the processor floats. 3.0 and -1.5 are exact in both, so plain
    // equality is enough.
    EXPECT_EQ(p->getMultiplier(), 3.0f);
    EXPECT_EQ(p->getOffset(), -1.5f);
    EXPECT_FALSE(p->isSmoothing());
    // The test keeps ownership of the arguments: onMessage gets a bare pointer, and the same
    // object is passed again below.
    std::unique_ptr<engine::Arguments> offset(engine::Arguments::createWithDouble(0.25));
    p->onMessage(IntToAudioAtomProcessor::MESSAGE_SET_OFFSET, offset.get());
    std::unique_ptr<engine::Arguments> smoothing(engine::Arguments::createWithBool(true));
    p->onMessage(IntToAudioAtomProcessor::MESSAGE_SET_SMOOTHING, smoothing.get());
    // A message number the processor does not know is ignored. The multiplier is still 3.0
    // afterwards although the message carried 0.25.
    p->onMessage(7, offset.get());
    EXPECT_EQ(p->getOffset(), 0.25f);
    EXPECT_TRUE(p->isSmoothing());
    // Was not sent a message of its own, so it still has the value from the atom.
    EXPECT_EQ(p->getMultiplier(), 3.0f);
}

// --- Arithmetic ---

TEST_F(MathAtoms, AScalarSecondInputIsAddedToBothChannels) {
    auto atom = componenttest::make<AddAtom>(AddAtomClass::getInstance());
    // Has to be set before the processor is made, since the flag is taken over at creation and, as
    // shown above, a later change sends nothing.
    change([&] { atom->doSetSecondInputIsScalar(true); });
    // The first input has two channels and the second has one; the flag tells the processor to
    // spread that one over both lanes.
    auto add = madeFor<AddProcessor>(atom.get(), engine::portList(1, 0), engine::portList(1));
    EXPECT_TRUE(add->isSecondInputScalar());
    AudioSource a(BLOCK, 2), b(BLOCK, 1);
    std::vector<float> frames(BLOCK * 2);
    // Gives left and right different values, so that swapped or merged channels would show: 1 + 10
    // = 11 on the left and 2 + 10 = 12 on the right.
    for (unsigned i = 0; i < BLOCK; ++i) {
        frames[2 * i] = 1.0f;
        frames[2 * i + 1] = 2.0f;
    }
    a.setSamples(frames);
    // The first input is full and the second compressed, which makes the output full.
    b.setConstant(10.0f);
    add->connectInport(0, a.port());
    add->connectInport(1, b.port());
    add->process(&context);
    engine::AudioBuffer const* out = audioOf(add.get());
    // For a full buffer the state equals the number of channels.
    EXPECT_EQ(out->state, 2);
    for (unsigned i = 0; i < BLOCK; ++i) {
        ASSERT_EQ(out->data()[2 * i], 11.0f) << i;
        ASSERT_EQ(out->data()[2 * i + 1], 12.0f) << i;
    }
    // Both compressed: a's frame with b's value, compressed.
    setFrame(a, {1.0f, 2.0f});
    // The sources stay connected, so changing their contents is enough for the next chunk. The
    // output pointer taken before the first chunk is used again as well.
    add->process(&context);
    EXPECT_TRUE(out->isCompressed());
    // Four slots show the frame of two values repeating, so the left and right results have not
    // been merged into one constant.
    EXPECT_EQ(std::vector<float>(out->data(), out->data() + 4), (std::vector<float>{11.0f, 12.0f, 11.0f, 12.0f}));
}

// Compressed inputs give the compressed result in every layout; a full one makes the output full.
TEST_F(MathAtoms, TwoOperandAtomsKeepConstantsCompressedInEveryLayout) {
    // The factory is a plain function pointer, so rows for different processor classes fit in one
    // array.
    struct Case {
        char const* name;
        std::unique_ptr<engine::Processor> (*make)(engine::PortList, engine::PortList);
        float a, b, expected;
    };
    // A generic lambda whose argument is there for its type alone. The null pointer passed in is
    // not dereferenced; P is the class it would point to.
    auto const make = [](auto* tag) {
        using P = std::remove_pointer_t<decltype(tag)>;
        // The unary plus turns the lambda into a function pointer, which works because it captures
        // nothing. Without it each row would have a closure type of its own.
        return +[](engine::PortList in, engine::PortList out) -> std::unique_ptr<engine::Processor> {
            return makeConfiguredProcessor<P>(std::move(in), std::move(out));
        };
    };
    // 5 and 1.5 and their results 3.5, 6.5 and 7.5 are exact in binary, so the results can be
    // compared without a tolerance.
    Case const cases[] = {
        {"subtract", make((SubtractProcessor*)nullptr), 5.0f, 1.5f, 3.5f},
        {"add", make((AddProcessor*)nullptr), 5.0f, 1.5f, 6.5f},
        {"multiply", make((MultiplyProcessor*)nullptr), 5.0f, 1.5f, 7.5f},
        {"min", make((MinProcessor*)nullptr), 5.0f, 1.5f, 1.5f},
        {"max", make((MaxProcessor*)nullptr), 5.0f, 1.5f, 5.0f},
    };
    for (Case const& c : cases) {
        // Types 0, 1 and 2 give one, two and four channels, which covers layouts where a frame is
        // narrower than or as wide as four lanes.
        for (engine::PortType type : {engine::PortType(0), engine::PortType(1), engine::PortType(2)}) {
            SCOPED_TRACE(std::string(c.name) + " type " + std::to_string(type));
            unsigned const channels = engine::numChannels(type);
            auto p = c.make(engine::portList(type, type), engine::portList(type));
            AudioSource a(BLOCK, channels), b(BLOCK, channels);
            a.setConstant(c.a);
            b.setConstant(c.b);
            p->connectInport(0, a.port());
            p->connectInport(1, b.port());
            p->process(&context);
            engine::AudioBuffer const* out = audioOf(p.get());
            EXPECT_TRUE(out->isCompressed());
            // Checks the whole pattern and not just its first slot, so a lane that was not
            // computed shows up.
            EXPECT_TRUE(out->compressedValueEquals(c.expected));
            // A ramp starting at the constant a, so the values differ and the input has to be
            // full. The second input stays compressed: one full input is enough to make the output
            // full.
            std::vector<float> ramp(BLOCK * channels);
            for (size_t i = 0; i < ramp.size(); ++i)
                ramp[i] = c.a + float(i);
            a.setSamples(ramp);
            p->process(&context);
            // The state has to change back from compressed. If it did not, readers would take the
            // first slots for the whole chunk.
            EXPECT_EQ(out->state, int32_t(channels));
        }
    }
}

// Four- and eight-channel outputs are computed over every lane, not over one lane per frame.
TEST_F(MathAtoms, WideOutputsAreComputedOverAllTheirLanes) {
    // Types 2 and 3 have four and eight channels. A loop that counted frames instead of values
    // would stop after a quarter or an eighth of the buffer.
    for (engine::PortType type : {engine::PortType(2), engine::PortType(3)}) {
        unsigned const channels = engine::numChannels(type);
        SCOPED_TRACE(channels);
        auto add = makeConfiguredProcessor<AddProcessor>(engine::portList(type, type), engine::portList(type));
        auto divide =
            makeConfiguredProcessor<DivideAtomProcessor>(engine::portList(type, type), engine::portList(type));
        auto both = makeConfiguredProcessor<XorAtomProcessor>(engine::portList(type, type), engine::portList(type));
        AudioSource a(BLOCK, channels), b(BLOCK, channels);
        // The buffers hold frames times channels values. The first operand differs in every slot,
        // 1, 2, 3 and so on, so a lane that was skipped or shifted gives a wrong number. The
        // second is 2 throughout but is set as samples, so both inputs are full.
        std::vector<float> as(BLOCK * channels), bs(BLOCK * channels);
        for (size_t i = 0; i < as.size(); ++i) {
            as[i] = float(i + 1);
            bs[i] = 2.0f;
        }
        a.setSamples(as);
        b.setSamples(bs);
        // The casts give the braced list one element type; the three processors are unrelated
        // classes apart from their base.
        for (engine::Processor* p :
             {static_cast<engine::Processor*>(add.get()), static_cast<engine::Processor*>(divide.get()),
              static_cast<engine::Processor*>(both.get())}) {
            p->connectInport(0, a.port());
            p->connectInport(1, b.port());
            p->process(&context);
            EXPECT_EQ(audioOf(p)->state, int32_t(channels));
        }
        // Addition is compared exactly and exclusive-or by its bits, as its result need not be an
        // ordinary number. Division gets a relative tolerance of 1.5 / 4096, because it uses an
        // estimate: for 8 / 2 that allows about 0.0015 on either side of 4.
        for (size_t i = 0; i < as.size(); ++i) {
            ASSERT_EQ(audioOf(add.get())->data()[i], as[i] + 2.0f) << i;
            ASSERT_NEAR(audioOf(divide.get())->data()[i], as[i] / 2.0f, as[i] * 0.5f * 1.5f / 4096.0f) << i;
            ASSERT_EQ(bitsOf(audioOf(both.get())->data()[i]), bitsOf(as[i]) ^ bitsOf(2.0f)) << i;
        }
    }
}

TEST_F(MathAtoms, DivisionMultipliesByTheReciprocalEstimate) {
    // The last two rows follow from multiplying by the reciprocal of zero, which is infinite: 0
    // times infinity is NaN and 1 times infinity stays infinite.
    struct Case {
        float a, b;
        char const* expected; // "nan", "inf" or empty for a / b within the estimate's error
    } const cases[] = {{1.0f, 4.0f, ""}, {-3.0f, 0.1f, ""}, {0.0f, 0.0f, "nan"}, {1.0f, 0.0f, "inf"}};
    // Three layouts of the same processor: mono, stereo, and stereo with a single-channel divisor.
    // They are made once and run through each row.
    auto mono = makeConfiguredProcessor<DivideAtomProcessor>(engine::portList(0, 0), engine::portList(0));
    auto stereo = makeConfiguredProcessor<DivideAtomProcessor>(engine::portList(1, 1), engine::portList(1));
    auto atom = componenttest::make<DivideAtom>(DivideAtomClass::getInstance());
    change([&] { atom->doSetSecondInputIsScalar(true); });
    auto scalar = madeFor<DivideAtomProcessor>(atom.get(), engine::portList(1, 0), engine::portList(1));
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " / " + std::to_string(c.b));
        for (engine::Processor* p :
             {static_cast<engine::Processor*>(mono.get()), static_cast<engine::Processor*>(stereo.get()),
              static_cast<engine::Processor*>(scalar.get())}) {
            // Taken from the output buffer, so the sources below always fit the processor of this
            // pass.
            unsigned const channels = audioOf(p)->getChannels();
            bool const isScalar = p == scalar.get();
            // The sources live for one pass of the inner loop, so the processor is connected to
            // the new ones before it runs again. Processing without that would read sources that
            // are gone.
            AudioSource a(BLOCK, channels), b(BLOCK, isScalar ? 1 : channels);
            // Full: a compressed zero dividend gives a compressed zero, whatever the divisor.
            a.setSamples(std::vector<float>(BLOCK * channels, c.a));
            // The divisor is full too, even though it is constant, and has one value per frame in
            // the scalar layout.
            std::vector<float> bs(BLOCK * (isScalar ? 1 : channels), c.b);
            b.setSamples(bs);
            p->connectInport(0, a.port());
            p->connectInport(1, b.port());
            p->process(&context);
            engine::AudioBuffer const* out = audioOf(p);
            ASSERT_FALSE(out->isCompressed());
            for (unsigned i = 0; i < BLOCK * channels; ++i) {
                float const q = out->data()[i];
                // NaN needs its own branch since it compares unequal to everything, and infinity
                // needs one because the tolerance of the last branch would be infinite too. For -3
                // / 0.1 that branch allows about 0.011 around -30.
                if (std::string(c.expected) == "nan")
                    ASSERT_TRUE(std::isnan(q)) << i;
                else if (std::string(c.expected) == "inf")
                    ASSERT_EQ(q, std::numeric_limits<float>::infinity()) << i;
                else
                    ASSERT_NEAR(q, c.a / c.b, std::fabs(c.a / c.b) * 1.5f / 4096.0f) << i;
            }
        }
    }
}

// Each lane is all ones where the relation holds and all zeros where it does not; NaN fails every ordered
// relation, so its negations hold.
TEST_F(MathAtoms, ComparisonsWriteLaneMasksAndNegationsHoldForNaN) {
    float const nan = std::numeric_limits<float>::quiet_NaN();
    // The rows with a NaN tell a negation from the opposite relation: NOT_LESS_THAN holds for NaN
    // against 1, while GREATER_THAN_OR_EQUAL does not. For ordinary numbers the two agree, so
    // replacing one by the other would go unnoticed without these rows.
    struct Case {
        Comparison* comparison;
        float a, b;
        bool holds;
    } const cases[] = {
        {Comparison::EQUAL, 1.0f, 1.0f, true},
        {Comparison::GREATER_THAN, 2.0f, 1.0f, true},
        {Comparison::LESS_THAN, 2.0f, 1.0f, false},
        {Comparison::GREATER_THAN_OR_EQUAL, 1.0f, 1.0f, true},
        {Comparison::LESS_THAN_OR_EQUAL, 2.0f, 1.0f, false},
        {Comparison::NOT_EQUAL, 1.0f, 1.0f, false},
        {Comparison::NOT_GREATER_THAN, 1.0f, 1.0f, true},
        {Comparison::NOT_LESS_THAN, nan, 1.0f, true},
        {Comparison::GREATER_THAN_OR_EQUAL, nan, 1.0f, false},
        {Comparison::NOT_GREATER_THAN_OR_EQUAL, nan, 1.0f, true},
        {Comparison::NOT_LESS_THAN_OR_EQUAL, 0.0f, 1.0f, false},
        {Comparison::EQUAL, nan, nan, false},
        {Comparison::NOT_EQUAL, nan, nan, true},
    };
    auto atom = componenttest::make<CompareAtom>(CompareAtomClass::getInstance());
    for (Case const& c : cases) {
        SCOPED_TRACE(modeltest::text(c.comparison->getName()) + " " + std::to_string(c.a));
        // Comes before the processor is made, which takes its relation from the atom at that
        // moment.
        change([&] { atom->doSetComparison(c.comparison); });
        auto compare = madeFor<CompareProcessor>(atom.get(), engine::portList(1, 1), engine::portList(1));
        EXPECT_EQ(compare->getComparison(), int32_t(c.comparison->getId()));
        AudioSource a(BLOCK, 2), b(BLOCK, 2);
        // The first input is full and the second compressed, so the processor has to spread the
        // pattern over the chunk and write a full output.
        std::vector<float> as(BLOCK * 2, c.a);
        a.setSamples(as);
        b.setConstant(c.b);
        compare->connectInport(0, a.port());
        compare->connectInport(1, b.port());
        compare->process(&context);
        engine::AudioBuffer const* out = audioOf(compare.get());
        EXPECT_EQ(out->state, 2);
        // Compares bits because a lane of ones is a NaN when seen as a float and would fail any
        // comparison with ==.
        for (unsigned i = 0; i < BLOCK * 2; ++i)
            ASSERT_EQ(bitsOf(out->data()[i]), c.holds ? 0xFFFFFFFFu : 0u) << i;
    }
    // Message 0 changes the relation of a running processor.
    change([&] { atom->doSetComparison(Comparison::LESS_THAN); });
    // Made with LESS_THAN, under which 3 against 2 would give zeros. The mask of ones checked
    // below can therefore come only from the message.
    auto compare = madeFor<CompareProcessor>(atom.get(), engine::portList(0, 0), engine::portList(0));
    // The relation travels as its number; 1 is the one under which 3 against 2 holds.
    std::unique_ptr<engine::Arguments> greater(engine::Arguments::createWithInt(1));
    compare->onMessage(CompareProcessor::MESSAGE_SET_COMPARISON, greater.get());
    EXPECT_EQ(compare->getComparison(), 1);
    AudioSource a(BLOCK, 1), b(BLOCK, 1);
    a.setConstant(3.0f);
    b.setConstant(2.0f);
    compare->connectInport(0, a.port());
    compare->connectInport(1, b.port());
    compare->process(&context);
    EXPECT_TRUE(audioOf(compare.get())->isCompressed());
    EXPECT_EQ(bitsOf(audioOf(compare.get())->data()[0]), 0xFFFFFFFFu);

    // A full one-channel second input on a two-channel compare is never read past its end: it counts as
    // silence, while a compressed one stands for its value in every channel.
    auto stereo = madeFor<CompareProcessor>(atom.get(), engine::portList(1, 1), engine::portList(1));
    // The same arguments serve a second processor, so the first onMessage call must have left them
    // intact.
    stereo->onMessage(CompareProcessor::MESSAGE_SET_COMPARISON, greater.get());
    AudioSource left(BLOCK, 2), narrow(BLOCK, 1);
    // 1 is chosen between silence and 5: 1 > 0 holds and 1 > 5 does not. Ones in the output
    // therefore show that the narrow input was taken as 0, and zeros that its value 5 was used.
    left.setSamples(std::vector<float>(BLOCK * 2, 1.0f));
    narrow.setSamples(std::vector<float>(BLOCK, 5.0f));
    stereo->connectInport(0, left.port());
    stereo->connectInport(1, narrow.port());
    stereo->process(&context);
    for (unsigned i = 0; i < BLOCK * 2; ++i)
        ASSERT_EQ(bitsOf(audioOf(stereo.get())->data()[i]), 0xFFFFFFFFu) << i;
    // Same source and same connection, but now compressed. The value 5 counts in both channels, 1
    // > 5 fails, and the mask turns to zeros.
    narrow.setConstant(5.0f);
    stereo->process(&context);
    for (unsigned i = 0; i < BLOCK * 2; ++i)
        ASSERT_EQ(bitsOf(audioOf(stereo.get())->data()[i]), 0u) << i;
}

TEST_F(MathAtoms, OneInputFunctionsAndTheRangeLimiter) {
    // A compressed input is computed on its 8 pattern slots only and stays compressed.
    auto ln = makeConfiguredProcessor<LogarithmProcessor>(engine::portList(0), engine::portList(0));
    AudioSource in(BLOCK, 1);
    // e squared as a constant, so the logarithm should be 2 in each pattern slot.
    in.setConstant(std::exp(2.0f));
    ln->connectInport(0, in.port());
    // Not const, unlike in the other tests, because the test writes marks into the processor's
    // output buffer before running it.
    engine::AudioBuffer* out = audioOf(ln.get());
    // Fills twice the length of the pattern with a value the logarithm of this input cannot give.
    // The marks left in slots 8 to 15 show that the processor computed no more than the pattern.
    for (unsigned i = 0; i < 16; ++i)
        out->data()[i] = -7.0f;
    ln->process(&context);
    EXPECT_TRUE(out->isCompressed());
    // The tolerance is 2 divided by 2 to the 20th, a relative error of about one in a million.
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_NEAR(out->data()[i], 2.0f, 2.0f / 1048576.0f) << i;
    for (unsigned i = 8; i < 16; ++i)
        EXPECT_EQ(out->data()[i], -7.0f) << i << " is beyond the pattern";

    auto abs = makeConfiguredProcessor<AbsProcessor>(engine::portList(1), engine::portList(1));
    AudioSource signed_(BLOCK, 2);
    std::vector<float> values(BLOCK * 2);
    // Negative zeros on the left and growing negative numbers on the right.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = i % 2 == 0 ? -0.0f : -float(i);
    signed_.setSamples(values);
    abs->connectInport(0, signed_.port());
    abs->process(&context);
    EXPECT_EQ(audioOf(abs.get())->state, 2);
    // By bits, since -0.0 == 0.0 is true and a sign left behind would slip through. An absolute
    // value written as "negate if below zero" would fail here, as -0.0 is not below zero.
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(bitsOf(audioOf(abs.get())->data()[i]), bitsOf(std::fabs(values[i]))) << i;
    EXPECT_EQ(bitsOf(audioOf(abs.get())->data()[0]), 0u) << "-0 gives +0";

    auto rcp = makeConfiguredProcessor<ReciprocalProcessor>(engine::portList(0), engine::portList(0));
    // Reuses the mono source with a new constant. The logarithm processor is still connected to it
    // but is not run again.
    in.setConstant(8.0f);
    rcp->connectInport(0, in.port());
    rcp->process(&context);
    EXPECT_TRUE(audioOf(rcp.get())->isCompressed());
    // An estimate like the one in the division, so it gets the same relative tolerance and not an
    // exact comparison.
    EXPECT_NEAR(audioOf(rcp.get())->data()[0], 0.125f, 0.125f * 1.5f / 4096.0f);

    // Crossed bounds give the upper one.
    struct Case {
        float value, lower, upper, expected;
    } const limits[] = {
        {0.5f, 1.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 1.0f, 0.5f}, {-2.0f, -1.0f, 1.0f, -1.0f}, {3.0f, -1.0f, 1.0f, 1.0f}};
    auto limit = makeConfiguredProcessor<LimitRangeProcessor>(engine::portList(0, 0, 0), engine::portList(0));
    AudioSource value(BLOCK, 1), lower(BLOCK, 1), upper(BLOCK, 1);
    // Port order matters: value, lower bound, upper bound.
    limit->connectInport(0, value.port());
    limit->connectInport(1, lower.port());
    limit->connectInport(2, upper.port());
    for (Case const& c : limits) {
        SCOPED_TRACE(c.value);
        value.setConstant(c.value);
        lower.setConstant(c.lower);
        upper.setConstant(c.upper);
        limit->process(&context);
        EXPECT_TRUE(audioOf(limit.get())->isCompressed());
        EXPECT_EQ(audioOf(limit.get())->data()[0], c.expected);
    }
}

TEST_F(MathAtoms, MultiplyAddSumsEveryPairOntoTheAddend) {
    // Input 0 is the addend and the inputs after it are taken in twos. With factors of 2, three
    // inputs give 1 + 4 = 5 and seven give 1 + 12 = 13. Eight also give 13, because the last input
    // has no partner and does not count.
    struct Case {
        unsigned inputs;
        float expected;
    } const cases[] = {{3, 1.0f + 4.0f}, {7, 1.0f + 3 * 4.0f}, {8, 1.0f + 3 * 4.0f}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.inputs);
        // Made with a fixed length and then filled, since the number of ports varies from row to
        // row.
        engine::PortList in(c.inputs);
        for (unsigned i = 0; i < c.inputs; ++i)
            in[i] = 0;
        // The list is moved into the processor and must not be used afterwards, so the check below
        // compares with the number in the row.
        auto madd = makeConfiguredProcessor<MultiplyAddProcessor>(std::move(in), engine::portList(0));
        ASSERT_EQ(madd->numInports(), c.inputs);
        AudioSource one(BLOCK, 1), two(BLOCK, 1);
        one.setConstant(1.0f);
        // The factors are full while the addend is compressed, so the sum has to be written as a
        // full chunk.
        std::vector<float> twos(BLOCK, 2.0f);
        two.setSamples(twos);
        madd->connectInport(0, one.port());
        // One source feeds several inports; reading it leaves its buffer unchanged, so each pair
        // sees the same 2s.
        for (unsigned i = 1; i < c.inputs; ++i)
            madd->connectInport(i, two.port());
        madd->process(&context);
        engine::AudioBuffer const* out = audioOf(madd.get());
        EXPECT_EQ(out->state, 1);
        for (unsigned i = 0; i < BLOCK; ++i)
            ASSERT_EQ(out->data()[i], c.expected) << i;
    }
}

// The 21-bit functions against numpy's double-precision ones over sweeps of their useful ranges.
TEST_F(MathAtoms, TranscendentalFunctionsAgreeWithNumpy) {
    // Holds the input files, the script and numpy's results for the length of the test.
    TemporaryDirectory directory;
    ASSERT_TRUE(directory.valid());
    // 2048 points, that is 32 whole chunks, so the loop below can divide the sweep without a
    // remainder.
    constexpr unsigned COUNT = BLOCK * 32;
    // Describes one function: its name in numpy, the ends of the sweep, the error floor and the
    // processor. Owning the processor makes the struct move-only, so the rows are added one by
    // one; an initializer list would need copies.
    struct Case {
        char const* numpy;
        float from, to;
        // The magnitude below which the error counts as absolute (where a function passes through 0).
        double floor;
        std::unique_ptr<engine::Processor> processor;
    };
    std::vector<Case> cases;
    // A floor of 0 makes the error relative everywhere. That works because the exponential stays
    // above zero, so the division by the expected value is defined.
    cases.push_back({"exp", -20.0f, 20.0f, 0.0,
                     makeConfiguredProcessor<ExponentialProcessor>(engine::portList(0), engine::portList(0))});
    // The logarithm passes through 0 at 1, where a relative error would blow up; expected values
    // smaller than 1 in magnitude are judged by their absolute error. For the sine below, the same
    // floor makes the whole test absolute.
    cases.push_back({"log", 1e-6f, 1e6f, 1.0,
                     makeConfiguredProcessor<LogarithmProcessor>(engine::portList(0), engine::portList(0))});
    cases.push_back(
        {"sin", -50.0f, 50.0f, 1.0, makeConfiguredProcessor<SineProcessor>(engine::portList(0), engine::portList(0))});
    // The hyperbolic tangent passes through 0 as well, but with a floor of 0.001 its error stays
    // relative down to small values.
    cases.push_back({"tanh", -10.0f, 10.0f, 1e-3,
                     makeConfiguredProcessor<TanhProcessor>(engine::portList(0), engine::portList(0))});
    std::string script = "import numpy as n\n";
    std::vector<std::vector<float>> inputs;
    for (Case const& c : cases) {
        std::vector<float> x(COUNT);
        for (unsigned i = 0; i < COUNT; ++i) {
            // Dividing by COUNT - 1 makes the sweep include both ends: t is 0 for the first point
            // and 1 for the last.
            float const t = float(i) / float(COUNT - 1);
            // The logarithm's sweep is geometric, the others' linear.
            x[i] = std::string(c.numpy) == "log" ? c.from * std::pow(c.to / c.from, t) : c.from + (c.to - c.from) * t;
        }
        std::string const name = directory.file(c.numpy);
        // Written as raw 32-bit floats, so numpy computes from exactly the values the processor
        // gets, with no rounding through text.
        writeRaw(name + ".in", x);
        // Widens the values to 64 bits before the function is applied, so numpy works in double
        // precision. The result is written as raw doubles, which readRaw<double> expects below.
        script += "n." + std::string(c.numpy) + "(n.fromfile('" + name +
                  ".in', n.float32).astype(n.float64)).tofile('" + name + ".out')\n";
        // Kept in the order of the cases; the loop below finds the sweep of a function by the same
        // index.
        inputs.push_back(x);
    }
    writeRaw(directory.file("script.py"), std::vector<char>(script.begin(), script.end()));
    // One run of the script handles the four functions. A nonzero exit, for example because numpy
    // is missing, ends the test here, before result files are read that were not written.
    ASSERT_EQ(run(std::string(debianPython()) + " " + directory.file("script.py")), 0);
    for (size_t k = 0; k < cases.size(); ++k) {
        Case const& c = cases[k];
        SCOPED_TRACE(c.numpy);
        std::vector<double> expected = readRaw<double>(directory.file(c.numpy) + ".out");
        // Has to match before the values are indexed; a short file would otherwise be read past
        // its end.
        ASSERT_EQ(expected.size(), COUNT);
        AudioSource in(BLOCK, 1);
        // The source is local to this pass, and the processor is run only while it exists.
        c.processor->connectInport(0, in.port());
        double worst = 0;
        for (unsigned chunk = 0; chunk < COUNT / BLOCK; ++chunk) {
            // Copies out the slice for this chunk: chunk 2 takes the points 128 to 191.
            in.setSamples(
                std::vector<float>(inputs[k].begin() + chunk * BLOCK, inputs[k].begin() + (chunk + 1) * BLOCK));
            c.processor->process(&context);
            engine::AudioBuffer const* out = audioOf(c.processor.get());
            // The input varies, so the output must be full. In a compressed one the values behind
            // the pattern would not be valid to compare.
            ASSERT_FALSE(out->isCompressed());
            for (unsigned i = 0; i < BLOCK; ++i) {
                double const want = expected[chunk * BLOCK + i];
                // Relative to the expected value or to the floor, whichever is larger. For the
                // exponential an expected 100 divides the difference by 100; for the sine an
                // expected 0.25 divides it by 1.
                double const error = std::fabs(double(out->data()[i]) - want) / std::max(c.floor, std::fabs(want));
                worst = std::max(worst, error);
            }
        }
        // 2 to the power -21, about 4.8e-7. The limit is checked once on the worst point of the
        // sweep, so a failure shows the largest error found and not a line for each sample.
        EXPECT_LE(worst, std::ldexp(1.0, -21));
    }
}

// --- Logic ---

TEST_F(MathAtoms, CompressedInputsGiveTheCombinedCompressedPattern) {
    // The two patterns overlap in part, so the results differ: x & y is 0x00F0A500, x | y is
    // 0xFFF0FFA5 and x ^ y is 0xFF005AA5. A mix-up of the operators cannot pass.
    uint32_t const x = 0xF0F0A5A5u, y = 0x0FF0FF00u, mask = 0xFFFF0000u;
    auto andP = makeConfiguredProcessor<AndAtomProcessor>(engine::portList(1, 1), engine::portList(1));
    auto orP = makeConfiguredProcessor<OrAtomProcessor>(engine::portList(1, 1), engine::portList(1));
    auto xorP = makeConfiguredProcessor<XorAtomProcessor>(engine::portList(1, 1), engine::portList(1));
    auto select = makeConfiguredProcessor<SelectAtomProcessor>(engine::portList(1, 1, 1), engine::portList(1));
    AudioSource a(BLOCK, 2), b(BLOCK, 2), m(BLOCK, 2);
    setFrame(a, {fromBits(x), fromBits(y)});
    // The channels of b are those of a swapped, and the mask is inverted on the right, so both
    // lanes have their own inputs.
    setFrame(b, {fromBits(y), fromBits(x)});
    setFrame(m, {fromBits(mask), fromBits(~mask)});
    for (engine::Processor* p :
         {static_cast<engine::Processor*>(andP.get()), static_cast<engine::Processor*>(orP.get()),
          static_cast<engine::Processor*>(xorP.get()), static_cast<engine::Processor*>(select.get())}) {
        p->connectInport(0, a.port());
        p->connectInport(1, b.port());
        // The select processor alone has a third inport, the mask.
        if (p == select.get())
            p->connectInport(2, m.port());
        p->process(&context);
        EXPECT_TRUE(audioOf(p)->isCompressed());
    }
    // A mask bit of 1 takes the bit of the second input and a 0 takes that of the first. On the
    // left the upper half comes from y and the lower from x, which gives 0x0FF0A5A5.
    struct Case {
        engine::Processor* p;
        uint32_t left, right;
    } const cases[] = {
        {andP.get(), x & y, y & x},
        {orP.get(), x | y, y | x},
        {xorP.get(), x ^ y, y ^ x},
        {select.get(), (mask & y) | (x & ~mask), (~mask & x) | (y & mask)},
    };
    for (Case const& c : cases)
        for (unsigned i = 0; i < engine::AudioBuffer::PATTERN_SLOTS; ++i)
            ASSERT_EQ(bitsOf(audioOf(c.p)->data()[i]), i % 2 == 0 ? c.left : c.right) << i;
}

TEST_F(MathAtoms, NotTwiceGivesBackEveryBitAndSelectFollowsItsThirdInput) {
    auto first = makeConfiguredProcessor<NotAtomProcessor>(engine::portList(1), engine::portList(1));
    auto second = makeConfiguredProcessor<NotAtomProcessor>(engine::portList(1), engine::portList(1));
    AudioSource in(BLOCK, 2);
    std::vector<float> values(BLOCK * 2);
    // A fixed seed makes the values the same in each run. The multiplication wraps modulo 2 to the
    // 32nd, which is defined for unsigned numbers.
    uint32_t seed = 12345;
    for (float& v : values) {
        seed = seed * 1664525u + 1013904223u;
        // Uses the raw bits as a float, so the input may contain odd patterns that arithmetic
        // would alter and a bitwise operation must not.
        v = fromBits(seed);
    }
    // Put in by hand so that a NaN is present whatever the sequence yields.
    values[3] = std::numeric_limits<float>::quiet_NaN();
    in.setSamples(values);
    first->connectInport(0, in.port());
    // The second processor reads the first one's output buffer directly, so the first has to run
    // before it.
    second->connectInport(0, first->getOutport(0));
    first->process(&context);
    second->process(&context);
    for (size_t i = 0; i < values.size(); ++i) {
        // Checks the middle result too. Two processors that merely copied their input would pass
        // the check after the second step.
        ASSERT_EQ(bitsOf(audioOf(first.get())->data()[i]), ~bitsOf(values[i])) << i;
        ASSERT_EQ(bitsOf(audioOf(second.get())->data()[i]), bitsOf(values[i])) << i;
    }

    auto select = makeConfiguredProcessor<SelectAtomProcessor>(engine::portList(1, 1, 1), engine::portList(1));
    AudioSource zero(BLOCK, 2), one(BLOCK, 2), condition(BLOCK, 2);
    std::vector<float> ones(BLOCK * 2);
    // Halves added to the index, ordinary numbers that are easy to tell from the pseudo-random
    // patterns of the first input.
    for (size_t i = 0; i < ones.size(); ++i)
        ones[i] = float(i) + 0.5f;
    zero.setSamples(values);
    one.setSamples(ones);
    select->connectInport(0, zero.port());
    select->connectInport(1, one.port());
    select->connectInport(2, condition.port());
    // The condition is a mask and not a number: all bits set picks the second input, all bits
    // clear the first.
    for (bool all : {true, false}) {
        SCOPED_TRACE(all);
        // The condition is compressed while the two data inputs are full, so its pattern has to be
        // applied over the whole chunk.
        condition.setConstant(fromBits(all ? 0xFFFFFFFFu : 0u));
        select->process(&context);
        std::vector<float> const& expected = all ? ones : values;
        // By bits again, since the first input contains a NaN.
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(bitsOf(audioOf(select.get())->data()[i]), bitsOf(expected[i])) << i;
    }
}

// The start state before the chunk is passed on once; later values from before a chunk are dropped.
TEST_F(MathAtoms, IntToBoolWritesNonZeroAsTrueAndTheStartStateOnlyOnce) {
    auto p = makeConfiguredProcessor<IntToBoolAtomProcessor>(engine::portList(13), engine::portList(25));
    EventSource<engine::IntEvent, false> input(13);
    // Run once before anything is connected. This must not use up the first write, or the start
    // state would be lost once a source is there.
    p->process(&context);
    EXPECT_TRUE(boolEvents(p->getOutport(0)).empty()) << "nothing connected";
    EXPECT_TRUE(p->isFirstWrite());
    p->connectInport(0, input.port());
    // One processor goes through the chunks in order, so a row depends on those before it. In the
    // first, the value 5 at time -1 is the start state and comes out as true. In the second, the 7
    // at time -1 is dropped, and -3 shows that negative numbers count as true.
    struct Chunk {
        std::vector<engine::IntEvent> in;
        std::vector<std::pair<engine::time_fx1616, bool>> out; // without the carried record
    } const chunks[] = {
        {{{-1, 5}, {256, 0}}, {{-1, true}, {256, false}}},
        {{{-1, 7}, {512, -3}}, {{512, true}}},
        {{{INT32_MIN, 0}}, {}},
        {{{0, 0}, {10 * 256, 1}}, {{0, false}, {10 * 256, true}}},
    };
    for (size_t k = 0; k < std::size(chunks); ++k) {
        SCOPED_TRACE(k);
        // Starts a new chunk in the source before the events of this row are added.
        input.nextChunk();
        for (engine::IntEvent const& e : chunks[k].in)
            input.add(e);
        p->process(&context);
        std::vector<std::pair<engine::time_fx1616, bool>> events = boolEvents(p->getOutport(0));
        // A record at INT32_MIN is the state carried over from the chunk before and no event of
        // this one. It is taken out before comparing, so the third row can expect nothing.
        if (!events.empty() && events.front().first == INT32_MIN)
            events.erase(events.begin());
        EXPECT_EQ(events, chunks[k].out);
    }
    // Cleared by the first chunk that had a start state to pass on.
    EXPECT_FALSE(p->isFirstWrite());
}

TEST_F(MathAtoms, RangedLogarithmMapsTheDecibelSpanOntoZeroToOne) {
    // The expected value is 1 + 20 * log10(in) / range, held between 0 and 1. An input of 0.1 is
    // -20 dB, so a span of 60 gives 1 - 20 / 60 = 2/3 and a span of 20 gives 0. Amplitude 0 ends
    // at the lower limit and 2 at the upper.
    struct Case {
        double range;
        float in, expected;
    } const cases[] = {
        {60.0, 1.0f, 1.0f},
        {60.0, 0.001f, 0.0f},
        {60.0, 0.0f, 0.0f},
        {60.0, 2.0f, 1.0f},
        {60.0, 0.1f, 2.0f / 3.0f},
        {20.0, 0.1f, 0.0f},
        {20.0, std::sqrt(0.1f), 0.5f},
        // No span: a step at amplitude 1 instead of NaN.
        {0.0, 0.999f, 0.0f},
        {0.0, 1.0f, 1.0f},
        {-6.0, 0.5f, 0.0f},
        {-6.0, 3.0f, 1.0f},
    };
    auto atom = componenttest::make<LinearToRangedLogAtom>(LinearToRangedLogAtomClass::getInstance());
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.range) + " dB at " + std::to_string(c.in));
        // Set before the processor is made: the span is taken over at creation and a later change
        // sends no message.
        change([&] { atom->doSetRangeInDecibels(c.range); });
        // Two inputs with an output each: port 0 is mono and port 1 stereo. One run therefore
        // covers a compressed and a full signal.
        auto p = madeFor<LinearToRangedLogAtomProcessor>(atom.get(), engine::portList(0, 1), engine::portList(0, 1));
        EXPECT_EQ(p->getRange(), float(c.range));
        AudioSource mono(BLOCK, 1), stereo(BLOCK, 2);
        mono.setConstant(c.in);
        // The same value as the constant in the mono source, but written as samples, so both paths
        // must come to the same result.
        std::vector<float> full(BLOCK * 2, c.in);
        stereo.setSamples(full);
        p->connectInport(0, mono.port());
        p->connectInport(1, stereo.port());
        p->process(&context);
        engine::AudioBuffer const* compressed = audioOf(p.get(), 0);
        engine::AudioBuffer const* wide = audioOf(p.get(), 1);
        EXPECT_TRUE(compressed->isCompressed());
        // A tolerance is needed because the logarithm is computed in single precision, and
        // fractions such as 2/3 have no exact form.
        EXPECT_NEAR(compressed->data()[0], c.expected, 1e-5f);
        EXPECT_EQ(wide->state, 2);
        for (unsigned i = 0; i < BLOCK * 2; ++i)
            ASSERT_NEAR(wide->data()[i], c.expected, 1e-5f) << i;
    }
}

TEST_F(MathAtoms, BeatTimeToTimeUsesTheTempoOfTheChunksFirstSample) {
    auto p = makeConfiguredProcessor<BeattimeToTimeAtomProcessor>(engine::portList(0), engine::portList(0));
    AudioSource in(BLOCK, 1);
    in.setConstant(1.0f);
    p->connectInport(0, in.port());
    // The tempo differs between the first sample and the rest, so the result tells which one was
    // used: one beat lasts 0.5 seconds at 120 beats per minute and about 0.667 at 90.
    std::vector<double> tempos(BLOCK, 90.0);
    tempos[0] = 120.0;
    context.setTempoArray(tempos.data());
    p->process(&context);
    // The output stays compressed because one tempo is applied to the whole chunk.
    EXPECT_TRUE(audioOf(p.get())->isCompressed());
    EXPECT_EQ(audioOf(p.get())->data()[0], 0.5f);
    // A context without a tempo array. Dividing by a tempo of zero would give infinity; the
    // processor answers 0 instead.
    engine::Context withoutTempo = makeContext(BLOCK);
    p->process(&withoutTempo);
    EXPECT_EQ(audioOf(p.get())->data()[0], 0.0f) << "no tempo yet: no infinite length";
}

// --- Port reading ---

// Sample s reads the flag history at head - max(0, L + D - 1 - s), wrapped by the ring's length: a table of
// (delay, distance of the one flagged entry from the newest) and the first sample that sees it.
TEST(PortReading, TheFirstFlaggedSampleIsFoundThroughTheDelayedHistory) {
    // The chunk is shorter than the ring, but chunk and delay together can exceed it, which is
    // what the rows with a delay of 2 * L are for.
    constexpr int L = 8;
    constexpr int RING = 20;
    // With no delay, sample s reads distance 7 - s, so a flag at 3 is seen by sample 4, and one at
    // 8 is too old. With a delay of 16, sample 0 asks for distance 23, which wraps to 3 in a ring
    // of 20. With flags at 5 and 2, the earlier sample, 2, is the answer.
    struct Case {
        int delay;
        std::vector<int> flagged; // distances from the newest entry
        int expected;
    } const cases[] = {
        {0, {3}, 4},  {0, {7}, 0},      {0, {8}, -1},    {0, {5, 2}, 2},   {1, {8}, 0},      {1, {1}, 7},
        {1, {0}, -1}, {L - 1, {14}, 0}, {L - 1, {7}, 7}, {L - 1, {6}, -1}, {L, {15}, 0},     {L, {8}, 7},
        {L, {7}, -1}, {2 * L, {3}, 0},  {2 * L, {0}, 3}, {2 * L, {19}, 4}, {2 * L, {16}, 7}, {2 * L, {15}, -1},
    };
    engine::Context context = makeContext(L);
    // Has to be asked before the loop, while the context has no history set.
    EXPECT_EQ(findFlaggedSampleInChunk(&context, 0), -1) << "no history";
    for (Case const& c : cases) {
        SCOPED_TRACE("delay " + std::to_string(c.delay) + " flag at " + std::to_string(c.flagged.front()));
        // Belongs to this pass of the loop. The context gets a pointer to it below, which must not
        // be used after the pass ends.
        engine::TypedDelay<char> flags(RING);
        // Two turns of the ring, so that the newest entry lies in its middle; 1 = playing.
        std::vector<char> history(RING + 7, 1);
        // Turns a distance from the newest entry into an index: distance 3 in a history of 27
        // entries is index 23. The flag is the second bit, set beside the one for playing, so the
        // search has to test the bit and not compare the whole value.
        for (int distance : c.flagged)
            history[history.size() - 1 - size_t(distance)] = 1 | 2;
        // Writes 27 entries into a ring of 20, so the oldest are overwritten and the place of the
        // newest is not the end of the storage.
        flags.writeBlock(history.data(), history.size());
        context.setDelayedBufferPointers(nullptr, nullptr, nullptr, &flags, nullptr);
        EXPECT_EQ(findFlaggedSampleInChunk(&context, c.delay), c.expected);
        // The distance is given without wrapping: for a delay of 16 it is 23, more than the ring's
        // 20. Whoever uses it as a place in the ring has to wrap it.
        EXPECT_EQ(context.getDelayedHistoryDistance(0, c.delay), L + c.delay - 1);
        EXPECT_EQ(context.getDelayedHistoryDistance(L - 1, c.delay), c.delay);
    }
    // Takes the pointer to the last pass's ring out of the context, as that ring no longer exists.
    context.setDelayedBufferPointers(nullptr, nullptr, nullptr, nullptr, nullptr);
}

TEST(PortReading, ValueAndDiscreteInportsReadThroughProxiesAndCarryTheirTimes) {
    // Not used by name below; it is there for as long as the test runs.
    TestEngine engine{BLOCK};
    auto add = makeConfiguredProcessor<AddProcessor>(engine::portList(0, 0), engine::portList(0));
    // An unconnected inport answers null, and so does index 2, which is past the last of the two
    // inports. Callers can ask without checking the count but have to check the result.
    EXPECT_EQ(add->getInputAudioBuffer(0), nullptr);
    EXPECT_EQ(add->getInputAudioBuffer(2), nullptr);
    AudioSource source(BLOCK, 1);
    engine::ProxyAudioOutport proxy(source.port());
    add->connectInport(0, &proxy);
    // The inport is connected to the proxy, yet the buffer is the source's own: the same pointer,
    // reached through the proxy without a copy.
    EXPECT_EQ(add->getInputAudioBuffer(0), source.buffer());

    engine::DiscreteParameterOutport outport(24, 8);
    engine::DiscreteParameterInport inport;
    inport.connect(&outport);
    // The first record has the time INT32_MIN, which marks the value carried over from earlier
    // chunks. The second is a real change to 9.
    engine::IntEvent carried{INT32_MIN, 4}, change{5 * 256, 9};
    outport.getEventBuffer()->appendRecord(&carried);
    // A carried value alone does not count as an event of this block, although the buffer is not
    // empty.
    EXPECT_FALSE(inport.hasEventsInThisBlock());
    outport.getEventBuffer()->appendRecord(&change);
    EXPECT_TRUE(inport.hasEventsInThisBlock());
    EXPECT_EQ(inport.getEventTime(0), INT32_MIN);
    EXPECT_EQ(inport.getEventTime(1), 5 * 256);
    // An index past the last record answers INT32_MAX, which is not earlier than any other time,
    // so a loop looking for the next event needs no separate check of the count.
    EXPECT_EQ(inport.getEventTime(2), INT32_MAX);
    EXPECT_EQ(inport.getLastIntEvent(), 9);
    // Finds the last record at or before the given time: just ahead of the change it is still the
    // carried one, and at the exact time it is the change.
    EXPECT_EQ(inport.getEventIdxAt(5 * 256 - 1), 0);
    EXPECT_EQ(inport.getEventIdxAt(5 * 256), 1);
}

// The boolean atoms' processors, made through the atoms' creators: "a&b" and "a|b" of their two inputs.
TEST_F(MathAtoms, BooleanAndAndOrAtomsCombineTheirInputs) {
    // After the chunk, a is true and b is false. That is the pair of inputs for which "and" and
    // "or" answer differently, so swapped creators would be noticed.
    struct Case {
        ClassDefinition* definition;
        bool expected;
    } const cases[] = {{BoolAndAtomClass::getInstance(), false}, {BoolOrAtomClass::getInstance(), true}};
    for (Case const& c : cases) {
        SCOPED_TRACE(modeltest::text(c.definition->getName()));
        auto atom = modeltest::withDefaults<mvr::core::Atom>(c.definition);
        // Goes through the specification, the way a processor is made from an atom's creator,
        // instead of naming the processor class.
        engine::ProcessorSpecification spec(atom->getProcessorCreator(), engine::portList(25, 25), engine::portList(25),
                                            0);
        // createInstance hands over a bare pointer, and the unique_ptr takes ownership of it.
        std::unique_ptr<engine::Processor> p(spec.createInstance(engine::ProcessorEnvironment()));
        BoolSource a, b;
        p->connectInport(0, a.port());
        p->connectInport(1, b.port());
        // Called by hand after both inputs are connected and before the first chunk.
        p->configureProcessFunc();
        // The first input changes during the chunk, so the processor has to follow the event and
        // not just evaluate the start states, which are both false.
        a.start(false).at(2, true);
        b.start(false);
        p->process(&context);
        // The cast is not checked at run time; it relies on both creators making a kind of
        // BoolExpressionProcessor. The output value is the state left at the end of the chunk.
        EXPECT_EQ(static_cast<engine::BoolExpressionProcessor*>(p.get())->getOutputValue(), c.expected);
    }
}
