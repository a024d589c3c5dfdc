/*
 * Runs posted work on one thread and gives idle ticks in between. start() enters runLoop on the
 * own thread through run_wrapper, or directly on the caller, and runLoop repeats processNextEvent
 * until it sees the quit flag. postEvent pushes to the queue and then releases a permit, for which
 * a turn with nothing left to run waits. A quit from another thread travels through the same queue
 * as ordinary work. Whether the caller is the loop thread decides how quit, destroy and a post to
 * a full queue behave.
 */
#include "pindra/core/EventDrivenThread.h"

#include "base/core/Assert.h"
#include "base/core/Exception.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "pindra/core/DefaultObjectManager.h"

#include <algorithm>
#include <memory>
#include <time.h>

namespace pindra::core {

namespace {

uint64_t monotonicMillis() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Whole milliseconds, rounded down: 12 s and 345,678,901 ns give 12,345.
    return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

} // namespace

EventDrivenThread::EventDrivenThread(char const* name, bool blocking, base::core::Thread::ThreadPriority priority) {
    if (!blocking)
        mThread = new base::core::GenericThread(&EventDrivenThread::run_wrapper, this, name ? name : "", priority);
}

EventDrivenThread::~EventDrivenThread() {
    if (mThread) {
        // Joining a loop that was never told to quit would wait for ever. On its own thread (destroy()
        // from inside an event) the loop has ended already, and the thread lets go of itself.
        if (!mThread->isThisThreadActive()) {
            requestQuit();
            mThread->join();
        }
        mThread = nullptr;
    }
    void* entry;
    while (mQueue.tryPop(entry))
        delete static_cast<Runnable*>(entry);
}

EventDrivenThread* EventDrivenThread::createWithThread(char const* name, base::core::Thread::ThreadPriority priority) {
    return new EventDrivenThread(name, false, priority);
}

EventDrivenThread* EventDrivenThread::createBlocking() {
    return new EventDrivenThread(nullptr, true, 4);
}

void EventDrivenThread::handleCrash(base::core::Exception const* exception) {
    base::core::getError()->writeLine(base::core::StringBuilder("EventDrivenThread crashed: ") +
                                      (exception ? exception->getMessage() : base::core::String("null")));
}

void EventDrivenThread::onIdle() {
    // Held through the callbacks, so no other thread can remove a listener while its onIdle runs.
    base::core::LockGuard guard(mLock);
    for (DefaultObjectManager* listener : mIdleListeners)
        listener->onIdle();
}

void EventDrivenThread::start() {
    if (mThread) {
        mThread->start();
        return;
    }
    // Stored before the loop begins, so that isThisThreadActive() is already right for the first
    // runnable.
    mLoopThread.store(pthread_self(), std::memory_order_release);
    runLoop();
    // The deletion that destroy() put off. It must stay the last step, since no member may be
    // touched after it.
    if (mDestroyWhenLoopEnds)
        delete this;
}

void EventDrivenThread::run() {
    runLoop();
}

void EventDrivenThread::run_wrapper(void* argument) {
    EventDrivenThread* thread = static_cast<EventDrivenThread*>(argument);
    thread->runLoop();
    if (thread->mDestroyWhenLoopEnds)
        delete thread;
}

void EventDrivenThread::runLoop() {
    // Counts the first interval from here, so the first tick does not come at once.
    mLastIdleTime = monotonicMillis();
    while (!isQuitting())
        processNextEvent();
}

void EventDrivenThread::runAndDelete(Runnable* runnable) {
    // Frees the runnable even when run() throws.
    std::unique_ptr<Runnable> owned(runnable);
    owned->run();
}

void EventDrivenThread::processNextEvent() {
    void* entry;
    // The quit flag is tested only after the queue is empty, so runnables queued behind a
    // QuitRunnable still run.
    while (mQueue.tryPop(entry))
        runAndDelete(static_cast<Runnable*>(entry));
    if (isQuitting())
        return;
    double const interval = getIdleInterval();
    if (interval == 0) {
        // The drain takes no permits, so waits after a burst of posts may return at once; the next
        // turn then finds an empty queue and waits again.
        mSemaphore.wait();
        return;
    }
    // With an interval of 0.5 s and the last tick 200 ms ago, 0.3 s remain to wait. At 700 ms the
    // result is -0.2, and the tick comes without waiting.
    double const remaining = interval - static_cast<double>(monotonicMillis() - mLastIdleTime) * 0.001;
    // A failed wait counts as a time-out and gives a tick.
    if (remaining > 0 && mSemaphore.timedWait(remaining))
        return;
    // Only a tick moves this time. Turns ended by a permit leave it alone, so steady posting does
    // not put the tick off.
    mLastIdleTime = monotonicMillis();
    onIdle();
}

void EventDrivenThread::postEvent(Runnable* runnable) {
    QUENDA_ASSERT(runnable != nullptr, "postEvent of a null runnable");
    while (!mQueue.push(runnable)) {
        // Full (65,536 waiting): only the loop can make room, so the loop itself must not wait for it.
        if (isThisThreadActive())
            QUENDA_ILLEGAL_STATE("The event queue is full");
        base::core::Thread::yield();
    }
    // Released after the push, so that the loop woken by this permit finds the entry.
    mSemaphore.release(1);
}

void EventDrivenThread::quit() {
    if (isThisThreadActive()) {
        // The loop thread is awake in a turn and cannot wait for its own end, so the flag alone is
        // enough.
        setQuitFlag();
        return;
    }
    if (!isQuitting())
        postEvent(new QuitRunnable(this));
    waitForQuit();
}

void EventDrivenThread::requestQuit() {
    if (!isQuitting())
        postEvent(new QuitRunnable(this));
}

void EventDrivenThread::waitForQuit() {
    if (mThread)
        mThread->join();
}

void EventDrivenThread::destroy() {
    if (isThisThreadActive()) {
        setQuitFlag();
        // A plain bool will do, as the loop thread both writes it here and reads it after the
        // loop.
        mDestroyWhenLoopEnds = true;
        return;
    }
    delete this;
}

void EventDrivenThread::setIdleInterval(int milliseconds) {
    // Turns 250 ms into 0.25 s. A loop already waiting keeps its old time-out until it wakes.
    mIdleInterval.store(milliseconds * 0.001, std::memory_order_relaxed);
}

void EventDrivenThread::addIdleListener(DefaultObjectManager* listener) {
    base::core::LockGuard guard(mLock);
    doAddIdleListener(listener);
}

void EventDrivenThread::removeIdleListener(DefaultObjectManager* listener) {
    base::core::LockGuard guard(mLock);
    doRemoveIdleListener(listener);
}

void EventDrivenThread::doAddIdleListener(DefaultObjectManager* listener) {
    mIdleListeners.push_back(listener);
}

void EventDrivenThread::doRemoveIdleListener(DefaultObjectManager* listener) {
    auto found = std::find(mIdleListeners.begin(), mIdleListeners.end(), listener);
    // Removes one entry: a listener added twice stays in once, and an unknown one is ignored.
    if (found != mIdleListeners.end())
        mIdleListeners.erase(found);
}

bool EventDrivenThread::isThisThreadActive() const {
    if (mThread)
        return mThread->isThisThreadActive();
    pthread_t loopThread = mLoopThread.load(std::memory_order_acquire);
    return loopThread != 0 && pthread_equal(loopThread, pthread_self());
}

} // namespace pindra::core
