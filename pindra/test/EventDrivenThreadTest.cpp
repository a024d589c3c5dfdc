#include "pindra/core/EventDrivenThread.h"

#include "base/core/Exception.h"
#include "base/core/Semaphore.h"
#include "base/core/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using pindra::core::EventDrivenThread;
using pindra::core::FunctionRunnable;
using pindra::core::Runnable;

namespace {

// Counts its idle ticks instead of calling idle listeners.
class CountingLoop : public EventDrivenThread {
public:
    explicit CountingLoop(bool blocking) : EventDrivenThread("test loop", blocking, 4) {}
    void onIdle() override { idleTicks.fetch_add(1); }

    std::atomic<int> idleTicks{0};
};

// Knows how often it ran and whether it was deleted.
class TracedRunnable : public Runnable {
public:
    TracedRunnable(std::atomic<int>& runs, std::atomic<int>& deletions) : mRuns(runs), mDeletions(deletions) {}
    ~TracedRunnable() override { mDeletions.fetch_add(1); }
    void run() override { mRuns.fetch_add(1); }

private:
    std::atomic<int>& mRuns;
    std::atomic<int>& mDeletions;
};

Runnable* function(std::function<void()> body) {
    return new FunctionRunnable(std::move(body));
}

} // namespace

TEST(EventDrivenThread, QuitInsideAnEventStillRunsTheEventsQueuedBehindItThenEndsWithoutAnIdleTick) {
    CountingLoop loop(false);
    loop.setIdleInterval(15);
    std::vector<std::string> order;
    loop.postEvent(function([&] { order.push_back("first"); }));
    loop.postEvent(function([&] {
        order.push_back("quit");
        loop.quit();
    }));
    loop.postEvent(function([&] { order.push_back("behind"); }));
    loop.postEvent(function([&] { order.push_back("last"); }));
    loop.start();
    loop.waitForQuit();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "quit", "behind", "last"}));
    EXPECT_EQ(loop.idleTicks.load(), 0);
    EXPECT_TRUE(loop.isQuitting());
}

TEST(EventDrivenThread, QuitFromAnotherThreadReturnsAfterTheLoopThreadEnded) {
    CountingLoop loop(false);
    std::atomic<bool> slowEventDone{false};
    std::atomic<bool> ranOnLoopThread{false};
    loop.start();
    loop.postEvent(function([&] {
        ranOnLoopThread = loop.isThisThreadActive();
        base::core::Thread::sleepFor(0.03);
        slowEventDone = true;
    }));
    EXPECT_FALSE(loop.isThisThreadActive());
    loop.quit();
    EXPECT_TRUE(slowEventDone.load());
    EXPECT_TRUE(ranOnLoopThread.load());
    EXPECT_EQ(loop.getThread()->getThreadId(), base::core::ThreadId());
    // A second quit finds the flag set and only joins again.
    loop.quit();
}

TEST(EventDrivenThread, BlockingLoopRunsOnTheCallerUntilAQuitRequestHasRun) {
    CountingLoop loop(true);
    EXPECT_EQ(loop.getThread(), nullptr);
    EXPECT_FALSE(loop.isThisThreadActive());
    std::atomic<int> onLoopThread{0};
    std::thread poster([&] {
        for (int i = 0; i < 10; ++i)
            loop.postEvent(function([&] {
                if (loop.isThisThreadActive())
                    onLoopThread.fetch_add(1);
            }));
        loop.requestQuit();
        // Quitting already: nothing more is posted.
        loop.requestQuit();
    });
    loop.start();
    poster.join();
    EXPECT_EQ(onLoopThread.load(), 10);
    EXPECT_TRUE(loop.isQuitting());
}

TEST(EventDrivenThread, CreateBlockingAndCreateWithThread) {
    std::unique_ptr<EventDrivenThread> blocking(EventDrivenThread::createBlocking());
    EXPECT_EQ(blocking->getThread(), nullptr);
    std::unique_ptr<EventDrivenThread> owned(EventDrivenThread::createWithThread("Object Manager", 2));
    ASSERT_NE(owned->getThread(), nullptr);
    EXPECT_EQ(std::string(owned->getThread()->getName().getStdString()), "Object Manager");
    EXPECT_EQ(owned->getThread()->getPriority(), 2);
    // Destroying a loop that never started neither waits nor leaks what was queued.
    std::atomic<int> runs{0};
    std::atomic<int> deletions{0};
    owned->postEvent(new TracedRunnable(runs, deletions));
    owned.reset();
    EXPECT_EQ(runs.load(), 0);
    EXPECT_EQ(deletions.load(), 1);
}

TEST(EventDrivenThread, WithoutIdleIntervalTheLoopSleepsUntilAnEventArrives) {
    CountingLoop loop(false);
    base::core::Semaphore ran(0);
    loop.start();
    base::core::Thread::sleepFor(0.05);
    loop.postEvent(function([&] { ran.release(1); }));
    ran.wait();
    base::core::Thread::sleepFor(0.05);
    loop.quit();
    EXPECT_EQ(loop.idleTicks.load(), 0);
}

TEST(EventDrivenThread, IdleTicksKeepComingWhileEventsArriveMoreOftenThanTheInterval) {
    CountingLoop loop(false);
    loop.setIdleInterval(15);
    EXPECT_DOUBLE_EQ(loop.getIdleInterval(), 0.015);
    std::atomic<int> events{0};
    loop.start();
    // About 300 ms of events every 5 ms: some 20 ticks are due; the count is checked loosely only.
    for (int i = 0; i < 60; ++i) {
        loop.postEvent(function([&] { events.fetch_add(1); }));
        base::core::Thread::sleepFor(0.005);
    }
    loop.quit();
    EXPECT_EQ(events.load(), 60);
    EXPECT_GE(loop.idleTicks.load(), 3);
}

TEST(EventDrivenThread, RunnableIsDeletedWhenItThrowsAndTheExceptionLeavesTheTurn) {
    CountingLoop loop(true);
    std::atomic<int> deletions{0};
    struct Throwing : Runnable {
        explicit Throwing(std::atomic<int>& deletions) : deletions(deletions) {}
        ~Throwing() override { deletions.fetch_add(1); }
        void run() override { throw base::core::IOException(base::core::String("broken")); }
        std::atomic<int>& deletions;
    };
    std::atomic<int> runs{0};
    loop.postEvent(new Throwing(deletions));
    loop.postEvent(new TracedRunnable(runs, deletions));
    EXPECT_THROW(loop.processNextEvent(), base::core::IOException);
    EXPECT_EQ(deletions.load(), 1);
    EXPECT_EQ(runs.load(), 0);
    // The next turn goes on with what is left; with the flag set it returns without waiting.
    loop.setQuitFlag();
    loop.processNextEvent();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(deletions.load(), 2);
}

TEST(EventDrivenThread, DestroyFromInsideItsOwnEventDeletesTheLoopWhenItReturns) {
    static base::core::Semaphore destroyed(0);
    struct Loop : EventDrivenThread {
        Loop() : EventDrivenThread("self", false, 4) {}
        ~Loop() override { destroyed.release(1); }
    };
    Loop* loop = new Loop;
    std::atomic<int> runs{0};
    std::atomic<int> deletions{0};
    // Held until start() has returned: the thread object must not go before its starter is done with it.
    base::core::Semaphore started(0);
    loop->postEvent(function([&started] { started.wait(); }));
    loop->postEvent(function([loop] { loop->destroy(); }));
    // Queued in the same turn: still run, as after any quit on the loop thread.
    loop->postEvent(new TracedRunnable(runs, deletions));
    loop->start();
    started.release(1);
    destroyed.wait();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(deletions.load(), 1);
}

TEST(EventDrivenThread, HandleCrashWritesOneLineToTheErrorStream) {
    CountingLoop loop(true);
    base::core::IOException failure(base::core::String("Unexpected response from server"));
    ::testing::internal::CaptureStderr();
    loop.handleCrash(&failure);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "EventDrivenThread crashed: Unexpected response from server\n");
}

TEST(EventDrivenThread, PostingIntoAFullQueueWaitsForRoomInsteadOfLosingTheRunnable) {
    CountingLoop loop(false);
    std::atomic<int> runs{0};
    std::atomic<int> deletions{0};
    for (int i = 0; i < EventDrivenThread::QUEUE_CAPACITY; ++i)
        loop.postEvent(new TracedRunnable(runs, deletions));
    std::atomic<bool> posted{false};
    std::thread poster([&] {
        loop.postEvent(new TracedRunnable(runs, deletions));
        posted = true;
    });
    base::core::Thread::sleepFor(0.02);
    EXPECT_FALSE(posted.load());
    loop.start();
    poster.join();
    loop.quit();
    EXPECT_EQ(runs.load(), EventDrivenThread::QUEUE_CAPACITY + 1);
    EXPECT_EQ(deletions.load(), EventDrivenThread::QUEUE_CAPACITY + 1);
}

TEST(EventDrivenThread, StressPostingFromSeveralThreadsRunsEveryRunnableOnceOnTheLoopThread) {
    CountingLoop loop(false);
    loop.setIdleInterval(1);
    std::atomic<int> runs{0};
    std::atomic<int> deletions{0};
    std::atomic<int> elsewhere{0};
    loop.start();
    constexpr int POSTERS = 6;
    constexpr int PER_POSTER = 5000;
    std::vector<std::thread> posters;
    for (int p = 0; p < POSTERS; ++p)
        posters.emplace_back([&] {
            for (int i = 0; i < PER_POSTER; ++i) {
                loop.postEvent(new TracedRunnable(runs, deletions));
                if (i % 100 == 0)
                    loop.postEvent(function([&] {
                        if (!loop.isThisThreadActive())
                            elsewhere.fetch_add(1);
                    }));
            }
        });
    for (std::thread& poster : posters)
        poster.join();
    loop.quit();
    EXPECT_EQ(runs.load(), POSTERS * PER_POSTER);
    EXPECT_EQ(deletions.load(), POSTERS * PER_POSTER);
    EXPECT_EQ(elsewhere.load(), 0);
}
