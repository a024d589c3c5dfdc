// The shared window tables of the spectral atoms: for every window function (by the ordinal of its value,
// 0 to 33) one block of 15 periodic windows of 2^k points, k = 16 down to 2, largest first, so that
// choosing a window or a frame size on the audio thread is a pointer lookup. Filled once before main, on the
// only thread (base/core/ProcessStart.h, step 19); read-only afterwards, from any thread.
#pragma once

#include "model-gen/mavro_core/WindowFunction.h"

#include <cstddef>
#include <cstdint>

namespace mvr::common_atoms {

inline constexpr int WINDOW_TABLE_COUNT = 34;
inline constexpr int MIN_WINDOW_ORDER = 2;
inline constexpr int MAX_WINDOW_ORDER = 16;
// Floats per window function: 2^17 - 4.
inline constexpr size_t WINDOW_BLOCK_FLOATS = (size_t(1) << (MAX_WINDOW_ORDER + 1)) - 4;

extern float tables[WINDOW_TABLE_COUNT * WINDOW_BLOCK_FLOATS];

// The first of the 2^order values of the window; orders of 16 and more give the 65,536-point window,
// orders below 2 the 4-point one. A window without a table (ordinal 34 and anything outside 0..33) gives
// the zero block of ordinal 1.
float const* getWindowFunction(mvr::core::WindowFunctionEnum window, int order);

// Float offset of the window of that order inside its block: 2^17 - 2^(order + 1).
constexpr size_t windowOffset(int order) {
    return (size_t(1) << (MAX_WINDOW_ORDER + 1)) - (size_t(1) << (order + 1));
}

} // namespace mvr::common_atoms
