// The sample container of every audio outport: a 16-byte header followed directly by frame-interleaved
// samples, in one 32-byte-aligned heap block.
//
// Two forms. Full: one value per sample, state = channel count. Compressed: state = 0 and the whole chunk
// is one constant per channel, held as the 32-byte pattern at the start of the samples (8 float slots laid
// out as the first 8 interleaved samples would be: mono x8, stereo LR x4, quad x2, octa x1). `state` is also
// the read stride per frame, so code walking frames reads a compressed input from its pattern over and
// over without a branch. Every operation keeps its result compressed when all its inputs are.
//
// Sizes: round-up-to-32(frames * channels * 4) + 32 bytes, so whole blocks of 8 floats can be read and
// written up to the rounded count. A buffer is written by one processor per chunk and read afterwards by
// the processors connected to its outport; nothing here locks, allocates (after creation) or calls the
// system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace engine {

class AudioBuffer;

// Light views for the vector functions.
struct AudioBufferReader {
    AudioBufferReader() = default;
    explicit AudioBufferReader(AudioBuffer const* b);
    AudioBuffer const* buffer = nullptr;
    float const* data = nullptr;
};

struct AudioBufferWriter {
    AudioBufferWriter() = default;
    explicit AudioBufferWriter(AudioBuffer* b);
    AudioBuffer* buffer = nullptr;
    float* data = nullptr;
    // The constant of a compressed destination, kept so that an operation that expands it can still read
    // the old value after it has begun to overwrite the pattern.
    bool wasCompressed = false;
    float compressedValue = 0;
};

uint32_t getRequiredTotalSizeImpl(uint32_t frames, uint32_t channels, uint32_t bytesPerSample);
// The sample area alone.
uint32_t getRequiredBufferSize(uint32_t frames, uint32_t channels, uint32_t bytesPerSample);

class alignas(32) AudioBuffer {
public:
    static constexpr uint32_t MAX_FRAMES = 65536;
    static constexpr uint32_t HEADER_SIZE = 16;
    static constexpr uint32_t PATTERN_SIZE = 32;
    static constexpr uint32_t PATTERN_SLOTS = 8;
    // The smallest block that holds the header and the whole pattern.
    static constexpr uint32_t MIN_BLOCK_SIZE = HEADER_SIZE + PATTERN_SIZE;

    // Compressed silent float buffer from posix_memalign; released with free(). Throws std::bad_alloc.
    static AudioBuffer* create(uint32_t frames, uint32_t channels);
    // The same with 8-byte samples.
    static AudioBuffer* create64(uint32_t frames, uint32_t channels);
    // A 32-byte-aligned block of that size; throws std::bad_alloc.
    static void* allocate(uint32_t bytes);
    // Writes the header of a compressed silent float buffer into caller-owned memory of at least
    // max(getRequiredTotalSize(frames, channels), MIN_BLOCK_SIZE) bytes.
    static AudioBuffer* createOnStack(uint32_t frames, uint32_t channels, void* memory);
    static uint32_t getRequiredTotalSize(uint32_t frames, uint32_t channels) {
        return getRequiredTotalSizeImpl(frames, channels, 4);
    }
    static uint32_t getRequiredTotalSize64(uint32_t frames, uint32_t channels) {
        return getRequiredTotalSizeImpl(frames, channels, 8);
    }

    // A header on this object; zeroes the four sample slots the object itself covers.
    AudioBuffer(uint32_t frames, uint32_t channels, uint64_t bytesPerSample);
    // Copying never copies a buffer: the copy is an empty compressed header.
    AudioBuffer(AudioBuffer const&);
    AudioBuffer& operator=(AudioBuffer const&) = delete;

    float* data() { return reinterpret_cast<float*>(reinterpret_cast<unsigned char*>(this) + HEADER_SIZE); }
    float const* data() const {
        return reinterpret_cast<float const*>(reinterpret_cast<unsigned char const*>(this) + HEADER_SIZE);
    }
    bool isCompressed() const { return state == 0; }
    uint32_t getChannels() const { return channels; }
    uint32_t getFrames() const { return frames; }
    uint32_t debugSize() const { return frames * channels; }
    uint32_t debugLen() const { return frames; }
    AudioBufferReader reader() const { return AudioBufferReader(this); }
    AudioBufferWriter writer() { return AudioBufferWriter(this); }

    // Form transitions; every writing operation ends with one of them.
    void afterWrite(bool compressed);
    template <unsigned N>
    void afterFullWrite() {
        state = int32_t(N);
    }
    template <unsigned N>
    void afterCompressedWrite(float const* v);
    void clear();
    void setUncompressedValue(float value, uint32_t frameCount);
    void copyTo(AudioBuffer const& source, uint32_t frameCount);
    void importFromFloatPtr(float const* source, uint32_t count);
    // Writes count values rounded up to a multiple of 8: dst must hold that many.
    void expandTo(float* dst, uint32_t count) const;
    void clearChannel(int32_t channel, int32_t firstFrame, int32_t endFrame);
    void fillWithClippedRamp(float start, float step, float minimum, float maximum, uint32_t frameCount);

    // Tests.
    bool isSilent() const;
    bool compressedValueEquals(float value) const;
    bool compressedValueEquals(float value, int32_t ulps) const;
    bool isQuiet(uint32_t frameCount) const;
    bool isQuieterThan(uint32_t frameCount, float threshold) const;
    bool areRangesValid(uint32_t frameCount) const;
    bool isBufferStateValid() const;
    bool isIndentityChannelMap(uint32_t channelCount, int const* map) const;

    // Statistics over frameCount frames (a compressed buffer over its whole pattern).
    float max(uint32_t frameCount) const;
    float min(uint32_t frameCount) const;
    float maxabs(uint32_t frameCount) const;
    float minabs(uint32_t frameCount) const;
    float sumabs(uint32_t frameCount) const;
    float mean(uint32_t frameCount) const;
    std::pair<float, float> maxabsStereo(uint32_t frameCount) const;
    std::pair<float, float> meanStereo(uint32_t frameCount) const;

    // The header words.
    int32_t state;           // 0 = compressed, else the channel count (the frame stride)
    uint32_t channels;       // 1, 2, 4 or 8
    uint32_t frames;         // capacity
    uint32_t bytesPerSample; // 4 or 8

private:
    // The values an examining test looks at: the pattern's first `channels` slots, or all samples.
    uint32_t examinedCount(uint32_t frameCount) const { return state == 0 ? channels : frameCount * channels; }
    // The count the statistics run over: at least the 8 pattern slots.
    uint32_t statisticsCount(uint32_t frameCount) const {
        uint32_t n = examinedCount(frameCount);
        return n < PATTERN_SLOTS ? PATTERN_SLOTS : n;
    }

    float mSamples[4]; // the start of the sample area; the block continues past the object
};

static_assert(sizeof(AudioBuffer) == 32, "the declared buffer covers the header and four sample slots");

template <unsigned N>
void AudioBuffer::afterCompressedWrite(float const* v) {
    static_assert(N == 1 || N == 2 || N == 4 || N == 8);
    state = 0;
    if constexpr (N != 8) {
        float* pattern = data();
        for (unsigned i = 0; i < PATTERN_SLOTS; ++i)
            pattern[i] = v[i % N];
    }
}

} // namespace engine
