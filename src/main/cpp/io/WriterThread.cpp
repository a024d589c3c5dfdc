/*
 * Tasks from other threads pass through one bounded queue to this thread. push claims a place in
 * mQueued, stores the entry and then releases the semaphore; run takes at most one entry per
 * release, hands it to the task's writer and then releases the task. quit adds one extra release,
 * so the loop ends on an empty queue, after the tasks queued ahead of it.
 */
#include "src/main/cpp/io/WriterThread.h"

#include "src/main/cpp/io/SampleBackgroundWriter.h"
#include "src/main/cpp/io/SampleWriterTask.h"

namespace mvr::core {

WriterThread::WriterThread() : base::core::Thread(base::core::String("Sample writer"), 3) {}

WriterThread& WriterThread::get() {
    // Never destroyed: writers of static lifetime may still queue at exit.
    static WriterThread* thread = new WriterThread();
    return *thread;
}

void WriterThread::startIfNeeded() {
    bool expected = false;
    if (mStarted.compare_exchange_strong(expected, true))
        start();
}

bool WriterThread::push(SampleWriterTask* task, bool reserved) {
    // After quit nothing runs tasks any more.
    if (mQuit.load(std::memory_order_acquire))
        return false;
    // Ordinary tasks stop at 16384 - 1024 = 15360 queued entries, reserved ones at 16384.
    int32_t const limit = reserved ? QUEUE_SIZE : QUEUE_SIZE - RESERVED_ENTRIES;
    int32_t queued = mQueued.load(std::memory_order_relaxed);
    // A failed exchange reloads queued, so the limit is tested again against the current count.
    do {
        if (queued >= limit)
            return false;
    } while (!mQueued.compare_exchange_weak(queued, queued + 1, std::memory_order_relaxed));
    if (!mQueue.push(task)) {
        mQueued.fetch_sub(1, std::memory_order_relaxed);
        return false;
    }
    mSemaphore.release(1);
    return true;
}

void WriterThread::quit() {
    mQuit.store(true, std::memory_order_release);
    mSemaphore.release(1);
    if (mStarted.load() && !mFinished.load()) {
        join();
        mFinished.store(true);
    }
}

void WriterThread::run() {
    for (;;) {
        mSemaphore.wait();
        void* entry = nullptr;
        if (!mQueue.tryPop(entry)) {
            if (mQuit.load(std::memory_order_acquire))
                return;
            continue;
        }
        // The place is given back before the task runs, so a running task does not count against
        // the limit.
        mQueued.fetch_sub(1, std::memory_order_relaxed);
        auto* task = static_cast<SampleWriterTask*>(entry);
        task->writer->runTask(*task);
        SampleWriterTask::release(task);
    }
}

} // namespace mvr::core
