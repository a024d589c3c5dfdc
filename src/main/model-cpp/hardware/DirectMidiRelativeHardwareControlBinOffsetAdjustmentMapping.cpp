/*
 * Decodes binary offset steps as the distance from the midpoint. With 7 bits, 64 gives 0, 65 gives
 * +1 and 63 gives -1.
 */
#include "src/main/model-cpp/hardware/DirectMidiRelativeHardwareControlBinOffsetAdjustmentMapping.h"

namespace mvr::core {

double DirectMidiRelativeHardwareControlBinOffsetAdjustmentMapping::rawValueToRelativeAdjustment(
    uint64_t rawValue, uint64_t largestRawValue) const {
    uint64_t const v = rawValue;
    uint64_t const h = half(largestRawValue);
    int64_t const steps = static_cast<int64_t>(v) - static_cast<int64_t>(h);
    return perRotation(steps);
}

} // namespace mvr::core
