/*
 * Counts blocking calls by interposition: each hooked entry point first calls noteLock and then
 * forwards its arguments, unchanged, to a definition that next finds behind this one. The pointers
 * found are kept in atomic slots, which a static object fills during start-up; a call that arrives
 * before that fills its own slot. Starting sets the count to zero, records the calling thread and
 * raises the flag last, and noteLock reads the flag before the thread. Stopping lowers the flag
 * and returns the count.
 */
#include "src/main/cpp/test/RealtimeLockHook.h"

#include <atomic>
#include <pthread.h>

#if !defined(__SANITIZE_THREAD__)
// Left undefined under ThreadSanitizer, which removes the entry points but not the start and stop
// functions: a test still links there, and its count stays 0.
#define QUENDA_TEST_LOCK_HOOK 1
#include <dlfcn.h>
#include <semaphore.h>
#include <time.h>
#endif

namespace {

std::atomic<bool> gCounting{false};
std::atomic<long> gLocks{0};
// Meaningful only while gCounting is true; the value-initialized id before the first start is not
// compared with anything.
std::atomic<pthread_t> gCountedThread{};

#if defined(QUENDA_TEST_LOCK_HOOK)

// The acquire load pairs with the release store in startCountingLocksOnThisThread, so a thread
// that sees the flag raised also sees the thread id stored before it. This runs inside every
// hooked call and must not take a lock itself, or it would call itself again.
void noteLock() {
    if (gCounting.load(std::memory_order_acquire) &&
        pthread_equal(pthread_self(), gCountedThread.load(std::memory_order_relaxed)) != 0)
        gLocks.fetch_add(1, std::memory_order_relaxed);
}

// The next definition of an entry point, looked up on its first call. The condition-variable calls have an
// older version in the C library with another layout of the condition: the current one is asked for.
template <typename Function>
Function next(std::atomic<Function>& slot, char const* name, char const* version = nullptr) {
    // Two threads that both find the slot empty look up the same name and store the same pointer,
    // so the race needs no lock. A std::mutex here would lead straight back into the hooks.
    Function function = slot.load(std::memory_order_acquire);
    if (function != nullptr)
        return function;
    void* found = version != nullptr ? dlvsym(RTLD_NEXT, name, version) : nullptr;
    // RTLD_NEXT searches behind this executable, so the lookup does not find the hook itself. The
    // unversioned lookup also serves platforms whose C library does not carry the requested
    // version.
    if (found == nullptr)
        found = dlsym(RTLD_NEXT, name);
    function = reinterpret_cast<Function>(found);
    slot.store(function, std::memory_order_release);
    return function;
}

using MutexFn = int (*)(pthread_mutex_t*);
using TimedMutexFn = int (*)(pthread_mutex_t*, timespec const*);
using ClockMutexFn = int (*)(pthread_mutex_t*, clockid_t, timespec const*);
using CondWaitFn = int (*)(pthread_cond_t*, pthread_mutex_t*);
using CondTimedWaitFn = int (*)(pthread_cond_t*, pthread_mutex_t*, timespec const*);
using CondClockWaitFn = int (*)(pthread_cond_t*, pthread_mutex_t*, clockid_t, timespec const*);
using RwlockFn = int (*)(pthread_rwlock_t*);
using SemFn = int (*)(sem_t*);
using SemTimedFn = int (*)(sem_t*, timespec const*);
using SemClockFn = int (*)(sem_t*, clockid_t, timespec const*);

// The slots are constant-initialized to null, so they are already valid when another static
// constructor takes a lock before the resolver has run.
std::atomic<MutexFn> gMutexLock{nullptr};
std::atomic<MutexFn> gMutexTrylock{nullptr};
std::atomic<TimedMutexFn> gMutexTimedlock{nullptr};
std::atomic<ClockMutexFn> gMutexClocklock{nullptr};
std::atomic<CondWaitFn> gCondWait{nullptr};
std::atomic<CondTimedWaitFn> gCondTimedWait{nullptr};
std::atomic<CondClockWaitFn> gCondClockWait{nullptr};
std::atomic<RwlockFn> gRdlock{nullptr};
std::atomic<RwlockFn> gWrlock{nullptr};
std::atomic<SemFn> gSemWait{nullptr};
std::atomic<SemTimedFn> gSemTimedWait{nullptr};
std::atomic<SemClockFn> gSemClockWait{nullptr};

constexpr char const* CONDITION_VERSION = "GLIBC_2.3.2";

// Resolved before main, so that the first lock of a test does not run the loader's lookup.
struct Resolver {
    Resolver() {
        next(gMutexLock, "pthread_mutex_lock");
        next(gMutexTrylock, "pthread_mutex_trylock");
        next(gMutexTimedlock, "pthread_mutex_timedlock");
        next(gMutexClocklock, "pthread_mutex_clocklock");
        next(gCondWait, "pthread_cond_wait", CONDITION_VERSION);
        next(gCondTimedWait, "pthread_cond_timedwait", CONDITION_VERSION);
        next(gCondClockWait, "pthread_cond_clockwait");
        next(gRdlock, "pthread_rwlock_rdlock");
        next(gWrlock, "pthread_rwlock_wrlock");
        next(gSemWait, "sem_wait");
        next(gSemTimedWait, "sem_timedwait");
        next(gSemClockWait, "sem_clockwait");
    }
} const resolver;

#endif

} // namespace

#if defined(QUENDA_TEST_LOCK_HOOK)

extern "C" {

int pthread_mutex_lock(pthread_mutex_t* mutex) {
    noteLock();
    return next(gMutexLock, "pthread_mutex_lock")(mutex);
}

int pthread_mutex_trylock(pthread_mutex_t* mutex) {
    // Counted before the attempt, so a try that finds the mutex taken counts as well.
    noteLock();
    return next(gMutexTrylock, "pthread_mutex_trylock")(mutex);
}

int pthread_mutex_timedlock(pthread_mutex_t* mutex, timespec const* until) {
    noteLock();
    return next(gMutexTimedlock, "pthread_mutex_timedlock")(mutex, until);
}

int pthread_mutex_clocklock(pthread_mutex_t* mutex, clockid_t clock, timespec const* until) {
    noteLock();
    return next(gMutexClocklock, "pthread_mutex_clocklock")(mutex, clock, until);
}

int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex) {
    // One wait adds one to the count: the C library takes the mutex again by its own means when
    // the wait ends, not through the hook above.
    noteLock();
    return next(gCondWait, "pthread_cond_wait", CONDITION_VERSION)(condition, mutex);
}

int pthread_cond_timedwait(pthread_cond_t* condition, pthread_mutex_t* mutex, timespec const* until) {
    noteLock();
    return next(gCondTimedWait, "pthread_cond_timedwait", CONDITION_VERSION)(condition, mutex, until);
}

int pthread_cond_clockwait(pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock, timespec const* until) {
    noteLock();
    return next(gCondClockWait, "pthread_cond_clockwait")(condition, mutex, clock, until);
}

int pthread_rwlock_rdlock(pthread_rwlock_t* lock) {
    noteLock();
    return next(gRdlock, "pthread_rwlock_rdlock")(lock);
}

int pthread_rwlock_wrlock(pthread_rwlock_t* lock) {
    noteLock();
    return next(gWrlock, "pthread_rwlock_wrlock")(lock);
}

int sem_wait(sem_t* semaphore) {
    noteLock();
    return next(gSemWait, "sem_wait")(semaphore);
}

int sem_timedwait(sem_t* semaphore, timespec const* until) {
    noteLock();
    return next(gSemTimedWait, "sem_timedwait")(semaphore, until);
}

int sem_clockwait(sem_t* semaphore, clockid_t clock, timespec const* until) {
    noteLock();
    return next(gSemClockWait, "sem_clockwait")(semaphore, clock, until);
}

} // extern "C"

#endif

namespace enginetest {

bool isLockCountingAvailable() {
#if defined(QUENDA_TEST_LOCK_HOOK)
    return true;
#else
    return false;
#endif
}

void startCountingLocksOnThisThread() {
    gLocks.store(0);
    gCountedThread.store(pthread_self(), std::memory_order_relaxed);
    // Raised last, so that no call is compared with the thread of an earlier run.
    gCounting.store(true, std::memory_order_release);
}

long stopCountingLocks() {
    gCounting.store(false, std::memory_order_release);
    // The count is not cleared here; the next start does that.
    return gLocks.load();
}

} // namespace enginetest
