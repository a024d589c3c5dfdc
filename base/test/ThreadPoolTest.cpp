#include "base/core/ThreadPool.h"
#include "base/core/Semaphore.h"
#include "base/test/HangBound.h"
#include "base/test/PoolTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace base::core;
using quenda_test::Gate;
using quenda_test::holdWorker;

namespace {

std::multiset<std::string> kernelThreadNames() {
    std::multiset<std::string> names;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return names;
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream in(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(in, name);
        names.insert(name);
    }
    closedir(tasks);
    return names;
}

// Counts its runs and its destruction; run() answers what it is told.
class CountingTask : public ThreadPool::Task {
public:
    CountingTask(std::atomic<int>& runs, std::atomic<int>& destroyed, bool answer)
        : mRuns(runs), mDestroyed(destroyed), mAnswer(answer) {}
    ~CountingTask() override { mDestroyed++; }
    bool run() override {
        mRuns++;
        return mAnswer;
    }

private:
    std::atomic<int>& mRuns;
    std::atomic<int>& mDestroyed;
    bool mAnswer;
};

} // namespace

TEST(ThreadPool, WorkersAreNamedAndCounted) {
    {
        ThreadPool pool(String("tpnames"), 3, 4);
        EXPECT_EQ(pool.numThreads(), 3);
        // Three tasks that wait for each other run on three workers at once, so all of them have started.
        std::atomic<int> running{0};
        for (int i = 0; i < 3; ++i) {
            pool.add([&] {
                running++;
                while (running.load() < 3)
                    std::this_thread::yield();
            });
        }
        pool.wait();
        std::multiset<std::string> names = kernelThreadNames();
        EXPECT_EQ(names.count("tpnames-1"), 1u);
        EXPECT_EQ(names.count("tpnames-2"), 1u);
        EXPECT_EQ(names.count("tpnames-3"), 1u);
        EXPECT_EQ(names.count("tpnames-4"), 0u);
    }
    ThreadPool single(String("tpzero"), 0, 4);
    EXPECT_EQ(single.numThreads(), 1);
    single.add([] {});
    single.wait();
    EXPECT_EQ(kernelThreadNames().count("tpzero-1"), 1u);
}

// Tasks added one by one while some workers still spin from the last round and others sleep: every task
// that needs a worker of its own gets one (a spinning worker covers one task, not every task added while
// it spins). Each round's three tasks wait for each other (to the hang bound: a task that never gets a
// worker is the fault) and count a round in which they did not all run at once. The pause between rounds
// goes across the workers' spinning time.
TEST(ThreadPool, TasksThatWaitForEachOtherAllRunAtOnceWhateverTheWorkersWereDoing) {
    ThreadPool pool(String("tpmeet"), 3, 4);
    int stalledRounds = 0;
    for (int round = 0; round < 400; ++round) {
        std::atomic<int> running{0};
        std::atomic<bool> stalled{false};
        for (int i = 0; i < 3; ++i) {
            pool.add([&] {
                running++;
                auto const giveUp = testsupport::hangDeadline();
                while (running.load() < 3) {
                    if (std::chrono::steady_clock::now() > giveUp) {
                        stalled = true;
                        break;
                    }
                    std::this_thread::yield();
                }
            });
        }
        pool.wait();
        if (stalled)
            ++stalledRounds;
        if (stalledRounds > 0)
            break;
        std::this_thread::sleep_for(std::chrono::microseconds(round % 90));
    }
    EXPECT_EQ(stalledRounds, 0);
}

namespace {

// Holds one worker of a pool at two points of its search for work, once each, until the test lets it
// go: in its spin before it looks at the count, and right after it took a count while spinning. Counts
// the times any worker went to sleep in the kernel. Installed for the life of the object, which is made
// before the pool it watches and outlives it; a LetGo made after the pool lets every held worker go
// before the pool is destroyed, whatever the test's outcome.
class SpinnerHold {
public:
    struct Stop {
        std::atomic<bool> reached{false};
        std::atomic<bool> resumed{false};
        std::atomic<bool> used{false};
    };

    struct LetGo {
        SpinnerHold& hold;
        ~LetGo() { hold.letGo(); }
    };

    SpinnerHold() {
        sCurrent = this;
        ThreadPool::setWorkerPauseForTests(&SpinnerHold::pause);
    }
    ~SpinnerHold() {
        ThreadPool::setWorkerPauseForTests(nullptr);
        sCurrent = nullptr;
    }

    void hold(int workerIndex) { mHeld.store(workerIndex); }
    // Waits (to the hang bound) for the held worker to reach the stop.
    static bool reached(Stop const& stop) {
        return testsupport::eventually([&] { return stop.reached.load(); }, std::chrono::microseconds(100));
    }
    static void resume(Stop& stop) { stop.resumed.store(true); }
    void letGo() {
        resume(beforeLook);
        resume(afterTake);
    }
    int sleeps() const { return mSleeps.load(); }

    Stop beforeLook;
    Stop afterTake;

private:
    static void pause(ThreadPool::WorkerPoint point) {
        SpinnerHold* self = sCurrent;
        if (self == nullptr)
            return;
        if (point == ThreadPool::WorkerPoint::SLEEPING) {
            self->mSleeps++;
            return;
        }
        if (ThreadPool::getCurrentThreadIndex() != self->mHeld.load())
            return;
        Stop& stop = point == ThreadPool::WorkerPoint::SPINNING ? self->beforeLook : self->afterTake;
        if (stop.used.exchange(true))
            return;
        stop.reached.store(true);
        while (!stop.resumed.load())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }

    static inline SpinnerHold* sCurrent = nullptr;
    std::atomic<int> mHeld{-1};
    std::atomic<int> mSleeps{0};
};

} // namespace

// Two workers asleep; one runs a task and, back to spinning, is held before its next look at the count.
// A task added then is left to it (it spins); once it has taken that count, and while it is held right
// after the take, a second task is added: that one must wake the sleeping worker, since the spinner is
// spinning no more. The woken worker runs one of the two (the ring's first: a count is not bound to a
// task) while the first worker is still held; the other runs once it is let go.
TEST(ThreadPool, ATaskAddedRightAfterTheOnlySpinnerTookItsCountWakesTheSleeper) {
    SpinnerHold hold;
    ThreadPool pool(String("tpspin"), 2, 4);
    SpinnerHold::LetGo letGo{hold};
    ASSERT_TRUE(testsupport::eventually([&] { return hold.sleeps() >= 2; }));

    std::atomic<int> first{-1};
    std::atomic<bool> letFirstGo{false};
    pool.add([&] {
        first.store(ThreadPool::getCurrentThreadIndex());
        while (!letFirstGo.load())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    });
    ASSERT_TRUE(testsupport::eventually([&] { return first.load() != -1; }));
    hold.hold(first.load());
    letFirstGo.store(true);
    ASSERT_TRUE(SpinnerHold::reached(hold.beforeLook));

    std::atomic<int> runs{0}, runsOnTheOther{0};
    auto const task = [&] {
        runs++;
        if (ThreadPool::getCurrentThreadIndex() != first.load())
            runsOnTheOther++;
    };
    pool.add(task);
    SpinnerHold::resume(hold.beforeLook);
    ASSERT_TRUE(SpinnerHold::reached(hold.afterTake));

    pool.add(task);
    EXPECT_TRUE(testsupport::eventually([&] { return runsOnTheOther.load() == 1; }))
        << "a task waited while a worker slept";
    EXPECT_EQ(runs.load(), runsOnTheOther.load());
    hold.letGo();
    pool.wait();
    EXPECT_EQ(runs.load(), 2);
}

TEST(ThreadPool, ThreadIndexIsMinusOneOutsideAndWorkerIndexInside) {
    ThreadPool pool(String("tpindex"), 4, 4);
    EXPECT_EQ(ThreadPool::getCurrentThreadIndex(), -1);
    std::mutex mutex;
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) {
        pool.add([&] {
            std::lock_guard<std::mutex> lock(mutex);
            seen.insert(ThreadPool::getCurrentThreadIndex());
        });
    }
    pool.wait();
    ASSERT_FALSE(seen.empty());
    EXPECT_GE(*seen.begin(), 0);
    EXPECT_LE(*seen.rbegin(), 3);
}

// A task queued with a reference answers true and loses that reference after the run; one queued
// without answers false and keeps its count.
TEST(ThreadPool, ReferencesFollowTheRunAnswer) {
    std::atomic<int> runs{0}, destroyed{0};
    ThreadPool pool(String("tprefs"), 2, 4);

    pool.add(*new CountingTask(runs, destroyed, true), true); // only the pool holds it
    pool.wait();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(destroyed.load(), 1);

    SmartPtr<ThreadPool::Task> kept = new CountingTask(runs, destroyed, true);
    pool.add(kept);
    pool.wait();
    EXPECT_EQ(kept->getRefCount(), 1);

    CountingTask* borrowed = new CountingTask(runs, destroyed, false);
    borrowed->incrementRefCount();
    pool.add(*borrowed, false);
    pool.wait();
    EXPECT_EQ(borrowed->getRefCount(), 1);
    borrowed->decrementRefCount();

    EXPECT_EQ(runs.load(), 3);
    EXPECT_EQ(destroyed.load(), 2);
}

TEST(ThreadPool, WaitWithNothingPendingReturnsAndCounts) {
    ThreadPool pool(String("tpwait"), 1, 4);
    EXPECT_EQ(pool.getNumCompletedWaits(), 0u);
    pool.wait();
    EXPECT_EQ(pool.getNumCompletedWaits(), 1u);
    pool.doWait();
    EXPECT_EQ(pool.getNumCompletedWaits(), 1u);
    EXPECT_FALSE(pool.tryRunOne());
}

// Tasks of a BulkInsert stay queued until submit: the caller can still take every one of them itself.
TEST(ThreadPool, BulkInsertWakesNobodyBeforeSubmit) {
    ThreadPool pool(String("tpbulk"), 4, 4);
    std::atomic<int> runs{0}, destroyed{0};
    {
        ThreadPool::BulkInsert bulk(pool);
        for (int i = 0; i < 5; ++i)
            bulk.add(SmartPtr<ThreadPool::Task>(new CountingTask(runs, destroyed, true)));
        EXPECT_EQ(pool.numPendingTasksUnsafe(), 5);
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(pool.tryRunOne());
        EXPECT_FALSE(pool.tryRunOne());
        bulk.submit();
    }
    pool.wait();
    EXPECT_EQ(runs.load(), 5);
    EXPECT_EQ(destroyed.load(), 5);

    // The scope's end announces what submit did not.
    {
        ThreadPool::BulkInsert bulk(pool);
        for (int i = 0; i < 3; ++i)
            bulk.add(SmartPtr<ThreadPool::Task>(new CountingTask(runs, destroyed, true)));
    }
    pool.wait();
    EXPECT_EQ(runs.load(), 8);
}

TEST(ThreadPool, AddWithoutSemReleaseRunsOnceReleased) {
    ThreadPool pool(String("tprelease"), 2, 4);
    std::atomic<int> runs{0}, destroyed{0};
    SmartPtr<ThreadPool::Task> task = new CountingTask(runs, destroyed, false);
    pool.addWithoutSemRelease(task.get(), false);
    pool.addWithoutSemRelease(task.get(), false);
    pool.release(2);
    pool.wait();
    EXPECT_EQ(runs.load(), 2);
    EXPECT_EQ(task->getRefCount(), 1);
}

TEST(ThreadPool, DestructionRunsEverythingQueued) {
    std::atomic<int> runs{0};
    {
        ThreadPool pool(String("tpdtor"), 2, 4);
        for (int i = 0; i < 500; ++i)
            pool.add([&] { runs++; });
    }
    EXPECT_EQ(runs.load(), 500);
}

// More tasks than the ring holds while the only worker is busy: the adder helps instead of losing any.
TEST(ThreadPool, FullQueueLosesNoTask) {
    ThreadPool pool(String("tpfull"), 1, 4);
    Gate release;
    holdWorker(pool, release);
    std::atomic<int> runs{0};
    constexpr int COUNT = 0x10000 + 500;
    for (int i = 0; i < COUNT; ++i)
        pool.add([&] { runs++; });
    release.open();
    pool.wait();
    EXPECT_EQ(runs.load(), COUNT);
}

// Several threads add tasks at once, and tasks add tasks from the workers.
TEST(ThreadPool, ConcurrentAddStress) {
    ThreadPool pool(String("tpstress"), 4, 4);
    std::atomic<int> runs{0};
    std::vector<std::thread> adders;
    for (int t = 0; t < 4; ++t) {
        adders.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                pool.add([&] {
                    runs++;
                    pool.add([&] { runs++; });
                });
            }
        });
    }
    for (std::thread& adder : adders)
        adder.join();
    pool.wait();
    EXPECT_EQ(runs.load(), 4 * 2000 * 2);
    EXPECT_EQ(pool.numPendingTasksUnsafe(), 0);
}

// With the only worker held, the waiting thread runs what is queued itself, tasks that add tasks too,
// and still counts one completed wait.
TEST(ThreadPool, RunTasksAndWaitRunsQueuedTasksOnTheWaitingThread) {
    ThreadPool pool(String("tphelp"), 1, 4);
    Gate release;
    holdWorker(pool, release);
    std::atomic<int> here{0}, elsewhere{0};
    std::thread::id const caller = std::this_thread::get_id();
    // The last of the twenty lets the worker go, so that the wait can end.
    auto count = [&] {
        (std::this_thread::get_id() == caller ? here : elsewhere)++;
        if (here.load() + elsewhere.load() == 20)
            release.open();
    };
    for (int i = 0; i < 10; ++i) {
        pool.add([&] {
            count();
            pool.add(count);
        });
    }
    uint64_t const waits = pool.getNumCompletedWaits();
    pool.runTasksAndWait();
    EXPECT_EQ(here.load(), 20);
    EXPECT_EQ(elsewhere.load(), 0);
    EXPECT_EQ(pool.numPendingTasksUnsafe(), 0);
    EXPECT_EQ(pool.getNumCompletedWaits(), waits + 1);
}

// Bursts of every size from two announcing threads, with pauses longer than the workers' spin between
// some of them so that workers go to sleep and are woken by the next burst (one post, passed on), and
// tasks that announce further tasks from the workers; waits alternate between both forms. No task is
// lost or run twice, and every wait returns.
TEST(ThreadPool, SpinningAndSleepingWorkersStress) {
    ThreadPool pool(String("tpsleep"), 6, 4);
    std::atomic<int> runs{0};
    int expected = 0;
    for (int round = 0; round < 300; ++round) {
        int const burst = 1 + (round * 7) % 23;
        std::thread second([&] {
            for (int i = 0; i < burst; ++i)
                pool.add([&] { runs++; });
        });
        {
            ThreadPool::BulkInsert bulk(pool);
            for (int i = 0; i < burst; ++i) {
                bulk.add(SmartPtr<ThreadPool::Task>(new ThreadPool::FunctionTask([&] {
                    runs++;
                    pool.add([&] { runs++; });
                })));
            }
        }
        second.join();
        expected += 3 * burst;
        if (round % 2 == 0)
            pool.runTasksAndWait();
        else
            pool.wait();
        ASSERT_EQ(runs.load(), expected) << "round " << round;
        if (round % 5 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    EXPECT_EQ(pool.numPendingTasksUnsafe(), 0);
}

namespace {

struct Voices {
    void process(int index) { hits[static_cast<size_t>(index)].fetch_add(1, std::memory_order_relaxed); }
    std::vector<std::atomic<int>> hits = std::vector<std::atomic<int>>(256);
};

} // namespace

// Sections of varying size, each shared by the caller and up to three queued copies of the one task,
// as the engine does it. More copies are queued than a small section needs, so late copies start while
// the next section is already set up; every section still covers each of its indices exactly once.
TEST(ThreadPool, ParallelForStress) {
    ThreadPool pool(String("tpfor"), 4, 4);
    Voices voices;
    Semaphore completion(0);
    ThreadPool::ParallelFor<Voices, &Voices::process> task(&voices, &completion);
    task.incrementRefCount(); // the pool never deletes it

    int bad = 0;
    for (int round = 0; round < 2000; ++round) {
        uint32_t count = 1 + static_cast<uint32_t>((round * 37) % 200);
        task.reset(count);
        int helpers = std::min(3, pool.numThreads());
        for (int i = 0; i < helpers; ++i)
            pool.addWithoutSemRelease(&task, false);
        pool.release(helpers);
        EXPECT_FALSE(task.run());
        completion.wait();
        for (size_t i = 0; i < voices.hits.size(); ++i) {
            int expected = i < count ? 1 : 0;
            if (voices.hits[i].exchange(0, std::memory_order_relaxed) != expected)
                ++bad;
        }
    }
    pool.wait();
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(task.getRefCount(), 1);
}

// ---------------------------------------------------------------------------------------------------

namespace {

class RecordingTask : public DeadlineThreadPool::Task {
public:
    RecordingTask(uint64_t deadline, Task* parent, std::function<void()> body)
        : Task(deadline, parent), mBody(std::move(body)) {}
    void run() override { mBody(); }

private:
    std::function<void()> mBody;
};

SmartPtr<DeadlineThreadPool::Task> makeTask(uint64_t deadline, DeadlineThreadPool::Task* parent,
                                            std::function<void()> body) {
    return SmartPtr<DeadlineThreadPool::Task>(new RecordingTask(deadline, parent, std::move(body)));
}

} // namespace

TEST(DeadlineThreadPool, ThreadsAreNamed) {
    DeadlineThreadPool pool(String("dlnames"), 2, 4);
    // Two tasks that wait for each other run on both consumers at once, so both have started.
    std::atomic<int> running{0};
    Semaphore done(0);
    for (uint64_t deadline : {1u, 2u}) {
        pool.addTask(makeTask(deadline, nullptr, [&] {
            running++;
            while (running.load() < 2)
                std::this_thread::yield();
            done.release(1);
        }));
    }
    done.wait();
    done.wait();
    std::multiset<std::string> names = kernelThreadNames();
    EXPECT_EQ(names.count("dlnames 1"), 1u);
    EXPECT_EQ(names.count("dlnames 2"), 1u);
    EXPECT_EQ(names.count("dlnames Produce"), 1u); // "dlnames Producer", cut to 15 bytes
}

TEST(DeadlineThreadPool, SmallerDeadlineRunsFirst) {
    DeadlineThreadPool pool(String("dlorder"), 1, 4);
    Gate started, release;
    pool.addTask(makeTask(0, nullptr, [&] {
        started.open();
        release.wait();
    }));
    started.wait();

    std::mutex mutex;
    std::vector<uint64_t> order;
    Semaphore done(0);
    for (uint64_t deadline : {30u, 10u, 20u}) {
        pool.addTask(makeTask(deadline, nullptr, [&, deadline] {
            std::lock_guard<std::mutex> lock(mutex);
            order.push_back(deadline);
            done.release(1);
        }));
    }
    // Deadlines order the tasks that are waiting together: let the producer sort in all three first.
    while (pool.getReadyCount() < 3)
        std::this_thread::yield();
    release.open();
    for (int i = 0; i < 3; ++i)
        done.wait();
    EXPECT_EQ(order, (std::vector<uint64_t>{10, 20, 30}));
}

// The child reaches a free consumer while its parent runs on another: it waits as the parent's
// continuation and then runs on the parent's consumer, after the parent.
TEST(DeadlineThreadPool, ChildRunsAfterItsParentOnTheParentsConsumer) {
    DeadlineThreadPool pool(String("dlchild"), 2, 4);
    Gate parentStarted, releaseParent, probeRan;
    std::atomic<bool> parentFinished{false}, childSawParentFinished{false};
    ThreadId parentThread, childThread, probeThread;

    SmartPtr<DeadlineThreadPool::Task> parent = makeTask(10, nullptr, [&] {
        parentThread = Thread::getCurrentThreadId();
        parentStarted.open();
        releaseParent.wait();
        parentFinished.store(true);
    });
    pool.addTask(parent);
    parentStarted.wait();

    Semaphore childDone(0);
    pool.addTask(makeTask(5, parent.get(), [&] {
        childThread = Thread::getCurrentThreadId();
        childSawParentFinished.store(parentFinished.load());
        childDone.release(1);
    }));
    // The other consumer takes the child before this probe (the child came first and is more urgent),
    // so once the probe ran the child has been parked on the parent.
    pool.addTask(makeTask(50, nullptr, [&] {
        probeThread = Thread::getCurrentThreadId();
        probeRan.open();
    }));
    probeRan.wait();
    EXPECT_NE(probeThread, parentThread);

    releaseParent.open();
    childDone.wait();
    EXPECT_TRUE(childSawParentFinished.load());
    EXPECT_EQ(childThread, parentThread);
}

// A parent completed outside the pool hands its waiting child back to the caller.
TEST(DeadlineThreadPool, FinishedOutsideThePoolReturnsTheContinuation) {
    DeadlineThreadPool pool(String("dlouter"), 1, 4);
    SmartPtr<DeadlineThreadPool::Task> outside = makeTask(1, nullptr, [] {});
    Semaphore childDone(0), probeDone(0);
    pool.addTask(makeTask(1, outside.get(), [&] { childDone.release(1); }));
    pool.addTask(makeTask(2, nullptr, [&] { probeDone.release(1); }));
    probeDone.wait(); // the single consumer has parked the child on `outside`
    EXPECT_FALSE(childDone.tryWait());

    SmartPtr<DeadlineThreadPool::Task> continuation = outside->finished();
    ASSERT_FALSE(continuation.isNull());
    EXPECT_TRUE(outside->isFinished());
    pool.addTask(continuation);
    childDone.wait();
    EXPECT_TRUE(outside->finished().isNull());
}

namespace {

bool hasThreadNamed(std::string const& name) {
    return kernelThreadNames().count(name) != 0;
}

} // namespace

// Destruction stops the producer first; the consumer then finishes its task and ends without taking
// the queued ones, which are freed unrun (with the parent that only a queued child still held).
TEST(DeadlineThreadPool, DestructionDropsQueuedTasksUnrun) {
    auto pool = std::make_unique<DeadlineThreadPool>(String("dldrop"), 1, 4);
    std::atomic<int> runs{0}, destroyed{0};
    struct Counted : DeadlineThreadPool::Task {
        Counted(uint64_t deadline, Task* parent, std::atomic<int>& runs, std::atomic<int>& destroyed)
            : Task(deadline, parent), mRuns(runs), mDestroyed(destroyed) {}
        ~Counted() override { mDestroyed++; }
        void run() override { mRuns++; }
        std::atomic<int>& mRuns;
        std::atomic<int>& mDestroyed;
    };

    Gate started;
    std::atomic<bool> producerGone{false};
    pool->addTask(makeTask(0, nullptr, [&] {
        started.open();
        // Only once the producer has ended is the stop flag surely set.
        while (hasThreadNamed("dldrop Producer"))
            Thread::sleepFor(0.001);
        producerGone.store(true);
    }));
    started.wait();
    SmartPtr<DeadlineThreadPool::Task> unfinishedParent = new Counted(1, nullptr, runs, destroyed);
    pool->addTask(new Counted(2, unfinishedParent.get(), runs, destroyed));
    for (uint64_t deadline = 3; deadline < 8; ++deadline)
        pool->addTask(SmartPtr<DeadlineThreadPool::Task>(new Counted(deadline, nullptr, runs, destroyed)));
    unfinishedParent = nullptr;

    pool.reset();
    EXPECT_TRUE(producerGone.load());
    EXPECT_EQ(runs.load(), 0);
    EXPECT_EQ(destroyed.load(), 7);
}

// Chains of tasks, each the parent of the next, added from several threads onto four consumers: every
// task runs exactly once and never before its parent has finished.
TEST(DeadlineThreadPool, ParentChainsStress) {
    constexpr int CHAINS = 8, LENGTH = 300;
    DeadlineThreadPool pool(String("dlchains"), 4, 4);
    std::vector<std::atomic<int>> progress(CHAINS);
    std::atomic<int> outOfOrder{0};
    Semaphore done(0);

    std::vector<std::thread> adders;
    for (int chain = 0; chain < CHAINS; ++chain) {
        adders.emplace_back([&, chain] {
            SmartPtr<DeadlineThreadPool::Task> previous;
            for (int i = 0; i < LENGTH; ++i) {
                // Later links are more urgent, so consumers meet children before their parents ran.
                uint64_t deadline = static_cast<uint64_t>(LENGTH - i);
                SmartPtr<DeadlineThreadPool::Task> task = makeTask(deadline, previous.get(), [&, chain, i] {
                    if (progress[static_cast<size_t>(chain)].fetch_add(1) != i)
                        outOfOrder.fetch_add(1);
                    done.release(1);
                });
                pool.addTask(task);
                previous = task;
            }
        });
    }
    for (std::thread& adder : adders)
        adder.join();
    for (int i = 0; i < CHAINS * LENGTH; ++i)
        done.wait();
    EXPECT_EQ(outOfOrder.load(), 0);
    for (std::atomic<int> const& p : progress)
        EXPECT_EQ(p.load(), LENGTH);
}
