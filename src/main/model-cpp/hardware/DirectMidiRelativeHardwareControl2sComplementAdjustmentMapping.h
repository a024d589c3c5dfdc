// A relative mapping whose values are encoded as two's complement: up to h counts up, above wraps to negative (the top
// value is -1) (h is half the scale). Audio thread.
#pragma once

#include "model-gen/mavro_core/DirectMidiRelativeHardwareControl2sComplementAdjustmentMappingBase.h"

namespace mvr::core {

class DirectMidiRelativeHardwareControl2sComplementAdjustmentMapping
    : public DirectMidiRelativeHardwareControl2sComplementAdjustmentMappingBase {
public:
    double rawValueToRelativeAdjustment(uint64_t rawValue, uint64_t largestRawValue) const override;
};

} // namespace mvr::core
