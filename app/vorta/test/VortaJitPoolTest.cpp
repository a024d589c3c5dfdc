// The JIT pool: its workers, the sharing of one compilation by equal IR texts, the cache of results and
// failures, and the end of the pool. A pool of 0 workers lets the test play the worker, so the moments
// between a task's steps can be looked at.
#include "app/vorta/test/JitTestSupport.h"
#include "base/test/HangBound.h"

#include <gtest/gtest.h>

#include <llvm/Support/ErrorHandling.h>

#include <algorithm>
#include <atomic>
#include <dirent.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_THREAD__)
// libLLVM is not instrumented: ThreadSanitizer sees the allocations and pthread calls of its lazily made
// statics (the MCJIT's debugger-registration lock, made by the first worker that links code) but not the
// atomics that order them, and reports races between workers inside LLVM. Races in our own code have no
// LLVM frames and are still reported.
extern "C" char const* __tsan_default_suppressions() {
    return "race:libLLVM-14.so.1\n";
}
#endif

namespace {

using base::core::SmartPtr;
using base::core::String;
using vorta::ComponentInterface;
using vorta::JitPool;
using vorta::JitTask;
using namespace vorta_test_support;

// The names of this process's threads that begin with "JIT-".
std::multiset<std::string> jitThreadNames() {
    std::multiset<std::string> names;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return names;
    while (dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.')
            continue;
        std::string name = readFile(std::string("/proc/self/task/") + task->d_name + "/comm");
        if (!name.empty() && name.back() == '\n')
            name.pop_back();
        if (name.rfind("JIT-", 0) == 0)
            names.insert(name);
    }
    closedir(tasks);
    return names;
}

TEST(JitPoolTest, WorkersAreNamedThreadsUpToFour) {
    prepare();
    struct Case {
        int hardwareThreads;
        std::multiset<std::string> names;
    };
    Case const cases[] = {
        {1, {"JIT-1"}},
        {2, {"JIT-1", "JIT-2"}},
        {8, {"JIT-1", "JIT-2", "JIT-3", "JIT-4"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.hardwareThreads);
        testing::internal::CaptureStdout();
        {
            JitPool pool(c.hardwareThreads);
            EXPECT_EQ(pool.getWorkerCount(), c.names.size());
            // A thread names itself once it runs.
            std::multiset<std::string> names = jitThreadNames();
            for (auto const deadline = testsupport::hangDeadline();
                 names != c.names && std::chrono::steady_clock::now() < deadline;) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                names = jitThreadNames();
            }
            EXPECT_EQ(names, c.names);
        }
        std::string const out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.rfind("LLVM CPU: ", 0), 0u);
        EXPECT_EQ(out.find("LLVM CPU: ", 1), std::string::npos);
        EXPECT_TRUE(jitThreadNames().empty());
    }
}

TEST(JitPoolTest, EqualIrAskedForBeforeItsCompileEndsSharesOneTask) {
    prepare();
    JitPool pool(0);
    vorta::Jit jit(1);
    auto entry = componentEntry("asked first");
    auto sameIr = componentEntry("asked second"); // another entry, the same IR text

    JitPool::SearchResult const first = pool.get(*entry);
    JitPool::SearchResult const second = pool.get(*sameIr);
    ASSERT_NE(first.task, nullptr);
    EXPECT_EQ(first.interface, nullptr);
    EXPECT_EQ(second.task, first.task);
    EXPECT_EQ(second.interface, nullptr);
    EXPECT_EQ(first.task->getState(), JitTask::QUEUED);

    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i)
        waiters.emplace_back([&, task = first.task] {
            task->wait();
            if (task->getState() == JitTask::COMPILED)
                ++woken;
        });

    SmartPtr<JitTask> task = pool.getTask();
    ASSERT_EQ(task, first.task);
    EXPECT_EQ(pool.get(*sameIr).task, task); // found among the tasks in progress
    testing::internal::CaptureStdout();
    jit.compile(*task);
    std::string const out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("Vorta JIT took: "), 0u);
    EXPECT_EQ(out.find("Vorta JIT took: ", 1), std::string::npos); // one compile
    EXPECT_EQ(out.substr(out.size() - 14), "[asked first]\n");

    // Compiled, not yet recorded: both the interface and the task.
    JitPool::SearchResult const beforeRecording = pool.get(*sameIr);
    EXPECT_EQ(beforeRecording.task, task);
    EXPECT_EQ(beforeRecording.interface.get(), task->getInterface());

    pool.compiled(*task);
    task->notifyWaiters();
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(woken.load(), 2);

    // From the cache: the same interface for every caller, and no task.
    for (auto const* asking : {entry.get(), sameIr.get()}) {
        JitPool::SearchResult const later = pool.get(*asking);
        EXPECT_EQ(later.task, nullptr);
        EXPECT_EQ(later.interface.get(), task->getInterface());
    }
}

TEST(JitPoolTest, AFailedIrIsAnsweredWithNeitherAndNotQueuedAgain) {
    prepare();
    JitPool pool(0);
    vorta::Jit jit(1);
    auto broken = componentEntry();
    broken->setLlvmIr(String("not IR either"));

    JitPool::SearchResult const first = pool.get(*broken);
    ASSERT_NE(first.task, nullptr);
    SmartPtr<JitTask> task = pool.getTask();
    ASSERT_EQ(task, first.task);
    testing::internal::CaptureStderr();
    jit.compile(*task);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(task->getState(), JitTask::FAILED);
    // Failed, not yet recorded: the task alone.
    JitPool::SearchResult const beforeRecording = pool.get(*broken);
    EXPECT_EQ(beforeRecording.task, task);
    EXPECT_EQ(beforeRecording.interface, nullptr);
    pool.compiled(*task);
    task->notifyWaiters();
    task->wait();

    JitPool::SearchResult const later = pool.get(*broken);
    EXPECT_EQ(later.interface, nullptr);
    EXPECT_EQ(later.task, nullptr);
    // Nothing was queued for it: the next task handed out is the next request.
    auto other = dspEntry("next request");
    JitPool::SearchResult const next = pool.get(*other);
    ASSERT_NE(next.task, nullptr);
    EXPECT_EQ(pool.getTask(), next.task);
}

TEST(JitPoolTest, WaitOnAFinishedTaskReturnsAtOnce) {
    prepare();
    auto entry = componentEntry();
    for (int32_t state : {JitTask::COMPILED, JitTask::FAILED}) {
        SmartPtr<JitTask> task(new JitTask(entry.get()));
        task->setState(state);
        task->wait();
        task->wait();
        EXPECT_EQ(task->getState(), state);
    }
}

TEST(JitPoolTest, WorkersCompileAndLaterRequestsComeFromTheCache) {
    prepare();
    testing::internal::CaptureStdout();
    JitPool pool(2);
    auto entry = dspEntry("cached");
    JitPool::SearchResult const first = pool.get(*entry);
    ASSERT_NE(first.task, nullptr);
    first.task->wait();
    ASSERT_EQ(first.task->getState(), JitTask::COMPILED) << first.task->getErrorText();
    testing::internal::GetCapturedStdout();

    // The result is recorded before the waiters are woken.
    JitPool::SearchResult const later = pool.get(*dspEntry("cached"));
    EXPECT_EQ(later.task, nullptr);
    EXPECT_EQ(later.interface.get(), first.task->getInterface());
    EXPECT_NE(later.interface->getDescriptor()->process, nullptr);
    EXPECT_EQ(later.interface->getState(), nullptr);
}

TEST(JitPoolTest, TasksQueuedAtReleaseAreCompiledBeforeTheWorkersEnd) {
    prepare();
    std::vector<SmartPtr<JitTask>> tasks;
    testing::internal::CaptureStdout();
    {
        JitPool pool(1);
        for (char const* variant : {"queued 1", "queued 2", "queued 3"}) {
            JitPool::SearchResult const result = pool.get(*dspEntry(variant));
            ASSERT_NE(result.task, nullptr);
            tasks.push_back(result.task);
        }
    }
    std::string const out = testing::internal::GetCapturedStdout();
    for (SmartPtr<JitTask> const& task : tasks)
        EXPECT_EQ(task->getState(), JitTask::COMPILED) << task->getErrorText();
    // First in, first out.
    size_t const one = out.find("[queued 1]"), two = out.find("[queued 2]"), three = out.find("[queued 3]");
    EXPECT_LT(one, two);
    EXPECT_LT(two, three);
    EXPECT_NE(three, std::string::npos);
}

TEST(JitPoolTest, TheInstanceIsMadeOnceUntilReleased) {
    prepare();
    testing::internal::CaptureStdout();
    JitPool* pool = JitPool::getInstance();
    EXPECT_EQ(JitPool::getInstance(), pool);
    EXPECT_EQ(pool->getWorkerCount(),
              size_t(std::min(base::core::Thread::getNumHardwareThreads(), JitPool::MAX_WORKERS)));
    JitPool::releaseInstance();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(jitThreadNames().empty());
}

TEST(JitPoolDeathTest, RecordingATaskThatDidNotFinishIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    prepare();
    EXPECT_DEATH(
        {
            JitPool pool(0);
            auto entry = componentEntry();
            pool.get(*entry);
            SmartPtr<JitTask> task = pool.getTask();
            pool.compiled(*task); // still queued: state 0
        },
        "Fatal state: Unreachable\n\nFile: app/vorta/src/main/cpp/JitPool\nLine: 113\n");
}

TEST(JitPoolDeathTest, LlvmFatalErrorsEndTheProcessThroughTheHandlerThePoolInstalls) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    prepare();
    EXPECT_DEATH(
        {
            JitPool pool(0);
            llvm::report_fatal_error("LLVM gave up", false);
        },
        "Fatal state: LLVM gave up\n\nFile: app/vorta/src/main/cpp/Jit\nLine: 347\n");
}

TEST(JitPoolStressTest, EightThreadsAskingForTenIrTextsCompileEachOnce) {
    prepare();
    constexpr int IR_COUNT = 10;
    constexpr int THREADS = 8;
    std::vector<SmartPtr<vorta_cache::VortaCompilerCacheEntry>> entries;
    for (int i = 0; i < IR_COUNT; ++i)
        entries.push_back(dspEntry("stress " + std::to_string(i)));
    std::vector<std::vector<ComponentInterface*>> seen(THREADS, std::vector<ComponentInterface*>(IR_COUNT));

    testing::internal::CaptureStdout();
    {
        JitPool pool(4);
        std::vector<std::thread> threads;
        for (int t = 0; t < THREADS; ++t)
            threads.emplace_back([&, t] {
                for (int k = 0; k < IR_COUNT; ++k) {
                    int const i = (k * (t % 2 ? 3 : 7) + t) % IR_COUNT; // each thread its own order
                    JitPool::SearchResult result = pool.get(*entries[size_t(i)]);
                    if (result.task) {
                        result.task->wait();
                        if (result.task->getState() == JitTask::COMPILED)
                            result.interface = result.task->getInterface();
                    }
                    seen[size_t(t)][size_t(i)] = result.interface.get();
                    if (result.interface) // the clone runs where the atom's node would run it
                        result.interface->clone();
                }
            });
        for (std::thread& thread : threads)
            thread.join();
    }
    std::string const out = testing::internal::GetCapturedStdout();
    for (int i = 0; i < IR_COUNT; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(seen[0][size_t(i)], nullptr);
        for (int t = 1; t < THREADS; ++t)
            EXPECT_EQ(seen[size_t(t)][size_t(i)], seen[0][size_t(i)]);
        std::string const name = "[stress " + std::to_string(i) + "]\n";
        size_t const at = out.find(name);
        EXPECT_NE(at, std::string::npos);
        EXPECT_EQ(out.find(name, at + 1), std::string::npos);
    }
}

} // namespace
