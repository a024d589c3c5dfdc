/*
 * Gathers the matched value as a fraction of its scale and moves the absolute control when the
 * batch is finished. The value waits in one field, so only the last one of a batch reaches the
 * control.
 */
#include "src/main/model-cpp/hardware/DirectMidiAbsoluteHardwareControlAdjustmentMapping.h"

#include "src/main/model-cpp/hardware/AbsoluteHardwareControlNode.h"

namespace mvr::core {

bool DirectMidiAbsoluteHardwareControlAdjustmentMapping::updateHardwareControlValue(DirectMidiInputMappingsNode&,
                                                                                    uint64_t rawValue,
                                                                                    uint64_t largestRawValue) {
    if (largestRawValue == 0)
        return false;
    // Normalized values lie between 0 and 1, so the marker -1 can't be mistaken for one.
    mPendingValue = normalized(rawValue, largestRawValue);
    return true;
}

void DirectMidiAbsoluteHardwareControlAdjustmentMapping::finishedProcessingMidiEvents() {
    if (mPendingValue == NO_PENDING_VALUE)
        return;
    double const value = mPendingValue;
    // Emptied even when no control node is kept, so an old value is not applied in a later batch.
    mPendingValue = NO_PENDING_VALUE;
    if (auto* control = dynamic_cast<AbsoluteHardwareControlNode*>(getHardwareControlNode()))
        control->setValue(value, true);
}

} // namespace mvr::core
