/*
 * Checks how AudioBuffer converts to and from packed integers, interleaved floats, channel arrays,
 * mono or stereo, and decibels. The two helpers prepare its two states: compressed, with one value
 * per channel, and full, with real interleaved samples. Both write through data() first and then
 * call afterWrite, which settles the state the conversions branch on. Expected values are mostly
 * exact, so rounding, saturation and channel order are pinned down.
 */
#include "src/main/cpp/dsp/AudioBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace engine;

namespace {

// Buffers come from AudioBuffer::create and are released with std::free, so no destructor runs.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using BufferPtr = std::unique_ptr<AudioBuffer, FreeDeleter>;

// The number of values is the channel count: {1.0f, 0.0f} gives a stereo buffer with 1 on the left
// and 0 on the right.
BufferPtr constant(uint32_t frames, std::vector<float> const& values) {
    BufferPtr b(AudioBuffer::create(frames, uint32_t(values.size())));
    std::memcpy(b->data(), values.data(), values.size() * sizeof(float));
    b->afterWrite(true);
    return b;
}

// The sample count must be a multiple of channels: the division drops a partial frame, while
// memcpy still copies its samples.
BufferPtr full(uint32_t channels, std::vector<float> const& samples) {
    BufferPtr b(AudioBuffer::create(uint32_t(samples.size()) / channels, channels));
    std::memcpy(b->data(), samples.data(), samples.size() * sizeof(float));
    b->afterWrite(false);
    return b;
}

int const IDENTITY[8] = {0, 1, 2, 3, 4, 5, 6, 7};

TEST(AudioBufferConversions, Int16TruncatesAndSaturates) {
    // 8 frames take the run, 3 the per-channel path: both must agree.
    for (uint32_t frames : {8u, 3u}) {
        SCOPED_TRACE(frames);
        BufferPtr b(AudioBuffer::create(8, 1));
        float const values[8] = {1.0f, -1.0f, 0.5f, -0.5f, 2.0f, -3.0f, 0.99999f, std::nanf("")};
        std::memcpy(b->data(), values, sizeof values);
        b->afterWrite(false);
        int16_t out[8] = {};
        b->toInterleavedInt16Data(out, frames, 1, IDENTITY);
        // The scale is 32768: 0.5 gives 16384, and 0.99999 gives 32767.67, cut to 32767. 1.0 would
        // be 32768, one too many for int16, so it saturates. NaN is expected at the minimum.
        int16_t const expected[8] = {32767, -32768, 16384, -16384, 32767, -32768, 32767, -32768};
        for (uint32_t i = 0; i < frames; ++i)
            EXPECT_EQ(out[i], expected[i]) << i;
    }
}

TEST(AudioBufferConversions, Int24AndInt32) {
    BufferPtr one = constant(8, {1.0f});
    uint8_t bytes[3 * 8] = {};
    // The result is 0x7FFFFF stored low byte first, the largest positive 24-bit value.
    one->toInterleavedInt24Data(bytes, 1, 1, IDENTITY);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_EQ(bytes[2], 0x7F);

    BufferPtr b = full(1, {1.0f, -1.5f, -1.0f, 0.5f, 4.0f, std::nanf(""), 0.0f, -0.25f});
    int32_t out[8];
    b->toInterleavedInt32Data(out, 8, 1, IDENTITY);
    int32_t const expected[8] = {2147483647, INT32_MIN, INT32_MIN, 1073741824, 2147483647, INT32_MIN, 0, -536870912};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;

    BufferPtr in(AudioBuffer::create(8, 1));
    // Little-endian input: the first three bytes form 0x123456 = 1193046, the last three 0x800000,
    // which sign-extends to -8388608 and so to -1.0.
    uint8_t const encoded[6] = {0x56, 0x34, 0x12, 0x00, 0x00, 0x80};
    in->fromInterleavedInt24Data(encoded, 2, 1, IDENTITY);
    EXPECT_FALSE(in->isCompressed());
    EXPECT_EQ(in->data()[0], 1193046.0f / 8388608.0f);
    EXPECT_EQ(in->data()[1], -1.0f);
}

TEST(AudioBufferConversions, AChannelMapPlacesChannelsAndLeavesOthersAlone) {
    BufferPtr stereo = full(2, {1, -1, 2, -2});
    float out[8];
    for (float& v : out)
        v = 99;
    // map[c] is the slot of buffer channel c in the outer four-channel frame, so the left sample
    // lands in slot 3 and the right in slot 0. The 99s show that unmapped slots are not written.
    int const map[2] = {3, 0};
    stereo->toInterleavedFloat32Data(out, 2, 4, map, false);
    float const expected[8] = {-1, 99, 99, 1, -2, 99, 99, 2};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;

    BufferPtr back(AudioBuffer::create(2, 2));
    // Reading with the same map undoes the placement.
    back->fromInterleavedFloat32Data(out, 2, 4, map);
    EXPECT_EQ(back->data()[0], 1);
    EXPECT_EQ(back->data()[3], -2);
}

TEST(AudioBufferConversions, FloatOutputClipsOnRequestAndRepeatsACompressedPattern) {
    BufferPtr loud = full(1, {1.5f, -3.0f, 0.25f, 0, 0, 0, 0, 0});
    float out[8];
    loud->toInterleavedFloat32Data(out, 3, 1, IDENTITY, true);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], -1.0f);
    EXPECT_EQ(out[2], 0.25f);
    loud->toInterleavedFloat32Data(out, 3, 1, IDENTITY, false);
    EXPECT_EQ(out[0], 1.5f);
    EXPECT_EQ(out[1], -3.0f);

    BufferPtr c = constant(8, {0.5f, -0.5f});
    float pairs[6];
    c->toInterleavedFloat32Data(pairs, 3, 2, IDENTITY, true);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(pairs[i], i % 2 ? -0.5f : 0.5f);
}

TEST(AudioBufferConversions, ChannelArrays) {
    float l[8], r[8];
    float* arrays[2] = {l, r};
    // The temporary buffer lives until the end of the statement, long enough for the copy.
    constant(8, {0.25f})->toChannelArray(arrays, 8);
    EXPECT_EQ(l[7], 0.25f);
    constant(8, {0.25f, -0.25f})->toChannelArray(arrays, 8);
    EXPECT_EQ(l[5], 0.25f);
    EXPECT_EQ(r[5], -0.25f);

    float zeros[2][8] = {};
    float const* in[2] = {zeros[0], zeros[1]};
    BufferPtr b(AudioBuffer::create(8, 2));
    b->fromChannelArrayWithRangeCheck(in, 8);
    EXPECT_TRUE(b->isSilent());
    // Frame 6 of channel 1 is interleaved sample 6 * 2 + 1 = 13; this one non-zero value rules out
    // the compressed form.
    zeros[1][6] = 0.001f;
    b->fromChannelArrayWithRangeCheck(in, 8);
    EXPECT_FALSE(b->isCompressed());
    EXPECT_EQ(b->data()[13], 0.001f);

    float peak[2][8] = {{0.5f, -0.9f}, {0.1f}};
    float const* p[2] = {peak[0], peak[1]};
    EXPECT_FLOAT_EQ(b->fromChannelArrayWithMaxAsOutput(p, 8), 0.9f);

    float mono[8];
    // Mono is the average of both channels: (1 + 0) / 2 and (0.5 + 0.5) / 2.
    full(2, {1, 0, 0.5f, 0.5f})->toChannelArrayMono(mono, 2);
    EXPECT_EQ(mono[0], 0.5f);
    EXPECT_EQ(mono[1], 0.5f);
}

TEST(AudioBufferConversions, MonoAndStereoFolding) {
    BufferPtr s(AudioBuffer::create(8, 2));
    s->fromMonoToStereo(*constant(8, {0.3f}), 8);
    EXPECT_TRUE(s->isCompressed());
    EXPECT_EQ(s->data()[0], 0.3f);
    EXPECT_EQ(s->data()[1], 0.3f);
    BufferPtr m(AudioBuffer::create(8, 1));
    m->fromStereoToMono(*constant(8, {1.0f, 0.0f}), 8);
    EXPECT_TRUE(m->isCompressed());
    EXPECT_EQ(m->data()[0], 0.5f);
    // The same target goes from compressed to full, because the state follows the source.
    m->fromStereoToMono(*full(2, {1, 3, 2, 2}), 2);
    EXPECT_FALSE(m->isCompressed());
    EXPECT_EQ(m->data()[0], 2.0f);
}

TEST(AudioBufferConversions, Decibels) {
    // Zero and negative input have no finite logarithm and are expected at the -300 dB floor; 0.5
    // gives 20 * log10(0.5) = -6.0206.
    BufferPtr b = full(1, {0.0f, 1.0f, -1.0f, 0.5f, 0, 0, 0, 0});
    b->linearToDb(8);
    EXPECT_FLOAT_EQ(b->data()[0], -300.0f);
    EXPECT_NEAR(b->data()[1], 0.0f, 1e-5);
    EXPECT_FLOAT_EQ(b->data()[2], -300.0f);
    EXPECT_NEAR(b->data()[3], -6.0206f, 1e-4);
    BufferPtr c = constant(8, {-6.0206f});
    c->dbToLinear(8);
    EXPECT_TRUE(c->isCompressed());
    EXPECT_NEAR(c->data()[0], 0.5f, 1e-5);
}

} // namespace
