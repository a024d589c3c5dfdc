// Reports a button pressed ("is_press" true) or released with the matched value over its scale as the
// pressure, at once: what the container's mappings gathered so far is applied first. Audio thread.
#pragma once

#include "model-gen/mavro_core/DirectMidiButtonPressedOrReleasedWithPressureMappingBase.h"

namespace mvr::core {

class DirectMidiButtonPressedOrReleasedWithPressureMapping
    : public DirectMidiButtonPressedOrReleasedWithPressureMappingBase {
public:
    bool updateHardwareControlValue(DirectMidiInputMappingsNode& node, uint64_t rawValue,
                                    uint64_t largestRawValue) override;
    void finishedProcessingMidiEvents() override {}
};

} // namespace mvr::core
