/*
 * Runs work on Linux threads: creates, names and joins them, and maps priority levels 0 to 7 to a
 * scheduling policy and niceness within the process's resource limits. start() waits until the new
 * thread has stored its handle; that thread then sets its own name and priority and calls run(),
 * which the subclasses here forward to a function. The atomic state and handle decide the cleanup:
 * destruction from another thread joins, while a thread destroying its own object detaches itself.
 * Separately, FpuState switches the SSE control register and puts it back.
 */
#include "base/core/Thread.h"

#include "base/core/Assert.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"

#include <algorithm>
#include <cerrno>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace base::core {

double THREAD_PROCESSING_PERIOD_IN_SECONDS = 0;

// The casts keep this from being an integer division: 480 samples at 48000 give 0.01, not 0.
void setRealtimeThreadProcessingPeriod(int samples, int sampleRate) {
    THREAD_PROCESSING_PERIOD_IN_SECONDS = static_cast<double>(samples) / static_cast<double>(sampleRate);
}

Thread::Thread() : Thread(String("Unnamed thread"), 4) {}

Thread::Thread(char const* name) : Thread(String(name), 4) {}

Thread::Thread(String const& name, ThreadPriority priority) : mName(name), mPriority(priority) {}

Thread::~Thread() {
    if (mustJoinBeforeDestruction()) {
        join();
    } else if (mState.load(std::memory_order_acquire) == STARTED && isThisThreadActive()) {
        // The thread dropped the last reference to its own object: nobody will join it, so let the
        // system reclaim it when it ends.
        pthread_detach(pthread_self());
    }
}

// A thread cannot join itself, so its own object is excluded here and left to the detach in the
// destructor.
bool Thread::mustJoinBeforeDestruction() const noexcept {
    return mState.load(std::memory_order_acquire) == STARTED && !isThisThreadActive();
}

// Joins while the object is still whole. In ~Thread the members of a derived class, such as
// mFunction, are already destroyed, and run() could still be using them.
bool Thread::beforeDestruction() {
    if (mustJoinBeforeDestruction())
        join();
    return true;
}

namespace {

// Lives on the stack of start(): the new thread records its handle in its Thread object and then says
// so, after which start() touches neither. A thread may drop the last reference to its own object at
// any time after that, even before pthread_create has returned in start().
struct StartHandshake {
    Thread* thread;
    std::atomic<bool> handleStored{false};
};

} // namespace

void Thread::start() {
    // Set before the thread exists: afterwards the object may already be gone, and a thread that
    // destroys its own object must find STARTED in order to detach itself.
    mState.store(STARTED, std::memory_order_release);
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        QUENDA_FATAL_STATE("pthread_attr_init() failed");
    StartHandshake handshake{this};
    pthread_t handle;
    int result = pthread_create(&handle, &attributes, &Thread::thread_run_func, &handshake);
    pthread_attr_destroy(&attributes);
    if (result != 0)
        QUENDA_FATAL_STATE("pthread_create() failed");
    // handshake lives on this stack, so start() must not return before the new thread has finished
    // with it. The acquire load also makes the stored handle visible to a later join().
    while (!handshake.handleStored.load(std::memory_order_acquire))
        sched_yield();
}

void Thread::join() {
    pthread_t handle = mHandle.load(std::memory_order_acquire);
    if (handle != 0) {
        pthread_join(handle, nullptr);
        // With the handle at zero a second join() skips pthread_join, which must not be called
        // twice for one thread.
        mHandle.store(0, std::memory_order_release);
    }
    mState.store(JOINED, std::memory_order_release);
}

void* Thread::thread_run_func(void* argument) {
    auto* handshake = static_cast<StartHandshake*>(argument);
    Thread* thread = handshake->thread;
    thread->mHandle.store(pthread_self(), std::memory_order_release);
    // Last use of handshake: once the flag is set, start() may return and its stack frame be gone.
    handshake->handleStored.store(true, std::memory_order_release);
    // A stack overflow in run reaches the crash handler on this stack.
    ThreadCrashSignalStack const signalStack;
    thread->initializeThread();
    // run() may end with the object deleted, so thread is not touched after it.
    thread->run();
    return nullptr;
}

// Has to run on the new thread, because both calls act on the calling thread.
void Thread::initializeThread() {
    setThreadName(mName.getStdString().c_str());
    setThreadPriority(mPriority);
}

bool Thread::isThisThreadActive() const noexcept {
    return mHandle.load(std::memory_order_acquire) == pthread_self();
}

namespace {

// -1 for an unlimited soft limit.
int64_t softLimit(int resource) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0)
        return 0;
    if (limit.rlim_cur == RLIM_INFINITY)
        return -1;
    return static_cast<int64_t>(limit.rlim_cur);
}

} // namespace

// Makes no system call; the limits are passed in, negative for unlimited. With the full niceness
// range, lowest is -20, highest 19 and span 39, so levels 2 to 6 get -13, -7, 0, 6 and 13.
Thread::Scheduling Thread::getScheduling(ThreadPriority priority, int64_t niceLimit, int64_t realtimeLimit) {
    // RLIMIT_NICE allows niceness down to 20 - limit, and the kernel caps the limit at 40, so an
    // unlimited one allows the whole range.
    if (niceLimit < 0 || niceLimit > 40)
        niceLimit = 40;
    int const lowest = static_cast<int>(20 - niceLimit);
    // A limit of 0 makes lowest 20; highest then rises with it, so span is 0 instead of negative.
    int const highest = std::max(19, lowest);
    int const span = highest - lowest;
    // With a limit of 0 the ceiling is 0, which SCHED_FIFO does not accept; setThreadPriority
    // reports that and the thread keeps its policy.
    int const ceiling = realtimeLimit < 0 ? 20 : static_cast<int>(std::min<int64_t>(realtimeLimit, 20));

    Scheduling scheduling{SCHED_OTHER, 0, 0, lowest <= 18, lowest, highest};
    switch (priority) {
    case 0:
        scheduling.policy = SCHED_FIFO;
        scheduling.realtimePriority = ceiling;
        // SCHED_FIFO ignores niceness, but this value counts when the policy is refused and the
        // thread stays an ordinary one.
        scheduling.niceness = lowest;
        break;
    case 1:
        scheduling.policy = SCHED_FIFO;
        scheduling.realtimePriority = ceiling - 1;
        scheduling.niceness = lowest;
        break;
    case 2:
        scheduling.niceness = highest - (5 * span) / 6;
        break;
    case 3:
        scheduling.niceness = highest - (4 * span) / 6;
        break;
    case 4:
        scheduling.niceness = highest - span / 2;
        break;
    case 5:
        scheduling.niceness = highest - span / 3;
        break;
    case 6:
        scheduling.niceness = highest - span / 6;
        break;
    case 7:
        scheduling.policy = SCHED_IDLE;
        scheduling.niceness = highest;
        break;
    default:
        QUENDA_ASSERT_FAILED(StringBuilder("Unsupported operation: ") + "Unsupported thread priority");
        break;
    }
    return scheduling;
}

void Thread::setThreadPriority(ThreadPriority priority) {
    // On Linux, PRIO_PROCESS with a thread id changes that thread alone.
    pid_t threadId = static_cast<pid_t>(syscall(SYS_gettid));
    Scheduling scheduling = getScheduling(priority, softLimit(RLIMIT_NICE), softLimit(RLIMIT_RTPRIO));

    if (scheduling.setsNiceness && setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), scheduling.niceness) != 0) {
        // "EACESS" is misspelled on purpose: it is the text of this message.
        char const* error = errno == EACCES ? "EACESS" : "EPERM";
        getError()->writeLine(StringBuilder("Error setting niceness for thread to ") + scheduling.niceness +
                              " (error = " + error + ", min = " + scheduling.lowestNiceness +
                              ", max = " + scheduling.highestNiceness + ")");
    }

    sched_param parameters{};
    parameters.sched_priority = scheduling.realtimePriority;
    // SCHED_OTHER and SCHED_IDLE require priority 0, which getScheduling leaves in place for them.
    bool ok = pthread_setschedparam(pthread_self(), scheduling.policy, &parameters) == 0;
    if (scheduling.policy == SCHED_FIFO) {
        if (ok)
            getOut()->writeLine(StringBuilder("Successfully set thread realtime priority to ") +
                                scheduling.realtimePriority);
        else
            getError()->writeLine(StringBuilder("Error setting realtime priority for thread to ") +
                                  scheduling.realtimePriority);
    } else if (!ok) {
        getError()->writeLine(StringBuilder("Error adjusting priority of thread to ") + scheduling.realtimePriority);
    }
}

// Counted once, so processors that go on or off line later are not noticed; a failed query (-1)
// gives 1.
int Thread::getNumHardwareThreads() {
    static int const count = [] {
        long online = sysconf(_SC_NPROCESSORS_ONLN);
        return online < 1 ? 1 : static_cast<int>(online);
    }();
    return count;
}

// The kernel keeps the first 15 bytes of the name and cuts off the rest.
void Thread::setThreadName(char const* name) {
    prctl(PR_SET_NAME, name);
}

void Thread::yield() {
    sched_yield();
}

void Thread::sleepFor(double seconds) {
    double microseconds = seconds * 1000000.0 + 0.5;
    // Negative times become 0 here, since converting a negative double to an unsigned type is
    // undefined.
    usleep(microseconds < 1 ? 0 : static_cast<useconds_t>(microseconds));
}

GenericThread::GenericThread(void (*function)(void*), void* argument, char const* name, ThreadPriority priority)
    : Thread(String(name), priority), mFunction(function), mArgument(argument) {}

void GenericThread::run() {
    mFunction(mArgument);
}

LambdaThread::LambdaThread(std::function<void()> const& function, char const* name, ThreadPriority priority)
    : Thread(String(name), priority), mFunction(function) {}

void LambdaThread::run() {
    mFunction();
}

} // namespace base::core

// mFlags is added to the current bits, so modes already on stay on; cleared rounding bits mean
// round to nearest. The register belongs to the calling thread, so restore() must run on the same
// one, and a second set() before it would overwrite mSaved.
void FpuState::set() noexcept {
#if defined(__SSE__)
    mSaved = _mm_getcsr();
    _mm_setcsr(mSaved | mFlags | ALL_EXCEPTIONS_MASKED);
    _mm_setcsr(_mm_getcsr() & ~ROUNDING_CONTROL);
#endif
}

void FpuState::restore() noexcept {
#if defined(__SSE__)
    _mm_setcsr(mSaved);
#endif
}
