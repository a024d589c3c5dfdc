/*
 * Allocates, fills, mixes and converts planar float buffers whose streams and channels share one
 * allocation. The constructors carve that allocation into equal regions and point mData into it,
 * and the other methods reach the samples only through those pointers. Zeroing, copying and adding
 * walk every stream, while the interleaved conversions use stream 0 alone. Offsets and counts are
 * not checked against the length, so callers must keep them in range.
 */
#include "src/main/cpp/io/SampleData.h"

#include "src/main/cpp/dsp/AudioBuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <xmmintrin.h>

namespace engine {

namespace {
constexpr size_t GUARD_BYTES = 64;
}

SampleData::SampleData(uint64_t frames, unsigned channels) : SampleData(frames, channels, 1, false) {}

namespace {
// Rounding up to whole groups of 8 frames makes each region a multiple of 32 bytes, so every
// channel starts as aligned as the first. For 10 frames: 16 * 4 + 128 = 192 bytes.
size_t regionBytes(uint64_t length) {
    return size_t((length + 7) & ~uint64_t(7)) * sizeof(float) + 2 * GUARD_BYTES;
}
} // namespace

SampleData::SampleData(uint64_t length, unsigned channels, unsigned streams, bool)
    : mLength(length), mChannels(channels), mStreams(streams) {
    size_t const region = regionBytes(length);
    size_t const regions = size_t(streams) * channels;
    size_t const bytes = regions * region;
    // posix_memalign may return a null pointer for size 0, which this check would take for a
    // failure.
    if (posix_memalign(&mStorage, 32, bytes ? bytes : 32) != 0 || mStorage == nullptr)
        throw std::bad_alloc();
    std::memset(mStorage, 0, bytes);
    auto* base = static_cast<unsigned char*>(mStorage);
    for (unsigned s = 0; s < streams && s < MAX_STREAMS; ++s)
        for (unsigned c = 0; c < channels && c < 2; ++c)
            mData[s][c] = reinterpret_cast<float*>(base + (size_t(s) * channels + c) * region + GUARD_BYTES);
}

SampleData::SampleData(uint64_t length, unsigned channels, Unfilled)
    : mLength(length), mChannels(channels), mStreams(1) {
    size_t const region = regionBytes(length);
    size_t const bytes = size_t(channels) * region;
    if (posix_memalign(&mStorage, 32, bytes ? bytes : 32) != 0 || mStorage == nullptr)
        throw std::bad_alloc();
    auto* base = static_cast<unsigned char*>(mStorage);
    size_t const written = size_t(length) * sizeof(float);
    for (unsigned c = 0; c < channels; ++c) {
        unsigned char* start = base + size_t(c) * region;
        if (c >= 2) {
            // Channels past the second are never walked; they stay zero as in the other form.
            std::memset(start, 0, region);
            continue;
        }
        std::memset(start, 0, GUARD_BYTES);
        // Clears the padding and the rear guard: for 10 frames, 192 - 64 - 40 = 88 bytes, of which
        // 24 are padding.
        std::memset(start + GUARD_BYTES + written, 0, region - GUARD_BYTES - written);
        mData[0][c] = reinterpret_cast<float*>(start + GUARD_BYTES);
    }
}

SampleData::~SampleData() {
    std::free(mStorage);
}

void SampleData::clear() {
    zeroData(0, int(mLength));
}

void SampleData::zeroData(int start, int count) {
    if (count <= 0)
        return;
    for (unsigned s = 0; s < mStreams; ++s)
        for (unsigned c = 0; c < walkedChannels(); ++c)
            std::memset(mData[s][c] + start, 0, size_t(count) * sizeof(float));
}

// memmove allows overlapping spans when src is this object. The loops follow this buffer's shape,
// so src needs at least as many streams and channels.
void SampleData::copyData(SampleData* src, int srcOffset, int dstOffset, int count) {
    if (count <= 0)
        return;
    for (unsigned s = 0; s < mStreams; ++s)
        for (unsigned c = 0; c < walkedChannels(); ++c)
            std::memmove(mData[s][c] + dstOffset, src->mData[s][c] + srcOffset, size_t(count) * sizeof(float));
}

void SampleData::addData(SampleData* src, int srcOffset, int dstOffset, int count) {
    if (count <= 0)
        return;
    // A count of 13 adds 16 frames, so nonzero src samples just past the count are mixed in too.
    int const rounded = (count + 7) & ~7;
    for (unsigned s = 0; s < mStreams; ++s)
        for (unsigned c = 0; c < walkedChannels(); ++c) {
            float const* from = src->mData[s][c] + srcOffset;
            float* to = mData[s][c] + dstOffset;
            for (int i = 0; i < rounded; i += 8) {
                _mm_store_ps(to + i, _mm_add_ps(_mm_load_ps(to + i), _mm_load_ps(from + i)));
                _mm_store_ps(to + i + 4, _mm_add_ps(_mm_load_ps(to + i + 4), _mm_load_ps(from + i + 4)));
            }
        }
}

void SampleData::fromInterleavedBuffer(float const* src) {
    if (mStreams == 0 || mChannels == 0)
        return;
    for (uint64_t i = 0; i < mLength; ++i) {
        mData[0][0][i] = src[i * mChannels];
        if (mChannels > 1)
            mData[0][1][i] = src[i * mChannels + 1];
    }
}

void SampleData::toInterleavedBuffer(float* dst) const {
    toInterleavedBuffer(dst, 0, mLength);
}

void SampleData::toInterleavedBuffer(float* dst, uint64_t start, uint64_t count) const {
    if (mStreams == 0 || mChannels == 0)
        return;
    // start moves only the read position; dst is filled from its beginning. With more than two
    // channels, the further slots of each frame are left as they were.
    for (uint64_t i = 0; i < count; ++i) {
        dst[i * mChannels] = mData[0][0][start + i];
        if (mChannels > 1)
            dst[i * mChannels + 1] = mData[0][1][start + i];
    }
}

void SampleData::fromAudioBuffer(AudioBuffer const& b) {
    if (mStreams == 0 || mChannels == 0)
        return;
    float const* samples = b.data();
    uint64_t const stride = uint64_t(b.state);
    // Stride 2 reads frame 3 from samples 6 and 7; stride 0 gives samples 0 and 1 to every frame.
    for (uint64_t i = 0; i < mLength; ++i) {
        mData[0][0][i] = samples[i * stride];
        if (mChannels > 1)
            mData[0][1][i] = samples[i * stride + 1];
    }
}

} // namespace engine
