// The one queue on which all disk work of the media layer runs as jobs, in the order they were posted.
//
// Real-time (while the engine drives a real-time device): the "Media Queue" thread runs the jobs, woken
// by the device side after every audio block and at least every 10 ms; posting is lock-free and never
// waits for the disk. Otherwise (offline rendering, no device yet) every job runs at once on the posting
// thread. Jobs run under the media mutex. Owned by the media manager; lives until the process ends.
#pragma once

#include "base/core/ConcurrentQueue.h"
#include "base/core/Semaphore.h"
#include "base/core/Thread.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace engine {

class MediaQueue;

class MediaQueueJob {
public:
    virtual ~MediaQueueJob() = default;
    virtual void perform() = 0;
    // What the queue runs; a job that must block in a special way overrides it.
    virtual void performBlocking() { perform(); }
    // The queue is done with the job (it ran): deleted, unless the job goes back to a pool of its own.
    virtual void dispose() { delete this; }
};

class MediaQueueThread : public base::core::Thread {
public:
    explicit MediaQueueThread(MediaQueue* queue);
    void run() override;

private:
    MediaQueue* mQueue;
};

class MediaQueue : public base::core::ConcurrentQueue {
public:
    MediaQueue();
    ~MediaQueue();

    // Model thread. true starts (or keeps) the thread; false joins it, and later jobs run at once.
    void setIsRealtime(bool on);
    bool isRealtime() const { return mRealtime; }
    // Takes ownership of the job. Real-time: pushes it (lock-free); otherwise runs and deletes it at once.
    // The ring never overwrites a job: when it is full, a real-time thread (see markRealtimeThread) is
    // refused, the refusal is counted and false returned, the job staying the caller's; any other thread
    // runs the job itself under the media mutex.
    bool enqueue(MediaQueueJob* job);
    // Media thread only: the job is queued when the current pass has ended, so a job that posts itself
    // again (the poll of a file being written) runs once per pass.
    void enqueueForNextPass(MediaQueueJob* job);
    // Marks the calling thread as one that must never run a job or wait (the audio threads).
    static void markRealtimeThread(bool realtime);
    static bool isRealtimeThread();
    uint64_t getRefusedJobCount() const { return mRefused.load(std::memory_order_relaxed); }
    // Any thread, also the audio thread.
    void wakeUp() { mWakeUp.release(1); }
    // One pass of the thread: wait for a wake-up or 10 ms, then run every queued job and the I/O check.
    void doWork();
    // The thread's body: passes while real-time and not quitting.
    void work();
    void quit();
    bool isInMediaManagerThread() const;

private:
    // Runs the job under the media mutex, reports what it throws, disposes of it.
    static void runJob(MediaQueueJob* job, bool blocking);
    void runLeftoverJobs();

    base::core::SmartPtr<MediaQueueThread> mThread;
    std::atomic<bool> mRealtime{false};
    std::atomic<bool> mQuit{false};
    base::core::Semaphore mWakeUp{0};
    std::atomic<uint64_t> mRefused{0};
    // Jobs for the next pass; media thread only.
    std::vector<MediaQueueJob*> mNextPass;
};

} // namespace engine
