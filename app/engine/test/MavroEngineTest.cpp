// The document's engine object and its object manager, without a device thread: the chunk-size rule, the
// periodic-update tick, the watchdog under an injected clock, and the change sets of nested composite
// changes. With no device thread draining, a committed change set is applied where it is committed, so
// the tests see at once what reached the nodes.
#include "app/engine/EngineDocumentObjectManager.h"
#include "app/engine/MavroEngine.h"
#include "model-gen/mavro_common_atoms/MavroCommonAtomsModule.h"
#include "model-gen/mavro_core/MavroCoreModule.h"
#include "model-gen/mavro_core/MavroDocumentClass.h"
#include "model-gen/mavro_engine_configuration/MavroEngineConfigurationModule.h"
#include "pindra/core/Model.h"
#include "pindra/core/PropertyDefinition.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"
#include "src/main/model-cpp/document/MavroDocument.h"
#include "src/main/model-cpp/preferences/dummy/DummyAudioHostApiIoDevice.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using base::core::SmartPtr;
using mvr::core::EngineDocumentObjectManager;
using mvr::core::MavroDocument;
using mvr::core::MavroEngine;
using mvr::core::NodeManager;

// Drives a MavroEngine and its EngineDocumentObjectManager by hand and records what comes out at
// their edges. The fixture builds a document, a manager over it, a device, and then an engine that
// is given all three; recording subclasses collect messages, recovery attempts and
// stopped-responding calls. Time is a member of the fixture, so a stall of seconds passes in a
// short loop of watchdog ticks. The model's modules are registered once for the process, on the
// first call here, which comes before a document is created both in SetUp and in the last test.
pindra::core::Model* model() {
    static SmartPtr<pindra::core::Model> instance = [] {
        SmartPtr<pindra::core::Model> m(new pindra::core::Model());
        mvr::engine_configuration::MavroEngineConfigurationModule::registerModule(m.get());
        mvr::core::MavroCoreModule::registerModule(m.get());
        mvr::common_atoms::MavroCommonAtomsModule::registerModule(m.get());
        return m;
    }();
    return instance.get();
}

// Counts what the watchdog and the idle work tell the document.
class RecordingDocument : public MavroDocument {
public:
    void deviceStoppedResponding() override { ++stoppedResponding; }
    void onMessage(unsigned int message, engine::Arguments const*) override { messages.push_back(message); }
    int stoppedResponding = 0;
    std::vector<unsigned int> messages;
};

// The receiving end of a change set: the vector shows whether a set has been applied yet and in
// what order its messages arrived.
class RecordingNode : public mvr::core::EngineObjectNode {
public:
    explicit RecordingNode(mvr::core::EngineObject const* object) : EngineObjectNode(object) {}
    void onMessage(unsigned int message, engine::Arguments const*) override { messages.push_back(message); }
    std::vector<unsigned int> messages;
};

// Counts each recovery attempt and answers it with `recovers`: false, the default, leads the
// watchdog to give up, true lets the engine go on.
class StallingDevice : public mvr::preferences::DummyAudioHostApiIoDevice {
public:
    StallingDevice() : DummyAudioHostApiIoDevice(48000, 64) {}
    bool recoverDueToDeviceNotResponding() override {
        ++recoveries;
        return recovers;
    }
    bool recovers = false;
    int recoveries = 0;
};

class MavroEngineTest : public testing::Test {
protected:
    void SetUp() override {
        model();
        mDocument = SmartPtr<RecordingDocument>(new RecordingDocument);
        mDocument->afterAllocation();
        for (pindra::core::PropertyDefinition* property :
             mvr::core::MavroDocumentClass::getInstance()->getPropertyDefinitions())
            property->initWithDefaultInitialValue(mDocument.get());
        mManager = SmartPtr<EngineDocumentObjectManager>(new EngineDocumentObjectManager);
        mManager->initEngineDocumentObjectManager(nullptr, mDocument.get());
        mDevice = SmartPtr<StallingDevice>(new StallingDevice);
        mEngine = std::make_unique<MavroEngine>(mDocument.get(), mManager.get(), mDevice.get());
        // The lambdas read the members at each call, so a test moves the clock or plays a debugger
        // just by assigning mNow or mDebugging.
        mEngine->setWatchdogEnvironment({[this] { return mNow; }, [this] { return mDebugging; }});
    }

    void TearDown() override {
        // The processing flag is static: left true by a watchdog test, it would carry over into
        // the next test of the process.
        engine::Engine::setIsEngineProcessing(false);
        // The engine was given raw pointers to the document, the manager and the device, so it
        // goes first, while the fixture still holds all three.
        mEngine.reset();
        mManager->shutdown();
        mManager = nullptr;
    }

    SmartPtr<RecordingDocument> mDocument;
    SmartPtr<EngineDocumentObjectManager> mManager;
    SmartPtr<StallingDevice> mDevice;
    std::unique_ptr<MavroEngine> mEngine;
    int64_t mNow = 1'000'000;
    bool mDebugging = false;
};

TEST(CalculateProcessingBufferSizeTest, LargeBlocksAreSplitByTheFirstDivisorFrom2To7) {
    struct Case {
        int blockSize;
        int expected;
    };
    // Blocks up to 1024 stay whole; a larger one needs a divisor that leaves no remainder and a
    // chunk of at most 1024. 2050 by 2 is 1025, still too large, 3 and 4 leave a remainder, and 5
    // gives 410. 7175 divides by 5 and 7, but 1435 and 1025 are both too large, hence -1. 8192
    // would need 8, one past the last divisor tried.
    for (Case c : std::vector<Case>{{1024, 1024}, {64, 64}, {1025, 205}, {2048, 1024}, {2049, 683}, {2050, 410},
                                   {4100, 820}, {4101, -1}, {7175, -1}, {8192, -1}}) {
        SCOPED_TRACE(c.blockSize);
        EXPECT_EQ(mvr::core::calculateProcessingBufferSize(c.blockSize), c.expected);
    }
}

TEST_F(MavroEngineTest, ThePeriodicUpdateFlagComesEvery719SamplesAt48000Hz) {
    engine::Context* context = mEngine->getContext();
    context->setSampleRate(48000);
    std::vector<int> flagged;
    // The expected chunks are the first to start at or after each multiple of 719 frames: chunk 12
    // starts at 768, chunk 23 at 1472 (1438 was due), chunk 34 at 2176 (2157 was due). The
    // overshoot is thus carried over; counting afresh from each flagged chunk would make every gap
    // 12.
    for (int chunk = 0; chunk < 50; ++chunk) {
        context->setLen(64);
        mEngine->prepareContext();
        if (context->shouldPoll())
            flagged.push_back(chunk);
    }
    // 48000 x 0.015 truncated is 719: gaps of 12, then 11 chunks of 64 frames.
    EXPECT_EQ(flagged, (std::vector<int>{0, 12, 23, 34, 45}));
    // The iteration counts each prepared chunk, flagged or not.
    EXPECT_EQ(context->getIteration(), 50u);
}

TEST_F(MavroEngineTest, TheWatchdogLeavesAShortStallAloneAndGivesUpOnALongOne) {
    engine::Engine::setIsEngineProcessing(true);
    mEngine->setChunkStartMillis(mNow);
    // 5.5 s without a chunk: noticed, not acted on; the device resumes.
    for (int tick = 0; tick <= 5500 / 15; ++tick) {
        mNow += 15;
        mEngine->checkIoDeviceResponding(mDocument.get());
    }
    EXPECT_EQ(mDevice->recoveries, 0);
    // The resumed device is played by hand: a new chunk start and a cleared stall time, so that
    // the next stall counts from here and not on top of the first 5.5 s.
    mEngine->setChunkStartMillis(mNow);
    mEngine->setNotRespondingSinceMillis(0);

    // More than 6 s: one recovery attempt; its refusal stops the engine and tells the application once.
    for (int tick = 0; tick <= 6100 / 15; ++tick) {
        mNow += 15;
        mEngine->checkIoDeviceResponding(mDocument.get());
    }
    EXPECT_EQ(mDevice->recoveries, 1);
    EXPECT_EQ(mDocument->stoppedResponding, 1);
    EXPECT_FALSE(engine::Engine::isEngineProcessing());
    EXPECT_EQ(mEngine->getState(), engine::Engine::Stopped);
    // Another 15 s of ticks on the stopped engine, in which a repeated report would show.
    for (int tick = 0; tick < 1000; ++tick) {
        mNow += 15;
        mEngine->checkIoDeviceResponding(mDocument.get());
    }
    EXPECT_EQ(mDocument->stoppedResponding, 1);
}

TEST_F(MavroEngineTest, TheWatchdogGivesARecoveredDeviceAFreshStart) {
    engine::Engine::setIsEngineProcessing(true);
    mDevice->recovers = true;
    mEngine->setChunkStartMillis(mNow);
    for (int tick = 0; tick <= 6100 / 15; ++tick) {
        mNow += 15;
        mEngine->checkIoDeviceResponding(mDocument.get());
    }
    EXPECT_EQ(mDevice->recoveries, 1);
    // Counted from the recovery: the later ticks of the loop are well within the next 5 s.
    EXPECT_EQ(mEngine->getNotRespondingSinceMillis(), 0);
    // The test set the chunk start once, to 1'000'000, so a value beyond 1'006'000 can only come
    // from the recovery moving it to the current time.
    EXPECT_GT(mEngine->getChunkStartMillis(), 1'000'000 + 6000);
    EXPECT_TRUE(engine::Engine::isEngineProcessing());
    EXPECT_EQ(mDocument->stoppedResponding, 0);
}

TEST_F(MavroEngineTest, TheWatchdogIsQuietUnderADebugger) {
    engine::Engine::setIsEngineProcessing(true);
    mDebugging = true;
    mEngine->setChunkStartMillis(mNow);
    // 15 s without a chunk, far beyond the 6 s that bring a recovery attempt in the tests above,
    // so the quiet is mDebugging's doing.
    for (int tick = 0; tick < 1000; ++tick) {
        mNow += 15;
        mEngine->checkIoDeviceResponding(mDocument.get());
    }
    EXPECT_EQ(mDevice->recoveries, 0);
    EXPECT_EQ(mDocument->stoppedResponding, 0);
}

TEST_F(MavroEngineTest, ANestedCompositeChangeCommitsItsChangeSetOnceAtTheOutermostEnd) {
    RecordingNode node(mDocument.get());
    // The engine's construction opened the first change set; the first end commits it.
    mManager->beginCompositeChange();
    mManager->endCompositeChange();
    ASSERT_EQ(mManager->getNodeManager(), nullptr);

    mManager->beginCompositeChange();
    mManager->beginCompositeChange();
    // Sent at depth two, yet it must wait for the outer end: the depth goes 1, 2, 1, 0, and only
    // the step to 0 commits.
    mManager->getNodeManager()->sendMessageToNode(&node, 1, nullptr);
    mManager->endCompositeChange();
    // The inner end commits nothing and the outer change still has its set.
    EXPECT_TRUE(node.messages.empty());
    // An ASSERT, because the next statement dereferences this pointer.
    ASSERT_NE(mManager->getNodeManager(), nullptr);
    mManager->getNodeManager()->sendMessageToNode(&node, 2, nullptr);
    mManager->endCompositeChange();
    // Both messages arrive in the order sent, and each once; a commit at the inner end as well
    // would already have shown 1 above.
    EXPECT_EQ(node.messages, (std::vector<unsigned int>{1, 2}));
    EXPECT_EQ(mManager->getNodeManager(), nullptr);
}

TEST_F(MavroEngineTest, IdleWorkDeliversNodeMessagesUntilTheEngineIsShutOut) {
    mManager->beginCompositeChange();
    mManager->endCompositeChange();
    // Sent through the engine's own node manager, which is there without an open change set,
    // unlike the one the object manager hands out during a composite change.
    mEngine->getNodeManager()->sendMessageToComponent(mDocument.get(), 4, nullptr);
    mManager->onIdle();
    EXPECT_EQ(mDocument->messages, (std::vector<unsigned int>{4}));

    mManager->shutdownEngine();
    // After shutdownEngine the message can still be queued, but onIdle no longer fetches it, so 5
    // stays in the queue until the explicit drain below.
    mEngine->getNodeManager()->sendMessageToComponent(mDocument.get(), 5, nullptr);
    mManager->onIdle();
    EXPECT_EQ(mDocument->messages, (std::vector<unsigned int>{4}));
    // Drained at the end, so the pools are back to where they were.
    mEngine->getNodeManager()->processNodeToComponentQueue();
}

TEST(EngineDocumentObjectManagerTest, WithoutAnEngineNoChangeSetOpensAndAnyThreadIsItsThread) {
    model();
    SmartPtr<MavroDocument> document(new MavroDocument);
    document->afterAllocation();
    SmartPtr<EngineDocumentObjectManager> manager(new EngineDocumentObjectManager);
    manager->initEngineDocumentObjectManager(nullptr, document.get());
    manager->afterCreation();
    manager->beginCompositeChange();
    EXPECT_EQ(manager->getNodeManager(), nullptr);
    // The static current node manager must stay null too, not just the manager's own; the end that
    // follows then has no set to commit.
    EXPECT_EQ(NodeManager::getCurrent(), nullptr);
    manager->endCompositeChange();
    // Asked from the test's thread, which nothing in this test made the manager's.
    EXPECT_TRUE(manager->isObjectManagerThread());
    manager->shutdown();
}

} // namespace
