// Threads of the system: every thread is a Thread, a reference-counted object that owns one POSIX thread,
// names its kernel thread and puts it into one of eight scheduling classes before its body runs.
//
// Priority levels: 0 and 1 are real-time (SCHED_FIFO at the ceiling RLIMIT_RTPRIO allows, at most 20,
// and one below), 2 to 6 are SCHED_OTHER spread over the niceness range RLIMIT_NICE allows (2 the most
// urgent), 7 is SCHED_IDLE at the weakest niceness. A level the system refuses is reported on the error
// stream and the thread runs on with what it has. start(), join() and the last release belong to the
// owning thread; the rest may be called from any thread.
//
// Life: constructed (state 0) -> start() (1) -> join() (2). Dropping the last reference to a started
// thread from another thread joins it first (blocking until run() returns).
#pragma once

#include "base/core/Object.h"
#include "base/core/String.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <pthread.h>

namespace base::core {

class ThreadId {
public:
    ThreadId() noexcept = default;
    explicit ThreadId(pthread_t handle) noexcept : mHandle(handle) {}
    bool operator==(ThreadId const& other) const noexcept { return mHandle == other.mHandle; }
    bool operator!=(ThreadId const& other) const noexcept { return mHandle != other.mHandle; }
    pthread_t getHandle() const noexcept { return mHandle; }

private:
    pthread_t mHandle = 0;
};

class Thread : public Object {
public:
    // 0 (most urgent) to 7 (least urgent).
    using ThreadPriority = int32_t;

    // What a priority level asks of the kernel under given resource limits.
    struct Scheduling {
        int policy;           // SCHED_FIFO, SCHED_OTHER or SCHED_IDLE
        int realtimePriority; // 0 unless SCHED_FIFO
        int niceness;
        bool setsNiceness;    // false when the limit leaves no range of niceness to choose from
        int lowestNiceness;
        int highestNiceness;
    };

    Thread();
    explicit Thread(char const* name);
    Thread(String const& name, ThreadPriority priority);
    ~Thread() override;

    // Creates the POSIX thread (default attributes) and returns; the new thread runs
    // initializeThread() and then run().
    void start();
    // Waits for the thread when one was started and not yet joined; harmless on any state.
    void join();

    // On the new thread, before run(): names the kernel thread (it keeps 15 bytes) and applies the priority.
    virtual void initializeThread();
    virtual void run() = 0;

    bool beforeDestruction() override;

    ThreadId getThreadId() const noexcept { return ThreadId(mHandle.load(std::memory_order_acquire)); }
    bool isThisThreadActive() const noexcept;
    String const& getName() const noexcept { return mName; }
    ThreadPriority getPriority() const noexcept { return mPriority; }

    // Applies `priority` to the calling thread, whatever object it is called on. Never throws; failures
    // are lines on the error stream.
    void setThreadPriority(ThreadPriority priority);
    // The choice for soft limits niceLimit (RLIMIT_NICE) and realtimeLimit (RLIMIT_RTPRIO), -1 for
    // unlimited. A level outside 0..7 is a failed assertion and then gets SCHED_OTHER at niceness 0.
    static Scheduling getScheduling(ThreadPriority priority, int64_t niceLimit, int64_t realtimeLimit);

    static ThreadId getCurrentThreadId() noexcept { return ThreadId(pthread_self()); }
    // The online processors at the first call (at least 1), kept from then on.
    static int getNumHardwareThreads();
    // Names the calling thread; the kernel keeps the first 15 bytes.
    static void setThreadName(char const* name);
    static void yield();
    static void sleepFor(double seconds);

private:
    enum State : int32_t {
        CONSTRUCTED = 0,
        STARTED = 1,
        JOINED = 2,
    };

    static void* thread_run_func(void* argument);
    bool mustJoinBeforeDestruction() const noexcept;

    // Written by the creator and once by the thread itself (the same value), read by anyone.
    std::atomic<pthread_t> mHandle{0};
    String mName;
    ThreadPriority mPriority;
    std::atomic<int32_t> mState{CONSTRUCTED};
};

// Runs function(argument).
class GenericThread : public Thread {
public:
    GenericThread(void (*function)(void*), void* argument, char const* name, ThreadPriority priority);
    void run() override;

private:
    void (*mFunction)(void*);
    void* mArgument;
};

// Runs a copy of the function; an empty one raises std::bad_function_call on the thread.
class LambdaThread : public Thread {
public:
    LambdaThread(std::function<void()> const& function, char const* name, ThreadPriority priority);
    void run() override;

private:
    std::function<void()> mFunction;
};

// samples / sampleRate, in seconds; written at engine start-up, read by nothing on this platform.
extern double THREAD_PROCESSING_PERIOD_IN_SECONDS;
void setRealtimeThreadProcessingPeriod(int samples, int sampleRate);
inline void setRealtimeSuitableProcessPriority() {}
inline void restoreNormalProcessPriority() {}

} // namespace base::core

// The floating-point control state of a real-time thread: set() masks all exceptions, adds
// flush-to-zero and denormals-are-zero, and rounds to nearest; restore() puts back what set() found.
// One object per thread, not shared.
class FpuState {
public:
    static constexpr uint32_t FLUSH_TO_ZERO = 0x8000;
    static constexpr uint32_t DENORMALS_ARE_ZERO = 0x0040;
    static constexpr uint32_t ALL_EXCEPTIONS_MASKED = 0x1F80;
    static constexpr uint32_t ROUNDING_CONTROL = 0x6000;

    FpuState() noexcept = default;
    void set() noexcept;
    void restore() noexcept;

private:
    uint32_t mSaved = 0;
    uint32_t mFlags = FLUSH_TO_ZERO | DENORMALS_ARE_ZERO;
};
