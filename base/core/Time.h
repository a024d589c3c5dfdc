// The clocks used for logging and timing. The application start time is taken once during static
// initialisation, before main, so every thread sees the same origin. Any thread.
#pragma once

#include <cstdint>

namespace base::core {

// Wall-clock milliseconds since the epoch.
int64_t currentTimeMillis();
// Nanoseconds of CLOCK_REALTIME; the argument has no effect.
int64_t getHighResolutionClockTimeNanos(bool highResolution);
uint64_t getTimeMicrosSinceApplicationStart();

} // namespace base::core
