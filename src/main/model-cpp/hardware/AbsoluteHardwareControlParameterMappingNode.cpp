/*
 * Turns a control's movement into a parameter change, set outright or by the rule of the take-over
 * mode. The value last set here, compared with the parameter's present one, reveals outside
 * changes; the control's last position gives the movement its direction. Setting the value
 * outright catches the parameter, a scaled step does not.
 */
#include "src/main/model-cpp/hardware/AbsoluteHardwareControlParameterMappingNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/preferences/MidiPreferences.h"

#include <algorithm>
#include <cmath>

namespace mvr::core {

bool AbsoluteHardwareControlParameterMappingNode::isValueCloseEnoughForTakeOver(double a, double b) {
    return std::fabs(a - b) <= 0.05;
}

void AbsoluteHardwareControlParameterMappingNode::hardwareControlMovedTo(HardwareControlNode* control, bool immediate,
                                                                         double e) {
    hardwareControlMovedTo(control, immediate, e, preferences::MidiPreferences::getCurrentControllerTakeOverMode());
}

// Audio thread.
void AbsoluteHardwareControlParameterMappingNode::hardwareControlMovedTo(HardwareControlNode* control, bool immediate,
                                                                         double e, int mode) {
    HardwareControlledParameter* const parameter = getParameter();
    if (parameter == nullptr)
        return;
    bool const wasCaught = mCaught;
    double const cur = parameter->getNormalizedValue();
    bool byMode = false;
    // The comparison is exact because mLastValueSet was read back from the parameter itself; -1.0
    // lies outside the normalized range and means nothing has been set yet.
    if (cur == mLastValueSet || mLastValueSet == -1.0) {
        if (mCaught || mode == IMMEDIATE || immediate)
            setNormalizedValueImmediately(parameter, control, e);
        else
            byMode = true;
    } else {
        // Something else changed the parameter since this mapping set it.
        mCaught = false;
        if (mode == IMMEDIATE || immediate)
            setNormalizedValueImmediately(parameter, control, e);
        else
            byMode = true;
    }
    if (byMode) {
        // The previous position is -1.0 until a first movement, which therefore can neither cross
        // the parameter nor be scaled. In catch mode a jump from 0.2 to 0.8 across a parameter at
        // 0.5 catches it, though neither end is within 0.05.
        double const h = mLastHardwareValue;
        if (mode == CATCH) {
            if (isValueCloseEnoughForTakeOver(e, cur))
                setNormalizedValueImmediately(parameter, control, e);
            else if (h != -1.0 && ((e > h && h <= cur && cur <= e) || (e <= h && e <= cur && cur <= h)))
                setNormalizedValueImmediately(parameter, control, e);
        } else if (mode == VALUE_SCALING) {
            if (isValueCloseEnoughForTakeOver(e, cur)) {
                setNormalizedValueImmediately(parameter, control, e);
            } else if (h != -1.0) {
                double const d = e - h;
                // The step is scaled by the parameter's distance to the end ahead over the
                // control's, measured from its new position. With the parameter at 0.4 and a move
                // from 0.6 to 0.7, the ratio is -0.6 / -0.3 = 2 and the parameter rises by 0.2 to
                // 0.6.
                double const divisor = d > 0 ? e - 1.0 : e;
                // Close to the end ahead the divisor nears zero and the ratio would blow up, so no
                // step is made.
                if (std::fabs(divisor) > 0.01) {
                    double const ratio = d > 0 ? (cur - 1.0) / divisor : cur / divisor;
                    incrementNormalized(parameter, control, ratio * d);
                }
            }
        }
        // Any other ordinal has no defined behaviour: the parameter is left alone.
    }
    // Recorded even when the parameter was left alone, since the next movement is measured from
    // here.
    mLastHardwareValue = e;
    // Compared with the flag at entry, so a catch that is lost and regained within one movement
    // sends nothing.
    if (mCaught != wasCaught)
        sendMessage(CAUGHT_CHANGED, engine::Arguments::createWithBool(mCaught));
}

void AbsoluteHardwareControlParameterMappingNode::setNormalizedValueImmediately(HardwareControlledParameter* parameter,
                                                                                HardwareControlNode* control,
                                                                                double x) {
    // Maps the control's travel onto the range: with limits 0.2 and 0.6, 0.5 becomes 0.4. A
    // minimum above the maximum reverses the direction.
    if (!(mMin == 0.0 && mMax == 1.0))
        x = std::clamp(mMin + x * (mMax - mMin), 0.0, 1.0);
    parameter->setNormalizedValueFromController(control, x);
    mCaught = true;
    mLastValueSet = parameter->getNormalizedValue();
}

// Leaves the caught flag and mLastValueSet untouched, so the control stays uncaught until a later
// movement sets the value outright.
void AbsoluteHardwareControlParameterMappingNode::incrementNormalized(HardwareControlledParameter* parameter,
                                                                      HardwareControlNode* control, double d) {
    parameter->setNormalizedValueFromController(control, std::clamp(parameter->getNormalizedValue() + d, 0.0, 1.0));
}

} // namespace mvr::core
