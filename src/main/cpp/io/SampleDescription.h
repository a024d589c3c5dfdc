// What a sample file holds, and a span of frames: the plain values the media layer speaks in.
#pragma once

#include <cstdint>

namespace engine {

struct SampleDescription {
    enum AudioBitDepth : int32_t {
        BIT_DEPTH_8 = 0, // unsigned
        BIT_DEPTH_16 = 1,
        BIT_DEPTH_24 = 2, // three bytes
        BIT_DEPTH_32 = 3, // integer
        BIT_DEPTH_FLOAT = 4,
        BIT_DEPTH_NOT_SET = 5, // a fresh sample file
    };

    uint64_t length = 0; // frames
    AudioBitDepth bitDepth = BIT_DEPTH_NOT_SET;
    uint32_t channels = 0;
    uint32_t sampleRate = 0;

    // 0 for "not set" and any unknown value.
    static uint32_t bytesPerSample(AudioBitDepth depth) {
        switch (depth) {
        case BIT_DEPTH_8:
            return 1;
        case BIT_DEPTH_16:
            return 2;
        case BIT_DEPTH_24:
            return 3;
        case BIT_DEPTH_32:
        case BIT_DEPTH_FLOAT:
            return 4;
        default:
            return 0;
        }
    }
    uint32_t bytesPerSample() const { return bytesPerSample(bitDepth); }
};

// Frames [start, end]; the comparisons treat end as inclusive, so touching ranges intersect.
struct SampleRange {
    int64_t start = 0;
    int64_t end = 0;

    SampleRange() = default;
    SampleRange(int64_t s, int64_t e) : start(s), end(e) {}

    int32_t length() const { return int32_t(end - start); }
    bool intersects(int pos, int len) const { return start <= int64_t(pos) + len && end >= pos; }
    bool intersects(SampleRange const& r) const { return start <= r.end && end >= r.start; }
    bool contains(int pos, int len) const { return pos >= start && int64_t(pos) + len <= end; }
    bool contains(SampleRange const& r) const { return r.start >= start && r.end <= end; }
    static SampleRange fromRangeWhichCanBeReversed(int64_t a, int64_t b) {
        return a < b ? SampleRange(a, b) : SampleRange(b, a);
    }
};

} // namespace engine
