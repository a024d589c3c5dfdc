#include "base/core/ThreadPool.h"

#include "base/core/Assert.h"
#include "base/core/StringBuilder.h"

#include <algorithm>
#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace base::core {

namespace {

thread_local int tPoolIndex = -1;

std::atomic<ThreadPool::WorkerPause> gWorkerPause{nullptr};

// The pool's work word: the announced counts that no thread has taken yet in the low half, the workers
// registered to sleep that no release has claimed yet in the high half.
constexpr uint64_t SLEEPER = uint64_t(1) << 32;

constexpr uint32_t countsOf(uint64_t word) noexcept {
    return static_cast<uint32_t>(word);
}

constexpr uint32_t sleepersOf(uint64_t word) noexcept {
    return static_cast<uint32_t>(word >> 32);
}

inline void pauseForTests(ThreadPool::WorkerPoint point) noexcept {
    if (ThreadPool::WorkerPause const pause = gWorkerPause.load(std::memory_order_relaxed))
        pause(point);
}

constexpr int TASK_QUEUE_CAPACITY = 0x10000;

// How long a worker out of work looks for a new count before it sleeps in the kernel, and how long a
// thread in runTasksAndWait waits for the last tasks before it blocks. Long enough to bridge the gap
// between two passes of a node's children (or a chain's hand-over), short enough not to take a core
// from other threads between chunks.
constexpr double WORKER_SPIN_MICROSECONDS = 50.0;
constexpr double CALLER_SPIN_MICROSECONDS = 100.0;

// Spin deadlines are read from the time-stamp counter: an instruction, not a system call.
uint64_t readTicks() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

// Counter ticks per microsecond, measured once per process over a fifth of a millisecond.
double ticksPerMicrosecond() {
    static double const perMicrosecond = [] {
        using Clock = std::chrono::steady_clock;
        auto const start = Clock::now();
        uint64_t const startTicks = readTicks();
        auto now = start;
        while (now - start < std::chrono::microseconds(200))
            now = Clock::now();
        uint64_t const ticks = readTicks() - startTicks;
        double const microseconds = std::chrono::duration<double, std::micro>(now - start).count();
        return std::max(1.0, double(ticks) / microseconds);
    }();
    return perMicrosecond;
}

} // namespace

class ThreadPool::Worker : public Thread {
public:
    Worker(ThreadPool& pool, int index, Thread::ThreadPriority priority)
        : Thread(String(StringBuilder(pool.mName) + "-" + (index + 1)), priority), mPool(pool), mIndex(index) {}

    void run() override { mPool.workerLoop(mIndex); }

private:
    ThreadPool& mPool;
    int mIndex;
};

ThreadPool::ThreadPool(String name, unsigned long threadCount, Thread::ThreadPriority priority)
    : mName(std::move(name)), mWorkerSpinTicks(uint64_t(WORKER_SPIN_MICROSECONDS * ticksPerMicrosecond())),
      mCallerSpinTicks(uint64_t(CALLER_SPIN_MICROSECONDS * ticksPerMicrosecond())), mQueue(TASK_QUEUE_CAPACITY),
      mWorkSemaphore(0) {
    if (threadCount == 0)
        threadCount = 1;
    mWorkers.reserve(threadCount);
    for (unsigned long i = 0; i < threadCount; ++i) {
        mWorkers.push_back(SmartPtr<Worker>(new Worker(*this, static_cast<int>(i), priority)));
        mWorkers.back()->start();
    }
}

ThreadPool::~ThreadPool() {
    // Every worker, asleep or about to be, wakes and drains the ring before it ends.
    mStop.store(true, std::memory_order_seq_cst);
    mWorkSemaphore.release(static_cast<int>(mWorkers.size()));
    for (SmartPtr<Worker> const& worker : mWorkers)
        worker->join();
    mWorkers.clear();
}

int ThreadPool::getCurrentThreadIndex() noexcept {
    return tPoolIndex;
}

void ThreadPool::setWorkerPauseForTests(WorkerPause pause) noexcept {
    gWorkerPause.store(pause, std::memory_order_seq_cst);
}

void ThreadPool::enqueue(Task* task) {
    mPendingCount.fetch_add(1, std::memory_order_seq_cst);
    // A full ring would refuse the task: rather than lose it, help the workers until there is room.
    while (!mQueue.push(task)) {
        if (!tryRunOne())
            Thread::yield();
    }
}

void ThreadPool::add(Task& task, bool takeReference) {
    addWithoutSemRelease(&task, takeReference);
    release(1);
}

void ThreadPool::add(SmartPtr<Task> const& task) {
    add(*task, true);
}

void ThreadPool::add(std::function<void()>&& function) {
    Task* task = new FunctionTask(std::move(function));
    task->incrementRefCount();
    enqueue(task);
    release(1);
}

void ThreadPool::addWithoutSemRelease(Task* task, bool takeReference) {
    if (takeReference)
        task->incrementRefCount();
    enqueue(task);
}

// Any thread. Real-time safe: no lock, no allocation, and a system call only when more tasks came than
// workers are spinning and some worker sleeps, and then one.
void ThreadPool::release(int count) {
    if (count <= 0)
        return;
    uint64_t word = mWork.fetch_add(uint64_t(count), std::memory_order_seq_cst) + uint64_t(count);
    // A spinning worker takes one count; the counts already waiting count against the spinners too, or two
    // releases would both leave their task to the same spinning worker (which, held by its first task,
    // would leave the second one waiting while others sleep). A spinner leaves the spinners before it
    // takes a count, and all these operations are sequentially consistent: a worker still counted here
    // takes its count after the add above, so that count is among these. A worker registers as a sleeper
    // only in the step that finds no count: either it saw these counts or it is among the sleepers here.
    int64_t const wanted =
        std::min<int64_t>(count, int64_t(countsOf(word)) - mSpinningCount.load(std::memory_order_seq_cst));
    int32_t woken = 0;
    while (wanted > 0 && sleepersOf(word) > 0) {
        woken = int32_t(std::min<int64_t>(wanted, sleepersOf(word)));
        if (mWork.compare_exchange_weak(word, word - uint64_t(woken) * SLEEPER, std::memory_order_seq_cst,
                                        std::memory_order_relaxed))
            break;
        woken = 0;
    }
    if (woken == 0)
        return;
    // Owed before the post, so that the woken worker sees them.
    if (woken > 1)
        mOwedWakeUps.fetch_add(woken - 1, std::memory_order_release);
    mWorkSemaphore.release(1);
}

bool ThreadPool::tryTakeCount() noexcept {
    uint64_t word = mWork.load(std::memory_order_relaxed);
    while (countsOf(word) > 0) {
        if (mWork.compare_exchange_weak(word, word - 1, std::memory_order_seq_cst, std::memory_order_relaxed))
            return true;
    }
    return false;
}

void ThreadPool::takeCount() {
    for (;;) {
        if (tryTakeCount() || mStop.load(std::memory_order_relaxed))
            return;
        mSpinningCount.fetch_add(1, std::memory_order_seq_cst);
        if (spinForCount())
            return;
        pauseForTests(WorkerPoint::SLEEPING);
        mWorkSemaphore.wait();
        passOnWakeUps();
    }
}

bool ThreadPool::spinForCount() {
    uint64_t const until = readTicks() + mWorkerSpinTicks;
    for (;;) {
        pauseForTests(WorkerPoint::SPINNING);
        for (int i = 0; i < 8; ++i)
            detail::cpuRelax();
        bool const stopping = mStop.load(std::memory_order_relaxed);
        bool const over = stopping || readTicks() >= until;
        uint64_t word = mWork.load(std::memory_order_relaxed);
        if (countsOf(word) == 0 && !over)
            continue;
        // Leaves the spinners before the step on the count (see release).
        mSpinningCount.fetch_sub(1, std::memory_order_seq_cst);
        for (;;) {
            if (countsOf(word) > 0) {
                if (mWork.compare_exchange_weak(word, word - 1, std::memory_order_seq_cst, std::memory_order_relaxed)) {
                    pauseForTests(WorkerPoint::TOOK_WHILE_SPINNING);
                    return true;
                }
            } else if (!over) {
                break; // another thread took it: spin on
            } else if (stopping) {
                return true;
            } else if (mWork.compare_exchange_weak(word, word + SLEEPER, std::memory_order_seq_cst,
                                                   std::memory_order_relaxed)) {
                return false;
            }
        }
        mSpinningCount.fetch_add(1, std::memory_order_seq_cst);
    }
}

void ThreadPool::passOnWakeUps() {
    int32_t owed = mOwedWakeUps.load(std::memory_order_acquire);
    while (owed > 0) {
        int32_t const taken = std::min(owed, int32_t(2));
        if (mOwedWakeUps.compare_exchange_weak(owed, owed - taken, std::memory_order_acq_rel,
                                               std::memory_order_acquire)) {
            mWorkSemaphore.release(taken);
            return;
        }
    }
}

void ThreadPool::BulkInsert::add(SmartPtr<Task> const& task) {
    mCount.fetch_add(1, std::memory_order_relaxed);
    mPool.addWithoutSemRelease(task.get(), true);
}

void ThreadPool::BulkInsert::submit() {
    int32_t count = mCount.exchange(0, std::memory_order_acq_rel);
    if (count > 0)
        mPool.release(count);
}

void ThreadPool::finishTask(Task* task) {
    if (task->run())
        task->decrementRefCount();
    // The waiter count is raised before a waiter reads the pending count, and both sides use
    // sequentially consistent operations: either the waiter sees 0 or this thread sees the waiter.
    if (mPendingCount.fetch_sub(1, std::memory_order_seq_cst) - 1 == 0 &&
        mWaiterCount.load(std::memory_order_seq_cst) > 0) {
        std::lock_guard<std::mutex> lock(mMutex);
        mCondition.notify_all();
    }
}

bool ThreadPool::tryRunOne() {
    void* entry;
    if (!mQueue.tryPop(entry))
        return false;
    finishTask(static_cast<Task*>(entry));
    return true;
}

void ThreadPool::workerLoop(int index) {
    FpuState fpu;
    fpu.set();
    tPoolIndex = index;
    for (;;) {
        // A count left by a task that another thread ran itself finds the ring empty: go on looking.
        takeCount();
        void* entry;
        if (!mQueue.tryPop(entry)) {
            if (mStop.load(std::memory_order_seq_cst))
                break;
            continue;
        }
        finishTask(static_cast<Task*>(entry));
    }
    fpu.restore();
}

void ThreadPool::doWait() {
    if (mPendingCount.load(std::memory_order_seq_cst) == 0)
        return;
    mWaiterCount.fetch_add(1, std::memory_order_seq_cst);
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mCondition.wait(lock, [this] { return mPendingCount.load(std::memory_order_seq_cst) == 0; });
    }
    mWaiterCount.fetch_sub(1, std::memory_order_seq_cst);
}

void ThreadPool::runTasksAndWait() {
    uint64_t until = readTicks() + mCallerSpinTicks;
    while (mPendingCount.load(std::memory_order_acquire) != 0) {
        // Take the task's count along when there is one, so that no worker is woken for it later.
        tryTakeCount();
        void* entry;
        if (mQueue.tryPop(entry)) {
            finishTask(static_cast<Task*>(entry));
            until = readTicks() + mCallerSpinTicks;
            continue;
        }
        if (readTicks() >= until) {
            doWait();
            break;
        }
        detail::cpuRelax();
    }
    mCompletedWaits.fetch_add(1, std::memory_order_relaxed);
}

void ThreadPool::wait() {
    doWait();
    mCompletedWaits.fetch_add(1, std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------------------------------

DeadlineThreadPool::Task::Task(uint64_t deadline, Task* parent) : mDeadline(deadline), mParent(parent) {}

SmartPtr<DeadlineThreadPool::Task> DeadlineThreadPool::Task::finished() {
    std::lock_guard<std::mutex> lock(mMutex);
    mFinished = true;
    return std::move(mContinuation);
}

bool DeadlineThreadPool::Task::isFinished() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mFinished;
}

DeadlineThreadPool::DeadlineThreadPool(String const& name, unsigned long consumerCount,
                                       Thread::ThreadPriority priority)
    : mProducerSemaphore(0) {
    if (consumerCount == 0)
        consumerCount = 1;
    for (unsigned long i = 1; i <= consumerCount; ++i) {
        std::string consumerName = String(StringBuilder(name) + " " + i).getStdString();
        mConsumers.push_back(new LambdaThread([this] { consumerLoop(); }, consumerName.c_str(), priority));
    }
    std::string producerName = String(StringBuilder(name) + " Producer").getStdString();
    mProducer = new LambdaThread([this] { producerLoop(); }, producerName.c_str(), priority);
    mProducer->start();
    for (SmartPtr<LambdaThread> const& consumer : mConsumers)
        consumer->start();
}

DeadlineThreadPool::~DeadlineThreadPool() {
    mStop.store(true, std::memory_order_seq_cst);
    mProducerSemaphore.release(1);
    mProducer->join();
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mCondition.notify_all();
    }
    for (SmartPtr<LambdaThread> const& consumer : mConsumers)
        consumer->join();

    while (Task* task = takeHead())
        releaseWithContinuations(task);
    Task* incoming = mIncoming.exchange(nullptr, std::memory_order_acquire);
    while (incoming != nullptr) {
        Task* next = incoming->mNextIncoming;
        incoming->mNextIncoming = nullptr;
        releaseWithContinuations(incoming);
        incoming = next;
    }
}

// A waiting continuation holds its parent and the parent holds the continuation; a parent dropped
// unrun must let go of its continuation, or the pair keeps itself alive.
void DeadlineThreadPool::releaseWithContinuations(Task* task) {
    while (task != nullptr) {
        Task* continuation;
        {
            std::lock_guard<std::mutex> lock(task->mMutex);
            continuation = task->mContinuation.get();
            if (continuation != nullptr)
                continuation->incrementRefCount();
            task->mContinuation = nullptr;
        }
        task->decrementRefCount();
        task = continuation;
    }
}

void DeadlineThreadPool::addTask(SmartPtr<Task> const& task) {
    Task* t = task.get();
    t->mQueued.store(true, std::memory_order_relaxed);
    t->incrementRefCount();
    Task* head = mIncoming.load(std::memory_order_relaxed);
    do {
        t->mNextIncoming = head;
    } while (!mIncoming.compare_exchange_weak(head, t, std::memory_order_release, std::memory_order_relaxed));
    mProducerSemaphore.release(1);
}

void DeadlineThreadPool::insertFromTail(Task* task) {
    Task* after = mTail;
    while (after != nullptr && task->mDeadline < after->mDeadline)
        after = after->mPreviousReady;
    task->mPreviousReady = after;
    task->mNextReady = after != nullptr ? after->mNextReady : mHead;
    if (task->mNextReady != nullptr)
        task->mNextReady->mPreviousReady = task;
    else
        mTail = task;
    if (after != nullptr)
        after->mNextReady = task;
    else
        mHead = task;
}

void DeadlineThreadPool::insertFromHead(Task* task) {
    Task* before = mHead;
    while (before != nullptr && before->mDeadline <= task->mDeadline)
        before = before->mNextReady;
    task->mNextReady = before;
    task->mPreviousReady = before != nullptr ? before->mPreviousReady : mTail;
    if (task->mPreviousReady != nullptr)
        task->mPreviousReady->mNextReady = task;
    else
        mHead = task;
    if (before != nullptr)
        before->mPreviousReady = task;
    else
        mTail = task;
}

size_t DeadlineThreadPool::getReadyCount() {
    std::lock_guard<std::mutex> lock(mMutex);
    size_t count = 0;
    for (Task* task = mHead; task != nullptr; task = task->mNextReady)
        ++count;
    return count;
}

DeadlineThreadPool::Task* DeadlineThreadPool::takeHead() {
    Task* task = mHead;
    if (task == nullptr)
        return nullptr;
    mHead = task->mNextReady;
    if (mHead != nullptr)
        mHead->mPreviousReady = nullptr;
    else
        mTail = nullptr;
    task->mNextReady = nullptr;
    task->mPreviousReady = nullptr;
    return task;
}

void DeadlineThreadPool::producerLoop() {
    while (!mStop.load(std::memory_order_seq_cst)) {
        Task* batch = mIncoming.exchange(nullptr, std::memory_order_acquire);
        if (batch != nullptr) {
            std::lock_guard<std::mutex> lock(mMutex);
            // The stack holds the most recently added task first, and that order is kept on purpose: of
            // two tasks with the same deadline in one batch the later one runs first.
            while (batch != nullptr) {
                Task* next = batch->mNextIncoming;
                batch->mNextIncoming = nullptr;
                insertFromTail(batch);
                batch = next;
            }
            mCondition.notify_all();
        }
        mProducerSemaphore.wait();
    }
}

void DeadlineThreadPool::consumerLoop() {
    while (!mStop.load(std::memory_order_seq_cst)) {
        Task* task;
        {
            std::unique_lock<std::mutex> lock(mMutex);
            mCondition.wait(lock, [this] { return mHead != nullptr || mStop.load(std::memory_order_seq_cst); });
            task = takeHead();
        }
        // The reference the ready list held is now this consumer's.
        while (task != nullptr) {
            if (task->mParent && !task->isFinished()) {
                Task* parent = task->mParent.get();
                std::unique_lock<std::mutex> parentLock(parent->mMutex);
                if (!parent->mFinished) {
                    QUENDA_ASSERT(parent->mContinuation.isNull(), "A task can be the parent of one task only");
                    parent->mContinuation = task;
                    parentLock.unlock();
                    task->decrementRefCount();
                    break;
                }
            }
            task->mParent = nullptr;

            task->run();

            SmartPtr<Task> continuation;
            {
                std::lock_guard<std::mutex> lock(task->mMutex);
                task->mFinished = true;
                continuation = std::move(task->mContinuation);
            }
            task->decrementRefCount();
            if (continuation.isNull())
                break;

            std::lock_guard<std::mutex> lock(mMutex);
            continuation->incrementRefCount();
            insertFromHead(continuation.get());
            task = takeHead();
        }
    }
}

} // namespace base::core
