// A mapping whose owned value matcher ("midi_event_value_matcher") takes a raw value out of the input's
// events; the kind decides what the value does to the control (updateHardwareControlValue). Audio thread.
#pragma once

#include "model-gen/mavro_core/DirectMidiHardwareControlAdjustmentMappingBase.h"

#include <cstdint>

namespace mvr::core {

class DirectMidiHardwareControlAdjustmentMapping : public DirectMidiHardwareControlAdjustmentMappingBase {
public:
    bool processMidiEvent(DirectMidiInputMappingsNode& node, engine::MidiEvent const& event,
                          MidiSystem::MidiEventMatchers const& matchers) override;
    // Takes a matched raw value of 0 to `largestRawValue`; whether the value was taken. A largest raw
    // value of 0 (a width of 0 or a multiple of 32 bits) gives no usable scale: such values are not taken.
    virtual bool updateHardwareControlValue(DirectMidiInputMappingsNode& node, uint64_t rawValue,
                                            uint64_t largestRawValue) = 0;

protected:
    // rawValue / largestRawValue, at most 1 (a joined value wider than 32 bits can exceed its scale).
    static double normalized(uint64_t rawValue, uint64_t largestRawValue);
};

} // namespace mvr::core
