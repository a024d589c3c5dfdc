/*
 * Checks largestRawValue at compile time.
 */
#include "src/main/model-cpp/hardware/MidiEventValueMatcher.h"

namespace mvr::core {

static_assert(MidiEventValueMatcher::largestRawValue(7) == 127);
static_assert(MidiEventValueMatcher::largestRawValue(14) == 16383);
static_assert(MidiEventValueMatcher::largestRawValue(31) == 0x7FFFFFFFu);
// A count of 32 wraps to a shift of 0, and 1 - 1 is 0.
static_assert(MidiEventValueMatcher::largestRawValue(32) == 0);

} // namespace mvr::core
