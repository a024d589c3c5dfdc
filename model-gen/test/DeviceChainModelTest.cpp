// Device chains and their containers on the model side: defaults, the messages to their nodes, the
// child records that mirror their lists, the played-event report and the plug-in output indices.
#include "model-gen/mavro_core/ChainSelectorClass.h"
#include "model-gen/mavro_core/DeviceChainClass.h"
#include "model-gen/mavro_core/EffectSelectorClass.h"
#include "model-gen/mavro_core/InstrumentSelectorClass.h"
#include "model-gen/mavro_core/NativeDeviceClass.h"
#include "model-gen/mavro_core/NestedDeviceChainClass.h"
#include "model-gen/mavro_core/NestedDeviceChainSlotBase.h"
#include "model-gen/mavro_core/NestedDeviceChainSlotClass.h"
#include "model-gen/mavro_core/NoteEffectLayerClass.h"
#include "model-gen/mavro_core/NoteEffectSelectorClass.h"
#include "model-gen/mavro_core/ParallelNestedDeviceChainContainerClass.h"
#include "model-gen/mavro_core/PluginMultioutDeviceChainContainerClass.h"
#include "model-gen/mavro_core/PluginOutputNestedDeviceChainClass.h"
#include "model-gen/pindra_protocol/InvokeOperationRequestBase.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/DocumentTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/PropertyDefinition.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/model-cpp/component/ComponentNodeWithChildren.h"
#include "src/main/model-cpp/device/ChainSelectorNode.h"
#include "src/main/model-cpp/device/DeviceChain.h"
#include "src/main/model-cpp/device/DeviceChainNode.h"
#include "src/main/model-cpp/device/EffectSelectorNode.h"
#include "src/main/model-cpp/device/InstrumentSelectorNode.h"
#include "src/main/model-cpp/device/MultiNestedDeviceChainContainer.h"
#include "src/main/model-cpp/device/NativeDevice.h"
#include "src/main/model-cpp/device/NestedDeviceChain.h"
#include "src/main/model-cpp/device/NestedDeviceChainNode.h"
#include "src/main/model-cpp/device/NestedDeviceChainSlotNode.h"
#include "src/main/model-cpp/device/NoteEffectLayerNode.h"
#include "src/main/model-cpp/device/NoteEffectSelectorNode.h"
#include "src/main/model-cpp/device/ParallelNestedDeviceChainContainerNode.h"
#include "src/main/model-cpp/device/PluginMultioutDeviceChainContainerNode.h"
#include "src/main/model-cpp/device/PluginOutputNestedDeviceChain.h"
#include "src/main/model-cpp/device/PluginOutputNestedDeviceChainNode.h"
#include "src/main/model-cpp/values/ProtocolValue.h"

#include "src/main/cpp/test/RealtimeAllocationHook.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using componenttest::Journal;

// A node that writes the messages (every argument) and child changes it receives.
class JournalingNode : public mvr::core::ComponentNodeWithChildren {
public:
    JournalingNode(mvr::core::EngineObject const* object, Journal* journal)
        : ComponentNodeWithChildren(object), mJournal(journal) {}
    // Each argument goes into the line in order, so one string compares the whole message. A BOOL
    // slot prints as a word and any other slot is read with getInt, which suits the flags,
    // positions and channels sent here: the index pair 2 and 5 under message 7 becomes "message 7
    // 2 5". Null arguments leave just the number.
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        std::string line = "message " + std::to_string(message);
        for (int i = 0; arguments != nullptr && i < arguments->getCount(); ++i)
            line += arguments->getSlotType(i) == engine::Arguments::BOOL ? (arguments->getBool(i) ? " true" : " false")
                                                                         : " " + std::to_string(arguments->getInt(i));
        mJournal->push_back(line);
    }
    // The child itself is dropped from the line, so a journal tells which list and which index
    // changed but not which object. Tests that care about the object ask the model with
    // getDeviceAt or getNestedDeviceChainAt.
    void doAddChildNode(unsigned int type, EngineObjectNode*, size_t index) override {
        mJournal->push_back("add " + std::to_string(type) + " at " + std::to_string(index));
    }
    void doRemoveChildNode(unsigned int type, EngineObjectNode*, size_t index) override {
        mJournal->push_back("remove " + std::to_string(type) + " at " + std::to_string(index));
    }
    void doClearChildNodes(unsigned int type) override { mJournal->push_back("clear " + std::to_string(type)); }

private:
    // Not owned. The node writes here whenever a record reaches it, so the journal has to outlive
    // the node; the fixture retires the nodes in TearDown, while its journals still exist.
    Journal* mJournal;
};

// Puts a real model class in front of a journaling node. Only the node's creation is replaced, so
// the setters and list methods under test are Base's own, and whatever they send ends up as text
// in the journal.
template <typename Base>
class Journaling : public Base {
public:
    explicit Journaling(Journal* journal) : mJournal(journal) {}
    // The caller receives a plain new node. Asking again after a deletion gives another node that
    // writes to the same journal, so the lines of both would follow each other.
    mvr::core::EngineObjectNode* doCreateNode() override { return new JournalingNode(this, mJournal); }

private:
    Journal* mJournal;
};

using JournalingChain = Journaling<mvr::core::DeviceChain>;
using JournalingDevice = Journaling<mvr::core::NativeDevice>;
using JournalingNested = Journaling<mvr::core::NestedDeviceChain>;
using JournalingOutputChain = Journaling<mvr::core::PluginOutputNestedDeviceChain>;
using JournalingContainer = Journaling<mvr::core::MultiNestedDeviceChainContainer>;

// The order of the definition is kept, so comparing two results checks both the names and their
// order. It compares names as text and says nothing about whether two classes share the same
// property objects.
std::vector<std::string> memberNames(pindra::core::ClassDefinition* definition) {
    std::vector<std::string> names;
    for (pindra::core::PropertyDefinition* property : definition->getPropertyDefinitions())
        names.push_back(modeltest::text(property->getName()));
    return names;
}

// Objects made through this fixture live as long as the test, whatever the test's own pointers do.
// Changes go through change(); the tests read the journal right after it returns, so the records
// have reached the node by then.
class ChainModel : public componenttest::NodeChangeFixture {
protected:
    // The nodes were built with raw pointers to their objects, so the objects have to stay until
    // their nodes are gone. Hence the order: ask for the deletion of each node in a change of its
    // own, let idle() finish the work, and only then drop the references. The base fixture goes
    // last because change() and idle() depend on it.
    void TearDown() override {
        for (auto const& object : withNodes)
            change([&] { object->deleteEngineObjectNode(); });
        idle();
        withNodes.clear();
        NodeChangeFixture::TearDown();
    }
    // For the object under test: its node exists on return, so the first setter a test calls
    // already has a receiver. Inserting at the front makes TearDown walk from the newest object to
    // the oldest.
    template <typename T>
    base::core::SmartPtr<T> withNode(Journal* into) {
        auto object = componenttest::makeJournaling<T>(into);
        change([&] { object->createEngineObjectNodeHierarchy(); });
        withNodes.insert(withNodes.begin(), base::core::SmartPtr<mvr::core::EngineObject>(object.get()));
        return object;
    }
    // For children: no node is made here, the container under test has to bring it about. Their
    // node messages go to itemJournal, so the exact comparisons on journal see the container's
    // lines alone.
    template <typename T>
    base::core::SmartPtr<T> item() {
        auto object = componenttest::makeJournaling<T>(&itemJournal);
        withNodes.insert(withNodes.begin(), base::core::SmartPtr<mvr::core::EngineObject>(object.get()));
        return object;
    }

    Journal journal;
    Journal itemJournal;
    // Kept alive until their nodes are retired, the last made first.
    std::vector<base::core::SmartPtr<mvr::core::EngineObject>> withNodes;
};

TEST_F(ChainModel, ANewChainHasNoFirstInstrumentAndDoesNotObserveItsInput) {
    auto chain = modeltest::withDefaults<mvr::core::DeviceChain>(mvr::core::DeviceChainClass::getInstance());
    ASSERT_NE(chain.get(), nullptr);
    // Positions count from 0, so 0 would name the first device and "none" needs a value outside
    // the list.
    EXPECT_EQ(chain->getPositionOfFirstInstrument(), -1);
    EXPECT_FALSE(chain->getObserveInputEvents());
    EXPECT_FALSE(mvr::core::DeviceChainClass::getInstance()->getObserveInputEventsAttributeDefinition()->isSettable());
}

TEST_F(ChainModel, EveryChangeOfTheTwoNodeValuesIsSentAlsoWhenUnchanged) {
    auto chain = withNode<JournalingChain>(&journal);
    // -1 and false repeat what a chain with defaults starts with, so a setter that skipped equal
    // values would lose the first and third line. The lines follow the order of the calls, not of
    // the message numbers: 2 carries the position, 1 the flag.
    change([&] {
        chain->doSetPositionOfFirstInstrument(-1);
        chain->doSetPositionOfFirstInstrument(2);
        chain->doSetObserveInputEvents(false);
        chain->doSetObserveInputEvents(true);
    });
    EXPECT_EQ(journal, (Journal{"message 2 -1", "message 2 2", "message 1 false", "message 1 true"}));
    EXPECT_EQ(chain->getPositionOfFirstInstrument(), 2);
    EXPECT_TRUE(chain->getObserveInputEvents());
}

TEST_F(ChainModel, PlaybackDevicesAreMirroredAndRemovingOneKeepsItInDevices) {
    auto chain = withNode<JournalingChain>(&journal);
    auto a = item<JournalingDevice>();
    auto b = item<JournalingDevice>();
    change([&] {
        chain->doAddDevice(a.get(), 0);
        chain->doAddDevice(b.get(), 1);
    });
    EXPECT_TRUE(journal.empty()); // "devices" is not mirrored
    // Being in the device list is enough to get a node, even though the chain's node hears nothing
    // of it.
    EXPECT_TRUE(a->hasNode());
    change([&] {
        chain->doAddPlaybackDevice(a.get(), 0);
        chain->doAddPlaybackDevice(b.get(), 1);
    });
    EXPECT_EQ(journal, (Journal{"add 0 at 0", "add 0 at 1"}));
    journal.clear();
    // The application names index 0 for the device at 1: the record carries 1, as the list removes it.
    change([&] { chain->doRemovePlaybackDevice(b.get(), 0, false); });
    EXPECT_EQ(journal, (Journal{"remove 0 at 1"}));
    EXPECT_EQ(chain->getPlaybackDeviceCount(), 1u);
    EXPECT_EQ(chain->getDeviceCount(), 2u);
    EXPECT_EQ(chain->getDeviceAt(1), b.get());
    // b's former index was 1 too, so this number alone does not prove the removal; the count of 1
    // checked above does.
    EXPECT_EQ(chain->getPlaybackDeviceIndex(b.get()), 1u); // absent: the count
    journal.clear();
    change([&] { chain->doRemovePlaybackDevice(b.get(), 0, false); });
    EXPECT_TRUE(journal.empty()); // not in the list: nothing to remove
    change([&] { chain->doClearPlaybackDevices(); });
    // The second clear meets an empty list and still sends its record, unlike the removal of an
    // absent device, which sends nothing.
    change([&] { chain->doClearPlaybackDevices(); });
    EXPECT_EQ(journal, (Journal{"clear 0", "clear 0"}));
    // Clearing the playback list leaves the device list alone, just as the single removal did.
    EXPECT_EQ(chain->getDeviceCount(), 2u);
}

// The second argument of withDefaults, 41, is the object id that the request must name. The path
// runs from the node's message into the chain's onMessage and from there into the client's
// reduction buffer, which the test empties and turns into text.
TEST_F(ChainModel, NodeMessageZeroReportsThePlayedVelocityToTheApplication) {
    auto chain = modeltest::withDefaults<mvr::core::DeviceChain>(mvr::core::DeviceChainClass::getInstance(), 41);
    pindra::protocol::ProtocolModel::getInstance();
    base::core::SmartPtr<documenttest::ReplicaClient> client(
        new documenttest::ReplicaClient(modeltest::registeredModel()));
    client->install(chain.get());
    std::vector<std::string> sent;
    client->onManagerThread([&] {
        std::unique_ptr<engine::Arguments> velocity(engine::Arguments::createWithFloat(0.5f));
        chain->onMessage(mvr::core::DeviceChain::EVENT_PLAYED_ON_ENGINE, velocity.get());
        std::unique_ptr<engine::Arguments> other(engine::Arguments::createWithFloat(0.25f));
        // A message with another number and a different velocity must leave no trace. Were it
        // reported as well, its 0.25 would add to what the buffer holds.
        chain->onMessage(3, other.get());
        base::core::SmartPtr<pindra::core::ModelObject> all = client->getReductionBuffer()->empty(nullptr);
        documenttest::describe(all.get(), sent);
        // Describing the request yields one line for the request itself, so its arguments are
        // described one by one after it. One request with one velocity makes the two lines
        // expected below.
        if (auto* invocation = dynamic_cast<pindra::protocol::InvokeOperationRequestBase*>(all.get()))
            for (uint64_t i = 0; i < invocation->getArgumentCount(); ++i)
                documenttest::describe(invocation->getArgumentAt(i), sent);
    });
    // Stopped before the checks, because a failing ASSERT leaves the test at once and would skip
    // anything placed after it.
    client->getObjectManager()->stop();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], "invoke_operation_request object_id=41 operation_id=967");
    // Searched for rather than compared, so the wording around the value may change; the line is
    // printed if the search fails.
    EXPECT_NE(sent[1].find("0.5"), std::string::npos) << sent[1];
}

TEST_F(ChainModel, NestedChainsAreMirroredWithTheirRealIndexAndAnEmptyClearStillQueues) {
    auto container = withNode<JournalingContainer>(&journal);
    auto a = item<JournalingNested>();
    auto b = item<JournalingNested>();
    auto c = item<JournalingNested>();
    change([&] {
        container->doAddNestedDeviceChain(a.get(), 0);
        container->doAddNestedDeviceChain(b.get(), 1);
        container->doAddNestedDeviceChain(c.get(), 2);
    });
    // The three additions are not the subject here; dropping their lines lets the next comparison
    // hold the removal alone.
    journal.clear();
    change([&] { container->doRemoveNestedDeviceChain(b.get(), 1, false); });
    EXPECT_EQ(journal, (Journal{"remove 0 at 1"}));
    EXPECT_EQ(container->getNestedDeviceChainAt(1), c.get());
    journal.clear();
    // After b has gone the list is a, c, so c sits at 1 while the call names 0. The record carries
    // the looked-up 1, the same rule as for playback devices.
    change([&] { container->doRemoveNestedDeviceChain(c.get(), 0, false); });
    EXPECT_EQ(journal, (Journal{"remove 0 at 1"}));
    journal.clear();
    change([&] { container->doClearNestedDeviceChains(); });
    // By now the list is empty, since the clear before it took a, the last chain left. A record is
    // queued all the same, which gives two equal lines.
    change([&] { container->doClearNestedDeviceChains(); });
    EXPECT_EQ(journal, (Journal{"clear 0", "clear 0"}));
    EXPECT_EQ(container->getNestedDeviceChainCount(), 0u);
}

TEST_F(ChainModel, NestedChainSendsItsSevenMessagesOnEveryChange) {
    // The default matters for the calls below: 60 is already the play note of a chain with
    // defaults, so both calls with 60 are repetitions and still have to send.
    EXPECT_EQ(modeltest::withDefaults<mvr::core::NestedDeviceChain>(mvr::core::NestedDeviceChainClass::getInstance())
                  ->getPlayNote(),
              60);
    auto chain = withNode<JournalingNested>(&journal);
    change([&] {
        chain->doSetIsForDrums(true);
        chain->doSetHasDedicatedNoteInput(false);
        chain->doSetPlayNote(60);
        chain->doSetPlayNote(60);
        chain->doSetActive(false);
        chain->doSetCompensationLatencyInSamples(128);
        chain->doSetFilterNoteChannel(3);
        chain->doSetOverrideNoteChannel(5);
    });
    // Eight calls give eight lines with the numbers 0 to 6, as message 2 appears twice. The node
    // knows these values by number alone, so renumbering one on the model side has to be matched
    // in the node.
    EXPECT_EQ(journal, (Journal{"message 0 true", "message 1 false", "message 2 60", "message 2 60", "message 3 false",
                                "message 4 128", "message 5 3", "message 6 5"}));
}

// The latency message carries the chain's new input delay lines: where it is applied (the audio thread)
// nothing is allocated, also when the delay returns to 0.
TEST_F(ChainModel, ANestedChainsLatencyChangeAllocatesNothingWhereItIsApplied) {
    engine::test::TestEngine engine{256};
    auto chain = modeltest::withDefaults<mvr::core::NestedDeviceChain>(mvr::core::NestedDeviceChainClass::getInstance());
    auto inner = modeltest::withDefaults<mvr::core::DeviceChain>(mvr::core::DeviceChainClass::getInstance());
    // Sets the inner chain directly on the model, before there is a node. The hierarchy created
    // below then includes it, and the nested chain's node has an inner chain node whose delays can
    // be read.
    mvr::core::NestedDeviceChainClass::getInstance()->getDeviceChainRelationshipDefinition()->initValue(chain.get(),
                                                                                                      inner.get());
    change([&] { chain->createEngineObjectNodeHierarchy(); });
    withNodes.insert(withNodes.begin(), base::core::SmartPtr<mvr::core::EngineObject>(chain.get()));
    auto* node = dynamic_cast<mvr::core::NestedDeviceChainNode*>(chain->getNode());
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->getDeviceChain(), nullptr);
    // The steps are a delay as long as the engine's block, one longer than it, and the way back to
    // none, where old delay lines have to be let go.
    for (int latency : {256, 300, 0}) {
        // Written out instead of using change(), because the two halves must be told apart.
        // Between beginChange and endChange the model side may allocate what the message carries;
        // the counter is started after that.
        mvr::core::NodeManager::setCurrent(&manager);
        manager.beginChange();
        chain->doSetCompensationLatencyInSamples(latency);
        manager.endChange();
        mvr::core::NodeManager::setCurrent(nullptr);
        enginetest::startCountingAllocations();
        // The one call being measured. Everything the new delay needs must have come with the
        // message, so applying it can do without the heap.
        manager.processQueue();
        EXPECT_EQ(enginetest::stopCountingAllocations(), 0) << "latency " << latency;
        // Runs after counting has stopped, so work left over from the change, such as releasing
        // what was replaced, does not count against the audio thread.
        idle();
        // One latency value sets both delays. If they differed, notes and audio of the chain would
        // drift apart by the difference.
        EXPECT_EQ(node->getDeviceChain()->getInputAudioDelay(), latency);
        EXPECT_EQ(node->getDeviceChain()->getInputNoteDelay(), latency);
    }
}

TEST_F(ChainModel, SubtrackSendsCountOutsideItsRangeIsRefused) {
    auto slot = modeltest::withDefaults<mvr::core::NestedDeviceChainSlotBase>(
        mvr::core::NestedDeviceChainSlotClass::getInstance());
    ASSERT_NE(slot.get(), nullptr);
    EXPECT_TRUE(slot->getMustHaveDeviceChain());
    EXPECT_FALSE(slot->getShouldDevicesInSlotDetermineDeviceType());
    EXPECT_FALSE(slot->getShowMixerAsSubtrack());
    // 9 is the highest count accepted, and 10 in the list below is the first one refused. A
    // refused value leaves the old one standing.
    slot->doSetSubtrackSendsCount(9);
    EXPECT_EQ(slot->getSubtrackSendsCount(), 9);
    // Cut down to one byte, 256 would become 0 and 265 would become 9, both within range, so the
    // check has to see the full value. As 9 is already stored, 256 is the one that would show a
    // late check.
    for (int32_t wrong : {10, 265, -1, 256})
        slot->doSetSubtrackSendsCount(wrong);
    EXPECT_EQ(slot->getSubtrackSendsCount(), 9);
}

TEST_F(ChainModel, OutputIndicesSendTheChannelPairEveryTime) {
    auto chain = withNode<JournalingOutputChain>(&journal);
    change([&] {
        chain->doSetOutputIndices({3});
        chain->doSetOutputIndices({2, 5});
        chain->doSetOutputIndices({2, 5});
        chain->doSetOutputIndices({});
    });
    // The message has a fixed shape of two channels: a single index is sent as both, {3} becoming
    // 3 3, and an empty list as -1 -1. The repeated {2, 5} is sent again, so the node may get the
    // same pair twice in a row.
    EXPECT_EQ(journal, (Journal{"message 7 3 3", "message 7 2 5", "message 7 2 5", "message 7 -1 -1"}));
    EXPECT_TRUE(chain->getOutputIndices().empty());
}

// Contrasts the two setters: doSetOutputIndices stores the value in the model, while
// setOutputIndices turns it into a request to the application.
TEST_F(ChainModel, TheEnginesOutputIndicesChangeIsOneRequestAndNotStored) {
    auto chain = modeltest::withDefaults<mvr::core::PluginOutputNestedDeviceChain>(
        mvr::core::PluginOutputNestedDeviceChainClass::getInstance(), 23);
    // Done before sentBy starts to collect, so the stored value is in place and does not count as
    // something sent.
    chain->doSetOutputIndices({1});
    std::vector<std::string> sent = documenttest::sentBy(chain.get(), [&](pindra::client::Client*) {
        chain->setOutputIndices({4, 5});
    });
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("5347"), std::string::npos) << sent[0];
    // Still the value from before the call. Code that reads the indices right after
    // setOutputIndices gets the old ones.
    EXPECT_EQ(chain->getOutputIndices(), (std::vector<int32_t>{1}));
}

TEST(ChainClasses, SubclassesListTheMembersOfTheirParentsInOrder) {
    modeltest::registeredModel();
    // Equality means the subclass adds no member and moves none. A member added to the subclass
    // alone breaks this line, one added to the parent has to appear in both lists.
    EXPECT_EQ(memberNames(mvr::core::NoteEffectLayerClass::getInstance()),
              memberNames(mvr::core::ParallelNestedDeviceChainContainerClass::getInstance()));
    EXPECT_EQ(memberNames(mvr::core::EffectSelectorClass::getInstance()),
              memberNames(mvr::core::ChainSelectorClass::getInstance()));
    std::vector<std::string> selector = memberNames(mvr::core::ChainSelectorClass::getInstance());
    // Has to stop the test when it fails: size() is unsigned, so size() - 2 on a shorter list
    // would wrap round to a huge index.
    ASSERT_GE(selector.size(), 2u);
    EXPECT_EQ(selector[selector.size() - 2], "nested_device_chains");
    EXPECT_EQ(selector.back(), "indexed_value_atom");
    EXPECT_EQ(memberNames(mvr::core::PluginMultioutDeviceChainContainerClass::getInstance()),
              memberNames(mvr::core::ParallelNestedDeviceChainContainerClass::getInstance()));
}

TEST(ChainClasses, EachClassMakesItsOwnNode) {
    engine::test::TestEngine engine{256}; // the chain nodes build their processors for it
    modeltest::registeredModel();
    using Check = bool (*)(mvr::core::EngineObjectNode*);
    struct {
        pindra::core::ClassDefinition* definition;
        Check isExpected;
    } const cases[] = {
        {mvr::core::DeviceChainClass::getInstance(),
         [](mvr::core::EngineObjectNode* n) { return dynamic_cast<mvr::core::DeviceChainNode*>(n) != nullptr; }},
        {mvr::core::NestedDeviceChainClass::getInstance(),
         [](mvr::core::EngineObjectNode* n) { return dynamic_cast<mvr::core::NestedDeviceChainNode*>(n) != nullptr; }},
        {mvr::core::PluginOutputNestedDeviceChainClass::getInstance(),
         [](mvr::core::EngineObjectNode* n) {
             return dynamic_cast<mvr::core::PluginOutputNestedDeviceChainNode*>(n) != nullptr;
         }},
        {mvr::core::ParallelNestedDeviceChainContainerClass::getInstance(),
         [](mvr::core::EngineObjectNode* n) {
             return dynamic_cast<mvr::core::ParallelNestedDeviceChainContainerNode*>(n) != nullptr;
         }},
        {mvr::core::NoteEffectLayerClass::getInstance(),
         [](mvr::core::EngineObjectNode* n) { return dynamic_cast<mvr::core::NoteEffectLayerNode*>(n) != nullptr; }},
        {mvr::core::ChainSelectorClass::getInstance(),
         [](mvr::core::EngineObjectNode* n) {
             // A dynamic_cast also accepts derived classes, so the first cast alone would let a
             // more specialised selector node pass. The second rules out the instrument selector's
             // node.
             return dynamic_cast<mvr::core::ChainSelectorNode*>(n) != nullptr &&
                    dynamic_cast<mvr::core::InstrumentSelectorNode*>(n) == nullptr;
         }},
        {mvr::core::InstrumentSelectorClass::getInstance(),
         [](mvr::core::EngineObjectNode* n) { return dynamic_cast<mvr::core::InstrumentSelectorNode*>(n) != nullptr; }},
        {mvr::core::NoteEffectSelectorClass::getInstance(),
         [](mvr::core::EngineObjectNode* n) { return dynamic_cast<mvr::core::NoteEffectSelectorNode*>(n) != nullptr; }},
        {mvr::core::EffectSelectorClass::getInstance(),
         [](mvr::core::EngineObjectNode* n) { return dynamic_cast<mvr::core::EffectSelectorNode*>(n) != nullptr; }},
        {mvr::core::NestedDeviceChainSlotClass::getInstance(),
         [](mvr::core::EngineObjectNode* n) {
             return dynamic_cast<mvr::core::NestedDeviceChainSlotNode*>(n) != nullptr;
         }},
        {mvr::core::PluginMultioutDeviceChainContainerClass::getInstance(),
         [](mvr::core::EngineObjectNode* n) {
             return dynamic_cast<mvr::core::PluginMultioutDeviceChainContainerNode*>(n) != nullptr;
         }},
    };
    for (auto const& c : cases) {
        auto object = modeltest::withDefaults<mvr::core::EngineObject>(c.definition);
        ASSERT_NE(object.get(), nullptr) << modeltest::text(c.definition->getName());
        // doCreateNode is called directly, without a change or a hierarchy, so the test owns the
        // result. It is declared after its object and so is destroyed first at the end of each
        // round, while the object it was built from is alive.
        std::unique_ptr<mvr::core::EngineObjectNode> node(object->doCreateNode());
        EXPECT_TRUE(c.isExpected(node.get())) << modeltest::text(c.definition->getName());
    }
}

} // namespace
