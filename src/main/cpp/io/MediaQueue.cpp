#include "src/main/cpp/io/MediaQueue.h"

#include "base/core/Exception.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "src/main/cpp/io/MediaManager.h"

#include <ctime>
#include <xmmintrin.h>

namespace engine {

namespace {
thread_local bool tlsRealtimeThread = false;
constexpr int QUEUE_SLOTS = 16384;
constexpr int64_t PASS_NANOS = 10000000; // 10 ms
} // namespace

MediaQueueThread::MediaQueueThread(MediaQueue* queue)
    : base::core::Thread(base::core::String("Media Queue"), 4), mQueue(queue) {}

void MediaQueueThread::run() {
    // The audio thread's mode, so that conversions here give the same results and never slow down on
    // denormal numbers.
    unsigned const saved = _mm_getcsr();
    _mm_setcsr((saved | 0x9FC0) & ~0x6000u);
    mQueue->work();
    _mm_setcsr(saved);
}

MediaQueue::MediaQueue() : base::core::ConcurrentQueue(QUEUE_SLOTS) {}

MediaQueue::~MediaQueue() {
    quit();
}

void MediaQueue::markRealtimeThread(bool realtime) {
    tlsRealtimeThread = realtime;
}

bool MediaQueue::isRealtimeThread() {
    return tlsRealtimeThread;
}

void MediaQueue::setIsRealtime(bool on) {
    if (mRealtime == on)
        return;
    mRealtime = on;
    if (on) {
        if (mThread)
            mThread->join();
        mThread = new MediaQueueThread(this);
        mThread->start();
    } else if (mThread) {
        wakeUp();
        mThread->join();
        mThread = nullptr;
        runLeftoverJobs();
    }
}

void MediaQueue::runLeftoverJobs() {
    // Posted after the thread's last pass: run now, in order, before the jobs that will run at once.
    MediaManager::lockMutex();
    std::vector<MediaQueueJob*> deferred;
    deferred.swap(mNextPass);
    void* entry;
    while (tryPop(entry))
        runJob(static_cast<MediaQueueJob*>(entry), false);
    for (MediaQueueJob* job : deferred)
        runJob(job, false);
    MediaManager::unlockMutex();
}

void MediaQueue::runJob(MediaQueueJob* job, bool blocking) {
    try {
        if (blocking)
            job->performBlocking();
        else
            job->perform();
    } catch (base::core::Exception const& e) {
        base::core::getOut()->writeLine(base::core::StringBuilder("MediaQueue exception:") + e.getMessage());
    } catch (...) {
        base::core::getOut()->writeLine("Unknown MediaQueue exception.");
    }
    job->dispose();
}

bool MediaQueue::enqueue(MediaQueueJob* job) {
    if (mRealtime) {
        if (push(job))
            return true;
        if (tlsRealtimeThread) {
            // Neither run the job here (disk, the media mutex) nor drop it: the caller decides.
            mRefused.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
    }
    // Not real-time, or a full ring on a thread that may wait: run it here rather than lose it.
    MediaManager::lockMutex();
    runJob(job, true);
    MediaManager::unlockMutex();
    return true;
}

void MediaQueue::enqueueForNextPass(MediaQueueJob* job) {
    mNextPass.push_back(job);
}

void MediaQueue::doWork() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    int64_t const deadline = int64_t(now.tv_sec) * 1000000000 + now.tv_nsec + PASS_NANOS;
    mWakeUp.timedWaitUntil(deadline);
    MediaManager::lockMutex();
    // The jobs of the previous pass go behind everything posted meanwhile.
    std::vector<MediaQueueJob*> deferred;
    deferred.swap(mNextPass);
    for (MediaQueueJob* job : deferred)
        if (!push(job))
            runJob(job, false);
    void* entry;
    while (tryPop(entry))
        runJob(static_cast<MediaQueueJob*>(entry), false);
    MediaManager::checkIfAnyObjectsNeedIo();
    MediaManager::unlockMutex();
}

void MediaQueue::work() {
    while (mRealtime && !mQuit)
        doWork();
}

void MediaQueue::quit() {
    mQuit = true;
    if (mRealtime && mThread) {
        wakeUp();
        mThread->join();
        mThread = nullptr;
        mRealtime = false;
    }
}

bool MediaQueue::isInMediaManagerThread() const {
    if (!mRealtime || mQuit)
        return true;
    return mThread && mThread->isThisThreadActive();
}

} // namespace engine
