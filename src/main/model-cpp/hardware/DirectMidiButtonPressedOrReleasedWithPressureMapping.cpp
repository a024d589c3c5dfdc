/*
 * Presses or releases a button with the matched value as pressure, while the event is being
 * processed and not at the end of the batch.
 */
#include "src/main/model-cpp/hardware/DirectMidiButtonPressedOrReleasedWithPressureMapping.h"

#include "src/main/model-cpp/hardware/ButtonHardwareControlNode.h"
#include "src/main/model-cpp/midi/DirectMidiInputMappingsNode.h"

namespace mvr::core {

bool DirectMidiButtonPressedOrReleasedWithPressureMapping::updateHardwareControlValue(DirectMidiInputMappingsNode& node,
                                                                                      uint64_t rawValue,
                                                                                      uint64_t largestRawValue) {
    if (largestRawValue == 0)
        return false;
    double const pressure = normalized(rawValue, largestRawValue);
    // Applies gathered adjustments first, so that controls change in the order in which the MIDI
    // arrived. With 7 bits, a raw 64 then gives a pressure of 64 / 127, about 0.504.
    node.finishedProcessingMidiEvents();
    if (auto* button = dynamic_cast<ButtonHardwareControlNode*>(getHardwareControlNode())) {
        if (getIsPress())
            button->pressed(pressure, true);
        else
            button->released(pressure, true);
    }
    // The value counts as taken even when there is no button to act on.
    return true;
}

} // namespace mvr::core
