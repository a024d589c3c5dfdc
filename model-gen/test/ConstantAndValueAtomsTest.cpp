// The constant, mute, panel value and thin value atom classes and the two shared abstract atoms: their
// member order on the wire, what a change from the application sends to the node, and the constant and mute
// processors run chunk by chunk on the test thread as the audio thread; and enumeration facts beyond the
// position order.
#include "model-gen/mavro_common_atoms/ArpeggiatorMode.h"
#include "model-gen/mavro_common_atoms/BipolarToggleableDecimalValueAtomClass.h"
#include "model-gen/mavro_common_atoms/BooleanPanelValueClass.h"
#include "model-gen/mavro_common_atoms/ButtonBooleanValueAtomClass.h"
#include "model-gen/mavro_common_atoms/ConstantAddAtomClass.h"
#include "model-gen/mavro_common_atoms/ConstantAtomClass.h"
#include "model-gen/mavro_common_atoms/ConstantBooleanValueAtomClass.h"
#include "model-gen/mavro_common_atoms/ConstantIntegerValueAtomClass.h"
#include "model-gen/mavro_common_atoms/ConstantMultiplyAtomClass.h"
#include "model-gen/mavro_common_atoms/ConstantValueAtomClass.h"
#include "model-gen/mavro_common_atoms/IdenticalPortsAtomClass.h"
#include "model-gen/mavro_common_atoms/LfoShape.h"
#include "model-gen/mavro_common_atoms/MuteAtomClass.h"
#include "model-gen/mavro_common_atoms/NameableModulationSourceAtomClass.h"
#include "model-gen/mavro_common_atoms/OutOfBoundsMode.h"
#include "model-gen/mavro_common_atoms/OutOfBoundsModeDefinition.h"
#include "model-gen/mavro_common_atoms/PanelOnlyComponentClass.h"
#include "model-gen/mavro_common_atoms/PanelValueClass.h"
#include "model-gen/mavro_common_atoms/PolyphonyMode.h"
#include "model-gen/mavro_common_atoms/ScalarCapableTwoOpAtomClass.h"
#include "model-gen/mavro_common_atoms/StringPanelValueClass.h"
#include "model-gen/mavro_core/AudioPortClass.h"
#include "model-gen/mavro_core/BooleanValueAtomClass.h"
#include "model-gen/mavro_core/DecimalValueAtomClass.h"
#include "model-gen/mavro_core/DecimalValueTypeClass.h"
#include "model-gen/mavro_core/DeviceColorTintDefinition.h"
#include "model-gen/mavro_core/EngineSharedMemoryHelperClass.h"
#include "model-gen/mavro_core/ModulationSourceAtomClass.h"
#include "model-gen/mavro_core/ValueAtomClass.h"
#include "model-gen/mavro_core/WindowFunctionDefinition.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/MessageRecordingNode.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/EnumDefinition.h"
#include "pindra/core/EnumValueDefinition.h"
#include "pindra/core/NullValueNotAllowedException.h"
#include "pindra/core/ValueOutOfRangeException.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/atoms/IdenticalPortsAtomProcessor.h"
#include "src/main/model-cpp/atoms/audio-utility/MuteAtom.h"
#include "src/main/model-cpp/atoms/audio-utility/MuteAtomProcessor.h"
#include "src/main/model-cpp/atoms/constants/ConstantAddAtom.h"
#include "src/main/model-cpp/atoms/constants/ConstantBooleanValueAtom.h"
#include "src/main/model-cpp/atoms/constants/ConstantIntegerValueAtom.h"
#include "src/main/model-cpp/atoms/constants/ConstantMultiplyAtom.h"
#include "src/main/model-cpp/atoms/constants/ConstantValueAtom.h"
#include "src/main/model-cpp/atoms/constants/ConstantValueProcessors.h"
#include "src/main/model-cpp/atoms/values/BipolarToggleableDecimalValueAtom.h"
#include "src/main/model-cpp/atoms/values/PanelOnlyComponentDummyNode.h"
#include "src/main/model-cpp/component/AbstractAtomNode.h"
#include "src/main/model-cpp/component/AtomProcessor.h"
#include "src/main/model-cpp/port/Port.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace engine::test;
using namespace mvr::common_atoms;
using base::core::SmartPtr;
using pindra::core::ClassDefinition;

// The engine, the context and every audio source in these tests take their length from this one
// constant, and the ramp in the add and multiply test is sized as BLOCK times the channel count.
// Changing it keeps them in step; giving one of them its own number would not.
constexpr unsigned BLOCK = 64;

using modeltest::memberIds;

using componenttest::Recorded;

// Gives the tests two ways to get a node. nodeOf makes a bare node, for tests that only look at
// what the atom stores and sends; withVoices makes one with processors, which the test then runs
// by hand. Either way the test owns the node and hands it back through finish. Every later edit of
// an atom that should reach its node goes through change, which has drained the queue by the time
// it returns, so the effect can be checked on the next line.
class ConstantAtoms : public componenttest::NodeChangeFixture {
protected:
    TestEngine engine{BLOCK};
    // Every process call gets this one context. Only the mute test advances its iteration; the
    // others run their successive chunks on an unchanged context.
    engine::Context context = makeContext(BLOCK);

    // Makes the recording subclass with new, because the class definition's allocate knows nothing
    // of Recorded. That skips the framework's way of making objects, so afterAllocation and the
    // default values have to be supplied here, in that order.
    template <typename A>
    SmartPtr<Recorded<A>> recorded() {
        SmartPtr<Recorded<A>> atom(new Recorded<A>);
        atom->afterAllocation();
        // Without this the properties would hold whatever the constructor left in them. The tests
        // built on it count on table defaults: they set a constant to 0 or a flag to false
        // precisely because that is already its value.
        for (auto* property : atom->getDefinition()->getPropertyDefinitions())
            property->initWithDefaultInitialValue(atom.get());
        return atom;
    }

    // The node is made inside a change, so whatever its creation puts in the queue has been
    // applied before the pointer is returned. The cast is unchecked: pass only atoms whose node
    // derives from AbstractAtomNode.
    std::unique_ptr<mvr::core::AbstractAtomNode> nodeOf(mvr::core::Atom* atom) {
        std::unique_ptr<mvr::core::AbstractAtomNode> node;
        change([&] { node.reset(static_cast<mvr::core::AbstractAtomNode*>(atom->createEngineObjectNodeHierarchy())); });
        return node;
    }

    // A node holding one processor per voice, made from the atom as it is now.
    std::unique_ptr<mvr::core::AbstractAtomNode> withVoices(mvr::core::Atom* atom, unsigned voices) {
        // Unlike in nodeOf, the node is created outside a change here; only the replacement of its
        // processors goes through the queue.
        std::unique_ptr<mvr::core::AbstractAtomNode> node(
            static_cast<mvr::core::AbstractAtomNode*>(atom->createEngineObjectNodeHierarchy()));
        // The array and the specification are raw pointers that travel with the message below.
        // Nothing in this method deletes them, and neither may be reused for a second node.
        auto* array = new mvr::core::AtomProcessorArray;
        engine::ProcessorSpecification* specification = atom->createProcessorSpecification(nullptr);
        // All voices are built from the same specification and differ only in their index. With
        // two voices the calls get (0, 2) and (1, 2), and index 1 is later found as
        // getProcessors()[1]. A processor takes the atom's value at this moment, so a test sets
        // the value it wants before calling withVoices.
        for (unsigned v = 0; v < voices; ++v)
            array->processors.push_back(atom->createProcessor(*specification, v, voices));
        // The message is sent and drained within this call. Only after it does the node list the
        // new processors, which is why the loop that follows asks the node for them and comes
        // second.
        change([&] {
            manager.sendMessageToNode(node.get(), mvr::core::AbstractAtomNode::REPLACE_PROCESSORS_MESSAGE,
                                      engine::Arguments::createWithPointer(specification)->addPointer(array));
        });
        // No audio thread prepares these processors, so each one gets its process function chosen
        // here. Tests that assert hasFunction before their first process call depend on it.
        for (engine::Processor* p : node->getProcessors())
            p->configureProcessFunc();
        return node;
    }

    // The node goes first and the idle tick second, so that anything its destruction leaves for
    // the object-manager thread is dealt with before the test ends. The pointer is taken by
    // reference and is null afterwards.
    void finish(std::unique_ptr<mvr::core::AbstractAtomNode>& node) {
        node.reset();
        idle();
    }
};

} // namespace

// The ids are compared as vectors, so order counts as much as content: two members swapped in a
// table would fail here even though the set of ids is the same.
TEST(ConstantAndValueClasses, MembersComeInWireOrderAfterTheInheritedOnes) {
    modeltest::registeredModel();
    EXPECT_EQ(memberIds(ScalarCapableTwoOpAtomClass::getInstance()),
              (std::vector<int32_t>{14, 228, 229, 6194, 607, 608, 3154}));
    // All rows start with the same six inherited ids. Value, add and multiply then share a
    // seventh, 750, while integer, boolean and mute each end in one of their own: 720, 2738 and
    // 833. The identical ports atom adds nothing and stops at six.
    struct Case {
        ClassDefinition const* definition;
        std::vector<int32_t> ids;
    } const cases[] = {
        {ConstantValueAtomClass::getInstance(), {14, 228, 229, 6194, 607, 608, 750}},
        {ConstantAddAtomClass::getInstance(), {14, 228, 229, 6194, 607, 608, 750}},
        {ConstantMultiplyAtomClass::getInstance(), {14, 228, 229, 6194, 607, 608, 750}},
        {ConstantIntegerValueAtomClass::getInstance(), {14, 228, 229, 6194, 607, 608, 720}},
        {ConstantBooleanValueAtomClass::getInstance(), {14, 228, 229, 6194, 607, 608, 2738}},
        {MuteAtomClass::getInstance(), {14, 228, 229, 6194, 607, 608, 833}},
        {IdenticalPortsAtomClass::getInstance(), {14, 228, 229, 6194, 607, 608}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(modeltest::text(c.definition->getName()));
        EXPECT_EQ(memberIds(c.definition), c.ids);
    }
    // Index 6 is the seventh member, the first one after the six inherited ids. Checking its name
    // ties that slot to the constant itself, which the number 750 alone does not.
    EXPECT_EQ(modeltest::text(ConstantValueAtomClass::getInstance()->getMemberDefinitions()[6]->getName()),
              "constant_value");
}

// The expected ids are read from the parent and not written out. A member added to a parent
// therefore leaves this test passing, while one added to a thin subclass makes it fail.
TEST(ConstantAndValueClasses, ThinSubclassesAnswerExactlyTheirParentsMemberIds) {
    modeltest::registeredModel();
    struct Case {
        ClassDefinition const* definition;
        ClassDefinition const* parent;
    } const cases[] = {
        {BooleanPanelValueClass::getInstance(), PanelValueClass::getInstance()},
        {StringPanelValueClass::getInstance(), PanelValueClass::getInstance()},
        {PanelValueClass::getInstance(), PanelOnlyComponentClass::getInstance()},
        {ButtonBooleanValueAtomClass::getInstance(), mvr::core::BooleanValueAtomClass::getInstance()},
        {NameableModulationSourceAtomClass::getInstance(), mvr::core::ModulationSourceAtomClass::getInstance()},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(modeltest::text(c.definition->getName()));
        EXPECT_EQ(c.definition->getParentClass(), c.parent);
        EXPECT_EQ(memberIds(c.definition), memberIds(c.parent));
    }
    // This class is not quite thin: it adds one member. Appending 6406 to the parent's list also
    // states where that member belongs, after all the inherited ones.
    std::vector<int32_t> bipolar = memberIds(mvr::core::DecimalValueAtomClass::getInstance());
    bipolar.push_back(6406);
    EXPECT_EQ(memberIds(BipolarToggleableDecimalValueAtomClass::getInstance()), bipolar);
}

TEST(ConstantAndValueClasses, DefaultsAndRangesComeFromTheMemberTables) {
    auto value = modeltest::withDefaults<ConstantValueAtom>(ConstantValueAtomClass::getInstance());
    auto integer = modeltest::withDefaults<ConstantIntegerValueAtom>(ConstantIntegerValueAtomClass::getInstance());
    auto boolean = modeltest::withDefaults<ConstantBooleanValueAtom>(ConstantBooleanValueAtomClass::getInstance());
    auto mute = modeltest::withDefaults<MuteAtom>(MuteAtomClass::getInstance());
    // The lines below dereference all four pointers, so the test has to stop here if one of them
    // is null.
    ASSERT_TRUE(value && integer && boolean && mute);
    EXPECT_EQ(value->getConstantValue(), 0.0);
    EXPECT_EQ(integer->getConstantValue(), 0);
    EXPECT_FALSE(boolean->getConstantValue());
    EXPECT_FALSE(mute->getInvert());
    // The range is asked of ConstantAtomClass, the shared parent, and not of
    // ConstantValueAtomClass. The integer atom has a constant_value definition of its own, with a
    // range of its own.
    auto* definition = ConstantAtomClass::getInstance()->getConstantValueAttributeDefinition();
    EXPECT_EQ(definition->getMinValue()->getDoubleValue(), -1000.0);
    EXPECT_EQ(definition->getMaxValue()->getDoubleValue(), 1000.0);
    auto* integerDefinition = ConstantIntegerValueAtomClass::getInstance()->getConstantValueAttributeDefinition();
    // The bounds are handed out as doubles even for an integer attribute. A double holds every
    // int32 exactly, so comparing for equality loses nothing at either end.
    EXPECT_EQ(integerDefinition->getMinValue()->getDoubleValue(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(integerDefinition->getMaxValue()->getDoubleValue(), std::numeric_limits<int32_t>::max());
    // The file round trip further down relies on this flag: it is what keeps "bipolar" out of the
    // bytes written for a file.
    EXPECT_TRUE(BipolarToggleableDecimalValueAtomClass::getInstance()->getBipolarAttributeDefinition()->isTransient());
}

// A read takes the bounds themselves and refuses a number beyond them; the integer takes every int32.
TEST(ConstantAndValueClasses, AReadKeepsTheBoundsAndRefusesWhatLiesBeyond) {
    auto value = modeltest::withDefaults<ConstantValueAtom>(ConstantValueAtomClass::getInstance());
    auto integer = modeltest::withDefaults<ConstantIntegerValueAtom>(ConstantIntegerValueAtomClass::getInstance());
    // 123.25 and 4321 are markers to be found again in the JSON text. Each must be printed exactly
    // as written here and must not occur earlier in the text, because only the first match is
    // replaced. 123.25 has an exact binary form, so it prints without a tail of digits.
    ConstantAtomClass::getInstance()->getConstantValueAttributeDefinition()->initValue(value.get(), 123.25);
    ConstantIntegerValueAtomClass::getInstance()->getConstantValueAttributeDefinition()->initValue(integer.get(), 4321);
    std::string const valueJson = modeltest::jsonOf(value.get());
    std::string const integerJson = modeltest::jsonOf(integer.get());
    // The text is taken by value, so the original JSON stays usable for the next case. A missing
    // marker fails the test and returns the text unchanged; calling replace at npos would throw
    // instead. It uses EXPECT because an ASSERT cannot be used in a lambda that returns a value.
    auto with = [](std::string json, std::string const& from, std::string const& to) {
        size_t at = json.find(from);
        EXPECT_NE(at, std::string::npos) << json;
        return at == std::string::npos ? json : json.replace(at, from.size(), to);
    };
    // The first two cases sit exactly on the bounds, which are inclusive. The third has no decimal
    // point and shows that a whole number is accepted for a decimal attribute: "-1000" reads as
    // -1000.0.
    struct Case {
        char const* number;
        double expected;
    } const accepted[] = {{"-1000.0", -1000.0}, {"1000.0", 1000.0}, {"-1000", -1000.0}};
    for (Case const& c : accepted) {
        SCOPED_TRACE(c.number);
        auto read = modeltest::readJson(ConstantValueAtomClass::getInstance(), with(valueJson, "123.25", c.number));
        ASSERT_NE(dynamic_cast<ConstantValueAtom*>(read.get()), nullptr);
        EXPECT_EQ(dynamic_cast<ConstantValueAtom*>(read.get())->getConstantValue(), c.expected);
    }
    // Each number lies half a unit outside its bound. The read must throw; a reader that clamped
    // 1000.5 to 1000 would fail here.
    for (char const* refused : {"1000.5", "-1000.5"}) {
        SCOPED_TRACE(refused);
        EXPECT_THROW(modeltest::readJson(ConstantValueAtomClass::getInstance(), with(valueJson, "123.25", refused)),
                     pindra::core::ValueOutOfRangeException);
    }
    // The texts put in are "-2147483648" and "2147483647". Both must come back unchanged, so the
    // reader may not narrow or negate them on the way.
    for (int32_t extreme : {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
        auto read = modeltest::readJson(ConstantIntegerValueAtomClass::getInstance(),
                                        with(integerJson, "4321", std::to_string(extreme)));
        ASSERT_NE(dynamic_cast<ConstantIntegerValueAtom*>(read.get()), nullptr);
        EXPECT_EQ(dynamic_cast<ConstantIntegerValueAtom*>(read.get())->getConstantValue(), extreme);
    }
}

// Written for a file (no transient members), the bipolar atom is a decimal value atom's bytes after its class
// id; read back, "bipolar" has its default.
TEST(ConstantAndValueClasses, ABipolarAtomInAFileCarriesOnlyTheDecimalValueAtomsMembers) {
    pindra::core::Model* model = modeltest::registeredModel();
    // Both atoms are made with the same second argument, 5, and later get the same value type. The
    // byte comparison below needs the two to agree in everything but their class.
    auto bipolar = modeltest::withDefaults<BipolarToggleableDecimalValueAtom>(
        BipolarToggleableDecimalValueAtomClass::getInstance(), 5);
    auto decimal =
        modeltest::withDefaults<pindra::core::ModelObject>(mvr::core::DecimalValueAtomClass::getInstance(), 5);
    // Set to true because the default is false. With the default, the check after reading could
    // not tell a member that was left out from one that was written and read back.
    BipolarToggleableDecimalValueAtomClass::getInstance()->getBipolarAttributeDefinition()->initValue(bipolar.get(),
                                                                                                      true);
    // The value type is required: both carry the same one.
    auto type = modeltest::withDefaults<pindra::core::ModelObject>(mvr::core::DecimalValueTypeClass::getInstance(), 6);
    modeltest::setOne(bipolar.get(), "value_type", type.get());
    modeltest::setOne(decimal.get(), "value_type", type.get());
    auto* files = pindra::core::WriteOptions::DEFAULT; // transient members left out
    std::vector<unsigned char> bytes = modeltest::bytesOf(bipolar.get(), files);
    std::vector<unsigned char> plain = modeltest::bytesOf(decimal.get(), files);
    // The iterators below step four bytes into both vectors, so the sizes must be known to allow
    // it. A failure has to end the test here and not merely be reported.
    ASSERT_GE(bytes.size(), 4u);
    ASSERT_EQ(bytes.size(), plain.size());
    // Read with the high byte first, these four bytes are 0x06E3, or 1763. They are the only part
    // in which the two atoms may differ, so they are compared on their own and then skipped.
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 4),
              (std::vector<unsigned char>{0x00, 0x00, 0x06, 0xE3}));
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 4, bytes.end()),
              std::vector<unsigned char>(plain.begin() + 4, plain.end()));
    // The read option has to match the write option. Bytes written without transient members are
    // read with NON_TRANSIENT_PROPERTIES, and further down bytes written with ALL_PROPERTIES are
    // read with ALL_PROPERTIES.
    SmartPtr<pindra::core::ModelObject> read =
        model->readObject(bytes, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
    auto* copy = dynamic_cast<BipolarToggleableDecimalValueAtom*>(read.get());
    ASSERT_NE(copy, nullptr);
    // The atom that was written held true, so false here can only be the default.
    EXPECT_FALSE(copy->getBipolar());

    // On the model connection every member travels.
    auto constant = modeltest::withDefaults<ConstantIntegerValueAtom>(ConstantIntegerValueAtomClass::getInstance(), 9);
    // Any value other than the default 0 would serve: a constant lost on the way would come back
    // as 0 and fail the check.
    ConstantIntegerValueAtomClass::getInstance()->getConstantValueAttributeDefinition()->initValue(constant.get(), -42);
    auto* all = pindra::core::WriteOptions::ALL_PROPERTIES;
    SmartPtr<pindra::core::ModelObject> whole =
        model->readObject(modeltest::bytesOf(constant.get(), all), pindra::core::ReadOptions::ALL_PROPERTIES);
    auto* wholeCopy = dynamic_cast<ConstantIntegerValueAtom*>(whole.get());
    ASSERT_NE(wholeCopy, nullptr);
    EXPECT_EQ(wholeCopy->getConstantValue(), -42);
    // Writing the copy again and comparing the bytes covers every member that is written,
    // including those this test does not check by name.
    EXPECT_EQ(modeltest::bytesOf(whole.get(), all), modeltest::bytesOf(constant.get(), all));

    // The bipolar atom too, with the shared-memory helper that every value atom the application sends carries:
    // on the model connection that transient member is required, so the reader refuses a value atom without it
    // (as it refuses any required relationship written empty).
    auto helper =
        modeltest::withDefaults<pindra::core::ModelObject>(mvr::core::EngineSharedMemoryHelperClass::getInstance(), 7);
    mvr::core::EngineSharedMemoryHelperClass::getInstance()->getSharedMemoryIdAttributeDefinition()->initValue(
        helper.get(), 0x01000040);
    // This has to run while the atom still has no helper. It is the same atom that reads back
    // without trouble once the helper is set, so the exception can be put down to the missing
    // relationship.
    EXPECT_THROW(model->readObject(modeltest::bytesOf(bipolar.get(), all), pindra::core::ReadOptions::ALL_PROPERTIES),
                 pindra::core::NullValueNotAllowedException);
    modeltest::setOne(bipolar.get(), "engine_shared_memory_helper", helper.get());
    // The value and the override flag get recognizable contents to look for in the copy. 0.625 is
    // 5/8, exact in binary, so it can be compared with plain equality after the round trip.
    mvr::core::DecimalValueAtomClass::getInstance()->getValueAttributeDefinition()->initValue(bipolar.get(), 0.625);
    mvr::core::ValueAtomClass::getInstance()->getIsManualOverrideAttributeDefinition()->initValue(bipolar.get(), true);
    std::vector<unsigned char> const bipolarBytes = modeltest::bytesOf(bipolar.get(), all);
    SmartPtr<pindra::core::ModelObject> wholeBipolar =
        model->readObject(bipolarBytes, pindra::core::ReadOptions::ALL_PROPERTIES);
    auto* bipolarCopy = dynamic_cast<BipolarToggleableDecimalValueAtom*>(wholeBipolar.get());
    ASSERT_NE(bipolarCopy, nullptr);
    EXPECT_TRUE(bipolarCopy->getBipolar());
    EXPECT_EQ(bipolarCopy->getValue(), 0.625);
    EXPECT_TRUE(bipolarCopy->getIsManualOverride());
    ASSERT_NE(bipolarCopy->getEngineSharedMemoryHelper(), nullptr);
    EXPECT_EQ(bipolarCopy->getEngineSharedMemoryHelper()->getSharedMemoryId(), 0x01000040);
    ASSERT_NE(bipolarCopy->getValueType(), nullptr);
    EXPECT_EQ(modeltest::bytesOf(wholeBipolar.get(), all), bipolarBytes);
}

TEST(ConstantAndValueClassesDeathTest, AbstractClassesAndNewInstanceAreRefused) {
    // In the fast style the child process is forked at each EXPECT_DEATH and runs only that
    // statement. It therefore finds the registered model and the atoms already made here and does
    // not have to build them again.
    GTEST_FLAG_SET(death_test_style, "fast");
    modeltest::registeredModel();
    ClassDefinition* const abstract[] = {ScalarCapableTwoOpAtomClass::getInstance(),
                                         IdenticalPortsAtomClass::getInstance(), ConstantAtomClass::getInstance(),
                                         PanelOnlyComponentClass::getInstance(), PanelValueClass::getInstance()};
    // allocate is expected to end the process, not to return null or throw, so each class needs a
    // death check of its own. The trace names the class that failed to refuse.
    for (ClassDefinition* definition : abstract) {
        SCOPED_TRACE(modeltest::text(definition->getName()));
        EXPECT_TRUE(definition->isAbstract());
        EXPECT_DEATH(definition->allocate(), "Illegal state: Cannot allocate an instance of a class that is abstract");
    }
    // These two classes are concrete and allocate works for them, as the other tests show; it is
    // newInstance that they refuse. The expected text is a regular expression, hence the escaped
    // dot in the qualified name.
    EXPECT_DEATH(ConstantValueAtomClass::getInstance()->newInstance(),
                 "Illegal state: mavro_common_atoms\\.constant_value_atom does not have a default constructor");
    EXPECT_DEATH(MuteAtomClass::getInstance()->newInstance(),
                 "Illegal state: mavro_common_atoms\\.mute_atom does not have a default constructor");
    auto bipolar = modeltest::withDefaults<BipolarToggleableDecimalValueAtom>(
        BipolarToggleableDecimalValueAtomClass::getInstance());
    // A null listener is enough, because the attribute refuses before a listener matters: the
    // message is about the attribute not being observable.
    EXPECT_DEATH(BipolarToggleableDecimalValueAtomClass::getInstance()->getBipolarAttributeDefinition()->addListener(
                     bipolar.get(), nullptr),
                 "is not observable");
    auto constant = modeltest::withDefaults<ConstantValueAtom>(ConstantValueAtomClass::getInstance());
    EXPECT_DEATH(
        ConstantAtomClass::getInstance()->getConstantValueAttributeDefinition()->addListener(constant.get(), nullptr),
        "is not observable");
}

// Every call of a constant's or the mute atom's hook sends message 0, the same value again too; a NaN for
// the double constant is neither stored nor sent.
TEST_F(ConstantAtoms, EveryHookCallSendsMessageZeroWithItsTypedValue) {
    auto value = recorded<ConstantValueAtom>();
    auto add = recorded<ConstantAddAtom>();
    auto integer = recorded<ConstantIntegerValueAtom>();
    auto boolean = recorded<ConstantBooleanValueAtom>();
    auto mute = recorded<MuteAtom>();
    auto valueNode = nodeOf(value.get());
    auto addNode = nodeOf(add.get());
    auto integerNode = nodeOf(integer.get());
    auto booleanNode = nodeOf(boolean.get());
    auto muteNode = nodeOf(mute.get());
    double const nan = std::nan("");
    // For the value, integer, boolean and mute atoms the first call repeats the default they
    // already hold. Its entry in the log shows that the hooks do not compare with the old value
    // before sending. The NaN comes last on the double constant, so the stored 2.5 also proves
    // that it was not taken over.
    change([&] {
        value->doSetConstantValue(0.0);
        value->doSetConstantValue(2.5);
        value->doSetConstantValue(nan);
        add->doSetConstantValue(-1000.0);
        integer->doSetConstantValue(0);
        integer->doSetConstantValue(std::numeric_limits<int32_t>::min());
        boolean->doSetConstantValue(false);
        boolean->doSetConstantValue(true);
        mute->doSetInvert(false);
        mute->doSetInvert(true);
    });
    // An entry holds the message number, a code for the argument's type and the value. Code 5 goes
    // with the double constants, 1 with the integer and 3 with the booleans. Three calls leave
    // only two entries here, since the NaN adds none.
    EXPECT_EQ(value->sent, (componenttest::Journal{"0 code 5 0.000000", "0 code 5 2.500000"}));
    EXPECT_EQ(value->getConstantValue(), 2.5);
    EXPECT_EQ(add->sent, (componenttest::Journal{"0 code 5 -1000.000000"}));
    EXPECT_EQ(integer->sent, (componenttest::Journal{"0 code 1 0", "0 code 1 -2147483648"}));
    EXPECT_EQ(integer->getConstantValue(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(boolean->sent, (componenttest::Journal{"0 code 3 false", "0 code 3 true"}));
    EXPECT_EQ(mute->sent, (componenttest::Journal{"0 code 3 false", "0 code 3 true"}));
    EXPECT_TRUE(mute->getInvert());
    // The nodes are held by unique_ptr and cannot be copied into a list, so the loop goes over
    // their addresses.
    for (auto* node : {&valueNode, &addNode, &integerNode, &booleanNode, &muteNode})
        finish(*node);
}

TEST_F(ConstantAtoms, ABipolarChangeIsStoredAndSendsNothing) {
    auto bipolar = recorded<BipolarToggleableDecimalValueAtom>();
    auto node = nodeOf(bipolar.get());
    // The first call changes the value and the second repeats it. Neither may leave an entry, in
    // contrast to the constants, where both would.
    change([&] {
        bipolar->doSetBipolar(true);
        bipolar->doSetBipolar(true);
    });
    EXPECT_TRUE(bipolar->getBipolar());
    EXPECT_TRUE(bipolar->sent.empty());
    finish(node);
}

// A value change wakes the constant processor for one chunk, in which it writes a compressed buffer of the
// value; then it has no process function, and its outport keeps the value.
TEST_F(ConstantAtoms, AConstantValueProcessorWritesOnceAndSleepsUntilTheNextMessage) {
    auto atom = componenttest::make<ConstantValueAtom>(ConstantValueAtomClass::getInstance());
    // The value is set before any processor exists, so it cannot arrive by message; withVoices has
    // to pick it up when it creates the voices.
    change([&] { atom->doSetConstantValue(0.75); });
    auto node = withVoices(atom.get(), 2);
    ASSERT_EQ(node->getProcessors().size(), 2u);
    // The test watches the second of the two voices, so the initial value and the later messages
    // must reach more than the first processor.
    auto* voice = static_cast<ConstantValueProcessor*>(node->getProcessors()[1]);
    EXPECT_EQ(voice->getValue(), 0.75f) << "taken when made";
    ASSERT_TRUE(voice->getProcessFunc().hasFunction());
    voice->process(&context);
    // The buffer is fetched once and read again after later chunks. This works because the
    // processor keeps writing into the same outport buffer.
    engine::AudioBuffer* out = audioOf(voice);
    EXPECT_TRUE(out->isCompressed());
    EXPECT_TRUE(out->compressedValueEquals(0.75f));
    EXPECT_TRUE(voice->isDisabled());
    EXPECT_FALSE(voice->getProcessFunc().hasFunction());
    // 0.75 comes first because it is already the current value: a processor that woke only for a
    // different value would fail in the first round. -3 then shows that a new value really
    // replaces the old one on the outport.
    for (float again : {0.75f, -3.0f}) {
        SCOPED_TRACE(again);
        change([&] { atom->doSetConstantValue(again); });
        ASSERT_TRUE(voice->getProcessFunc().hasFunction()) << "every message wakes it, an equal value too";
        voice->process(&context);
        EXPECT_TRUE(out->compressedValueEquals(again));
        EXPECT_FALSE(voice->getProcessFunc().hasFunction());
    }
    finish(node);
}

// A new discrete constant emits {0, value} in its first chunk and stops in the second; a message wakes it
// for two chunks again, the carried value staying on the outport.
TEST_F(ConstantAtoms, DiscreteConstantsEmitTheirValueOnceAndSleepAChunkLater) {
    auto integer = componenttest::make<ConstantIntegerValueAtom>(ConstantIntegerValueAtomClass::getInstance());
    auto boolean = componenttest::make<ConstantBooleanValueAtom>(ConstantBooleanValueAtomClass::getInstance());
    change([&] {
        integer->doSetConstantValue(-7);
        boolean->doSetConstantValue(true);
    });
    auto integerNode = withVoices(integer.get(), 1);
    auto booleanNode = withVoices(boolean.get(), 1);
    auto* ints = static_cast<ConstantIntegerValueAtomProcessor*>(integerNode->getProcessors()[0]);
    auto* bools = static_cast<ConstantBooleanValueAtomProcessor*>(booleanNode->getProcessors()[0]);
    // The discrete constants have a single event outport and no inport at all. Asking for a port
    // beyond the last gives null, which is how the test shows that there are no others.
    EXPECT_EQ(static_cast<engine::EventOutport*>(ints->getOutport(0))->getEventBuffer()->getCapacity(), 32);
    EXPECT_EQ(ints->getOutport(1), nullptr);
    EXPECT_EQ(ints->getInport(0), nullptr);

    // Both processors are run together, so one call is one chunk for each and their expected
    // states can be checked side by side.
    auto chunk = [&] {
        ints->process(&context);
        bools->process(&context);
    };
    chunk();
    std::vector<engine::IntEvent> first = eventsOf<engine::IntEvent>(ints->getOutport(0));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].time, 0);
    EXPECT_EQ(first[0].value, -7);
    EXPECT_EQ(boolEvents(bools->getOutport(0)), (std::vector<std::pair<engine::time_fx1616, bool>>{{0, true}}));
    // One chunk is not enough to put it to sleep, unlike the audio constant above. The function
    // must still be there, because the next chunk turns the event at time 0 into a carried value.
    EXPECT_TRUE(ints->getProcessFunc().hasFunction());
    chunk();
    EXPECT_FALSE(ints->getProcessFunc().hasFunction());
    EXPECT_FALSE(bools->getProcessFunc().hasFunction());
    std::vector<engine::IntEvent> carried = eventsOf<engine::IntEvent>(ints->getOutport(0));
    ASSERT_EQ(carried.size(), 1u);
    // A time of INT32_MIN marks the event as carried over and not new in this chunk. The value is
    // still -7, so a reader of the outport continues to see the constant while the processor
    // sleeps.
    EXPECT_EQ(carried[0].time, INT32_MIN);
    EXPECT_EQ(carried[0].value, -7);

    // The integer is set to the -7 it already has, and the boolean to a different value. Both must
    // wake. As the carried and the new integer are equal, the value could not tell them apart, so
    // the checks below count new events.
    change([&] {
        integer->doSetConstantValue(-7);
        boolean->doSetConstantValue(false);
    });
    ASSERT_TRUE(ints->getProcessFunc().hasFunction());
    ASSERT_TRUE(bools->getProcessFunc().hasFunction());
    chunk();
    std::vector<engine::IntEvent> again = newEventsOf<engine::IntEvent>(ints->getOutport(0));
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].value, -7);
    EXPECT_EQ(newEventsOf<engine::BoolEvent>(bools->getOutport(0)).size(), 1u);
    EXPECT_FALSE(newEventsOf<engine::BoolEvent>(bools->getOutport(0))[0].value);
    chunk();
    EXPECT_FALSE(ints->getProcessFunc().hasFunction());
    EXPECT_FALSE(bools->getProcessFunc().hasFunction());
    finish(integerNode);
    finish(booleanNode);
}

TEST_F(ConstantAtoms, AddAndMultiplyRunEveryChunk) {
    auto add = componenttest::make<ConstantAddAtom>(ConstantAddAtomClass::getInstance());
    auto multiply = componenttest::make<ConstantMultiplyAtom>(ConstantMultiplyAtomClass::getInstance());
    change([&] {
        add->doSetConstantValue(0.5);
        multiply->doSetConstantValue(-2.0);
    });
    auto addNode = withVoices(add.get(), 1);
    auto multiplyNode = withVoices(multiply.get(), 1);
    auto* adder = static_cast<ConstantAddProcessor*>(addNode->getProcessors()[0]);
    auto* multiplier = static_cast<ConstantMultiplyProcessor*>(multiplyNode->getProcessors()[0]);
    // The channel count is taken from the adder's output and used for the one source that feeds
    // both processors, so the ramp has a sample for each position compared later.
    unsigned const channels = audioOf(adder)->getChannels();
    AudioSource input(BLOCK, channels);
    std::vector<float> ramp(BLOCK * channels);
    // The samples are multiples of 0.25, so adding 0.5 or multiplying by -2 is exact in float and
    // plain equality is safe to use. Sample 3, for instance, is 0.75 and must give 1.25 and -1.5.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i) * 0.25f;
    input.setSamples(ramp);
    adder->connectInport(0, input.port());
    multiplier->connectInport(0, input.port());
    // Three chunks in a row, with the process function still present after each: these two depend
    // on their input and may not go to sleep after one write as the plain constant does.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        adder->process(&context);
        multiplier->process(&context);
        ASSERT_TRUE(adder->getProcessFunc().hasFunction());
        ASSERT_TRUE(multiplier->getProcessFunc().hasFunction());
        for (size_t i = 0; i < ramp.size(); ++i) {
            ASSERT_EQ(audioOf(adder)->data()[i], ramp[i] + 0.5f) << i;
            ASSERT_EQ(audioOf(multiplier)->data()[i], ramp[i] * -2.0f) << i;
        }
    }
    // Sample 4 of the ramp is 1.0, so the adder must now give 11.0. The sample lies near the start
    // of the chunk, which a slow glide from 0.5 to 10 would not satisfy.
    change([&] { add->doSetConstantValue(10.0); });
    adder->process(&context);
    EXPECT_EQ(audioOf(adder)->data()[4], ramp[4] + 10.0f);
    finish(addNode);
    finish(multiplyNode);
}

// With "invert" the mute input's true lets the audio through and false fades it out; the flag is taken
// when the processor is made and follows message 0.
TEST_F(ConstantAtoms, AnInvertedMuteAtomPassesAudioOnlyWhileItsMuteInputIsTrue) {
    auto mute = componenttest::make<MuteAtom>(MuteAtomClass::getInstance());
    change([&] { mute->doSetInvert(true); });
    auto node = withVoices(mute.get(), 1);
    auto* processor = static_cast<MuteAtomProcessor*>(node->getProcessors()[0]);
    EXPECT_TRUE(processor->isInverted());
    unsigned const channels = audioOf(processor)->getChannels();
    AudioSource signal(BLOCK, channels);
    signal.setConstant(0.5f);
    BoolSource input;
    processor->connectInport(0, signal.port());
    processor->connectInport(1, input.port());
    // Each level starts after a skipped block, so that the gain jumps to its target.
    auto level = [&](bool value) {
        // This iteration passes without a process call; it is the skipped block that the jump in
        // gain depends on. Without it a level would start from the gain that the previous call
        // left behind.
        context.incrementIteration();
        input.start(value);
        // Only the last of the 100 blocks is measured, because the buffer holds one block at a
        // time. That leaves 99 blocks of 64 frames for any fade to finish before the peak is read.
        for (int b = 0; b < 100; ++b) {
            context.incrementIteration();
            processor->process(&context);
        }
        auto const* out = static_cast<engine::AudioOutport*>(processor->getOutport(0))->getBuffer();
        return out->maxabs(BLOCK);
    };
    // The source is a constant 0.5, so a peak of 0.5 means full gain and 0 means complete silence;
    // a partial fade would match neither.
    EXPECT_EQ(level(true), 0.5f);
    EXPECT_EQ(level(false), 0.0f);
    // The flag changes on the living processor. isInverted already answers false before the next
    // process call, because change has delivered the message. The same false input that gave
    // silence a moment ago must now let the signal through.
    change([&] { mute->doSetInvert(false); });
    EXPECT_FALSE(processor->isInverted());
    EXPECT_EQ(level(false), 0.5f);
    finish(node);
}

TEST_F(ConstantAtoms, TheIdenticalPortsProcessorHasItsSpecificationsPortsAndDoesNothing) {
    // Built straight from port lists, without an atom or a node: two inputs and one output, all of
    // type 0. The counts below must follow these lists.
    auto p = makeConfiguredProcessor<IdenticalPortsAtomProcessor>(engine::portList(0, 0), engine::portList(0));
    EXPECT_EQ(p->numInports(), 2u);
    EXPECT_EQ(p->numOutports(), 1u);
    EXPECT_TRUE(p->getProcessFunc().hasFunction());
    AudioSource a(BLOCK, 1);
    // The inputs carry 1.0 so that silence at the output means something: a processor that copied
    // or mixed its inputs would be heard.
    a.setConstant(1.0f);
    p->connectInport(0, a.port());
    p->connectInport(1, a.port());
    p->process(&context);
    EXPECT_TRUE(audioOf(p.get())->isSilent());
}

namespace {

// The persistent names of an enumeration's values in position order, "name id" each.
std::vector<std::string> valuesOf(pindra::core::EnumDefinition const* definition) {
    std::vector<std::string> values;
    // Name and id are joined into one string, such as "wrap 1", so a single comparison checks the
    // names, the ids and their order together.
    for (auto const& value : definition->getValueDefinitions())
        values.push_back(modeltest::text(value->getName()) + " " + std::to_string(value->getId()));
    return values;
}

} // namespace

TEST(AtomEnumerations, ValuesLookupsAndIdentityBeyondThePositionOrder) {
    modeltest::registeredModel();
    auto* bounds = OutOfBoundsModeDefinition::getInstance();
    EXPECT_EQ(valuesOf(bounds), (std::vector<std::string>{"clip 0", "wrap 1", "zero 2"}));
    EXPECT_EQ(bounds->getValueDefinitionWithId(0)->getEnumValue(), OutOfBoundsMode::CLIP);
    // The ids in use are 0 to 2, so 3 is the first one past the end. An unknown id gives null, not
    // an exception or a fallback value, and callers have to check for it.
    EXPECT_EQ(bounds->getValueDefinitionWithId(3), nullptr);

    // A value's number within its enumeration and the id of the enumeration itself are separate
    // things: 6 is the value and 978 belongs to lfo_shape.
    EXPECT_EQ(LfoShape::SAMPLE_AND_SLIDE_CUBIC_VALUE.get(), 6);
    EXPECT_EQ(LfoShape::SAMPLE_AND_SLIDE_CUBIC_VALUE.getEnumId(), 978);
    EXPECT_EQ(modeltest::text(LfoShape::SAMPLE_AND_SLIDE_CUBIC_VALUE.getEnumName()), "mavro_common_atoms.lfo_shape");

    // Both enumerations have a value called POLY with the same id and the same name, yet they are
    // two objects. Values must therefore be compared by pointer, as neither id nor name says which
    // enumeration one belongs to.
    pindra::core::EnumValue const* polyphony = PolyphonyMode::POLY;
    pindra::core::EnumValue const* arpeggiator = ArpeggiatorMode::POLY;
    EXPECT_NE(polyphony, arpeggiator);
    EXPECT_EQ(polyphony->getId(), arpeggiator->getId());
    EXPECT_EQ(modeltest::text(polyphony->getName()), modeltest::text(arpeggiator->getName()));

    EXPECT_EQ(mvr::core::WindowFunctionDefinition::getInstance()->getValueDefinitionWithId(1), nullptr);
    std::vector<std::string> tints = valuesOf(mvr::core::DeviceColorTintDefinition::getInstance());
    // back() on an empty vector is undefined, so the test must stop here if the list has no
    // entries.
    ASSERT_FALSE(tints.empty());
    EXPECT_EQ(tints.back(), "custom 1");
}

// The panel values inherit the panel-only component's node: one input of type 30 per in port, no outputs.
TEST_F(ConstantAtoms, APanelValueWithThreeInPortsReportsThreeInputsAndNoOutputs) {
    ClassDefinition* const classes[] = {BooleanPanelValueClass::getInstance(), StringPanelValueClass::getInstance()};
    for (ClassDefinition* definition : classes) {
        SCOPED_TRACE(modeltest::text(definition->getName()));
        // make casts to Component and gives null if the class is not one, which the next line
        // checks before the ports are added.
        auto value = componenttest::make<mvr::core::Component>(definition);
        ASSERT_NE(value, nullptr);
        // The list holds a reference to each port in the test, so the ports stay alive while the
        // component and its node are in use.
        std::vector<SmartPtr<pindra::core::ModelObject>> ports;
        for (int i = 0; i < 3; ++i) {
            ports.push_back(componenttest::make<pindra::core::ModelObject>(mvr::core::AudioPortClass::getInstance()));
            // The current count serves as the index, so each port is appended: the three calls use
            // 0, 1 and 2.
            value->doAddInPort(dynamic_cast<mvr::core::Port*>(ports.back().get()), value->getInPortCount());
        }
        std::unique_ptr<mvr::core::EngineObjectNode> node;
        change([&] { node.reset(value->createEngineObjectNodeHierarchy()); });
        // The cast is checked here because the kind of node is itself part of what is tested: each
        // panel value class must produce the inherited dummy node.
        auto* dummy = dynamic_cast<PanelOnlyComponentDummyNode*>(node.get());
        ASSERT_NE(dummy, nullptr);
        EXPECT_EQ(dummy->getNumInPorts(), 3u);
        for (unsigned i = 0; i < 3; ++i)
            EXPECT_EQ(dummy->getInPortType(i), 30u) << i;
        EXPECT_EQ(dummy->getNumOutPorts(), 0u);
        // The same two steps as finish, written out because this pointer is to the more general
        // EngineObjectNode, which finish does not accept. They run inside the loop, so each class
        // starts with the previous node gone.
        node.reset();
        idle();
    }
}
