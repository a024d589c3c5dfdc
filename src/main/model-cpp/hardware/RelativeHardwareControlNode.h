// The engine side of a relative hardware control (encoder): its sensitivity (message 4) and step size
// (message 5). An adjustment, scaled by the sensitivity, goes to every mapping in order and is reported
// (message 7) when asked to; the application's adjustment (message 6) is applied without a report.
// Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/hardware/ContinuousHardwareControlNode.h"

namespace mvr::core {

class alignas(64) RelativeHardwareControlNode final : public ContinuousHardwareControlNode {
public:
    static constexpr unsigned int SET_SENSITIVITY = 4;
    static constexpr unsigned int SET_STEP_SIZE = 5;
    static constexpr unsigned int ADJUST_FROM_APPLICATION = 6;
    static constexpr unsigned int ADJUSTED = 7;

    RelativeHardwareControlNode(EngineObject const* control, double sensitivity, double stepSize)
        : ContinuousHardwareControlNode(control), mSensitivity(sensitivity), mStepSize(stepSize) {}

    void adjustValue(double amount, bool report);
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    double getSensitivity() const { return mSensitivity; }
    double getStepSize() const { return mStepSize; }

private:
    double mSensitivity;
    double mStepSize;
};

} // namespace mvr::core
