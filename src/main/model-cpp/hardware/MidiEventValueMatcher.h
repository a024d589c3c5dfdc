// A value matcher of a direct MIDI input mapping: recognises MIDI events with the input's direct event
// matchers and takes a raw value of a known width out of them (single events, or two joined). Read whole
// with its mapping on the object-manager thread and never changed; matchValue runs on the audio thread.
#pragma once

#include "model-gen/mavro_core/MidiEventValueMatcherBase.h"
#include "src/main/include/engine/event/Events.h"

#include <cstdint>

namespace MidiSystem {
class MidiEventMatchers;
} // namespace MidiSystem

namespace mvr::core {

class MidiEventValueMatcher : public MidiEventValueMatcherBase {
public:
    // 2^n - 1 in 32 bits, the shift count taken modulo 32: 7 bits give 127, 0 and 32 bits give 0.
    static constexpr uint32_t largestRawValue(uint32_t bitCount) { return (1u << (bitCount & 31u)) - 1u; }

    // Audio thread. True when the event completes a value: then `value` and `bitCount` hold it.
    virtual bool matchValue(engine::MidiEvent const& event, uint64_t& value, uint32_t& bitCount,
                            MidiSystem::MidiEventMatchers const& matchers) = 0;
};

} // namespace mvr::core
