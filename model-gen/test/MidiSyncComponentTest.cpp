// The MIDI clock master, clock slave and timecode components: what each change of a setting sends to the
// node (on every call, also when the value stays), and what the nodes take from the model when they are
// created after the settings changed.
#include "src/main/model-cpp/routing/DirectMidiNoteSource.h"
#include "model-gen/mavro_core/MidiClockMasterComponentClass.h"
#include "model-gen/mavro_core/MidiClockSlaveComponentClass.h"
#include "model-gen/mavro_core/MidiTimecodeComponentClass.h"
#include "model-gen/mavro_core/MidiTimecodeRate.h"
#include "src/main/model-cpp/routing/SelectableNoteSource.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/transport/MidiClockMasterComponent.h"
#include "src/main/model-cpp/transport/MidiClockMasterComponentNode.h"
#include "src/main/model-cpp/transport/MidiClockSlaveComponent.h"
#include "src/main/model-cpp/transport/MidiClockSlaveComponentNode.h"
#include "src/main/model-cpp/transport/MidiTimecodeComponent.h"
#include "src/main/model-cpp/transport/MidiTimecodeComponentNode.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using Lines = std::vector<std::string>;

// "message N" and each argument as "<type tag>:<value>"; a pointer is written as "null" or "node" and kept.
std::string describe(unsigned int message, engine::Arguments const* arguments, void** pointer) {
    // Turns a message into one line that can be compared as text. A double with the value 29.97
    // followed by the ints 29 and 2 gives "message 0 5:29.97 1:29 1:2", where the number before
    // each colon is the slot's type tag.
    std::ostringstream out;
    out << "message " << message;
    // A message may come without arguments; the line then ends after its number.
    for (int i = 0; arguments != nullptr && i < arguments->getCount(); ++i) {
        int const tag = arguments->getSlotType(size_t(i));
        out << " " << tag << ":";
        switch (tag) {
        case engine::Arguments::INT:
            out << arguments->getInt(size_t(i));
            break;
        case engine::Arguments::BOOL:
            out << (arguments->getBool(size_t(i)) ? "true" : "false");
            break;
        case engine::Arguments::DOUBLE:
            // Printed with the stream's default precision of six significant digits, so 25.0
            // appears as "25" and 29.97 as "29.97". Expected lines have to be written the same
            // way.
            out << arguments->getDouble(size_t(i));
            break;
        // An address differs from run to run and cannot be part of an expected line. It is passed
        // out instead, for a comparison of identity; with several pointers in one message the last
        // one stays, and without one the caller's value is left as it was.
        case engine::Arguments::POINTER:
            *pointer = arguments->getPointer(size_t(i));
            out << (*pointer != nullptr ? "node" : "null");
            break;
        // An unforeseen type still shows its tag, so the comparison fails with a readable line.
        default:
            out << "?";
            break;
        }
    }
    return out.str();
}

// The component's own node class, writing down every message it is given before it acts on it.
template <typename Node, typename Component>
class RecordingNode : public Node {
public:
    // Hands the component to the real node's constructor, so the node takes its settings as usual.
    explicit RecordingNode(Component const* component) : Node(component) {}
    // The line is written before the real node acts, so it describes the arguments as they
    // arrived.
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        messages.push_back(describe(message, arguments, &pointer));
        Node::onMessage(message, arguments);
    }
    // Hands over the lines so far and leaves the list empty, so that the next call returns just
    // what was sent since. The remembered pointer is not cleared.
    Lines take() {
        Lines taken;
        taken.swap(messages);
        return taken;
    }
    Lines messages;
    // Borrowed; the last pointer argument seen.
    void* pointer = nullptr;
};

template <typename Component, typename Node>
class Recording : public Component {
public:
    using NodeType = RecordingNode<Node, Component>;
    // Makes the component's normal creation path yield a recording node. NodeType above names the
    // same class, which is what allows nodeOf to cast without a check.
    mvr::core::EngineObjectNode* doCreateNode() override { return new NodeType(this); }
};

using Master = Recording<mvr::core::MidiClockMasterComponent, mvr::core::MidiClockMasterComponentNode>;
using Slave = Recording<mvr::core::MidiClockSlaveComponent, mvr::core::MidiClockSlaveComponentNode>;
using Timecode = Recording<mvr::core::MidiTimecodeComponent, mvr::core::MidiTimecodeComponentNode>;

// Sources whose nodes are plain engine-object nodes.
class NoteSourceToPull : public mvr::core::SelectableNoteSource {
public:
    // A plain node is enough, as the tests look at which node is used and at its note port, not at
    // any sound or notes.
    mvr::core::EngineObjectNode* doCreateNode() override { return new mvr::core::EngineObjectNode(this); }
};

class MidiSource : public mvr::core::DirectMidiNoteSource {
public:
    // As above, but for a source that is selected by the clock slave, where the identity of the
    // node is what counts.
    mvr::core::EngineObjectNode* doCreateNode() override { return new mvr::core::EngineObjectNode(this); }
};

// A component as the framework makes one: allocated, bound, every member at its default.
template <typename T>
SmartPtr<T> withDefaults(pindra::core::ClassDefinition* definition) {
    // Creates a T directly instead of asking the definition to allocate, because T is a recording
    // subclass that the definition does not know. The remaining steps keep their order: bound
    // first, then the defaults.
    modeltest::registeredModel();
    SmartPtr<T> object(new T);
    object->afterAllocation();
    for (pindra::core::PropertyDefinition* property : definition->getPropertyDefinitions())
        property->initWithDefaultInitialValue(object.get());
    return object;
}

class MidiSyncComponentTest : public componenttest::NodeChangeFixture {
protected:
    // Creates the component's node and gives it to the caller, who has to let it go before
    // checking the pools. The cast holds for components made through Recording, whose doCreateNode
    // returns exactly this type.
    template <typename Component>
    std::unique_ptr<typename Component::NodeType> nodeOf(Component* component) {
        return std::unique_ptr<typename Component::NodeType>(
            static_cast<typename Component::NodeType*>(component->createEngineObjectNodeHierarchy()));
    }
};

// One message carries the exact rate, the whole rate and the rate's number together, so the node
// cannot be left with a mixture of two rates. For FPS29 these are 29.97, 29 and 2: the whole rate
// is cut, not rounded to 30.
TEST_F(MidiSyncComponentTest, EveryTimecodeRateTravelsWithItsFrameRates) {
    using mvr::core::MidiTimecodeRate;
    auto timecode = withDefaults<Timecode>(mvr::core::MidiTimecodeComponentClass::getInstance());
    EXPECT_EQ(MidiTimecodeRate::FPS24, timecode->getMidiTimecodeRate());
    auto node = nodeOf(timecode.get());
    struct Case {
        MidiTimecodeRate* rate;
        char const* message;
        double fps;
        int whole;
    };
    // FPS29 comes twice to show that an unchanged rate is sent again, and the list ends with
    // FPS24, the default, to show that going back is sent as well.
    for (Case const& c : {Case{MidiTimecodeRate::FPS29, "message 0 5:29.97 1:29 1:2", 29.97, 29},
                          Case{MidiTimecodeRate::FPS29, "message 0 5:29.97 1:29 1:2", 29.97, 29},
                          Case{MidiTimecodeRate::FPS25, "message 0 5:25 1:25 1:1", 25.0, 25},
                          Case{MidiTimecodeRate::FPS30, "message 0 5:30 1:30 1:3", 30.0, 30},
                          Case{MidiTimecodeRate::FPS24, "message 0 5:24 1:24 1:0", 24.0, 24}}) {
        change([&] { timecode->doSetMidiTimecodeRate(c.rate); });
        // take empties the list, so each round sees the message of its own change and nothing from
        // the round before.
        EXPECT_EQ(Lines{c.message}, node->take());
        EXPECT_EQ(c.rate, timecode->getMidiTimecodeRate());
        EXPECT_EQ(c.fps, timecode->getFpsD());
        EXPECT_EQ(c.whole, timecode->getFpsI());
        EXPECT_EQ(c.fps, node->getFramesPerSecond());
        EXPECT_EQ(c.whole, node->getWholeFramesPerSecond());
        EXPECT_EQ(c.rate->get(), node->getRateNumber());
    }
    // The rates are numbered 0 to 3. Numbers just outside, 4 and -1, fall back to 24 frames per
    // second in both static lookups.
    EXPECT_EQ(24.0, mvr::core::MidiTimecodeComponent::getFpsD(4));
    EXPECT_EQ(24, mvr::core::MidiTimecodeComponent::getFpsI(-1));
    // The node goes before the pools are checked.
    node.reset();
    expectPoolsBack();
}

// Three settings, three message numbers: 0 for the offset, 1 for the song position pointer, 2 for
// start and stop. The messages arrive in the order of the calls, also within one change.
TEST_F(MidiSyncComponentTest, TheClockMasterSendsEachSettingAlsoWhenItStays) {
    auto master = withDefaults<Master>(mvr::core::MidiClockMasterComponentClass::getInstance());
    EXPECT_EQ(0.0, master->getOffsetInMilliseconds());
    EXPECT_TRUE(master->getEnableStartStop());
    EXPECT_FALSE(master->getEnableSongPositionPointer());
    auto node = nodeOf(master.get());
    change([&] {
        // Start and stop is already enabled by default, so this call changes nothing in the model
        // and is still expected as the first line.
        master->doSetEnableStartStop(true);
        master->doSetEnableStartStop(false);
        master->doSetEnableSongPositionPointer(true);
        master->doSetOffsetInMilliseconds(-12.5);
    });
    EXPECT_EQ(Lines({"message 2 3:true", "message 2 3:false", "message 1 3:true", "message 0 5:-12.5"}), node->take());
    EXPECT_FALSE(node->isStartStopEnabled());
    EXPECT_TRUE(node->isSongPositionPointerEnabled());
    EXPECT_EQ(-12.5, node->getOffsetInMilliseconds());
    EXPECT_EQ(nullptr, node->getSourceNode()) << "no source to pull";
    node.reset();
    expectPoolsBack();
}

// A selected source is sent as a pointer to its node, so the node has to exist before the message
// is made. Selecting nothing sends null, on a repeated call too.
TEST_F(MidiSyncComponentTest, TheClockSlaveSendsTheSourcesNodeMadeOnDemandOrNull) {
    auto slave = withDefaults<Slave>(mvr::core::MidiClockSlaveComponentClass::getInstance());
    EXPECT_EQ(0.5, slave->getSmoothness());
    auto node = nodeOf(slave.get());
    auto source = componenttest::makeJournaling<MidiSource>();
    // The starting point for the check below: without it, a node that had existed all along would
    // pass as one made on demand.
    ASSERT_FALSE(source->hasNode());
    change([&] { slave->doSetSelectedEngineSource(source.get()); });
    ASSERT_TRUE(source->hasNode()) << "the source's node is made first";
    EXPECT_EQ(Lines{"message 0 7:node"}, node->take());
    // Three views of one node: the one the source keeps, the one that travelled in the message and
    // the one the slave's node holds afterwards.
    EXPECT_EQ(source->getNode(), node->pointer);
    EXPECT_EQ(source->getNode(), node->getSourceNode());
    EXPECT_EQ(source.get(), slave->getSelectedEngineSource());

    change([&] {
        slave->doSetSelectedEngineSource(nullptr);
        slave->doSetSelectedEngineSource(nullptr);
        slave->doSetOffsetInMilliseconds(3.25);
        // 0.5 is the default smoothness, so this is another repeated value that must still be
        // sent.
        slave->doSetSmoothness(0.5);
        slave->doSetSmoothness(0.125);
    });
    EXPECT_EQ(
        Lines({"message 0 7:null", "message 0 7:null", "message 1 5:3.25", "message 2 5:0.5", "message 2 5:0.125"}),
        node->take());
    EXPECT_EQ(nullptr, node->getSourceNode());
    EXPECT_EQ(3.25, node->getOffsetInMilliseconds());
    EXPECT_EQ(0.125, node->getSmoothness());
    // The slave's node is let go first, then the source's node is taken over so that it gets
    // freed. The selected source is no part of the slave's node, which therefore does not free it.
    node.reset();
    std::unique_ptr<mvr::core::EngineObjectNode> sourceNode(source->getNode());
    source = nullptr;
    expectPoolsBack();
}

// Covers the other way for settings to reach a node: with no node to send to, the setters just
// store, and the node reads the component when it is built. Both ways have to lead to the same
// state.
TEST_F(MidiSyncComponentTest, SettingsChangedBeforeTheNodeExistsAreTakenAtItsCreation) {
    auto pulled = componenttest::makeJournaling<NoteSourceToPull>();
    auto master = withDefaults<Master>(mvr::core::MidiClockMasterComponentClass::getInstance());
    // The source to pull is put in place through its relationship definition before any node
    // exists, because the node picks it up during its creation.
    mvr::core::MidiClockMasterComponentClass::getInstance()->getSourceToPullRelationshipDefinition()->initValue(
        master.get(), pulled.get());
    auto timecodePulled = componenttest::makeJournaling<NoteSourceToPull>();
    auto timecode = withDefaults<Timecode>(mvr::core::MidiTimecodeComponentClass::getInstance());
    mvr::core::MidiTimecodeComponentClass::getInstance()->getSourceToPullRelationshipDefinition()->initValue(
        timecode.get(), timecodePulled.get());
    auto source = componenttest::makeJournaling<MidiSource>();
    auto slave = withDefaults<Slave>(mvr::core::MidiClockSlaveComponentClass::getInstance());

    change([&] {
        master->doSetOffsetInMilliseconds(40.0);
        master->doSetEnableStartStop(false);
        master->doSetEnableSongPositionPointer(true);
        timecode->doSetMidiTimecodeRate(mvr::core::MidiTimecodeRate::FPS30);
        slave->doSetSelectedEngineSource(source.get());
        slave->doSetOffsetInMilliseconds(-7.0);
        slave->doSetSmoothness(0.9);
    });
    EXPECT_EQ(40.0, master->getOffsetInMilliseconds());
    EXPECT_EQ(mvr::core::MidiTimecodeRate::FPS30, timecode->getMidiTimecodeRate());
    EXPECT_EQ(0.9, slave->getSmoothness());
    expectPoolsBack(); // the messages were dropped with their arguments

    auto masterNode = nodeOf(master.get());
    EXPECT_EQ(40.0, masterNode->getOffsetInMilliseconds());
    EXPECT_FALSE(masterNode->isStartStopEnabled());
    EXPECT_TRUE(masterNode->isSongPositionPointerEnabled());
    ASSERT_NE(nullptr, masterNode->getSourceNode()) << "built as a part of the master's node";
    // The master's node owns this node. If the source kept a reference as well, it would be left
    // dangling once the master's node is gone.
    EXPECT_FALSE(pulled->hasNode()) << "the source keeps no node that goes with the master's";
    // The component's node has no port of its own to offer here: its outport is the note port of
    // the source it pulls.
    EXPECT_EQ(masterNode->getOutport(), masterNode->getSourceNode()->getNoteOutport());

    auto timecodeNode = nodeOf(timecode.get());
    EXPECT_EQ(30.0, timecodeNode->getFramesPerSecond());
    EXPECT_EQ(3, timecodeNode->getRateNumber());
    ASSERT_NE(nullptr, timecodeNode->getSourceNode());
    EXPECT_FALSE(timecodePulled->hasNode());
    EXPECT_EQ(timecodeNode->getOutport(), timecodeNode->getSourceNode()->getNoteOutport());

    auto slaveNode = nodeOf(slave.get());
    EXPECT_EQ(-7.0, slaveNode->getOffsetInMilliseconds());
    EXPECT_EQ(0.9, slaveNode->getSmoothness());
    // The selected source, unlike the pulled ones, keeps its node and shares it; the slave's node
    // just points to it.
    EXPECT_EQ(source->getNode(), slaveNode->getSourceNode());
    // No line at all means that the values came from the constructor and not from messages sent
    // after it.
    EXPECT_EQ(Lines{}, slaveNode->take());

    // The pulled sources' nodes are parts of their components' nodes; the selected source keeps its own.
    masterNode.reset();
    timecodeNode.reset();
    slaveNode.reset();
    // Frees the selected source's node, which resetting the slave's node left alive. It comes last
    // so that the slave's node never points to a freed one.
    std::unique_ptr<mvr::core::EngineObjectNode> sourceNode(source->getNode());
}

} // namespace
