/*
 * Splits the raw scale at h into up and down steps and passes the signed count through
 * perRotation.
 */
#include "src/main/model-cpp/hardware/DirectMidiRelativeHardwareControlSignedBitAdjustmentMapping.h"

namespace mvr::core {

double DirectMidiRelativeHardwareControlSignedBitAdjustmentMapping::rawValueToRelativeAdjustment(
    uint64_t rawValue, uint64_t largestRawValue) const {
    uint64_t const v = rawValue;
    uint64_t const h = half(largestRawValue);
    // With h at 64, 3 gives 3 steps and 67 gives -3. The unsigned v - h cannot wrap, as it is
    // taken only where v exceeds h.
    int64_t const steps = v <= h ? static_cast<int64_t>(v) : -static_cast<int64_t>(v - h);
    return perRotation(steps);
}

} // namespace mvr::core
