// The process's compile service for vorta components: a cache entry's LLVM IR goes in, a compiled
// ComponentInterface comes out. One to four "JIT-n" workers, each with its own Jit, take requests from one
// queue; finished results are cached by the IR text for the life of the process (a failure too, as a null
// interface, so it is never retried).
//
// Threads: getInstance(), get() and releaseInstance() run on the object-manager thread; getTask(),
// compiled() and the compilations on the workers; wait() on whichever thread waits. Lock order: the cache
// lock before the queue lock; the task lock is always taken alone. Nothing is held while a worker compiles.
#pragma once

#include "app/vorta/src/main/cpp/ComponentInterface.h"
#include "app/vorta/src/main/cpp/model/VortaCompilerCacheEntry.h"
#include "base/core/Object.h"
#include "base/core/Thread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace vorta {

class Jit;
class JitPool;

// One compile request, shared by the pool, its worker and every waiter.
class JitTask : public base::core::RefCountable {
public:
    enum State : int32_t {
        QUEUED = 0,
        COMPILING = 1,
        COMPILED = 2,
        FAILED = 3,
    };

    explicit JitTask(vorta_cache::VortaCompilerCacheEntry const* entry);

    vorta_cache::VortaCompilerCacheEntry const* getEntry() const noexcept { return mEntry.get(); }
    // Complete once the state is COMPILED.
    ComponentInterface* getInterface() const noexcept { return mInterface.get(); }
    int32_t getState() const noexcept { return mState.load(std::memory_order_acquire); }
    // Written by the compiling worker only; the error text and the interface before the final state.
    void setState(int32_t state) noexcept { mState.store(state, std::memory_order_release); }
    // Set when the state is FAILED.
    std::string const& getErrorText() const noexcept { return mErrorText; }
    void setErrorText(std::string text) { mErrorText = std::move(text); }

    // Blocks until the state is COMPILED or FAILED.
    void wait();
    void notifyWaiters();

private:
    friend class JitPool;

    base::core::SmartPtr<vorta_cache::VortaCompilerCacheEntry const> mEntry;
    base::core::SmartPtr<ComponentInterface> mInterface;
    base::core::SmartPtr<JitTask> mNext;
    base::core::SmartPtr<JitTask> mPrevious;
    std::mutex mLock;
    std::condition_variable_any mDone;
    // Written without the task lock (the waker takes the lock before it wakes), so atomic.
    std::atomic<int32_t> mState{QUEUED};
    std::string mErrorText;
};

class JitWorker {
public:
    // Builds the worker's Jit on the calling thread (index 0 prints the processor line).
    JitWorker(JitPool& pool, uint64_t index);
    ~JitWorker();
    JitWorker(JitWorker const&) = delete;
    JitWorker& operator=(JitWorker const&) = delete;

    // Starts "JIT-<index + 1>" at priority 4, once.
    void start();
    void work();
    void join();

private:
    JitPool& mPool;
    // Held apart so that this header does not bring LLVM's headers to its users.
    std::unique_ptr<Jit> mJit;
    base::core::SmartPtr<base::core::LambdaThread> mThread;
    uint64_t mIndex;
};

class JitPool {
public:
    // The answer of a request: interface alone (compiled before), neither (failed before), task alone
    // (queued, compiling or just failed: wait on it), or both (just compiled, not yet in the cache).
    struct SearchResult {
        base::core::SmartPtr<ComponentInterface> interface;
        base::core::SmartPtr<JitTask> task;
    };

    static constexpr int MAX_WORKERS = 4;

    // min(hardwareThreads, 4) workers, started at once. 0 makes a pool without workers, whose tasks only
    // a caller of getTask() and compiled() moves on. Throws what a worker's Jit throws; no pool then.
    explicit JitPool(int hardwareThreads);
    ~JitPool();
    JitPool(JitPool const&) = delete;
    JitPool& operator=(JitPool const&) = delete;

    // Created by the first call, with one worker per hardware thread (at most four). Not safe for two first
    // calls at once: the engine calls it on the object-manager thread only.
    static JitPool* getInstance();
    // Finishes the queued tasks, ends the workers and destroys the pool.
    static void releaseInstance();

    // Never blocks on a compilation.
    SearchResult get(vorta_cache::VortaCompilerCacheEntry const& entry);
    // The next queued task, oldest first, blocking while there is none; null once the pool stops and
    // nothing is queued.
    base::core::SmartPtr<JitTask> getTask();
    // Records a finished task's outcome in the cache and takes it out of the in-progress list.
    void compiled(JitTask& task);
    SearchResult makeSearchResult(JitTask& task);

    size_t getWorkerCount() const noexcept { return mWorkers.size(); }

private:
    void stopWorkers();
    static void unlink(base::core::SmartPtr<JitTask>& first, base::core::SmartPtr<JitTask>& last, JitTask& task);
    static void append(base::core::SmartPtr<JitTask>& first, base::core::SmartPtr<JitTask>& last, JitTask* task);

    static JitPool* _instance;

    std::mutex mCacheLock;
    std::unordered_map<std::string, base::core::SmartPtr<ComponentInterface>> mCache;
    std::mutex mQueueLock;
    std::condition_variable_any mWork;
    base::core::SmartPtr<JitTask> mPendingFirst;
    base::core::SmartPtr<JitTask> mPendingLast;
    base::core::SmartPtr<JitTask> mInProgressFirst;
    base::core::SmartPtr<JitTask> mInProgressLast;
    std::vector<std::unique_ptr<JitWorker>> mWorkers;
    bool mStop = false;
};

} // namespace vorta
