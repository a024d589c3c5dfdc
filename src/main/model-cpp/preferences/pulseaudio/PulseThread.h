// The thread that runs a PulseAudio device's main loop ("PulseAudio", real-time priority level 1). Every
// call into the client library for that device happens here: other threads hand work over with
// runOnThread, which parks the loop between two iterations, queues the work on the loop and lets it go
// on. Owns the main loop and frees it when destroyed, after the thread has ended.
//
// Life: constructed with a new main loop -> start() -> runOnThread(...) any number of times ->
// requestStop() -> join() -> destroyed. start, requestStop, join and destruction belong to the owning
// device's caller (the object-manager thread).
#pragma once

#include "base/core/ConditionVariable.h"
#include "base/core/Mutex.h"
#include "base/core/Thread.h"
#include "src/main/model-cpp/preferences/pulseaudio/PulseAudioDynamicLibrary.h"

#include <atomic>

namespace mvr::preferences {

class PulseThread : public base::core::Thread {
public:
    PulseThread(PulseAudioDynamicLibrary& library, pulse::MainLoop* mainLoop);
    ~PulseThread() override;

    pulse::MainLoop* getMainLoop() const { return mMainLoop; }

    // Any thread but this one: queues callback(api, userData) on the loop (it runs on this thread during
    // a later iteration) and returns without waiting for it.
    void runOnThread(pulse::MainLoopApi* api, pulse::OnceCallback callback, void* userData);
    // Any thread: the loop ends after its current iteration.
    void requestStop();

    void run() override;

private:
    PulseAudioDynamicLibrary& mLibrary;
    // Held by the loop while it iterates; free only while the loop waits on mCondition.
    base::core::Mutex mMutex;
    base::core::ConditionVariable mCondition;
    pulse::MainLoop* mMainLoop;
    std::atomic<bool> mStop{false};
    // Requests between their wake-up and their hand-over; the loop parks while there are any.
    std::atomic<int> mRequestsPending{0};
};

} // namespace mvr::preferences
