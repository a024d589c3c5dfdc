// A relative mapping whose values are encoded as binary offset: h is no movement, below counts down, above up (h is
// half the scale). Audio thread.
#pragma once

#include "model-gen/mavro_core/DirectMidiRelativeHardwareControlBinOffsetAdjustmentMappingBase.h"

namespace mvr::core {

class DirectMidiRelativeHardwareControlBinOffsetAdjustmentMapping
    : public DirectMidiRelativeHardwareControlBinOffsetAdjustmentMappingBase {
public:
    double rawValueToRelativeAdjustment(uint64_t rawValue, uint64_t largestRawValue) const override;
};

} // namespace mvr::core
