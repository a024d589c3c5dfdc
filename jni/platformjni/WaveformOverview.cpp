#include "jni/platformjni/WaveformOverview.h"

#include <algorithm>
#include <cstdint>

namespace quenda_jni::platform {

void calculateWaveformMinMaxPairs(float const* samples, size_t sampleCount, int pairCount, float* output, double start,
                                  double samplesPerPair) {
    int64_t position = static_cast<int64_t>(start * 65536.0);
    int64_t const step = static_cast<int64_t>(samplesPerPair * 65536.0);
    int64_t const count = static_cast<int64_t>(sampleCount);
    for (int k = 0; k < pairCount; ++k) {
        int64_t from = static_cast<int32_t>(position >> 16);
        if (from < 0)
            from = 0;
        position += step;
        int64_t to = std::min((position >> 16) + 1, count);
        float minimum = 0.0f;
        float maximum = 0.0f;
        for (int64_t i = from; i < to; ++i) {
            minimum = std::min(minimum, samples[i]);
            maximum = std::max(maximum, samples[i]);
        }
        output[2 * k] = minimum;
        output[2 * k + 1] = maximum;
    }
}

} // namespace quenda_jni::platform
