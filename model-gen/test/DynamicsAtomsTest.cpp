// The dynamics atoms: the transfer-function family's defaults, what a file and the model connection carry
// of it and in which order, the inherited member ids, changes that only store, the abstract classes; the
// family's node with its analysis helper's node inside; and the processors' ports and functions.
#include "model-gen/mavro_common_atoms/DynamicsGainComputerAtomClass.h"
#include "model-gen/mavro_common_atoms/FeedbackCompressorAtomClass.h"
#include "model-gen/mavro_common_atoms/GainComputerAtomClass.h"
#include "model-gen/mavro_common_atoms/GainDetectorAtomClass.h"
#include "model-gen/mavro_common_atoms/GateGainComputerAtomClass.h"
#include "model-gen/mavro_common_atoms/LimiterGainComputerAtomClass.h"
#include "model-gen/mavro_common_atoms/TransferFunctionAtomClass.h"
#include "model-gen/mavro_core/AtomClass.h"
#include "model-gen/mavro_core/EngineSharedMemoryHelperClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/DocumentRootNodeTestSupport.h"
#include "model-gen/test/MessageRecordingNode.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/DoubleAttributeDefinition.h"
#include "pindra/core/Int32AttributeDefinition.h"
#include "pindra/core/OneToOneRelationshipDefinition.h"
#include "pindra/json_io/JSONSerializationFormat.h"
#include "src/main/cpp/core/PortList.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/model-cpp/analysis/EngineAnalysisHelperNode.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelperNode.h"
#include "src/main/model-cpp/atoms/dynamics/DynamicsAtomProcessors.h"
#include "src/main/model-cpp/atoms/dynamics/DynamicsGainComputerAtom.h"
#include "src/main/model-cpp/atoms/dynamics/FeedbackCompressorAtom.h"
#include "src/main/model-cpp/atoms/dynamics/GainDetectorAtom.h"
#include "src/main/model-cpp/atoms/dynamics/GateGainComputerAtom.h"
#include "src/main/model-cpp/atoms/dynamics/LimiterGainComputerAtom.h"
#include "src/main/model-cpp/atoms/dynamics/TransferFunctionAtomAtomNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using base::core::SmartPtr;
using mvr::common_atoms::DynamicsGainComputerAtom;
using mvr::common_atoms::DynamicsGainComputerAtomClass;
using mvr::common_atoms::GateGainComputerAtom;
using mvr::common_atoms::GateGainComputerAtomClass;
using mvr::common_atoms::TransferFunctionAtomAtomNode;
using mvr::common_atoms::TransferFunctionAtomBase;
using mvr::common_atoms::TransferFunctionAtomClass;
using pindra::core::ClassDefinition;

// Written as "id name", the form modeltest::memberList gives, whereas the JSON names below put the
// id behind the name. The order counts, since whole vectors are compared: this list opens the
// family's member list and is the complete list of the three single atoms.
std::vector<std::string> const INHERITED = {"14 managed_object_ID", "228 in_ports",      "229 out_ports",
                                            "6194 settings",        "607 channel_count", "608 oversampling"};

// The options decide which members are written, so one object gives a short text with DEFAULT and
// a longer one with ALL_PROPERTIES. The bytes are taken over unchanged, which lets a test compare
// the text down to tabs and line ends.
std::string jsonOf(pindra::core::ModelObject const* object, pindra::core::WriteOptions* options) {
    std::vector<unsigned char> bytes;
    object->asByteArray(bytes, pindra::json_io::JSONSerializationFormat::getUTF8Format(), options);
    return std::string(bytes.begin(), bytes.end());
}

// The members the object's JSON carries at its own level, as "name(id)", in the order written.
std::vector<std::string> writtenMembers(pindra::core::ModelObject const* object, pindra::core::WriteOptions* options) {
    // The text is read by its layout and not parsed: a line counts when it starts with exactly two
    // tabs and a quote. The class and object_id lines have one tab and no quote there, and members
    // of a nested object are indented further, so neither gets in. A change of the writer's
    // indentation would leave this list empty.
    std::istringstream lines(jsonOf(object, options));
    std::vector<std::string> names;
    // rfind with position 0 can match only at the start of the line, which makes it a prefix test.
    // For the line of settings the name begins at index 3 and the closing quote is at 17, so 14
    // characters are taken: "settings(6194)".
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("\t\t\"", 0) == 0)
            names.push_back(line.substr(3, line.find('"', 3) - 3));
    return names;
}

// Each call makes a fresh helper. The tests that loop over classes need that, because a helper
// knows its node and would carry this link from one atom to the next.
SmartPtr<mvr::core::EngineSharedMemoryHelper> newHelper() {
    return modeltest::withDefaults<mvr::core::EngineSharedMemoryHelper>(
        mvr::core::EngineSharedMemoryHelperClass::getInstance(), 900);
}

// Both ends of the engine level start at 0.0, unlike the display ranges, which run from -1.0 to
// 1.0. All are compared exactly, as the defaults are stored without any arithmetic.
TEST(DynamicsAtomModel, ANewGateGainComputerHoldsTheDefaults) {
    auto gate = modeltest::withDefaults<GateGainComputerAtom>(GateGainComputerAtomClass::getInstance());
    ASSERT_NE(gate.get(), nullptr);
    EXPECT_EQ(gate->getDisplayInputMin(), -1.0);
    EXPECT_EQ(gate->getDisplayInputMax(), 1.0);
    EXPECT_EQ(gate->getDisplayOutputMin(), -1.0);
    EXPECT_EQ(gate->getDisplayOutputMax(), 1.0);
    EXPECT_EQ(gate->getEngineLevelMin(), 0.0);
    EXPECT_EQ(gate->getEngineLevelMax(), 0.0);
    EXPECT_EQ(gate->getAbsoluteDelayRelativeToInput(), 0);
    // The relationship is required and yet has no default, so initialising with defaults leaves it
    // null. A new atom is therefore incomplete until somebody sets a helper, and code that reads
    // it right after creation has to expect null.
    EXPECT_EQ(gate->getEngineAnalysisHelper(), nullptr);
    auto* helper = TransferFunctionAtomClass::getInstance()->getEngineAnalysisHelperRelationshipDefinition();
    EXPECT_TRUE(helper->isRequired());
    EXPECT_FALSE(helper->hasADefaultValue());
    EXPECT_EQ(helper->getToClass(), mvr::core::EngineSharedMemoryHelperClass::getInstance());
}

// A file leaves the transient members out; the model connection carries them, the helper first.
TEST(DynamicsAtomModel, AFileCarriesTheFourDisplayValuesAndTheConnectionEveryMember) {
    // The helper is set before anything is written. Its absence from the file's text then comes
    // from the write options, and not from there being nothing to write.
    auto atom = modeltest::withDefaults<DynamicsGainComputerAtom>(DynamicsGainComputerAtomClass::getInstance(), 5);
    auto helper = newHelper();
    modeltest::setOne(atom.get(), "engine_analysis_helper", helper.get());
    // The whole text is compared, so the order of the members, the indentation and the number
    // format are fixed as well: doubles keep their decimal point (-1.0), integers have none, and a
    // null relationship such as settings is still written. The three inherited members with the
    // ids 14, 228 and 229 are missing here too.
    EXPECT_EQ(jsonOf(atom.get(), pindra::core::WriteOptions::DEFAULT),
              "{\n"
              "\tclass : \"mavro_common_atoms.dynamics_gain_computer_atom(335)\",\n"
              "\tobject_id : 1,\n"
              "\tdata :\n"
              "\t{\n"
              "\t\t\"settings(6194)\" : null,\n"
              "\t\t\"channel_count(607)\" : 0,\n"
              "\t\t\"oversampling(608)\" : 0,\n"
              "\t\t\"display_input_min(734)\" : -1.0,\n"
              "\t\t\"display_input_max(735)\" : 1.0,\n"
              "\t\t\"display_output_min(736)\" : -1.0,\n"
              "\t\t\"display_output_max(737)\" : 1.0\n"
              "\t}\n"
              "}");
    // The order is that of declaration, not of the ids: the six inherited members, then 4444 and
    // 4445 in front of 734. It is the same order as the family's member list further down, so a
    // member moved in the class has to move in both. Only the atom's own level is listed, which
    // keeps what the helper carries out of the comparison.
    EXPECT_EQ(writtenMembers(atom.get(), pindra::core::WriteOptions::ALL_PROPERTIES),
              (std::vector<std::string>{"managed_object_ID(14)", "in_ports(228)", "out_ports(229)", "settings(6194)",
                                        "channel_count(607)", "oversampling(608)", "engine_analysis_helper(4444)",
                                        "absolute_delay_relative_to_input(4445)", "display_input_min(734)",
                                        "display_input_max(735)", "display_output_min(736)", "display_output_max(737)",
                                        "engine_level_min(2004)", "engine_level_max(2005)"}));
}

// A clone copies what a file carries and starts the transient members from their defaults.
TEST(DynamicsAtomModel, ACloneKeepsTheDisplayRangeAndStartsTheTransientMembersAfresh) {
    // Every value set here differs from its default, so that a copied member and a freshly started
    // one can be told apart: -60.0 against -1.0, 6.0 against 1.0, -3.0 against 0.0 and 64 against
    // 0. The display input maximum stays untouched and shows that an unchanged member arrives as
    // 1.0.
    auto* definition = DynamicsGainComputerAtomClass::getInstance();
    auto atom = modeltest::withDefaults<DynamicsGainComputerAtom>(definition, 5);
    auto helper = newHelper();
    modeltest::setOne(atom.get(), "engine_analysis_helper", helper.get());
    definition->getDisplayInputMinAttributeDefinition()->initValue(atom.get(), -60.0);
    definition->getDisplayOutputMaxAttributeDefinition()->initValue(atom.get(), 6.0);
    definition->getEngineLevelMinAttributeDefinition()->initValue(atom.get(), -3.0);
    definition->getAbsoluteDelayRelativeToInputAttributeDefinition()->initValue(atom.get(), 64);
    SmartPtr<pindra::core::ModelObject> copy = atom->clone();
    // clone() returns the general ModelObject. The cast proves that the copy has the class of its
    // source, and the null check has to come before the getters are used.
    auto* cloned = dynamic_cast<DynamicsGainComputerAtom*>(copy.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->getDisplayInputMin(), -60.0);
    EXPECT_EQ(cloned->getDisplayInputMax(), 1.0);
    EXPECT_EQ(cloned->getDisplayOutputMax(), 6.0);
    EXPECT_EQ(cloned->getEngineLevelMin(), 0.0);
    EXPECT_EQ(cloned->getAbsoluteDelayRelativeToInput(), 0);
    EXPECT_EQ(cloned->getEngineAnalysisHelper(), nullptr);
    // The source still has its helper afterwards: cloning neither moves the helper to the copy nor
    // lets the two atoms share it.
    EXPECT_EQ(atom->getEngineAnalysisHelper(), helper.get());
}

// The gate and dynamics computers answer the family's ids with the family's members, reaching the same
// fields; the three single atoms have the members of every atom only.
TEST(DynamicsAtomModel, TheFamilysMembersAndIdsAreInheritedUnchanged) {
    modeltest::registeredModel();
    std::vector<std::string> family = INHERITED;
    // The family's own members follow the six inherited ones. Appending them to a copy leaves
    // INHERITED as it is for the three single atoms below.
    for (char const* own : {"4444 engine_analysis_helper", "4445 absolute_delay_relative_to_input",
                            "734 display_input_min", "735 display_input_max", "736 display_output_min",
                            "737 display_output_max", "2004 engine_level_min", "2005 engine_level_max"})
        family.push_back(own);
    // The two abstract classes stand beside the two concrete ones, as asking for the members needs
    // no instance. Because the complete lists are compared, a subclass that adds, drops or
    // reorders a member fails here.
    ClassDefinition* const members[] = {
        TransferFunctionAtomClass::getInstance(), mvr::common_atoms::GainComputerAtomClass::getInstance(),
        GateGainComputerAtomClass::getInstance(), DynamicsGainComputerAtomClass::getInstance()};
    for (ClassDefinition* definition : members) {
        SCOPED_TRACE(modeltest::text(definition->getName()));
        EXPECT_EQ(modeltest::memberList(definition), family);
    }
    ClassDefinition* const plain[] = {mvr::common_atoms::FeedbackCompressorAtomClass::getInstance(),
                                      mvr::common_atoms::LimiterGainComputerAtomClass::getInstance(),
                                      mvr::common_atoms::GainDetectorAtomClass::getInstance()};
    for (ClassDefinition* definition : plain) {
        SCOPED_TRACE(modeltest::text(definition->getName()));
        EXPECT_EQ(modeltest::memberList(definition), INHERITED);
        // The single atoms derive directly from the atom class. Without this check, a class put in
        // between that adds no members would go unnoticed.
        EXPECT_EQ(definition->getParentClass(), mvr::core::AtomClass::getInstance());
    }

    // Pairs a member's id with the getter that must see the value written through that id. The
    // getters are pointers to members of the family's base class, so the same table serves both
    // subclasses.
    struct Case {
        int32_t id;
        double (TransferFunctionAtomBase::*get)() const;
        bool transient;
    } const doubles[] = {{734, &TransferFunctionAtomBase::getDisplayInputMin, false},
                         {735, &TransferFunctionAtomBase::getDisplayInputMax, false},
                         {736, &TransferFunctionAtomBase::getDisplayOutputMin, false},
                         {737, &TransferFunctionAtomBase::getDisplayOutputMax, false},
                         {2004, &TransferFunctionAtomBase::getEngineLevelMin, true},
                         {2005, &TransferFunctionAtomBase::getEngineLevelMax, true}};
    ClassDefinition* const subclasses[] = {GateGainComputerAtomClass::getInstance(),
                                           DynamicsGainComputerAtomClass::getInstance()};
    for (ClassDefinition* definition : subclasses) {
        SCOPED_TRACE(modeltest::text(definition->getName()));
        // The atom is held as the family's base class although the definition is that of a
        // subclass; the table's getters can then be called on either.
        auto atom = modeltest::withDefaults<TransferFunctionAtomBase>(definition);
        ASSERT_NE(atom.get(), nullptr);
        for (Case const& c : doubles) {
            SCOPED_TRACE(c.id);
            auto* member =
                dynamic_cast<pindra::core::DoubleAttributeDefinition*>(definition->getPropertyDefinition(c.id));
            ASSERT_NE(member, nullptr);
            EXPECT_EQ(member->getDeclaringClass(), TransferFunctionAtomClass::getInstance());
            EXPECT_EQ(member->isTransient(), c.transient);
            // The value depends on the id, for example 734.5 for 734 and 2005.5 for 2005, so an id
            // that reaches the wrong field leaves its getter with something else. Halves of this
            // size are exact in a double, which allows the comparison without a tolerance.
            member->initValue(atom.get(), 0.5 + c.id);
            EXPECT_EQ((atom.get()->*c.get)(), 0.5 + c.id);
        }
        auto* delay = dynamic_cast<pindra::core::Int32AttributeDefinition*>(definition->getPropertyDefinition(4445));
        ASSERT_NE(delay, nullptr);
        EXPECT_TRUE(delay->isTransient());
        // A negative delay is stored as it is, neither refused nor raised to 0.
        delay->initValue(atom.get(), -7);
        EXPECT_EQ(atom->getAbsoluteDelayRelativeToInput(), -7);
        auto* helper =
            dynamic_cast<pindra::core::OneToOneRelationshipDefinition*>(definition->getPropertyDefinition(4444));
        ASSERT_NE(helper, nullptr);
        EXPECT_TRUE(helper->isTransient());
        EXPECT_EQ(helper->getOwnership(), pindra::core::Ownership::STRONG);
        EXPECT_EQ(modeltest::text(helper->getRole()), "engine_analysis_helper");
        // The atom owns its helper strongly, while the local pointer keeps the helper alive for
        // the comparison whatever the atom does with it.
        auto made = newHelper();
        helper->initValue(atom.get(), made.get());
        EXPECT_EQ(atom->getEngineAnalysisHelper(), made.get());
    }
}

using RecordedDynamics = componenttest::Recorded<DynamicsGainComputerAtom>;

// Adds an engine to the fixture that applies model changes. Tests make every change to the model
// inside change(), and call idle() once a node is gone.
class DynamicsAtomNodes : public componenttest::NodeChangeFixture {
protected:
    void SetUp() override {
        NodeChangeFixture::SetUp();
        engine = std::make_unique<rootnodetest::TestEngine>(nullptr, 128);
    }
    // The order reverses SetUp: idle() lets outstanding work finish while the engine still exists,
    // then the engine goes, and the base fixture is taken down last.
    void TearDown() override {
        idle();
        engine.reset();
        NodeChangeFixture::TearDown();
    }

    std::unique_ptr<rootnodetest::TestEngine> engine;
};

// Every attribute of the family only stores, whatever it is set to; the integer takes the whole int32
// range; a NaN leaves a double as it was.
TEST_F(DynamicsAtomNodes, ChangesAreStoredAndNothingReachesTheNode) {
    // The recording atom keeps what it sends to its node in the journal sent. It is not made by
    // withDefaults, so the loop gives every property, inherited ones included, its initial value
    // by hand.
    SmartPtr<RecordedDynamics> atom = componenttest::makeJournaling<RecordedDynamics>();
    for (auto* property : DynamicsGainComputerAtomClass::getInstance()->getPropertyDefinitions())
        property->initWithDefaultInitialValue(atom.get());
    std::unique_ptr<mvr::core::EngineObjectNode> node;
    // The node has to exist before the values change. An empty journal would prove nothing for an
    // atom that has no node to send to.
    change([&] { node.reset(atom->createEngineObjectNodeHierarchy()); });
    ASSERT_NE(node, nullptr);
    // The last two calls are the special ones. The NaN comes after -60.0 was stored, so reading
    // -60.0 later shows that it was ignored, and the second 0.0 repeats a value already set. Both
    // belong to the same change as the ordinary values.
    change([&] {
        atom->doSetDisplayInputMin(-60.0);
        atom->doSetDisplayInputMax(6.0);
        atom->doSetDisplayOutputMin(-48.0);
        atom->doSetDisplayOutputMax(0.0);
        atom->doSetEngineLevelMin(-12.5);
        atom->doSetEngineLevelMax(-3.25);
        atom->doSetAbsoluteDelayRelativeToInput(INT32_MIN);
        atom->doSetDisplayInputMin(std::nan(""));
        atom->doSetDisplayOutputMax(0.0);
    });
    EXPECT_EQ(atom->sent, componenttest::Journal{});
    EXPECT_EQ(atom->getDisplayInputMin(), -60.0);
    EXPECT_EQ(atom->getDisplayInputMax(), 6.0);
    EXPECT_EQ(atom->getDisplayOutputMin(), -48.0);
    EXPECT_EQ(atom->getDisplayOutputMax(), 0.0);
    EXPECT_EQ(atom->getEngineLevelMin(), -12.5);
    EXPECT_EQ(atom->getEngineLevelMax(), -3.25);
    EXPECT_EQ(atom->getAbsoluteDelayRelativeToInput(), INT32_MIN);
    // The other end of the range needs a change of its own, since a second value in the first
    // change would have hidden whether INT32_MIN was stored.
    change([&] { atom->doSetAbsoluteDelayRelativeToInput(INT32_MAX); });
    EXPECT_EQ(atom->getAbsoluteDelayRelativeToInput(), INT32_MAX);
    EXPECT_EQ(atom->sent, componenttest::Journal{});
    // The node goes while its atom is still alive, and idle() follows so that whatever its removal
    // left behind is done before the atom is destroyed.
    node.reset();
    idle();
}

TEST(DynamicsAtomModelDeathTest, TheTwoAbstractClassesAreRefused) {
    // In the fast style the child process is forked and runs only the death statement, without
    // starting the test program again from the beginning.
    GTEST_FLAG_SET(death_test_style, "fast");
    modeltest::registeredModel();
    // The casts to the common base give the braces one element type; two pointers of different
    // classes would not form a list that the loop can take.
    for (ClassDefinition* definition :
         {static_cast<ClassDefinition*>(TransferFunctionAtomClass::getInstance()),
          static_cast<ClassDefinition*>(mvr::common_atoms::GainComputerAtomClass::getInstance())}) {
        SCOPED_TRACE(modeltest::text(definition->getName()));
        EXPECT_TRUE(definition->isAbstract());
        // The call has to end the process with this message on the error stream. It happens in a
        // child process, so the loop goes on to the second class.
        EXPECT_DEATH(definition->allocate(), "Illegal state: Cannot allocate an instance of a class that is abstract");
    }
}

// --- the node and the processors ---

// The gate and dynamics computers make the family's node, which builds its helper's node in place (the
// helper's own node from then on, until the family's node goes) and hears the application's switch of the
// readout through it.
TEST_F(DynamicsAtomNodes, TheFamilysNodeOwnsItsHelpersNode) {
    // Both classes run through the same steps with an atom, a helper and a node of their own. In
    // each round the node is gone before the atom and the helper are.
    for (ClassDefinition* definition : {static_cast<ClassDefinition*>(GateGainComputerAtomClass::getInstance()),
                                        static_cast<ClassDefinition*>(DynamicsGainComputerAtomClass::getInstance())}) {
        SCOPED_TRACE(modeltest::text(definition->getName()));
        auto atom = modeltest::withDefaults<TransferFunctionAtomBase>(definition);
        auto helper = newHelper();
        modeltest::setOne(atom.get(), "engine_analysis_helper", helper.get());
        std::unique_ptr<mvr::core::EngineObjectNode> built;
        change([&] { built.reset(atom->createEngineObjectNodeHierarchy()); });
        auto* node = dynamic_cast<TransferFunctionAtomAtomNode*>(built.get());
        ASSERT_NE(node, nullptr);
        // The node must lie on a 64-byte boundary, which means that the low six bits of its
        // address are zero.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(node) % 64, 0u);
        mvr::core::EngineSharedMemoryHelperNode* helperNode = node->getAnalysisHelperNode();
        ASSERT_NE(helperNode, nullptr);
        // The link is checked from both sides: the helper in the model names the node that lies
        // inside the family's node, and that node names the family's node as its parent. A second
        // node built for the helper would fail the first of the two.
        EXPECT_EQ(helper->getNode(), helperNode);
        EXPECT_EQ(helperNode->getParentProcessable(), node);
        EXPECT_FALSE(helperNode->isObserved());
        // The switch is set on the model object, inside a change, and read on the node. The check
        // for false just before shows that it was this change that turned it on.
        change([&] { helper->doSetShouldBeUpdatedByEngine(true); });
        EXPECT_TRUE(helperNode->isObserved());
        // The size is asserted first because element 0 is read next. The dynamics processor must
        // also know the node it belongs to; for the other one its class is all that is checked.
        ASSERT_EQ(node->getProcessors().size(), 1u);
        if (auto* dynamics =
                dynamic_cast<mvr::common_atoms::DynamicsGainComputerAtomProcessor*>(node->getProcessors()[0]))
            EXPECT_EQ(dynamics->getParentNode(), node);
        else
            EXPECT_NE(dynamic_cast<mvr::common_atoms::GateGainComputerAtomProcessor*>(node->getProcessors()[0]),
                      nullptr);
        built.reset();
        idle();
        // Destroyed with the atom's node, the helper's node is forgotten by the helper.
        EXPECT_FALSE(helper->hasNode());
    }
    // Without a helper the node has none.
    auto bare = modeltest::withDefaults<TransferFunctionAtomBase>(GateGainComputerAtomClass::getInstance());
    // No helper was set on this atom, so the node must report null for it. Code that uses the
    // helper's node has to allow for that.
    std::unique_ptr<mvr::core::EngineObjectNode> built;
    change([&] { built.reset(bare->createEngineObjectNodeHierarchy()); });
    auto* node = dynamic_cast<TransferFunctionAtomAtomNode*>(built.get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getAnalysisHelperNode(), nullptr);
    built.reset();
}

// The single atoms keep the generic atom node.
TEST_F(DynamicsAtomNodes, TheSingleAtomsUseTheGenericAtomNode) {
    for (ClassDefinition* definition :
         {static_cast<ClassDefinition*>(mvr::common_atoms::FeedbackCompressorAtomClass::getInstance()),
          static_cast<ClassDefinition*>(mvr::common_atoms::LimiterGainComputerAtomClass::getInstance()),
          static_cast<ClassDefinition*>(mvr::common_atoms::GainDetectorAtomClass::getInstance())}) {
        SCOPED_TRACE(modeltest::text(definition->getName()));
        // Held as the general atom, since the three classes share no closer base. The node is
        // likewise checked only for being an AtomNode.
        auto atom = modeltest::withDefaults<mvr::core::Atom>(definition);
        ASSERT_NE(atom.get(), nullptr);
        std::unique_ptr<mvr::core::EngineObjectNode> built;
        change([&] { built.reset(atom->createEngineObjectNodeHierarchy()); });
        EXPECT_NE(dynamic_cast<mvr::core::AtomNode*>(built.get()), nullptr);
        built.reset();
        idle();
    }
}

// A port list is made with its size and then filled, so an empty vector gives a list without
// ports, as one of the compressor's cases needs.
engine::PortList ports(std::vector<engine::PortType> const& types) {
    engine::PortList list(types.size());
    for (size_t i = 0; i < types.size(); ++i)
        list[i] = types[i];
    return list;
}

// Each processor has the ports it is made with (the compressor its own seven and two, its outputs as
// wide as their listed types say) and the function its atom calls for.
TEST_F(DynamicsAtomNodes, TheProcessorsHaveTheirPortsAndTheirFunctions) {
    // The lists in and out are what the processor is asked for; the two counts are what it must
    // end up with. They differ for the compressor, which has seven inputs and two outputs even
    // when it is made with none and one.
    struct Case {
        ClassDefinition* atom;
        std::vector<engine::PortType> in, out;
        unsigned inports, outports;
        // One entry for each output the processor really has. Code 0 gives one channel and code 1
        // two; an output that is missing from the list gives 0, as in the last case.
        std::vector<unsigned> outputChannels;
        // False for the gate only: its processor offers no function to run, so a caller has to ask
        // hasFunction() before calling.
        bool runs;
        char const* processor;
    } const cases[] = {
        {mvr::common_atoms::GainDetectorAtomClass::getInstance(),
         {1, 0, 0, 25},
         {0},
         4,
         1,
         {1},
         true,
         typeid(mvr::common_atoms::GainDetectorAtomProcessor).name()},
        {DynamicsGainComputerAtomClass::getInstance(),
         {0, 0, 0, 0, 0, 0, 0},
         {0},
         7,
         1,
         {1},
         true,
         typeid(mvr::common_atoms::DynamicsGainComputerAtomProcessor).name()},
        {GateGainComputerAtomClass::getInstance(),
         {0, 0, 0},
         {0},
         3,
         1,
         {1},
         false,
         typeid(mvr::common_atoms::GateGainComputerAtomProcessor).name()},
        {mvr::common_atoms::LimiterGainComputerAtomClass::getInstance(),
         {0, 0, 0},
         {0},
         3,
         1,
         {1},
         true,
         typeid(mvr::common_atoms::LimiterGainComputerAtomProcessor).name()},
        {mvr::common_atoms::FeedbackCompressorAtomClass::getInstance(),
         {1, 0, 0, 0, 0, 0, 0},
         {1, 0},
         7,
         2,
         {2, 1},
         true,
         typeid(mvr::common_atoms::FeedbackCompressorAtomProcessor).name()},
        // Codes 4 to 7 give 1, 2, 4 and 8 channels again; one that is not audio gives none.
        {mvr::common_atoms::FeedbackCompressorAtomClass::getInstance(),
         {0},
         {7, 12},
         7,
         2,
         {8, 0},
         true,
         typeid(mvr::common_atoms::FeedbackCompressorAtomProcessor).name()},
        {mvr::common_atoms::FeedbackCompressorAtomClass::getInstance(),
         {},
         {6},
         7,
         2,
         {4, 0},
         true,
         typeid(mvr::common_atoms::FeedbackCompressorAtomProcessor).name()},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(modeltest::text(c.atom->getName()) + " with " + std::to_string(c.out.size()) + " outputs");
        auto atom = modeltest::withDefaults<mvr::core::Atom>(c.atom);
        ASSERT_NE(atom.get(), nullptr);
        // The creator comes from the atom, which ties the atom's class to its processor. The
        // component is set before the instance is made.
        engine::ProcessorSpecification spec(atom->getProcessorCreator(), ports(c.in), ports(c.out), 0);
        spec.setComponent(atom.get());
        // The debug name is the type's name, so comparing it with typeid settles the exact class;
        // a cast would also accept a derived one.
        EXPECT_STREQ(spec.debugName(), c.processor);
        std::unique_ptr<engine::Processor> processor(spec.createInstance(engine::ProcessorEnvironment(1, 0)));
        ASSERT_NE(processor, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(processor.get()) % 64, 0u);
        EXPECT_EQ(processor->numInports(), c.inports);
        EXPECT_EQ(processor->numOutports(), c.outports);
        // Even an output of 0 channels is an audio port with a buffer, so its width can be read
        // without a special case.
        for (unsigned i = 0; i < c.outports; ++i) {
            auto* out = dynamic_cast<engine::AudioOutport*>(processor->getOutport(i));
            ASSERT_NE(out, nullptr);
            ASSERT_NE(out->getBuffer(), nullptr);
            EXPECT_EQ(out->getBuffer()->getChannels(), c.outputChannels[i]) << "output " << i;
        }
        // One index past the last gives null instead of failing. For the compressor this also
        // shows that there is no third output.
        EXPECT_EQ(processor->getOutport(c.outports), nullptr);
        EXPECT_EQ(processor->chooseProcessFunc(nullptr).hasFunction(), c.runs);
    }
    // The transfer function and the plain gain computer run a function that does nothing.
    for (engine::ProcessorCreator creator :
         {engine::processorCreator<mvr::common_atoms::TransferFunctionAtomProcessor>(),
          engine::processorCreator<mvr::common_atoms::GainComputerAtomProcessor>()}) {
        // These two creators are named directly, since their atoms are abstract and cannot be
        // asked for one. No component is set, and the inputs stay unconnected.
        SCOPED_TRACE(creator.debugName());
        engine::ProcessorSpecification spec(creator, ports({0}), ports({0}), 0);
        std::unique_ptr<engine::Processor> processor(spec.createInstance(engine::ProcessorEnvironment(1, 0)));
        engine::ProcessableAndProcessFunc const function = processor->chooseProcessFunc(nullptr);
        ASSERT_TRUE(function.hasFunction());
        // Returning from the call is the whole check: the function must get by without any input.
        function.call(engine->context());
    }
}

} // namespace
