/*
 * Collects relative control movements and delivers them in one batch, adding up successive
 * movements of a control in the same direction.
 */
#include "src/main/model-cpp/document/MavroDocumentRequestBuffer.h"

#include "src/main/model-cpp/hardware/HardwareController.h"
#include "src/main/model-cpp/hardware/RelativeHardwareControl.h"

#include <algorithm>
#include <cmath>

namespace mvr::core {

void MavroDocumentRequestBuffer::addRelativeHardwareControlAdjustment(RelativeHardwareControl* control,
                                                                      double amount) {
    // A NaN would pass the sign test below as negative and spoil the sum it joined.
    if (control == nullptr || amount == 0.0 || std::isnan(amount))
        return;
    // Only the control's newest entry may grow, so a reversal stays visible: +1, +2, -1 is kept as
    // +3, then -1.
    for (auto entry = mAdjustments.rbegin(); entry != mAdjustments.rend(); ++entry) {
        if (entry->control != control)
            continue;
        if ((entry->amount > 0.0) == (amount > 0.0)) {
            // The entry keeps its place: A +1, B +1, A +2 goes out as A +3, then B +1.
            entry->amount += amount;
            return;
        }
        break;
    }
    mAdjustments.push_back({control, amount});
}

void MavroDocumentRequestBuffer::removeEventsForController(HardwareController const* controller) {
    // Dereferences the queued controls, so they must still exist at this call.
    std::erase_if(mAdjustments, [controller](Adjustment const& entry) {
        return entry.control->getParent() == controller;
    });
}

void MavroDocumentRequestBuffer::sendChanges() {
    // Taken first: what the invocations do cannot reach a list that is being walked.
    std::vector<Adjustment> pending;
    pending.swap(mAdjustments);
    for (Adjustment const& entry : pending)
        entry.control->adjustedFromEngine(entry.amount);
}

} // namespace mvr::core
