// The waveform overview of a mono sample array: minimum and maximum per pixel column. Any thread.
#pragma once

#include <cstddef>

namespace quenda_jni::platform {

// Writes pairCount (minimum, maximum) pairs to `output` (2 * pairCount floats). Positions run in 16.16
// fixed point from `start` in steps of `samplesPerPair`; each range also takes in the first sample of the
// next one, and both values start at 0, so the minimum is never above 0 and the maximum never below.
void calculateWaveformMinMaxPairs(float const* samples, size_t sampleCount, int pairCount, float* output, double start,
                                  double samplesPerPair);

} // namespace quenda_jni::platform
