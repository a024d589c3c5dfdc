// A mapping of a relative control (encoder) to a parameter: each adjustment, scaled by the mapping's
// sensitivity (message 2), moves the parameter within the mapped range, in whole steps of the control's
// step size for a stepped parameter. What the parameter could not take is held as the remainder for the
// next adjustment in the same direction. Audio thread after construction.
#pragma once

#include "src/main/model-cpp/hardware/HardwareControlParameterMappingNode.h"

namespace mvr::core {

class alignas(64) RelativeHardwareControlParameterMappingNode final : public HardwareControlParameterMappingNode {
public:
    static constexpr unsigned int SET_SENSITIVITY = 2;

    RelativeHardwareControlParameterMappingNode(EngineObject const* mapping, HardwareControlledParameter* parameter,
                                                double min, double max, double sensitivity)
        : HardwareControlParameterMappingNode(mapping, parameter, min, max), mSensitivity(sensitivity) {}

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    RelativeHardwareControlParameterMappingNode* asRelativeMapping() override { return this; }
    // a: the control's amount (already scaled by the control's sensitivity); stepSize: the control's.
    void hardwareControlAdjusted(HardwareControlNode* control, double a, double stepSize);
    double getRemainder() const { return mRemainder; }
    double getSensitivity() const { return mSensitivity; }

private:
    double mSensitivity;
    double mRemainder = 0.0;
};

} // namespace mvr::core
