#include "app/engine/ComponentExecutors.h"

#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/core/RealtimeTaskScope.h"
#include "src/main/model-cpp/component/ComponentNode.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace mvr::core {

namespace {

// The blocks of ApplyComponentTask: 65,536 blocks of 32 bytes in one zeroed buffer, one bit per block.
// Constant-initialised static storage, so it exists before any code runs and is never freed. Taking and
// returning blocks is lock-free from any thread.
class TaskBlockPool {
public:
    static constexpr size_t BLOCK_SIZE = ApplyComponentTask::BLOCK_SIZE;
    static constexpr size_t BLOCK_COUNT = ApplyComponentTask::BLOCK_COUNT;

    void* take() {
        uint32_t candidate = mHint.fetch_add(1, std::memory_order_relaxed) % BLOCK_COUNT;
        for (size_t attempt = 0; attempt < BLOCK_COUNT; ++attempt) {
            std::atomic<uint64_t>& word = mUsed[candidate / 64];
            uint64_t const bit = uint64_t(1) << (candidate % 64);
            uint64_t old = word.load(std::memory_order_relaxed);
            while ((old & bit) == 0) {
                if (word.compare_exchange_weak(old, old | bit, std::memory_order_acquire, std::memory_order_relaxed))
                    return mBlocks + size_t(candidate) * BLOCK_SIZE;
            }
            candidate = uint32_t((candidate + 1) % BLOCK_COUNT);
        }
        fail("MemoryPool ran out of blocks.");
    }

    void give(void* block) {
        auto* bytes = static_cast<unsigned char*>(block);
        if (bytes < mBlocks || bytes >= mBlocks + sizeof(mBlocks) || (bytes - mBlocks) % BLOCK_SIZE != 0)
            fail("Tried to release chunk from MemoryPool with invalid pointer.");
        size_t const index = size_t(bytes - mBlocks) / BLOCK_SIZE;
        mUsed[index / 64].fetch_and(~(uint64_t(1) << (index % 64)), std::memory_order_release);
    }

    size_t inUse() const {
        size_t count = 0;
        for (std::atomic<uint64_t> const& word : mUsed)
            count += size_t(__builtin_popcountll(word.load(std::memory_order_relaxed)));
        return count;
    }

private:
    [[noreturn]] static void fail(char const* message) {
        std::fputs(message, stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        std::abort();
    }

    alignas(64) unsigned char mBlocks[BLOCK_SIZE * BLOCK_COUNT] = {};
    std::atomic<uint64_t> mUsed[BLOCK_COUNT / 64] = {};
    std::atomic<uint32_t> mHint{0};
};

constinit TaskBlockPool taskBlockPool;

// A waiting task released by the serial forms and not yet run.
constexpr int32_t RELEASED_IN_SERIES = INT32_MIN;

// Pool tasks of this executor running on this thread. The waiting thread runs tasks of its pass itself;
// a node among them that has children of its own must not wait for the pool from inside the pool's
// task (its wait would include that task), so it runs its pass in series, as it does on a worker.
thread_local int tTasksRunning = 0;

} // namespace

static_assert(sizeof(ApplyComponentTask) <= ApplyComponentTask::BLOCK_SIZE, "a pool task fits one block");
static_assert(alignof(ApplyComponentTask) <= ApplyComponentTask::BLOCK_SIZE, "blocks keep the task's alignment");

// --- ComponentTask ---

void ComponentExecutor::ComponentTask::set(ComponentNode* node, engine::Context const* context) {
    mNode = node;
    mContext = context;
    preparePrerequisites();
}

void ComponentExecutor::ComponentTask::process() const {
    mNode->process(mContext);
}

void ComponentExecutor::ComponentTask::preparePrerequisites() {
    int count = 0;
    mPrerequisites = mNode->getPrerequisites(count);
    if (mPrerequisites == nullptr)
        count = 0;
    mCount = count;
    mRemaining.store(count, std::memory_order_relaxed);
}

bool ComponentExecutor::ComponentTask::onComponentCompletion(ComponentNode const* completed) {
    bool reachedZero = false;
    for (int32_t j = 0; j < mCount; ++j) {
        if (mPrerequisites[j] == completed && mRemaining.fetch_sub(1, std::memory_order_acq_rel) == 1)
            reachedZero = true;
    }
    return reachedZero;
}

// --- ParallelComponentExecutor ---

// Audio thread.
bool ParallelComponentExecutor::addTaskToProcess(ComponentNode* node, engine::Context const& context) {
    // The first task after a wait starts a new pass; the waiting list of the last one was kept for
    // processAfterPass until now.
    if (mTaskCount == 0) {
        mWaitingCount = 0;
        mMemberCount = 0;
        mMembersCleared = false;
        mDependentsListed = false;
    }
    if (mTaskCount >= MAX_TASKS)
        return false;
    auto* added = new (&task(mTaskCount++)) ComponentTask;
    added->set(node, &context);
    if (!added->hasNoDependencies())
        mWaitingTasks[mWaitingCount++] = added;
    return true;
}

base::core::ThreadPool* ParallelComponentExecutor::currentPool() const {
    if (mPool != nullptr)
        return mPool;
    engine::Engine* engine = engine::Engine::getInstance();
    return engine != nullptr ? engine->getAudioPool() : nullptr;
}

namespace {

size_t memberSlot(ComponentNode const* node, size_t slots) {
    // Nodes are 64-byte aligned: the low bits carry nothing.
    auto const bits = uint64_t(reinterpret_cast<uintptr_t>(node)) >> 6;
    return size_t((bits * 0x9E3779B97F4A7C15ull) >> 32) & (slots - 1);
}

} // namespace

bool ParallelComponentExecutor::insertMember(ComponentNode const* node, int32_t expected) {
    if (!mMembersCleared) {
        // A table four times the members it will hold, so that a small pass clears a small one.
        int32_t slots = 64;
        while (slots < MEMBER_SLOTS && slots < 4 * expected)
            slots *= 2;
        mMemberSlots = slots;
        std::fill(mMembers, mMembers + slots, nullptr);
        mMembersCleared = true;
    }
    if (mMemberCount >= MAX_MEMBERS || mMemberCount >= mMemberSlots / 4 * 3)
        return false;
    size_t const mask = size_t(mMemberSlots) - 1;
    for (size_t slot = memberSlot(node, size_t(mMemberSlots));; slot = (slot + 1) & mask) {
        if (mMembers[slot] == node)
            return true;
        if (mMembers[slot] == nullptr) {
            mMembers[slot] = node;
            mMemberNumbers[slot] = mMemberCount++;
            return true;
        }
    }
}

int32_t ParallelComponentExecutor::memberIndex(ComponentNode const* node) const {
    size_t const mask = size_t(mMemberSlots) - 1;
    for (size_t slot = memberSlot(node, size_t(mMemberSlots));; slot = (slot + 1) & mask) {
        if (mMembers[slot] == node)
            return mMemberNumbers[slot];
        if (mMembers[slot] == nullptr)
            return -1;
    }
}

// Audio thread, before the wait.
void ParallelComponentExecutor::addLaterMember(ComponentNode const* node) {
    if (mTaskCount == 0) {
        mWaitingCount = 0;
        mMemberCount = 0;
        mMembersCleared = false;
        mDependentsListed = false;
    }
    // Later members come only with a full task table: the whole membership table.
    insertMember(node, MAX_MEMBERS);
}

bool ParallelComponentExecutor::isSmallPass() const {
    // Later members are recorded in the table at once: their pass takes the tables.
    if (mTaskCount > SMALL_PASS_TASKS || mMemberCount > 0)
        return false;
    int32_t entries = 0;
    for (int32_t w = 0; w < mWaitingCount; ++w) {
        entries += mWaitingTasks[w]->mCount;
        if (entries > SMALL_PASS_ENTRIES)
            return false;
    }
    return true;
}

template <typename IsMember>
void ParallelComponentExecutor::keepPrerequisitesInThePass(IsMember isMember) {
    int32_t kept = 0;
    for (int32_t w = 0; w < mWaitingCount; ++w) {
        ComponentTask* waiting = mWaitingTasks[w];
        int32_t inPass = 0;
        for (int32_t j = 0; j < waiting->mCount; ++j) {
            if (isMember(waiting->mPrerequisites[j]))
                ++inPass;
        }
        waiting->mRemaining.store(inPass, std::memory_order_relaxed);
        if (inPass > 0)
            mWaitingTasks[kept++] = waiting;
        else
            waiting->mCount = 0; // starts like a task without prerequisites
    }
    mWaitingCount = kept;
}

void ParallelComponentExecutor::settlePrerequisitesOutsideThePass() {
    if (mWaitingCount == 0)
        return;
    if (isSmallPass()) {
        keepPrerequisitesInThePass([this](ComponentNode const* prerequisite) {
            for (int32_t i = 0; i < mTaskCount; ++i) {
                if (task(i).getNode() == prerequisite)
                    return true;
            }
            return false;
        });
        // Completions scan the waiting list.
        mDependentsListed = false;
        return;
    }
    for (int32_t i = 0; i < mTaskCount; ++i)
        insertMember(task(i).getNode(), mTaskCount);
    keepPrerequisitesInThePass([this](ComponentNode const* prerequisite) { return memberIndex(prerequisite) >= 0; });
    listDependents();
}

void ParallelComponentExecutor::listDependents() {
    mDependentsListed = false;
    int32_t* const start = mDependentStart;
    std::fill(start, start + mMemberCount + 1, 0);
    // Counts per member first, as running totals (start[m] the end of m's range), then fills each range
    // from its end, walking the waiting list backwards so that a range keeps the list's order.
    int32_t total = 0;
    for (int32_t w = 0; w < mWaitingCount; ++w) {
        ComponentTask const* waiting = mWaitingTasks[w];
        for (int32_t j = 0; j < waiting->mCount; ++j) {
            int32_t const m = memberIndex(waiting->mPrerequisites[j]);
            if (m >= 0) {
                ++start[m];
                ++total;
            }
        }
    }
    if (total > MAX_DEPENDENTS)
        return;
    for (int32_t m = 1; m < mMemberCount; ++m)
        start[m] += start[m - 1];
    start[mMemberCount] = total;
    for (int32_t w = mWaitingCount - 1; w >= 0; --w) {
        ComponentTask* waiting = mWaitingTasks[w];
        for (int32_t j = waiting->mCount - 1; j >= 0; --j) {
            int32_t const m = memberIndex(waiting->mPrerequisites[j]);
            if (m >= 0)
                mDependents[--start[m]] = waiting;
        }
    }
    mDependentsListed = true;
}

template <typename F>
void ParallelComponentExecutor::forEachDependent(ComponentNode const* completed, F f) {
    if (mWaitingCount == 0)
        return;
    if (mDependentsListed) {
        int32_t const m = memberIndex(completed);
        if (m < 0)
            return;
        for (int32_t d = mDependentStart[m]; d < mDependentStart[m + 1]; ++d)
            f(mDependents[d]);
        return;
    }
    for (int32_t w = 0; w < mWaitingCount; ++w) {
        ComponentTask* waiting = mWaitingTasks[w];
        for (int32_t j = 0; j < waiting->mCount; ++j) {
            if (waiting->mPrerequisites[j] == completed)
                f(waiting);
        }
    }
}

// Audio thread.
void ParallelComponentExecutor::waitForTasksToComplete() {
    settlePrerequisitesOutsideThePass();
    base::core::ThreadPool* pool = currentPool();
    if (pool == nullptr || base::core::ThreadPool::getCurrentThreadIndex() >= 0 || tTasksRunning > 0) {
        runPassInSeries();
        mTaskCount = 0;
        return;
    }
    mActivePool = pool;
    int pushed = 0;
    for (int32_t i = 0; i < mTaskCount; ++i) {
        ComponentTask& added = task(i);
        if (!added.hasNoDependencies())
            continue;
        // The local reference keeps the block alive until the pool holds its own.
        base::core::SmartPtr<ApplyComponentTask> applyTask(new ApplyComponentTask(&added, this));
        pool->addWithoutSemRelease(applyTask.get(), true);
        ++pushed;
    }
    // Wakes no more sleeping workers than there are tasks; awake ones take them without a wake-up.
    if (pushed > 0)
        pool->release(pushed);
    // This thread runs tasks too, then returns once nothing is in flight, which outlives every access
    // of the workers to the tasks.
    pool->runTasksAndWait();
    mActivePool = nullptr;
    mTaskCount = 0;
}

void ParallelComponentExecutor::handToPool(base::core::ThreadPool& pool, ComponentTask* task) {
    pool.add(*new ApplyComponentTask(task, this), true);
}

// Pool threads.
void ParallelComponentExecutor::afterTaskCompleted(ComponentTask* task) {
    ComponentTask* completed = task;
    while (completed != nullptr) {
        ComponentTask* next = nullptr;
        forEachDependent(completed->getNode(), [&](ComponentTask* waiting) {
            if (waiting->mRemaining.fetch_sub(1, std::memory_order_acq_rel) != 1)
                return;
            if (next == nullptr)
                next = waiting;
            else
                handToPool(*mActivePool, waiting);
        });
        if (next != nullptr)
            next->process();
        completed = next;
    }
}

void ParallelComponentExecutor::releaseInSeries(ComponentNode const* completed) {
    // Only the thread that runs the pass in series counts here: no read-modify-write is needed.
    forEachDependent(completed, [](ComponentTask* waiting) {
        // Wraps like the atomic decrement it replaces.
        auto const remaining = int32_t(uint32_t(waiting->mRemaining.load(std::memory_order_relaxed)) - 1u);
        waiting->mRemaining.store(remaining == 0 ? RELEASED_IN_SERIES : remaining, std::memory_order_relaxed);
    });
}

void ParallelComponentExecutor::runReleasedInSeries() {
    bool ranOne = true;
    while (ranOne) {
        ranOne = false;
        for (int32_t w = 0; w < mWaitingCount; ++w) {
            ComponentTask* waiting = mWaitingTasks[w];
            if (waiting->mRemaining.load(std::memory_order_relaxed) != RELEASED_IN_SERIES)
                continue;
            waiting->mRemaining.store(0, std::memory_order_relaxed);
            waiting->process();
            releaseInSeries(waiting->getNode());
            ranOne = true;
        }
    }
}

void ParallelComponentExecutor::runPassInSeries() {
    for (int32_t i = 0; i < mTaskCount; ++i) {
        ComponentTask& added = task(i);
        if (!added.hasNoDependencies())
            continue;
        added.process();
        releaseInSeries(added.getNode());
    }
    runReleasedInSeries();
}

// Audio thread, after waitForTasksToComplete.
void ParallelComponentExecutor::processAfterPass(ComponentNode* node, engine::Context const& context) {
    node->process(&context);
    releaseInSeries(node);
    runReleasedInSeries();
}

// --- SerialComponentExecutor ---

bool SerialComponentExecutor::addTaskToProcess(ComponentNode* node, engine::Context const& context) {
    if (mTaskCount >= MAX_TASKS)
        waitForTasksToComplete();
    mTasks[mTaskCount++].set(node, &context);
    return true;
}

void SerialComponentExecutor::waitForTasksToComplete() {
    for (int32_t i = 0; i < mTaskCount; ++i)
        mTasks[i].process();
    mTaskCount = 0;
}

// --- ApplyComponentTask ---

bool ApplyComponentTask::run() {
    engine::RealtimeTaskScope const scope;
    ++tTasksRunning;
    mTask->process();
    mExecutor->afterTaskCompleted(mTask);
    --tTasksRunning;
    return true;
}

void* ApplyComponentTask::operator new(size_t /*size*/) {
    return taskBlockPool.take();
}

void ApplyComponentTask::operator delete(void* block) noexcept {
    taskBlockPool.give(block);
}

size_t ApplyComponentTask::blocksInUse() {
    return taskBlockPool.inUse();
}

} // namespace mvr::core
