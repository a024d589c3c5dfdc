/*
 * Turns one accepted event into a raw value and its width; a rejected event leaves both outputs
 * untouched.
 */
#include "src/main/model-cpp/hardware/SingleMidiEventValueMatcher.h"

#include "src/main/cpp/midiserver/MidiEventMatchers.h"

namespace mvr::core {

// Audio thread.
bool SingleMidiEventValueMatcher::matchValue(engine::MidiEvent const& event, uint64_t& value, uint32_t& bitCount,
                                             MidiSystem::MidiEventMatchers const& matchers) {
    if (!matchers.isDirectInputEvent(getEventMatcherIndex(), event))
        return false;
    auto const bits = static_cast<uint32_t>(getValueBitCount());
    // Masked so that no bit lies above the reported width, where it would overlap the other part
    // of a joined value.
    value = static_cast<uint32_t>(matchers.evaluate(getValueExpressionIndex(), event)) & largestRawValue(bits);
    bitCount = bits;
    return true;
}

} // namespace mvr::core
