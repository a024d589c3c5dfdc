/*
 * Sums decoded encoder steps while their direction stays the same, and hands the sum to the
 * relative control on a reversal or at the end of the batch. Zero marks an empty sum, so zero
 * changes are turned away.
 */
#include "src/main/model-cpp/hardware/DirectMidiRelativeHardwareControlAdjustmentMapping.h"

#include "src/main/model-cpp/hardware/RelativeHardwareControlNode.h"

namespace mvr::core {

bool DirectMidiRelativeHardwareControlAdjustmentMapping::updateHardwareControlValue(DirectMidiInputMappingsNode&,
                                                                                    uint64_t rawValue,
                                                                                    uint64_t largestRawValue) {
    // Both values serve as a scale; 0 steps per rotation would make perRotation divide by zero.
    if (getNumStepsForOneRotation() == 0 || largestRawValue == 0)
        return false;
    double const change = rawValueToRelativeAdjustment(rawValue, largestRawValue);
    if (change == 0.0)
        return false;
    if (mPendingAdjustment == 0.0) {
        mPendingAdjustment = change;
    } else if ((mPendingAdjustment > 0.0) == (change > 0.0)) {
        mPendingAdjustment += change;
    } else {
        // At 100 steps per rotation, steps of +1, +2 and -1 apply 0.03 here and leave -0.01
        // pending.
        adjust(mPendingAdjustment);
        mPendingAdjustment = change;
    }
    return true;
}

void DirectMidiRelativeHardwareControlAdjustmentMapping::finishedProcessingMidiEvents() {
    if (mPendingAdjustment == 0.0)
        return;
    double const amount = mPendingAdjustment;
    // Cleared before applying, so a second call in the same batch adds nothing.
    mPendingAdjustment = 0.0;
    adjust(amount);
}

// The control scales the amount by its sensitivity, moves its mapped parameters and reports it.
void DirectMidiRelativeHardwareControlAdjustmentMapping::adjust(double amount) {
    if (auto* control = dynamic_cast<RelativeHardwareControlNode*>(getHardwareControlNode()))
        control->adjustValue(amount, true);
}

} // namespace mvr::core
