/*
 * Decodes two's complement steps by subtracting the full range from values above the midpoint.
 * With 7 bits, 1 gives +1, 64 gives +64, 65 gives -63 and 127 gives -1.
 */
#include "src/main/model-cpp/hardware/DirectMidiRelativeHardwareControl2sComplementAdjustmentMapping.h"

namespace mvr::core {

double DirectMidiRelativeHardwareControl2sComplementAdjustmentMapping::rawValueToRelativeAdjustment(
    uint64_t rawValue, uint64_t largestRawValue) const {
    uint64_t const v = rawValue;
    uint64_t const h = half(largestRawValue);
    int64_t const steps =
        v <= h ? static_cast<int64_t>(v) : static_cast<int64_t>(v) - static_cast<int64_t>(largestRawValue + 1);
    return perRotation(steps);
}

} // namespace mvr::core
