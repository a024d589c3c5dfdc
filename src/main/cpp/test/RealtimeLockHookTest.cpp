// The lock hook counts the counted thread's mutex locks and condition waits, std::mutex and
// std::condition_variable included, and leaves another thread's out.
#include "src/main/cpp/test/RealtimeLockHook.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <semaphore.h>
#include <shared_mutex>
#include <thread>

TEST(RealtimeLockHook, CountsTheCountedThreadsLocksAndWaitsOnly) {
    if (!enginetest::isLockCountingAvailable())
        GTEST_SKIP() << "ThreadSanitizer owns the locks";
    std::mutex mutex;
    std::condition_variable condition;
    std::shared_mutex shared;
    sem_t semaphore;
    ASSERT_EQ(0, sem_init(&semaphore, 0, 1));
    std::atomic<bool> go{false};
    std::thread other([&] {
        while (!go.load())
            std::this_thread::yield();
        std::lock_guard<std::mutex> guard(mutex);
    });
    enginetest::startCountingLocksOnThisThread();
    go.store(true);
    other.join();
    EXPECT_EQ(0, enginetest::stopCountingLocks()) << "another thread's lock";

    enginetest::startCountingLocksOnThisThread();
    {
        std::unique_lock<std::mutex> guard(mutex);
        // A wait that times out at once: a condition wait all the same.
        condition.wait_for(guard, std::chrono::nanoseconds(1));
    }
    { std::shared_lock<std::shared_mutex> reading(shared); }
    sem_wait(&semaphore);
    long const counted = enginetest::stopCountingLocks();
    EXPECT_EQ(4, counted) << "a lock, a condition wait, a read lock and a semaphore wait";
    sem_destroy(&semaphore);
}
