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
#include <cstring>
#include <utility>

namespace engine {

class AudioBuffer;

// The accuracy of the transcendental buffer operations: about 11, 21 or 24 (full single precision)
// correct bits. Any other value computes nothing.
enum fpu_precision : int32_t {
    FPU_PRECISION_11_BITS = 0,
    FPU_PRECISION_21_BITS = 1,
    FPU_PRECISION_24_BITS = 2,
};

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

// The vector width of the buffer arithmetic: AVX (8 lanes) where the processor has it, chosen once before
// main, else SSE (4 lanes). Both give the same samples. Tests select SSE to cover that path too; never while
// audio runs.
enum class ArithmeticWidth { SSE, AVX };
ArithmeticWidth getArithmeticWidth();
// False, changing nothing, when the processor lacks the width.
bool setArithmeticWidth(ArithmeticWidth width);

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
    // The full form is inline (most writers end with it every chunk); the compressed one repeats the
    // pattern out of line.
    void afterWrite(bool compressed) {
        if (!compressed) {
            state = int32_t(channels);
            return;
        }
        afterPatternWrite();
    }
    template <unsigned N>
    void afterFullWrite() {
        state = int32_t(N);
    }
    template <unsigned N>
    void afterCompressedWrite(float const* v);
    // Inline: a fixed 32-byte store, asked of many buffers every chunk.
    void clear() {
        state = 0;
        std::memset(data(), 0, PATTERN_SIZE);
    }
    void setUncompressedValue(float value, uint32_t frameCount);
    // Source into this buffer. A source of another channel count gives the channels both have, the rest
    // silent; it is never read past its own channels.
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

    // --- Arithmetic (AudioBufferArithmetic.cpp) ---
    // The destination is this buffer, the last argument the chunk's frame count; operands have the
    // destination's channel count unless a form takes a one-channel operand (m), whose value of frame f
    // applies to every channel of frame f. A result is compressed exactly when every buffer input is (an
    // in-place form counts the destination as an input); the float forms keep the source's form. The
    // destination may be an input only in the in-place forms.
    void addTo(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames);
    void add(AudioBuffer const& b, uint32_t frames);
    // The sum of count buffers (count > 0), or this plus them when `accumulate`: the samples of copyTo of
    // the first (when not accumulating) and add() of each further one, in that order, with up to four
    // operands per pass over this buffer.
    void sumOf(AudioBuffer const* const* sources, uint32_t count, uint32_t frames, bool accumulate);
    void add(float x, uint32_t frames);
    void addTo(AudioBuffer const& a, float x, uint32_t frames);
    void addScalar(AudioBuffer const& m, uint32_t frames);
    void sub(AudioBuffer const& b, uint32_t frames);                  // this - b
    void subTo(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames);
    void subTo(AudioBuffer const& a, float x, uint32_t frames);       // a - x
    void subSelf(AudioBuffer const& b, uint32_t frames);              // b - this
    void subSelf(float x, uint32_t frames);                           // x - this
    void subTo(float x, AudioBuffer const& a, uint32_t frames);       // x - a
    void subScalar(AudioBuffer const& m, uint32_t frames);
    // b may have one channel.
    void mul(AudioBuffer const& b, uint32_t frames);
    // Either a or b may have one channel.
    void mulTo(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames);
    void mul(float x, uint32_t frames);
    void mulTo(AudioBuffer const& a, float x, uint32_t frames);
    void madd(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames); // this + a * b
    void madd(AudioBuffer const& a, float x, uint32_t frames);              // this + a * x
    void maddTo(AudioBuffer const& a, AudioBuffer const& b, AudioBuffer const& c, uint32_t frames); // a * b + c
    void maddTo(AudioBuffer const& a, AudioBuffer const& b, float x, uint32_t frames);              // a * b + x
    void maddTo(AudioBuffer const& a, float x, AudioBuffer const& b, uint32_t frames);              // a * x + b
    void addThenMultiplyTo(AudioBuffer const& a, AudioBuffer const& b, float x, uint32_t frames);   // (a + b) * x
    void addThenMultiply(float x, float y, uint32_t frames);                                        // (this + x) * y
    void addThenMultiplyTo(AudioBuffer const& a, float x, float y, uint32_t frames);                // (a + x) * y
    void MultiplyThenAdd(float x, float y, uint32_t frames);                                        // this * x + y
    void MultiplyThenAddTo(AudioBuffer const& a, float x, float y, uint32_t frames);                // a * x + y
    void max(AudioBuffer const& b, uint32_t frames);
    void maxTo(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames);
    void max(float x, uint32_t frames);
    void maxTo(AudioBuffer const& a, float x, uint32_t frames);
    void min(AudioBuffer const& b, uint32_t frames);
    void minTo(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames);
    void min(float x, uint32_t frames);
    void minTo(AudioBuffer const& a, float x, uint32_t frames);
    void limitRange(float low, float high, uint32_t frames);

    // Comparisons into float masks (all 32 bits set where the comparison holds). A NaN operand makes
    // notEqual and the not... forms true and the others false.
    void equal(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames);
    void notEqual(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames);
    void lessThan(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames);
    void lessThanOrEqual(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames);
    void greaterThan(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames);
    void greaterThanOrEqual(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames);
    void notLessThan(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames);
    void notLessThanOrEqual(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames);
    void notGreaterThan(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames);
    void notGreaterThanOrEqual(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames);

    // Bitwise, on the 32-bit patterns of the samples.
    void AND(AudioBuffer const& b, uint32_t frames);
    void ANDTo(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames);
    void AND(float x, uint32_t frames);
    void ANDTo(AudioBuffer const& a, float x, uint32_t frames);
    void OR(AudioBuffer const& b, uint32_t frames);
    void ORTo(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames);
    void OR(float x, uint32_t frames);
    void ORTo(AudioBuffer const& a, float x, uint32_t frames);
    void XOR(AudioBuffer const& b, uint32_t frames);
    void XORTo(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames);
    void XOR(float x, uint32_t frames);
    void XORTo(AudioBuffer const& a, float x, uint32_t frames);
    void NOTTo(AudioBuffer const& a, uint32_t frames);
    // b where the mask is set, else a.
    void SELECTTo(AudioBuffer const& a, AudioBuffer const& b, AudioBuffer const& mask, uint32_t frames);

    // Crossfades with a one-channel mix value v per frame (not clamped); this is the destination's signal.
    void mixEqualGain(AudioBuffer const& b, AudioBuffer const& m, uint32_t frames);        // v b + (1 - v) this
    void mixEqualGainReverse(AudioBuffer const& b, AudioBuffer const& m, uint32_t frames); // (1 - v) b + v this
    void mixEqualPower(AudioBuffer const& b, AudioBuffer const& m, uint32_t frames);
    void mixEqualPowerReverse(AudioBuffer const& b, AudioBuffer const& m, uint32_t frames);

    // n = 2, 3 or 4; any other exponent fails the assertion "Not implemented".
    void powerOf(int n, uint32_t frames);
    void powerOfTo(AudioBuffer const& a, int n, uint32_t frames);
    void sqrtTo(AudioBuffer const& a, uint32_t frames);
    // The processor's approximations (relative error at most 1.5 * 2^-12).
    void rsqrt(uint32_t frames);
    void rsqrtTo(AudioBuffer const& a, uint32_t frames);
    void rcp(uint32_t frames);
    void rcpTo(AudioBuffer const& a, uint32_t frames);
    void cubicRootTo(AudioBuffer const& a, uint32_t frames);
    // Nearest integer, halves to even, through 32-bit integers.
    void round(uint32_t frames);

    // The tangent at 11 correct bits in place over max(n, 8) values, n the channel count (times frames when
    // full): a compressed buffer's whole pattern.
    static void tanInPlace(AudioBuffer& buffer, uint32_t frames);
    // True when compressed and every channel's constant is 1.0 within two units in the last place (bit
    // patterns 0x3F7FFFFE to 0x3F800002); true for a compressed buffer without channels.
    static bool isConstantOne(AudioBuffer const& buffer);

    // Transcendental functions at a chosen accuracy (any other precision computes nothing).
    void exp(fpu_precision precision, uint32_t frames);
    void log(fpu_precision precision, uint32_t frames);
    void log10(fpu_precision precision, uint32_t frames);
    void sin(fpu_precision precision, uint32_t frames);
    void cos(fpu_precision precision, uint32_t frames);
    void tan(fpu_precision precision, uint32_t frames);
    void atan(fpu_precision precision, uint32_t frames);
    void sinh(fpu_precision precision, uint32_t frames);
    void cosh(fpu_precision precision, uint32_t frames);
    void tanh(fpu_precision precision, uint32_t frames);
    void expTo(AudioBuffer const& a, fpu_precision precision, uint32_t frames);
    void logTo(AudioBuffer const& a, fpu_precision precision, uint32_t frames);
    void log10To(AudioBuffer const& a, fpu_precision precision, uint32_t frames);
    void sinTo(AudioBuffer const& a, fpu_precision precision, uint32_t frames);
    void cosTo(AudioBuffer const& a, fpu_precision precision, uint32_t frames);
    void tanTo(AudioBuffer const& a, fpu_precision precision, uint32_t frames);
    void atanTo(AudioBuffer const& a, fpu_precision precision, uint32_t frames);
    void sinhTo(AudioBuffer const& a, fpu_precision precision, uint32_t frames);
    void coshTo(AudioBuffer const& a, fpu_precision precision, uint32_t frames);
    void tanhTo(AudioBuffer const& a, fpu_precision precision, uint32_t frames);

    // Fixed layouts: the destination and a have C channels, b has D (D = 1: a one-channel operand).
    // Provided: addTo and mulTo and madd <8, 1>, <8, 8>, <2, 1>, <2, 2>, <1, 1>; subTo, maxTo, minTo,
    // ANDTo, ORTo, XORTo <2, 1>, <2, 2>, <1, 1>.
    template <unsigned C, unsigned D>
    void addTo(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames);
    template <unsigned C, unsigned D>
    void subTo(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames);
    template <unsigned C, unsigned D>
    void mulTo(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames);
    template <unsigned C, unsigned D>
    void madd(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames);
    template <unsigned C, unsigned D>
    void maxTo(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames);
    template <unsigned C, unsigned D>
    void minTo(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames);
    template <unsigned C, unsigned D>
    void ANDTo(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames);
    template <unsigned C, unsigned D>
    void ORTo(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames);
    template <unsigned C, unsigned D>
    void XORTo(AudioBuffer const& a, AudioBuffer const& b, uint32_t frames);

    // --- Conversions (AudioBufferConversions.cpp) ---
    // A reading conversion reads a compressed buffer as its constant in every frame; a writing one leaves
    // the buffer full unless it says otherwise. Nothing is validated: arrays must hold the frames (rounded
    // as stated) and maps must name channels below n.
    // One or two channels (others write nothing); two are de-interleaved.
    void toChannelArray(float* const* channels, uint32_t frames) const;
    // One channel as it is, two as (L + R) * 0.5.
    void toChannelArrayMono(float* dst, uint32_t frames) const;
    void toChannelArrayUnaligned(float* const* channels, uint32_t frames) const;
    // Two channels; frames rounded up to a multiple of 4.
    void fromChannelArray(float const* const* channels, uint32_t frames);
    void fromChannelArrayUnaligned(float const* const* channels, uint32_t frames);
    // Two channels; compressed silence when every value written is 0.
    void fromChannelArrayWithRangeCheck(float const* const* channels, uint32_t frames);
    // Two channels; the largest absolute value written.
    float fromChannelArrayWithMaxAsOutput(float const* const* channels, uint32_t frames);
    // Stereo from one channel, mono from two: a compressed source gives a compressed result.
    void fromMonoToStereo(AudioBuffer const& source, uint32_t frames);
    void fromStereoToMono(AudioBuffer const& source, uint32_t frames);
    // Interleaved data of n channels: buffer channel j is element k * n + map[j] of frame k; elements no
    // map entry names are left alone.
    void toInterleavedFloat32Data(float* dst, uint32_t frames, uint32_t n, int const* map, bool clip) const;
    void fromInterleavedFloat32Data(float const* src, uint32_t frames, uint32_t n, int const* map);
    // x * 32768 truncated toward zero, saturated.
    void toInterleavedInt16Data(int16_t* dst, uint32_t frames, uint32_t n, int const* map) const;
    void fromInterleavedInt16Data(int16_t const* src, uint32_t frames, uint32_t n, int const* map);
    // Three bytes, little-endian, signed.
    void toInterleavedInt24Data(uint8_t* dst, uint32_t frames, uint32_t n, int const* map) const;
    void fromInterleavedInt24Data(uint8_t const* src, uint32_t frames, uint32_t n, int const* map);
    // x * 2^31 truncated, saturated; below -1.0 and NaN give -2^31.
    void toInterleavedInt32Data(int32_t* dst, uint32_t frames, uint32_t n, int const* map) const;
    void fromInterleavedInt32Data(int32_t const* src, uint32_t frames, uint32_t n, int const* map);
    // In place, keeping the form: 20 log10(max(x, 1e-15)) (floor -300 dB), and 10^(x / 20).
    void linearToDb(uint32_t frames);
    void dbToLinear(uint32_t frames);

    // The header words.
    int32_t state;           // 0 = compressed, else the channel count (the frame stride)
    uint32_t channels;       // 1, 2, 4 or 8
    uint32_t frames;         // capacity
    uint32_t bytesPerSample; // 4 or 8

private:
    void afterPatternWrite();
    void copyChannelsFrom(AudioBuffer const& source, uint32_t frameCount);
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
