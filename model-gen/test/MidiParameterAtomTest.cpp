// The MIDI parameter atom: the MIDI message of each type for a value, the normalised value its automation
// and recording work with, and the channel, type and controller number the model hands its node.
#include "src/main/model-cpp/atoms/values/MidiParameterAtom.h"
#include "model-gen/mavro_core/DecimalValueTypeClass.h"
#include "model-gen/mavro_core/MidiParameterAtomClass.h"
#include "model-gen/mavro_core/MidiParameterType.h"
#include "model-gen/mavro_core/ValueAtomClass.h"
#include "model-gen/mavro_core/ValueTypeBase.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/WriteOptions.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/ProcessorEnvironment.h"
#include "src/main/model-cpp/atoms/values/MidiParameterAtomNode.h"
#include "src/main/model-cpp/atoms/values/MidiParameterAtomProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using mvr::core::MidiParameterAtom;
using mvr::core::MidiParameterAtomNode;

// Wraps the value as the single int argument of a message and hands it straight to onMessage,
// without an atom or a change in between. The arguments live just for the call and are freed when
// the helper returns.
void send(MidiParameterAtomNode& node, unsigned int message, int32_t value) {
    std::unique_ptr<engine::Arguments> arguments(engine::Arguments::createWithInt(value));
    node.onMessage(message, arguments.get());
}

// The bytes of a packed message, status first; empty for none.
std::vector<int> bytesOf(int32_t message) {
    // Zero can stand for "no message" because a MIDI status byte has its top bit set, so a packed
    // message is not 0.
    if (message == 0)
        return {};
    std::vector<int> bytes{message & 0xFF, (message >> 8) & 0xFF};
    // Masking with 0xF0 drops the channel, so channel pressure is recognised on any of the
    // sixteen. It has one data byte, where pitch bend and controller messages have two; without
    // the test a third, meaningless byte would be compared.
    if ((message & 0xF0) != 0xD0)
        bytes.push_back((message >> 16) & 0xFF);
    return bytes;
}

TEST(MidiParameterAtomTest, AValueBecomesTheMessageOfItsType) {
    struct Case {
        char const* name;
        int32_t type;
        int32_t channel;
        int32_t controller;
        double value;
        std::vector<int> bytes;
        double normalised;
    };
    double const nan = std::nan("");
    std::vector<Case> const cases = {
        {"pitch bend 0 is the centre", MidiParameterAtomNode::PITCH_BEND, 0, 0, 0.0, {0xE0, 0x00, 0x40}, 0.5},
        {"pitch bend 1 is the top", MidiParameterAtomNode::PITCH_BEND, 0, 0, 1.0, {0xE0, 0x7F, 0x7F}, 1.0},
        {"pitch bend -1 is the bottom", MidiParameterAtomNode::PITCH_BEND, 0, 0, -1.0, {0xE0, 0x00, 0x00}, 0.0},
        {"pitch bend beyond the range is clamped",
         MidiParameterAtomNode::PITCH_BEND,
         2,
         0,
         5.0,
         {0xE2, 0x7F, 0x7F},
         1.0},
        {"controller 7 on channel index 3",
         MidiParameterAtomNode::CHANNEL_CONTROLLER,
         3,
         7,
         0.5,
         {0xB3, 0x07, 0x3F},
         0.5},
        {"the channel keeps its low four bits",
         MidiParameterAtomNode::CHANNEL_CONTROLLER,
         0x13,
         64,
         1.0,
         {0xB3, 0x40, 0x7F},
         1.0},
        {"channel pressure truncates toward zero",
         MidiParameterAtomNode::CHANNEL_PRESSURE,
         15,
         0,
         0.999,
         {0xDF, 0x7E},
         0.999},
        {"channel pressure below 0 is 0", MidiParameterAtomNode::CHANNEL_PRESSURE, 0, 0, -0.5, {0xD0, 0x00}, 0.0},
        {"a value that is no number counts as the least",
         MidiParameterAtomNode::CHANNEL_PRESSURE,
         0,
         0,
         nan,
         {0xD0, 0x00},
         0.0},
        {"another type sends nothing", 5, 0, 0, 0.5, {}, 0.5},
    };
    for (Case const& c : cases) {
        // A new node for each case keeps the type, channel and controller of one row from leaking
        // into the next. It has no atom, so its settings come from its own defaults and the three
        // messages below.
        MidiParameterAtomNode node(nullptr);
        send(node, MidiParameterAtom::SET_MIDI_VALUE_TYPE, c.type);
        send(node, MidiParameterAtom::SET_MIDI_CHANNEL, c.channel);
        send(node, MidiParameterAtom::SET_TYPE_PARAMETER, c.controller);
        // The value goes in as the table gives it, so the clamping of 5.0 to the top and of NaN to
        // the least value has to happen on the way to the integer.
        EXPECT_EQ(bytesOf(node.messageFor(node.getIntegerValueFromNormalized(c.value))), c.bytes) << c.name;
        // The NaN row checks the message alone; its normalised entry is a filler that is not
        // compared.
        if (!std::isnan(c.value)) {
            EXPECT_DOUBLE_EQ(node.getNormalizedValue(c.value), c.normalised) << c.name;
        }
    }
}

// The range follows the type, and a change of type also touches the value already held. A node
// without an atom starts as pitch bend, which is why the bipolar limits hold before any message is
// sent.
TEST(MidiParameterAtomTest, ThePitchBendRangeIsBipolarAndTheOthersUnipolar) {
    MidiParameterAtomNode node(nullptr);
    EXPECT_EQ(node.getMin(), -1.0);
    EXPECT_EQ(node.getMax(), 1.0);
    // Pitch bend has a value outside clips, the centre.
    EXPECT_TRUE(node.hasOutsideClipValue());
    // -0.75 is chosen because it is legal from -1 to 1 but lies below the unipolar range, so the
    // change of type has to move it to 0.
    node.setCurrentValue(-0.75f);
    EXPECT_FLOAT_EQ(node.getCurrentValue(), -0.75f);
    send(node, MidiParameterAtom::SET_MIDI_VALUE_TYPE, MidiParameterAtomNode::CHANNEL_PRESSURE);
    EXPECT_EQ(node.getMin(), 0.0);
    EXPECT_EQ(node.getMax(), 1.0);
    // The current value is brought into the new range.
    EXPECT_FLOAT_EQ(node.getCurrentValue(), 0.0f);
}

// These defaults come from the property definitions of the class, which withDefaults applies. A
// change to one of them changes what a new atom does without further settings.
TEST(MidiParameterAtomTest, ANewAtomIsPitchBendOnChannelZeroAndInterpolated) {
    auto atom = modeltest::withDefaults<MidiParameterAtom>(mvr::core::MidiParameterAtomClass::getInstance());
    ASSERT_NE(atom, nullptr);
    EXPECT_EQ(atom->getMidiValueType(), mvr::core::MidiParameterType::PITCH_BEND);
    EXPECT_EQ(atom->getMidiChannel(), 0);
    EXPECT_EQ(atom->getTypeParameter(), 0);
    EXPECT_TRUE(atom->getInterpolated());
}

// The atom class redefines the value type relationship it inherits: its own definition points at
// the decimal value type and is transient, while the inherited one is not. The ownership has to
// stay the same in both.
TEST(MidiParameterAtomTest, ItsValueTypeIsADecimalValueTypeThatIsNotWritten) {
    auto* own = mvr::core::MidiParameterAtomClass::getInstance()->getValueTypeRelationshipDefinition();
    auto* inherited = mvr::core::ValueAtomClass::getInstance()->getValueTypeRelationshipDefinition();
    EXPECT_EQ(own->getId(), 702);
    EXPECT_EQ(own->getToClass(), mvr::core::DecimalValueTypeClass::getInstance());
    EXPECT_EQ(own->getOwnership(), inherited->getOwnership());
    EXPECT_TRUE(own->isTransient());
    EXPECT_FALSE(inherited->isTransient());

    // The encoding is the same with and without a value type.
    auto plain = modeltest::withDefaults<MidiParameterAtom>(mvr::core::MidiParameterAtomClass::getInstance());
    auto typed = modeltest::withDefaults<MidiParameterAtom>(mvr::core::MidiParameterAtomClass::getInstance());
    auto type = modeltest::withDefaults<pindra::core::ModelObject>(mvr::core::DecimalValueTypeClass::getInstance());
    // Set by name through the relationship, so the lookup must lead to the atom's own definition.
    modeltest::setOne(typed.get(), "value_type", type.get());
    // Without this check the byte comparison below would also pass if the value type had never
    // been set, since both atoms would then be equal. The cast brings both pointers to the same
    // type for the comparison.
    ASSERT_EQ(static_cast<pindra::core::ModelObject*>(typed->getValueType()), type.get());
    EXPECT_EQ(modeltest::bytesOf(typed.get(), pindra::core::WriteOptions::DEFAULT),
              modeltest::bytesOf(plain.get(), pindra::core::WriteOptions::DEFAULT));
}

// A node that notes the messages it is sent.
class JournalingNode : public MidiParameterAtomNode {
public:
    // The journal is borrowed from the test and must outlive the node.
    JournalingNode(MidiParameterAtom const* atom, std::vector<std::string>* journal)
        : MidiParameterAtomNode(atom), mJournal(journal) {}
    // Writes the message number and its first argument as "22 3", then lets the real node act on
    // it, so a test can check both the traffic and the resulting state. Reading slot 0 as an int
    // fits the channel, type and controller messages, which carry one int.
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        mJournal->push_back(std::to_string(message) + " " + std::to_string(arguments->getInt(0)));
        MidiParameterAtomNode::onMessage(message, arguments);
    }

private:
    std::vector<std::string>* mJournal;
};

class JournalingAtom : public MidiParameterAtom {
public:
    explicit JournalingAtom(std::vector<std::string>* journal) : mJournal(journal) {}
    // Hooks the journaling node into the normal creation path. The static casts from
    // createEngineObjectNodeHierarchy to JournalingNode in the tests below rely on this override.
    mvr::core::EngineObjectNode* doCreateNode() override { return new JournalingNode(this, mJournal); }

private:
    std::vector<std::string>* mJournal;
};

// Adds nothing to the fixture, which supplies change, idle and expectPoolsBack; it gives these
// tests a suite of their own.
class MidiParameterAtomModelTest : public componenttest::NodeChangeFixture {};

// Setters do not compare with the old value: a repeated call is sent again. A filter for unchanged
// values in the atom would shorten the journal and fail here.
TEST_F(MidiParameterAtomModelTest, ChannelTypeAndControllerReachTheNodeEveryTime) {
    auto atom = modeltest::withDefaults<MidiParameterAtom>(mvr::core::MidiParameterAtomClass::getInstance());
    ASSERT_NE(atom, nullptr);
    auto* made = atom->createEngineObjectNodeHierarchy();
    EXPECT_NE(dynamic_cast<MidiParameterAtomNode*>(made), nullptr);

    // Declared before the atom that writes to it, so that it is destroyed after it.
    std::vector<std::string> journal;
    auto journaling = componenttest::makeJournaling<JournalingAtom>(&journal);
    auto* node = static_cast<JournalingNode*>(journaling->createEngineObjectNodeHierarchy());
    change([&] {
        journaling->doSetMidiChannel(3);
        journaling->doSetMidiChannel(3);
        journaling->doSetMidiValueType(mvr::core::MidiParameterType::CHANNEL_CONTROLLER);
        journaling->doSetTypeParameter(74);
        journaling->doSetTypeParameter(74);
    });
    // Message 22 carries the channel, 23 the type and 24 the controller number. The doubled "22 3"
    // and "24 74" are the repeated calls, and the order is that of the calls.
    EXPECT_EQ(journal, (std::vector<std::string>{"22 3", "22 3", "23 2", "24 74", "24 74"}));
    EXPECT_EQ(journaling->getMidiChannel(), 3);
    EXPECT_EQ(journaling->getTypeParameter(), 74);
    EXPECT_EQ(node->getMidiChannel(), 3);
    EXPECT_EQ(node->getMidiValueType(), MidiParameterAtomNode::CHANNEL_CONTROLLER);
    EXPECT_EQ(node->getTypeParameter(), 74);
    // The atoms are released inside a change, as their settings were made, and node is not used
    // after this point.
    change([&] {
        journaling = nullptr;
        atom = nullptr;
    });
    idle();
}

TEST_F(MidiParameterAtomModelTest, ChangesBeforeTheNodeAreStoredAndTheNodeStartsWithThem) {
    std::vector<std::string> journal;
    auto atom = componenttest::makeJournaling<JournalingAtom>(&journal);
    // The journaling atom is made without withDefaults, so its properties are given their defaults
    // here, before the setters replace three of them.
    for (pindra::core::PropertyDefinition* property :
         mvr::core::MidiParameterAtomClass::getInstance()->getPropertyDefinitions())
        property->initWithDefaultInitialValue(atom.get());
    change([&] {
        atom->doSetMidiChannel(9);
        atom->doSetMidiValueType(mvr::core::MidiParameterType::CHANNEL_CONTROLLER);
        atom->doSetTypeParameter(11);
    });
    // Arguments made for a node that does not exist have to be returned to their pools, not kept
    // for later.
    expectPoolsBack();
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(atom->getMidiChannel(), 9);
    EXPECT_EQ(atom->getMidiValueType(), mvr::core::MidiParameterType::CHANNEL_CONTROLLER);
    EXPECT_EQ(atom->getTypeParameter(), 11);
    auto* node = static_cast<JournalingNode*>(atom->createEngineObjectNodeHierarchy());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getMidiChannel(), 9);
    EXPECT_EQ(node->getMidiValueType(), MidiParameterAtomNode::CHANNEL_CONTROLLER);
    EXPECT_EQ(node->getTypeParameter(), 11);
    // An empty journal shows that the values 9, controller type and 11 came from the atom during
    // construction and were not replayed as messages.
    EXPECT_TRUE(journal.empty()) << "the node reads the settings when it is built";
    change([&] { atom = nullptr; });
    idle();
}

TEST_F(MidiParameterAtomModelTest, ItsProcessorHasNoPortsAndItsNodeRunsNone) {
    auto atom = modeltest::withDefaults<MidiParameterAtom>(mvr::core::MidiParameterAtomClass::getInstance());
    ASSERT_NE(atom, nullptr);
    // Whoever asks the atom for a processor gets one that does nothing, not an empty creator.
    std::unique_ptr<engine::Processor> processor(atom->createProcessor(engine::ProcessorEnvironment(2, 1)));
    ASSERT_NE(dynamic_cast<mvr::core::MidiParameterAtomProcessor*>(processor.get()), nullptr);
    EXPECT_EQ(processor->numInports(), 0u);
    EXPECT_EQ(processor->numOutports(), 0u);
    // Asking for a port that does not exist yields null, even for index 0.
    EXPECT_EQ(processor->getInport(0), nullptr);
    EXPECT_EQ(processor->getOutport(0), nullptr);
    // Called to show that configuring works without ports.
    processor->configureProcessFunc();

    // The node sends the MIDI itself and holds no processors.
    auto* node = dynamic_cast<MidiParameterAtomNode*>(atom->createEngineObjectNodeHierarchy());
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->getProcessors().empty());
    change([&] { atom = nullptr; });
    idle();
}

} // namespace
