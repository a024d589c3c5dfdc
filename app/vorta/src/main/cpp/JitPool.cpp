#include "app/vorta/src/main/cpp/JitPool.h"

#include "app/vorta/src/main/cpp/Jit.h"
#include "base/core/Assert.h"

#include <llvm/Support/ErrorHandling.h>

#include <algorithm>
#include <string>

namespace vorta {

namespace {

// Where the process ends on a task recorded in a state that is neither compiled nor failed.
char const* const POOL_SOURCE = "app/vorta/src/main/cpp/JitPool";
constexpr int UNREACHABLE_LINE = 113;

constexpr base::core::Thread::ThreadPriority WORKER_PRIORITY = 4;

} // namespace

JitPool* JitPool::_instance = nullptr;

JitTask::JitTask(vorta_cache::VortaCompilerCacheEntry const* entry)
    : mEntry(entry), mInterface(new ComponentInterface()) {}

void JitTask::wait() {
    std::unique_lock<std::mutex> lock(mLock);
    mDone.wait(lock, [this] {
        int32_t const state = getState();
        return state == COMPILED || state == FAILED;
    });
}

void JitTask::notifyWaiters() {
    std::lock_guard<std::mutex> lock(mLock);
    mDone.notify_all();
}

JitWorker::JitWorker(JitPool& pool, uint64_t index) : mPool(pool), mJit(std::make_unique<Jit>(index)), mIndex(index) {}

JitWorker::~JitWorker() = default;

void JitWorker::start() {
    if (mThread)
        return;
    std::string const name = "JIT-" + std::to_string(mIndex + 1);
    mThread = new base::core::LambdaThread([this] { work(); }, name.c_str(), WORKER_PRIORITY);
    mThread->start();
}

void JitWorker::work() {
    while (base::core::SmartPtr<JitTask> task = mPool.getTask()) {
        mJit->compile(*task);
        mPool.compiled(*task);
        task->notifyWaiters();
    }
}

void JitWorker::join() {
    if (!mThread)
        return;
    mThread->join();
    mThread = nullptr;
}

JitPool::JitPool(int hardwareThreads) {
    llvm::install_fatal_error_handler(&Jit::llvmFatalErrorHandler, nullptr);
    int const count = std::clamp(hardwareThreads, 0, MAX_WORKERS);
    mWorkers.reserve(static_cast<size_t>(count));
    try {
        for (int index = 0; index < count; ++index) {
            mWorkers.push_back(std::make_unique<JitWorker>(*this, static_cast<uint64_t>(index)));
            mWorkers.back()->start();
        }
    } catch (...) {
        stopWorkers();
        throw;
    }
}

JitPool::~JitPool() {
    stopWorkers();
    // Links hold references both ways: break them.
    std::lock_guard<std::mutex> lock(mQueueLock);
    for (base::core::SmartPtr<JitTask>* first : {&mInProgressFirst, &mPendingFirst}) {
        base::core::SmartPtr<JitTask> task = *first;
        while (task) {
            base::core::SmartPtr<JitTask> next = task->mNext;
            task->mNext = nullptr;
            task->mPrevious = nullptr;
            task = next;
        }
    }
    mInProgressFirst = mInProgressLast = nullptr;
    mPendingFirst = mPendingLast = nullptr;
}

void JitPool::stopWorkers() {
    {
        std::lock_guard<std::mutex> lock(mQueueLock);
        mStop = true;
        mWork.notify_all();
    }
    for (auto& worker : mWorkers)
        worker->join();
    mWorkers.clear();
}

JitPool* JitPool::getInstance() {
    if (!_instance)
        _instance = new JitPool(base::core::Thread::getNumHardwareThreads());
    return _instance;
}

void JitPool::releaseInstance() {
    delete _instance;
    _instance = nullptr;
}

void JitPool::append(base::core::SmartPtr<JitTask>& first, base::core::SmartPtr<JitTask>& last, JitTask* task) {
    task->mPrevious = last;
    task->mNext = nullptr;
    if (last)
        last->mNext = task;
    else
        first = task;
    last = task;
}

void JitPool::unlink(base::core::SmartPtr<JitTask>& first, base::core::SmartPtr<JitTask>& last, JitTask& task) {
    base::core::SmartPtr<JitTask> const keep(&task); // the list may hold the last reference
    base::core::SmartPtr<JitTask> const next = task.mNext;
    base::core::SmartPtr<JitTask> const previous = task.mPrevious;
    if (first == &task)
        first = next;
    if (last == &task)
        last = previous;
    if (previous)
        previous->mNext = next;
    if (next)
        next->mPrevious = previous;
    task.mNext = nullptr;
    task.mPrevious = nullptr;
}

JitPool::SearchResult JitPool::get(vorta_cache::VortaCompilerCacheEntry const& entry) {
    std::string key = entry.getLlvmIr().getStdString();
    std::lock_guard<std::mutex> cacheLock(mCacheLock);
    auto const cached = mCache.find(key);
    if (cached != mCache.end())
        return SearchResult{cached->second, nullptr};

    std::lock_guard<std::mutex> queueLock(mQueueLock);
    for (JitTask* first : {mPendingFirst.get(), mInProgressFirst.get()}) {
        for (JitTask* task = first; task; task = task->mNext.get()) {
            if (task->mEntry->getLlvmIr() == entry.getLlvmIr())
                return makeSearchResult(*task);
        }
    }
    base::core::SmartPtr<JitTask> task(new JitTask(&entry));
    append(mPendingFirst, mPendingLast, task.get());
    mWork.notify_one();
    return SearchResult{nullptr, task};
}

base::core::SmartPtr<JitTask> JitPool::getTask() {
    std::unique_lock<std::mutex> lock(mQueueLock);
    for (;;) {
        if (mPendingFirst) {
            base::core::SmartPtr<JitTask> task = mPendingFirst;
            unlink(mPendingFirst, mPendingLast, *task);
            append(mInProgressFirst, mInProgressLast, task.get());
            return task;
        }
        if (mStop)
            return nullptr;
        mWork.wait(lock);
    }
}

void JitPool::compiled(JitTask& task) {
    std::lock_guard<std::mutex> cacheLock(mCacheLock);
    std::lock_guard<std::mutex> queueLock(mQueueLock);
    std::string key = task.mEntry->getLlvmIr().getStdString();
    switch (task.getState()) {
    case JitTask::FAILED:
        mCache.emplace(std::move(key), nullptr);
        break;
    case JitTask::COMPILED:
        mCache.emplace(std::move(key), task.mInterface);
        break;
    default:
        base::core::abort(base::core::String("Fatal state: Unreachable"), POOL_SOURCE, UNREACHABLE_LINE);
    }
    unlink(mInProgressFirst, mInProgressLast, task);
}

JitPool::SearchResult JitPool::makeSearchResult(JitTask& task) {
    return SearchResult{task.getState() == JitTask::COMPILED ? task.mInterface : nullptr,
                        base::core::SmartPtr<JitTask>(&task)};
}

} // namespace vorta
