// A host process's watch over the plug-in calls it waits for: a thread of its own ("call-watch") that looks,
// every idle interval, at the call the host's main thread is in and at each registered instance's worker calls,
// and ends the process as a crash would when one of them has run past its bound. A plug-in is foreign code that
// may hang in any call; a host whose main thread hangs answers no request again, and one whose worker hangs
// holds the engine's audio thread, which waits for the process call's answer.
//
// The main thread's calls: every event of the host's loop is watched from its start (the host's own work, with
// MAIN_THREAD_CALL_TIMEOUT_MILLISECONDS), and within it each call into an instance from its own start
// (MainThreadCallWatch, which names the instance for the misbehaviour line and may carry another bound: none for
// a load, a longer one for the user's data). The main thread's own waits, which have bounds of their own, are
// not counted. A worker's call: still inside the instance past PluginInstance::WORKER_CALL_TIMEOUT_MILLISECONDS
// with no other call entered since (PluginInstance::watchWorkerCalls).
// The engine's own host has no watch: nothing is to end the engine, and its scopes cost a null test.
// Threads: the main thread enters and leaves its calls and registers and forgets instances; the watch's thread
// reads both under the watch's lock. The hung action runs on the watch's thread.
// Life: started by a host program (PluginHost::startWatch) -> stopped and joined when the host goes.
#pragma once

#include "base/core/Thread.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

class PluginHost;
class PluginInstance;

class PluginHostWatch {
public:
    // A call with this bound is not watched.
    static constexpr int NO_BOUND = 0;
    // A call into a plug-in on the main thread: an editor's, a request's, an idle tick's, a close, a suspend.
    static constexpr int MAIN_THREAD_CALL_TIMEOUT_MILLISECONDS = 10000;
    // A call that carries the user's data (a preset's load or save): a plug-in with a large state (a sampler's
    // content, say) may write or read it for long on a slow disk, and a save cut short loses the user's work.
    static constexpr int STATE_CALL_TIMEOUT_MILLISECONDS = 120000;

    // `hung` ends the process; it runs on the watch's thread after the misbehaviour line.
    explicit PluginHostWatch(std::function<void()> hung);
    ~PluginHostWatch();
    PluginHostWatch(PluginHostWatch const&) = delete;
    PluginHostWatch& operator=(PluginHostWatch const&) = delete;

    // The main thread's call, for a scope: its instance (null for the host's own work) and bound.
    struct Call {
        PluginInstance* instance = nullptr;
        int boundMilliseconds = NO_BOUND;
    };
    // Main thread: the call now made, timed from now; answers the call it was in, for leave.
    Call enter(Call call);
    // Main thread: back in `earlier`, timed from now.
    void leave(Call earlier);

    // Main thread: the instance's worker calls are watched from its registration until it is forgotten, which
    // comes before the instance goes.
    void watchInstance(PluginInstance* instance);
    void forgetInstance(PluginInstance* instance);

private:
    class WatchThread;

    void run();
    void checkMainThread(std::chrono::steady_clock::time_point now);

    std::function<void()> const mHung;
    std::mutex mLock;
    std::condition_variable mStopping;
    bool mStop = false;
    Call mCall;
    std::chrono::steady_clock::time_point mCallSince{};
    bool mCallReported = false;
    std::vector<PluginInstance*> mInstances;
    base::core::SmartPtr<base::core::Thread> mThread;
};

// The main thread's call into an instance (or its own wait, with NO_BOUND) for a scope, in a host with a watch;
// the call it was in before goes on when the scope ends.
class MainThreadCallWatch {
public:
    MainThreadCallWatch(PluginHost* host, PluginInstance* instance,
                        int boundMilliseconds = PluginHostWatch::MAIN_THREAD_CALL_TIMEOUT_MILLISECONDS);
    ~MainThreadCallWatch();
    MainThreadCallWatch(MainThreadCallWatch const&) = delete;
    MainThreadCallWatch& operator=(MainThreadCallWatch const&) = delete;

private:
    PluginHostWatch* mWatch;
    PluginHostWatch::Call mEarlier;
};
