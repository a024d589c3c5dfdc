// The PulseAudio loop thread hands requests of other threads to its main loop. A request whose wake-up
// reaches the loop just before it prepares its next iteration must not be lost: preparing empties the
// loop's wake-up pipe, and the poll after it would block for ever while the requester waits.
#include "src/main/model-cpp/preferences/pulseaudio/PulseAudioDynamicLibrary.h"
#include "src/main/model-cpp/preferences/pulseaudio/PulseThread.h"
#include "src/main/model-cpp/preferences/test/PulseAudioTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using mvr::preferences::PulseAudioDynamicLibrary;
using mvr::preferences::PulseThread;
namespace pa = mvr::preferences::pulse;

std::atomic<bool> gHoldNextPrepare{false};
std::atomic<bool> gHeldAtPrepare{false};
std::atomic<bool> gWokenByThread{false};

// The real library, except that one chosen preparation waits until the loop thread's owner has woken
// the loop, so that the wake-up lands between two iterations.
class WakeRaceLibrary : public PulseAudioDynamicLibrary {
public:
    WakeRaceLibrary() {
        PulseAudioDynamicLibrary& real = PulseAudioDynamicLibrary::getInstance();
        real.loadLibrary();
        pa_mainloop_api_once = real.pa_mainloop_api_once;
        pa_mainloop_new = real.pa_mainloop_new;
        pa_mainloop_free = real.pa_mainloop_free;
        pa_mainloop_get_api = real.pa_mainloop_get_api;
        pa_mainloop_iterate = real.pa_mainloop_iterate;
        pa_mainloop_poll = real.pa_mainloop_poll;
        pa_mainloop_dispatch = real.pa_mainloop_dispatch;
        pa_mainloop_quit = real.pa_mainloop_quit;
        pa_mainloop_prepare = [](pa::MainLoop* loop, int timeout) {
            if (gHoldNextPrepare.exchange(false)) {
                gHeldAtPrepare = true;
                while (!gWokenByThread)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return PulseAudioDynamicLibrary::getInstance().pa_mainloop_prepare(loop, timeout);
        };
        pa_mainloop_wakeup = [](pa::MainLoop* loop) {
            PulseAudioDynamicLibrary::getInstance().pa_mainloop_wakeup(loop);
            gWokenByThread = true;
        };
    }
};

TEST(PulseThreadTest, ARequestThatWakesTheLoopBetweenTwoIterationsIsRun) {
    WakeRaceLibrary library;
    PulseAudioDynamicLibrary& real = PulseAudioDynamicLibrary::getInstance();
    pa::MainLoop* loop = real.pa_mainloop_new();
    ASSERT_NE(loop, nullptr);
    pa::MainLoopApi* api = real.pa_mainloop_get_api(loop);
    base::core::SmartPtr<PulseThread> thread(new PulseThread(library, loop));
    thread->start();

    // Bring the loop to the start of an iteration and hold it there.
    gWokenByThread = false;
    gHoldNextPrepare = true;
    real.pa_mainloop_wakeup(loop);
    ASSERT_TRUE(pulsetest::eventually([] { return gHeldAtPrepare.load(); }));

    // The request wakes the loop while it is held; the preparation then empties the wake-up pipe.
    static std::atomic<bool> ran{false};
    thread->runOnThread(api, [](pa::MainLoopApi*, void*) { ran = true; }, nullptr);
    EXPECT_TRUE(pulsetest::eventually([] { return ran.load(); }));

    thread->requestStop();
    thread->join();
}

} // namespace
