/*
 * Pins down the storage and state rules of AudioBuffer. A state of 0 means compressed: eight float
 * slots hold a repeating pattern of one value per channel. A state equal to the channel count
 * means full, with interleaved samples for the frames. The helpers build buffers in either state,
 * and the tests check sizes, alignment, state changes, copies, statistics and views against them.
 * Samples are written through data() before afterWrite, since that call spreads the pattern or
 * marks the buffer full.
 */
#include "src/main/cpp/dsp/AudioBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

using namespace engine;

namespace {

// Frees the raw storage from the create functions without running a destructor.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using BufferPtr = std::unique_ptr<AudioBuffer, FreeDeleter>;

// The buffer starts compressed and silent, so a caller that writes samples must still call
// afterWrite to change the state.
BufferPtr make(uint32_t frames, uint32_t channels) {
    return BufferPtr(AudioBuffer::create(frames, channels));
}

// A compressed buffer holding one constant per channel.
BufferPtr constant(uint32_t frames, uint32_t channels, std::initializer_list<float> values) {
    // The list may be longer than the channel count, up to the eight slots of the pattern:
    // afterWrite(true) repeats the first channels values over the rest.
    BufferPtr b = make(frames, channels);
    float* p = b->data();
    uint32_t c = 0;
    for (float v : values)
        p[c++] = v;
    b->afterWrite(true);
    return b;
}

// Writes real samples, so even a value of 0 leaves the buffer full rather than silent.
BufferPtr full(uint32_t frames, uint32_t channels, float value) {
    BufferPtr b = make(frames, channels);
    b->setUncompressedValue(value, frames);
    return b;
}

} // namespace

TEST(AudioBuffer, RequiredSizes) {
    struct Case {
        uint32_t frames, channels, total, total64, samples;
    };
    // A total is a 32-byte header plus the sample bytes rounded up to a multiple of 32. For 9 mono
    // frames, 36 bytes become 64 and the total 96; at 8 bytes per sample, 72 become 96 and the
    // total 128. The samples column is also in bytes: 128 x 2 x 4 = 1024.
    Case const cases[] = {
        {0, 2, 32, 32, 0},          {1, 1, 64, 64, 32},          {8, 1, 64, 96, 32},          {9, 1, 96, 128, 64},
        {128, 2, 1056, 2080, 1024}, {256, 8, 8224, 16416, 8192}, {1024, 1, 4128, 8224, 4096},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " x " << c.channels);
        EXPECT_EQ(AudioBuffer::getRequiredTotalSize(c.frames, c.channels), c.total);
        EXPECT_EQ(AudioBuffer::getRequiredTotalSize64(c.frames, c.channels), c.total64);
        EXPECT_EQ(getRequiredTotalSizeImpl(c.frames, c.channels, 4), c.total);
        // This size leaves out the header, so it is 32 less than total.
        EXPECT_EQ(getRequiredBufferSize(c.frames, c.channels, 4), c.samples);
    }
}

TEST(AudioBuffer, CreatedCompressedSilentAndAligned) {
    for (uint32_t channels : {1u, 2u, 4u, 8u}) {
        for (uint32_t frames : {0u, 1u, 7u, 256u}) {
            BufferPtr b = make(frames, channels);
            SCOPED_TRACE(testing::Message() << frames << " x " << channels);
            // The object needs 32-byte alignment, while its sample data is checked for 16.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(b.get()) % 32, 0u);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(b->data()) % 16, 0u);
            EXPECT_EQ(b->state, 0);
            EXPECT_EQ(b->channels, channels);
            EXPECT_EQ(b->frames, frames);
            EXPECT_EQ(b->bytesPerSample, 4u);
            EXPECT_TRUE(b->isSilent());
            EXPECT_TRUE(b->isQuiet(frames));
            EXPECT_EQ(b->max(frames), 0.0f);
            // The whole pattern is zero, whatever channel count reads it.
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(b->data()[i], 0.0f);
            EXPECT_TRUE(b->isBufferStateValid());
        }
    }
}

TEST(AudioBuffer, OtherConstructionsZeroTheWholePattern) {
    // Samples are 8 bytes wide here, but the pattern is still read as eight floats.
    std::unique_ptr<AudioBuffer, FreeDeleter> wide(AudioBuffer::create64(16, 2));
    EXPECT_EQ(wide->bytesPerSample, 8u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide.get()) % 32, 0u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(wide->data()[i], 0.0f);

    // Exactly enough for one frame of eight channels: 32 bytes of header and 8 * 4 bytes of
    // samples. The 0xAB fill proves that the zeros come from createOnStack.
    alignas(32) unsigned char memory[64];
    std::memset(memory, 0xAB, sizeof memory);
    // The buffer lives inside memory, so it is not freed and must not outlast the array.
    AudioBuffer* onStack = AudioBuffer::createOnStack(1, 8, memory);
    EXPECT_TRUE(onStack->isSilent());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(onStack->data()[i], 0.0f);

    // Copy construction takes over neither the samples nor the dimensions; the result is an empty
    // header with all fields zero.
    AudioBuffer copy(*onStack);
    EXPECT_EQ(copy.state, 0);
    EXPECT_EQ(copy.channels, 0u);
    EXPECT_EQ(copy.frames, 0u);
    EXPECT_EQ(copy.bytesPerSample, 0u);
}

TEST(AudioBuffer, AfterWriteSpreadsThePatternByChannelCount) {
    struct Case {
        uint32_t channels;
        float first[8];
        float pattern[8];
    };
    Case const cases[] = {
        {1, {0.25f}, {0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f}},
        {2, {0.5f, -0.5f}, {0.5f, -0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f, -0.5f}},
        {4, {1, 2, 3, 4}, {1, 2, 3, 4, 1, 2, 3, 4}},
        {8, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (Case const& c : cases) {
        BufferPtr b = full(16, c.channels, 9.0f);
        // Copies all eight slots, so those beyond the channel count hold zeros that
        // afterWrite(true) has to overwrite with the repeated pattern.
        std::memcpy(b->data(), c.first, sizeof c.first);
        b->afterWrite(true);
        EXPECT_EQ(b->state, 0);
        EXPECT_EQ(std::memcmp(b->data(), c.pattern, 32), 0) << c.channels;
        EXPECT_TRUE(b->isBufferStateValid());
        // Changes the state back to the channel count; the samples are now taken as they stand.
        b->afterWrite(false);
        EXPECT_EQ(b->state, int32_t(c.channels));
    }
}

// The template argument is the channel count. It decides how many of the four lanes are used: one
// is repeated eight times, two four times, four twice.
TEST(AudioBuffer, AfterCompressedWriteFromAVector) {
    float const lanes[4] = {1, 2, 3, 4};
    BufferPtr mono = make(8, 1), stereo = make(8, 2), quad = make(8, 4);
    mono->afterCompressedWrite<1>(lanes);
    stereo->afterCompressedWrite<2>(lanes);
    quad->afterCompressedWrite<4>(lanes);
    float const monoPattern[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    float const stereoPattern[8] = {1, 2, 1, 2, 1, 2, 1, 2};
    float const quadPattern[8] = {1, 2, 3, 4, 1, 2, 3, 4};
    EXPECT_EQ(std::memcmp(mono->data(), monoPattern, 32), 0);
    EXPECT_EQ(std::memcmp(stereo->data(), stereoPattern, 32), 0);
    EXPECT_EQ(std::memcmp(quad->data(), quadPattern, 32), 0);
    // Four lanes cannot hold eight channels, so this form ignores them and only marks the buffer
    // compressed.
    BufferPtr octa = full(8, 8, 3.0f);
    octa->afterCompressedWrite<8>(lanes);
    EXPECT_EQ(octa->state, 0);
    EXPECT_EQ(octa->data()[7], 3.0f); // the caller wrote all eight slots
    BufferPtr f = make(8, 2);
    f->afterFullWrite<2>();
    EXPECT_EQ(f->state, 2);
}

TEST(AudioBuffer, SilenceQuietnessAndRanges) {
    // isSilent looks for the compressed state and does not scan a full buffer, whereas isQuiet
    // measures the samples. Hence the two answers differ for the same zeros.
    BufferPtr zeros = full(16, 1, 0.0f);
    EXPECT_FALSE(zeros->isSilent());
    EXPECT_TRUE(zeros->isQuiet(16));

    BufferPtr tiny = full(16, 1, 0.0f);
    // The limit of isQuiet lies between these two powers: 2^-22 is too loud and 2^-23 passes.
    tiny->data()[5] = std::ldexp(1.0f, -22);
    EXPECT_FALSE(tiny->isQuiet(16));
    tiny->data()[5] = std::ldexp(1.0f, -23);
    EXPECT_TRUE(tiny->isQuiet(16));
    // NaN is treated differently by the checks: it fails isQuiet and areRangesValid but passes
    // isQuieterThan, so the latter cannot be used to detect bad samples.
    tiny->data()[5] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(tiny->isQuiet(16));
    EXPECT_TRUE(tiny->isQuieterThan(16, 0.1f)); // a NaN is not loud
    EXPECT_FALSE(tiny->areRangesValid(16));

    EXPECT_TRUE(constant(16, 2, {0.05f, -0.05f})->isQuieterThan(16, 0.1f));
    EXPECT_FALSE(constant(16, 2, {0.05f, -0.2f})->isQuieterThan(16, 0.1f));
    // A magnitude of exactly one million is still valid, and one more is not.
    EXPECT_TRUE(constant(16, 2, {999999.0f, -1000000.0f})->areRangesValid(16));
    EXPECT_FALSE(constant(16, 1, {1000001.0f})->areRangesValid(16));
    EXPECT_FALSE(constant(16, 2, {0.0f, 1.0f})->isSilent());
}

TEST(AudioBuffer, CompressedValueComparisons) {
    // The smallest float above 1 separates exact from tolerant comparison: a second argument of 1
    // or 2 accepts it, while 0 or no argument demands equality.
    float const oneUlpAbove = std::nextafter(1.0f, 2.0f); // 1.0000001
    BufferPtr near = constant(16, 2, {oneUlpAbove, oneUlpAbove});
    EXPECT_TRUE(near->compressedValueEquals(1.0f, 2));
    EXPECT_TRUE(near->compressedValueEquals(1.0f, 1));
    EXPECT_FALSE(near->compressedValueEquals(1.0f, 0));
    EXPECT_FALSE(near->compressedValueEquals(1.0f));
    EXPECT_TRUE(near->compressedValueEquals(oneUlpAbove));
    // A full buffer does not match, even though all its samples have the value.
    EXPECT_FALSE(full(16, 2, 1.0f)->compressedValueEquals(1.0f, 2));
    EXPECT_FALSE(full(16, 2, 1.0f)->compressedValueEquals(1.0f));
}

TEST(AudioBuffer, RampCopiesAndClears) {
    BufferPtr ramp = make(8, 1);
    // Starts at 0, adds 0.25 per frame and clips to the range 0 to 1, so the fifth sample reaches
    // 1 and the rest stay there.
    ramp->fillWithClippedRamp(0, 0.25f, 0, 1, 8);
    float const expected[8] = {0, 0.25f, 0.5f, 0.75f, 1, 1, 1, 1};
    EXPECT_EQ(std::memcmp(ramp->data(), expected, sizeof expected), 0);
    EXPECT_EQ(ramp->state, 1);

    BufferPtr stereo = make(4, 2);
    for (int i = 0; i < 8; ++i)
        stereo->data()[i] = float(i + 1);
    stereo->afterWrite(false);
    // The end frame is exclusive: frames 2 and 3 of the right channel are samples 5 and 7.
    stereo->clearChannel(1, 2, 4);
    float const cleared[8] = {1, 2, 3, 4, 5, 0, 7, 0};
    EXPECT_EQ(std::memcmp(stereo->data(), cleared, sizeof cleared), 0);
    stereo->clearChannel(2, 0, 4); // no such channel
    EXPECT_EQ(std::memcmp(stereo->data(), cleared, sizeof cleared), 0);

    // A constant that loses part of one channel becomes a full buffer.
    BufferPtr level = constant(8, 2, {0.5f, -0.5f});
    // The pattern cannot express a change over time, so the constant is first written out for all
    // frames and then zeroed from frame 6 on the left.
    level->clearChannel(0, 6, 8);
    EXPECT_EQ(level->state, 2);
    for (uint32_t f = 0; f < 8; ++f) {
        EXPECT_EQ(level->data()[2 * f], f >= 6 ? 0.0f : 0.5f) << f;
        EXPECT_EQ(level->data()[2 * f + 1], -0.5f) << f;
    }
    BufferPtr silent = make(8, 2);
    // Clearing what is already silent needs no expansion, so the buffer stays compressed.
    silent->clearChannel(0, 0, 8);
    EXPECT_TRUE(silent->isSilent());

    BufferPtr target = full(8, 2, 3.0f);
    // Despite its name, copyTo copies from the argument into the object it is called on, and takes
    // over the state of the source.
    target->copyTo(*constant(8, 2, {0.1f, 0.2f}), 8);
    EXPECT_TRUE(target->isCompressed());
    EXPECT_FLOAT_EQ(target->data()[7], 0.2f);
    target->copyTo(*stereo, 4);
    EXPECT_EQ(target->state, 2);
    EXPECT_EQ(std::memcmp(target->data(), cleared, sizeof cleared), 0);

    float values[3] = {4, 5, 6};
    BufferPtr imported = make(3, 1);
    imported->importFromFloatPtr(values, 3);
    EXPECT_EQ(imported->state, 1);
    EXPECT_EQ(imported->data()[2], 6.0f);

    // Five frames are asked for but all eight slots are expected to be filled: the expansion
    // writes whole blocks, so the destination needs room up to the next multiple of eight.
    alignas(32) float expanded[8];
    constant(5, 1, {0.75f})->expandTo(expanded, 5);
    for (float v : expanded)
        EXPECT_EQ(v, 0.75f);

    BufferPtr cleanable = full(8, 4, 1.0f);
    cleanable->clear();
    EXPECT_TRUE(cleanable->isSilent());
}

// A copy between channel counts takes the channels both buffers have and silences the others; a
// narrower source is never read past its own samples (the sanitizers of the test builds see it).
TEST(AudioBuffer, CopyBetweenChannelCountsKeepsTheSharedChannelsAndSilencesTheRest) {
    // Five frames are no multiple of four or eight, so a block-wise copy also has a remainder to
    // handle.
    constexpr uint32_t FRAMES = 5;
    for (uint32_t from : {1u, 2u, 4u, 8u}) {
        for (uint32_t to : {1u, 2u, 4u, 8u}) {
            SCOPED_TRACE(testing::Message() << from << " into " << to);
            // Sample f of channel c is 10 f + c + 1; a constant is c + 1 on channel c.
            BufferPtr source = make(FRAMES, from);
            for (uint32_t i = 0; i < FRAMES * from; ++i)
                source->data()[i] = float(10 * (i / from) + i % from + 1);
            source->afterWrite(false);
            // The old -3 would show up in any channel that the copy fails to silence.
            BufferPtr target = full(FRAMES, to, -3.0f);
            target->copyTo(*source, FRAMES);
            ASSERT_EQ(target->state, int32_t(to));
            for (uint32_t f = 0; f < FRAMES; ++f)
                for (uint32_t c = 0; c < to; ++c)
                    EXPECT_EQ(target->data()[f * to + c], c < from ? float(10 * f + c + 1) : 0.0f) << f << " " << c;

            BufferPtr level = make(FRAMES, from);
            for (uint32_t c = 0; c < 8; ++c)
                level->data()[c] = float(c % from + 1);
            level->afterWrite(true);
            target->copyTo(*level, FRAMES);
            ASSERT_TRUE(target->isCompressed());
            // The pattern must be rebuilt for the target's channel count. Two channels into four
            // give 1, 2, 0, 0, 1, 2, 0, 0.
            for (uint32_t slot = 0; slot < 8; ++slot) {
                uint32_t const c = slot % to;
                EXPECT_EQ(target->data()[slot], c < from ? float(c + 1) : 0.0f) << slot;
            }
        }
    }
}

TEST(AudioBuffer, StateValidity) {
    BufferPtr b = constant(16, 2, {0.5f, 0.25f});
    EXPECT_TRUE(b->isBufferStateValid());
    b->data()[6] = 0.0f; // slot 6 must repeat slot 4
    EXPECT_FALSE(b->isBufferStateValid());
    b->afterWrite(false);
    EXPECT_TRUE(b->isBufferStateValid()); // a full buffer's samples are not checked
    // The buffer is full at this point, so the frame count alone makes it invalid.
    b->frames = 65537;
    EXPECT_FALSE(b->isBufferStateValid());
    b->frames = 16;
    // With the frame count restored, the state is what fails: 9 is neither 0 nor the channel count
    // of 2.
    b->state = 9;
    EXPECT_FALSE(b->isBufferStateValid());

    int const identity[2] = {0, 1}, swapped[2] = {1, 0};
    EXPECT_TRUE(b->isIndentityChannelMap(2, identity));
    EXPECT_FALSE(b->isIndentityChannelMap(2, swapped));
    // The entries are in order, but a map for one channel does not fit this two-channel buffer.
    EXPECT_FALSE(b->isIndentityChannelMap(1, identity));
}

TEST(AudioBuffer, StatisticsInFourLanes) {
    BufferPtr b = make(10, 1);
    // Ten values make two groups of four and a remainder of two. The last value, -10, is both the
    // minimum and the largest magnitude, so a skipped remainder would be noticed. The sum is -5,
    // which gives the mean of -0.5.
    float const values[10] = {1, -2, 3, -4, 5, -6, 7, -8, 9, -10};
    std::memcpy(b->data(), values, sizeof values);
    b->afterWrite(false);
    EXPECT_EQ(b->max(10), 9.0f);
    EXPECT_EQ(b->min(10), -10.0f);
    EXPECT_EQ(b->maxabs(10), 10.0f);
    EXPECT_EQ(b->minabs(10), 1.0f);
    EXPECT_EQ(b->sumabs(10), 55.0f);
    EXPECT_FLOAT_EQ(b->mean(10), -0.5f);

    // A compressed buffer is measured over its 8-slot pattern.
    BufferPtr level = constant(10, 2, {0.5f, -0.25f});
    EXPECT_EQ(level->max(10), 0.5f);
    EXPECT_EQ(level->min(10), -0.25f);
    EXPECT_FLOAT_EQ(level->mean(10), 0.125f);
    // Four times 0.5 plus four times 0.25 is 3, whatever the frame count; ten real frames would
    // have given 7.5.
    EXPECT_FLOAT_EQ(level->sumabs(10), 3.0f);
    auto [leftPeak, rightPeak] = level->maxabsStereo(10);
    EXPECT_EQ(leftPeak, 0.5f);
    EXPECT_EQ(rightPeak, 0.25f);
    auto [leftMean, rightMean] = level->meanStereo(10);
    EXPECT_FLOAT_EQ(leftMean, 0.5f);
    EXPECT_FLOAT_EQ(rightMean, -0.25f);

    BufferPtr stereo = make(3, 2);
    float const frames[6] = {0.1f, -0.9f, -0.3f, 0.2f, 0.6f, 0.4f};
    std::memcpy(stereo->data(), frames, sizeof frames);
    stereo->afterWrite(false);
    // Six values: raised to the eight-value minimum, so two more (zero) slots join in.
    stereo->data()[6] = stereo->data()[7] = 0;
    // Left has magnitudes 0.1, 0.3 and 0.6, right 0.9, 0.2 and 0.4; the zero slots change neither
    // peak.
    auto [l, r] = stereo->maxabsStereo(3);
    EXPECT_FLOAT_EQ(l, 0.6f);
    EXPECT_FLOAT_EQ(r, 0.9f);
}

TEST(AudioBuffer, ViewsSnapshotTheCompressedConstant) {
    BufferPtr level = constant(8, 1, {0.75f});
    AudioBufferWriter writer = level->writer();
    EXPECT_TRUE(writer.wasCompressed);
    EXPECT_EQ(writer.compressedValue, 0.75f);
    EXPECT_EQ(writer.data, level->data());
    AudioBufferReader reader = level->reader();
    EXPECT_EQ(reader.buffer, level.get());
    EXPECT_EQ(reader.data, level->data());
    // The temporary buffer is freed at the end of this statement, so only the values stored in the
    // writer may be read afterwards, not its pointers.
    AudioBufferWriter fullWriter = full(8, 1, 2.0f)->writer();
    EXPECT_FALSE(fullWriter.wasCompressed);
    EXPECT_EQ(fullWriter.compressedValue, 0.0f);
    AudioBufferWriter none;
    EXPECT_EQ(none.buffer, nullptr);
    EXPECT_EQ(level->debugSize(), 8u);
    EXPECT_EQ(level->debugLen(), 8u);
}

// Every block-wise operation on buffers of awkward sizes stays inside the exact allocation (ASan checks).
TEST(AudioBuffer, BlockOperationsStayInsideTheAllocation) {
    for (uint32_t channels : {1u, 2u, 4u, 8u}) {
        // Odd frame counts leave a remainder for the block loops, most of all in mono, where they
        // are also the sample counts.
        for (uint32_t frames : {1u, 3u, 9u, 33u, 127u}) {
            BufferPtr a = make(frames, channels);
            BufferPtr b = make(frames, channels);
            a->setUncompressedValue(0.5f, frames);
            b->copyTo(*a, frames);
            b->clearChannel(int32_t(channels - 1), 0, int32_t(frames));
            // Eight values fit even the smallest buffer here, since one mono frame already takes
            // 32 bytes of sample storage.
            BufferPtr c = constant(frames, channels, {0.25f, 0.5f, 0.75f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f});
            c->clearChannel(0, 0, int32_t(frames));
            EXPECT_EQ(c->state, int32_t(channels));
            // The results are dropped on purpose: these calls are made for the memory they touch.
            b->maxabs(frames);
            b->sumabs(frames);
            b->isQuiet(frames);
            b->areRangesValid(frames);
            b->mean(frames);
            if (channels == 1) {
                BufferPtr ramp = make(frames, 1);
                ramp->fillWithClippedRamp(0, 1, 0, 1000, frames);
                // With a step of 1 and a maximum of 1000, the largest ramp ends at 126 and is
                // never clipped.
                EXPECT_EQ(ramp->data()[frames - 1], float(frames - 1));
            }
            if (channels == 2) {
                b->maxabsStereo(frames);
                b->meanStereo(frames);
            }
        }
    }
}
