// The loop that object managers run on: a lock-free queue of runnables that any thread posts to, a
// semaphore that wakes the loop, and an idle tick that calls the idle listeners (the managers' onIdle)
// once no tick has come for the idle interval.
//
// Threads: postEvent, requestQuit and quit from any thread; runnables and idle ticks run on the loop
// thread only, which is either the loop's own thread or, for a blocking loop, the thread that calls
// start(). The loop owns every runnable posted to it and deletes it after running it.
//
// Life: constructed (own thread made, not started) -> start() -> turns of processNextEvent() -> the quit
// flag is set (a QuitRunnable, or quit() on the loop thread) -> the loop returns after the turn's
// drain -> destroyed (the destructor joins an own thread, so the loop must have been told to quit).
#pragma once

#include "base/core/ConcurrentQueue.h"
#include "base/core/Mutex.h"
#include "base/core/Semaphore.h"
#include "base/core/Thread.h"
#include "pindra/core/Runnable.h"

#include <atomic>
#include <cstdint>
#include <pthread.h>
#include <vector>

namespace base::core {
class Exception;
} // namespace base::core

namespace pindra::core {

class DefaultObjectManager;

class EventDrivenThread : public base::core::NonCopyable, public base::core::NonMovable {
public:
    static constexpr int QUEUE_CAPACITY = 0x10000;

    // Unless blocking, makes (but does not start) a thread with the name and the priority that runs the loop.
    EventDrivenThread(char const* name, bool blocking, base::core::Thread::ThreadPriority priority);
    // Runnables still queued are deleted without being run.
    virtual ~EventDrivenThread();
    // Writes "EventDrivenThread crashed: " and the message to the error stream; the loop never calls it.
    virtual void handleCrash(base::core::Exception const* exception);
    // Under the lock, each idle listener's onIdle, in the order added.
    virtual void onIdle();

    static EventDrivenThread* createWithThread(char const* name, base::core::Thread::ThreadPriority priority);
    static EventDrivenThread* createBlocking();

    // Own thread: starts it and returns. Blocking loop: runs the loop on the calling thread until the
    // quit flag is set.
    void start();
    void run();
    static void run_wrapper(void* argument);
    // One turn: run everything queued, then wait for a permit or give an idle tick.
    void processNextEvent();
    // Any thread; the loop owns the runnable from now on.
    void postEvent(Runnable* runnable);

    // On the loop thread: the loop ends after the current turn's drain. Elsewhere: posts a QuitRunnable
    // (unless quitting already) and waits for the own thread to end.
    void quit();
    // Posts a QuitRunnable unless quitting already; returns at once.
    void requestQuit();
    // Joins the own thread; nothing for a blocking loop.
    void waitForQuit();
    // Deletes the loop, or, called on the loop's own running thread (the last reference to its manager
    // went inside an event), deletes it when the loop returns: deleting it from under the turn that is
    // still draining its queue would leave the loop running on freed memory. Tell it to quit first.
    void destroy();

    // 0 means no idle tick.
    void setIdleInterval(int milliseconds);
    double getIdleInterval() const noexcept { return mIdleInterval.load(std::memory_order_relaxed); }
    void addIdleListener(DefaultObjectManager* listener);
    void removeIdleListener(DefaultObjectManager* listener);
    // For callers that hold getLock().
    void doAddIdleListener(DefaultObjectManager* listener);
    void doRemoveIdleListener(DefaultObjectManager* listener);
    base::core::Mutex& getLock() noexcept { return mLock; }

    bool isThisThreadActive() const;
    bool isQuitting() const noexcept { return mQuit.load(std::memory_order_acquire); }
    // Set by a QuitRunnable on the loop thread.
    void setQuitFlag() noexcept { mQuit.store(true, std::memory_order_release); }
    base::core::Thread* getThread() const noexcept { return mThread.get(); }

private:
    void runLoop();
    void runAndDelete(Runnable* runnable);

    base::core::Semaphore mSemaphore{0};
    // Guards the idle listeners.
    base::core::Mutex mLock;
    base::core::ConcurrentQueue mQueue{QUEUE_CAPACITY};
    // Milliseconds of the monotonic clock: a step of the wall clock must neither stall the idle ticks
    // nor fire a burst of them.
    uint64_t mLastIdleTime = 0;
    // Seconds.
    std::atomic<double> mIdleInterval{0.0};
    std::atomic<bool> mQuit{false};
    std::vector<DefaultObjectManager*> mIdleListeners;
    base::core::SmartPtr<base::core::GenericThread> mThread;
    // The thread that runs a blocking loop; 0 otherwise.
    std::atomic<pthread_t> mLoopThread{0};
    bool mDestroyWhenLoopEnds = false;
};

// Sets the loop's quit flag when run.
class QuitRunnable : public Runnable {
public:
    explicit QuitRunnable(EventDrivenThread* thread) noexcept : mThread(thread) {}
    void run() override { mThread->setQuitFlag(); }

private:
    EventDrivenThread* mThread;
};

} // namespace pindra::core
