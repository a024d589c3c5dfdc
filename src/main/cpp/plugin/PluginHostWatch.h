// A host process's watch over the plug-in calls it waits for: a thread of its own ("call-watch") that looks,
// every idle interval, at the call the host's main thread is in and at each registered instance's worker calls
// (a worker still inside, or waiting for held workers, past PluginInstance::WORKER_CALL_TIMEOUT_MILLISECONDS with
// no other call entered since), and ends the process as a crash would when one has run past its bound. Each event
// of the host's loop is timed from its start, each call into an instance within it from its own start
// (MainThreadCallWatch, carrying the call's Bound); the main thread's own bounded waits are not counted.
// The end runs while the plug-in may hold any lock of the process (stdio's, the allocator's): its line was
// formatted beforehand into the watch's own storage, it is written with write(2), nothing on the way allocates or
// takes a lock but the watch's own, and an alarm armed before the write ends the process should the write block.
// The engine's own host has no watch: nothing is to end the engine, and its scopes cost a null test.
// Threads: the main thread enters and leaves its calls and registers and forgets instances; the watch's thread
// reads both under the watch's lock. The end runs on the watch's thread.
// Life: started by a host program (PluginHost::startWatch) -> stopped and joined when the host goes.
#pragma once

#include "base/core/Thread.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class PluginHost;
class PluginInstance;

class PluginHostWatch {
public:
    // How long the watch lets a call of the main thread run.
    enum class Bound : uint8_t {
        // Not watched: a load, whatever it takes, and the main thread's own waits, which have bounds of their own.
        NONE,
        // MAIN_THREAD_CALL_TIMEOUT_MILLISECONDS: the host's own work and the engine's own calls into a plug-in,
        // which only the engine waits for: its teardown (a suspend, a close, a terminate), its changes of the
        // processing (a restart, a bus activation) and its queries.
        MAIN_THREAD_CALL,
        // The long bound (USER_CALL_TIMEOUT_MILLISECONDS): a call the user may be in, or that carries the user's
        // data. The plug-in's window (its editor's opening, an idle tick, an X event, a run-loop handler or timer,
        // a call it posted) may run a dialog of its own for as long as the user looks at it; a program change (for
        // a sampler its program is its sample content) or a preset's load or save may read or write a large state
        // for long on a slow disk. Ending one that is only slow loses the user's work in every plug-in of the host.
        USER_CALL,
    };
    static constexpr Bound NO_BOUND = Bound::NONE;
    static constexpr int MAIN_THREAD_CALL_TIMEOUT_MILLISECONDS = 10000;
    static constexpr int USER_CALL_TIMEOUT_MILLISECONDS = 120000;
    // The end's backstop: the process ends this long after the misbehaviour line's write began, written or not
    // (standard error may be a pipe nobody reads).
    static constexpr unsigned END_BACKSTOP_SECONDS = 2;

    // `hung` is the program's own end after the misbehaviour line (its last words and its exit); it runs on the
    // watch's thread with the backstop armed and must neither allocate nor take a lock. Should it return, the
    // process ends with status 1. `userCallBoundMilliseconds`: the bound of a USER_CALL; only a test build of a
    // host program passes another than USER_CALL_TIMEOUT_MILLISECONDS.
    explicit PluginHostWatch(std::function<void()> hung,
                             int userCallBoundMilliseconds = USER_CALL_TIMEOUT_MILLISECONDS);
    ~PluginHostWatch();
    PluginHostWatch(PluginHostWatch const&) = delete;
    PluginHostWatch& operator=(PluginHostWatch const&) = delete;

    // The main thread's call, for a scope: its instance (null for the host's own work) and bound.
    struct Call {
        PluginInstance* instance = nullptr;
        Bound bound = Bound::NONE;
    };
    // Main thread: the call now made, timed from now; answers the call it was in, for leave.
    Call enter(Call call);
    // Main thread: back in `earlier`, timed from now.
    void leave(Call earlier);

    // Main thread: the instance's worker calls are watched from its registration until it is forgotten, which
    // comes before the instance goes.
    void watchInstance(PluginInstance* instance);
    void forgetInstance(PluginInstance* instance);

    int getBoundMilliseconds(Bound bound) const noexcept;

private:
    class WatchThread;

    // A misbehaviour line, whole and with its line end, in storage of the watch's own.
    struct Line {
        static constexpr size_t CAPACITY = 1024;
        char text[CAPACITY];
        size_t length = 0;
    };
    struct Watched {
        PluginInstance* instance;
        // The line of its worker's call that did not return.
        Line audioLine;
    };

    // No allocation, no lock: the parts of a line.
    static void formatHungCallLine(Line& line, PluginInstance const* instance, char const* thread,
                                   int milliseconds) noexcept;
    void run();
    void checkMainThread(std::chrono::steady_clock::time_point now);
    // The watch's thread, holding the watch's lock: writes the line and ends the process.
    [[noreturn]] void end(Line const& line);

    std::function<void()> const mHung;
    int const mUserCallBoundMilliseconds;
    std::mutex mLock;
    std::condition_variable mStopping;
    bool mStop = false;
    Call mCall;
    std::chrono::steady_clock::time_point mCallSince{};
    // The main thread's call's line, formatted as the call is entered.
    Line mCallLine;
    // Changed by the main thread alone, which reads it without the lock; replaced whole under the lock, so that
    // the watch's thread never waits for an allocation.
    std::vector<Watched> mInstances;
    base::core::SmartPtr<base::core::Thread> mThread;
};

// The main thread's call into an instance (or its own wait, with NO_BOUND) for a scope, in a host with a watch;
// the call it was in before goes on when the scope ends.
class MainThreadCallWatch {
public:
    MainThreadCallWatch(PluginHost* host, PluginInstance* instance,
                        PluginHostWatch::Bound bound = PluginHostWatch::Bound::MAIN_THREAD_CALL);
    ~MainThreadCallWatch();
    MainThreadCallWatch(MainThreadCallWatch const&) = delete;
    MainThreadCallWatch& operator=(MainThreadCallWatch const&) = delete;

private:
    PluginHostWatch* mWatch;
    PluginHostWatch::Call mEarlier;
};
