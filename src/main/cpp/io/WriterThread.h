#pragma once

#include "base/core/ConcurrentQueue.h"
#include "base/core/Semaphore.h"
#include "base/core/Thread.h"

#include <atomic>
#include <cstdint>

namespace mvr::core {

struct SampleWriterTask;

// The one process-wide thread that runs the sample writers' tasks in queue order.
class WriterThread : public base::core::Thread {
public:
    static constexpr int QUEUE_SIZE = 16384;
    // Entries kept free for opens, closes, failures and pings, so that a file can always be finished
    // when writes have filled the queue.
    static constexpr int RESERVED_ENTRIES = 1024;

    WriterThread();

    // The thread of the process; made on first use, started by the first writer.
    static WriterThread& get();

    // Any thread, never blocks. False when the queue is full (or, unless reserved, nearly full).
    bool push(SampleWriterTask* task, bool reserved);
    void startIfNeeded();
    void quit();

    void run() override;

private:
    base::core::ConcurrentQueue mQueue{QUEUE_SIZE};
    base::core::Semaphore mSemaphore{0};
    std::atomic<int32_t> mQueued{0};
    std::atomic<bool> mQuit{false};
    std::atomic<bool> mStarted{false};
    std::atomic<bool> mFinished{false};
};

} // namespace mvr::core
