// Sample streaming on real files: the blocks of a stream, reads across block boundaries and before the
// start, prime locations and the blocks they keep in memory, the 20-second grace with an injected clock,
// the media manager's items and statistics, the "Media Queue" thread, readers against the media thread
// loading and freeing blocks, and range moves on real-time threads with the stream's pooled jobs.
#include "src/main/cpp/io/SampleStream.h"
#include "base/core/Exception.h"
#include "base/core/Semaphore.h"
#include "base/test/HangBound.h"
#include "src/main/cpp/io/Filename.h"
#include "src/main/cpp/io/MediaItem.h"
#include "src/main/cpp/io/MediaManager.h"
#include "src/main/cpp/io/MediaQueue.h"
#include "src/main/cpp/io/SampleData.h"
#include "src/main/cpp/io/SimpleSamplePrimeLocation.h"
#include "src/main/cpp/io/WaveSampleFile.h"
#include "src/main/cpp/test/DspTestSupport.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace engine;
using engine::test::TemporaryDirectory;

namespace {

// The value of frame i in channel c of the test files: exact in float.
float sampleAt(uint64_t i, unsigned c) {
    return float(int64_t(i % 50000) - 25000) / 32768.0f + (c ? 0.5f : 0.0f);
}

void writeFloatFile(std::string const& path, uint64_t frames, unsigned channels = 2,
                    SampleDescription::AudioBitDepth depth = SampleDescription::BIT_DEPTH_FLOAT) {
    Filename const name(path.c_str());
    WaveSampleFile wave;
    SampleDescription d;
    d.bitDepth = depth;
    d.channels = channels;
    d.sampleRate = 48000;
    wave.setDescription(d);
    wave.open(&name, 0, SampleFile::WRITE);
    std::vector<float> block;
    for (uint64_t start = 0; start < frames; start += 8192) {
        uint64_t const n = std::min<uint64_t>(8192, frames - start);
        block.resize(n * channels);
        for (uint64_t i = 0; i < n; ++i)
            for (unsigned c = 0; c < channels; ++c)
                block[i * channels + c] = sampleAt(start + i, c);
        wave.writeInterleavedSamples(block.data(), unsigned(n));
    }
    wave.close();
}

int64_t wallClock() {
    return int64_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

// The injected clock: starts at the wall clock's time, moved by the tests.
std::atomic<int64_t> gNow{wallClock()};
int64_t testClock() {
    return gNow.load();
}

// Streams of one file through the media manager, with the test's clock and the queue not real-time
// (every job and evaluation runs at once on the test's thread).
struct StreamFixture : ::testing::Test {
    StreamFixture() { MediaManager::setClock(&testClock); }
    ~StreamFixture() override {
        for (SimpleSamplePrimeLocation* l : locations)
            l->deleteOnMediaManagerThread();
        ref.reset();
        MediaManager::setClock(nullptr);
    }

    SampleStream* open(uint64_t frames, unsigned channels = 2,
                       SampleDescription::AudioBitDepth depth = SampleDescription::BIT_DEPTH_FLOAT) {
        std::string const path =
            dir.file("stream-" + std::to_string(frames) + "-" + std::to_string(int(depth)) + ".wav");
        writeFloatFile(path, frames, channels, depth);
        ref.reset(MediaManager::createMediaRef(Filename(path.c_str()), 0));
        return ref->getItem()->getSampleStream();
    }
    SimpleSamplePrimeLocation* location(SampleStream* s) {
        auto* l = new SimpleSamplePrimeLocation;
        l->assignStream(s);
        locations.push_back(l);
        return l;
    }
    // The block check at the given time, as the media thread runs it.
    static void check(SampleStream* s, int64_t now) {
        gNow = now;
        s->invalidateSamplePrimingOnMediaManagerThread();
    }
    static bool inMemory(SampleStream* s, uint32_t b) { return s->getBlock(b)->getState() == SampleBlock::IN_MEMORY; }

    TemporaryDirectory dir;
    std::unique_ptr<MediaRef> ref;
    std::vector<SimpleSamplePrimeLocation*> locations;
};

TEST_F(StreamFixture, AStreamIsCutIntoBlocksOf65536Frames) {
    SampleStream* s = open(100000);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getBlockCount(), 2u);
    EXPECT_EQ(s->getNumChannels(), 2u);
    EXPECT_EQ(s->getSampleRate(), 48000.0f);
    EXPECT_EQ(s->sizeOfBlock(0), 65536u);
    EXPECT_EQ(s->sizeOfBlock(1), 34464u);
    EXPECT_EQ(s->rangeOfBlock(1).start, 65536);
    EXPECT_EQ(s->rangeOfBlock(1).end, 100000);
    EXPECT_EQ(s->getBlock(2), nullptr);
    EXPECT_FALSE(s->shouldKeepEntireSampleInRam()); // below 100000 frames only
    EXPECT_EQ(SampleStream::getFirstBlock(SampleRange(65536, 70000)), 1);
    EXPECT_EQ(s->getLastBlock(SampleRange(0, 65536)), 0);
    EXPECT_EQ(s->getLastBlock(SampleRange(0, 65537)), 1);
    EXPECT_EQ(s->getLastBlock(SampleRange(0, 0)), -1);
    EXPECT_TRUE(s->intersectsBlock(1, SampleRange(0, 65536)));
    EXPECT_FALSE(s->intersectsBlock(1, SampleRange(0, 65535)));

    // Block 1 holds 65536 frames, zero from frame 34464 on.
    location(s)->setSampleDataRange(SampleRange(70000, 70001), false, 1);
    ASSERT_TRUE(inMemory(s, 1));
    EXPECT_FALSE(inMemory(s, 0));
    SampleData* data = s->getBlock(1)->getSampleData();
    EXPECT_EQ(data->length(), 65536u);
    EXPECT_EQ(data->data(0)[0], sampleAt(65536, 0));
    EXPECT_EQ(data->data(1)[34463], sampleAt(99999, 1));
    EXPECT_EQ(data->data(0)[34464], 0.0f);
    EXPECT_EQ(data->data(1)[65535], 0.0f);
}

TEST_F(StreamFixture, ReadsCrossBlocksReadZerosOutsideAndCountMissingBlocks) {
    SampleStream* s = open(200000);
    location(s)->setSampleDataRange(SampleRange(0, 65536), false, 1); // blocks 0 and 1
    ASSERT_TRUE(inMemory(s, 0) && inMemory(s, 1));
    EXPECT_FALSE(inMemory(s, 2));
    std::vector<float> scratch(65536, 7.0f);
    s->lockData();
    bool underrun = false;
    // Inside one block: a pointer into its data.
    float const* p = s->getPtr(0, 1, 100, 10, scratch.data(), underrun);
    EXPECT_EQ(p, s->getBlock(0)->getSampleData()->data(1) + 100);
    // Across blocks 0 and 1: 6 + 4 copied.
    p = s->getPtr(0, 0, 65530, 10, scratch.data(), underrun);
    EXPECT_EQ(p, scratch.data());
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(p[i], sampleAt(uint64_t(65530 + i), 0)) << i;
    // Before the start: 5 zeros, then the first 5 frames.
    p = s->getPtr(0, 1, -5, 10, scratch.data(), underrun);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(p[i], i < 5 ? 0.0f : sampleAt(uint64_t(i - 5), 1)) << i;
    EXPECT_FALSE(underrun);
    // Outside the stream: the zero buffer, no underrun.
    EXPECT_EQ(s->getPtr(0, 0, 300000, 10, scratch.data(), underrun), SAMPLE_STREAM_ZERO_BUFFER);
    EXPECT_EQ(s->getPtr(0, 0, -70000, 10, scratch.data(), underrun), SAMPLE_STREAM_ZERO_BUFFER);
    EXPECT_FALSE(underrun);
    // A block not in memory: zeros, counted and flagged.
    EXPECT_EQ(s->getPtr(0, 0, 140000, 10, scratch.data(), underrun), SAMPLE_STREAM_ZERO_BUFFER);
    EXPECT_TRUE(underrun);
    // Reading on from block 1 into block 2, which is not in memory, flags the underrun as well.
    underrun = false;
    p = s->getPtr(0, 0, 2 * 65536 - 3, 8, scratch.data(), underrun);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(p[i], i < 3 ? sampleAt(uint64_t(2 * 65536 - 3 + i), 0) : 0.0f) << i;
    EXPECT_TRUE(underrun);
    EXPECT_TRUE(MediaManager::statisticsIsReadUnderrun());

    std::vector<float> copy(70000);
    s->readData(copy.data(), 1, -2, 70000);
    EXPECT_EQ(copy[0], 0.0f);
    EXPECT_EQ(copy[2], sampleAt(0, 1));
    EXPECT_EQ(copy[65538], sampleAt(65536, 1));
    s->unlockData();

    // A reversed read mirrors over the length: frames 65533 .. 65530 of a stream read backwards.
    SampleStream* small = s;
    location(small)->setSampleDataRange(SampleRange(0, 1000), true, 1); // wants the last block
    small->lockData();
    int64_t const pos = int64_t(small->getSampleLength()) - 4 - 1 - 65530;
    p = small->getDataPtr(true, 0, pos, 4, scratch.data(), underrun);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p[i], sampleAt(uint64_t(65533 - i), 0)) << i;
    small->readData(copy.data(), 0, 199998, 4); // past the end: zeros
    EXPECT_EQ(copy[1], sampleAt(199999, 0));
    EXPECT_EQ(copy[2], 0.0f);
    small->unlockData();
}

TEST_F(StreamFixture, PrimeLocationsWantTheBlocksOfTheirRangesMirroredWhenReversed) {
    SampleStream* s = open(200000, 1);
    ASSERT_EQ(s->getBlockCount(), 4u);
    SimpleSamplePrimeLocation* l = location(s);
    l->setSampleDataRange(SampleRange(0, 100), false, 1);
    EXPECT_EQ(l->getFirstBlock(), 0);
    EXPECT_EQ(l->getLastBlock(), 1);
    EXPECT_TRUE(inMemory(s, 0) && inMemory(s, 1));
    l->setSampleDataRange(SampleRange(0, 1000), true, 1);
    EXPECT_EQ(l->getRange().start, 198999);
    EXPECT_EQ(l->getRange().end, 199999);
    EXPECT_EQ(l->getFirstBlock(), 3);
    EXPECT_EQ(l->getLastBlock(), 4);
    EXPECT_TRUE(inMemory(s, 3));
    EXPECT_FALSE(inMemory(s, 2));
    // Blocks 0 and 1 stopped being wanted just now: kept for their grace time.
    EXPECT_TRUE(inMemory(s, 0));
    // Flags without bit 0 want nothing.
    l->setSampleDataRange(SampleRange(0, 1000), true, 0);
    EXPECT_FALSE(l->wantsBlockPrimed(3));
    l->assignStream(nullptr);
    EXPECT_EQ(l->getFirstBlock(), -1);
    EXPECT_EQ(l->getSampleStream(), nullptr);
}

TEST_F(StreamFixture, ABlockIsFreedByTheFirstCheckMoreThanTwentySecondsAfterItStoppedBeingWanted) {
    SampleStream* s = open(150000, 1);
    int64_t const t = gNow.load();
    SimpleSamplePrimeLocation* l = location(s);
    l->setSampleDataRange(SampleRange(0, 10), false, 1); // blocks 0 and 1
    ASSERT_TRUE(inMemory(s, 0));
    int64_t const cached = MediaManager::statisticsGetCacheSize();
    l->setSampleDataRange(SampleRange(140000, 140010), false, 1); // block 2 only, at time t
    ASSERT_TRUE(inMemory(s, 2));
    check(s, t + 19000);
    EXPECT_TRUE(inMemory(s, 0));
    check(s, t + 20000);
    EXPECT_TRUE(inMemory(s, 0));
    check(s, t + 20001);
    EXPECT_FALSE(inMemory(s, 0));
    EXPECT_FALSE(inMemory(s, 1));
    EXPECT_TRUE(inMemory(s, 2));
    // Two mono blocks of 65536 floats left the cache; block 2 joined it.
    EXPECT_EQ(MediaManager::statisticsGetCacheSize(), cached - 2 * 65536 * 4 + 65536 * 4);
    // The stream's destruction (its last check, with time 0) frees what is left at once.
    l->deleteOnMediaManagerThread();
    locations.clear();
    ref.reset();
    EXPECT_EQ(MediaManager::statisticsGetCacheSize(), cached - 2 * 65536 * 4);
}

TEST_F(StreamFixture, ItemsLoadOnTheFirstReferenceAndAFailedLoadLeavesNoReference) {
    std::string const path = dir.file("shared.wav");
    writeFloatFile(path, 1000);
    std::unique_ptr<MediaRef> a(MediaManager::createMediaRef(Filename(path.c_str()), 0));
    std::unique_ptr<MediaRef> b(MediaManager::createMediaRef(Filename(path.c_str()), 0));
    ASSERT_EQ(a->getItem(), b->getItem());
    SampleMediaItem* item = a->getItem();
    ASSERT_NE(item->getSampleStream(), nullptr);
    EXPECT_EQ(item->getSampleStream()->getSampleLength(), 1000u);
    EXPECT_EQ(item->getSampleStream()->getFileName().getStdString(), path);
    a.reset();
    EXPECT_EQ(item->getState(), MediaItem::State::LOADED);
    b.reset();
    EXPECT_EQ(item->getState(), MediaItem::State::NOT_LOADED);
    EXPECT_EQ(item->getSampleStream(), nullptr);

    std::string const missing = dir.file("missing.wav");
    try {
        std::unique_ptr<MediaRef> none(MediaManager::createMediaRef(Filename(missing.c_str()), 0));
        ADD_FAILURE() << "no exception";
    } catch (base::core::IOException const& e) {
        EXPECT_EQ(e.getMessage().getStdString(), "Could not open File: " + missing);
    }
    SampleMediaItem* failed = MediaManager::findLoadedMediaItem(Filename(missing.c_str()), 0);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->getState(), MediaItem::State::NOT_LOADED);
    EXPECT_EQ(failed->getReferenceCount(), 0u);
}

// A read that failed (here the file was cut short under the open stream, as a copy in progress or a
// share that went away leaves it) keeps the block wanted: the media thread's next pass loads it once
// the file can be read again, without any new wish of its readers.
TEST_F(StreamFixture, ABlockWhoseReadFailedIsLoadedAtTheNextPassOnceTheFileReadsAgain) {
    SampleStream* s = open(100000);
    std::string const path = s->getFileName().getStdString();
    std::uintmax_t const size = std::filesystem::file_size(path);
    std::filesystem::resize_file(path, 1000);
    location(s)->setSampleDataRange(SampleRange(70000, 70001), false, 1); // block 1
    EXPECT_FALSE(inMemory(s, 1)) << "read from a file cut short";
    // Still unreadable: the next pass tries again and fails again, quietly.
    MediaManager::checkIfAnyObjectsNeedIo();
    EXPECT_FALSE(inMemory(s, 1));

    writeFloatFile(path, 100000);
    ASSERT_EQ(std::filesystem::file_size(path), size);
    MediaManager::checkIfAnyObjectsNeedIo();
    ASSERT_TRUE(inMemory(s, 1));
    EXPECT_EQ(s->getBlock(1)->getSampleData()->data(1)[0], sampleAt(65536, 1));
    EXPECT_FALSE(inMemory(s, 0));
}

// The bytes read are those that came from the file, in its own format and only for the frames it
// holds: whole blocks of 16-bit, 24-bit and float frames, a last block mostly past the end, a short file.
TEST_F(StreamFixture, ReadStatisticsCountTheBytesOfTheFileFormat) {
    struct Case {
        SampleDescription::AudioBitDepth depth;
        unsigned channels;
        uint64_t frames;
        SampleRange wanted;
        uint64_t bytes;
    } const cases[] = {
        // The range's block and the one after it.
        {SampleDescription::BIT_DEPTH_16, 2, 150000, SampleRange(0, 1), 2 * 65536 * 2 * 2},
        {SampleDescription::BIT_DEPTH_24, 2, 150000, SampleRange(0, 1), 2 * 65536 * 2 * 3},
        {SampleDescription::BIT_DEPTH_FLOAT, 2, 150000, SampleRange(0, 1), 2 * 65536 * 2 * 4},
        {SampleDescription::BIT_DEPTH_24, 1, 150000, SampleRange(140000, 140001), (150000 - 131072) * 3},
        // Short files are kept whole.
        {SampleDescription::BIT_DEPTH_16, 1, 1000, SampleRange(0, 1), 1000 * 2},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.depth)) + " bits, " + std::to_string(c.channels) + " channels");
        int64_t t = std::max(gNow.load(), wallClock()) + 1000;
        MediaManager::runStatisticsAt(t); // a fresh step
        SampleStream* s = open(c.frames, c.channels, c.depth);
        location(s)->setSampleDataRange(c.wanted, false, 1);
        ASSERT_TRUE(inMemory(s, uint32_t(c.wanted.start >> 16)));
        MediaManager::runStatisticsAt(t + 201);
        EXPECT_EQ(MediaManager::statisticsGetReadIoRate(), c.bytes / 5);
        for (SimpleSamplePrimeLocation* l : locations)
            l->deleteOnMediaManagerThread();
        locations.clear();
        ref.reset();
        gNow = t + 201;
    }
}

TEST(MediaStatistics, ReadRateUnderrunsAndWriteBufferUsage) {
    MediaManager::setClock(&testClock);
    int64_t t = std::max(gNow.load(), wallClock()) + 1000;
    MediaManager::runStatisticsAt(t); // a fresh step
    MediaManager::statisticsOnDiskRead(1048576);
    MediaManager::runStatisticsAt(t + 200); // within 200 ms: nothing
    EXPECT_NE(MediaManager::statisticsGetReadIoRate(), 209715u);
    MediaManager::runStatisticsAt(t + 201);
    EXPECT_EQ(MediaManager::statisticsGetReadIoRate(), 209715u);
    t += 201;
    MediaManager::statisticsOnReadUnderrun();
    for (int step = 1; step <= 5; ++step) {
        EXPECT_TRUE(MediaManager::statisticsIsReadUnderrun()) << step;
        t += 201;
        MediaManager::runStatisticsAt(t);
    }
    EXPECT_FALSE(MediaManager::statisticsIsReadUnderrun());
    EXPECT_EQ(MediaManager::statisticsGetReadIoRate(), 0u);
    MediaManager::statisticsWriteBufferStats(256, 1024);
    EXPECT_EQ(MediaManager::statisticsGetWriteBufferUsage(), 0.25f);
    MediaManager::statisticsWriteBufferStats(0, 1);
    gNow = t;
    MediaManager::setClock(nullptr);
}

// The names of this process's threads.
std::vector<std::string> threadNames() {
    std::vector<std::string> names;
    DIR* tasks = opendir("/proc/self/task");
    while (dirent* entry = tasks ? readdir(tasks) : nullptr) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    if (tasks)
        closedir(tasks);
    return names;
}

class SignallingJob : public MediaQueueJob {
public:
    explicit SignallingJob(base::core::Semaphore* done) : mDone(done) {}
    void perform() override { mDone->release(1); }

private:
    base::core::Semaphore* mDone;
};

TEST(MediaQueueThread, OneThreadRunsJobsWithoutAWakeUpAndAFullQueueRefusesTheAudioThread) {
    MediaQueue& queue = MediaManager::getQueue();
    MediaManager::setIsRealtime(true);
    MediaManager::setIsRealtime(true);
    auto const names = threadNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Media Queue"), 1);

    base::core::Semaphore done(0);
    queue.enqueue(new SignallingJob(&done));
    done.wait(); // no wake-up: the 10 ms pass runs it

    // With the media thread kept out, the ring fills; then the audio thread is refused and counts it.
    MediaManager::lockMutex();
    MediaQueue::markRealtimeThread(true);
    int taken = 0;
    for (;;) {
        auto* job = new SignallingJob(&done);
        if (!queue.enqueue(job)) {
            delete job; // refused: still ours
            break;
        }
        ++taken;
    }
    EXPECT_EQ(taken, 16384);
    EXPECT_EQ(queue.getRefusedJobCount(), 1u);
    SignallingJob refused(&done);
    EXPECT_FALSE(queue.enqueue(&refused));
    EXPECT_EQ(queue.getRefusedJobCount(), 2u);
    // The model thread runs its job itself.
    MediaQueue::markRealtimeThread(false);
    EXPECT_TRUE(queue.enqueue(new SignallingJob(&done)));
    MediaManager::unlockMutex();
    for (int i = 0; i < taken + 1; ++i)
        done.wait();
    MediaManager::setIsRealtime(false);
}

TEST(MediaQueueThread, AFileStillBeingWrittenIsPolledEachPassUntilItsWriterCloses) {
    TemporaryDirectory dir;
    std::string const path = dir.file("recording.wav");
    Filename const name(path.c_str());
    WaveSampleFile writer;
    SampleDescription d;
    d.bitDepth = SampleDescription::BIT_DEPTH_16;
    d.channels = 1;
    d.sampleRate = 44100;
    writer.setDescription(d);
    writer.open(&name, 0, SampleFile::WRITE);
    std::vector<float> frames(70000, 0.25f);
    writer.writeInterleavedSamples(frames.data(), 70000);

    MediaManager::setIsRealtime(true);
    std::unique_ptr<MediaRef> ref(MediaManager::createMediaRef(name, 0));
    SampleStream* s = ref->getItem()->getSampleStream();
    EXPECT_EQ(s->getSampleLength(), 0u); // the in-progress header's length
    // Other jobs still run while the poll goes on.
    base::core::Semaphore done(0);
    MediaManager::addJob(new SignallingJob(&done));
    done.wait();
    writer.close();
    testsupport::eventually([&] { return s->getSampleLength() == 70000; }, std::chrono::milliseconds(5));
    EXPECT_EQ(s->getSampleLength(), 70000u);
    EXPECT_EQ(s->getBlockCount(), 2u);
    ref.reset();
    MediaManager::setIsRealtime(false);
}

TEST(SampleStreamStress, ReadersAgainstTheMediaThreadLoadingAndFreeingBlocks) {
    TemporaryDirectory dir;
    std::string const path = dir.file("stress.wav");
    writeFloatFile(path, 5 * 65536, 1);
    MediaManager::setClock(&testClock);
    MediaManager::setIsRealtime(true);
    {
        std::unique_ptr<MediaRef> ref(MediaManager::createMediaRef(Filename(path.c_str()), 0));
        SampleStream* s = ref->getItem()->getSampleStream();
        std::atomic<bool> stop{false};
        std::atomic<long> reads{0};
        std::vector<std::thread> readers;
        for (int r = 0; r < 2; ++r)
            readers.emplace_back([&, r] {
                std::vector<float> scratch(4096);
                uint64_t pos = uint64_t(r) * 65536;
                while (!stop.load()) {
                    s->lockData();
                    bool underrun = false;
                    float const* p = s->getPtr(0, 0, int64_t(pos % (5 * 65536)), 4096, scratch.data(), underrun);
                    // Every sample is either the file's or a zero of a block not in memory.
                    float const v = p[100];
                    uint64_t const at = pos % (5 * 65536) + 100;
                    if (v != 0.0f && v != sampleAt(at, 0))
                        ADD_FAILURE() << "sample " << at << " read " << v;
                    s->unlockData();
                    pos += 3001;
                    reads.fetch_add(1);
                }
            });
        auto* l = new SimpleSamplePrimeLocation;
        l->assignStream(s);
        for (int i = 0; i < 400; ++i) {
            int64_t const start = int64_t(i % 5) * 65536;
            l->setSampleDataRange(SampleRange(start, start + 10), false, 1);
            gNow.fetch_add(25000); // past the grace time: the media thread frees what is no longer wanted
            MediaManager::wakeUp();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        stop = true;
        for (auto& t : readers)
            t.join();
        EXPECT_GT(reads.load(), 0);
        l->deleteOnMediaManagerThread();
    }
    MediaManager::setIsRealtime(false);
    MediaManager::setClock(nullptr);
}

// --- Range moves on real-time threads ------------------------------------------------------------------

// The media queue's thread runs for the test; the fixture's clean-up runs its jobs at once again.
struct RealtimeQueue {
    RealtimeQueue() { MediaManager::setIsRealtime(true); }
    ~RealtimeQueue() {
        MediaQueue::markRealtimeThread(false);
        MediaManager::setIsRealtime(false);
    }
    // Until the media thread has run every job posted so far.
    static void drain() {
        base::core::Semaphore done(0);
        MediaManager::addJob(new SignallingJob(&done));
        done.wait();
    }
};

using RealtimeRangeTest = StreamFixture;

TEST_F(RealtimeRangeTest, RangeMovesOnAnAudioThreadAllocateNothingAndTheLastWishArrives) {
    SampleStream* s = open(5 * 65536, 1);
    SimpleSamplePrimeLocation* l = location(s);
    RealtimeQueue queue;
    long allocations = -1;
    std::thread audio([&] {
        MediaQueue::markRealtimeThread(true);
        enginetest::startCountingAllocationsOnThisThread();
        for (int i = 0; i < 300; ++i) {
            int64_t const start = int64_t(i % 5) * 65536;
            l->setSampleDataRange(SampleRange(start, start + 10), false, SimpleSamplePrimeLocation::PRIME_RANGE);
            MediaManager::wakeUp();
            if (i % 16 == 15)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        allocations = enginetest::stopCountingAllocations();
        MediaQueue::markRealtimeThread(false);
    });
    audio.join();
    EXPECT_EQ(allocations, 0);
    // A refused wish is posted again by the next move: the last one always reaches the stream.
    l->setSampleDataRange(SampleRange(4 * 65536, 4 * 65536 + 10), false, SimpleSamplePrimeLocation::PRIME_RANGE);
    queue.drain();
    EXPECT_TRUE(inMemory(s, 4));
    EXPECT_EQ(s->getIdleUpdateJobCount(), SampleStream::UPDATE_JOB_POOL_SIZE) << "every job came back";
}

// A sampler's voice gives its location a stream on the audio thread (or on a worker of the "audio" pool,
// marked alike) when it starts a zone: the add takes a pooled job, allocating nothing, and the location's
// wishes then reach the stream.
TEST_F(RealtimeRangeTest, ALocationThatJoinsAStreamOnAnAudioThreadAllocatesNothingAndItsWishesArrive) {
    SampleStream* s = open(3 * 65536, 1);
    RealtimeQueue queue;
    auto* l = new SimpleSamplePrimeLocation;
    locations.push_back(l);
    long allocations = -1;
    std::thread audio([&] {
        MediaQueue::markRealtimeThread(true);
        enginetest::startCountingAllocationsOnThisThread();
        l->assignStream(s);
        l->setSampleDataRange(SampleRange(2 * 65536, 2 * 65536 + 10), false, SimpleSamplePrimeLocation::PRIME_RANGE);
        allocations = enginetest::stopCountingAllocations();
        MediaQueue::markRealtimeThread(false);
    });
    audio.join();
    EXPECT_EQ(allocations, 0);
    queue.drain();
    EXPECT_TRUE(inMemory(s, 2));
    EXPECT_FALSE(inMemory(s, 0));
    EXPECT_EQ(s->getRefusedUpdateCount(), 0u);
    EXPECT_EQ(s->getIdleUpdateJobCount(), SampleStream::UPDATE_JOB_POOL_SIZE) << "every job came back";
}

TEST_F(RealtimeRangeTest, AnEmptyPoolRefusesAndCountsWithoutWaitingUntilTheMediaThreadGivesTheJobsBack) {
    SampleStream* s = open(3 * 65536, 1);
    SimpleSamplePrimeLocation* l = location(s);
    RealtimeQueue queue;
    queue.drain();
    // The media thread is kept out: the jobs stay in the queue.
    MediaManager::lockMutex();
    MediaQueue::markRealtimeThread(true);
    int posted = 0;
    while (posted <= SampleStream::UPDATE_JOB_POOL_SIZE && s->updateReferrer(l))
        ++posted;
    EXPECT_EQ(posted, SampleStream::UPDATE_JOB_POOL_SIZE);
    EXPECT_EQ(s->getRefusedUpdateCount(), 1u);
    EXPECT_FALSE(s->updateReferrer(l));
    EXPECT_EQ(s->getRefusedUpdateCount(), 2u);
    EXPECT_EQ(s->getIdleUpdateJobCount(), 0);
    MediaQueue::markRealtimeThread(false);
    MediaManager::unlockMutex();
    queue.drain();
    EXPECT_EQ(s->getIdleUpdateJobCount(), SampleStream::UPDATE_JOB_POOL_SIZE);
    MediaQueue::markRealtimeThread(true);
    EXPECT_TRUE(s->updateReferrer(l));
    MediaQueue::markRealtimeThread(false);
    queue.drain();
    EXPECT_EQ(s->getRefusedUpdateCount(), 2u);
}

TEST_F(RealtimeRangeTest, AStreamLongerThanThePooledEntriesGrowsThemOnTheMediaThreadFirst) {
    SampleStream* s = open(2 * 65536, 1);
    SimpleSamplePrimeLocation* l = location(s);
    l->setSampleDataRange(SampleRange(0, 10), false, SimpleSamplePrimeLocation::PRIME_RANGE);
    RealtimeQueue queue;
    uint32_t const blocks = SampleStream::UPDATE_JOB_INITIAL_BLOCKS + 6;
    s->setSampleLength(uint64_t(blocks) * 65536);
    MediaQueue::markRealtimeThread(true);
    EXPECT_FALSE(s->updateReferrer(l)) << "the job went to grow the pool";
    EXPECT_EQ(s->getRefusedUpdateCount(), 1u);
    MediaQueue::markRealtimeThread(false);
    queue.drain();
    MediaQueue::markRealtimeThread(true);
    long allocations = -1;
    enginetest::startCountingAllocationsOnThisThread();
    for (int i = 0; i < SampleStream::UPDATE_JOB_POOL_SIZE; ++i)
        EXPECT_TRUE(s->updateReferrer(l)) << i;
    allocations = enginetest::stopCountingAllocations();
    MediaQueue::markRealtimeThread(false);
    EXPECT_EQ(allocations, 0);
    queue.drain();
    EXPECT_EQ(s->getRefusedUpdateCount(), 1u);
    EXPECT_TRUE(inMemory(s, 0));
}

// --- Leaving a stream on a real-time thread ------------------------------------------------------------

// A job that does nothing, to fill the queue's ring.
class IdleJob : public MediaQueueJob {
public:
    void perform() override {}
};

// The media thread kept out (the test holds the media mutex) and the queue's ring filled with idle jobs,
// until makeRoom lets the media thread run them.
struct FullQueue {
    FullQueue() {
        RealtimeQueue::drain();
        MediaManager::lockMutex();
        for (;;) {
            auto* job = new IdleJob;
            if (!MediaManager::getQueue().push(job)) {
                delete job;
                break;
            }
        }
    }
    ~FullQueue() { makeRoom(); }
    // Until the media thread has emptied the ring and run what was posted behind it.
    void makeRoom() {
        if (!held)
            return;
        held = false;
        MediaManager::unlockMutex();
        while (!MediaManager::getQueue().isEmpty())
            std::this_thread::yield();
        RealtimeQueue::drain();
    }
    bool held = true;
};

// What a call on an audio thread allocated and freed there.
struct AudioThreadCounts {
    long allocations = -1;
    long frees = -1;
};

template <typename Calls>
AudioThreadCounts onAudioThread(Calls calls) {
    AudioThreadCounts counts;
    std::thread audio([&] {
        MediaQueue::markRealtimeThread(true);
        enginetest::startCountingAllocationsOnThisThread();
        calls();
        counts.allocations = enginetest::stopCountingAllocations();
        counts.frees = enginetest::countedFrees();
        MediaQueue::markRealtimeThread(false);
    });
    audio.join();
    return counts;
}

using RealtimeLeaveTest = StreamFixture;

// A sampler's voice that changes sample (or stops) leaves its stream on the audio thread. With the media
// queue full the leave is kept, nothing ends the program, and the voice's entry goes once the queue has
// room again and the voice's next block posts it; the stream is held until then. Nothing allocates or
// frees on the audio thread.
TEST_F(RealtimeLeaveTest, ALeaveThatAFullQueueRefusedIsKeptAndTheEntryGoesOnceThereIsRoom) {
    SampleStream* s = open(3 * 65536, 1);
    SimpleSamplePrimeLocation* l = location(s);
    l->setSampleDataRange(SampleRange(0, 10), false, SimpleSamplePrimeLocation::PRIME_RANGE);
    RealtimeQueue queue;
    ASSERT_TRUE(s->calculateDesiredState(0));
    int32_t const references = s->getRefCount();
    FullQueue full;
    AudioThreadCounts counts = onAudioThread([&] {
        EXPECT_TRUE(l->assignStream(nullptr));
        EXPECT_EQ(l->getSampleStream(), nullptr);
        EXPECT_TRUE(l->hasPendingLeave());
        // Still no room: the leave stays kept.
        l->retryPendingLeave();
        EXPECT_TRUE(l->hasPendingLeave());
    });
    EXPECT_EQ(counts.allocations, 0);
    EXPECT_EQ(counts.frees, 0);
    EXPECT_EQ(s->getRefusedLeaveCount(), 2u);
    EXPECT_EQ(s->getRefCount(), references) << "the kept leave holds the stream";
    EXPECT_TRUE(s->calculateDesiredState(0)) << "the entry is still there";

    full.makeRoom();
    EXPECT_TRUE(s->calculateDesiredState(0)) << "a kept leave is posted by its location";
    counts = onAudioThread([&] { l->retryPendingLeave(); });
    EXPECT_EQ(counts.allocations, 0);
    EXPECT_EQ(counts.frees, 0);
    EXPECT_FALSE(l->hasPendingLeave());
    queue.drain();
    EXPECT_FALSE(s->calculateDesiredState(0)) << "the entry went";
    EXPECT_EQ(s->getRefCount(), references - 1);
    EXPECT_EQ(s->getIdleUpdateJobCount(), SampleStream::UPDATE_JOB_POOL_SIZE) << "every job came back";
    EXPECT_EQ(s->getRefusedLeaveCount(), 2u);
}

// With every pooled job of the stream in use (the media thread kept out), a leave on an audio thread finds
// none: the location keeps the stream's reference instead, and a later call, once the jobs are back,
// takes one and posts the removal.
TEST_F(RealtimeLeaveTest, ALeaveThatFindsThePoolEmptyKeepsTheStreamUntilAJobIsBack) {
    SampleStream* s = open(3 * 65536, 1);
    SimpleSamplePrimeLocation* l = location(s);
    l->setSampleDataRange(SampleRange(0, 10), false, SimpleSamplePrimeLocation::PRIME_RANGE);
    RealtimeQueue queue;
    queue.drain();
    int32_t const references = s->getRefCount();
    MediaManager::lockMutex();
    AudioThreadCounts counts = onAudioThread([&] {
        while (s->updateReferrer(l)) {
        }
        ASSERT_EQ(s->getIdleUpdateJobCount(), 0);
        EXPECT_TRUE(l->assignStream(nullptr));
        EXPECT_EQ(l->getSampleStream(), nullptr);
        EXPECT_TRUE(l->hasPendingLeave());
    });
    EXPECT_EQ(counts.allocations, 0);
    EXPECT_EQ(counts.frees, 0);
    EXPECT_EQ(s->getRefusedLeaveCount(), 1u);
    EXPECT_EQ(s->getRefCount(), references + SampleStream::UPDATE_JOB_POOL_SIZE) << "the location still holds it";
    MediaManager::unlockMutex();
    queue.drain();
    EXPECT_TRUE(s->calculateDesiredState(0));
    counts = onAudioThread([&] { l->retryPendingLeave(); });
    EXPECT_EQ(counts.allocations, 0);
    EXPECT_EQ(counts.frees, 0);
    EXPECT_FALSE(l->hasPendingLeave());
    queue.drain();
    EXPECT_FALSE(s->calculateDesiredState(0)) << "the entry went";
    EXPECT_EQ(s->getRefCount(), references - 1);
    EXPECT_EQ(s->getIdleUpdateJobCount(), SampleStream::UPDATE_JOB_POOL_SIZE);
}

// A voice alternating between two samples while the queue is full: back on the first stream before its
// leave was posted, the leave is called off and the entry stays; its leave of the second stream is kept
// and posted once there is room. A further leave while one is still kept is kept as well.
TEST_F(RealtimeLeaveTest, AVoiceAlternatingBetweenTwoStreamsWhileTheQueueIsFullEndsInTheStreamItLastJoined) {
    SampleStream* a = open(3 * 65536, 1);
    std::unique_ptr<MediaRef> refA = std::move(ref);
    SampleStream* b = open(2 * 65536, 1);
    SimpleSamplePrimeLocation* l = location(a);
    l->setSampleDataRange(SampleRange(0, 10), false, SimpleSamplePrimeLocation::PRIME_RANGE);
    RealtimeQueue queue;
    FullQueue full;
    AudioThreadCounts counts = onAudioThread([&] {
        EXPECT_TRUE(l->assignStream(b)); // a's leave kept
        EXPECT_TRUE(l->assignStream(a)); // called off; b's leave kept
        EXPECT_EQ(l->getSampleStream(), a);
        EXPECT_TRUE(l->assignStream(b)); // a's leave kept again
        EXPECT_TRUE(l->assignStream(a));
        EXPECT_TRUE(l->hasPendingLeave());
    });
    EXPECT_EQ(counts.allocations, 0);
    EXPECT_EQ(counts.frees, 0);
    full.makeRoom();
    onAudioThread([&] { l->retryPendingLeave(); });
    queue.drain();
    EXPECT_TRUE(a->calculateDesiredState(0)) << "the entry of the stream it is in stays";
    EXPECT_FALSE(b->calculateDesiredState(0));
    EXPECT_EQ(a->getIdleUpdateJobCount(), SampleStream::UPDATE_JOB_POOL_SIZE);
    EXPECT_EQ(b->getIdleUpdateJobCount(), SampleStream::UPDATE_JOB_POOL_SIZE);

    // With room the voice moves to b, whose entry arrives; then, the queue full again, a second leave
    // while b's is kept is kept too.
    onAudioThread([&] {
        l->assignStream(b);
        l->setSampleDataRange(SampleRange(65536, 65546), false, SimpleSamplePrimeLocation::PRIME_RANGE);
    });
    queue.drain();
    EXPECT_FALSE(a->calculateDesiredState(0));
    ASSERT_TRUE(b->calculateDesiredState(1));
    FullQueue again;
    counts = onAudioThread([&] {
        EXPECT_TRUE(l->assignStream(a));       // b's leave kept
        EXPECT_TRUE(l->assignStream(nullptr)); // a's leave kept
        EXPECT_EQ(l->getSampleStream(), nullptr);
    });
    EXPECT_EQ(counts.allocations, 0);
    EXPECT_EQ(counts.frees, 0);
    again.makeRoom();
    // The next retry posts both leaves.
    onAudioThread([&] { l->retryPendingLeave(); });
    EXPECT_EQ(l->getSampleStream(), nullptr);
    EXPECT_FALSE(l->hasPendingLeave());
    queue.drain();
    EXPECT_FALSE(a->calculateDesiredState(0));
    EXPECT_FALSE(b->calculateDesiredState(1));
    EXPECT_EQ(a->getIdleUpdateJobCount(), SampleStream::UPDATE_JOB_POOL_SIZE);
    EXPECT_EQ(b->getIdleUpdateJobCount(), SampleStream::UPDATE_JOB_POOL_SIZE);
    l->deleteOnMediaManagerThread();
    locations.clear();
    refA.reset();
}

// A voice of an instrument of several samples (velocity layers, round robins) passes through several
// streams while the media thread is held up: each leave is kept, however many there are, and a return
// to a stream whose leave waits calls that leave off. Once there is room one retry posts every kept leave
// and the entry of the stream the location is in, whose join the queue had refused.
TEST_F(RealtimeLeaveTest, ALocationPassingThroughFourStreamsWhileTheMediaThreadWaitsKeepsEveryLeave) {
    enum class HeldUp { QUEUE_FULL, POOL_EMPTY };
    struct Case {
        char const* name;
        HeldUp heldUp;
    };
    Case const cases[] = {{"the queue full", HeldUp::QUEUE_FULL}, {"every stream's pool empty", HeldUp::POOL_EMPTY}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<MediaRef> refs[4];
        SampleStream* streams[4] = {};
        for (int i = 0; i < 4; ++i) {
            streams[i] = open(3 * 65536 + uint64_t(i), 1);
            refs[i] = std::move(ref);
        }
        SampleStream* const a = streams[0];
        SampleStream* const b = streams[1];
        SimpleSamplePrimeLocation* l = location(a);
        l->setSampleDataRange(SampleRange(0, 10), false, SimpleSamplePrimeLocation::PRIME_RANGE);
        ASSERT_TRUE(a->calculateDesiredState(0));
        int32_t references[4];
        for (int i = 0; i < 4; ++i)
            references[i] = streams[i]->getRefCount();
        RealtimeQueue queue;
        queue.drain();
        std::unique_ptr<FullQueue> full;
        // Every idle job of every stream taken (and never posted), as a held-up media thread keeps them.
        std::vector<SampleStream::PooledReferrerJob*> taken;
        if (c.heldUp == HeldUp::QUEUE_FULL) {
            full = std::make_unique<FullQueue>();
        } else {
            for (SampleStream* s : streams)
                while (SampleStream::PooledReferrerJob* job = s->takeLeaveJob(l))
                    taken.push_back(job);
            ASSERT_EQ(taken.size(), size_t(4 * SampleStream::UPDATE_JOB_POOL_SIZE));
        }
        AudioThreadCounts counts = onAudioThread([&] {
            for (int i : {1, 2, 3, 1}) {
                EXPECT_TRUE(l->assignStream(streams[i])) << i;
                EXPECT_EQ(l->getSampleStream(), streams[i]) << i;
            }
            EXPECT_TRUE(l->hasPendingLeave());
        });
        EXPECT_EQ(counts.allocations, 0);
        EXPECT_EQ(counts.frees, 0);
        EXPECT_TRUE(a->calculateDesiredState(0)) << "a's leave waits";

        // Room again, then one retry.
        if (full)
            full->makeRoom();
        for (SampleStream::PooledReferrerJob* job : taken)
            SampleStream::cancelLeaveJob(job);
        counts = onAudioThread([&] { l->retryPendingLeave(); });
        EXPECT_EQ(counts.allocations, 0);
        EXPECT_EQ(counts.frees, 0);
        EXPECT_FALSE(l->hasPendingLeave());
        queue.drain();
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(streams[i]->calculateDesiredState(0), streams[i] == b) << "only b's entry is left: " << i;
            EXPECT_EQ(streams[i]->getRefCount(), references[i] + (i == 1) - (i == 0)) << i;
            EXPECT_EQ(streams[i]->getIdleUpdateJobCount(), SampleStream::UPDATE_JOB_POOL_SIZE) << i;
        }
        full.reset();
        l->deleteOnMediaManagerThread();
        locations.clear();
    }
}

} // namespace
