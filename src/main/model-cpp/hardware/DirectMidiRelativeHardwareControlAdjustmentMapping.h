// Adjusts a relative control (encoder) by the matched value decoded into a signed step count over
// "num_steps_for_one_rotation". Steps of one direction within a batch are summed; a change of direction
// applies the sum at once and starts a new one, and the end of the batch applies what is left, so a
// fast encoder makes one adjustment per direction and block. Audio thread.
#pragma once

#include "model-gen/mavro_core/DirectMidiRelativeHardwareControlAdjustmentMappingBase.h"

namespace mvr::core {

class DirectMidiRelativeHardwareControlAdjustmentMapping
    : public DirectMidiRelativeHardwareControlAdjustmentMappingBase {
public:
    // A step count of 0 is no adjustment and is not taken; neither is any value while
    // "num_steps_for_one_rotation" is 0, which gives no scale.
    bool updateHardwareControlValue(DirectMidiInputMappingsNode& node, uint64_t rawValue,
                                    uint64_t largestRawValue) override;
    void finishedProcessingMidiEvents() override;
    // The kind's decoding: the signed step count of the raw value over "num_steps_for_one_rotation".
    virtual double rawValueToRelativeAdjustment(uint64_t rawValue, uint64_t largestRawValue) const = 0;
    double getPendingAdjustment() const { return mPendingAdjustment; }

protected:
    // The midpoint of the scale: 64 for 7 bits, 8192 for 14.
    static uint64_t half(uint64_t largestRawValue) { return (largestRawValue + 1) / 2; }
    double perRotation(int64_t steps) const {
        return static_cast<double>(steps) / static_cast<double>(getNumStepsForOneRotation());
    }

private:
    void adjust(double amount);

    double mPendingAdjustment = 0.0;
};

} // namespace mvr::core
