// Test support for thread pools: a one-shot gate, and a worker held on one until the test lets it go.
#pragma once

#include "base/core/ThreadPool.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace quenda_test {

// wait() blocks until open().
class Gate {
public:
    void open() {
        std::lock_guard<std::mutex> lock(mMutex);
        mOpen = true;
        mCondition.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(mMutex);
        mCondition.wait(lock, [this] { return mOpen; });
    }

private:
    std::mutex mMutex;
    std::condition_variable mCondition;
    bool mOpen = false;
};

// Queues a task that keeps its worker until `release` opens; returns once a worker runs it.
inline void holdWorker(base::core::ThreadPool& pool, Gate& release) {
    std::atomic<bool> started{false};
    pool.add([&started, &release] {
        started.store(true);
        release.wait();
    });
    while (!started.load())
        std::this_thread::yield();
}

} // namespace quenda_test
