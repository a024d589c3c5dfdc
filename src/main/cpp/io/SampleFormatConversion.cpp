#include "src/main/cpp/io/SampleFormatConversion.h"

#include "src/main/cpp/io/SampleData.h"

#include <cmath>
#include <cstring>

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

void interleaveI16LEfromFloat(float** channels, void* dst, int frames, int channelCount) {
    auto* out = static_cast<int16_t*>(dst);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channelCount; ++c)
            out[i * channelCount + c] = floatToI16(channels[c][i]);
}

void interleaveI24LEfromFloat(float** channels, void* dst, int frames, int channelCount) {
    auto* out = static_cast<unsigned char*>(dst);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channelCount; ++c)
            store24(out + 3 * (size_t(i) * channelCount + c), floatToI24(channels[c][i]));
}

void interleaveI32LEfromFloat(float** channels, void* dst, int frames, int channelCount) {
    auto* out = static_cast<int32_t*>(dst);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channelCount; ++c)
            out[i * channelCount + c] = floatToI32(channels[c][i]);
}

void interleaveF32LEfromFloat(float** channels, float* dst, int frames, int channelCount) {
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channelCount; ++c)
            dst[i * channelCount + c] = channels[c][i];
}

void deInterleaveI8toFloat(void const* src, float** channels, int frames, int channelCount) {
    auto const* in = static_cast<uint8_t const*>(src);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channelCount; ++c)
            channels[c][i] = (float(in[i * channelCount + c]) - 128.0f) / 128.0f;
}

void deInterleaveI16LEtoFloat(void const* src, float** channels, int frames, int channelCount) {
    for (int i = 0; i < frames; ++i)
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

void convertFloatToI16LE(float* src, void* dst, int count) {
    auto* out = static_cast<int16_t*>(dst);
    for (int i = 0; i < count; ++i)
        out[i] = floatToI16(src[i]);
}

void convertFloatToI24LE(float* src, void* dst, int count) {
    auto* out = static_cast<unsigned char*>(dst);
    for (int i = 0; i < count; ++i)
        store24(out + 3 * size_t(i), floatToI24(src[i]));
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
