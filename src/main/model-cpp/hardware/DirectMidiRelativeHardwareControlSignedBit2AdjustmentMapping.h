// A relative mapping whose values are encoded as signed bit 2: 1 to h count down, h + 1 and above count up from +1 (h
// is half the scale). Audio thread.
#pragma once

#include "model-gen/mavro_core/DirectMidiRelativeHardwareControlSignedBit2AdjustmentMappingBase.h"

namespace mvr::core {

class DirectMidiRelativeHardwareControlSignedBit2AdjustmentMapping
    : public DirectMidiRelativeHardwareControlSignedBit2AdjustmentMappingBase {
public:
    double rawValueToRelativeAdjustment(uint64_t rawValue, uint64_t largestRawValue) const override;
};

} // namespace mvr::core
