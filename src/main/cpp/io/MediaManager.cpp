/*
 * Finds or makes the one item for a file name and offset, and carries work on streams over to the
 * media thread as jobs. One list owns the items on the model thread; a second list of plain
 * pointers, filled by a job, is what the I/O check walks. Changes to a stream's referrers travel
 * as jobs that take the stream's mutex. After the jobs of each pass the queue calls
 * checkIfAnyObjectsNeedIo, which visits the listed items and then advances the statistics.
 */
#include "src/main/cpp/io/MediaManager.h"

#include "base/core/Assert.h"
#include "base/core/Exception.h"
#include "base/core/Mutex.h"
#include "base/core/ProcessStart.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "base/core/Time.h"
#include "src/main/cpp/io/Filename.h"
#include "src/main/cpp/io/MediaItem.h"
#include "src/main/cpp/io/MediaQueue.h"
#include "src/main/cpp/io/SamplePrimeLocationEntry.h"
#include "src/main/cpp/io/SampleStream.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

namespace engine {

namespace {

// Every item ever made, in creation order; model thread only. Deleted when the process ends.
std::vector<std::unique_ptr<SampleMediaItem>>& items() {
    static std::vector<std::unique_ptr<SampleMediaItem>> list;
    return list;
}

// The items the I/O check visits; media thread only (or whoever runs the queue's jobs at once).
std::vector<SampleMediaItem*>& mediaThreadItems() {
    // The plain pointers stay valid because nothing here removes an item from items() before the
    // process ends.
    static std::vector<SampleMediaItem*> list;
    return list;
}

int64_t wallClockMillis() {
    auto const now = std::chrono::system_clock::now().time_since_epoch();
    return int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// The statistics: plain counters that any thread updates; relaxed atomics, so no update tears.
struct Statistics {
    // The two underrun fields hold the number of statistics steps left to show, not the number of
    // underruns.
    std::atomic<int32_t> readUnderrun{0};
    std::atomic<int32_t> writeUnderrun{0};
    std::atomic<int64_t> cacheSize{0};
    std::atomic<uint64_t> bytesRead{0};
    std::atomic<uint64_t> readRate{0};
    std::atomic<int32_t> writeBufferUsed{0};
    // Starts at 1, so the usage reads 0 before the first report.
    std::atomic<int32_t> writeBufferSize{1};
    // Starts at wall time even if another clock is set later: a clock that lags behind this value
    // brings no step until it has passed it by more than 200 ms.
    std::atomic<int64_t> lastTime{wallClockMillis()};
    std::atomic<MediaManager::Clock> clock{&wallClockMillis};
};

Statistics& statistics() {
    static Statistics s;
    return s;
}

// Five steps of just over 200 ms show an underrun for about a second. Each new underrun stores 5
// again instead of adding, so a burst lasts no longer than its last underrun.
constexpr int32_t UNDERRUN_STEPS = 5;
constexpr int64_t STATISTICS_STEP_MILLIS = 200;
constexpr auto RELAXED = std::memory_order_relaxed;

// Stops at 0, so an idle counter never turns negative.
void countDown(std::atomic<int32_t>& count) {
    int32_t const value = count.load(RELAXED);
    if (value > 0)
        count.store(value - 1, RELAXED);
}

// Function-local statics: the queue is made the first time anything asks for it, also during static
// initialisation of another file.
base::core::RecursiveMutex& mediaMutex() {
    // Recursive because MediaQueue::enqueue can hold it while running a job on the calling thread;
    // if that job posts another, the same thread locks it again.
    static base::core::RecursiveMutex mutex;
    return mutex;
}

} // namespace

void MediaManager::AddToMediaQueItemListJob::perform() {
    // The queue runs jobs under the media mutex, which the I/O check holds too, so no other thread
    // can grow the list during the walk.
    mediaThreadItems().push_back(mItem);
}

MediaManager::DeleteStreamJob::~DeleteStreamJob() {
    // Also when the job never ran (a queue shut down): the reference was handed over with it.
    if (mStream)
        mStream->decrementRefCount();
}

void MediaManager::DeleteStreamJob::perform() {
    SampleStream* stream = mStream;
    // Cleared first, so the destructor does not release the same reference a second time.
    mStream = nullptr;
    stream->decrementRefCount();
}

void MediaManager::DeleteAnythingJob::perform() {
    mDestroy(mObject);
}

MediaManager::AddReferrerJob::AddReferrerJob(SampleStream* stream, SamplePrimeLocationEntry* entry)
    : mStream(stream), mEntry(entry) {}

MediaManager::AddReferrerJob::~AddReferrerJob() {
    SamplePrimeLocationEntry::destroy(mEntry);
}

void MediaManager::AddReferrerJob::perform() {
    // The guard unlocks before the job goes away, and until then the job's SmartPtr keeps the
    // stream alive, and the mutex with it.
    base::core::SpinLockGuard guard(mStream->getMutex());
    SamplePrimeLocationEntry* entry = mEntry;
    // Cleared before the call, so the destructor does not destroy an entry that the stream has
    // been given, even when the call throws.
    mEntry = nullptr;
    mStream->addReferrerInMediaManagerThread(entry);
}

MediaManager::RemoveReferrerJob::RemoveReferrerJob(SampleStream* stream, SamplePrimeLocation* location)
    : mStream(stream), mLocation(location) {}

MediaManager::RemoveReferrerJob::~RemoveReferrerJob() = default;

void MediaManager::RemoveReferrerJob::perform() {
    base::core::SpinLockGuard guard(mStream->getMutex());
    mStream->removeReferrerInMediaManagerThread(mLocation, false);
}

MediaManager::UpdateReferrerJob::UpdateReferrerJob(SampleStream* stream, SamplePrimeLocationEntry* entry)
    : mStream(stream), mEntry(entry) {}

MediaManager::UpdateReferrerJob::~UpdateReferrerJob() {
    SamplePrimeLocationEntry::destroy(mEntry);
}

void MediaManager::UpdateReferrerJob::perform() {
    base::core::SpinLockGuard guard(mStream->getMutex());
    SamplePrimeLocationEntry* entry = mEntry;
    // Same handover as in AddReferrerJob: the job lets go of the entry before the stream gets it.
    mEntry = nullptr;
    mStream->updateReferrerInMediaManagerThread(entry);
}

MediaRef* MediaManager::createMediaRef(Filename const& name, uint64_t fileOffset) {
    if (name.isEmpty())
        return nullptr;
    // If loading throws, the item stays registered without references, so the next request for the
    // same file finds it and tries to load it again.
    return new MediaRef(doFindMediaItem(name, fileOffset));
}

SampleMediaItem* MediaManager::loadMediaItem(Filename const& name, uint64_t fileOffset) {
    items().push_back(std::make_unique<SampleMediaItem>(name, fileOffset));
    SampleMediaItem* item = items().back().get();
    // The media thread may visit the item before its first reference has loaded it;
    // SampleMediaItem::checkIfIoIsNeeded returns at once while there is no stream.
    addJob(new AddToMediaQueItemListJob(item));
    return item;
}

SampleMediaItem* MediaManager::findLoadedMediaItem(Filename const& name, uint64_t fileOffset) {
    // The offset is tested first, so names are compared only between items at the same offset.
    for (auto const& item : items())
        if (item->getFileOffset() == fileOffset && item->getFilename() == name)
            return item.get();
    return nullptr;
}

SampleMediaItem* MediaManager::doFindMediaItem(Filename const& name, uint64_t fileOffset) {
    if (SampleMediaItem* item = findLoadedMediaItem(name, fileOffset))
        return item;
    return loadMediaItem(name, fileOffset);
}

// While the queue is not real-time, the job has already run on the calling thread when this
// returns, so callers must not count on a delay.
bool MediaManager::addJob(MediaQueueJob* job) {
    return getQueue().enqueue(job);
}

void MediaManager::deleteStream(SampleStream* s) {
    // The queue refuses a job only when its ring is full and the caller is marked as a real-time
    // thread, so a refusal here means a stream was released on the wrong thread.
    if (!addJob(new DeleteStreamJob(s)))
        QUENDA_ILLEGAL_STATE("a stream is deleted on a real-time thread");
}

void MediaManager::deleteObjectOnQueue(void* object, void (*destroy)(void*)) {
    if (!addJob(new DeleteAnythingJob(object, destroy)))
        QUENDA_ILLEGAL_STATE("an object is deleted on a real-time thread");
}

bool MediaManager::addReferrerToStream(SampleStream* s, SamplePrimeLocationEntry* entry) {
    return addJob(new AddReferrerJob(s, entry));
}

bool MediaManager::updateReferrerForStream(SampleStream* s, SamplePrimeLocationEntry* entry) {
    return addJob(new UpdateReferrerJob(s, entry));
}

bool MediaManager::removeReferrerFromStream(SampleStream* s, SamplePrimeLocation* location) {
    return addJob(new RemoveReferrerJob(s, location));
}

MediaQueue& MediaManager::getQueue() {
    static MediaQueue queue;
    return queue;
}

namespace {

// The queue exists before main; its thread starts only when the engine starts it.
struct MediaQueueAtStart {
    // The first call constructs the queue, so doing it here spares later callers, the audio thread
    // among them, that work.
    MediaQueueAtStart() { MediaManager::getQueue(); }
};
MediaQueueAtStart const mediaQueueAtStart QUENDA_AT_PROCESS_START(13);

} // namespace

void MediaManager::setIsRealtime(bool on) {
    getQueue().setIsRealtime(on);
}

bool MediaManager::isRealtime() {
    return getQueue().isRealtime();
}

void MediaManager::wakeUp() {
    getQueue().wakeUp();
}

void MediaManager::quit() {
    getQueue().quit();
}

// True on every thread while the queue is not real-time or has quit, since jobs may then run on
// whichever thread posts them.
bool MediaManager::isInMediaManagerThread() {
    return getQueue().isInMediaManagerThread();
}

void MediaManager::lockMutex() {
    mediaMutex().lock();
}

void MediaManager::unlockMutex() {
    mediaMutex().unlock();
}

void MediaManager::checkIfAnyObjectsNeedIo() {
    for (SampleMediaItem* item : mediaThreadItems()) {
        try {
            // The clock is read again for each item, as the items before it may have spent time on
            // the disk.
            item->checkIfIoIsNeeded(uint64_t(now()));
        } catch (base::core::Exception const& e) {
            // A block that could not be read stays out of memory; the other streams go on.
            base::core::getOut()->writeLine(base::core::StringBuilder("SampleStream exception:") + e.getMessage());
        }
    }
    // Comes after the loop, so bytes counted during this pass can enter the step.
    runStatisticsAt(now());
}

void MediaManager::statisticsOnReadUnderrun() {
    statistics().readUnderrun.store(UNDERRUN_STEPS, RELAXED);
}

void MediaManager::statisticsOnWriteUnderrun() {
    statistics().writeUnderrun.store(UNDERRUN_STEPS, RELAXED);
}

bool MediaManager::statisticsIsReadUnderrun() {
    return statistics().readUnderrun.load(RELAXED) > 0;
}

bool MediaManager::statisticsIsWriteBufferOverrun() {
    return statistics().writeUnderrun.load(RELAXED) > 0;
}

void MediaManager::statisticsWriteBufferStats(int used, int size) {
    statistics().writeBufferUsed.store(used, RELAXED);
    statistics().writeBufferSize.store(size, RELAXED);
}

float MediaManager::statisticsGetWriteBufferUsage() {
    // Loaded once, so the value tested against 0 is also the divisor, whatever another thread
    // stores meanwhile. 256 used of 1024 gives 0.25.
    int32_t const size = statistics().writeBufferSize.load(RELAXED);
    return size != 0 ? float(statistics().writeBufferUsed.load(RELAXED)) / float(size) : 0.0f;
}

void MediaManager::statisticsOnDiskAlloc(int64_t bytes) {
    // One atomic addition, so simultaneous updates from several threads are not lost.
    statistics().cacheSize.fetch_add(bytes, RELAXED);
}

void MediaManager::statisticsOnDiskFree(int64_t bytes) {
    statistics().cacheSize.fetch_sub(bytes, RELAXED);
}

int64_t MediaManager::statisticsGetCacheSize() {
    return statistics().cacheSize.load(RELAXED);
}

void MediaManager::statisticsOnDiskRead(uint64_t bytes) {
    statistics().bytesRead.fetch_add(bytes, RELAXED);
}

uint64_t MediaManager::statisticsGetReadIoRate() {
    return statistics().readRate.load(RELAXED);
}

void MediaManager::runStatistics() {
    runStatisticsAt(now());
}

void MediaManager::runStatisticsAt(int64_t nowMs) {
    Statistics& s = statistics();
    // Exactly 200 ms is still too early; 201 ms passes.
    if (nowMs - s.lastTime.load(RELAXED) <= STATISTICS_STEP_MILLIS)
        return;
    countDown(s.readUnderrun);
    countDown(s.writeUnderrun);
    // The exchange takes the count and zeroes it in one operation, so bytes added meanwhile fall
    // into the next step.
    s.readRate.store(s.bytesRead.exchange(0, RELAXED) / 5, RELAXED);
    // Late steps are not made up: with the last step at 1000 and a call at 1900, one step runs and
    // the next comes at 2101 at the earliest.
    s.lastTime.store(nowMs, RELAXED);
}

void MediaManager::setClock(Clock clock) {
    // Null puts the wall clock back, so now() always has a function to call.
    statistics().clock.store(clock ? clock : &wallClockMillis);
}

int64_t MediaManager::now() {
    return statistics().clock.load()();
}

} // namespace engine
