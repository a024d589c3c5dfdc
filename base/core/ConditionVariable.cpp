/*
 * Wraps a pthread condition variable set to CLOCK_MONOTONIC at construction; timedWait() reads
 * that same clock to build the absolute deadline pthread expects. Both waits take the native mutex
 * out of the caller's guard, and pthread releases it while blocked and locks it again before
 * returning. SignalEvent pairs one such condition with its own mutex.
 */
#include "base/core/ConditionVariable.h"

#include "base/core/Assert.h"

#include <cstdint>
#include <ctime>
#include <limits>

namespace base::core {

namespace {

pthread_mutex_t* getPosixMutex(AbstractMutex& mutex) {
    // The cast relies on isRecursive() matching the real type.
    if (mutex.isRecursive())
        return static_cast<RecursiveMutex&>(mutex).getLowLevelMutex();
    return static_cast<Mutex&>(mutex).getLowLevelMutex();
}

} // namespace

ConditionVariable::ConditionVariable() {
    pthread_condattr_t attributes;
    if (pthread_condattr_init(&attributes) != 0)
        QUENDA_FATAL_STATE("pthread_condattr_init() failed");
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    if (pthread_cond_init(&mCondition, &attributes) != 0)
        QUENDA_FATAL_STATE("pthread_cond_init() failed");
    pthread_condattr_destroy(&attributes);
}

ConditionVariable::~ConditionVariable() {
    pthread_cond_destroy(&mCondition);
}

void ConditionVariable::wait(LockGuard& guard) {
    pthread_cond_wait(&mCondition, getPosixMutex(guard.getMutex()));
}

bool ConditionVariable::timedWait(LockGuard& guard, double seconds) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // At 100 s and 500000000 ns with seconds = 0.25, t is 100.75e9, which splits below into 100 s
    // and 750000000 ns.
    double t = (static_cast<double>(now.tv_sec) + seconds) * 1000000000.0 + static_cast<double>(now.tv_nsec);
    // Converting a negative or huge double to an integer is undefined; a past deadline times out at once,
    // an absurdly far one is as good as never.
    constexpr double LATEST = 9.0e18;
    uint64_t deadlineNanos = t <= 0.0 ? 0 : t >= LATEST ? static_cast<uint64_t>(LATEST) : static_cast<uint64_t>(t);
    timespec deadline;
    uint64_t deadlineSeconds = deadlineNanos / 1000000000u;
    constexpr uint64_t MAX_SECONDS = static_cast<uint64_t>(std::numeric_limits<time_t>::max());
    deadline.tv_sec = static_cast<time_t>(deadlineSeconds < MAX_SECONDS ? deadlineSeconds : MAX_SECONDS);
    deadline.tv_nsec = static_cast<long>(deadlineNanos % 1000000000u);
    // A spurious wake-up also gives true, and an error other than the time-out gives false.
    return pthread_cond_timedwait(&mCondition, getPosixMutex(guard.getMutex()), &deadline) == 0;
}

void ConditionVariable::notifyOne() {
    pthread_cond_signal(&mCondition);
}

void ConditionVariable::notifyAll() {
    pthread_cond_broadcast(&mCondition);
}

void SignalEvent::wait() {
    LockGuard guard(mMutex);
    mCondition.wait(guard);
}

void SignalEvent::fire(int count) {
    // A thread that locked the mutex in wait() gives it up only on blocking, so this signal cannot
    // slip in just before it sleeps.
    LockGuard guard(mMutex);
    if (count >= 2)
        mCondition.notifyAll();
    else
        mCondition.notifyOne();
}

} // namespace base::core
