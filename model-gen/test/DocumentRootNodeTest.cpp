// The root node apart from routing: its messages, child tables, the performance record in the document's
// shared memory (read back by another process), the CPU load buffer, and what the document forwards to
// it or publishes process-wide.
#include "model-gen/mavro_core/ClipLauncherPostRecordingAction.h"
#include "model-gen/mavro_core/LaunchQuantization.h"
#include "model-gen/mavro_core/MidiTimecodeComponentClass.h"
#include "model-gen/test/DocumentRootNodeTestSupport.h"
#include "model-gen/test/DocumentTestSupport.h"
#include "src/main/model-cpp/routing/NoteStreams.h"
#include "src/main/model-cpp/transport/MidiTimecodeComponent.h"
#include "src/main/model-cpp/transport/MidiTimecodeComponentNode.h"

#include "base/core/SharedMemory.h"
#include "base/core/Time.h"
#include "src/main/cpp/io/MediaManager.h"

#include <gtest/gtest.h>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

using mvr::core::MavroDocument;
using mvr::core::MavroDocumentNode;
using Record = mvr::core::MavroDocumentNode::PerformanceRecord;
using rootnodetest::RecordingDevice;
using rootnodetest::TestEngine;

// A child node that counts its chunks (and can take its time).
class CountingNode : public mvr::core::EngineObjectNode {
public:
    // The model object is null because the node stands for nothing in a document. With the default
    // of 0 the node does not sleep, so its chunks cost next to nothing.
    explicit CountingNode(int sleepMillis = 0) : EngineObjectNode(nullptr), mSleepMillis(sleepMillis) {}
    // The options are ignored and the same function is returned whatever they hold. The tests call
    // configureProcessFunc() on these nodes before adding them.
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &CountingNode::processf);
    }
    void processf(engine::Context const*) {
        // Counted before the sleep. The counter is a plain int, read by the tests after the root
        // node's processf has returned.
        ++chunks;
        if (mSleepMillis > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(mSleepMillis));
    }
    int chunks = 0;

private:
    int mSleepMillis;
};

// A per-user chain's component: counts the chunks it is run in.
class CountingComponent : public mvr::core::ComponentNode {
public:
    CountingComponent() : ComponentNode(nullptr) {}
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &CountingComponent::processf);
    }
    void processf(engine::Context const*) { ++chunks; }
    int chunks = 0;
};

// A root node around a two-channel recording device, an engine with 64-frame chunks and a document
// without cue and preview destinations. The members are built in the order they are declared, so
// device, engine and document exist when the root node is constructed.
struct RootFixture : ::testing::Test {
    RootFixture()
        : device(new RecordingDevice(2)), engine(device.get()), document(rootnodetest::newDocument(false)),
          root(new MavroDocumentNode(document.get())) {
        root->init();
    }
    // The destructor's body runs before the members are destroyed, so the root node goes while its
    // document and the engine are still there.
    ~RootFixture() override { delete root; }

    // Takes ownership of the arguments and frees them when the handler returns, so a test can pass
    // a freshly created object inline. Null is allowed for messages that carry nothing.
    void message(unsigned int id, engine::Arguments* arguments) {
        std::unique_ptr<engine::Arguments> owned(arguments);
        root->onMessage(id, arguments);
    }
    // One chunk on the test thread. With `poll` set it is an update tick, the kind of chunk in
    // which the performance record is written. The flag is set on each call, so a tick does not
    // carry over into the next chunk.
    void chunk(bool poll) {
        engine.context()->setShouldPoll(poll);
        root->processf(engine.context());
    }

    base::core::SmartPtr<RecordingDevice> device;
    TestEngine engine;
    base::core::SmartPtr<MavroDocument> document;
    MavroDocumentNode* root;
};

// The launch quantization is read back through a static getter, the other two values from this
// root node.
TEST_F(RootFixture, MessagesSetTheLaunchQuantizationTheProcessingDelayAndSoloAsCue) {
    message(MavroDocumentNode::SET_LAUNCH_QUANTIZATION, engine::Arguments::createWithInt(5));
    EXPECT_EQ(MavroDocumentNode::getLaunchQuantization(), 5);
    message(MavroDocumentNode::SET_TOTAL_PROCESSING_DELAY, engine::Arguments::createWithInt(384));
    EXPECT_EQ(root->getTotalProcessingDelay(), 384);
    // The message alone changes the node's own value; the document context is checked after a
    // chunk has run.
    chunk(false);
    EXPECT_EQ(root->getDocumentContext().getTotalProcessingDelay(), 384);
    message(MavroDocumentNode::SET_SOLO_AS_CUE, engine::Arguments::createWithBool(true));
    EXPECT_TRUE(root->getSoloAsCue());
    // The flag reaches the mixers as a bool event in the next chunk; the chunk after, the processor rests.
    engine::BoolAttributeProcessor* soloAsCue = root->getSoloAsCueProcessor();
    ASSERT_NE(soloAsCue, nullptr);
    chunk(false);
    auto* events = static_cast<engine::EventOutport*>(soloAsCue->getOutport(0))->getEventBuffer();
    // The buffer holds two records after the change, and the one at index 1 carries the new value.
    // The cast is unchecked, so it relies on that record being a bool event.
    ASSERT_EQ(events->getCount(), 2u);
    EXPECT_TRUE(static_cast<engine::BoolEvent const*>(events->getRecord(1))->value);
    chunk(false);
    EXPECT_TRUE(soloAsCue->isDisabled());
    // Unknown ids are ignored.
    message(99, nullptr);
}

// The document's timecode component gets its node with the root node, which runs it every chunk.
TEST(DocumentTimecodeTest, TheRootNodeMakesAndRunsTheTimecodeNode) {
    base::core::SmartPtr<RecordingDevice> device(new RecordingDevice(2));
    TestEngine engine(device.get());
    base::core::SmartPtr<MavroDocument> document = rootnodetest::newDocument(false);
    auto* definition = mvr::core::MidiTimecodeComponentClass::getInstance();
    // Built by hand as newDocument() builds the document: allocate, afterAllocation, then a
    // default for each property. The component has to be in the document before the root node is
    // made, since that is where its node comes from.
    base::core::SmartPtr<pindra::core::ModelObject> timecode(definition->allocate());
    timecode->afterAllocation();
    for (pindra::core::PropertyDefinition* property : definition->getPropertyDefinitions())
        property->initWithDefaultInitialValue(timecode.get());
    mvr::core::MavroDocumentClass::getInstance()->getMidiTimecodeComponentRelationshipDefinition()->initValue(
        document.get(), static_cast<mvr::core::MidiTimecodeComponent*>(timecode.get()));
    // Declared last and therefore destroyed first, while the document, the component and the
    // engine still exist.
    std::unique_ptr<MavroDocumentNode> root(new MavroDocumentNode(document.get()));
    root->init();
    mvr::core::MidiTimecodeComponentNode* node = root->getTimecodeNode();
    ASSERT_NE(nullptr, node);
    // The transport has to be running for the chunk that is expected to produce timecode.
    engine.context()->setIsPlaying(true);
    root->processf(engine.context());
    mvr::core::NoteEventBuffer* events = mvr::core::noteBufferOf(node->getOutport());
    ASSERT_GE(events->getCount(), 1u);
    // 0xF1 is the status byte of a MIDI timecode quarter frame. The mask takes the lowest byte of
    // the packed message, so the data byte behind it is not compared.
    EXPECT_EQ(0xF1, events->getEvent(0)->midi & 0xFF);
}

// The statement runs in a child process and the signal ends that one, so the fixture in the test's
// own process is untouched. The empty pattern accepts whatever the child prints.
TEST_F(RootFixture, MessageTwoCrashesTheAudioThreadOnPurpose) {
    // The child gives the signal back its default action: a sanitizer's handler would write a report,
    // which fails a sanitized test run.
    EXPECT_EXIT(
        {
            std::signal(SIGSEGV, SIG_DFL);
            message(MavroDocumentNode::CRASH_AUDIO_THREAD, nullptr);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
}

// Each statement runs in a child process. That is why `node` can live on the stack: in the test's
// own process it never becomes a child of the root node. Adding and removing with type 10 stop
// with different messages, while clearing already stops for type 1.
TEST_F(RootFixture, ChildTypesOutsideTheTableStopTheProcess) {
    CountingNode node;
    EXPECT_DEATH(root->addChildNode(10, &node, 0), "Illegal state: Unknown track type");
    EXPECT_DEATH(root->removeChildNode(10, &node, 0), "Illegal state: verboten");
    EXPECT_DEATH(root->clearChildNodes(1), "Not implemented");
}

TEST_F(RootFixture, ChildrenKeepTheirPositionsAndARemovalOutsideTheListChangesNothing) {
    auto* a = new CountingNode;
    auto* b = new CountingNode;
    auto* c = new CountingNode;
    for (CountingNode* node : {a, b, c})
        node->configureProcessFunc();
    // The index is an insert position and later entries move up: a at 0 gives [a], b at 0 gives
    // [b, a], and c at 1 gives [b, c, a].
    root->addChildNode(MavroDocumentNode::MIDI_CLOCK_MASTER_COMPONENTS, a, 0);
    root->addChildNode(MavroDocumentNode::MIDI_CLOCK_MASTER_COMPONENTS, b, 0);
    root->addChildNode(MavroDocumentNode::MIDI_CLOCK_MASTER_COMPONENTS, c, 1);
    ASSERT_EQ(root->getChildCount(MavroDocumentNode::MIDI_CLOCK_MASTER_COMPONENTS), 3u);
    EXPECT_EQ(root->getChildAt(MavroDocumentNode::MIDI_CLOCK_MASTER_COMPONENTS, 0), b);
    EXPECT_EQ(root->getChildAt(MavroDocumentNode::MIDI_CLOCK_MASTER_COMPONENTS, 1), c);
    EXPECT_EQ(root->getChildAt(MavroDocumentNode::MIDI_CLOCK_MASTER_COMPONENTS, 2), a);
    EXPECT_EQ(a->getParentProcessable(), root);
    // Removes c from position 1 and leaves [b, a]. The second call names position 7 in a list of
    // two and must change neither the list nor the count.
    root->removeChildNode(MavroDocumentNode::MIDI_CLOCK_MASTER_COMPONENTS, c, 1);
    root->removeChildNode(MavroDocumentNode::MIDI_CLOCK_MASTER_COMPONENTS, c, 7);
    EXPECT_EQ(root->getChildCount(MavroDocumentNode::MIDI_CLOCK_MASTER_COMPONENTS), 2u);
    // A removed node loses its link to the parent as well as its place in the list.
    EXPECT_EQ(c->getParentProcessable(), nullptr);
    chunk(false);
    EXPECT_EQ(a->chunks, 1);
    EXPECT_EQ(c->chunks, 0);
    // Once removed, c belongs to the test again, which deletes it after checking that the chunk no
    // longer ran it. The nodes still attached are not deleted here.
    delete c;
}

TEST_F(RootFixture, PerUserChainsRunAsTheCollectedChildren) {
    // The components count in plain ints without synchronisation, so the chains are run with
    // multicore processing off.
    engine.setUseMulticoreProcessing(false);
    auto* first = new CountingComponent;
    auto* second = new CountingComponent;
    root->addChildNode(MavroDocumentNode::PER_USER_ENGINE_SETTINGS, first, 0);
    root->addChildNode(MavroDocumentNode::PER_USER_ENGINE_SETTINGS, second, 1);
    chunk(false);
    chunk(false);
    EXPECT_EQ(first->chunks, 2);
    EXPECT_EQ(second->chunks, 2);
    // Two chunks have run and the list still has two entries, so collecting the children does not
    // append to the previous chunk's list. The order follows the child positions.
    ASSERT_EQ(root->getProcessableList().size(), 2u);
    EXPECT_EQ(root->getProcessableList()[0].component, first);
}

TEST_F(RootFixture, AtMost1023ControlScriptSourcesRunForTheOmniInput) {
    std::vector<CountingNode*> sources;
    // Two nodes more than the limit, so that both the first source past it and the one after that
    // are covered. With a limit of 1023 the indices run from 0 to 1024, and 1022 is the last one
    // that runs.
    for (int i = 0; i < MavroDocumentNode::MAX_OMNI_SCRIPT_SOURCES + 2; ++i) {
        sources.push_back(new CountingNode);
        sources.back()->configureProcessFunc();
        root->addChildNode(MavroDocumentNode::CONTROL_SCRIPT_NOTE_SOURCES, sources.back(), size_t(i));
    }
    chunk(false);
    EXPECT_EQ(sources[1022]->chunks, 1);
    EXPECT_EQ(sources[1023]->chunks, 0);
    EXPECT_EQ(sources[1024]->chunks, 0);
    // Offline, no script source runs at all.
    engine.renderOffline(true);
    chunk(false);
    // Still 1, the count from the first chunk: the offline chunk did not run even the first
    // source.
    EXPECT_EQ(sources[0]->chunks, 1);
}

TEST_F(RootFixture, ADropoutShowsInTheRecordForFiftyUpdateTicks) {
    // The filler 0xEE differs from the values a dropout field can show, so a field that was never
    // written cannot pass for 0 or 1.
    std::vector<unsigned char> record(Record::SIZE, 0xEE);
    root->setPerformanceRecord(record.data());
    // The field is copied out with memcpy because the record is a plain byte array, with no int32
    // object at that offset to refer to.
    auto dropout = [&] {
        int32_t value = -1;
        std::memcpy(&value, record.data() + Record::DROPOUT, sizeof value);
        return value;
    };
    root->dropoutOccured();
    // The countdown goes by ticks and not by chunks: each round runs two chunks, but only the
    // polled one uses up a display update. The first tick after the loop is the one that shows 0.
    for (int tick = 0; tick < MavroDocumentNode::DROPOUT_DISPLAY_UPDATES; ++tick) {
        chunk(false);  // chunks between ticks neither write nor count down
        chunk(true);
        ASSERT_EQ(dropout(), 1) << "tick " << tick;
    }
    chunk(true);
    EXPECT_EQ(dropout(), 0);
    EXPECT_EQ(root->getDropoutCountdown(), 0);
}

// The media layer's statistics as the step of a given time left them.
int64_t gStatisticsNow = 0;
// The media manager takes its clock as a plain function pointer, which cannot carry state, so the
// time it returns sits in a global that the test moves by hand.
int64_t statisticsClock() {
    return gStatisticsNow;
}

TEST_F(RootFixture, TheRecordShowsTheMediaLayersDiskStatistics) {
    std::vector<unsigned char> record(Record::SIZE, 0xEE);
    root->setPerformanceRecord(record.data());
    // The second argument gives the type to read; its value is overwritten by the copy and does
    // not matter to the result.
    auto read = [&](size_t offset, auto value) {
        std::memcpy(&value, record.data() + offset, sizeof value);
        return value;
    };
    // Starting 100 seconds ahead of the real clock keeps the test's time later than a time the
    // statistics may have taken from the real one just before.
    gStatisticsNow = base::core::currentTimeMillis() + 100000;
    engine::MediaManager::setClock(&statisticsClock);
    engine::MediaManager::runStatistics();
    // The statistics belong to the process and not to this fixture, so the cache size is compared
    // with what was there before the allocation.
    int64_t const cache = engine::MediaManager::statisticsGetCacheSize();
    engine::MediaManager::statisticsOnDiskRead(1048576);
    engine::MediaManager::statisticsOnDiskAlloc(2 * 65536 * 4);
    engine::MediaManager::statisticsOnReadUnderrun();
    engine::MediaManager::statisticsWriteBufferStats(512, 1024);
    // The figures reach the record in two stages: a statistics step, 201 ms later by the test's
    // clock, takes them up, and the polled chunk then writes them.
    gStatisticsNow += 201;
    engine::MediaManager::runStatistics();
    chunk(true);
    // A fifth of the bytes read: 1048576 / 5 = 209715.2, cut to a whole number. The buffer usage
    // below is the plain ratio 512 / 1024 = 0.5.
    EXPECT_EQ(read(Record::READ_IO_RATE, uint64_t(0)), 209715u);
    EXPECT_EQ(read(Record::CACHE_SIZE, uint64_t(0)), uint64_t(cache + 2 * 65536 * 4));
    EXPECT_EQ(read(Record::READ_UNDERRUN, int32_t(0)), 1);
    EXPECT_EQ(read(Record::WRITE_BUFFER_USAGE, 0.0f), 0.5f);
    EXPECT_EQ(read(Record::WRITE_BUFFER_OVERRUN, int32_t(-1)), 0);

    // Five steps later the underrun no longer shows.
    for (int step = 0; step < 5; ++step) {
        gStatisticsNow += 201;
        engine::MediaManager::runStatistics();
    }
    chunk(true);
    EXPECT_EQ(read(Record::READ_UNDERRUN, int32_t(-1)), 0);
    EXPECT_EQ(read(Record::READ_IO_RATE, uint64_t(1)), 0u);
    // Gives back the 524288 bytes reported above, empties the write buffer figures and takes the
    // test's clock out. These values outlive the fixture, and the shared memory test further down
    // expects a cache size and an underrun of 0.
    engine::MediaManager::statisticsOnDiskFree(2 * 65536 * 4);
    engine::MediaManager::statisticsWriteBufferStats(0, 1);
    engine::MediaManager::setClock(nullptr);
}

TEST_F(RootFixture, NothingIsWrittenWhileRenderingOfflineOrBetweenTicks) {
    std::vector<unsigned char> record(Record::SIZE, 0xEE);
    root->setPerformanceRecord(record.data());
    // Covers the two cases one at a time: first online without a tick, then a tick while offline.
    // Comparing the whole record catches a write to any field.
    chunk(false);
    engine.renderOffline(true);
    chunk(true);
    EXPECT_EQ(std::vector<unsigned char>(Record::SIZE, 0xEE), record);
}

TEST_F(RootFixture, TheIrregularityStaysZeroUntilTheRingHoldsTwoDifferentIntervals) {
    chunk(false);
    EXPECT_EQ(root->getIrregularity(), 0.0f);
    // The pause makes the one interval between the two chunks clearly longer than zero. Two chunks
    // have just that single interval, so there is nothing yet to compare it with.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    chunk(false);
    EXPECT_EQ(root->getIrregularity(), 0.0f);
}

TEST_F(RootFixture, ChunkTimesAboveTheInt16RangeAreStoredAs32767AndTheIndexWraps) {
    // int32 write index, then three int16 chunk times.
    alignas(4) unsigned char buffer[4 + 3 * 2] = {};
    root->setCpuLoadBuffer(buffer, 3);
    // Sleeping for 40 ms makes this chunk's time too large for an int16, whose highest value is
    // 32767. It must be stored as that limit and not wrap to a negative number.
    auto* slow = new CountingNode(40);
    slow->configureProcessFunc();
    root->addChildNode(MavroDocumentNode::MIDI_CLOCK_MASTER_COMPONENTS, slow, 0);
    // The index sits in the first four bytes and the slots follow at two bytes each, so slot 2
    // starts at byte 8 of the ten.
    auto indexAndValue = [&](int slot) {
        int32_t index = 0;
        int16_t value = 0;
        std::memcpy(&index, buffer, 4);
        std::memcpy(&value, buffer + 4 + 2 * slot, 2);
        return std::pair<int32_t, int16_t>(index, value);
    };
    chunk(false);
    // The index names the slot written last: after the first chunk it is 0 and slot 0 holds the
    // time.
    EXPECT_EQ(indexAndValue(0), (std::pair<int32_t, int16_t>(0, 32767)));
    root->removeChildNode(MavroDocumentNode::MIDI_CLOCK_MASTER_COMPONENTS, slow, 0);
    delete slow;
    chunk(false);
    chunk(false);
    EXPECT_EQ(indexAndValue(2).first, 2);
    // The fourth chunk. The second and third filled slots 1 and 2, so this one wraps to slot 0 and
    // replaces the 32767 with the time of a chunk without the slow node.
    chunk(false);
    EXPECT_EQ(indexAndValue(0).first, 0);
    EXPECT_LT(indexAndValue(0).second, 32767);
}

TEST_F(RootFixture, ThePerformanceRecordInSharedMemoryIsReadBackByAnotherProcess) {
    // The process id keeps the name apart from that of another test run on the same machine.
    std::string const name = "quenda-rootnode-test-" + std::to_string(getpid());
    int const blockSize = 256;
    int const blocks = 4;
    // The test plays the server for chunk 0. The client below gets the name without a suffix and
    // finds this chunk under "-0". Four blocks of 256 bytes make 1024.
    base::core::SmartPtr<base::core::SharedMemory> chunk0(
            base::core::SharedMemory::createServer(base::core::String((name + "-0").c_str()), blockSize * blocks));
    // The first offset at which header and record no longer fit: offset + 8 + record size comes to
    // 1025, one byte past the chunk. One byte earlier they end at exactly 1024.
    int32_t const lastHeader = blockSize * blocks - 8 - int32_t(MavroDocumentNode::PerformanceRecord::SIZE) + 1;
    // The application's headers: a block of 256 at 256; blocks reaching past the chunk's end at the
    // boundary cases below, where the chunk's end decides.
    auto header = [&](int32_t offset, uint64_t size) {
        // A header is the block's size in eight bytes. It is copied in because the boundary
        // offsets need not be aligned for a uint64.
        std::memcpy(static_cast<unsigned char*>(chunk0->getAddress()) + offset, &size, 8);
    };
    header(256, 256);
    header(lastHeader, 0xFFFFFF);
    // The two headers overlap in seven bytes, so this write changes the one before it. On a
    // little-endian machine 0xFFFF is left at lastHeader, still far more than the chunk holds, so
    // both cases are decided by the chunk's end.
    header(lastHeader - 1, 0xFFFFFF);
    base::core::engineSharedMemoryClient =
            new base::core::SharedMemoryClient(base::core::String(name.c_str()), blockSize, blocks);
    // Block id: chunk 0, header at byte 256; the record starts 8 bytes later.
    void* record = MavroDocument::resolveSharedMemory(256, MavroDocumentNode::PerformanceRecord::SIZE);
    ASSERT_NE(record, nullptr);
    // The client maps the chunk on its own: the same bytes, at another address.
    static_cast<unsigned char*>(record)[0] = 0x5A;
    // 264 is the header's offset 256 plus its eight bytes. Seeing the byte through the server's
    // mapping proves that both sides look at the same memory.
    ASSERT_EQ(static_cast<unsigned char*>(chunk0->getAddress())[264], 0x5A);
    EXPECT_EQ(MavroDocument::resolveSharedMemory(int32_t(blockSize * blocks), 0), nullptr) << "past the chunk";
    // The header fits but the record would run past the chunk's end.
    EXPECT_EQ(MavroDocument::resolveSharedMemory(lastHeader, MavroDocumentNode::PerformanceRecord::SIZE), nullptr);
    // Ends exactly on the chunk's last byte and is therefore accepted; together with the line
    // above it pins the limit to the byte.
    EXPECT_NE(MavroDocument::resolveSharedMemory(lastHeader - 1, MavroDocumentNode::PerformanceRecord::SIZE), nullptr);
    EXPECT_EQ(MavroDocument::resolveSharedMemory(-1, 0), nullptr) << "no id";
    root->setPerformanceRecord(record);
    document->updateCompilingVortaAtomsCount(7);
    root->dropoutOccured();
    // The tick writes the record before the fork, so the child finds finished values and needs no
    // synchronisation.
    chunk(true);

    pid_t const child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The other process opens the memory by its name and checks the fields at their offsets.
        int status = 0;
        // An exception must not leave this block, or the child would unwind into the test runner
        // and carry on as a second test process. It becomes status 64, apart from the bits 1, 2, 4
        // and 8 used by the checks.
        try {
            base::core::SmartPtr<base::core::SharedMemory> memory(base::core::SharedMemory::createClient(
                    base::core::String((name + "-0").c_str()), blockSize * blocks));
            auto const* bytes = static_cast<unsigned char const*>(memory->getAddress()) + 264;
            float load = -1, irregularity = -1;
            int32_t dropout = -1, atoms = -1, underrun = -1;
            uint64_t cache = 1;
            std::memcpy(&load, bytes + 0, 4);
            std::memcpy(&dropout, bytes + 4, 4);
            std::memcpy(&irregularity, bytes + 8, 4);
            // The offsets are written out as numbers and not taken from Record, so a change to the
            // layout another process relies on fails here. This eight-byte field starts at 20,
            // which is not a multiple of eight, hence the copy.
            std::memcpy(&cache, bytes + 20, 8);
            std::memcpy(&underrun, bytes + 28, 4);
            std::memcpy(&atoms, bytes + 48, 4);
            if (dropout != 1)
                status |= 1;
            if (atoms != 7)
                status |= 2;
            // Written as negated comparisons so that a NaN, for which each comparison is false,
            // counts as a failure too.
            if (!(load >= 0.0f) || !(irregularity >= 0.0f && irregularity <= 1.0f))
                status |= 4;
            if (cache != 0 || underrun != 0)
                status |= 8;
        } catch (...) {
            status = 64;
        }
        // _exit skips the exit handlers and destructors inherited from the parent. The result
        // travels in the exit status, since a failed expectation in the child would not reach the
        // parent's test.
        _exit(status);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The record lies in the client's mapping, so the root node has to let go of it before the
    // client is dropped.
    root->setPerformanceRecord(nullptr);
    base::core::engineSharedMemoryClient = nullptr;
}

// ---- what the document forwards and publishes ----

TEST(DocumentRootNodeSettingsTest, TheDocumentPublishesItsSettingsProcessWide) {
    base::core::SmartPtr<MavroDocument> document = rootnodetest::newDocument(false);
    document->doSetIsAssigningPreset(true);
    document->doSetIsAssigningPluginPreset(true);
    document->doSetCompensateLatencyForAudioRecording(true);
    document->doSetProjectDirPath(base::core::String("/projects/one"));
    document->doSetClipLauncherPostRecordingActionTime(2.5);
    document->doSetClipLauncherPostRecordingAction(&mvr::core::ClipLauncherPostRecordingAction::STOP_VALUE);
    // The getters are static: they answer without a document at hand, which is how a setting
    // reaches the whole process.
    EXPECT_TRUE(MavroDocument::isAssigningPresetToADevice());
    EXPECT_TRUE(MavroDocument::isAssigningPresetToAPluginDevice());
    EXPECT_TRUE(MavroDocument::shouldCompensateLatencyForAudioRecording());
    EXPECT_EQ(MavroDocument::getCurrentDocumentProjectDir().getStdString(), "/projects/one");
    EXPECT_EQ(MavroDocumentNode::getClipLauncherPostRecordingActionTime(), 2.5);
    EXPECT_EQ(MavroDocumentNode::getClipLauncherPostRecordingAction(), 3);
    // The flags outlive this document, so they are switched off again; the checks show that false
    // is published just like true.
    document->doSetIsAssigningPreset(false);
    document->doSetIsAssigningPluginPreset(false);
    EXPECT_FALSE(MavroDocument::isAssigningPresetToADevice());
    EXPECT_FALSE(MavroDocument::isAssigningPresetToAPluginDevice());
}

TEST(DocumentRootNodeSettingsTest, TheRootNodeStartsWithTheDocumentsLaunchQuantization) {
    base::core::SmartPtr<MavroDocument> document = rootnodetest::newDocument(false);
    // Set before the root node exists, so no message can carry it over; the node has to pick it up
    // from the document. The static value may be left from an earlier test, such as the 5 above,
    // and must be replaced.
    document->doSetLaunchQuantization(&mvr::core::LaunchQuantization::QUARTER_VALUE);
    base::core::SmartPtr<RecordingDevice> device(new RecordingDevice(2));
    TestEngine engine(device.get());
    std::unique_ptr<MavroDocumentNode> root(new MavroDocumentNode(document.get()));
    root->init();
    EXPECT_EQ(MavroDocumentNode::getLaunchQuantization(), 7);
}

TEST(DocumentRootNodeSettingsTest, TestRenderingRefusesADeviceOfAnotherKindAndStillReportsTheEnd) {
    base::core::SmartPtr<MavroDocument> document = rootnodetest::newDocument(false);
    base::core::SmartPtr<RecordingDevice> device(new RecordingDevice(2));
    TestEngine engine(device.get());
    // Collects what the document sends while the call runs. Exactly one message is expected
    // although nothing is rendered, so that a caller waiting for the end is not left hanging.
    std::vector<std::string> const sent = documenttest::sentBy(document.get(), [&](pindra::client::Client*) {
        document->askEngineToRenderForTest(base::core::String("/tmp/never.wav"), 0.0, 4.0);
    });
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("invoke"), std::string::npos) << sent[0];
    EXPECT_EQ(device->calls, 0);
    // access() returns 0 when the file exists, so this asserts that no output file was created.
    EXPECT_NE(access("/tmp/never.wav", F_OK), 0);
}

} // namespace
