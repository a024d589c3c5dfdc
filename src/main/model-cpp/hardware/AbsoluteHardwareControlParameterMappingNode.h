// A mapping of an absolute control (knob, fader) to a parameter, with the take-over rule: until the
// control has caught the parameter (it passed over the parameter's value, or came within 0.05 of it),
// a movement sets the parameter only in "immediate" mode or when the control takes over at once; in
// "value_scaling" mode the parameter closes the gap in proportion to the movement. The caught flag is
// reported to the model object (message 2) whenever it changes. Audio thread after construction.
#pragma once

#include "src/main/model-cpp/hardware/HardwareControlParameterMappingNode.h"

namespace mvr::core {

class alignas(64) AbsoluteHardwareControlParameterMappingNode final : public HardwareControlParameterMappingNode {
public:
    static constexpr unsigned int CAUGHT_CHANGED = 2;
    // The take-over modes' ordinals.
    static constexpr int IMMEDIATE = 0;
    static constexpr int CATCH = 1;
    static constexpr int VALUE_SCALING = 3;

    using HardwareControlParameterMappingNode::HardwareControlParameterMappingNode;

    // e: the control's new value; mode: the process-wide take-over mode.
    void hardwareControlMovedTo(HardwareControlNode* control, bool immediate, double e, int mode);
    void hardwareControlMovedTo(HardwareControlNode* control, bool immediate, double e);
    static bool isValueCloseEnoughForTakeOver(double a, double b);
    bool isCaught() const { return mCaught; }

private:
    void setNormalizedValueImmediately(HardwareControlledParameter* parameter, HardwareControlNode* control, double x);
    void incrementNormalized(HardwareControlledParameter* parameter, HardwareControlNode* control, double d);

    bool mCaught = false;
    double mLastHardwareValue = -1.0;
    double mLastValueSet = -1.0;
};

} // namespace mvr::core
