/*
 * Exercises the mutexes, condition variable, signal event, semaphores and shared resource names of
 * base::core with real threads and, for one named-semaphore case, a forked process. Helpers probe
 * a lock from a second thread, count under contention or empty a semaphore, and the tests turn the
 * results into expectations. Results written by worker threads are read after join(), which is
 * what makes plain locals sufficient for them. Short sleeps give another thread time to block,
 * while the correctness of a result rests on flags and counts. Named semaphores and the USER
 * variable outlive a single test, so tests that touch them clean up or restore them.
 */
#include "base/core/ConditionVariable.h"
#include "base/core/Exception.h"
#include "base/core/Mutex.h"
#include "base/core/Process.h"
#include "base/core/Semaphore.h"
#include "base/core/SharedResourceName.h"
#include "base/core/StringBuilder.h"
#include "base/test/HangBound.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <semaphore.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace base::core;

namespace {

// Probes from a fresh thread because the caller may itself hold the mutex, and a recursive one
// would simply be granted to it again. A successful try is undone on that same thread, since a
// mutex must be released by its owner, so the probe leaves the lock state as it found it.
bool tryLockFromOtherThread(AbstractMutex& mutex) {
    bool taken = false;
    std::thread([&] {
        taken = mutex.tryLock();
        if (taken)
            mutex.unlock();
    }).join();
    return taken;
}

TEST(MutexTest, ExcludesOtherThreadsWhileHeld) {
    Mutex mutex;
    RecursiveMutex recursive;
    EXPECT_FALSE(mutex.isRecursive());
    EXPECT_TRUE(recursive.isRecursive());
    for (AbstractMutex* m : {static_cast<AbstractMutex*>(&mutex), static_cast<AbstractMutex*>(&recursive)}) {
        EXPECT_TRUE(tryLockFromOtherThread(*m));
        {
            // The inner block ends the guard's lifetime before the last probe, which therefore
            // sees the mutex free again.
            LockGuard guard(*m);
            EXPECT_EQ(&guard.getMutex(), m);
            EXPECT_FALSE(tryLockFromOtherThread(*m));
        }
        EXPECT_TRUE(tryLockFromOtherThread(*m));
    }
}

TEST(MutexTest, RecursiveMutexIsReleasedByTheLastUnlock) {
    RecursiveMutex mutex;
    mutex.lock();
    // Ownership depth goes from 1 to 2 here. The first unlock brings it back to 1, so other
    // threads are still shut out, and the second brings it to 0.
    EXPECT_TRUE(mutex.tryLock());
    mutex.unlock();
    EXPECT_FALSE(tryLockFromOtherThread(mutex));
    mutex.unlock();
    EXPECT_TRUE(tryLockFromOtherThread(mutex));
}

TEST(MutexTest, PlainMutexIsNotRecursive) {
    Mutex mutex;
    mutex.lock();
    // The owner asks with tryLock() because a second lock() on a plain mutex would block on
    // itself. The refused try adds nothing, so one unlock is enough.
    EXPECT_FALSE(mutex.tryLock());
    mutex.unlock();
}

TEST(MutexTest, LockGuardUnlocksWhenAnExceptionLeavesItsScope) {
    Mutex mutex;
    try {
        LockGuard guard(mutex);
        throw IOException(String("leaving"));
    } catch (IOException const&) {
    }
    // Unwinding destroys the guard before the handler is entered, so the mutex is already free at
    // this point.
    EXPECT_TRUE(tryLockFromOtherThread(mutex));
}

// Increments under the lock that are not atomic: a lock that lets two threads in loses counts (and
// ThreadSanitizer reports the race).
template <typename Lock>
int64_t countUnder(Lock& lock, int threadCount, int perThread) {
    // Works with anything that has lock() and unlock(). The counter is read without the lock at
    // the end, which is sound only because the joins come first; they also keep the captured
    // locals alive for the threads.
    int64_t counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < perThread; ++i) {
                lock.lock();
                counter = counter + 1;
                lock.unlock();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    return counter;
}

TEST(MutexTest, CountsOfManyThreadsAreNotLost) {
    Mutex mutex;
    RecursiveMutex recursive;
    // 8 threads times 5000 increments make 40000; two overlapping read-and-write steps would lose
    // one and give less.
    EXPECT_EQ(countUnder(mutex, 8, 5000), 40000);
    EXPECT_EQ(countUnder(recursive, 8, 5000), 40000);
}

TEST(SpinMutexTest, CountsOfManyThreadsAreNotLostWhateverTheBackOff) {
    for (int maxSpin : {0, 1, 16, 64}) {
        SpinMutex lock(maxSpin);
        EXPECT_EQ(countUnder(lock, 8, 5000), 40000) << maxSpin;
    }
}

TEST(SpinMutexTest, TryLockSucceedsOnlyWhenFree) {
    SpinMutex lock(16);
    EXPECT_TRUE(lock.tryLock());
    EXPECT_FALSE(lock.tryLock());
    // Starts as true so that the check passes only if the other thread really stored a refusal.
    bool otherThread = true;
    std::thread([&] { otherThread = lock.tryLock(); }).join();
    EXPECT_FALSE(otherThread);
    lock.unlock();
    EXPECT_TRUE(lock.tryLock());
    lock.unlock();
}

TEST(SpinMutexTest, LockWaitsForTheHolder) {
    SpinMutex lock(16);
    // Set before the unlock, so a waiter that gets the lock while it is still held would read
    // false and fail. The sleep merely makes it likely that the waiter is already blocked; a late
    // waiter still passes.
    std::atomic<bool> released{false};
    lock.lock();
    std::thread waiter([&] {
        lock.lock();
        EXPECT_TRUE(released.load());
        lock.unlock();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    released = true;
    lock.unlock();
    waiter.join();
}

TEST(ConditionVariableTest, TimedWaitReturnsFalseWhenNobodyNotifies) {
    Mutex mutex;
    ConditionVariable condition;
    LockGuard guard(mutex);
    // Besides a zero and a short timeout, the negative values put the deadline in the past.
    // -1.0e300 seconds is far beyond a 64-bit integer, so it cannot simply be cast. The second
    // wait runs only if the first one reported a wake-up.
    for (double seconds : {0.0, 0.01, -1.0, -1.0e300}) {
        // A wake-up without a notification is allowed, but not a run of them.
        bool woken = condition.timedWait(guard, seconds) && condition.timedWait(guard, seconds);
        EXPECT_FALSE(woken) << seconds;
    }
}

// The waiter holds the mutex until it is inside the wait, so the notification cannot come too early.
// A deadline taken from the wrong clock would lie in the past (the monotonic clock counts from boot),
// and the wait would time out at once instead of being woken.
TEST(ConditionVariableTest, TimedWaitIsWokenByANotification) {
    for (bool recursive : {false, true}) {
        Mutex plain;
        RecursiveMutex recursiveMutex;
        AbstractMutex& mutex = recursive ? static_cast<AbstractMutex&>(recursiveMutex) : plain;
        ConditionVariable condition;
        bool waiting = false;
        bool ready = false;
        // Kept apart from ready, because the loop would also end after a timeout once ready is
        // set; only a true result from timedWait proves the wake-up.
        bool woken = false;
        std::thread waiter([&] {
            LockGuard guard(mutex);
            waiting = true;
            while (!ready) {
                bool result = condition.timedWait(guard, testsupport::HANG_SECONDS);
                woken = woken || result;
            }
        });
        // Once the mutex is free with waiting set, the waiter is inside timedWait.
        for (;;) {
            // The guard lives for one pass, so the mutex is released between polls and the waiter
            // gets a chance to take it. Setting ready and notifying under the same guard leaves no
            // gap between the waiter's test of ready and its wait.
            LockGuard guard(mutex);
            if (waiting) {
                ready = true;
                condition.notifyOne();
                break;
            }
        }
        waiter.join();
        EXPECT_TRUE(woken) << recursive;
    }
}

TEST(ConditionVariableTest, NotifyAllWakesEveryWaiter) {
    Mutex mutex;
    ConditionVariable condition;
    int waiting = 0;
    bool go = false;
    int finished = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            LockGuard guard(mutex);
            ++waiting;
            // Looping on go covers wake-ups without a notification. A thread gives up the mutex
            // after counting itself only by entering wait(), so whoever sees waiting at 4 knows
            // that all four are inside it.
            while (!go)
                condition.wait(guard);
            ++finished;
        });
    }
    for (;;) {
        LockGuard guard(mutex);
        if (waiting == 4) {
            go = true;
            condition.notifyAll();
            break;
        }
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(finished, 4);
}

// SignalEvent keeps no state, so a fire can meet nobody; fire until the waiters have all been woken.
void expectFireWakes(int waiters, int count) {
    SignalEvent event;
    std::atomic<int> woken{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < waiters; ++i) {
        threads.emplace_back([&] {
            event.wait();
            ++woken;
        });
    }
    // Waiters that were missed or not yet waiting get another fire after a millisecond. The loop
    // ends only when each thread is past its wait, so the joins below cannot hang.
    while (woken.load() < waiters) {
        event.fire(count);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(woken.load(), waiters);
}

TEST(SignalEventTest, FireWakesWaiters) {
    // The counts cover zero, fewer than the waiters and more than the waiters. This call finishes
    // only if the waiter gets through although the count is 0.
    expectFireWakes(1, 0);
    expectFireWakes(1, 1);
    expectFireWakes(3, 1);
    expectFireWakes(3, 2);
    expectFireWakes(3, 10);
}

TEST(SemaphoreTest, FailuresOfTheSystemCallsAreReported) {
    // In this style the death test's child runs the test binary anew instead of continuing from a
    // bare fork, which avoids inheriting a half-copied threaded state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An initial count beyond SEM_VALUE_MAX is refused by sem_init.
    try {
        // The count parameter of sem_init is unsigned, so -1 arrives there as the largest unsigned
        // int.
        Semaphore semaphore(-1);
        ADD_FAILURE() << "no exception";
    } catch (IOException const& e) {
        EXPECT_EQ(e.getMessage().getStdString(), "Could not initialize semaphore");
    }
    // A count that cannot grow any further makes sem_post fail: a broken process.
    EXPECT_EXIT(
        {
            Semaphore full(SEM_VALUE_MAX);
            full.release(1);
        },
        ::testing::KilledBySignal(SIGABRT), ::testing::HasSubstr("\nFatal state: sem_post() failed\n\nFile: "));
}

int64_t realtimeNanos() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // The seconds are widened before the multiplication, so the product is computed in 64 bits
    // even where time_t is narrower.
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Consumes the counts it reports, leaving the semaphore at zero. The result is exact only while no
// other thread releases or waits.
int drain(Semaphore& semaphore) {
    int count = 0;
    while (semaphore.tryWait())
        ++count;
    return count;
}

TEST(SemaphoreTest, ReleaseOfNothingOrLessDoesNothing) {
    Semaphore semaphore(0);
    semaphore.release(0);
    semaphore.release(-3);
    EXPECT_EQ(drain(semaphore), 0);
    // Three waits that return prove at least three counts, and the failing tryWait afterwards
    // proves there was no fourth.
    semaphore.release(3);
    for (int i = 0; i < 3; ++i)
        semaphore.wait();
    EXPECT_FALSE(semaphore.tryWait());
}

TEST(SemaphoreTest, StartsWithItsInitialCount) {
    Semaphore semaphore(2);
    EXPECT_EQ(drain(semaphore), 2);
    EXPECT_TRUE(semaphore.getName().isEmpty());
}

TEST(SemaphoreTest, TimedWaitTakesAnAvailableCountAndTimesOutWithoutOne) {
    Semaphore semaphore(0);
    EXPECT_FALSE(semaphore.timedWait(0.0));
    EXPECT_FALSE(semaphore.timedWait(0.01));
    semaphore.release(1);
    EXPECT_TRUE(semaphore.timedWait(0.0));
    EXPECT_FALSE(semaphore.tryWait());
    // A deadline in the past still takes a count that is there.
    semaphore.release(2);
    EXPECT_TRUE(semaphore.timedWait(-1.0));
    EXPECT_TRUE(semaphore.timedWait(-1.0e300));
    // Both released counts are used up by now, so a past deadline can only end in a timeout.
    EXPECT_FALSE(semaphore.timedWait(-0.5));
}

TEST(SemaphoreTest, TimedWaitUntilUsesAnAbsoluteRealTimeDeadline) {
    Semaphore semaphore(0);
    // The deadline lies 10000000 ns, or 10 ms, ahead. The 0 used below is the start of the epoch,
    // which is long past.
    EXPECT_FALSE(semaphore.timedWaitUntil(realtimeNanos() + 10000000));
    EXPECT_FALSE(semaphore.timedWaitUntil(0));
    semaphore.release(2);
    EXPECT_TRUE(semaphore.timedWaitUntil(0)); // already past, but a count is there
    EXPECT_TRUE(semaphore.timedWaitUntil(realtimeNanos() + 10000000));
    EXPECT_FALSE(semaphore.tryWait());
}

// A deadline from the wrong clock would be far in the past and time out at once.
TEST(SemaphoreTest, TimedWaitsAreWokenByARelease) {
    for (bool absolute : {false, true}) {
        Semaphore semaphore(0);
        std::thread releaser([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            semaphore.release(1);
        });
        // The absolute variant adds the bound, converted from seconds to nanoseconds, to the
        // current real time. Both variants should return after about 20 ms, when the releaser
        // runs.
        bool taken = absolute ? semaphore.timedWaitUntil(realtimeNanos() + int64_t(testsupport::HANG_SECONDS * 1e9))
                              : semaphore.timedWait(testsupport::HANG_SECONDS);
        releaser.join();
        EXPECT_TRUE(taken) << absolute;
    }
}

TEST(SemaphoreTest, WaitBlocksUntilARelease) {
    Semaphore semaphore(0);
    std::atomic<bool> released{false};
    std::thread waiter([&] {
        semaphore.wait();
        EXPECT_TRUE(released.load());
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Must precede the release: the waiter checks the flag as soon as wait() returns.
    released = true;
    semaphore.release(1);
    waiter.join();
}

// Semaphore names are visible to other processes, so the process id separates concurrent runs and
// the counter separates calls within one. In process 4711 the first two calls could give
// lock-test-ping-4711-0 and lock-test-pong-4711-1.
String uniqueName(char const* what) {
    static std::atomic<int> counter{0};
    return String(StringBuilder("lock-test-") + what + "-" + getProcessId() + "-" + counter.fetch_add(1));
}

class NamedSemaphoreTest : public ::testing::Test {
protected:
    // Names of the semaphores a failed test might leave behind.
    void TearDown() override {
        // sem_unlink needs the derived system name, not the readable one. For a name that is
        // already gone it just fails, and that result is ignored.
        for (auto const& name : names)
            sem_unlink(getSharedResourceName(name).c_str());
    }
    // Records the name before the semaphore exists, so cleanup covers a test that stops halfway.
    String name(char const* what) {
        names.push_back(uniqueName(what));
        return names.back();
    }

    std::vector<String> names;
};

TEST_F(NamedSemaphoreTest, ServerAndClientPairAcrossFork) {
    String pingName = name("ping");
    String pongName = name("pong");
    // Both servers exist before the fork, so the child finds the names without having to wait for
    // them.
    std::unique_ptr<Semaphore> ping(Semaphore::createServer(pingName, 0));
    std::unique_ptr<Semaphore> pong(Semaphore::createServer(pongName, 0));
    EXPECT_EQ(ping->getName(), pingName);

    pid_t child = fork();
    if (child == 0) {
        // The other process: opens both by name, answers three pings.
        int code = 0;
        try {
            std::unique_ptr<Semaphore> clientPing(Semaphore::createClient(pingName));
            std::unique_ptr<Semaphore> clientPong(Semaphore::createClient(pongName));
            for (int i = 0; i < 3; ++i) {
                if (!clientPing->timedWait(testsupport::HANG_SECONDS)) {
                    code = 2;
                    break;
                }
                clientPong->release(1);
            }
        } catch (...) {
            code = 3;
        }
        // The child reports through its exit code: 0 for success, 2 for a timeout, 3 for an
        // exception. _exit skips the destructors of the inherited server objects, which would
        // unlink the names the parent is using, and keeps the child from running further tests.
        _exit(code);
    }
    ASSERT_GT(child, 0);
    for (int i = 0; i < 3; ++i) {
        // Ping and pong alternate in lockstep. Since both sides bound their waits, a stuck partner
        // ends in a failure and waitpid still returns.
        ping->release(1);
        EXPECT_TRUE(pong->timedWait(testsupport::HANG_SECONDS)) << i;
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(NamedSemaphoreTest, ServerReplacesAStaleSemaphoreWithTheNewInitialCount) {
    String stale = name("stale");
    std::string fullName = getSharedResourceName(stale);
    // What a crashed process leaves behind: the name, with a count of its own.
    sem_t* leftOver = sem_open(fullName.c_str(), O_CREAT | O_EXCL, 0600, 5);
    ASSERT_NE(leftOver, SEM_FAILED) << std::strerror(errno);
    // Closing drops this process's handle but leaves the name and its count of 5 in the system.
    sem_close(leftOver);

    std::unique_ptr<Semaphore> server(Semaphore::createServer(stale, 1));
    // Merely opening the existing name would keep its 5, because sem_open ignores the initial
    // value then; draining exactly 1 shows that a new semaphore was made.
    EXPECT_EQ(drain(*server), 1);
}

TEST_F(NamedSemaphoreTest, ClientWithoutServerFailsAndSaysSoOnTheErrorStream) {
    String missing = name("missing");
    std::string expectedStart = "Could not create named client semaphore " + missing.getStdString() + ": ";
    ::testing::internal::CaptureStderr();
    try {
        delete Semaphore::createClient(missing);
        ADD_FAILURE() << "no exception";
    } catch (IOException const& e) {
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test. The next check then pins the whole text, including the system's reason.
        EXPECT_EQ(e.getMessage().getStdString().rfind(expectedStart, 0), 0u) << e.getMessage().getStdString();
        EXPECT_EQ(e.getMessage().getStdString(), expectedStart + std::strerror(ENOENT));
    }
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, expectedStart + std::strerror(ENOENT) + "\n");
}

TEST_F(NamedSemaphoreTest, ServerDestructionUnlinksButOpenClientsKeepWorking) {
    String shared = name("unlink");
    // Held by a raw pointer so that it can be destroyed in mid-test, after the client has opened
    // the name.
    auto* server = Semaphore::createServer(shared, 0);
    std::unique_ptr<Semaphore> client(Semaphore::createClient(shared));
    delete server;
    // Without O_CREAT the call can only open an existing name, so failure shows the name is gone.
    // The client's handle stays valid, since an unlinked semaphore lives on until its last user
    // closes it.
    EXPECT_EQ(sem_open(getSharedResourceName(shared).c_str(), 0), SEM_FAILED) << "the server's name is gone";
    client->release(2);
    EXPECT_EQ(drain(*client), 2);
    EXPECT_THROW(delete Semaphore::createClient(shared), IOException);
}

TEST(SharedResourceNameTest, IsSlashBase64OfTheMd5OfUserDashName) {
    char const* user = std::getenv("USER");
    // Copied because setenv and unsetenv may invalidate the pointer from getenv. The separate flag
    // tells an unset variable from an empty one when restoring.
    std::string savedUser = user ? user : "";
    bool hadUser = user != nullptr;

    // Expected values from python3: "/" + base64.b64encode(hashlib.md5(text.encode()).digest()) with '-' for '/'.
    struct Case {
        char const* user; // null: unset
        char const* name;
        char const* expected;
    } const cases[] = {
        {"alice", "x", "/xAbb24VbnLXXw+DUKN9FHw=="},
        {nullptr, "x", "/0lwYbj8wlqn-SpGPezFB1A=="}, // hashes "-x"
        {"bob", "engine-shm", "/uBbV8CRuVmEVIA80psGn0Q=="},
        {"alice", "pipe13", "/Ghord8yNu-iq19M6+RvEjg=="},        // the standard alphabet would put a '/' here
        {"alice", "\u00e9t\u00e9", "/-Lcz5TxMGTEA8t9giBXacQ=="}, // UTF-8 bytes are hashed
    };
    for (auto const& c : cases) {
        if (c.user)
            setenv("USER", c.user, 1);
        else
            unsetenv("USER");
        // An MD5 digest has 16 bytes, which Base64 turns into 24 characters, so each result has 25
        // with the leading slash. A failed expectation does not leave the loop, so USER is still
        // restored below.
        EXPECT_EQ(getSharedResourceName(String(c.name)), c.expected) << (c.user ? c.user : "(unset)") << " " << c.name;
    }
    if (hadUser)
        setenv("USER", savedUser.c_str(), 1);
    else
        unsetenv("USER");
}

} // namespace
