// Pools of worker threads.
//
// ThreadPool runs independent tasks as fast as possible on n workers and lets a caller wait until all of
// them are done (the engine's "audio" pool: a batch of graph parts per processing cycle). Tasks travel
// through a lock-free ring of 65536 entries; the work semaphore holds one count per announced task. Its
// count lives in an atomic word in front of the kernel semaphore: a worker that finds a count takes it
// without a system call, spins briefly for the next one when there is none, and only then sleeps in the
// kernel. A spinner leaves the spinners before it takes a count, and a worker registers as a sleeper in
// the same step that finds no count (the counts and the sleepers share one word). An announcement wakes
// sleepers for the tasks that the spinners will not take, so no announced task waits for a worker while
// one sleeps; the announcing thread posts the kernel semaphore at most once, and every worker it wakes
// wakes up to two of the others still owed a wake-up. Tasks may be added from any thread, workers
// included.
// Destroying the pool runs every task that was announced, then joins the workers.
//
// DeadlineThreadPool runs tasks in order of a deadline (smallest first) on its consumers, with an
// optional parent that must finish first; a task whose parent is still running waits as the parent's
// continuation and then runs on the parent's consumer without another trip through the pool. addTask
// never blocks: it pushes onto a lock-free stack that the producer thread sorts into the ready list.
// Destroying the pool finishes the tasks being run and drops the queued ones without running them.
#pragma once

#include "base/core/ConcurrentQueue.h"
#include "base/core/Object.h"
#include "base/core/Semaphore.h"
#include "base/core/String.h"
#include "base/core/Thread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace base::core {

class ThreadPool : public NonCopyable, public NonMovable {
public:
    // run() answers true exactly when the task was queued together with a reference, which the pool
    // then releases after the run.
    class Task : public RefCountable, public NonCopyable, public NonMovable {
    public:
        virtual bool run() = 0;
    };

    class FunctionTask : public Task {
    public:
        explicit FunctionTask(std::function<void()>&& function) : mFunction(std::move(function)) {}
        bool run() override {
            mFunction();
            return true;
        }

    private:
        std::function<void()> mFunction;
    };

    // One section of a parallel loop over `itemCount` items: every thread that runs the task takes
    // indices by fetch-and-add and calls (owner->*method)(index); whoever finishes the last item posts
    // the completion semaphore once. The caller queues the same task on the pool for each helper it wants,
    // runs it itself too and then waits on the semaphore. run() answers false: the owner keeps the task
    // (its count must be raised once so the pool never deletes it). Real-time safe.
    //
    // A queued copy may still start after its section has ended, even after reset() for the next one.
    // The item count and the next index therefore share one 64-bit word, so every fetch-and-add sees
    // the count of the section its index belongs to: a late copy either finds the old section used up
    // or helps with the new one, and never runs an index outside the section or one index twice.
    template <typename T, void (T::*method)(int index)>
    class ParallelFor : public Task {
    public:
        ParallelFor(T* owner, Semaphore* completion) : mOwner(owner), mCompletion(completion) {}

        // Before the task is handed out for a new section (after the last one completed). Both stores are
        // sequentially consistent (a full barrier each), the done count first.
        void reset(uint32_t itemCount) noexcept {
            mDoneCount.store(0, std::memory_order_seq_cst);
            mCountAndNextItem.store(static_cast<uint64_t>(itemCount) << 32, std::memory_order_seq_cst);
        }

        bool run() override {
            for (;;) {
                uint64_t work = mCountAndNextItem.fetch_add(1, std::memory_order_acq_rel);
                auto const count = static_cast<uint32_t>(work >> 32);
                auto const index = static_cast<uint32_t>(work);
                if (index >= count)
                    return false;
                (mOwner->*method)(static_cast<int>(index));
                if (mDoneCount.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
                    mCompletion->release(1);
                    return false;
                }
            }
        }

        uint32_t getItemCount() const noexcept {
            return static_cast<uint32_t>(mCountAndNextItem.load(std::memory_order_relaxed) >> 32);
        }

    private:
        T* mOwner;
        Semaphore* mCompletion;
        // The item count in the high half, the next item index in the low half.
        std::atomic<uint64_t> mCountAndNextItem{0};
        std::atomic<uint32_t> mDoneCount{0};
    };

    // Adds tasks without waking workers; submit() (or the end of its scope) announces them all with one
    // semaphore release.
    class BulkInsert : public NonCopyable, public NonMovable {
    public:
        explicit BulkInsert(ThreadPool& pool) : mPool(pool) {}
        ~BulkInsert() { submit(); }
        void add(SmartPtr<Task> const& task);
        void submit();

    private:
        ThreadPool& mPool;
        std::atomic<int32_t> mCount{0};
    };

    // threadCount 0 counts as 1. Starts the workers at once, named name + "-" + i (i from 1).
    ThreadPool(String name, unsigned long threadCount, Thread::ThreadPriority priority);
    ~ThreadPool();

    void add(Task& task, bool takeReference);
    void add(SmartPtr<Task> const& task);
    void add(std::function<void()>&& function);
    // As add(task, takeReference) without a wake-up; announce later with release(count).
    void addWithoutSemRelease(Task* task, bool takeReference);
    // Announces count queued tasks: raises the work semaphore's count by count and wakes sleeping
    // workers only for the tasks the spinning ones will not take (one kernel post at most).
    void release(int count);

    // Runs one queued task on the calling thread; false when there was none.
    bool tryRunOne();
    // Blocks until no task is pending.
    void doWait();
    void wait();
    // wait() for a thread that has nothing else to do: runs queued tasks itself while there are any,
    // spins briefly while the last ones finish on the workers, and only then blocks as doWait does.
    // Neither locks nor enters the kernel while tasks keep coming or finish within the spin.
    void runTasksAndWait();

    int numThreads() const noexcept { return static_cast<int>(mWorkers.size()); }
    int numPendingTasksUnsafe() const noexcept { return mPendingCount.load(std::memory_order_relaxed); }
    uint64_t getNumCompletedWaits() const noexcept { return mCompletedWaits.load(std::memory_order_relaxed); }
    String const& getName() const noexcept { return mName; }
    // 0 to n-1 on this pool's workers (of any pool), -1 on every other thread.
    static int getCurrentThreadIndex() noexcept;

    // For tests: the points of a worker's search for work at which a test may hold the worker (its pool
    // index tells which): in its spin before each look at the count, right after it took a count while
    // spinning, and before it sleeps in the kernel. Set before the pool is made and cleared once it is
    // gone; unset (the product), each point costs one relaxed load.
    enum class WorkerPoint { SPINNING, TOOK_WHILE_SPINNING, SLEEPING };
    using WorkerPause = void (*)(WorkerPoint point);
    static void setWorkerPauseForTests(WorkerPause pause) noexcept;

private:
    class Worker;

    void enqueue(Task* task);
    void finishTask(Task* task);
    void workerLoop(int index);
    // Takes one announced count if there is one, without joining the spinners; never blocks.
    bool tryTakeCount() noexcept;
    // Worker: takes one count (or sees the pool stop), spinning first and sleeping on the kernel
    // semaphore after that.
    void takeCount();
    // Worker, among the spinners: true once it took a count (or saw the pool stop), having left the
    // spinners before its take; false once its spin is over and it registered as a sleeper in the step
    // that found no count, having left the spinners before that step.
    bool spinForCount();
    // Worker, just woken: passes on up to two of the wake-ups still owed to sleeping workers.
    void passOnWakeUps();

    String mName;
    // Spin budgets in time-stamp counter ticks.
    uint64_t mWorkerSpinTicks;
    uint64_t mCallerSpinTicks;
    std::vector<SmartPtr<Worker>> mWorkers;
    ConcurrentQueue mQueue;
    // Announced tasks that no thread has taken yet (the work semaphore's count) and workers registered to
    // sleep on mWorkSemaphore that no release has claimed yet: one word, so that a worker registers only
    // in the step that finds no count.
    alignas(64) std::atomic<uint64_t> mWork{0};
    // Workers looking for a count without sleeping; each leaves before its step on mWork.
    std::atomic<int32_t> mSpinningCount{0};
    // Posts owed to claimed sleepers that the announcing thread left to the workers it woke.
    std::atomic<int32_t> mOwedWakeUps{0};
    Semaphore mWorkSemaphore;
    std::mutex mMutex;
    std::condition_variable mCondition;
    alignas(64) std::atomic<int32_t> mPendingCount{0};
    // Threads in doWait: only then does the thread that finishes the last task take the mutex.
    std::atomic<int32_t> mWaiterCount{0};
    std::atomic<bool> mStop{false};
    std::atomic<uint64_t> mCompletedWaits{0};
};

class DeadlineThreadPool : public NonCopyable, public NonMovable {
public:
    class Task : public RefCountable, public NonCopyable, public NonMovable {
    public:
        // deadline: smaller is more urgent, in the caller's unit. Holds a reference to parent.
        Task(uint64_t deadline, Task* parent);
        virtual void run() = 0;

        // For a task completed outside the pool: marks it finished and hands over the task waiting for
        // it (possibly null), which the caller then adds.
        SmartPtr<Task> finished();

        uint64_t getDeadline() const noexcept { return mDeadline; }
        bool isFinished();

    private:
        friend class DeadlineThreadPool;

        uint64_t mDeadline;
        Task* mNextIncoming = nullptr;
        Task* mNextReady = nullptr;
        Task* mPreviousReady = nullptr;
        SmartPtr<Task> mParent;
        std::mutex mMutex;
        bool mFinished = false;
        // Set without the task's mutex: addTask runs on the audio thread, where it must not lock.
        std::atomic<bool> mQueued{false};
        SmartPtr<Task> mContinuation;
    };

    // Starts consumerCount consumers (at least 1) named name + " " + i (i from 1) and the producer named
    // name + " Producer", all at `priority`.
    DeadlineThreadPool(String const& name, unsigned long consumerCount, Thread::ThreadPriority priority);
    ~DeadlineThreadPool();

    // Any thread; never blocks.
    void addTask(SmartPtr<Task> const& task);

    // For diagnostics and tests: how many tasks the producer has sorted in and no consumer has taken yet.
    size_t getReadyCount();

private:
    void producerLoop();
    void consumerLoop();
    // Pool mutex held. The list holds one reference per task.
    void insertFromTail(Task* task);
    void insertFromHead(Task* task);
    Task* takeHead();
    static void releaseWithContinuations(Task* task);

    SmartPtr<LambdaThread> mProducer;
    std::vector<SmartPtr<LambdaThread>> mConsumers;
    std::atomic<Task*> mIncoming{nullptr};
    Semaphore mProducerSemaphore;
    std::mutex mMutex;
    std::condition_variable mCondition;
    Task* mHead = nullptr;
    Task* mTail = nullptr;
    std::atomic<bool> mStop{false};
};

} // namespace base::core
