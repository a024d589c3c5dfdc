/*
 * Turns a control's movement into a change of the parameter, in whole steps or as a continuous
 * value. What the parameter did not take up is kept in mRemainder and added to the next movement
 * in the same direction, so slow turns are not lost.
 */
#include "src/main/model-cpp/hardware/RelativeHardwareControlParameterMappingNode.h"

#include "src/main/cpp/core/Arguments.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mvr::core {

void RelativeHardwareControlParameterMappingNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message == SET_SENSITIVITY && arguments != nullptr && arguments->getCount() >= 1)
        mSensitivity = arguments->getDouble(0);
    else
        HardwareControlParameterMappingNode::onMessage(message, arguments);
}

// Audio thread.
void RelativeHardwareControlParameterMappingNode::hardwareControlAdjusted(HardwareControlNode* control, double a,
                                                                          double stepSize) {
    HardwareControlledParameter* const parameter = getParameter();
    if (parameter == nullptr)
        return;
    // An inverted range reverses the direction.
    if (mMin > mMax)
        a = -a;
    // Ordered bounds are needed below: std::clamp is undefined when its low bound exceeds the high
    // one.
    double const lo = std::min(mMin, mMax);
    double const hi = std::max(mMin, mMax);
    // A change of direction drops the remainder, so the first movement back is not partly eaten by
    // what was left of the old one.
    if ((mRemainder > 0 && a < 0) || (mRemainder < 0 && a > 0))
        mRemainder = 0.0;
    double const x = a * mSensitivity + mRemainder;
    if (parameter->isSteppedForController()) {
        // Without a step size nothing moves (a NaN would make the step count undefined).
        if (stepSize == 0.0 || std::isnan(stepSize))
            return;
        // A tiny step size gives more steps than an int holds: as many as it holds.
        auto const steps = [](double count) {
            return std::isnan(count) ? 0
                                     : static_cast<int>(std::clamp(count, double(std::numeric_limits<int>::min()),
                                                                   double(std::numeric_limits<int>::max())));
        };
        if (x > 0) {
            // The 0.0001 lets a sum just short of a step count as one. With a step size of 0.1, x
            // = 0.25 gives 2 steps and leaves 0.05; a further 0.05 then completes a third.
            int const n = steps(std::floor((x + 0.0001) / stepSize));
            if (n != 0)
                parameter->adjustByStepsFromController(n, lo, hi, control);
            // The tolerance can take slightly more than x holds: 0.09995 counts as one step of 0.1
            // and would leave -0.00005, so the remainder stops at 0.
            mRemainder = std::max(x - n * stepSize, 0.0);
        } else {
            // Mirror of the upward case: ceil rounds toward zero, so -0.25 gives -2 steps and
            // leaves -0.05.
            int const n = steps(std::ceil((x - 0.0001) / stepSize));
            if (n != 0)
                parameter->adjustByStepsFromController(n, lo, hi, control);
            mRemainder = std::min(x - n * stepSize, 0.0);
        }
        return;
    }
    // The sum is held to the range, and the excess is not kept: 0.5 + 0.3 in a range up to 0.7
    // gives 0.7. A value outside the range is brought into it by the first movement.
    double const v = std::clamp(parameter->getNormalizedValue() + x, lo, hi);
    parameter->setNormalizedValueFromController(control, v);
    // Read back after the set: if the parameter settles at 0.698 for a requested 0.7, the missing
    // 0.002 goes into the next movement.
    mRemainder = v - parameter->getNormalizedValue();
}

} // namespace mvr::core
