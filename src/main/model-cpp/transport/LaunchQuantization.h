// Launch quantisation: whether a position lies on the grid of a launch-quantisation value. Used by the
// transport's queued arranger launch and by the clip launcher. Any thread (reads one process-wide value).
#pragma once

#include "src/main/cpp/core/TimeSignature.h"

#include <cstdint>

namespace mvr::core {

// Ordinals of "launch_quantization".
enum LaunchQuantizationOrdinal : int32_t {
    LAUNCH_QUANTIZATION_DEFAULT = 0,
    LAUNCH_QUANTIZATION_OFF = 1,
    LAUNCH_QUANTIZATION_BARS_8 = 2,
    LAUNCH_QUANTIZATION_BARS_4 = 3,
    LAUNCH_QUANTIZATION_BARS_2 = 4,
    LAUNCH_QUANTIZATION_BAR = 5,
    LAUNCH_QUANTIZATION_HALF = 6,
    LAUNCH_QUANTIZATION_QUARTER = 7,
    LAUNCH_QUANTIZATION_EIGHT = 8,
    LAUNCH_QUANTIZATION_SIXTEENTH = 9,
};

// "default" (0) takes the document's launch quantisation; ordinals above 9 accept everything.
bool shouldTrigger(engine::DetailedBeatTime const& position, int32_t quantization);

} // namespace mvr::core
