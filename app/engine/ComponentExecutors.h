// Executors for one chunk's pass over the child components of a node with children.
//
// A node that processes its children in parallel builds a ParallelComponentExecutor on its own stack
// once per chunk, adds one task per processable child and waits: every child without prerequisites goes
// to the engine's "audio" pool at once, and the thread that completes a child runs the first dependant
// it made ready itself and hands further ready ones to the pool, where a worker that is awake takes them
// without a wake-up. The calling thread runs queued tasks itself while it waits and returns once the pool
// has nothing in flight, so the pool threads touch the executor's tasks only while their owner waits.
// SerialComponentExecutor has the same interface and runs the tasks in insertion order on the calling
// thread.
//
// Threads: addTaskToProcess and waitForTasksToComplete on the thread that runs the pass (the audio
// thread); the tasks themselves and afterTaskCompleted on the pool's workers and on the waiting thread.
// Nothing here allocates or locks: the tables are fixed arrays and the pool's task objects come from a
// preallocated block pool.
#pragma once

#include "base/core/ThreadPool.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace engine {
class Context;
} // namespace engine

namespace mvr::core {

class ComponentNode;

class ComponentExecutor {
public:
    // One child's work for one chunk.
    class ComponentTask {
    public:
        ComponentTask() = default;
        ComponentTask(ComponentTask const&) = delete;
        ComponentTask& operator=(ComponentTask const&) = delete;

        // The node, the context and the node's prerequisites (remaining = count).
        void set(ComponentNode* node, engine::Context const* context);
        // Runs the node's chosen process function with the task's context.
        void process() const;
        ComponentNode* getNode() const { return mNode; }
        engine::Context const* getContext() const { return mContext; }
        bool hasNoDependencies() const { return mCount == 0; }
        int32_t getPrerequisiteCount() const { return mCount; }
        int32_t getRemaining() const { return mRemaining.load(std::memory_order_acquire); }
        // Asks the node again for its prerequisites; resets the remaining count and the count.
        void preparePrerequisites();
        // One decrement for every place the completed node holds among the prerequisites; true when this
        // brought the remaining count to 0. Any thread.
        bool onComponentCompletion(ComponentNode const* completed);

    private:
        friend class ParallelComponentExecutor;

        ComponentNode* mNode = nullptr;
        engine::Context const* mContext = nullptr;
        std::atomic<int32_t> mRemaining{0};
        int32_t mCount = 0;
        // The node's own array; not owned.
        ComponentNode** mPrerequisites = nullptr;
    };

    // False when the executor has no room left for the task, which was then not added.
    virtual bool addTaskToProcess(ComponentNode* node, engine::Context const& context) = 0;
    virtual void waitForTasksToComplete() = 0;

protected:
    ~ComponentExecutor() = default;
};

static_assert(std::is_trivially_destructible_v<ComponentExecutor::ComponentTask>,
              "tasks are dropped without destruction");

class ParallelComponentExecutor final : public ComponentExecutor {
public:
    static constexpr int MAX_TASKS = 1024;

    // The current engine's "audio" pool, looked up at each wait.
    ParallelComponentExecutor() = default;
    // A pool of the caller's instead (benchmarks, tests).
    explicit ParallelComponentExecutor(base::core::ThreadPool* pool) : mPool(pool) {}
    ParallelComponentExecutor(ParallelComponentExecutor const&) = delete;
    ParallelComponentExecutor& operator=(ParallelComponentExecutor const&) = delete;

    void reset() { mTaskCount = 0; }

    // Refuses the task (false) once MAX_TASKS tasks were added since the last wait.
    bool addTaskToProcess(ComponentNode* node, engine::Context const& context) override;
    // Runs every added task and returns when all have run. A task waits only for the prerequisites that
    // take part in this pass (added as tasks, or announced with addLaterMember); one that is not in the
    // pass (disabled, asleep) does not hold it back. Without an engine pool, or when called on a worker
    // of a pool or from inside a task of another pass (whose wait would then wait for its own task), the
    // pass runs on the calling thread in an order that respects the prerequisites.
    void waitForTasksToComplete() override;

    // Before the wait: a node of this pass that found no room in the tables and will be run with
    // processAfterPass. Tasks that list it keep waiting for it. Membership beyond the size of the
    // membership table is not recorded (those dependants then run without waiting).
    void addLaterMember(ComponentNode const* node);
    // After a wait: runs a node that found no room in the tables on the calling thread, then every task
    // of the pass that was still waiting only for it (and so on down its dependants), also here.
    void processAfterPass(ComponentNode* node, engine::Context const& context);

    // Pool threads and the waiting thread: releases the dependants of a completed task. This thread goes
    // on with the first one it made ready; the others are handed to the pool.
    void afterTaskCompleted(ComponentTask* task);

    int getTaskCount() const { return mTaskCount; }
    int getWaitingCount() const { return mWaitingCount; }

private:
    base::core::ThreadPool* currentPool() const;
    void handToPool(base::core::ThreadPool& pool, ComponentTask* task);
    // The serial forms: one decrement per occurrence of the node among the waiting tasks' prerequisites,
    // marking those that reach 0; then the marked ones run, in order, until none is left.
    void releaseInSeries(ComponentNode const* completed);
    void runReleasedInSeries();
    void runPassInSeries();
    // Counts, for every waiting task, only the prerequisites that belong to the pass; tasks left with
    // none leave the waiting list and run like tasks without prerequisites. Then lists each member's
    // dependants, so that a completion touches only the tasks that wait for it.
    // A small pass (at most SMALL_PASS_TASKS tasks whose waiting tasks list at most SMALL_PASS_ENTRIES
    // prerequisites together, no later members) finds its members by a scan of the task list and its
    // completions scan the waiting list, which costs less than building the tables (a track group's usual
    // pass: its tracks and the master).
    void settlePrerequisitesOutsideThePass();
    bool isSmallPass() const;
    // Keeps in the waiting list the tasks with a prerequisite for which isMember holds, each counting those.
    template <typename IsMember>
    void keepPrerequisitesInThePass(IsMember isMember);
    void listDependents();
    // expected: how many members the pass will hold, which sizes the table when this insert clears it.
    bool insertMember(ComponentNode const* node, int32_t expected);
    // The member's number in the pass, or -1 for a node outside it.
    int32_t memberIndex(ComponentNode const* node) const;
    // Calls f(task) once for every place the completed node holds among a waiting task's prerequisites.
    template <typename F>
    void forEachDependent(ComponentNode const* completed, F f);

    // Tasks below mTaskCount only: those were constructed by addTaskToProcess.
    ComponentTask& task(int32_t index) {
        return *std::launder(reinterpret_cast<ComponentTask*>(mTaskStorage + sizeof(ComponentTask) * size_t(index)));
    }

    // A fresh executor on every chunk: the tables are left unwritten until tasks are added, so that
    // building one costs nothing on the audio thread.
    alignas(ComponentTask) unsigned char mTaskStorage[sizeof(ComponentTask) * MAX_TASKS];
    int32_t mTaskCount = 0;
    ComponentTask* mWaitingTasks[MAX_TASKS];
    int32_t mWaitingCount = 0;
    // Open-addressing set of the pass's nodes, filled at the wait only when some task has
    // prerequisites. Later members are recorded at once, so the table is cleared when the first of
    // them (or the wait) needs it.
    static constexpr int SMALL_PASS_TASKS = 32;
    static constexpr int SMALL_PASS_ENTRIES = 64;
    static constexpr int MEMBER_SLOTS = 4 * MAX_TASKS;
    static constexpr int MAX_MEMBERS = 3 * MAX_TASKS;
    ComponentNode const* mMembers[MEMBER_SLOTS];
    int32_t mMemberNumbers[MEMBER_SLOTS];
    int32_t mMemberCount = 0;
    // The slots in use this pass: a power of two up to MEMBER_SLOTS.
    int32_t mMemberSlots = MEMBER_SLOTS;
    bool mMembersCleared = false;
    // The waiting tasks of member m (once per occurrence of m among their prerequisites, in waiting-list
    // order) are mDependents[mDependentStart[m]] up to mDependentStart[m + 1]. A pass with more such
    // occurrences than the table holds scans the waiting list at each completion instead.
    static constexpr int MAX_DEPENDENTS = 4 * MAX_TASKS;
    int32_t mDependentStart[MAX_MEMBERS + 1];
    ComponentTask* mDependents[MAX_DEPENDENTS];
    bool mDependentsListed = false;
    base::core::ThreadPool* mPool = nullptr;
    // A pool is found only for the duration of a wait.
    base::core::ThreadPool* mActivePool = nullptr;
};

class SerialComponentExecutor final : public ComponentExecutor {
public:
    static constexpr int MAX_TASKS = 1024;

    SerialComponentExecutor() = default;
    SerialComponentExecutor(SerialComponentExecutor const&) = delete;
    SerialComponentExecutor& operator=(SerialComponentExecutor const&) = delete;

    // Never refuses: with the list full, the tasks queued so far run first, which keeps the order.
    bool addTaskToProcess(ComponentNode* node, engine::Context const& context) override;
    // Runs every task in insertion order on the calling thread, then forgets them.
    void waitForTasksToComplete() override;

    int getTaskCount() const { return mTaskCount; }

private:
    ComponentTask mTasks[MAX_TASKS];
    int32_t mTaskCount = 0;
};

// The unit handed to the pool: the task and its executor, in a 32-byte block of the process-wide task
// pool (65,536 blocks taken at program start). Deleting it returns the block.
class ApplyComponentTask final : public base::core::ThreadPool::Task {
public:
    ApplyComponentTask(ComponentExecutor::ComponentTask* task, ParallelComponentExecutor* executor)
        : mTask(task), mExecutor(executor) {}
    ~ApplyComponentTask() override {}

    // Pool thread: processes the task, then releases its dependants.
    bool run() override;

    static void* operator new(size_t size);
    static void operator delete(void* block) noexcept;

    static constexpr size_t BLOCK_SIZE = 32;
    static constexpr size_t BLOCK_COUNT = 65536;
    // Blocks taken now (for tests and diagnostics; a snapshot).
    static size_t blocksInUse();

private:
    ComponentExecutor::ComponentTask* mTask;
    ParallelComponentExecutor* mExecutor;
};

} // namespace mvr::core
