// Sample-format conversion between the engine's float channels (full scale +-1.0) and the integer and
// float formats of sample files (little-endian), and the triangular dither that renderers add before
// writing integers.
//
// Float to integer rounds to nearest, ties to even (the processor's default mode), then clamps. Every
// function does nothing for zero frames or zero channels. The dither functions share one seed state
// without a lock: one renderer runs at a time.
#pragma once

#include "src/main/cpp/io/SampleDescription.h"

#include <cstdint>

namespace engine {

class SampleData;

// The state the dither's uniform generator advances; 12345678 at process start.
extern uint32_t RANDOM_SEED;

// Fills count floats uniform in [low, high) from *seed, a 32-bit linear congruential state that it
// advances once per value; callers with their own state (a noise source) pass it, the dither passes
// RANDOM_SEED. Any thread; the state is the caller's to keep to one thread.
void randUniformDirect(float* dst, int count, float low, float high, uint32_t* seed);

// Channel arrays into interleaved samples of a file's format by the single-sample rules below; one and two
// channels (the recorders' and renderers' files) convert four samples per instruction.
void interleaveI16LEfromFloat(float const* const* channels, void* dst, int frames, int channelCount);
void interleaveI24LEfromFloat(float const* const* channels, void* dst, int frames, int channelCount);
void interleaveI32LEfromFloat(float const* const* channels, void* dst, int frames, int channelCount);
void interleaveF32LEfromFloat(float const* const* channels, float* dst, int frames, int channelCount);
void deInterleaveI8toFloat(void const* src, float** channels, int frames, int channelCount);
void deInterleaveI16LEtoFloat(void const* src, float** channels, int frames, int channelCount);
void deInterleaveI24LEtoFloat(void const* src, float** channels, int frames, int channelCount);
void deInterleaveI32LEtoFloat(void const* src, float** channels, int frames, int channelCount);
void deInterleaveF32LEtoFloat(void const* src, float** channels, int frames, int channelCount);
void convertFloatToI16LE(float const* src, void* dst, int count);
void convertFloatToI24LE(float const* src, void* dst, int count);

// x * 2^32 truncated toward zero: a 32.32 fixed-point sample position.
int64_t toSamplePos(double x);
inline uint64_t alignSizeToWordBoundary(uint64_t n) {
    return n + (n & 1);
}
inline uint16_t swapEndian16(uint16_t v) {
    return __builtin_bswap16(v);
}
inline uint32_t swapEndian32(uint32_t v) {
    return __builtin_bswap32(v);
}
inline uint16_t writeInt16BE(uint16_t v) {
    return __builtin_bswap16(v);
}
inline uint32_t writeInt32BE(uint32_t v) {
    return __builtin_bswap32(v);
}
// The machine is little-endian: unchanged.
inline uint16_t writeInt16LE(uint16_t v) {
    return v;
}
inline uint32_t writeInt32LE(uint32_t v) {
    return v;
}
inline float writeFloat32LE(float v) {
    return v;
}

// One least significant bit of an integer depth: 2^-7, 2^-15, 2^-23, 2^-31; 0 for float and "not set".
float getLSBGain(SampleDescription::AudioBitDepth depth);
// Adds triangular dither of +-1 lsb to count samples (nothing for float).
void ditherTriangular(float* samples, SampleDescription::AudioBitDepth depth, int count);
// The same on the first count frames (at most 1024) of every channel.
void ditherTriangular(SampleData* data, SampleDescription::AudioBitDepth depth, int count);

// The single-sample rules every writer uses.
int16_t floatToI16(float x);
int32_t floatToI24(float x);
int32_t floatToI32(float x);

} // namespace engine
