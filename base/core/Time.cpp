/*
 * Reads the system's real-time clock in milliseconds or nanoseconds, and measures elapsed
 * microseconds against a stamp taken once at start-up.
 */
#include "base/core/Time.h"

#include "base/core/ProcessStart.h"

#include <sys/time.h>
#include <time.h>

namespace base::core {

namespace {

int64_t realtimeNanos() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Taken during static initialisation, before main and before any thread starts.
struct StartStamp {
    int64_t const nanos = realtimeNanos();
};
StartStamp const applicationStart QUENDA_AT_PROCESS_START_AFTER(2, 3);

} // namespace

int64_t currentTimeMillis() {
    timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_usec / 1000;
}

int64_t getHighResolutionClockTimeNanos(bool) {
    return realtimeNanos();
}

// Divides after subtracting, so a part of a microsecond is dropped: 2999 ns after the stamp gives
// 2.
uint64_t getTimeMicrosSinceApplicationStart() {
    return static_cast<uint64_t>(realtimeNanos() - applicationStart.nanos) / 1000;
}

} // namespace base::core
