// The ALSA device's real-time thread "AlsaPcm" (priority level 1): it runs the device's period loop until
// asked to stop. Whatever ends the loop early (a stream that cannot be recovered, streams that share no
// I/O method) is written to the error stream and reported through the device as a dead audio thread; it
// never leaves the thread. The object-manager thread creates, starts, stops and joins it; the stop flag is
// the only thing both touch.
#pragma once

#include "base/core/Thread.h"

#include <atomic>

namespace mvr::preferences {

class AlsaIoDevice;

class AlsaThread : public base::core::Thread {
public:
    static constexpr ThreadPriority PRIORITY = 1;

    explicit AlsaThread(AlsaIoDevice* device);

    void run() override;

    void requestStop() { mStopRequested.store(true, std::memory_order_relaxed); }
    bool isStopRequested() const { return mStopRequested.load(std::memory_order_relaxed); }

private:
    AlsaIoDevice* mDevice; // not owned; outlives the thread, which it joins
    std::atomic<bool> mStopRequested{false};
};

} // namespace mvr::preferences
