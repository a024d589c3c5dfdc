// Conversions between audio buffers and the world outside the engine's buffer format: channel arrays,
// interleaved float and integer data, mono/stereo folding and decibels. A compressed buffer is read with a
// frame stride of 0, so it yields its constant for every frame. No allocation, no lock.
#include "src/main/cpp/dsp/AudioBuffer.h"

#include "src/main/cpp/vecmath/Transcendental.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>

namespace engine {

namespace {

using V = __m128;

// --- single values ---

float clip1(float v) {
    // NaN fails both comparisons and is returned unchanged, while the infinities become 1 or -1.
    return v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v);
}

// Clamped in float first, so that large values and NaN never reach the integer conversion undefined.
int32_t truncateClamped(float v, float low, float high) {
    // The operand order matters: _mm_max_ss returns its second operand when either one is NaN, so
    // NaN becomes low here, and with the operands swapped it would end up as high. The conversion
    // then drops the fraction towards zero, so 1.9 gives 1 and -1.9 gives -1.
    V const x = _mm_min_ss(_mm_max_ss(_mm_set_ss(v), _mm_set_ss(low)), _mm_set_ss(high));
    return _mm_cvttss_si32(x);
}

// Full scale is uneven: -1.0 gives -32768 exactly, but 1.0 gives 32768 and is clamped to 32767.
// 0.5 gives 16384.
int16_t toInt16(float v) {
    return int16_t(truncateClamped(v * 32768.0f, -32768.0f, 32767.0f));
}

// Both limits fit the 24-bit significand of a float, so clamping in float is exact here. The
// 32-bit form cannot work this way.
int32_t toInt24(float v) {
    return truncateClamped(v * 8388608.0f, -8388608.0f, 8388607.0f);
}

int32_t toInt32(float v) {
    float const s = v * 2147483648.0f;
    // 2147483647 has no exact float form, so the upper end is tested instead of clamped. Without
    // the test an input of 1.0 would convert to -2^31, turning a positive peak into a negative
    // one.
    if (s >= 2147483648.0f)
        return 2147483647;
    // Below -2^31 and NaN the conversion gives -2^31.
    return _mm_cvttss_si32(_mm_set_ss(s));
}

// Least significant byte first. Bits 24 to 31 are dropped, which loses nothing for values from
// toInt24: -2 is stored as FE FF FF.
void put24(uint8_t* p, int32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
}

int32_t get24(uint8_t const* p) {
    int32_t const v = int32_t(p[0]) | (int32_t(p[1]) << 8) | (int32_t(p[2]) << 16);
    // Sign extension from bit 23: the bytes FF FF FF give 0xFFFFFF, the XOR makes it 0x7FFFFF, and
    // subtracting 0x800000 leaves -1. Positive values gain the bit and lose it again.
    return (v ^ 0x800000) - 0x800000;
}

// --- writing interleaved data ---

// The identity fast path: the frames x channels values as one run, 8 per step. A compressed buffer's
// pattern is converted once and stored over and over.
template <typename T, typename Convert>
void writeRun(AudioBuffer const& b, T* dst, uint32_t count, Convert convert) {
    float const* src = b.data();
    if (b.state == 0) {
        T pattern[8];
        for (int i = 0; i < 8; ++i)
            pattern[i] = convert(src[i]);
        // The index wraps at 8 without regard to frames, so samples stay in their channel only
        // when the channel count divides 8. In stereo the even elements take the left value and
        // the odd ones the right.
        for (uint32_t i = 0; i < count; ++i)
            dst[i] = pattern[i & 7];
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        dst[i] = convert(src[i]);
}

// Buffer channel j of frame k into element k * n + map[j].
template <typename Store>
void writeMapped(AudioBuffer const& b, uint32_t frames, uint32_t n, int const* map, Store store) {
    float const* src = b.data();
    uint32_t const stride = uint32_t(b.state);
    for (uint32_t j = 0; j < b.channels; ++j) {
        // With n = 6 and map[1] = 4, channel 1 starts at element 4 and its frame 2 lands in
        // element 16. Elements that no map entry names are not written, and if two channels name
        // the same element the later channel wins.
        size_t element = size_t(map[j]);
        for (uint32_t k = 0; k < frames; ++k, element += n)
            store(element, src[k * stride + j]);
    }
}

// The reverse of writeMapped. Two channels may name the same element, and both then receive it.
template <typename Load>
void readMapped(AudioBuffer& b, uint32_t frames, uint32_t n, int const* map, Load load) {
    float* dst = b.data();
    // The frame stride comes from the channel count and not from state, because the buffer may
    // still be compressed on entry and a stride of 0 would put every frame into the first one.
    uint32_t const c = b.channels;
    for (uint32_t j = 0; j < c; ++j) {
        size_t element = size_t(map[j]);
        for (uint32_t k = 0; k < frames; ++k, element += n)
            dst[k * c + j] = load(element);
    }
    b.afterWrite(false);
}

} // namespace

// --- channel arrays ---

void AudioBuffer::toChannelArray(float* const* out, uint32_t frameCount) const {
    // Handles one or two channels; with any other count the output arrays are left untouched.
    float const* src = data();
    uint32_t const stride = uint32_t(state);
    if (channels == 1) {
        for (uint32_t k = 0; k < frameCount; ++k)
            out[0][k] = src[k * stride];
    } else if (channels == 2) {
        for (uint32_t k = 0; k < frameCount; ++k) {
            out[0][k] = src[k * stride];
            out[1][k] = src[k * stride + 1];
        }
    }
}

// Stereo is folded to the mean of both channels, so two samples of 1.0 give 1.0 and not 2.0. Other
// channel counts write nothing.
void AudioBuffer::toChannelArrayMono(float* out, uint32_t frameCount) const {
    float const* src = data();
    uint32_t const stride = uint32_t(state);
    if (channels == 1) {
        for (uint32_t k = 0; k < frameCount; ++k)
            out[k] = src[k * stride];
    } else if (channels == 2) {
        for (uint32_t k = 0; k < frameCount; ++k)
            out[k] = (src[k * stride] + src[k * stride + 1]) * 0.5f;
    }
}

// Unlike toChannelArray this takes any channel count, and out needs one array for each channel.
void AudioBuffer::toChannelArrayUnaligned(float* const* out, uint32_t frameCount) const {
    float const* src = data();
    uint32_t const stride = uint32_t(state);
    for (uint32_t j = 0; j < channels; ++j)
        for (uint32_t k = 0; k < frameCount; ++k)
            out[j][k] = src[k * stride + j];
}

// Stereo only: with another channel count the buffer keeps its old content and state.
void AudioBuffer::fromChannelArray(float const* const* in, uint32_t frameCount) {
    if (channels != 2)
        return;
    float* dst = data();
    // Rounded up to whole groups of four, so 5 frames are processed as 8. Both input arrays must
    // be readable, and the buffer writable, up to the rounded count.
    uint32_t const rounded = (frameCount + 3) & ~3u;
    for (uint32_t k = 0; k < rounded; k += 4) {
        V const l = _mm_loadu_ps(in[0] + k), r = _mm_loadu_ps(in[1] + k);
        // The low halves interleave to l0 r0 l1 r1 and the high halves to l2 r2 l3 r3, which puts
        // four stereo frames in order.
        _mm_storeu_ps(dst + 2 * k, _mm_unpacklo_ps(l, r));
        _mm_storeu_ps(dst + 2 * k + 4, _mm_unpackhi_ps(l, r));
    }
    afterWrite(false);
}

void AudioBuffer::fromChannelArrayUnaligned(float const* const* in, uint32_t frameCount) {
    float* dst = data();
    for (uint32_t j = 0; j < channels; ++j)
        for (uint32_t k = 0; k < frameCount; ++k)
            dst[k * channels + j] = in[j][k];
    afterWrite(false);
}

void AudioBuffer::fromChannelArrayWithRangeCheck(float const* const* in, uint32_t frameCount) {
    if (channels != 2)
        return;
    fromChannelArray(in, frameCount);
    float const* p = data();
    // Both extremes start at 0 and not at the first sample, so a constant 0.5 gives low 0 and high
    // 0.5 and is kept as full data.
    float low = 0, high = 0;
    for (uint32_t i = 0; i < 2 * frameCount; ++i) {
        low = p[i] < low ? p[i] : low;
        high = p[i] > high ? p[i] : high;
    }
    // All zero: the first slots hold zeros, so the spread pattern is silence.
    afterWrite(low == high);
}

// Copies and measures in one pass, returning the largest magnitude over both channels. A return of
// 0 can mean silence or a buffer that is not stereo, which is left unchanged.
float AudioBuffer::fromChannelArrayWithMaxAsOutput(float const* const* in, uint32_t frameCount) {
    if (channels != 2)
        return 0;
    float* dst = data();
    float peak = 0;
    for (uint32_t k = 0; k < frameCount; ++k) {
        float const l = in[0][k], r = in[1][k];
        dst[2 * k] = l;
        dst[2 * k + 1] = r;
        // The comparison is false for NaN, so such a sample is copied but does not affect the
        // peak.
        peak = std::fabs(l) > peak ? std::fabs(l) : peak;
        peak = std::fabs(r) > peak ? std::fabs(r) : peak;
    }
    afterWrite(false);
    return peak;
}

// The destination is written at twice the pace of the source, so the two must not share storage:
// frame 0 already overwrites slot 1 before it would be read.
void AudioBuffer::fromMonoToStereo(AudioBuffer const& source, uint32_t frameCount) {
    float const* src = source.data();
    float* dst = data();
    if (source.state == 0) {
        float const v = src[0];
        // All eight slots get the one value, so both channels of the compressed result hold it.
        for (int i = 0; i < 8; ++i)
            dst[i] = v;
        afterWrite(true);
        return;
    }
    for (uint32_t k = 0; k < frameCount; ++k) {
        float const v = src[k];
        dst[2 * k] = v;
        dst[2 * k + 1] = v;
    }
    afterWrite(false);
}

void AudioBuffer::fromStereoToMono(AudioBuffer const& source, uint32_t frameCount) {
    float const* src = source.data();
    float* dst = data();
    // Two constant channels have a constant mean, so the result stays compressed and no frame loop
    // is needed.
    if (source.state == 0) {
        dst[0] = (src[0] + src[1]) * 0.5f;
        afterWrite(true);
        return;
    }
    for (uint32_t k = 0; k < frameCount; ++k)
        dst[k] = (src[2 * k] + src[2 * k + 1]) * 0.5f;
    afterWrite(false);
}

// --- interleaved data ---

void AudioBuffer::toInterleavedFloat32Data(float* dst, uint32_t frameCount, uint32_t n, int const* map,
                                           bool clip) const {
    // The run needs equal channel counts as well as an identity map, since extra channels in dst
    // would leave gaps between frames. Any frame count may take it.
    if (n == channels && isIndentityChannelMap(n, map)) {
        if (clip)
            writeRun(*this, dst, frameCount * channels, clip1);
        else
            writeRun(*this, dst, frameCount * channels, [](float v) { return v; });
        return;
    }
    if (clip)
        writeMapped(*this, frameCount, n, map, [dst](size_t e, float v) { dst[e] = clip1(v); });
    else
        writeMapped(*this, frameCount, n, map, [dst](size_t e, float v) { dst[e] = v; });
}

void AudioBuffer::fromInterleavedFloat32Data(float const* src, uint32_t frameCount, uint32_t n, int const* map) {
    // The block copy is used for multiples of 8 frames; other counts go through readMapped, which
    // stores the same values.
    if (n == channels && isIndentityChannelMap(n, map) && frameCount % 8 == 0) {
        std::memcpy(data(), src, size_t(frameCount) * channels * sizeof(float));
        afterWrite(false);
        return;
    }
    readMapped(*this, frameCount, n, map, [src](size_t e) { return src[e]; });
}

void AudioBuffer::toInterleavedInt16Data(int16_t* dst, uint32_t frameCount, uint32_t n, int const* map) const {
    // 96 frames can take the run while 100 take the mapped loop. Both convert with toInt16, so the
    // choice does not change the samples.
    if (n == channels && isIndentityChannelMap(n, map) && frameCount % 8 == 0) {
        writeRun(*this, dst, frameCount * channels, toInt16);
        return;
    }
    writeMapped(*this, frameCount, n, map, [dst](size_t e, float v) { dst[e] = toInt16(v); });
}

// Dividing by 32768 maps -32768 to -1.0 and 32767 to just under 1.0. The scale is a power of two,
// so toInt16 gives back the original integer.
void AudioBuffer::fromInterleavedInt16Data(int16_t const* src, uint32_t frameCount, uint32_t n, int const* map) {
    readMapped(*this, frameCount, n, map, [src](size_t e) { return float(src[e]) * (1.0f / 32768.0f); });
}

void AudioBuffer::toInterleavedInt24Data(uint8_t* dst, uint32_t frameCount, uint32_t n, int const* map) const {
    // The run and the mapped form write the same bytes; 3-byte elements gain nothing from a run.
    writeMapped(*this, frameCount, n, map, [dst](size_t e, float v) { put24(dst + 3 * e, toInt24(v)); });
}

// Elements are counted in samples and scaled to bytes here: element 5 starts at byte 15. A 24-bit
// integer fits a float exactly, so no precision is lost.
void AudioBuffer::fromInterleavedInt24Data(uint8_t const* src, uint32_t frameCount, uint32_t n, int const* map) {
    readMapped(*this, frameCount, n, map, [src](size_t e) { return float(get24(src + 3 * e)) * (1.0f / 8388608.0f); });
}

void AudioBuffer::toInterleavedInt32Data(int32_t* dst, uint32_t frameCount, uint32_t n, int const* map) const {
    if (n == channels && isIndentityChannelMap(n, map) && frameCount % 8 == 0) {
        writeRun(*this, dst, frameCount * channels, toInt32);
        return;
    }
    writeMapped(*this, frameCount, n, map, [dst](size_t e, float v) { dst[e] = toInt32(v); });
}

// A float keeps 24 significant bits, so low bits of large samples are rounded away: 2147483647
// becomes exactly 1.0.
void AudioBuffer::fromInterleavedInt32Data(int32_t const* src, uint32_t frameCount, uint32_t n, int const* map) {
    readMapped(*this, frameCount, n, map, [src](size_t e) { return float(src[e]) * (1.0f / 2147483648.0f); });
}

// --- decibels ---

void AudioBuffer::linearToDb(uint32_t frameCount) {
    uint32_t const n = statisticsCount(frameCount);
    float* p = data();
    // The floor keeps the logarithm defined: zero, negative values and NaN all become 1e-15, which
    // comes out at about -300 dB.
    for (uint32_t i = 0; i < n; ++i)
        p[i] = p[i] > 1e-15f ? p[i] : 1e-15f;
    vecmath::log10(p, p, int(n), vecmath::Accuracy::Bits21);
    for (uint32_t i = 0; i < n; ++i)
        p[i] *= 20.0f;
}

void AudioBuffer::dbToLinear(uint32_t frameCount) {
    uint32_t const n = statisticsCount(frameCount);
    float* p = data();
    // The factor is ln(10) / 20, so that exp gives 10^(dB / 20): 20 dB becomes 10 and -20 dB
    // becomes 0.1. Silence floored by linearToDb returns as about 1e-15, not 0.
    for (uint32_t i = 0; i < n; ++i)
        p[i] *= 0.115129255f;
    vecmath::exp(p, p, int(n), vecmath::Accuracy::Bits21);
}

} // namespace engine
