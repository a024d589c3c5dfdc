// The host time a device hands to the engine with each period: the wall clock, smoothed. Devices without
// a driver time stamp (dummy, PulseAudio, ALSA's approximate timing) predict the next period's time from
// the last one and pull the prediction towards the clock with a one-pole filter of weight 1/256, so that
// scheduling jitter of the device thread does not reach the engine's time line. Audio thread; no state.
#pragma once

#include <cstdint>
#include <ctime>

namespace mvr::preferences {

constexpr int64_t NANOS_PER_SECOND = 1000000000;
// A prediction further than this from the clock restarts from the clock instead of being smoothed.
constexpr int64_t HOST_TIME_TOLERANCE_NANOS = 50000000;

// CLOCK_REALTIME in nanoseconds since the epoch.
inline int64_t realtimeClockNanos() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t(now.tv_sec) * NANOS_PER_SECOND + now.tv_nsec;
}

// predicted - predicted / 256 + now / 256 (arithmetic shifts) when the two are at most 50 ms apart,
// else now.
inline int64_t smoothHostTime(int64_t predicted, int64_t now) {
    int64_t const drift = now - predicted;
    if (drift > HOST_TIME_TOLERANCE_NANOS || drift < -HOST_TIME_TOLERANCE_NANOS)
        return now;
    return predicted - (predicted >> 8) + (now >> 8);
}

} // namespace mvr::preferences
