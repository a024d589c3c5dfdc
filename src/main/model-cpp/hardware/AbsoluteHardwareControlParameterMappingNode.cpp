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
    if (mParameter == nullptr)
        return;
    bool const wasCaught = mCaught;
    double const cur = mParameter->getNormalizedValue();
    bool byMode = false;
    if (cur == mLastValueSet || mLastValueSet == -1.0) {
        if (mCaught || mode == IMMEDIATE || immediate)
            setNormalizedValueImmediately(control, e);
        else
            byMode = true;
    } else {
        // Something else changed the parameter since this mapping set it.
        mCaught = false;
        if (mode == IMMEDIATE || immediate)
            setNormalizedValueImmediately(control, e);
        else
            byMode = true;
    }
    if (byMode) {
        double const h = mLastHardwareValue;
        if (mode == CATCH) {
            if (isValueCloseEnoughForTakeOver(e, cur))
                setNormalizedValueImmediately(control, e);
            else if (h != -1.0 && ((e > h && h <= cur && cur <= e) || (e <= h && e <= cur && cur <= h)))
                setNormalizedValueImmediately(control, e);
        } else if (mode == VALUE_SCALING) {
            if (isValueCloseEnoughForTakeOver(e, cur)) {
                setNormalizedValueImmediately(control, e);
            } else if (h != -1.0) {
                double const d = e - h;
                double const divisor = d > 0 ? e - 1.0 : e;
                if (std::fabs(divisor) > 0.01) {
                    double const ratio = d > 0 ? (cur - 1.0) / divisor : cur / divisor;
                    incrementNormalized(control, ratio * d);
                }
            }
        }
        // Any other ordinal has no defined behaviour: the parameter is left alone.
    }
    mLastHardwareValue = e;
    if (mCaught != wasCaught)
        sendMessage(CAUGHT_CHANGED, engine::Arguments::createWithBool(mCaught));
}

void AbsoluteHardwareControlParameterMappingNode::setNormalizedValueImmediately(HardwareControlNode* control,
                                                                                double x) {
    if (!(mMin == 0.0 && mMax == 1.0))
        x = std::clamp(mMin + x * (mMax - mMin), 0.0, 1.0);
    mParameter->setNormalizedValueFromController(control, x);
    mCaught = true;
    mLastValueSet = mParameter->getNormalizedValue();
}

void AbsoluteHardwareControlParameterMappingNode::incrementNormalized(HardwareControlNode* control, double d) {
    mParameter->setNormalizedValueFromController(control, std::clamp(mParameter->getNormalizedValue() + d, 0.0, 1.0));
}

} // namespace mvr::core
