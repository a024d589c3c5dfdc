#include "src/main/model-cpp/hardware/SequencedMidiEventValueMatcher.h"

namespace mvr::core {

// Audio thread.
bool SequencedMidiEventValueMatcher::matchValue(engine::MidiEvent const& event, uint64_t& value, uint32_t& bitCount,
                                                MidiSystem::MidiEventMatchers const& matchers) {
    if (!mWaitingForSecond) {
        MidiEventValueMatcher* first = getFirstValueMatcher();
        uint64_t firstValue = 0;
        uint32_t firstBits = 0;
        if (first == nullptr || !first->matchValue(event, firstValue, firstBits, matchers))
            return false;
        mFirstValue = static_cast<uint32_t>(firstValue);
        mFirstBitCount = firstBits;
        mWaitingForSecond = true;
        return false;
    }
    MidiEventValueMatcher* second = getSecondValueMatcher();
    uint64_t secondValue = 0;
    uint32_t secondBits = 0;
    if (second == nullptr || !second->matchValue(event, secondValue, secondBits, matchers))
        return false;
    // The high part is shifted in the width of the part that carried it: 32 bits for a first part (the
    // count taken modulo 32, as the machine does), 64 for a second one.
    if (getAreMostSignificantBitInFirstEvent())
        value = static_cast<uint64_t>(mFirstValue << (secondBits & 31u)) | secondValue;
    else
        value = (secondValue << (mFirstBitCount & 63u)) | mFirstValue;
    bitCount = mFirstBitCount + secondBits;
    mWaitingForSecond = false;
    return true;
}

} // namespace mvr::core
