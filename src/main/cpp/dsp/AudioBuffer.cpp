/*
 * Keeps interleaved samples in one of two forms: a full one with a value per sample, and a
 * compressed one, marked by state 0, where a repeating 8-slot pattern stands for a signal that is
 * constant in each channel. New buffers start as compressed silence. Whoever writes the data must
 * also bring the state into line with it, because the queries and copies choose what to read by
 * the form. Several writers fill whole blocks of 8 values, so that block-wise readers find defined
 * values after the last frame.
 */
#include "src/main/cpp/dsp/AudioBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace engine {

namespace {

constexpr float QUIET_LEVEL = 1.1920929e-7f; // 2^-23
constexpr float VALID_RANGE = 1000000.0f;

// Clearing the low five bits after adding 31 gives the next multiple of 32: 33 becomes 64, while
// 32 stays 32.
uint32_t roundUpTo32(uint32_t bytes) {
    return (bytes + 31u) & ~31u;
}

uint32_t roundUpTo8(uint32_t count) {
    return (count + 7u) & ~7u;
}

// Copying the bytes reads the representation without the undefined behaviour of a pointer cast
// between unrelated types.
int32_t bitsOf(float value) {
    int32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Four lanes (lane k holds elements k, k + 4, ...) combined as (lane 0 + lane 2) + (lane 1 + lane 3), then
// the last 0 to 3 values one by one: the order in which 4-float vector code adds them up.
template <typename Map>
float laneSum(float const* values, uint32_t n, Map map) {
    // Float addition is not associative, so changing the number of lanes or the order of the final
    // additions can change the last bits of the result. With n = 6 the lanes take values 0 to 3,
    // and values 4 and 5 are added singly.
    float lanes[4] = {0, 0, 0, 0};
    uint32_t whole = n & ~3u;
    for (uint32_t i = 0; i < whole; i += 4) {
        for (uint32_t k = 0; k < 4; ++k)
            lanes[k] += map(values[i + k]);
    }
    float sum = (lanes[0] + lanes[2]) + (lanes[1] + lanes[3]);
    for (uint32_t i = whole; i < n; ++i)
        sum += map(values[i]);
    return sum;
}

// The start value must be neutral for pick, since it seeds the lanes and is returned unchanged
// when n is 0. The running result has to stay the first argument of pick, because larger and
// smaller treat their arguments differently for NaN.
template <typename Map, typename Pick>
float laneExtreme(float const* values, uint32_t n, float start, Map map, Pick pick) {
    float lanes[4] = {start, start, start, start};
    uint32_t whole = n & ~3u;
    for (uint32_t i = 0; i < whole; i += 4) {
        for (uint32_t k = 0; k < 4; ++k)
            lanes[k] = pick(lanes[k], map(values[i + k]));
    }
    float result = pick(pick(lanes[0], lanes[1]), pick(lanes[2], lanes[3]));
    for (uint32_t i = whole; i < n; ++i)
        result = pick(result, map(values[i]));
    return result;
}

float identity(float v) {
    return v;
}
float absolute(float v) {
    return std::fabs(v);
}
// A NaN in b makes the comparison false and keeps a, so NaN samples are passed over by the
// extremes.
float larger(float a, float b) {
    return b > a ? b : a;
}
float smaller(float a, float b) {
    return b < a ? b : a;
}

} // namespace

AudioBufferReader::AudioBufferReader(AudioBuffer const* b) : buffer(b), data(b->data()) {}

// The constant has to be saved here, before anything is written, because the samples occupy the
// same memory as the pattern. Only slot 0 is kept, which is the first channel's value.
AudioBufferWriter::AudioBufferWriter(AudioBuffer* b) : buffer(b), data(b->data()) {
    if (b->isCompressed()) {
        wasCompressed = true;
        compressedValue = b->data()[0];
    }
}

// 100 stereo frames of 4 bytes take 800 bytes, already a multiple of 32, so the total is 832. The
// arithmetic is 32-bit, so the product with its rounding must stay below 2^32.
uint32_t getRequiredTotalSizeImpl(uint32_t frames, uint32_t channels, uint32_t bytesPerSample) {
    return roundUpTo32(frames * channels * bytesPerSample) + 32u;
}

uint32_t getRequiredBufferSize(uint32_t frames, uint32_t channels, uint32_t bytesPerSample) {
    return roundUpTo32(frames * channels * bytesPerSample);
}

AudioBuffer::AudioBuffer(uint32_t frameCount, uint32_t channelCount, uint64_t sampleWidth)
    : state(0), channels(channelCount), frames(frameCount), bytesPerSample(uint32_t(sampleWidth)), mSamples{} {}

// Takes nothing from its source: the new object has 0 channels and 0 frames. Samples are
// transferred with copyTo.
AudioBuffer::AudioBuffer(AudioBuffer const&) : state(0), channels(0), frames(0), bytesPerSample(0), mSamples{} {}

// The block comes from posix_memalign, so it has to be released with free. Failure is reported
// through the return value and turned into an exception, so callers never see null.
void* AudioBuffer::allocate(uint32_t bytes) {
    void* block = nullptr;
    if (posix_memalign(&block, 32, bytes) != 0 || block == nullptr)
        throw std::bad_alloc();
    return block;
}

namespace {

// A compressed silent buffer in `memory`: the header and the whole 32-byte pattern zeroed, so that every
// slot a reader of any channel count may look at holds 0.
AudioBuffer* initialiseSilent(void* memory, uint32_t frames, uint32_t channels, uint32_t bytesPerSample) {
    // The constructor sets state 0, which makes the zeroed pattern the whole content. Samples
    // beyond the pattern stay uninitialised until something writes the full form.
    auto* buffer = new (memory) AudioBuffer(frames, channels, bytesPerSample);
    std::memset(buffer->data(), 0, AudioBuffer::PATTERN_SIZE);
    return buffer;
}

} // namespace

// A buffer of 0 frames is sized 32 bytes by the rule, which leaves no room for its pattern; such a block
// is made large enough for the header and pattern instead.
AudioBuffer* AudioBuffer::create(uint32_t frameCount, uint32_t channelCount) {
    uint32_t size = std::max(getRequiredTotalSize(frameCount, channelCount), MIN_BLOCK_SIZE);
    return initialiseSilent(allocate(size), frameCount, channelCount, 4);
}

AudioBuffer* AudioBuffer::create64(uint32_t frameCount, uint32_t channelCount) {
    uint32_t size = std::max(getRequiredTotalSize64(frameCount, channelCount), MIN_BLOCK_SIZE);
    return initialiseSilent(allocate(size), frameCount, channelCount, 8);
}

// The memory belongs to the caller and must have room for the header and the pattern even at 0
// frames, since no minimum size is applied here.
AudioBuffer* AudioBuffer::createOnStack(uint32_t frameCount, uint32_t channelCount, void* memory) {
    return initialiseSilent(memory, frameCount, channelCount, 4);
}

// The caller must have written one value per channel into the first slots. Stereo values L, R
// become L R L R L R L R, and three channels become a b c a b c a b. With 0 channels or more than
// 8, the period is all 8 slots and nothing is repeated.
void AudioBuffer::afterPatternWrite() {
    state = 0;
    float* pattern = data();
    uint32_t period = channels == 0 || channels > PATTERN_SLOTS ? PATTERN_SLOTS : channels;
    // Each slot copies the one a period before it, which already holds slot (i mod period): the same
    // values as indexing by the remainder, without a division per slot.
    for (uint32_t i = period; i < PATTERN_SLOTS; ++i)
        pattern[i] = pattern[i - period];
}

// Produces the full form although the values are all equal, for users that need real samples. 3
// stereo frames are 6 values, and 8 are written.
void AudioBuffer::setUncompressedValue(float value, uint32_t frameCount) {
    state = int32_t(channels);
    float* samples = data();
    uint32_t n = roundUpTo8(frameCount * channels);
    for (uint32_t i = 0; i < n; ++i)
        samples[i] = value;
}

// Data flows from source into this buffer. With equal channel counts a compressed source costs one
// pattern copy whatever the frame count, while a full one is copied up to the next multiple of 8
// values.
void AudioBuffer::copyTo(AudioBuffer const& source, uint32_t frameCount) {
    bool compressed = source.isCompressed();
    if (source.channels != channels) {
        copyChannelsFrom(source, frameCount);
        return;
    }
    if (compressed)
        std::memcpy(data(), source.data(), PATTERN_SIZE);
    else
        std::memcpy(data(), source.data(), size_t(roundUpTo8(frameCount * channels)) * sizeof(float));
    afterWrite(compressed);
}

// Channels are matched by index without any mixing: mono into stereo fills the left channel and
// leaves the right at 0, and source channels beyond this buffer's count are dropped.
void AudioBuffer::copyChannelsFrom(AudioBuffer const& source, uint32_t frameCount) {
    uint32_t const shared = source.channels < channels ? source.channels : channels;
    float const* from = source.data();
    float* to = data();
    if (source.isCompressed()) {
        // The pattern's first `channels` slots are one value per channel.
        uint32_t const period = channels < PATTERN_SLOTS ? channels : PATTERN_SLOTS;
        // A mono constant of 0.5 copied into a stereo buffer gives the slots 0.5 and 0, and the
        // result stays compressed.
        for (uint32_t c = 0; c < period; ++c)
            to[c] = c < shared ? from[c] : 0.0f;
        afterWrite(true);
        return;
    }
    for (uint32_t f = 0; f < frameCount; ++f) {
        float const* in = from + size_t(f) * source.channels;
        float* out = to + size_t(f) * channels;
        for (uint32_t c = 0; c < channels; ++c)
            out[c] = c < shared ? in[c] : 0.0f;
    }
    // The rest of the last block of 8, which whole-block readers see.
    uint32_t const written = frameCount * channels;
    // 3 frames of 3 channels are 9 values, so slots 9 to 15 are zeroed.
    for (uint32_t i = written; i < roundUpTo8(written); ++i)
        to[i] = 0.0f;
    state = int32_t(channels);
}

bool AudioBuffer::isConstantOne(AudioBuffer const& buffer) {
    if (buffer.state != 0)
        return false;
    uint32_t const count = buffer.channels < PATTERN_SLOTS ? buffer.channels : PATTERN_SLOTS;
    for (uint32_t c = 0; c < count; ++c) {
        uint32_t bits;
        std::memcpy(&bits, buffer.data() + c, sizeof bits);
        // Accepts the bit patterns 0x3F7FFFFE to 0x3F800002, two representable steps either side
        // of 1.0. Smaller patterns wrap round to large unsigned numbers, so one comparison tests
        // both ends.
        if (bits - 0x3F7FFFFEu > 4u)
            return false;
    }
    return true;
}

// The count is in single values over all channels, not in frames, and the rest of the last block
// of 8 keeps its old content.
void AudioBuffer::importFromFloatPtr(float const* source, uint32_t count) {
    state = int32_t(channels);
    // The source is the caller's array: only its count values are read.
    std::memcpy(data(), source, size_t(count) * sizeof(float));
}

// The destination needs room for the count rounded up to 8: a count of 10 writes 16 values.
void AudioBuffer::expandTo(float* dst, uint32_t count) const {
    uint32_t n = roundUpTo8(count);
    float const* samples = data();
    if (isCompressed()) {
        for (uint32_t i = 0; i < n; ++i)
            dst[i] = samples[0];
    } else {
        std::memcpy(dst, samples, size_t(n) * sizeof(float));
    }
}

// The end frame is exclusive, and an empty range clears nothing. The frame range is not compared
// with the capacity, so it must lie inside the buffer.
void AudioBuffer::clearChannel(int32_t channel, int32_t firstFrame, int32_t endFrame) {
    if (channel < 0 || uint32_t(channel) >= channels)
        return;
    if (isCompressed()) {
        // A silent buffer already holds zeros in this channel and can stay compressed.
        if (isSilent())
            return;
        // A constant that loses part of one channel is no longer constant: expand the pattern over the whole
        // capacity first. The pattern slots are already the first 8 samples of the full form.
        float* samples = data();
        uint32_t n = frames * channels;
        for (uint32_t i = PATTERN_SLOTS; i < n; ++i)
            samples[i] = samples[i % PATTERN_SLOTS];
        state = int32_t(channels);
    }
    float* samples = data();
    for (int32_t f = firstFrame; f < endFrame; ++f)
        samples[size_t(f) * channels + size_t(channel)] = 0;
}

// Each value is computed from its index instead of by repeated addition, so rounding errors do not
// build up along the ramp. Start 0, step 0.25 and maximum 0.5 give 0, 0.25, 0.5, 0.5. The count is
// rounded up to 4, and the minimum wins if the limits cross.
void AudioBuffer::fillWithClippedRamp(float start, float step, float minimum, float maximum, uint32_t frameCount) {
    float* samples = data();
    uint32_t n = (frameCount + 3u) & ~3u;
    for (uint32_t i = 0; i < n; ++i) {
        float v = start + float(i) * step;
        v = std::min(v, maximum);
        v = std::max(v, minimum);
        samples[i] = v;
    }
    // State 1 is the full form of a single channel, which matches the one value written per frame.
    state = 1;
}

// A full-form buffer is answered with false even if its samples are all 0, so this costs no scan.
// Negative zero counts as silence.
bool AudioBuffer::isSilent() const {
    if (!isCompressed())
        return false;
    float const* pattern = data();
    for (uint32_t c = 0; c < channels && c < PATTERN_SLOTS; ++c) {
        if (pattern[c] != 0.0f)
            return false;
    }
    return true;
}

bool AudioBuffer::compressedValueEquals(float value) const {
    if (!isCompressed())
        return false;
    float const* pattern = data();
    for (uint32_t c = 0; c < channels && c < PATTERN_SLOTS; ++c) {
        if (pattern[c] != value)
            return false;
    }
    return true;
}

// Neighbouring floats of equal sign have bit patterns that differ by 1, so the difference counts
// representable steps. It is taken in 64 bits because it can exceed the 32-bit range. Zero and
// negative zero are 2^31 apart here and do not match.
bool AudioBuffer::compressedValueEquals(float value, int32_t ulps) const {
    if (!isCompressed())
        return false;
    float const* pattern = data();
    for (uint32_t c = 0; c < channels && c < PATTERN_SLOTS; ++c) {
        int64_t difference = int64_t(bitsOf(pattern[c])) - int64_t(bitsOf(value));
        if (difference < -int64_t(ulps) || difference > int64_t(ulps))
            return false;
    }
    return true;
}

bool AudioBuffer::isQuiet(uint32_t frameCount) const {
    float const* values = data();
    uint32_t n = examinedCount(frameCount);
    for (uint32_t i = 0; i < n; ++i) {
        // The condition is written as a negated range test so that NaN, which fails both
        // comparisons, is not quiet.
        if (!(values[i] >= -QUIET_LEVEL && values[i] <= QUIET_LEVEL))
            return false;
    }
    return true;
}

bool AudioBuffer::isQuieterThan(uint32_t frameCount, float threshold) const {
    float const* values = data();
    uint32_t n = examinedCount(frameCount);
    for (uint32_t i = 0; i < n; ++i) {
        // A value equal to the threshold still passes, and so does NaN, unlike in isQuiet.
        if (values[i] > threshold || values[i] < -threshold)
            return false;
    }
    return true;
}

bool AudioBuffer::areRangesValid(uint32_t frameCount) const {
    float const* values = data();
    uint32_t n = examinedCount(frameCount);
    for (uint32_t i = 0; i < n; ++i) {
        // NaN and both infinities fail this test, as do finite values beyond the range.
        if (!(values[i] >= -VALID_RANGE && values[i] <= VALID_RANGE))
            return false;
    }
    return true;
}

bool AudioBuffer::isBufferStateValid() const {
    if (state > 8 || channels > 8 || frames > MAX_FRAMES || bytesPerSample > 8)
        return false;
    if (!isCompressed())
        return true;
    float const* pattern = data();
    uint32_t period = channels == 0 ? 1 : channels;
    // Comparing bits lets a repeated NaN match itself and tells 0 from negative zero. With 8
    // channels each slot has its own channel, so nothing is compared.
    for (uint32_t i = 0; i + period < PATTERN_SLOTS; ++i) {
        if (bitsOf(pattern[i]) != bitsOf(pattern[i + period]))
            return false;
    }
    return true;
}

// For a stereo buffer the map 0, 1 is accepted and 1, 0 is not. The count is checked first, so a
// map of another size is not read.
bool AudioBuffer::isIndentityChannelMap(uint32_t channelCount, int const* map) const {
    if (channelCount != channels)
        return false;
    for (uint32_t i = 0; i < channelCount; ++i) {
        if (map[i] != int(i))
            return false;
    }
    return true;
}

// The extremes run over all channels together. Without values to examine, this returns negative
// infinity, min and minabs return positive infinity, and maxabs returns 0.
float AudioBuffer::max(uint32_t frameCount) const {
    return laneExtreme(data(), statisticsCount(frameCount), -std::numeric_limits<float>::infinity(), identity, larger);
}

float AudioBuffer::min(uint32_t frameCount) const {
    return laneExtreme(data(), statisticsCount(frameCount), std::numeric_limits<float>::infinity(), identity, smaller);
}

float AudioBuffer::maxabs(uint32_t frameCount) const {
    return laneExtreme(data(), statisticsCount(frameCount), 0.0f, absolute, larger);
}

float AudioBuffer::minabs(uint32_t frameCount) const {
    return laneExtreme(data(), statisticsCount(frameCount), std::numeric_limits<float>::infinity(), absolute, smaller);
}

float AudioBuffer::sumabs(uint32_t frameCount) const {
    return laneSum(data(), statisticsCount(frameCount), absolute);
}

// Averages over all channels together; an n of 0 would divide 0 by 0 and give NaN.
float AudioBuffer::mean(uint32_t frameCount) const {
    uint32_t n = statisticsCount(frameCount);
    return laneSum(data(), n, identity) / float(n);
}

// Expects two interleaved channels: four lanes span two frames, so lanes 0 and 2 are left and
// lanes 1 and 3 are right.
std::pair<float, float> AudioBuffer::maxabsStereo(uint32_t frameCount) const {
    float const* values = data();
    uint32_t n = statisticsCount(frameCount);
    float lanes[4] = {0, 0, 0, 0};
    uint32_t whole = n & ~3u;
    for (uint32_t i = 0; i < whole; i += 4) {
        for (uint32_t k = 0; k < 4; ++k)
            lanes[k] = larger(lanes[k], std::fabs(values[i + k]));
    }
    float left = larger(lanes[0], lanes[2]);
    float right = larger(lanes[1], lanes[3]);
    for (uint32_t i = whole; i < n; ++i) {
        // The whole part is a multiple of 4, so an even index is still a left sample. With n = 6,
        // value 4 goes left and value 5 right.
        float& side = (i & 1) ? right : left;
        side = larger(side, std::fabs(values[i]));
    }
    return {left, right};
}

std::pair<float, float> AudioBuffer::meanStereo(uint32_t frameCount) const {
    float const* values = data();
    uint32_t n = statisticsCount(frameCount);
    float lanes[4] = {0, 0, 0, 0};
    uint32_t whole = n & ~3u;
    for (uint32_t i = 0; i < whole; i += 4) {
        for (uint32_t k = 0; k < 4; ++k)
            lanes[k] += values[i + k];
    }
    float left = lanes[0] + lanes[2];
    float right = lanes[1] + lanes[3];
    for (uint32_t i = whole; i < n; ++i)
        ((i & 1) ? right : left) += values[i];
    // Each side has half of the values: n = 6 divides both sums by 3.
    float perChannel = float(n / 2);
    return {left / perChannel, right / perChannel};
}

} // namespace engine
