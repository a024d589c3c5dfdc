// A relative mapping whose values are encoded as signed bit: 1 to h count up, h + 1 and above count down from -1 (h is
// half the scale). Audio thread.
#pragma once

#include "model-gen/mavro_core/DirectMidiRelativeHardwareControlSignedBitAdjustmentMappingBase.h"

namespace mvr::core {

class DirectMidiRelativeHardwareControlSignedBitAdjustmentMapping
    : public DirectMidiRelativeHardwareControlSignedBitAdjustmentMappingBase {
public:
    double rawValueToRelativeAdjustment(uint64_t rawValue, uint64_t largestRawValue) const override;
};

} // namespace mvr::core
