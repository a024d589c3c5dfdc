// The engine's three clocks.
//
// BeatTime: musical position, signed 64-bit fixed point with 2^32 units per quarter note.
// time_fx1616: a position inside the current chunk in 1/256 sample; INT_MIN means before the chunk and
//   INT_MAX after it (iterators read INT_MAX as "no more events").
// SampleTime: a sample position with 32 fractional bits; its chunk sample is the value rounded up.
#pragma once

#include <cstdint>

namespace engine {

using BeatTime = int64_t;
using time_fx1616 = int32_t;
using SampleTime = int64_t;

inline constexpr BeatTime BEAT_TIME_ONE_QUARTER = BeatTime(1) << 32;
inline constexpr time_fx1616 TIME_BEFORE_CHUNK = INT32_MIN;
inline constexpr time_fx1616 TIME_AFTER_CHUNK = INT32_MAX;

// ceil(value / 2^32): the chunk sample a SampleTime falls on.
inline constexpr int64_t sampleTimeToChunkSample(SampleTime value) {
    return (value + int64_t(0xFFFFFFFF)) >> 32;
}

} // namespace engine
