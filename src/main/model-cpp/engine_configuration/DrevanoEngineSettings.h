// The engine-wide stretch settings that the stretch workers read on their own threads. Each is one
// lock-free atomic word, written on the object-manager thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace mvr::core {

extern std::atomic<double> DREVANO_FADE_MS;       // initially 7.0
extern std::atomic<double> DREVANO_ONSET_EXTEND_MS; // initially 30.0
extern std::atomic<int32_t> UHD_SOLO_BAND;        // initially -1: no subband soloed
extern std::atomic<double> UHD_FILTER_LEN;        // initially 1.0
extern std::atomic<bool> UHD_ENABLE_AMPLIFIER;    // initially true
extern std::atomic<int32_t> UHD_FADE_TIME;        // initially 50

} // namespace mvr::core
