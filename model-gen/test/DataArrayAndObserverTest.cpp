// Data arrays travel between the model and the modular graph as events whose payload is 4 x "data_size"
// bytes; port observers condense an outport's chunk into a readout in shared memory that another process
// reads.
#include "base/core/SharedMemory.h"
#include "base/core/SharedResourceName.h"
#include "model-gen/mavro_common_atoms/DataArrayComponentClass.h"
#include "model-gen/mavro_core/AudioPortObserverClass.h"
#include "model-gen/mavro_core/DiscreteParameterPortObserverClass.h"
#include "model-gen/mavro_core/EngineSharedMemoryHelperClass.h"
#include "model-gen/mavro_core/EventPortObserverClass.h"
#include "model-gen/mavro_core/PortObserverClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/DocumentRootNodeTestSupport.h"
#include "model-gen/test/DocumentTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "model-gen/test/SharedMemoryApplication.h"
#include "pindra/core/WriteOptions.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/atoms/vorta-tables/DataArrayComponent.h"
#include "src/main/model-cpp/atoms/vorta-tables/DataArrayComponentNode.h"
#include "src/main/model-cpp/component/Atom.h"
#include "src/main/model-cpp/component/ComponentNode.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"
#include "src/main/model-cpp/document/MavroDocumentNode.h"
#include "src/main/model-cpp/port/AudioPortObserver.h"
#include "src/main/model-cpp/port/DiscreteParameterPortObserver.h"
#include "src/main/model-cpp/port/EventPortObserver.h"
#include "src/main/model-cpp/port/PortObserverNodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using base::core::SmartPtr;
using mvr::common_atoms::DataArrayComponent;
using mvr::common_atoms::DataArrayComponentClass;
using mvr::common_atoms::DataArrayComponentNode;
using namespace engine::test;

// Copies `floats` floats out of record `i`, starting 4 bytes in, where the payload begins. Nothing
// checks the count, so a caller must not ask for more floats than "data_size" gave the record. The
// memcpy lets the payload lie at an address that is not aligned for float.
std::vector<float> payloadOf(engine::EventBufferBase const* buffer, unsigned i, unsigned floats) {
    std::vector<float> values(floats);
    std::memcpy(values.data(), static_cast<unsigned char const*>(buffer->getRecord(i)) + 4, floats * 4);
    return values;
}

// Holds one component and the node made from it. Both are null until a test calls build, so build
// comes first in each test; after that a test alternates sets on the component, wrapped in change,
// with calls to process on the node.
class DataArrays : public componenttest::NodeChangeFixture {
protected:
    SmartPtr<DataArrayComponent> component;
    std::unique_ptr<DataArrayComponentNode> node;
    engine::Context context = makeContext(64);

    // The size is initialised before the node is created from the component, so the node's port is
    // made for that size. configureProcessFunc is called by hand here, before a test sets an
    // array.
    void build(int32_t dataSize) {
        component = componenttest::make<DataArrayComponent>(DataArrayComponentClass::getInstance());
        DataArrayComponentClass::getInstance()->getDataSizeAttributeDefinition()->initValue(component.get(), dataSize);
        node.reset(static_cast<DataArrayComponentNode*>(component->createEngineObjectNodeHierarchy()));
        node->configureProcessFunc();
    }
    // The pointer belongs to the node's outport 0, so it must not be used after the node is reset.
    // The cast is unchecked and relies on port 0 being an event port.
    engine::EventBufferBase* published() {
        return static_cast<engine::EventOutport*>(node->getOutport(0))->getEventBuffer();
    }
    // The node goes before the component it was created from, with idle between the two, and the
    // base fixture is torn down last. Keep this order when adding members.
    void TearDown() override {
        node.reset();
        idle();
        component = nullptr;
        NodeChangeFixture::TearDown();
    }
};

} // namespace

TEST_F(DataArrays, PortTypeCarriesFourBytesPerFloat) {
    build(16);
    // 16 floats take 64 bytes, which is the 0x40 in the low part of the type; 0x8000 is set
    // besides. The record is 8 bytes larger than the payload, 72 in this case.
    EXPECT_EQ(node->getOutPortType(0), 0x8040u);
    EXPECT_EQ(node->getOutPortType(1), mvr::core::ComponentNode::NO_PORT_TYPE);
    EXPECT_EQ(node->getNumOutPorts(), 1u);
    EXPECT_EQ(node->getOutport(1), nullptr);
    EXPECT_EQ(published()->getRecordSize(), 0x40 + 8);
    EXPECT_FALSE(node->getProcessFunc().hasFunction()); // nothing to publish yet
}

TEST_F(DataArrays, TheLastArraySetBeforeAChunkIsPublishedOnceAndPaddedOrCut) {
    build(4);
    // Two sets come before one call of process, and one event results: the first array is
    // replaced, not queued. The two floats of {7, 8} are filled up with zeros to the four of
    // "data_size".
    change([&] { component->doSetData({1, 2, 3, 4, 5, 6}); });
    change([&] { component->doSetData({7, 8}); });
    ASSERT_TRUE(node->getProcessFunc().hasFunction());
    node->process(&context);
    ASSERT_EQ(published()->getCount(), 1u);
    EXPECT_EQ(published()->getTimeAt(0), 0);
    EXPECT_EQ(payloadOf(published(), 0, 4), (std::vector<float>{7, 8, 0, 0}));
    // The test does not clear the buffer itself, so a count of 0 shows two things: process drops
    // the event of the chunk before, and an array already published is not sent again.
    node->process(&context);
    EXPECT_EQ(published()->getCount(), 0u);
    change([&] { component->doSetData({1, 2, 3, 4, 5, 6}); });
    node->process(&context);
    EXPECT_EQ(payloadOf(published(), 0, 4), (std::vector<float>{1, 2, 3, 4}));
    // An empty array stops the node.
    change([&] { component->doSetData({}); });
    EXPECT_FALSE(node->getProcessFunc().hasFunction());
}

TEST_F(DataArrays, ArraysFromTheGraphReturnToTheModelInOrder) {
    build(2);
    // This gives the node a process function, which it lacks after build alone.
    change([&] { component->doSetData({0, 0}); });
    // The graph's port has a payload of 8 bytes, the two floats of this node's "data_size".
    engine::EventOutport graph(engine::getVortaEventPortType(false, 8), 4);
    node->connectInport(0, &graph);
    for (float base : {10.0f, 20.0f}) {
        // 16 bytes are 4 before the payload, 8 of payload and 4 after it, the same layout as the
        // node's own records. Zeroing the whole record gives the bytes around the payload a
        // defined value. The loop appends {10, 11} and then {20, 21} to the same chunk, so the
        // checks below can tell which of them wins.
        unsigned char record[16] = {};
        float values[2] = {base, base + 1};
        std::memcpy(record + 4, values, sizeof values);
        graph.getEventBuffer()->appendRecord(record);
    }
    node->process(&context);
    // The object-manager thread takes the two arrays in a change of its own and sends the last one back.
    change([&] { idle(); });
    EXPECT_EQ(component->getData(), (std::vector<float>{20, 21}));
    // With the graph's events gone, the next call of process has no new input, so the array it
    // publishes can only be the one that came back from the component.
    graph.getEventBuffer()->clear();
    node->process(&context);
    ASSERT_EQ(published()->getCount(), 1u);
    EXPECT_EQ(payloadOf(published(), 0, 2), (std::vector<float>{20, 21}));
}

// The node hears of every set from the application, also of one that changes nothing stored.
TEST_F(DataArrays, AnElementEqualArrayIsStillSentToTheNode) {
    build(2);
    change([&] { component->doSetData({3, 4}); });
    node->process(&context);
    // This second call empties the outport again. Without it the event counted at the end could be
    // a leftover of the first set and not the result of the equal one.
    node->process(&context);
    EXPECT_EQ(published()->getCount(), 0u);
    change([&] { component->doSetData({3, 4}); });
    node->process(&context);
    ASSERT_EQ(published()->getCount(), 1u);
    EXPECT_EQ(payloadOf(published(), 0, 2), (std::vector<float>{3, 4}));
}

// The node's message 0 counts bytes: 10 of them are two whole floats, which the component stores and asks
// the application to store too ("data", member 6609).
TEST_F(DataArrays, ANodeMessageOfTenBytesStoresTwoFloatsAndAsksTheApplication) {
    build(4);
    // The third float is there to be left out: 10 / 4 gives 2 with 2 bytes over, and rounding up
    // would store 9.0 as well. The array is declared before the message that points to it, so it
    // also outlives it.
    float buffer[3] = {1.5f, -2.0f, 9.0f};
    std::unique_ptr<engine::Arguments> message(engine::Arguments::createWithInt(10));
    message->addPointer(buffer);
    std::vector<std::string> sent =
        documenttest::sentBy(component.get(), [&](pindra::client::Client*) { component->onMessage(0, message.get()); });
    EXPECT_EQ(component->getData(), (std::vector<float>{1.5f, -2.0f}));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("float_array_value_change_request"), std::string::npos) << sent[0];
    EXPECT_NE(sent[0].find("6609"), std::string::npos) << sent[0];
}

// The compact binary carries the component's members, then "data" and then "data_size".
TEST(DataArrayComponentClass, DataComesBeforeDataSizeOnTheWire) {
    std::vector<int32_t> ids = modeltest::memberIds(DataArrayComponentClass::getInstance());
    // Stops the test here if there are fewer than two ids, since `ids.end() - 2` below would then
    // point before the start of the vector.
    ASSERT_GE(ids.size(), 2u);
    EXPECT_EQ(std::vector<int32_t>(ids.end() - 2, ids.end()), (std::vector<int32_t>{6609, 6613}));
    auto made = modeltest::withDefaults<DataArrayComponent>(DataArrayComponentClass::getInstance());
    made->doSetData({0.25f});
    std::vector<unsigned char> bytes;
    made->asByteArray(bytes, pindra::core::WriteOptions::DEFAULT);
    // The float 0.25 (big-endian 3E 80 00 00) comes before the size 256 (00 00 01 00).
    std::vector<unsigned char> const quarter{0x3E, 0x80, 0x00, 0x00}, size{0x00, 0x00, 0x01, 0x00};
    auto at = std::search(bytes.begin(), bytes.end(), quarter.begin(), quarter.end());
    ASSERT_NE(at, bytes.end());
    // The search for the size starts behind the four bytes of the float, so the match cannot
    // overlap them.
    EXPECT_NE(std::search(at + 4, bytes.end(), size.begin(), size.end()), bytes.end());
    // std::search returns the end of its range when it finds nothing, and the range here ends at
    // `at`. Equality therefore means that the bytes of the size do not occur before the float.
    EXPECT_EQ(std::search(bytes.begin(), at, size.begin(), size.end()), at);
}

namespace {

// An atom whose node answers the test's outports: 0 audio, 1 integer events, 2 bool events, 3 plain
// events.
class ObservedNode : public mvr::core::EngineObjectNode {
public:
    ObservedNode(mvr::core::EngineObject const* object, engine::Outport* const* ports)
        : EngineObjectNode(object), mPorts(ports) {}
    // The index is checked because the array has exactly four entries; an index of 4 or more gives
    // null.
    engine::Outport* getOutport(unsigned int index) override { return index < 4 ? mPorts[index] : nullptr; }

private:
    // Points to an array the node does not own. In these tests it is the fixture's `ports`, which
    // outlives the node because TearDown resets the node first.
    engine::Outport* const* mPorts;
};

// Hands the array of ports on to the node it creates, so a test can observe ports it fills itself,
// with no real atom behind them.
class ObservedAtom : public mvr::core::Atom {
public:
    explicit ObservedAtom(engine::Outport* const* ports) : mPorts(ports) {}
    mvr::core::EngineObjectNode* doCreateNode() override { return new ObservedNode(this, mPorts); }

private:
    engine::Outport* const* mPorts;
};

// Connects real observer nodes to ports the tests fill by hand. observe builds an observer for one
// port and one block, collectData writes that block, and readout and at read it back through the
// shared memory client. Tests that use several observers at once give each its own block so their
// results stay apart.
class PortObservers : public componenttest::NodeChangeFixture {
protected:
    static constexpr int BLOCK_SIZE = 2048, BLOCKS = 4;
    // The process id keeps test runs that go on at the same time from sharing a segment.
    std::string const name = "quenda-port-observers-" + std::to_string(getpid());
    std::unique_ptr<sharedmemorytest::SegmentWithClient> segment;
    engine::AudioOutport audio{256, 1};
    engine::DiscreteParameterOutport ints{24, 8};
    engine::DiscreteParameterOutport bools{25, 8};
    engine::EventOutport events{8, 8};
    // The position in this array is the port index passed to observe: 0 audio, 1 ints, 2 bools, 3
    // events. Reordering it changes what the tests observe.
    engine::Outport* ports[4] = {&audio, &ints, &bools, &events};
    SmartPtr<ObservedAtom> observed;
    std::unique_ptr<mvr::core::EngineObjectNode> observedNode;
    std::vector<std::unique_ptr<mvr::core::PortObserverNode>> nodes;
    // Keeps the observers and their helpers referenced after observe returns, for as long as the
    // nodes made from them are in use.
    std::vector<SmartPtr<pindra::core::ModelObject>> objects;
    engine::Context context = makeContext(256);

    void SetUp() override {
        NodeChangeFixture::SetUp();
        segment = std::make_unique<sharedmemorytest::SegmentWithClient>(name, BLOCK_SIZE, BLOCKS);
        observed = componenttest::makeJournaling<ObservedAtom>(ports);
        observedNode.reset(observed->createEngineObjectNodeHierarchy());
    }
    // Takes things down from the users to what they use: first the observer nodes, then their
    // objects, then the observed node and its atom. The segment goes after them, since the
    // observer nodes write into it.
    void TearDown() override {
        nodes.clear();
        objects.clear();
        observedNode.reset();
        observed = nullptr;
        segment.reset();
        NodeChangeFixture::TearDown();
    }
    // An observer of the given class on port `port`, its readout in block `block`.
    template <typename T, typename Definition>
    // Observing `object` when given, else the fixture's atom.
    mvr::core::PortObserverNode* observe(Definition* definition, int32_t port, int block, bool withObject = true,
                                         mvr::core::EngineObject* object = nullptr) {
        auto observer = componenttest::make<T>(definition);
        auto helper = componenttest::make<mvr::core::EngineSharedMemoryHelper>(
            mvr::core::EngineSharedMemoryHelperClass::getInstance());
        // The id of the shared memory is a byte offset in the segment: block 1 has id 2048 and
        // block 3 has id 6144. readout computes the same product, so the two must change together.
        mvr::core::EngineSharedMemoryHelperClass::getInstance()->getSharedMemoryIdAttributeDefinition()->initValue(
            helper.get(), block * BLOCK_SIZE);
        auto* observers = mvr::core::PortObserverClass::getInstance();
        observers->getEngineSharedMemoryHelperRelationshipDefinition()->initValue(observer.get(), helper.get());
        if (withObject)
            observers->getEngineObjectRelationshipDefinition()->initValue(observer.get(),
                                                                          object ? object : observed.get());
        observers->getPortIndexAttributeDefinition()->initValue(observer.get(), port);
        // The helper, the observed object and the port index are all initialised before this line
        // creates the node from the observer. A new setting belongs above it too.
        nodes.emplace_back(static_cast<mvr::core::PortObserverNode*>(observer->createEngineObjectNodeHierarchy()));
        objects.push_back(SmartPtr<pindra::core::ModelObject>(observer.get()));
        objects.push_back(SmartPtr<pindra::core::ModelObject>(helper.get()));
        // The vector may grow with later calls, but that moves only the unique_ptrs, so a returned
        // pointer stays valid until `nodes` is cleared.
        return nodes.back().get();
    }
    unsigned char* readout(int block) {
        return static_cast<unsigned char*>(
            base::core::engineSharedMemoryClient->getSharedMemoryAddress(block * BLOCK_SIZE));
    }
    // Reads a value at a byte offset within the readout. Copying with memcpy puts no alignment
    // demand on the offset, but V must be trivially copyable.
    template <typename V>
    V at(int block, size_t offset) {
        V value;
        std::memcpy(&value, readout(block) + offset, sizeof value);
        return value;
    }
};

} // namespace

TEST_F(PortObservers, EventActivityCountsDownFromTen) {
    auto* node = observe<mvr::core::EventPortObserver>(mvr::core::EventPortObserverClass::getInstance(), 3, 1);
    engine::Event e;
    static_cast<engine::EventBuffer<engine::Event>*>(events.getEventBuffer())->addEvent(e);
    node->collectData(&context);
    // A chunk with an event sets the readout to 10, and each chunk without one lowers it by one.
    // With the 11 empty chunks that makes 12 values, the last two both 0: the unsigned count stops
    // there and does not wrap.
    std::vector<uint32_t> seen = {at<uint32_t>(1, 0)};
    events.getEventBuffer()->clear();
    for (int i = 0; i < 11; ++i) {
        node->collectData(&context);
        seen.push_back(at<uint32_t>(1, 0));
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0}));
}

TEST_F(PortObservers, DiscreteValueIsTheValueInForceAlsoAfterAChunkWithoutChanges) {
    auto* intNode = observe<mvr::core::DiscreteParameterPortObserver>(
        mvr::core::DiscreteParameterPortObserverClass::getInstance(), 1, 1);
    auto* boolNode = observe<mvr::core::DiscreteParameterPortObserver>(
        mvr::core::DiscreteParameterPortObserverClass::getInstance(), 2, 2);
    auto* plainNode = observe<mvr::core::DiscreteParameterPortObserver>(
        mvr::core::DiscreteParameterPortObserverClass::getInstance(), 3, 3);
    auto* intBuffer = static_cast<engine::EventBuffer<engine::IntEvent>*>(ints.getEventBuffer());
    intBuffer->addEvent(engine::IntEvent{0, -7});
    // 256 equals the length of the context, one past its last frame, and the value 9 still counts
    // as the chunk's last change.
    intBuffer->addEvent(engine::IntEvent{256, 9});
    engine::BoolEvent on;
    on.value = true;
    static_cast<engine::EventBuffer<engine::BoolEvent>*>(bools.getEventBuffer())->addEvent(on);
    // The fill makes the 0 expected from the plain event port meaningful: without a write the test
    // would read 0x5A5A5A5A.
    std::memset(readout(3), 0x5A, 4);
    static_cast<engine::EventBuffer<engine::Event>*>(events.getEventBuffer())->addEvent(engine::Event{0, 42});
    auto collect = [&] {
        for (auto* n : {intNode, boolNode, plainNode})
            n->collectData(&context);
        return std::vector<int32_t>{at<int32_t>(1, 0), at<int32_t>(2, 0), at<int32_t>(3, 0)};
    };
    // The last change of the chunk is in force; a port of plain events carries no value.
    EXPECT_EQ(collect(), (std::vector<int32_t>{9, 1, 0}));
    // The next chunk changes nothing: the ports keep only the value in force.
    ints.clear();
    bools.clear();
    events.getEventBuffer()->clear();
    EXPECT_EQ(collect(), (std::vector<int32_t>{9, 1, 0}));
}

TEST_F(PortObservers, WithoutAnObservedNodeNothingIsWritten) {
    // 1043 bytes reach to the last byte of the audio readout that the test of the other process
    // looks at, offset 1042. All three observers below share block 1, so a write by any of them
    // within that range shows up.
    std::memset(readout(1), 0x5A, 1043);
    for (auto* n :
         {observe<mvr::core::EventPortObserver>(mvr::core::EventPortObserverClass::getInstance(), 3, 1, false),
          observe<mvr::core::DiscreteParameterPortObserver>(
              mvr::core::DiscreteParameterPortObserverClass::getInstance(), 1, 1, false),
          observe<mvr::core::AudioPortObserver>(mvr::core::AudioPortObserverClass::getInstance(), 0, 1, false)}) {
        EXPECT_EQ(n->getObservedNode(), nullptr);
        n->collectData(&context);
    }
    for (int i = 0; i < 1043; ++i)
        ASSERT_EQ(readout(1)[i], 0x5A) << i;
}

namespace {

// A component node that counts its two outports and reads them from an array of two.
class TwoOutportsNode : public mvr::core::ComponentNode {
public:
    TwoOutportsNode(mvr::core::EngineObject const* object, engine::Outport* const* ports)
        : ComponentNode(object), mPorts(ports) {}
    unsigned int getNumOutPorts() const override { return 2; }
    // There is no bounds check here, unlike in ObservedNode. A caller has to compare the index
    // with getNumOutPorts first, and the test below depends on the observer doing so.
    engine::Outport* getOutport(unsigned int index) override { return mPorts[index]; }

private:
    engine::Outport* const* mPorts;
};

class TwoOutportsAtom : public mvr::core::Atom {
public:
    explicit TwoOutportsAtom(engine::Outport* const* ports) : mPorts(ports) {}
    mvr::core::EngineObjectNode* doCreateNode() override { return new TwoOutportsNode(this, mPorts); }

private:
    engine::Outport* const* mPorts;
};

} // namespace

TEST_F(PortObservers, AnIndexPastTheObservedOutportsObservesNothing) {
    // With two outports the valid indexes are 0 and 1, so 2 is the first one past the end.
    engine::Outport* two[2] = {&events, &ints};
    auto component = componenttest::makeJournaling<TwoOutportsAtom>(two);
    std::unique_ptr<mvr::core::EngineObjectNode> componentNode(component->createEngineObjectNodeHierarchy());
    auto observeComponent = [&](int32_t port, int block) {
        return observe<mvr::core::EventPortObserver>(mvr::core::EventPortObserverClass::getInstance(), port, block,
                                                     true, component.get());
    };
    static_cast<engine::EventBuffer<engine::Event>*>(events.getEventBuffer())->addEvent(engine::Event{0, 1});
    std::memset(readout(2), 0x5A, 4);
    auto* inside = observeComponent(0, 1);
    auto* past = observeComponent(2, 2);
    // The observed node is found even for the index past the end; only its outport is missing.
    // This differs from the test before, where there is no observed node at all.
    EXPECT_EQ(past->getObservedNode(), componentNode.get());
    EXPECT_EQ(inside->doGetOutportToObserve(), &events);
    EXPECT_EQ(past->doGetOutportToObserve(), nullptr);
    inside->collectData(&context);
    past->collectData(&context);
    EXPECT_EQ(at<uint32_t>(1, 0), 10u);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(readout(2)[i], 0x5A) << i;
    // The observer nodes refer to `componentNode`, a local of this test. TearDown would clear them
    // only after the locals are gone, so they are cleared here first.
    nodes.clear();
    componentNode.reset();
}

TEST_F(PortObservers, AudioReadoutIsReadBackByAnotherProcess) {
    auto* node = observe<mvr::core::AudioPortObserver>(mvr::core::AudioPortObserverClass::getInstance(), 0, 1);
    std::vector<float> first(256, 0.25f), second(256, 0.0f);
    // The marked samples sit where the ring takes its entries, every 100 frames, counted on across
    // chunks. Frames 0, 100 and 200 fall into the first chunk; the next, 300, is frame 300 - 256 =
    // 44 of the second.
    first[0] = 1.0f;
    first[100] = -1.0f;
    first[200] = -1.5f;
    second[44] = 0.5f;
    std::memcpy(audio.getBuffer()->data(), first.data(), first.size() * 4);
    audio.getBuffer()->afterWrite(false);
    node->collectData(&context);
    float mean = audio.getBuffer()->mean(256);
    // The second chunk is copied in without another afterWrite, yet the figures expected below are
    // its own. The observer must therefore work from the samples now in the buffer and not from a
    // result kept from the first chunk.
    std::memcpy(audio.getBuffer()->data(), second.data(), second.size() * 4);
    node->collectData(&context);

    std::string shm = base::core::getSharedResourceName(base::core::String((name + "-0").c_str()));
    // The script puts /dev/shm/ in front of the name, so a leading slash is removed. The format
    // '<4fH' has no padding and takes 4 x 4 + 2 = 18 bytes, which is why the ring is read from
    // b+18.
    if (!shm.empty() && shm[0] == '/')
        shm.erase(0, 1);
    // The helper's readout starts 8 bytes into its block.
    std::string const script = "import mmap,os,struct\n"
                               "fd=os.open('/dev/shm/" +
                               shm +
                               "',os.O_RDONLY)\n"
                               "m=mmap.mmap(fd," +
                               std::to_string(BLOCK_SIZE * BLOCKS) +
                               ",prot=mmap.PROT_READ)\n"
                               "b=" +
                               std::to_string(BLOCK_SIZE + 8) +
                               "\n"
                               "f=struct.unpack_from('<4fH',m,b)\n"
                               "r=struct.unpack_from('<5b',m,b+18)\n"
                               "print('%.4f %.4f %.4f %.4f %d' % f, *r, m[b+1042])\n";
    // The shell gets the script in double quotes, so the script itself may use only single quotes.
    FILE* python = popen(("/usr/bin/python3 -c \"" + script + "\"").c_str(), "r");
    ASSERT_NE(python, nullptr);
    char line[256] = {};
    // If the script fails before it prints, for instance because the segment cannot be opened,
    // there is no line to read and the test stops here.
    ASSERT_NE(fgets(line, sizeof line, python), nullptr);
    EXPECT_EQ(pclose(python), 0);
    // Ring entries are samples times 127, cut to a signed byte: 1.0 gives 127, -1.0 gives -127,
    // -1.5 would give -190 and is held at -128, and 0.5 gives 63.5, stored as 63. The 0 before
    // them is entry 0, as writing starts at entry 1, and the 6 is the index of the last entry
    // written.
    char expected[256];
    // The second chunk's figures; the ring holds 1.0, -1.0, -1.5 of the first chunk (entries 1 to 3), then
    // frames 44, 144 and 244 of the second (entries 4 to 6).
    std::snprintf(expected, sizeof expected, "%.4f %.4f %.4f %.4f 6 0 127 -127 -128 63 0\n", 0.5 / 256, 0.5 / 256, 0.5,
                  0.5);
    EXPECT_EQ(std::string(line), std::string(expected));
    EXPECT_NE(mean, 0.0f);
}

namespace {

// An observer node that counts how often the document asks it for its readout.
class CountingObserverNode : public mvr::core::PortObserverNode {
public:
    using PortObserverNode::PortObserverNode;
    // Replaces the real readout, so the test needs no shared memory. The length is kept to show
    // which context the document passed on.
    void collectData(engine::Context const* context) override {
        ++calls;
        lastLen = context->getLen();
    }
    int calls = 0;
    unsigned lastLen = 0;
};

} // namespace

TEST(PortObserverCollection, TheDocumentRootNodeCollectsAfterEveryChunk) {
    base::core::SmartPtr<rootnodetest::RecordingDevice> device(new rootnodetest::RecordingDevice(2));
    rootnodetest::TestEngine engine(device.get());
    auto document = rootnodetest::newDocument(false);
    std::unique_ptr<mvr::core::MavroDocumentNode> root(new mvr::core::MavroDocumentNode(document.get()));
    root->init();
    auto observer = componenttest::make<mvr::core::EventPortObserver>(mvr::core::EventPortObserverClass::getInstance());
    // The node is made directly and not through the observer, so that the counting version stands
    // among the root's port observers.
    auto* node = new CountingObserverNode(observer.get());
    root->addChildNode(mvr::core::MavroDocumentNode::PORT_OBSERVERS, node, 0);
    for (int i = 0; i < 3; ++i)
        root->processf(engine.context());
    // Three chunks give three calls, so the root asks once per chunk. The length of 64 comes from
    // the test engine's context.
    EXPECT_EQ(node->calls, 3);
    EXPECT_EQ(node->lastLen, 64u);
}
