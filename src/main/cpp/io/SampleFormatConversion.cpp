#include "src/main/cpp/io/SampleFormatConversion.h"

#include "src/main/cpp/io/SampleData.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>

namespace engine {

uint32_t RANDOM_SEED = 12345678;

namespace {

float clampRound(float x, float scale, float low, float high) {
    float v = std::nearbyint(x * scale);
    if (!(v >= low)) // NaN goes to the low end too
        v = low;
    if (v > high)
        v = high;
    return v;
}

void store24(unsigned char* p, int32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
}

int32_t load24(unsigned char const* p) {
    int32_t v = int32_t(p[0]) | (int32_t(p[1]) << 8) | (int32_t(p[2]) << 16);
    return (v ^ 0x800000) - 0x800000;
}

// Sample i of the source: a file's frames may be padded to any block align, so the samples of a frame
// need not be aligned to their size.
template <typename Sample>
Sample loadSample(void const* src, size_t i) {
    Sample v;
    std::memcpy(&v, static_cast<unsigned char const*>(src) + i * sizeof(Sample), sizeof v);
    return v;
}

void fillUniform(float* dst, int count, float half) {
    randUniformDirect(dst, count, -half, half, &RANDOM_SEED);
}

} // namespace

void randUniformDirect(float* dst, int count, float low, float high, uint32_t* seed) {
    // Written as the centre plus the unit deviate times half the width, so that the dither's symmetric
    // range gives exactly (unit x 2 - 1) x half.
    double const centre = (double(low) + double(high)) * 0.5;
    double const half = (double(high) - double(low)) * 0.5;
    uint32_t state = *seed;
    for (int i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        double const unit = double(state) / 4294967296.0; // [0, 1)
        dst[i] = float(centre + (unit * 2.0 - 1.0) * half);
    }
    *seed = state;
}

int16_t floatToI16(float x) {
    return int16_t(clampRound(x, 32768.0f, -32768.0f, 32767.0f));
}

int32_t floatToI24(float x) {
    return int32_t(clampRound(x, 8388608.0f, -8388608.0f, 8388607.0f));
}

int32_t floatToI32(float x) {
    if (x >= 1.0f)
        return 2147483647;
    if (!(x > -1.0f))
        return int32_t(-2147483647 - 1);
    return int32_t(std::nearbyint(double(x) * 2147483648.0));
}

namespace {

// Scaled, clamped and rounded in the current mode as clampRound does, four at a time: clamping before
// rounding gives the same integers (the ends are integers), and max against the low end turns NaN into it.
inline __m128i roundClamped(__m128 x, __m128 scale, __m128 low, __m128 high) {
    return _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(_mm_mul_ps(x, scale), low), high));
}

// Eight 24-bit samples as 24 little-endian bytes, through three 64-bit words.
inline void store24x8(unsigned char* out, __m128i lo, __m128i hi) {
    alignas(16) uint32_t v[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(v), lo);
    _mm_store_si128(reinterpret_cast<__m128i*>(v + 4), hi);
    uint64_t s[8];
    for (int i = 0; i < 8; ++i)
        s[i] = v[i] & 0xFFFFFFu;
    uint64_t const w[3] = {s[0] | s[1] << 24 | s[2] << 48, s[2] >> 16 | s[3] << 8 | s[4] << 32 | s[5] << 56,
                           s[5] >> 8 | s[6] << 16 | s[7] << 40};
    std::memcpy(out, w, sizeof w);
}

// Interleaves the channels' frames into samples, eight at a time where there are one or two channels
// (eight mono frames or four stereo ones: eight(lo, hi, first sample)), one at a time otherwise and for
// the last frames (one(value, sample)).
template <typename Eight, typename One>
void interleaveWith(float const* const* channels, int frames, int channelCount, Eight eight, One one) {
    int i = 0;
    if (channelCount == 1) {
        for (; i + 8 <= frames; i += 8)
            eight(_mm_loadu_ps(channels[0] + i), _mm_loadu_ps(channels[0] + i + 4), size_t(i));
    } else if (channelCount == 2) {
        for (; i + 4 <= frames; i += 4) {
            __m128 const l = _mm_loadu_ps(channels[0] + i), r = _mm_loadu_ps(channels[1] + i);
            eight(_mm_unpacklo_ps(l, r), _mm_unpackhi_ps(l, r), size_t(i) * 2);
        }
    }
    for (; i < frames; ++i)
        for (int c = 0; c < channelCount; ++c)
            one(channels[c][i], size_t(i) * size_t(channelCount) + size_t(c));
}

} // namespace

void interleaveI16LEfromFloat(float const* const* channels, void* dst, int frames, int channelCount) {
    auto* out = static_cast<unsigned char*>(dst);
    __m128 const scale = _mm_set1_ps(32768.0f), low = _mm_set1_ps(-32768.0f), high = _mm_set1_ps(32767.0f);
    interleaveWith(
        channels, frames, channelCount,
        [&](__m128 lo, __m128 hi, size_t s) {
            __m128i const packed =
                _mm_packs_epi32(roundClamped(lo, scale, low, high), roundClamped(hi, scale, low, high));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * s), packed);
        },
        [&](float x, size_t s) {
            int16_t const v = floatToI16(x);
            std::memcpy(out + 2 * s, &v, sizeof v);
        });
}

void interleaveI24LEfromFloat(float const* const* channels, void* dst, int frames, int channelCount) {
    auto* out = static_cast<unsigned char*>(dst);
    __m128 const scale = _mm_set1_ps(8388608.0f), low = _mm_set1_ps(-8388608.0f), high = _mm_set1_ps(8388607.0f);
    interleaveWith(
        channels, frames, channelCount,
        [&](__m128 lo, __m128 hi, size_t s) {
            store24x8(out + 3 * s, roundClamped(lo, scale, low, high), roundClamped(hi, scale, low, high));
        },
        [&](float x, size_t s) { store24(out + 3 * s, floatToI24(x)); });
}

void interleaveI32LEfromFloat(float const* const* channels, void* dst, int frames, int channelCount) {
    auto* out = static_cast<int32_t*>(dst);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channelCount; ++c)
            out[i * channelCount + c] = floatToI32(channels[c][i]);
}

void interleaveF32LEfromFloat(float const* const* channels, float* dst, int frames, int channelCount) {
    interleaveWith(
        channels, frames, channelCount,
        [&](__m128 lo, __m128 hi, size_t s) {
            _mm_storeu_ps(dst + s, lo);
            _mm_storeu_ps(dst + s + 4, hi);
        },
        [&](float x, size_t s) { dst[s] = x; });
}

void deInterleaveI8toFloat(void const* src, float** channels, int frames, int channelCount) {
    auto const* in = static_cast<uint8_t const*>(src);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channelCount; ++c)
            channels[c][i] = (float(in[i * channelCount + c]) - 128.0f) / 128.0f;
}

void deInterleaveI16LEtoFloat(void const* src, float** channels, int frames, int channelCount) {
    // Every block a stream loads goes through here: mono and stereo take 4 frames per step. The
    // conversion and the power-of-two scale are exact, so the values are those of the frame loop.
    auto const* in = static_cast<unsigned char const*>(src);
    __m128 const scale = _mm_set1_ps(1.0f / 32768.0f);
    int i = 0;
    if (channelCount == 2) {
        float* left = channels[0];
        float* right = channels[1];
        for (; i + 4 <= frames; i += 4) {
            // Four frames: each 32-bit lane holds one frame's left (low half) and right (high half).
            __m128i const x = _mm_loadu_si128(reinterpret_cast<__m128i const*>(in + size_t(i) * 4));
            __m128i const l = _mm_srai_epi32(_mm_slli_epi32(x, 16), 16);
            __m128i const r = _mm_srai_epi32(x, 16);
            _mm_storeu_ps(left + i, _mm_mul_ps(_mm_cvtepi32_ps(l), scale));
            _mm_storeu_ps(right + i, _mm_mul_ps(_mm_cvtepi32_ps(r), scale));
        }
    } else if (channelCount == 1) {
        float* mono = channels[0];
        for (; i + 4 <= frames; i += 4) {
            __m128i const x = _mm_loadl_epi64(reinterpret_cast<__m128i const*>(in + size_t(i) * 2));
            __m128i const v = _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16);
            _mm_storeu_ps(mono + i, _mm_mul_ps(_mm_cvtepi32_ps(v), scale));
        }
    }
    for (; i < frames; ++i)
        for (int c = 0; c < channelCount; ++c)
            channels[c][i] = float(loadSample<int16_t>(src, size_t(i) * channelCount + c)) / 32768.0f;
}

void deInterleaveI24LEtoFloat(void const* src, float** channels, int frames, int channelCount) {
    auto const* in = static_cast<unsigned char const*>(src);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channelCount; ++c)
            channels[c][i] = float(load24(in + 3 * (size_t(i) * channelCount + c))) / 8388608.0f;
}

void deInterleaveI32LEtoFloat(void const* src, float** channels, int frames, int channelCount) {
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channelCount; ++c)
            channels[c][i] = float(double(loadSample<int32_t>(src, size_t(i) * channelCount + c)) / 2147483648.0);
}

void deInterleaveF32LEtoFloat(void const* src, float** channels, int frames, int channelCount) {
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channelCount; ++c)
            channels[c][i] = loadSample<float>(src, size_t(i) * channelCount + c);
}

void convertFloatToI16LE(float const* src, void* dst, int count) {
    interleaveI16LEfromFloat(&src, dst, count, 1);
}

void convertFloatToI24LE(float const* src, void* dst, int count) {
    interleaveI24LEfromFloat(&src, dst, count, 1);
}

int64_t toSamplePos(double x) {
    return int64_t(x * 4294967296.0);
}

float getLSBGain(SampleDescription::AudioBitDepth depth) {
    switch (depth) {
    case SampleDescription::BIT_DEPTH_8:
        return 1.0f / 128.0f;
    case SampleDescription::BIT_DEPTH_16:
        return 1.0f / 32768.0f;
    case SampleDescription::BIT_DEPTH_24:
        return 1.0f / 8388608.0f;
    case SampleDescription::BIT_DEPTH_32:
        return 1.0f / 2147483648.0f;
    default:
        return 0;
    }
}

void ditherTriangular(float* samples, SampleDescription::AudioBitDepth depth, int count) {
    constexpr int SCRATCH = 1024;
    float const lsb = getLSBGain(depth);
    if (lsb == 0 || count <= 0)
        return;
    // Stack scratch, a piece of at most 1024 samples at a time: no allocation.
    float first[SCRATCH];
    float second[SCRATCH];
    for (int done = 0; done < count; done += SCRATCH) {
        int const n = count - done < SCRATCH ? count - done : SCRATCH;
        fillUniform(first, n, lsb * 0.5f);
        fillUniform(second, n, lsb * 0.5f);
        for (int i = 0; i < n; ++i)
            samples[done + i] += first[i] + second[i];
    }
}

void ditherTriangular(SampleData* data, SampleDescription::AudioBitDepth depth, int count) {
    constexpr int SCRATCH = 1024;
    float const lsb = getLSBGain(depth);
    if (lsb == 0 || count <= 0)
        return;
    if (count > SCRATCH)
        count = SCRATCH;
    static float first[SCRATCH];
    static float second[SCRATCH];
    unsigned const channels = data->numChannels() < 2 ? data->numChannels() : 2;
    for (unsigned s = 0; s < data->numStreams(); ++s)
        for (unsigned c = 0; c < channels; ++c) {
            fillUniform(first, count, lsb * 0.5f);
            fillUniform(second, count, lsb * 0.5f);
            float* samples = data->data(c, s);
            for (int i = 0; i < count; ++i)
                samples[i] += first[i] + second[i];
        }
}

} // namespace engine
