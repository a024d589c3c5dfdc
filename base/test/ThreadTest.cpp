/*
 * Starts real threads and checks what the kernel and the Thread object report about them, then
 * checks the SSE control state set by FpuState. Where a test needs a thread's own view of itself,
 * runAndObserve starts one, lets its body fill an Observed, joins it and hands the result back.
 * The scheduling table is tested twice: as a plain function of level and limits, and through
 * started threads after the process's resource limits have been changed. Limits, assertion
 * settings and captured streams are process-wide, so each capture or switch has to be ended before
 * the next test relies on it.
 */
#include "base/core/Assert.h"
#include "base/core/Semaphore.h"
#include "base/core/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cfenv>
#include <fstream>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

using namespace base::core;

namespace {

// The kernel's thread id, not the pthread handle: /proc/self/task and getpriority both take this
// one.
pid_t currentTid() {
    return static_cast<pid_t>(syscall(SYS_gettid));
}

// Reads the name the kernel holds, which may be shorter than the one given to Thread. getline
// drops the newline that ends the comm file; if the file cannot be opened the result is empty.
std::string kernelThreadName(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

// What a thread saw of itself once its body ran.
struct Observed {
    std::string kernelName;
    int niceness = 0;
    // -1 is no scheduling policy, so a body that never ran cannot pass a policy check by accident.
    int policy = -1;
    int realtimePriority = -1;
    bool activeInside = false;
    bool idMatches = false;
};

Observed runAndObserve(char const* name, Thread::ThreadPriority priority) {
    Observed observed;
    // The lambda needs the Thread pointer before the object exists. It captures this variable by
    // reference, and the assignment ahead of start() fills it in before the body can read it.
    Thread* raw = nullptr;
    SmartPtr<Thread> thread = new LambdaThread(
        [&] {
            pid_t tid = currentTid();
            observed.kernelName = kernelThreadName(tid);
            errno = 0;
            // On Linux niceness belongs to the thread, so PRIO_PROCESS with a thread id gives this
            // thread's value and not that of the whole process.
            observed.niceness = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
            sched_param parameters{};
            pthread_getschedparam(pthread_self(), &observed.policy, &parameters);
            observed.realtimePriority = parameters.sched_priority;
            observed.activeInside = raw->isThisThreadActive();
            observed.idMatches = raw->getThreadId() == Thread::getCurrentThreadId();
        },
        name, priority);
    raw = thread.get();
    thread->start();
    // The body writes to locals of this function, so it must have ended before they are read or go
    // out of scope.
    thread->join();
    return observed;
}

// Sets soft (and, where allowed, hard) RLIMIT_NICE and RLIMIT_RTPRIO for the test and puts the old ones back.
class ThreadPriorityTest : public ::testing::Test {
protected:
    void SetUp() override {
        getrlimit(RLIMIT_NICE, &mOldNice);
        getrlimit(RLIMIT_RTPRIO, &mOldRealtime);
    }
    void TearDown() override {
        setrlimit(RLIMIT_NICE, &mOldNice);
        setrlimit(RLIMIT_RTPRIO, &mOldRealtime);
    }
    // Tries the soft and hard limits together, which raises the hard one if the process has the
    // privilege. If that is refused, the hard limit stays and only the soft one moves, which works
    // only up to the hard limit. With a hard limit of 20 and no privilege, a value of 40 fails the
    // first call, and 20 < 40 then returns false.
    static bool setLimit(int resource, rlim_t value) {
        rlimit limit{value, value};
        if (setrlimit(resource, &limit) == 0)
            return true;
        rlimit current{};
        getrlimit(resource, &current);
        if (current.rlim_max != RLIM_INFINITY && current.rlim_max < value)
            return false;
        limit.rlim_max = current.rlim_max;
        return setrlimit(resource, &limit) == 0;
    }

private:
    rlimit mOldNice{};
    rlimit mOldRealtime{};
};

} // namespace

TEST(Thread, KernelKeepsTheFirst15BytesOfTheName) {
    // The kernel's field has 16 bytes including the final NUL. The last name has 15 characters but
    // 17 bytes, since both umlauts take two, so it loses "e!". Its expected literal is split after
    // \x9C because the following b is a hex digit and would be read as part of the escape.
    struct Case {
        char const* name;
        char const* kernel;
    } const cases[] = {
        {"audio-1", "audio-1"},
        {"Exactly15Chars!", "Exactly15Chars!"},
        {"A name longer than fifteen bytes", "A name longer t"},
        {"Überlänge-Name!", "\xC3\x9C" "berl\xC3\xA4nge-Nam"}, // bytes, not characters
    };
    for (Case const& c : cases) {
        Observed observed = runAndObserve(c.name, 4);
        EXPECT_EQ(observed.kernelName, c.kernel) << c.name;
    }
    // Only the kernel's copy is cut; the object keeps the full name.
    LambdaThread keeper([] {}, "A name longer than fifteen bytes", 4);
    EXPECT_EQ(keeper.getName(), "A name longer than fifteen bytes");
}

TEST(Thread, ConstructorsGiveNameAndPriority) {
    struct Body : Thread {
        using Thread::Thread;
        // Empty because these objects are never started: only what the constructors stored is
        // checked.
        void run() override {}
    };
    Body unnamed;
    EXPECT_EQ(unnamed.getName(), "Unnamed thread");
    EXPECT_EQ(unnamed.getPriority(), 4);
    Body named("worker");
    EXPECT_EQ(named.getName(), "worker");
    EXPECT_EQ(named.getPriority(), 4);
    Body both(String("x"), 6);
    EXPECT_EQ(both.getPriority(), 6);
}

TEST(Thread, IdentityInsideAndOutside) {
    Observed observed = runAndObserve("identity", 4);
    EXPECT_TRUE(observed.activeInside);
    EXPECT_TRUE(observed.idMatches);

    LambdaThread thread([] {}, "identity", 4);
    // Until start() the id is the default ThreadId, which is also what a joined thread goes back
    // to in the join test.
    EXPECT_EQ(thread.getThreadId(), ThreadId());
    EXPECT_FALSE(thread.isThisThreadActive());
}

TEST(Thread, JoinIsHarmlessBeforeStartAndTwice) {
    std::atomic<int> runs{0};
    SmartPtr<Thread> thread = new LambdaThread([&] { runs++; }, "join", 4);
    thread->join();
    // The assignment drops the first thread, whose body never ran; that is why the final count is
    // 1 and not 2.
    thread = new LambdaThread([&] { runs++; }, "join", 4);
    thread->start();
    thread->join();
    EXPECT_EQ(thread->getThreadId(), ThreadId());
    thread->join();
    EXPECT_EQ(runs.load(), 1);
}

TEST(Thread, GenericThreadCallsTheFunctionWithItsArgument) {
    int value = 0;
    SmartPtr<Thread> thread = new GenericThread([](void* argument) { *static_cast<int*>(argument) = 42; }, &value,
                                                "generic", 4);
    thread->start();
    thread->join();
    EXPECT_EQ(value, 42);
}

TEST(Thread, DroppingTheLastReferenceWaitsForTheBody) {
    std::atomic<bool> go{false}, done{false};
    SmartPtr<Thread> thread = new LambdaThread(
        [&] {
            while (!go.load())
                std::this_thread::yield();
            // Long enough that a release which did not join would be seen.
            Thread::sleepFor(0.05);
            done.store(true);
        },
        "drop", 4);
    thread->start();
    // The body cannot leave its loop before this store, so its sleep has not run out long before
    // the reference is dropped.
    go.store(true);
    thread = nullptr;
    // True only if the release waited for the body. Without that wait the body could also write to
    // go and done after they had left scope.
    EXPECT_TRUE(done.load());
}

TEST(Thread, ThreadMayDropTheLastReferenceToItself) {
    struct Shared {
        SmartPtr<Thread> self;
        // Stands in for join(), as no Thread object is left to join. The body reaches both members
        // through the argument, which lives on the test's stack and outlives the thread object.
        Semaphore finished{0};
    } shared;
    shared.self = new GenericThread(
        [](void* argument) {
            auto* s = static_cast<Shared*>(argument);
            s->self = nullptr; // deletes the object on its own thread: no self-join
            // Signalled after the reset, so once wait() returns, self is already null and can be
            // read without a race.
            s->finished.release(1);
        },
        &shared, "self-drop", 4);
    shared.self->start();
    shared.finished.wait();
    EXPECT_TRUE(shared.self.isNull());
}

TEST(Thread, NumHardwareThreadsIsTheOnlineProcessorCount) {
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf gives -1 on failure, and the expected count is then 1.
    EXPECT_EQ(Thread::getNumHardwareThreads(), online < 1 ? 1 : online);
}

TEST(Thread, ProcessingPeriodIsSamplesOverRate) {
    setRealtimeThreadProcessingPeriod(256, 48000);
    EXPECT_DOUBLE_EQ(THREAD_PROCESSING_PERIOD_IN_SECONDS, 256.0 / 48000.0);
    // The period is a global, so the 256-sample value must not stay behind for later tests.
    setRealtimeThreadProcessingPeriod(0, 48000);
}

// The choice of policy, real-time priority and niceness for each level under given limits.
TEST(ThreadScheduling, LevelsFollowTheLimits) {
    // The expected niceness runs evenly from 20 - niceLimit at level 1 to 19 at level 7, rounded
    // up. For limit 30 the lowest is -10 and the step 29/6: level 3 gives -0.33, so 0, and level 5
    // gives 9.33, so 10. Level 0 shares level 1's value, and unlimited counts as 40.
    struct Case {
        int64_t niceLimit, realtimeLimit; // -1: unlimited
        // False for limits 0 and 1, where 20 - limit is 19 or more and leaves no range to spread
        // the levels over.
        bool setsNiceness;
        // The smaller of 20 and the limit, minus the level: limit 10 gives 10 and 9, limit 0 gives
        // 0 and -1.
        int realtime[2];  // levels 0 and 1
        int niceness[8];  // levels 0 to 7
    } const cases[] = {
        {40, 95, true, {20, 19}, {-20, -20, -13, -7, 0, 6, 13, 19}},
        {-1, -1, true, {20, 19}, {-20, -20, -13, -7, 0, 6, 13, 19}},
        {30, 10, true, {10, 9}, {-10, -10, -5, 0, 5, 10, 15, 19}},
        {2, 0, true, {0, -1}, {18, 18, 19, 19, 19, 19, 19, 19}},
        {1, 20, false, {20, 19}, {19, 19, 19, 19, 19, 19, 19, 19}},
        {0, 1, false, {1, 0}, {20, 20, 20, 20, 20, 20, 20, 20}},
    };
    for (Case const& c : cases) {
        for (int level = 0; level <= 7; ++level) {
            Thread::Scheduling s = Thread::getScheduling(level, c.niceLimit, c.realtimeLimit);
            std::string where = "limits " + std::to_string(c.niceLimit) + "/" + std::to_string(c.realtimeLimit) +
                                " level " + std::to_string(level);
            EXPECT_EQ(s.setsNiceness, c.setsNiceness) << where;
            EXPECT_EQ(s.niceness, c.niceness[level]) << where;
            // The policy depends on the level alone. Levels 0 and 1 ask for SCHED_FIFO even where
            // the limit yields an invalid priority; the refusal comes only when a thread applies
            // it.
            EXPECT_EQ(s.policy, level <= 1 ? SCHED_FIFO : level == 7 ? SCHED_IDLE : SCHED_OTHER) << where;
            EXPECT_EQ(s.realtimePriority, level <= 1 ? c.realtime[level] : 0) << where;
        }
    }
}

TEST(ThreadScheduling, UnsupportedLevelIsAFailedAssertionThenNormalScheduling) {
    // Turns a failed assertion into an exception, so the call can be left and its message
    // inspected.
    pushAssertionFailedHandler(THROW_EXCEPTION);
    std::string report;
    ::testing::internal::CaptureStderr();
    try {
        Thread::getScheduling(8, 40, 95);
        ADD_FAILURE() << "no assertion";
    } catch (AssertionFailedException const& e) {
        report = e.getMessage().getStdString();
    }
    std::string err = ::testing::internal::GetCapturedStderr();
    popAssertionInteractionMode();
    EXPECT_NE(report.find("false"), std::string::npos) << report;
    EXPECT_NE(report.find("Unsupported operation: Unsupported thread priority"), std::string::npos) << report;
    EXPECT_NE(err.find("Unsupported operation: Unsupported thread priority"), std::string::npos) << err;

    // When the assertion returns, the last row applies.
    bool enabled = ARE_ASSERTIONS_ENABLED;
    // With assertions off the call returns a value. The old setting goes back before the checks,
    // so they run under the normal one.
    ARE_ASSERTIONS_ENABLED = false;
    Thread::Scheduling s = Thread::getScheduling(-1, 40, 95);
    ARE_ASSERTIONS_ENABLED = enabled;
    EXPECT_EQ(s.policy, SCHED_OTHER);
    EXPECT_EQ(s.realtimePriority, 0);
    EXPECT_EQ(s.niceness, 0);
    EXPECT_TRUE(s.setsNiceness);
}

// The same table read back from the kernel, for each limit this process may set (raising a hard limit
// needs privileges; cases that cannot be set up are skipped).
TEST_F(ThreadPriorityTest, KernelNicenessFollowsTheLimitTable) {
    // The descending order matters: setting a limit also pulls the hard limit down to it, and a
    // process without privileges could not go up again for a later row.
    struct Case {
        rlim_t limit;
        int niceness[6]; // levels 2 to 7
    } const cases[] = {
        {40, {-13, -7, 0, 6, 13, 19}},
        {30, {-5, 0, 5, 10, 15, 19}},
        {2, {19, 19, 19, 19, 19, 19}},
    };
    int tried = 0;
    for (Case const& c : cases) {
        if (!setLimit(RLIMIT_NICE, c.limit))
            continue;
        ++tried;
        for (int level = 2; level <= 7; ++level) {
            ::testing::internal::CaptureStderr();
            Observed observed = runAndObserve("nice", level);
            // Empty output shows that the kernel accepted the niceness without a complaint.
            EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "limit " << c.limit << " level " << level;
            EXPECT_EQ(observed.niceness, c.niceness[level - 2]) << "limit " << c.limit << " level " << level;
            EXPECT_EQ(observed.policy, level == 7 ? SCHED_IDLE : SCHED_OTHER) << "level " << level;
        }
    }
    if (tried == 0)
        GTEST_SKIP() << "RLIMIT_NICE cannot be raised here";
}

// With RLIMIT_NICE 0 or 1 there is no range, so niceness is never set: the thread keeps its creator's.
// Level 7 still becomes SCHED_IDLE.
TEST_F(ThreadPriorityTest, NoNicenessRangeLeavesTheInheritedNiceness) {
    // Taken from the test's own thread, because on Linux a new thread starts with the niceness of
    // its creator.
    int inherited = getpriority(PRIO_PROCESS, static_cast<id_t>(currentTid()));
    int tried = 0;
    for (rlim_t limit : {rlim_t{0}, rlim_t{1}}) {
        if (!setLimit(RLIMIT_NICE, limit))
            continue;
        ++tried;
        for (int level = 2; level <= 7; ++level) {
            ::testing::internal::CaptureStderr();
            Observed observed = runAndObserve("nice", level);
            EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
            EXPECT_EQ(observed.niceness, inherited) << "limit " << limit << " level " << level;
            EXPECT_EQ(observed.policy, level == 7 ? SCHED_IDLE : SCHED_OTHER);
        }
    }
    EXPECT_GT(tried, 0); // lowering a soft limit to 0 is always allowed
}

// Real-time levels: the ceiling comes from RLIMIT_RTPRIO (at most 20). A FIFO priority of 0 or -1 is
// never valid, so with the limit 0 both levels are refused: the error line, and SCHED_OTHER stays.
TEST_F(ThreadPriorityTest, RefusedRealtimeLevelPrintsTheErrorLineAndKeepsNormalScheduling) {
    ASSERT_TRUE(setLimit(RLIMIT_RTPRIO, 0));
    for (int level : {0, 1}) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        Observed observed = runAndObserve("rt", level);
        std::string err = ::testing::internal::GetCapturedStderr();
        std::string out = ::testing::internal::GetCapturedStdout();
        // With the limit 0 the requested priority is 0 - level, so the line ends in 0 for level 0
        // and in -1 for level 1.
        std::string expected = "Error setting realtime priority for thread to " + std::to_string(-level) + "\n";
        EXPECT_NE(err.find(expected), std::string::npos) << err;
        EXPECT_EQ(out, "");
        EXPECT_EQ(observed.policy, SCHED_OTHER);
    }
}

// With RLIMIT_RTPRIO 95 the levels ask for 20 and 19; the system may grant or refuse them, and either
// outcome is reported on its stream.
TEST_F(ThreadPriorityTest, RealtimeLevelsReportSuccessOrRefusal) {
    if (!setLimit(RLIMIT_RTPRIO, 95))
        GTEST_SKIP() << "RLIMIT_RTPRIO cannot be raised to 95";
    for (int level : {0, 1}) {
        int wanted = 20 - level;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        Observed observed = runAndObserve("rt", level);
        std::string err = ::testing::internal::GetCapturedStderr();
        std::string out = ::testing::internal::GetCapturedStdout();
        // The policy the thread really got decides which message is due: success goes to stdout,
        // refusal to stderr.
        if (observed.policy == SCHED_FIFO) {
            EXPECT_EQ(out, "Successfully set thread realtime priority to " + std::to_string(wanted) + "\n");
            EXPECT_EQ(observed.realtimePriority, wanted);
        } else {
            EXPECT_EQ(out, "");
            EXPECT_NE(err.find("Error setting realtime priority for thread to " + std::to_string(wanted) + "\n"),
                      std::string::npos)
                << err;
            EXPECT_EQ(observed.policy, SCHED_OTHER);
        }
    }
}

#if defined(__SSE__)
TEST(FpuState, SetMasksExceptionsFlushesDenormalsAndRoundsToNearest) {
    unsigned int original = _mm_getcsr();
    // Starts from the opposite of what set() should produce, so that the later checks cannot pass
    // on settings that were already there.
    _mm_setcsr((original & ~0x6000u & ~0x8040u) | 0x6000u); // round toward zero, no flushing
    // volatile keeps the compiler from folding the products, so each one is computed at run time
    // under the control register of that moment.
    volatile float tiny = 1e-39f; // a denormal
    volatile float one = 1.0f;
    EXPECT_NE(tiny * one, 0.0f);
    unsigned int before = _mm_getcsr(); // with the sticky denormal flag of that product

    FpuState state;
    state.set();
    unsigned int inside = _mm_getcsr();
    // Both flushing bits: 0x8000 turns denormal results into zero, 0x0040 treats denormal operands
    // as zero.
    EXPECT_EQ(inside & 0x8040u, 0x8040u);
    // The six exception mask bits; with all of them set, no SSE floating-point exception traps.
    EXPECT_EQ(inside & 0x1F80u, 0x1F80u);
    EXPECT_EQ(inside & 0x6000u, 0u);
    EXPECT_EQ(tiny * one, 0.0f);
    state.restore();
    // The whole register must come back, sticky flags included, which is why it was read after the
    // first product.
    EXPECT_EQ(_mm_getcsr(), before);

    // Undoes the test's own rounding change, which restore() rightly left in place.
    _mm_setcsr(original);
}
#endif
