// A value from one event: direct event matcher "event_matcher_index" of the input must accept it, and the
// value is event expression "value_expression_index" on it (0 when the input has no such expression),
// kept to its low "value_bit_count" bits.
#pragma once

#include "model-gen/mavro_core/SingleMidiEventValueMatcherBase.h"

namespace mvr::core {

class SingleMidiEventValueMatcher : public SingleMidiEventValueMatcherBase {
public:
    bool matchValue(engine::MidiEvent const& event, uint64_t& value, uint32_t& bitCount,
                    MidiSystem::MidiEventMatchers const& matchers) override;
};

} // namespace mvr::core
