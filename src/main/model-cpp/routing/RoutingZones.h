// Key and velocity zones of layered routing: where a value lies in a zone with fade-in and fade-out
// edges, the crossfade level there, and the 128-bit sets that shift when an entry is inserted into or
// removed from a list of at most 128 entries. Pure functions; any thread.
#pragma once

#include <bitset>

namespace mvr::core {

// 0 outside low..high; 1 in the fade-in edge (value < low + fadeIn); 3 in the middle (value <= high -
// fadeOut); 2 in the fade-out edge.
int getRangeEdgeId(int value, int low, int fadeIn, int high, int fadeOut);
// 0 outside low..high; (value - low + 1) / (fadeIn + 1) in the fade-in edge, else 1; multiplied by
// (high + 1 - value) / (fadeOut + 1) above high - fadeOut.
float getCrossfadeLevelForParameter(int value, int low, int fadeIn, int high, int fadeOut);
// bits with every bit from index upward moved up by one (bit 127 falls out) and bit index set to value.
std::bitset<128> addIndexToBitset(std::bitset<128> const& bits, int index, bool value);
// bits with every bit above index moved down by one and bit 127 set to value.
std::bitset<128> removeIndexFromBitset(std::bitset<128> const& bits, int index, bool value);

} // namespace mvr::core
