// A value sent as two events (a high and a low part): the first matcher's value is kept until the second
// matcher yields one, and the two are joined, the first part high or low as
// "are_most_significant_bit_in_first_event" says. While it waits, only the second matcher is asked, also
// across audio blocks. The waiting state is the audio thread's.
#pragma once

#include "model-gen/mavro_core/SequencedMidiEventValueMatcherBase.h"

namespace mvr::core {

class SequencedMidiEventValueMatcher : public SequencedMidiEventValueMatcherBase {
public:
    bool matchValue(engine::MidiEvent const& event, uint64_t& value, uint32_t& bitCount,
                    MidiSystem::MidiEventMatchers const& matchers) override;

    bool isWaitingForSecond() const { return mWaitingForSecond; }

private:
    bool mWaitingForSecond = false;
    uint32_t mFirstValue = 0;
    uint32_t mFirstBitCount = 0;
};

} // namespace mvr::core
