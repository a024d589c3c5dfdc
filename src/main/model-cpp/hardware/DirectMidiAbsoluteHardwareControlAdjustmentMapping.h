// Moves an absolute control to the matched value over its scale, once per batch: a later value of the
// same batch replaces an earlier one, and the control moves to the last when the batch ends (or when an
// event mapping of the container acts first). Audio thread.
#pragma once

#include "model-gen/mavro_core/DirectMidiAbsoluteHardwareControlAdjustmentMappingBase.h"

namespace mvr::core {

class DirectMidiAbsoluteHardwareControlAdjustmentMapping
    : public DirectMidiAbsoluteHardwareControlAdjustmentMappingBase {
public:
    static constexpr double NO_PENDING_VALUE = -1.0;

    bool updateHardwareControlValue(DirectMidiInputMappingsNode& node, uint64_t rawValue,
                                    uint64_t largestRawValue) override;
    void finishedProcessingMidiEvents() override;
    double getPendingValue() const { return mPendingValue; }

private:
    double mPendingValue = NO_PENDING_VALUE;
};

} // namespace mvr::core
