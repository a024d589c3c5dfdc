#include "src/main/model-cpp/atoms/frames-delays/SharedAudioBuffer.h"

#include <cstring>

namespace mvr::common_atoms {

SharedAudioBuffer::SharedAudioBuffer(int32_t channels, int32_t capacity) : mChannels(channels), mCapacity(capacity) {
    mSamples.allocate(uint32_t(capacity) + 4);
    std::memset(mSamples.data, 0, engine::float_array::storageBytes(mSamples.size));
}

int32_t SharedAudioBuffer::capacityFor(int rate, double lengthInSeconds) {
    double const wanted = double(rate) * lengthInSeconds;
    // A length outside the attribute's range still gives a ring the audio path can index.
    int64_t const needed = (wanted > 0 ? (wanted < double(1 << 30) ? int64_t(wanted) : int64_t(1) << 30) : 0) + 32;
    int32_t capacity = 1;
    while (capacity < needed)
        capacity <<= 1;
    return capacity;
}

void SharedAudioBuffer::store4(int32_t w, float const* v) {
    float* ring = mSamples.data;
    std::memcpy(ring + w, v, 4 * sizeof(float));
    // Only the floats just stored cross between the mirror and the start: the others are left unwritten,
    // since a reader may be reading them.
    if (w + 4 > mCapacity)
        std::memcpy(ring, ring + mCapacity, size_t(w + 4 - mCapacity) * sizeof(float));
    else if (w <= 3)
        std::memcpy(ring + mCapacity + w, ring + w, size_t(4 - w) * sizeof(float));
}

void SharedAudioBuffer::refreshMirror() {
    float* ring = mSamples.data;
    for (int32_t i = 0; i < 4; ++i)
        if (std::memcmp(ring + mCapacity + i, ring + i, sizeof(float)) != 0)
            ring[mCapacity + i] = ring[i];
}

void SharedAudioBuffer::releaseFromAudioThread() const {
    // The object-manager thread may drop its reference meanwhile: the ring is freed here only by retiring.
    if (!decrementRefCountUnlessLast())
        mvr::core::NodeManager::retire(const_cast<SharedAudioBuffer*>(this));
}

} // namespace mvr::common_atoms
