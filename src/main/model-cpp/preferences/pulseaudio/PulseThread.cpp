#include "src/main/model-cpp/preferences/pulseaudio/PulseThread.h"

namespace mvr::preferences {

PulseThread::PulseThread(PulseAudioDynamicLibrary& library, pulse::MainLoop* mainLoop)
    : Thread(base::core::String("PulseAudio"), 1), mLibrary(library), mMainLoop(mainLoop) {}

PulseThread::~PulseThread() {
    // The loop must be gone before its main loop is freed; the owner normally joined already.
    requestStop();
    join();
    if (mMainLoop)
        mLibrary.pa_mainloop_free(mMainLoop);
}

void PulseThread::runOnThread(pulse::MainLoopApi* api, pulse::OnceCallback callback, void* userData) {
    // Set before the wake-up so that the loop, back from its iteration, parks instead of polling again.
    mRequestsPending.fetch_add(1, std::memory_order_seq_cst);
    mLibrary.pa_mainloop_wakeup(mMainLoop);
    base::core::LockGuard guard(mMutex);
    mLibrary.pa_mainloop_api_once(api, callback, userData);
    mRequestsPending.fetch_sub(1, std::memory_order_seq_cst);
    mCondition.notifyAll();
}

void PulseThread::requestStop() {
    mStop.store(true, std::memory_order_seq_cst);
    if (mMainLoop)
        mLibrary.pa_mainloop_wakeup(mMainLoop);
}

// PulseAudio thread.
void PulseThread::run() {
    base::core::LockGuard guard(mMutex);
    while (!mStop.load(std::memory_order_seq_cst)) {
        // One iteration in its three steps. Preparing empties the loop's wake-up pipe, so a request (or a
        // stop) that woke the loop between the last iteration and this one would be lost and the poll
        // would block for ever with the requester waiting for the mutex: such a wake-up is made again.
        if (mLibrary.pa_mainloop_prepare(mMainLoop, -1) < 0)
            break;
        if (mRequestsPending.load(std::memory_order_seq_cst) > 0 || mStop.load(std::memory_order_seq_cst))
            mLibrary.pa_mainloop_wakeup(mMainLoop);
        if (mLibrary.pa_mainloop_poll(mMainLoop) < 0)
            break;
        mLibrary.pa_mainloop_dispatch(mMainLoop);
        while (mRequestsPending.load(std::memory_order_seq_cst) > 0)
            mCondition.wait(guard);
    }
    mLibrary.pa_mainloop_quit(mMainLoop, 0);
}

} // namespace mvr::preferences
