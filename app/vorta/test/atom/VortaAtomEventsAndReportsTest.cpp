// The vorta atom with the clang-made event fixture (events.c): event ports as compiled code reads and
// fills them, growing an output through the engine; the recording of execution test cases; the modular
// root module rewiring the atom's node after it received a component; and the compile reports travelling
// through a document with a client while the count of compiling atoms reaches the application's shared
// memory.
#include "app/vorta/test/atom/VortaAtomFixture.h"

#include "app/vorta/src/main/cpp/model/ExecutionTestAudio.h"
#include "app/vorta/src/main/cpp/model/ExecutionTestEvent.h"
#include "base/core/SharedMemory.h"
#include "model-gen/mavro_core/AbstractDeviceClass.h"
#include "model-gen/mavro_core/DeviceChainClass.h"
#include "model-gen/mavro_core/DeviceContentsClass.h"
#include "model-gen/mavro_core/EngineSharedMemoryHelperClass.h"
#include "model-gen/mavro_core/GenericModuleClass.h"
#include "model-gen/mavro_core/MavroDocumentClass.h"
#include "model-gen/mavro_core/NativeDeviceClass.h"
#include "model-gen/mavro_core/TrackClass.h"
#include "model-gen/mavro_core/TrackGroupClass.h"
#include "model-gen/test/DocumentRootNodeTestSupport.h"
#include "model-gen/test/DocumentTestSupport.h"
#include "pindra/client/CustomBuffer.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/port/EventInport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/cpp/port/OutportConverter.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/component/ComponentNode.h"
#include "src/main/model-cpp/component/RootGenericModule.h"
#include "src/main/model-cpp/component/RootGenericModuleNode.h"
#include "src/main/model-cpp/device/PluginRootGenericModule.h"
#include "src/main/model-cpp/document/MavroDocument.h"
#include "src/main/model-cpp/document/MavroDocumentNode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace vortaatomtest;

namespace {

using mvr::core::RootGenericModuleNode;

// One event of the fixture's ports: its time, then its 4-byte payload.
struct Event {
    int32_t time;
    float value;
    bool operator==(Event const&) const = default;
};

std::vector<Event> eventsOf(engine::Processor* processor, unsigned outport) {
    auto const* buffer = static_cast<engine::EventOutport*>(processor->getOutport(outport))->getEventBuffer();
    std::vector<Event> events(buffer->getCount());
    for (unsigned i = 0; i < buffer->getCount(); ++i)
        std::memcpy(&events[i], buffer->getRecord(i), sizeof(Event));
    return events;
}

class VortaEventAtoms : public VortaAtoms {
protected:
    AtomPorts atomPorts() const override { return AtomPorts::MONO_AUDIO_AND_EVENTS; }

    void SetUp() override {
        VortaAtoms::SetUp();
        mono.port()->getBuffer()->clear();
    }
    // The events an upstream atom wrote this chunk, on a port of the fixture's type.
    void setEvents(std::vector<Event> const& events) {
        auto* buffer = eventSource.getEventBuffer();
        buffer->clear();
        for (Event const& event : events)
            buffer->appendRecord(&event);
    }
    void chunk() { voice()->processf(&context); }

    engine::test::AudioSource mono{64, 1};
    engine::EventOutport eventSource{engine::getVortaEventPortType(false, 4), 16};
};

} // namespace

// --- Event ports ---

TEST_F(VortaEventAtoms, EventInputsArriveAsRecordsAndOutputsGrowThroughTheEngine) {
    ASSERT_EQ(compile(writeEntry(*eventsEntry("events"), "events")), "");
    VortaAtomProcessor* p = voice();
    ASSERT_NE(p->getComponentInterface(), nullptr);
    // The first value, written by the component before any block and counted into the outport's list.
    EXPECT_EQ(eventsOf(p, 1), (std::vector<Event>{{-1, 7.0f}}));
    auto const* output = static_cast<engine::EventOutport*>(p->getOutport(1))->getEventBuffer();
    EXPECT_EQ(output->getCapacity(), VortaAtomProcessor::RESERVED_OUTPUT_EVENTS) << "reserved at creation";

    long const grownBefore = VortaAtomProcessor::getEventBufferGrowthCount();
    struct Case {
        char const* name;
        bool connected;
        float ownEvents; // the constant audio input: how many events the component adds
        std::vector<Event> in;
        std::vector<Event> out; // empty: see below for the large ones
        size_t count;
    } const cases[] = {
        {"unconnected: no records, no events", false, 0.0f, {}, {}, 0},
        {"inputs doubled, then own events",
         true,
         2.0f,
         {{5, 1.5f}, {9, -2.0f}, {60, 0.25f}},
         {{5, 3.0f}, {9, -4.0f}, {60, 0.5f}, {0, 0.0f}, {1, 1.0f}},
         5},
        {"an empty input", true, 1.0f, {}, {{0, 0.0f}}, 1},
        {"more than the room reserved: grown once", true, 300.0f, {{63, 4.0f}}, {}, 301},
        {"the grown room suffices afterwards", true, 300.0f, {}, {}, 300},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.connected)
            p->connectInport(1, &eventSource);
        else
            p->disconnect(1);
        p->connectInport(0, mono.port());
        engine::test::setCompressed(*mono.port(), {c.ownEvents});
        setEvents(c.in);
        chunk();
        std::vector<Event> const written = eventsOf(p, 1);
        ASSERT_EQ(written.size(), c.count);
        if (!c.out.empty()) {
            EXPECT_EQ(written, c.out);
            continue;
        }
        // Every record stays where the component put it, those written before the buffer grew included.
        size_t const own = c.in.size();
        if (own == 1) {
            EXPECT_EQ(written[0], (Event{63, 8.0f}));
        }
        for (size_t i = own; i < written.size(); ++i)
            ASSERT_EQ(written[i], (Event{int32_t(i - own), float(i - own)})) << i;
    }
    EXPECT_EQ(VortaAtomProcessor::getEventBufferGrowthCount() - grownBefore, 1);
    EXPECT_EQ(output->getCapacity(), 2 * VortaAtomProcessor::RESERVED_OUTPUT_EVENTS);
    // Within the room it has, a chunk with events in and out allocates nothing.
    setEvents({{1, 1.0f}, {2, 2.0f}});
    enginetest::startCountingAllocations();
    chunk();
    EXPECT_EQ(enginetest::stopCountingAllocations(), 0);
    EXPECT_EQ(eventsOf(p, 1).size(), 302u);
}

TEST(VortaEventBufferGrowth, DoublesTheRoomKeepsTheRecordsAndStopsAtTheLargestBuffer) {
    auto buffer =
        std::unique_ptr<engine::EventBufferBase>(engine::createEventBuffer(engine::getVortaEventPortType(false, 4), 4));
    for (int32_t i = 0; i < 4; ++i) {
        Event const event{i, float(i) / 4};
        buffer->appendRecord(&event);
    }
    using EventPort = vorta::ComponentInterface::EventPort;
    EventPort record{buffer->getRecord(0),   &VortaAtomProcessor::growEventBuffer, buffer.get(), 4, 4,
                     buffer->getRecordSize()};
    long const before = VortaAtomProcessor::getEventBufferGrowthCount();
    void* grown = record.grow(&record);
    EXPECT_EQ(grown, record.data);
    EXPECT_EQ(record.capacity, 8u);
    EXPECT_EQ(buffer->getCapacity(), 8u);
    EXPECT_EQ(record.count, 4u) << "the component's count is its own";
    for (int32_t i = 0; i < 4; ++i) {
        Event event{};
        std::memcpy(&event, static_cast<unsigned char const*>(record.data) + size_t(i) * record.eventSize, 8);
        EXPECT_EQ(event, (Event{i, float(i) / 4}));
    }
    // At the largest room a list has, growing gives no more: the record says so and nothing is counted
    // twice over a doubling that did not happen.
    while (record.capacity < engine::EventBufferBase::MAX_CAPACITY)
        record.grow(&record);
    uint32_t const largest = record.capacity;
    record.grow(&record);
    EXPECT_EQ(record.capacity, largest);
    EXPECT_EQ(buffer->getCapacity(), largest);
    EXPECT_GT(VortaAtomProcessor::getEventBufferGrowthCount(), before);
    // A record without a list behind it (an input's) is left as it is.
    EventPort input{record.data, nullptr, nullptr, 2, 2, 8};
    EXPECT_EQ(VortaAtomProcessor::growEventBuffer(&input), record.data);
    EXPECT_EQ(input.capacity, 2u);
}

// --- Recording ---

TEST_F(VortaEventAtoms, ARecordingHoldsEachBlocksPortsFromTheComponentsFirstState) {
    ASSERT_EQ(compile(writeEntry(*eventsEntry("recording"), "recording")), "");
    VortaAtomProcessor* p = voice();
    p->connectInport(0, mono.port());
    p->connectInport(1, &eventSource);
    // Three blocks before the recording: the component's state has moved on.
    for (int i = 0; i < 3; ++i)
        chunk();
    EXPECT_EQ(engine::test::audioOf(p, 0)->data()[0], 3.0f);
    EXPECT_EQ(p->getRecordedTestCase(), nullptr);
    EXPECT_EQ(p->getRecordedBlock(), -1);

    vortaNode()->onMessage(VortaAtomProcessor::BEGIN_RECORD_MESSAGE, nullptr);
    ASSERT_NE(p->getRecordedTestCase(), nullptr);
    EXPECT_EQ(p->getRecordedBlock(), 0);
    // Block 0: a constant 2 and one event; the component starts again from its first state (+1).
    engine::test::setCompressed(*mono.port(), {2.0f});
    setEvents({{7, 0.5f}});
    chunk();
    // Block 1: a full ramp, no events; the state goes on (+2), it is not reset again.
    std::vector<float> ramp(64);
    for (unsigned i = 0; i < 64; ++i)
        ramp[i] = 0.25f * float(i);
    engine::test::setFull(*mono.port(), 64, [&](unsigned i, unsigned) { return ramp[i]; });
    setEvents({});
    chunk();
    // Block 2: nothing connected: one frame of zeros, not a block's worth from the zero block.
    p->disconnect(0);
    p->disconnect(1);
    chunk();

    vorta_test::ExecutionTestCase const* recorded = p->getRecordedTestCase();
    ASSERT_NE(recorded, nullptr);
    EXPECT_EQ(p->getRecordedBlock(), 3);
    std::vector<float> rampPlus2(64);
    for (unsigned i = 0; i < 64; ++i)
        rampPlus2[i] = ramp[i] + 2.0f;
    struct Audio {
        int32_t block;
        bool compressed;
        std::vector<float> data;
    };
    std::vector<Audio> const in{{0, true, {2.0f}}, {1, false, ramp}, {2, true, {0.0f}}};
    std::vector<Audio> const out{{0, true, {3.0f}}, {1, false, rampPlus2}, {2, true, {3.0f}}};
    for (auto const& [name, count, at, expected] :
         {std::tuple{"audio in", recorded->getAudioInCount(), &vorta_test::ExecutionTestCase::getAudioInAt, in},
          std::tuple{"audio out", recorded->getAudioOutCount(), &vorta_test::ExecutionTestCase::getAudioOutAt, out}}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(count, expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            vorta_test::ExecutionTestAudio const* audio = (recorded->*at)(i);
            EXPECT_EQ(audio->getAudioPortIndex(), 0);
            EXPECT_EQ(audio->getBlock(), expected[i].block);
            EXPECT_EQ(audio->getIsCompressed(), expected[i].compressed);
            EXPECT_EQ(audio->getChannelCount(), 1);
            EXPECT_EQ(audio->getData(), expected[i].data) << "block " << i;
        }
    }
    // Events: the count and the record size of each block, the payload zero-filled (count x (size + 4)).
    // An input without a source has a record of zeros, its event size included.
    struct Events {
        int32_t block;
        int32_t count;
        int32_t size;
    };
    std::vector<Events> const eventsIn{{0, 1, 8}, {1, 0, 8}, {2, 0, 0}};
    std::vector<Events> const eventsOut{{0, 3, 8}, {1, 0, 8}, {2, 0, 8}};
    for (auto const& [name, count, at, expected] :
         {std::tuple{"events in", recorded->getEventInCount(), &vorta_test::ExecutionTestCase::getEventInAt, eventsIn},
          std::tuple{"events out", recorded->getEventOutCount(), &vorta_test::ExecutionTestCase::getEventOutAt,
                     eventsOut}}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(count, expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            vorta_test::ExecutionTestEvent const* events = (recorded->*at)(i);
            EXPECT_EQ(events->getEvPortIndex(), 0);
            EXPECT_EQ(events->getBlock(), expected[i].block);
            EXPECT_EQ(events->getEventSize(), expected[i].size);
            EXPECT_EQ(events->getEventsCount(), expected[i].count);
            EXPECT_EQ(events->getData(),
                      std::vector<unsigned char>(size_t(expected[i].count) * size_t(expected[i].size + 4), 0));
        }
    }

    // A new recording starts afresh; the end drops the case.
    vortaNode()->onMessage(VortaAtomProcessor::BEGIN_RECORD_MESSAGE, nullptr);
    EXPECT_EQ(p->getRecordedBlock(), 0);
    EXPECT_EQ(p->getRecordedTestCase()->getAudioInCount(), 0u);
    vortaNode()->onMessage(VortaAtomProcessor::END_RECORD_MESSAGE, nullptr);
    EXPECT_EQ(p->getRecordedTestCase(), nullptr);
    EXPECT_EQ(p->getRecordedBlock(), -1);
    // Not recording: the component's state goes on (block 2 left it at 3).
    chunk();
    EXPECT_EQ(engine::test::audioOf(p, 0)->data()[0], 4.0f);
}

// --- Rewiring in a modular device ---

namespace {

// A module root that never sleeps on its level.
class AwakeRootNode final : public RootGenericModuleNode {
public:
    using RootGenericModuleNode::RootGenericModuleNode;
    bool shouldAutoSleepBasedOnThreshold() override { return false; }
};

class AwakeRoot final : public mvr::core::PluginRootGenericModule {
public:
    mvr::core::EngineObjectNode* doCreateNode() override { return new AwakeRootNode(this); }
};

// Reads the atom's stereo output at twice the rate (through a converter); counts the connection updates
// its module queued.
class UpsampledReader final : public mvr::core::ComponentNode {
public:
    UpsampledReader() : ComponentNode(nullptr) {
        setOversampling(1);
        configureProcessFunc();
    }
    unsigned int getNumInPorts() const override { return 1; }
    unsigned int getNumOutPorts() const override { return 0; }
    engine::PortType getInPortType(unsigned int) const override { return 1; }
    engine::PortType getOutPortType(unsigned int) const override { return 1; }
    engine::Outport* getOutport(unsigned int) override { return nullptr; }
    void connectInport(unsigned int, engine::Outport const* outport) override { connected = outport; }
    void onQueueUpdateConnections() override { ++queued; }

    engine::Outport const* connected = nullptr;
    int queued = 0;
};

} // namespace

TEST_F(VortaAtoms, ANewComponentOrNewProcessorsMakeTheModuleRewireTheNode) {
    auto model = componenttest::makeJournaling<AwakeRoot>();
    std::unique_ptr<RootGenericModuleNode> root(static_cast<RootGenericModuleNode*>(model->doCreateNode()));
    root->init();
    UpsampledReader reader;
    root->doAddChildNode(mvr::core::RootGenericModule::COMPONENTS_TO_EXECUTE, vortaNode(), 0);
    root->doAddChildNode(mvr::core::RootGenericModule::COMPONENTS_TO_EXECUTE, &reader, 1);
    root->afterInit();
    std::string const path = writeEntry(*gainEntry("rewired"), "rewired");
    compile(path);
    ASSERT_TRUE(vortaNode()->holdsInterface());

    struct Case {
        char const* name;
        bool newProcessors; // a compile replaces the processors, then sends the component
    } const cases[] = {{"message 0 alone", false}, {"new processors, then message 0", true}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The reader is wired through a converter of the node's output.
        root->connect(vortaNode(), 0, &reader, 0, true, 0.0);
        auto const* entry = root->getComponentConnections(vortaNode());
        ASSERT_NE(entry, nullptr);
        ASSERT_FALSE(entry->getConverters().empty());
        size_t const spares = root->getNumSpareConverters();
        int const queued = reader.queued;
        if (c.newProcessors) {
            compile(path);
        } else {
            vorta::JitPool::SearchResult found = atom->compileNow();
            ASSERT_NE(found.interface, nullptr);
            mvr::core::NodeManager::setCurrent(&manager);
            manager.beginChange();
            atom->setComponentInterface(found.interface.get());
            manager.endChange();
            mvr::core::NodeManager::setCurrent(nullptr);
            // On the audio thread: the copies swapped in, the old ones sent back, the module told.
            enginetest::startCountingAllocations();
            manager.processQueue();
            EXPECT_EQ(enginetest::stopCountingAllocations(), 0);
        }
        // The module let go of the node's converter and queued an update for the next block.
        EXPECT_TRUE(entry->getConverters().empty());
        EXPECT_EQ(root->getNumSpareConverters(), spares + 1);
        EXPECT_GT(reader.queued, queued);
        EXPECT_TRUE(vortaNode()->holdsInterface());
    }
    // Outside a module the node has nobody to tell.
    root->doClearChildNodes(mvr::core::RootGenericModule::COMPONENTS_TO_EXECUTE);
    vortaNode()->setParentProcessable(nullptr);
    int const queued = reader.queued;
    compile(path);
    EXPECT_EQ(reader.queued, queued);
    idle();
}

// --- Compile reports through a document with a client ---

namespace {

constexpr int BLOCK_SIZE = 128, BLOCKS = 2;
// The record sits in block 1 of chunk 0: its shared-memory id is the block's offset.
constexpr int32_t RECORD_ID = BLOCK_SIZE;

// The application's shared memory: its own mapping of chunk 0, with the block headers it writes, and the
// engine's client of it.
class ApplicationMemory {
public:
    explicit ApplicationMemory(std::string const& name)
        : mChunk(
              base::core::SharedMemory::createServer(base::core::String((name + "-0").c_str()), BLOCK_SIZE * BLOCKS)) {
        for (int block = 0; block < BLOCKS; ++block) {
            uint64_t const header = BLOCK_SIZE;
            std::memcpy(static_cast<unsigned char*>(mChunk->getAddress()) + block * BLOCK_SIZE, &header, 8);
        }
        base::core::engineSharedMemoryClient =
            new base::core::SharedMemoryClient(base::core::String(name.c_str()), BLOCK_SIZE, BLOCKS);
    }
    ~ApplicationMemory() { base::core::engineSharedMemoryClient = nullptr; }
    // The count of compiling atoms as the application reads it: byte 48 of the record, 8 bytes behind the
    // block's header.
    int32_t compilingCount() const {
        int32_t count = -1;
        std::memcpy(&count, static_cast<unsigned char const*>(mChunk->getAddress()) + RECORD_ID + 8 + 48, 4);
        return count;
    }
    void setCompilingCount(int32_t count) {
        std::memcpy(static_cast<unsigned char*>(mChunk->getAddress()) + RECORD_ID + 8 + 48, &count, 4);
    }

private:
    base::core::SmartPtr<base::core::SharedMemory> mChunk;
};

// Registered on the client: what a flush finds in the reduction buffer, with the count the application
// reads at that moment. It empties the buffer, so nothing is queued behind it.
class FlushTap final : public pindra::client::CustomBuffer {
public:
    FlushTap(pindra::client::Client* client, ApplicationMemory const* memory) : CustomBuffer(client), mMemory(memory) {}
    void sendChanges() override {
        std::vector<std::string> invocations;
        documenttest::describeInvocations(getClient()->getReductionBuffer()->empty(nullptr).get(), invocations);
        for (std::string const& line : invocations)
            flushed.push_back(line + " (count " + std::to_string(mMemory->compilingCount()) + ")");
    }
    std::vector<std::string> flushed;

private:
    ApplicationMemory const* mMemory;
};

template <typename T, typename Definition>
SmartPtr<T> object(Definition* definition, int32_t id) {
    SmartPtr<T> made = modeltest::withDefaults<T>(definition, id);
    return made;
}

} // namespace

TEST_F(VortaAtoms, TheApplicationHearsOfAPendingCompileAtOnceAndOfItsEndWithTheNextRequest) {
    ApplicationMemory memory("quenda-vorta-reports-" + std::to_string(::getpid()));
    memory.setCompilingCount(-1); // what the application wrote before: the first count replaces it

    // The document holds the atom in a modular device of its master track; its helper names the record.
    SmartPtr<mvr::core::MavroDocument> document = rootnodetest::newDocument(false);
    auto helper =
        object<mvr::core::EngineSharedMemoryHelper>(mvr::core::EngineSharedMemoryHelperClass::getInstance(), 20);
    mvr::core::EngineSharedMemoryHelperClass::getInstance()->getSharedMemoryIdAttributeDefinition()->initValue(
        helper.get(), RECORD_ID);
    auto* documentClass = mvr::core::MavroDocumentClass::getInstance();
    documentClass->getEngineSharedMemoryHelperRelationshipDefinition()->initValue(document.get(), helper.get());
    auto group = object<pindra::core::ModelObject>(mvr::core::TrackGroupClass::getInstance(), 21);
    auto track = object<pindra::core::ModelObject>(mvr::core::TrackClass::getInstance(), 22);
    auto chain = object<pindra::core::ModelObject>(mvr::core::DeviceChainClass::getInstance(), 23);
    auto device = object<pindra::core::ModelObject>(mvr::core::NativeDeviceClass::getInstance(), 24);
    auto contents = object<pindra::core::ModelObject>(mvr::core::DeviceContentsClass::getInstance(), 25);
    documentClass->getTrackGroupRelationshipDefinition()->initValue(document.get(), group.get());
    mvr::core::TrackGroupClass::getInstance()->getMasterTrackRelationshipDefinition()->initValue(group.get(),
                                                                                                 track.get());
    mvr::core::TrackClass::getInstance()->getDeviceChainRelationshipDefinition()->initValue(track.get(), chain.get());
    auto* devices = mvr::core::DeviceChainClass::getInstance()->getDevicesRelationshipDefinition();
    devices->addInitItem(chain.get(), devices->getFieldPointer(chain.get()), device.get());
    mvr::core::AbstractDeviceClass::getInstance()->getDeviceContentsRelationshipDefinition()->initValue(device.get(),
                                                                                                        contents.get());
    auto* children = mvr::core::GenericModuleClass::getInstance()->getChildComponentsRelationshipDefinition();
    children->addInitItem(contents.get(), children->getFieldPointer(contents.get()), atom.get());
    atom->initId(26);

    // The document's node binds the record when it is made.
    std::unique_ptr<mvr::core::MavroDocumentNode> documentNode(new mvr::core::MavroDocumentNode(document.get()));
    mvr::core::EngineObject::assignNodeCreatedInPlace(document.get(), documentNode.get());
    ASSERT_NE(documentNode->getPerformanceRecord(), nullptr);

    pindra::protocol::ProtocolModel::getInstance();
    SmartPtr<documenttest::ReplicaClient> client(new documenttest::ReplicaClient(modeltest::registeredModel()));
    client->install(document.get());
    SmartPtr<FlushTap> tap(new FlushTap(client.get(), &memory));
    client->addCustomBuffer(tap.get());
    // The node manager runs its end-of-change work at the end of the object manager's action, as in the
    // engine.
    mvr::core::NodeManager reports(nullptr, client->getObjectManager());
    reports.setAudioThreadDrains(true);

    // Compiled in full, then refused for want of its process function.
    auto failing = gainEntry("reports-failing");
    failing->setProcessSymbol(base::core::String("gain_absent"));
    struct Case {
        char const* name;
        std::string path;
        std::vector<std::string> flushedAtOnce;
        std::string queuedAfterwards; // the one invocation left in the buffer, or none
        bool holds;
    } const cases[] = {
        {"pending", writeEntry(*gainEntry("reports"), "reports"), {"10395 (count 1)"}, "10396 true ", true},
        {"compiled already", writeEntry(*gainEntry("reports"), "reports-again"), {}, "", true},
        {"failing",
         writeEntry(*failing, "reports-failing"),
         {"10395 (count 1)"},
         "10396 false Function not found: gain_absent",
         false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        tap->flushed.clear();
        std::vector<std::string> queued;
        ::testing::internal::CaptureStderr();
        client->onManagerThread([&] {
            mvr::core::NodeManager::setCurrent(&reports);
            reports.beginChange();
            atom->doSetCompilerCacheEntryPath(base::core::String(c.path.c_str()));
            atom->doSetReadyForEngine(true);
            reports.endChange();
        });
        client->onManagerThread(
            [&] { documenttest::describeInvocations(client->getReductionBuffer()->empty(nullptr).get(), queued); });
        base::core::getError()->flush();
        std::string const error = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(tap->flushed, c.flushedAtOnce);
        if (c.queuedAfterwards.empty()) {
            EXPECT_EQ(queued, std::vector<std::string>{});
        } else {
            EXPECT_EQ(queued, std::vector<std::string>{c.queuedAfterwards});
        }
        EXPECT_EQ(memory.compilingCount(), 0) << "0 again after the wait";
        EXPECT_EQ(VortaAtom::getCompilingAtomsCount(), 0);
        // The component reaches the voices with the next change set.
        reports.beginChange();
        reports.endChange();
        reports.processQueue();
        // A failed compile leaves the new processors without a component.
        EXPECT_EQ(voice()->getComponentInterface() != nullptr, c.holds);
        if (c.holds)
            EXPECT_EQ(error, "");
        else
            EXPECT_NE(error.find("Failed to compile vorta atom: Function not found: gain_absent\n"), std::string::npos)
                << error;
    }
    mvr::core::NodeManager::setCurrent(nullptr);
    tap->removeFromClient();
    client->getObjectManager()->stop();
    // The atom outlives the tree it was lent to.
    atom->setParentRelationship(nullptr);
}
