/*
 * Extracts a raw value from an event and passes it with its largest possible value to the kind's
 * updateHardwareControlValue. Without a matcher, or without a match, the event is not taken.
 */
#include "src/main/model-cpp/hardware/DirectMidiHardwareControlAdjustmentMapping.h"

#include "src/main/model-cpp/hardware/MidiEventValueMatcher.h"

#include <algorithm>

namespace mvr::core {

// Audio thread.
bool DirectMidiHardwareControlAdjustmentMapping::processMidiEvent(DirectMidiInputMappingsNode& node,
                                                                  engine::MidiEvent const& event,
                                                                  MidiSystem::MidiEventMatchers const& matchers) {
    MidiEventValueMatcher* matcher = getMidiEventValueMatcher();
    uint64_t value = 0;
    uint32_t bitCount = 0;
    if (matcher == nullptr || !matcher->matchValue(event, value, bitCount, matchers))
        return false;
    return updateHardwareControlValue(node, value, MidiEventValueMatcher::largestRawValue(bitCount));
}

// A raw 127 of 127 gives 1.0, and anything larger is held there. The largest value must not be 0:
// callers turn that away before dividing.
double DirectMidiHardwareControlAdjustmentMapping::normalized(uint64_t rawValue, uint64_t largestRawValue) {
    return std::min(1.0, static_cast<double>(rawValue) / static_cast<double>(largestRawValue));
}

} // namespace mvr::core
