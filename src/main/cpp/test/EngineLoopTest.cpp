/*
 * Drives the engine's block loop and checks what comes out of it. A block enters through process,
 * is cut into chunks, and each chunk reaches a RecordingRoot whose list the tests then read; most
 * tests call process on their own thread, and the handshake test uses a real device thread. An
 * engine has to be initialised before it gets its root and is started. The real-time flag, the
 * MIDI semaphores, the engine instance and the shared tables are process-wide, so several tests
 * drain or reset them around their own work.
 */
#include "src/main/cpp/test/EngineLoopSupport.h"

#include "base/core/Exception.h"
#include "base/core/Thread.h"
#include "src/main/cpp/core/RealtimeRenderTask.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/dsp/SharedConstants.h"
#include "src/main/cpp/io/MediaManager.h"
#include "src/main/cpp/midiserver/MidiProvider.h"
#include "src/main/cpp/port/AudioOutport.h"

#include <gtest/gtest.h>

#include <memory>
#include <xmmintrin.h>

using namespace engine;
using engine::test::LoopEngine;
using engine::test::RecordingRoot;
using engine::test::TestDevice;

namespace {

std::string messageOf(base::core::IOException const& e) {
    return e.getMessage().getStdString();
}

// 0 means "throws".
struct BlockSizeCase {
    int n;
    int expected;
};

TEST(EngineBlockSizes, InternalBlockSizeFollowsTheSmallestDivisor) {
    // The result is the block divided by the smallest divisor that brings it to 1024 or less: 1025
    // / 5 = 205, 3000 / 3 = 1000, 15360 / 15 = 1024. 1031 is prime, 16384 would need the divisor
    // 16, which is not tried, and 16 and 31 are too small.
    BlockSizeCase const cases[] = {{16, 0},   {32, 32},     {1024, 1024},  {1025, 205}, {1026, 513}, {2048, 1024},
                                   {1031, 0}, {3000, 1000}, {15360, 1024}, {16384, 0},  {31, 0},     {1500, 750}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.n);
        // findInternalBlockSize reports a failure as 0, while getInternalBlockSize throws for the
        // same sizes.
        EXPECT_EQ(core::findInternalBlockSize(c.n), c.expected);
        if (c.expected == 0) {
            try {
                core::getInternalBlockSize(c.n);
                ADD_FAILURE() << "no exception";
            } catch (base::core::IOException const& e) {
                EXPECT_EQ(messageOf(e),
                          "Could not find a suitable internal buffer size for buffer size: " + std::to_string(c.n));
            }
        } else {
            EXPECT_EQ(core::getInternalBlockSize(c.n), c.expected);
        }
    }
}

TEST(EngineBlockSizes, SupportedBlockSizesAreExactlyThoseWithAChunkSizeUpTo2048) {
    for (int n = 0; n <= 2100; ++n) {
        // The upper limit matters on its own: 2050 could be cut into chunks of 410 but is above
        // 2048. The order of the conditions also keeps sizes below 32 from reaching the search.
        bool const expected = n >= 32 && n <= 2048 && core::findInternalBlockSize(n) != 0;
        ASSERT_EQ(core::isSupportedBlockSize(n), expected) << n;
    }
}

TEST(EngineBlockSizes, SampleRateAndBlockSizeCheck) {
    EXPECT_EQ(core::checkSampleRateAndBlockSize(96000, 64), 64);
    // The result is the chunk size, not the device's block size, so 2048 comes back as 1024.
    EXPECT_EQ(core::checkSampleRateAndBlockSize(88200, 2048), 1024);
    // 0 is a multiple of both base rates and passes this check; init is what refuses it.
    EXPECT_TRUE(core::isSupportedSamplerate(0));
    EXPECT_FALSE(core::isSupportedSamplerate(44000));
    try {
        core::checkSampleRateAndBlockSize(22050, 64);
        ADD_FAILURE() << "no exception";
    } catch (base::core::IOException const& e) {
        // 22050 is half of 44100, and only whole multiples of a base rate are accepted.
        EXPECT_EQ(messageOf(e), "Unsupported sample rate: 22050 must be a multiple of 44100Hz or 48000Hz");
    }
    try {
        core::checkSampleRateAndBlockSize(44100, 1031);
        ADD_FAILURE() << "no exception";
    } catch (base::core::IOException const& e) {
        // 1031 gets the range message although it lies within the range, because it has no usable
        // divisor.
        EXPECT_EQ(messageOf(e), "Unsupported block size: 1031 is not in the range 32 to 2048");
    }
}

// A device-driven engine with a recording root, initialised and started.
struct RunningEngine {
    // device is declared before engine, so it exists when the engine takes its pointer and is
    // destroyed after the engine. root is a plain pointer for reading the records; nothing here
    // deletes it.
    explicit RunningEngine(int blockSize, int outputs = 2, double rate = 48000)
        : device(new TestDevice(rate, blockSize, outputs)), engine(device.get()) {
        engine.init();
        root = new RecordingRoot;
        engine.setRootNode(root);
        engine.start();
    }
    base::core::SmartPtr<TestDevice> device;
    LoopEngine engine;
    RecordingRoot* root;
};

TEST(EngineLoop, DeviceBlocksAreCutIntoChunks) {
    struct Case {
        int block;
        std::vector<std::pair<unsigned, unsigned>> chunks; // length, offset
    };
    // An engine set up for 1500 uses equal chunks of 750, not 1024 and a remainder.
    Case const cases[] = {{256, {{256, 0}}}, {2048, {{1024, 0}, {1024, 1024}}}, {1500, {{750, 0}, {750, 750}}}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.block);
        RunningEngine r(c.block);
        r.engine.process(unsigned(c.block), 12345);
        ASSERT_EQ(r.root->chunks.size(), c.chunks.size());
        for (size_t i = 0; i < c.chunks.size(); ++i) {
            EXPECT_EQ(r.root->chunks[i].len, c.chunks[i].first);
            EXPECT_EQ(r.root->chunks[i].offset, c.chunks[i].second);
        }
        // The root's queue is processed once for each chunk, not once for each block.
        EXPECT_EQ(r.root->queueRuns, int(c.chunks.size()));
        EXPECT_EQ(r.engine.getContext()->getFullLen(), unsigned(c.block));
        EXPECT_EQ(r.engine.getContext()->getBlockTimeNanos(), 12345);
        // Sample time starts at 0 and has advanced by the whole block once process returns.
        EXPECT_EQ(r.engine.getContext()->getSampleTimeSinceEngineStart(), uint64_t(c.block));
        // The thread that calls process counts as the engine's process thread, which here is the
        // test's own.
        EXPECT_TRUE(r.engine.isEngineProcessThread());
    }
}

TEST(EngineLoop, AShorterBlockEndsWithAShorterChunkAndAnEmptyBlockRunsNone) {
    // The chunk size of 1024 was fixed by init for blocks of 2048, so a block of 1500 is cut into
    // 1024 and 476.
    RunningEngine r(2048);
    r.engine.process(1500, 0);
    ASSERT_EQ(r.root->chunks.size(), 2u);
    EXPECT_EQ(r.root->chunks[1].len, 476u);
    EXPECT_EQ(r.root->chunks[1].offset, 1024u);
    r.engine.process(0, 0);
    EXPECT_EQ(r.root->chunks.size(), 2u);
}

TEST(EngineLoop, ChunksRunWithDenormalsFlushedAndTheCallersModeRestored) {
    RunningEngine r(256);
    // The test thread's own mode is saved here and put back before the first assertion. A failing
    // ASSERT returns at once and would otherwise leave later tests rounding toward zero.
    uint32_t const before = _mm_getcsr();
    // Round toward zero, exceptions unmasked except inexact: what a careless caller might leave behind.
    uint32_t const callers = 0x6000 | 0x1000;
    _mm_setcsr(callers);
    r.engine.process(256, 0);
    uint32_t const after = _mm_getcsr();
    _mm_setcsr(before);
    ASSERT_EQ(r.root->chunks.size(), 1u);
    // The lowest six bits are sticky exception flags that depend on the arithmetic done so far, so
    // they are left out of the comparison.
    EXPECT_EQ(r.root->chunks[0].mxcsr & ~0x3Fu, 0x9FC0u); // FTZ, DAZ, all masked, nearest
    // The whole register must match, flags included, so exceptions raised inside a chunk do not
    // show up in the caller's mode.
    EXPECT_EQ(after, callers);
}

TEST(EngineLoop, InitReadsTheDeviceAndRefusesARateBelowOneHertz) {
    base::core::SmartPtr<TestDevice> device(new TestDevice(44100, 2048));
    // Has to be set before init, which is when the engine reads the device's latency.
    device->outputLatency = 77;
    LoopEngine engine(device.get());
    engine.init();
    EXPECT_EQ(engine.getExternalBlockSize(), 2048u);
    EXPECT_EQ(engine.getInternalBlockSize(), 1024u);
    EXPECT_EQ(engine.getSampleRate(), 44100);
    EXPECT_EQ(engine.getContext()->getAudioIoLatency(), 77);
    // Computed in floating point: 2048 / 44100 s, not the integer quotient 0.
    EXPECT_DOUBLE_EQ(base::core::THREAD_PROCESSING_PERIOD_IN_SECONDS, 2048.0 / 44100.0);
    EXPECT_EQ(engine.getNumWorkerThreads(), base::core::Thread::getNumHardwareThreads());
    // Without multicore processing only the calling thread is left, and it has worker id 0.
    engine.setUseMulticoreProcessing(false);
    EXPECT_EQ(engine.getNumWorkerThreads(), 1);
    EXPECT_EQ(engine.getCurrentWorkerThreadId(), 0);

    // 0 and -48000 are multiples of 48000, so a test for multiples alone would let them through.
    for (double rate : {0.0, -48000.0, 0.5}) {
        base::core::SmartPtr<TestDevice> bad(new TestDevice(rate, 256));
        LoopEngine refused(bad.get());
        try {
            refused.init();
            ADD_FAILURE() << "no exception for " << rate;
        } catch (base::core::IOException const& e) {
            // rfind with position 0 can only match at the start, so this checks the prefix and
            // leaves the printed rate open.
            EXPECT_EQ(messageOf(e).rfind("Unsupported sample rate: ", 0), 0u) << messageOf(e);
        }
    }

    base::core::SmartPtr<TestDevice> odd(new TestDevice(48000, 1031));
    LoopEngine unusable(odd.get());
    EXPECT_THROW(unusable.init(), base::core::IOException);
}

TEST(EngineLoop, StartAndStopAttachAndDetachTheDevice) {
    base::core::SmartPtr<TestDevice> device(new TestDevice);
    LoopEngine engine(device.get());
    engine.init();
    engine.stop(); // stopped already: the device is not called
    EXPECT_EQ(device->setEngineCalls, 0);
    engine.start();
    EXPECT_EQ(engine.getState(), Engine::Running);
    EXPECT_TRUE(Engine::isEngineProcessing());
    EXPECT_EQ(device->setEngineCalls, 1);
    engine.stop();
    EXPECT_EQ(engine.getState(), Engine::Stopped);
    EXPECT_FALSE(Engine::isEngineProcessing());
    // One call from start and one from stop; the stop before the start added none.
    EXPECT_EQ(device->setEngineCalls, 2);
}

TEST(EngineLoop, EveryChunkWakesTheMidiThreadsInEveryState) {
    // Earlier tests may have left posts in these process-wide semaphores, and the exact counts
    // below need them empty.
    while (senderThreadSemaphore.tryWait()) {
    }
    while (receiverThreadSemaphore.tryWait()) {
    }
    RunningEngine r(2048);
    r.engine.process(2048, 0); // two chunks, running
    r.engine.stop();
    // An engine set up for chunks of 1024 runs 256 frames as a single chunk. The root sees nothing
    // of it, but the MIDI threads are still woken, which makes 2 + 1 = 3 posts.
    r.engine.process(256, 0); // one chunk, stopped: nothing processed
    EXPECT_EQ(r.root->chunks.size(), 2u);
    int sender = 0, receiver = 0;
    while (senderThreadSemaphore.tryWait())
        ++sender;
    while (receiverThreadSemaphore.tryWait())
        ++receiver;
    EXPECT_EQ(sender, 3);
    EXPECT_EQ(receiver, 3);
}

TEST(EngineLoop, OfflineRenderingFeedsSilenceToEveryOutputPair) {
    struct Case {
        int outputs;
        std::vector<std::vector<int>> pairs;
    };
    // An odd last output is pushed alone.
    Case const cases[] = {{6, {{0, 1}, {2, 3}, {4, 5}}}, {3, {{0, 1}, {2}}}, {1, {{0}}}, {0, {}}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.outputs);
        RunningEngine r(256, c.outputs);
        // Sets the state directly, without the render request that would normally lead to it.
        r.engine.forceState(Engine::RenderingOffline);
        // Calls the chunk step itself, with a length and an offset that differ, so that swapped
        // arguments would show in the pushes.
        r.engine.processChunk(128, 64);
        EXPECT_TRUE(r.root->chunks.empty()); // nothing processed
        ASSERT_EQ(r.device->pushes.size(), c.pairs.size());
        for (size_t i = 0; i < c.pairs.size(); ++i) {
            EXPECT_EQ(r.device->pushes[i].channels, c.pairs[i]);
            EXPECT_EQ(r.device->pushes[i].frames, 128u);
            EXPECT_EQ(r.device->pushes[i].offset, 64u);
            // Each pair gets the same shared silent buffer, compared here by address.
            EXPECT_EQ(r.device->pushes[i].buffer, NULLPORT_STEREO.getBuffer());
        }
    }
}

TEST(EngineLoop, RealtimeRequestsLeaveTheStateAlone) {
    RunningEngine r(256);
    r.engine.beginRenderRequest(true);
    EXPECT_EQ(r.engine.getState(), Engine::Running);
    r.engine.endRenderRequest(true);
    EXPECT_EQ(r.engine.getState(), Engine::Running);
}

// A stopped engine has no device thread to park: a batch neither waits for one nor leaves the engine
// running, so that the next offline batch does not wait for ever for an acknowledgement. The pool gets
// back the priority it had (4 on a device that is not real-time), not the real-time level.
TEST(EngineLoop, AStoppedEngineStaysStoppedAndKeepsItsPoolPriorityAcrossRenderRequests) {
    for (bool realtime : {false, true}) {
        RunningEngine r(256);
        r.engine.stop();
        // Taken after stop and before the first request, so it is the value that both requests
        // have to bring back.
        base::core::Thread::ThreadPriority const priority = r.engine.getAudioPoolPriority();
        r.engine.beginRenderRequest(realtime);
        r.engine.endRenderRequest(realtime);
        ASSERT_EQ(r.engine.getState(), Engine::Stopped) << "realtime " << realtime;
        r.engine.beginRenderRequest(false); // would wait for ever if the engine claimed to run
        r.engine.endRenderRequest(false);
        EXPECT_EQ(r.engine.getState(), Engine::Stopped) << "realtime " << realtime;
        EXPECT_EQ(r.engine.getAudioPoolPriority(), priority) << "realtime " << realtime;
        // The flag is process-wide, so it is reset for the next pass and for later tests.
        MediaManager::setIsRealtime(false);
    }
}

TEST(EngineLoop, TheStopHandshakeParksTheAudioThread) {
    // 64 frames are less than the smallest divisor would cut, so each device block is one chunk.
    base::core::SmartPtr<TestDevice> device(new TestDevice(48000, 64));
    LoopEngine engine(device.get());
    engine.init();
    auto* root = new RecordingRoot;
    engine.setRootNode(root);
    engine.start();
    device->startThread();

    engine.beginRenderRequest(false); // returns once the device thread acknowledged
    EXPECT_EQ(engine.getState(), Engine::Halted);
    EXPECT_FALSE(MediaManager::isRealtime());
    // The list of chunks has no lock. Reading it here relies on the device thread having stopped
    // running the root.
    size_t const parked = root->chunks.size();
    base::core::Thread::sleepFor(0.02);
    EXPECT_EQ(root->chunks.size(), parked); // the device thread runs, the graph does not

    engine.flushRenderOffline(); // rendered here while the device receives silence
    // The flush runs one chunk on this thread. The count has to be compared before
    // endRenderRequest, after which the device thread may add chunks again.
    EXPECT_EQ(root->chunks.size(), parked + 1);
    engine.endRenderRequest(false);
    EXPECT_EQ(engine.getState(), Engine::Running);
    EXPECT_TRUE(MediaManager::isRealtime());

    engine.stop();
    // The thread must be joined before the end of the test: engine is declared after device and so
    // is destroyed first, while the device's own destructor would join only later.
    device->stopThread();
    MediaManager::setIsRealtime(false);
}

class CountingRealtimeTask : public RealtimeRenderTask {
public:
    explicit CountingRealtimeTask(int chunks) : mRemaining(chunks) {}
    void beforeProcess(Context const*) override { ++before; }
    bool afterProcess(Context const*) override {
        ++after;
        // True means that more chunks are wanted. Starting at 3, the first two calls return true
        // and the third returns false.
        return --mRemaining > 0;
    }
    void prepareRendering() override {}
    void beforeRendering() override {}
    void afterRendering() override {}
    void shutdown() override { *shutdowns += 1; }

    int before = 0;
    int after = 0;
    // Must be set before shutdown, which writes through it unchecked. The counter lives outside
    // the task, so the test can read it without touching the task again.
    int* shutdowns = nullptr;

private:
    int mRemaining;
};

TEST(EngineLoop, RealtimeRenderingDrivesTheTaskUntilItReportsCompletion) {
    RunningEngine r(256);
    int shutdowns = 0;
    auto* task = new CountingRealtimeTask(3);
    task->shutdowns = &shutdowns;
    // LoopEngine hands this task out once and then forgets it, so a second render request would
    // get null.
    r.engine.nextRealtimeTask = task;
    r.engine.renderToFilesRealtime({}, {}, {}, nullptr, SampleDescription::BIT_DEPTH_16, false);
    EXPECT_TRUE(r.engine.isRenderingRealtime());
    for (int i = 0; i < 3; ++i)
        r.engine.process(256, 0);
    // The task's own counters are read before the wait; after it, only the outside counter is
    // used.
    EXPECT_EQ(task->before, 3);
    EXPECT_EQ(task->after, 3);
    EXPECT_EQ(r.engine.getState(), Engine::Running);
    r.engine.waitForRealtimeRenderingToComplete(); // posted by the third chunk
    EXPECT_EQ(shutdowns, 1);
    r.engine.process(256, 0);
    // Three chunks belonged to the rendering. The fourth shows that the loop carries on as usual
    // after the task is done.
    EXPECT_EQ(r.root->chunks.size(), 4u);
}

class FlagTask : public base::core::DeadlineThreadPool::Task {
public:
    FlagTask() : Task(0, nullptr) {}
    void run() override { ran = true; }
    bool ran = false;
};

TEST(EngineLoop, AudioTasksRunAtOnceWhileRenderingOffline) {
    RunningEngine r(256);
    r.engine.forceState(Engine::RenderingOffline);
    base::core::SmartPtr<FlagTask> task(new FlagTask);
    // The task runs inside this call, on this thread, so its plain bool can be read as soon as the
    // call returns.
    r.engine.addAudioTask(task);
    EXPECT_TRUE(task->ran);
    EXPECT_TRUE(task->isFinished());
}

TEST(EngineLoop, TheFirstEngineBuildsTheSharedTablesAndLaterOnesKeepThem) {
    base::core::SmartPtr<TestDevice> device(new TestDevice);
    // Declared outside the block, because the pointer is used after the first engine is gone.
    float const* table = nullptr;
    {
        LoopEngine first(device.get());
        EXPECT_EQ(Engine::getInstance(), &first);
        table = shared_constants::COSINE_FADE_TABLE;
        ASSERT_NE(table, nullptr);
        // 4 is the shortest fade, and its table sits at the very start of the shared memory.
        EXPECT_EQ(shared_constants::getCosineFadeTable(4), table);
    }
    EXPECT_EQ(Engine::getInstance(), nullptr);
    // Reads the table with no engine alive: the tables outlast the engine that built them.
    float const probe = table[5];
    LoopEngine second(device.get());
    // An equal address shows that nothing was allocated again, and the probe that the contents
    // stayed the same.
    EXPECT_EQ(shared_constants::COSINE_FADE_TABLE, table);
    EXPECT_EQ(table[5], probe);
}

} // namespace
