// A condition variable that measures its time-outs on the monotonic clock, and a stateless broadcast
// event built on it. Any thread; waits may return without a notification, so callers re-check their
// condition in a loop.
#pragma once

#include "base/core/Mutex.h"

#include <pthread.h>

namespace base::core {

class ConditionVariable : public NonCopyable, public NonMovable {
public:
    ConditionVariable();
    ~ConditionVariable();

    // The guard's mutex must be a Mutex or a RecursiveMutex held exactly once by the caller.
    void wait(LockGuard& guard);
    // True when woken, false on time-out. A step of the wall clock does not shorten or stretch the wait.
    bool timedWait(LockGuard& guard, double seconds);
    void notifyOne();
    void notifyAll();

private:
    pthread_cond_t mCondition;
};

// Keeps no state: a fire() with nobody waiting is lost.
class SignalEvent : public NonCopyable, public NonMovable {
public:
    void wait();
    // Wakes one waiter for a count of 1 or less, all waiters for 2 or more.
    void fire(int count);

private:
    ConditionVariable mCondition;
    Mutex mMutex;
};

} // namespace base::core
