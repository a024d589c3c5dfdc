// The sleep state of a modular root module and of each of its voices.
#pragma once

#include <cstdint>

namespace mvr::core {

enum class SleepState : uint8_t {
    // Module: not processing, no process function. Voice: off on every component.
    Sleeping = 0,
    // Module: processing. Voice: playing.
    Awake = 1,
    // Module only: processing, output below the threshold, count-down running.
    FallingAsleep = 2,
    // Voice only: released (note off seen), still processing.
    Releasing = 3,
};

} // namespace mvr::core
