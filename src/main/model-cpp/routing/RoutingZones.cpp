/*
 * Integer zone arithmetic with inclusive bounds, and shifts that open or close one position in a
 * bit set.
 */
#include "src/main/model-cpp/routing/RoutingZones.h"

namespace mvr::core {

// With low 10, high 20 and both fades 5, value 14 gives 1, 15 gives 3 and 16 gives 2.
int getRangeEdgeId(int value, int low, int fadeIn, int high, int fadeOut) {
    if (value < low || value > high)
        return 0;
    if (value < low + fadeIn)
        return 1;
    return value <= high - fadeOut ? 3 : 2;
}

// With low 10 and fadeIn 3, value 10 gives 1/4 and 13 gives 1. Where the fades overlap, both
// factors apply.
float getCrossfadeLevelForParameter(int value, int low, int fadeIn, int high, int fadeOut) {
    if (value < low || value > high)
        return 0.0f;
    float level = value < low + fadeIn ? float(value - low + 1) / float(fadeIn + 1) : 1.0f;
    if (value > high - fadeOut)
        level *= float(high + 1 - value) / float(fadeOut + 1);
    return level;
}

// Inserting false at index 1 turns 1011 into 10101; an index outside 0 to 127 changes nothing.
std::bitset<128> addIndexToBitset(std::bitset<128> const& bits, int index, bool value) {
    if (index < 0 || index > 127)
        return bits;
    std::bitset<128> const below = index == 0 ? std::bitset<128>() : (bits << (128 - index)) >> (128 - index);
    std::bitset<128> result = ((bits >> index) << (index + 1)) | below;
    result.set(size_t(index), value);
    return result;
}

// Removing index 1 turns 10101 back into 1011.
std::bitset<128> removeIndexFromBitset(std::bitset<128> const& bits, int index, bool value) {
    if (index < 0 || index > 127)
        return bits;
    std::bitset<128> const below = index == 0 ? std::bitset<128>() : (bits << (128 - index)) >> (128 - index);
    std::bitset<128> result = ((bits >> (index + 1)) << index) | below;
    result.set(127, value);
    return result;
}

} // namespace mvr::core
